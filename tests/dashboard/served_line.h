// The dashboard server in the test process, on a free loopback port, over one records database,
// with a fixed clock; and its answers as status, content type and JSON.
#pragma once

#include <QDateTime>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "dashboard/dashboard_server.h"
#include "dashboard/line_database.h"

struct Answer {
    int status = 0;  // 0: no answer
    std::string type;
    std::string body;
    nlohmann::json json;  // discarded when the body is no JSON
};

class ServedLine {
public:
    ServedLine(const RecordsSettings& settings, const QDateTime& now, LineDatabase::OpenedHook opened = {})
        : database(settings, std::move(opened))
    {
        DashboardOptions options;
        options.clock = [now] { return now; };
        server = std::make_unique<DashboardServer>(database, options);
        std::string error;
        bound = server->bind(&error);
        if (bound)
            thread = std::thread([this] { server->run(); });
    }
    ~ServedLine()
    {
        server->stop();
        if (thread.joinable())
            thread.join();
    }

    Answer request(const std::string& method, const std::string& path, const httplib::Headers& headers = {})
    {
        httplib::Client client("127.0.0.1", server->port());
        client.set_default_headers(headers);
        client.set_connection_timeout(5);
        client.set_read_timeout(30);
        client.set_url_encode(false);  // paths go out exactly as the test writes them
        httplib::Result res = method == "GET"      ? client.Get(path.c_str())
                              : method == "HEAD"   ? client.Head(path.c_str())
                              : method == "DELETE" ? client.Delete(path.c_str())
                              : method == "PUT"    ? client.Put(path.c_str(), "{}", "application/json")
                                                   : client.Post(path.c_str(), "{}", "application/json");
        Answer a;
        if (!res)
            return a;
        a.status = res->status;
        a.type = res->get_header_value("Content-Type");
        a.body = res->body;
        a.json = nlohmann::json::parse(res->body, nullptr, false);
        return a;
    }
    Answer get(const std::string& path) { return request("GET", path); }

    LineDatabase database;
    std::unique_ptr<DashboardServer> server;
    bool bound = false;
    std::thread thread;
};
