/*
 * Starts chromedriver under setsid on a free loopback port and waits until its /status reports
 * ready. It then opens one headless Chromium session whose profile lives inside the object's
 * temporary folder. Every later operation is a JSON request sent through call to that session's
 * WebDriver endpoints. close, which the destructor runs, first deletes the session, then signals
 * the driver's process group, and finally kills any process whose command line still names the
 * temporary folder.
 */
#include "webdriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <unistd.h>
#include <httplib.h>

using nlohmann::json;

namespace {

const char* const Browser = "/usr/bin/chromium";
const char* const Driver = "/usr/bin/chromedriver";

int freePort()
{
    // Listening on port 0 lets the system pick the port. The probe stops listening when it goes
    // out of scope, and the port is then handed to chromedriver. If listen fails, the result is 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Every process whose command line names the profile folder (the browser and its helpers; the
// crash handler leaves the driver's process group).
void killProfileUsers(const QString& profile)
{
    // An empty needle is contained in every command line, so without this check every readable
    // process except this one would be killed.
    if (profile.isEmpty())
        return;
    const QByteArray needle = profile.toLocal8Bit();
    // Only numeric entries of /proc are processes. The test process itself is skipped even if its
    // own command line names the folder.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int id = pid.toInt(&number);
        if (!number || id == getpid())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // cmdline holds the arguments separated by NUL bytes. A substring match finds the folder
        // path inside the browser's --user-data-dir argument. Processes that have already exited
        // fail to open and are passed over.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            ::kill(id, SIGKILL);
    }
}

}  // namespace

QString WebDriver::whyAbsent()
{
    // The checks run in order, and only the first missing tool is reported.
    if (!QFile::exists(QLatin1String(Browser)))
        return QStringLiteral("%1 not found: install Debian's chromium (scripts/setup.sh does)").arg(QLatin1String(Browser));
    if (!QFile::exists(QLatin1String(Driver)))
        return QStringLiteral("%1 not found: install Debian's chromium-driver (scripts/setup.sh does)").arg(QLatin1String(Driver));
    if (QStandardPaths::findExecutable(QStringLiteral("setsid")).isEmpty())
        return QStringLiteral("setsid not found");
    return QString();
}

std::unique_ptr<WebDriver> WebDriver::start(QString* error)
{
    std::unique_ptr<WebDriver> w(new WebDriver);
    if (!w->dir.isValid()) {
        *error = QStringLiteral("no temporary folder for the browser profile");
        return nullptr;
    }
    // The port is chosen before the driver starts, because it goes on the driver's command line
    // and every later request uses it.
    w->port = freePort();
    // setsid: the driver leads a process group of its own, so that the browser goes with it.
    w->driver.setProcessChannelMode(QProcess::MergedChannels);
    // The driver's output and errors go together into chromedriver.log in the temporary folder,
    // which is removed along with that folder.
    w->driver.setStandardOutputFile(w->dir.filePath(QStringLiteral("chromedriver.log")));
    // setsid makes the driver the leader of a new session, so its process ID is also its group ID.
    // close relies on this when it signals the negative ID.
    w->driver.start(QStandardPaths::findExecutable(QStringLiteral("setsid")),
                    {QLatin1String(Driver), QStringLiteral("--port=%1").arg(w->port), QStringLiteral("--log-level=WARNING")});
    if (!w->driver.waitForStarted(10000)) {
        *error = QStringLiteral("chromedriver did not start: %1").arg(w->driver.errorString());
        return nullptr;
    }
    QElapsedTimer t;
    t.start();
    std::string why;
    // Polls every 100 ms, and each request waits at most 2 s. It stops on a ready status, after 20
    // s, or when the driver has exited; in the last two cases the last request error is returned.
    for (;;) {
        const json status = w->call("GET", "/status", nullptr, &why, 2);
        if (status.is_object() && status.value("ready", false))
            break;
        if (t.elapsed() > 20000 || w->driver.state() == QProcess::NotRunning) {
            *error = QStringLiteral("chromedriver did not get ready: %1").arg(QString::fromStdString(why));
            return nullptr;
        }
        QThread::msleep(100);
    }
    // The profile folder lies inside dir, so killProfileUsers finds the browser and its helpers by
    // that path. The window size fixes the dimensions of screenshots.
    const json args = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       "--disable-dev-shm-usage", "--window-size=1400,2300",
                       "--user-data-dir=" + w->dir.filePath(QStringLiteral("profile")).toStdString()};
    const json caps = {{"capabilities",
                        {{"alwaysMatch", {{"browserName", "chrome"},
                                          {"goog:chromeOptions", {{"binary", Browser}, {"args", args}}}}}}}};
    // This request has the longest wait, 90 s, because it is the one that launches the browser.
    const json session = w->call("POST", "/session", caps, &why, 90);
    if (!session.is_object() || !session.contains("sessionId")) {
        *error = QStringLiteral("no browser session: %1").arg(QString::fromStdString(why));
        return nullptr;
    }
    w->session = session["sessionId"].get<std::string>();
    return w;
}

WebDriver::~WebDriver()
{
    close();
}

void WebDriver::close()
{
    std::string why;
    // The session is deleted first, so chromedriver closes the browser itself before it is
    // signalled.
    if (!session.empty())
        call("DELETE", "/session/" + session, nullptr, &why, 20);
    session.clear();
    if (driver.state() != QProcess::NotRunning) {
        ::kill(-pid_t(driver.processId()), SIGTERM);
        if (!driver.waitForFinished(5000)) {
            ::kill(-pid_t(driver.processId()), SIGKILL);
            driver.waitForFinished(5000);
        }
    }
    // This runs even when the driver was already gone, and catches profile users that left the
    // driver's group.
    killProfileUsers(dir.path());
}

// Returns the reply's "value" member. It returns null with *error set in three cases: there was no
// HTTP response, the body is not a JSON object with "value", or the status is not 200, in which
// case the driver's message is used when there is one.
json WebDriver::call(const std::string& method, const std::string& path, const json& body, std::string* error,
                     int timeoutSeconds)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2);
    client.set_read_timeout(timeoutSeconds);
    client.set_write_timeout(10);
    // Any method other than GET or DELETE is sent as a POST with the JSON body.
    httplib::Result res = method == "GET" ? client.Get(path.c_str())
                          : method == "DELETE" ? client.Delete(path.c_str())
                                               : client.Post(path.c_str(), body.dump(), "application/json");
    if (!res) {
        *error = method + " " + path + ": " + httplib::to_string(res.error());
        return nullptr;
    }
    // Parsing without exceptions turns a body that is not JSON into a discarded value. That value
    // fails is_object, so it is reported as an HTTP failure with the first 300 bytes of the body.
    const json answer = json::parse(res->body, nullptr, false);
    if (!answer.is_object() || !answer.contains("value")) {
        *error = method + " " + path + ": HTTP " + std::to_string(res->status) + " " + res->body.substr(0, 300);
        return nullptr;
    }
    const json& value = answer["value"];
    if (res->status != 200) {
        *error = method + " " + path + ": " + (value.is_object() ? value.value("message", res->body) : res->body).substr(0, 500);
        return nullptr;
    }
    return value;
}

bool WebDriver::navigate(const std::string& url, std::string* error)
{
    std::string why;
    // The returned value is ignored; success means the request left no error text.
    call("POST", "/session/" + session + "/url", {{"url", url}}, &why, 60);
    if (error)
        *error = why;
    return why.empty();
}

json WebDriver::execute(const std::string& script, const json& args, std::string* error)
{
    std::string why;
    json value = call("POST", "/session/" + session + "/execute/sync", {{"script", script}, {"args", args}}, &why);
    if (error)
        *error = why;
    return value;
}

bool WebDriver::waitUntil(const std::string& script, int timeoutMs, const json& args)
{
    QElapsedTimer t;
    t.start();
    do {
        // Only a JSON true ends the wait; truthy values such as 1 do not. The script runs at least
        // once, even when timeoutMs is 0.
        if (execute(script, args) == json(true))
            return true;
        QThread::msleep(200);
    } while (t.elapsed() < timeoutMs);
    return false;
}

QByteArray WebDriver::screenshot()
{
    std::string why;
    const json value = call("GET", "/session/" + session + "/screenshot", nullptr, &why);
    // The driver sends the PNG as a base64 string. Any other value, including the null from a
    // failed call, gives an empty array.
    return value.is_string() ? QByteArray::fromBase64(QByteArray::fromStdString(value.get<std::string>())) : QByteArray();
}
