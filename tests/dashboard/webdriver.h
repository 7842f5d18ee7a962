// Headless Chromium for the page tests, driven through chromedriver's WebDriver HTTP API with
// cpp-httplib as the client. The browser runs with a fresh profile in a temporary folder, in a
// process group of its own; closing the driver ends the session and kills every process that
// still uses the profile.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

class WebDriver {
public:
    // Empty when Debian's chromium and chromium-driver are installed, else why the tests skip.
    static QString whyAbsent();

    // Starts chromedriver and a headless browser session; nullptr with *error when either fails.
    static std::unique_ptr<WebDriver> start(QString* error);
    ~WebDriver();

    bool navigate(const std::string& url, std::string* error);
    // Runs script (a function body; arguments[0..] are args) in the page and returns its value;
    // a null value with *error set when the call failed.
    nlohmann::json execute(const std::string& script, const nlohmann::json& args = nlohmann::json::array(),
                           std::string* error = nullptr);
    // Calls execute until the value is true, every 200 ms for at most timeoutMs.
    bool waitUntil(const std::string& script, int timeoutMs, const nlohmann::json& args = nlohmann::json::array());
    // The visible page as PNG bytes (empty on failure).
    QByteArray screenshot();

private:
    WebDriver() = default;
    nlohmann::json call(const std::string& method, const std::string& path, const nlohmann::json& body,
                        std::string* error, int timeoutSeconds = 30);
    void close();

    QTemporaryDir dir;  // the browser profile
    QProcess driver;
    int port = 0;
    std::string session;
};
