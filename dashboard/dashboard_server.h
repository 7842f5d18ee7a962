// The line dashboard's web server: one page (its assets compiled in) and a read-only JSON API over
// the run records. Only GET and HEAD are answered; every parameter is checked (400 with a JSON
// error); a database that is away gives 503 with a JSON error, and the page shows it.
#pragma once

#include <QDateTime>
#include <functional>
#include <memory>
#include <string>

class LineDatabase;

struct DashboardOptions {
    std::string address = "127.0.0.1";
    int port = 0;                       // 0: any free port (port() tells which)
    int queryTimeoutMs = 15000;         // a request waits this long for the database at most
    std::function<QDateTime()> clock;   // empty: the machine's local time
};

class DashboardServer {
public:
    DashboardServer(LineDatabase& database, DashboardOptions options);
    ~DashboardServer();
    DashboardServer(const DashboardServer&) = delete;
    DashboardServer& operator=(const DashboardServer&) = delete;

    // Binds the address and port; false with *error when it cannot.
    bool bind(std::string* error);
    int port() const;
    std::string url() const;  // http://address:port/
    // Serves until stop() (from another thread); false when the server failed.
    bool run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
