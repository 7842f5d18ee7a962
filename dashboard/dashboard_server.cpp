/*
 * Serves a read-only HTTP dashboard of the line's records. The constructor loads the static page
 * files from the Qt resources into memory and registers one exact route per file and per API
 * endpoint. A pre-routing check refuses foreign Host names on a loopback address and any method
 * but GET and HEAD, and the error handler gives a JSON body to every error that lacks one. An API
 * request has its parameters checked, becomes a PanelRequest and runs its panels as one job on
 * LineDatabase with a time limit. bind must succeed before run, which serves until stop.
 */
#include "dashboard/dashboard_server.h"

#include <QFile>
#include <cctype>
#include <httplib.h>
#include <map>
#include <vector>

#include "dashboard/line_database.h"
#include "dashboard/line_panels.h"
#include "dashboard/line_params.h"

using nlohmann::json;

// Resources of a static library are registered by hand: nothing else references them.
static void registerDashboardAssets()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits in this global function.
    Q_INIT_RESOURCE(dashboard);
}

namespace {

// A served path, the Qt resource that holds its content, and the Content-Type it is sent with.
struct Asset {
    const char* path;
    const char* resource;
    const char* type;
};
// The only files the server gives out; every other path is 404.
const Asset Assets[] = {
    {"/", ":/dashboard/index.html", "text/html; charset=utf-8"},
    {"/app.js", ":/dashboard/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/dashboard/style.css", "text/css; charset=utf-8"},
    {"/favicon.svg", ":/dashboard/favicon.svg", "image/svg+xml"},
};

using PanelFunction = bool (*)(RecordsDb&, const PanelRequest&, json*, QString*);
struct Panel {
    const char* name;
    // Fills its JSON from the records; returning false ends the job at that panel, with the reason
    // in the QString.
    PanelFunction read;
};
const Panel Summary{"summary", LinePanels::summary};
const Panel Hourly{"hourly", LinePanels::hourly};
const Panel Daily{"daily", LinePanels::daily};
const Panel Pareto{"pareto", LinePanels::pareto};
const Panel Latest{"latest", LinePanels::latest};
const Panel History{"history", LinePanels::history};

// A parameter of an endpoint and the request field it sets.
struct Param {
    ParamRule rule;
    int PanelRequest::*field;  // nullptr: the serial
};
const Param Hours{{"hours", ParamRule::Number, 1, 168, 24}, &PanelRequest::hours};
const Param Days{{"days", ParamRule::Number, 1, 366, 14}, &PanelRequest::days};
// The combined endpoint calls the Pareto days pareto_days to keep them apart from days;
// /api/pareto below fills the same field from a parameter called days.
const Param ParetoDays{{"pareto_days", ParamRule::Number, 1, 366, 1}, &PanelRequest::paretoDays};
const Param Limit{{"limit", ParamRule::Number, 1, 500, 20}, &PanelRequest::limit};
const Param Serial{{"serial", ParamRule::Serial}, nullptr};

struct Endpoint {
    const char* path;
    std::vector<Param> params;
    std::vector<Panel> panels;
    bool nested;  // the panels under their names (the page's one request per update)
};
// A function-local static: the route handlers keep references to these entries, so the entries
// must outlive the server.
const std::vector<Endpoint>& endpoints()
{
    static const std::vector<Endpoint> list = {
        // History is read only when a serial is given.
        {"/api/dashboard", {Hours, Days, ParetoDays, Limit, Serial}, {Summary, Hourly, Daily, Pareto, Latest, History}, true},
        {"/api/summary", {}, {Summary}, false},
        {"/api/hourly", {Hours}, {Hourly}, false},
        {"/api/daily", {Days}, {Daily}, false},
        {"/api/pareto", {{{"days", ParamRule::Number, 1, 366, 1}, &PanelRequest::paretoDays}}, {Pareto}, false},
        {"/api/latest", {Limit}, {Latest}, false},
        {"/api/history", {{{"serial", ParamRule::Serial, 0, 0, 0, true}, nullptr}}, {History}, false},
    };
    return list;
}

// httplib routes by regular expression: a path is matched as written, dots included.
std::string exactly(const std::string& path)
{
    // Each regex special character gets a backslash: /app.js becomes /app\.js, which matches no
    // other path.
    std::string pattern;
    for (char c : path) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::string dump(const json& value)
{
    // Texts from the database are valid UTF-8 already; replace rather than throw if one is not.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void sendJson(httplib::Response& res, int status, const json& value)
{
    res.status = status;
    res.set_content(dump(value), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& error, const std::string& detail = {})
{
    // Every error body is an object holding error and, when one is given, detail.
    json body = {{"error", error}};
    if (!detail.empty())
        body["detail"] = detail;
    sendJson(res, status, body);
}

bool IsLoopback(const std::string& address)
{
    // Checks for loopback by text only: localhost, ::1 with or without brackets, or any address
    // starting with 127.
    return address == "localhost" || address == "::1" || address == "[::1]" || address.rfind("127.", 0) == 0;
}

// On a loopback address only requests named for this machine are answered: a web page elsewhere
// that points a name of its own at 127.0.0.1 (DNS rebinding) would otherwise read the line's
// records through a browser on this machine. Browsers always send Host; a client without one is
// local by construction.
bool HostAllowed(const std::string& boundAddress, const httplib::Request& req)
{
    if (!IsLoopback(boundAddress) || !req.has_header("Host"))
        return true;
    // Host is lowercased and its port removed: LocalHost:8080 becomes localhost and [::1]:80
    // becomes [::1]. A bracket that is never closed is refused.
    std::string host = req.get_header_value("Host");
    for (char& c : host)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        host = host.substr(0, close + 1);
    } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    // A 127. name passes only when it holds nothing but digits and dots, so a name that begins
    // with 127. and goes on with letters is refused.
    return host == "localhost" || host == "[::1]" || (host.rfind("127.", 0) == 0 &&
                                                      host.find_first_not_of("0123456789.") == std::string::npos);
}

}  // namespace

struct DashboardServer::Impl {
    Impl(LineDatabase& db, DashboardOptions o) : database(db), options(std::move(o)) {}

    void serveApi(const Endpoint& endpoint, const httplib::Request& req, httplib::Response& res);

    LineDatabase& database;
    DashboardOptions options;
    httplib::Server server;
    std::map<std::string, std::pair<std::string, const char*>> assets;  // path: content, type
    // Stays -1 until bind succeeds, and returns to -1 when a bind fails.
    int boundPort = -1;
};

void DashboardServer::Impl::serveApi(const Endpoint& endpoint, const httplib::Request& req, httplib::Response& res)
{
    // The endpoint's rules are checked in one pass; a request that ReadApiParams rejects is
    // answered with 400 and its message.
    std::vector<ParamRule> rules;
    for (const Param& p : endpoint.params)
        rules.push_back(p.rule);
    ApiParams params;
    std::string error;
    if (!ReadApiParams(req.params, rules, &params, &error))
        return sendError(res, 400, error);
    PanelRequest request;
    // The clock option, when set, replaces the current time; every panel of the request sees the
    // same now.
    request.now = options.clock ? options.clock() : QDateTime::currentDateTime();
    for (const Param& p : endpoint.params) {
        // Each number parameter is written into its PanelRequest field through the member pointer;
        // the serial has no field and is copied after the loop.
        if (p.field)
            request.*p.field = params.number(p.rule.name);
    }
    request.serial = params.serial;
    const std::vector<Panel> panels = endpoint.panels;
    const bool nested = endpoint.nested;
    // The job outlives this request when the database is slow: it holds copies only.
    const LineDatabase::Result result = database.run(
        [panels, nested, request](RecordsDb& db, json* out, QString* why) {
            for (const Panel& panel : panels) {
                // The history panel is told apart by its function pointer and skipped when the
                // serial is empty, so the combined answer then has no history key.
                if (panel.read == History.read && request.serial.isEmpty())
                    continue;
                json value;
                if (!panel.read(db, request, &value, why))
                    return false;
                // Nested endpoints collect the panels under their names; the others have one
                // panel, whose value becomes the whole body.
                if (nested)
                    (*out)[panel.name] = std::move(value);
                else
                    *out = std::move(value);
            }
            return true;
        },
        options.queryTimeoutMs);
    const std::string where = database.describe().toStdString();
    // Busy gives "database busy" and any other unfinished outcome gives "database unavailable",
    // both as 503 with the reason and the database description.
    if (result.outcome != LineDatabase::Result::Done) {
        json body = {{"error", result.outcome == LineDatabase::Result::Busy ? "database busy" : "database unavailable"},
                     {"detail", result.error.toStdString()},
                     {"database", where}};
        return sendJson(res, 503, body);
    }
    json body = result.value;
    // A successful body gains database and generated, the request time in ISO form.
    body["database"] = where;
    body["generated"] = request.now.toString(Qt::ISODate).toStdString();
    sendJson(res, 200, body);
}

DashboardServer::DashboardServer(LineDatabase& database, DashboardOptions options)
    : d(std::make_unique<Impl>(database, std::move(options)))
{
    registerDashboardAssets();
    for (const Asset& a : Assets) {
        QFile file(QLatin1String(a.resource));
        // A resource that cannot be opened is left out of assets, so its path gets no route and
        // answers 404.
        if (file.open(QIODevice::ReadOnly))
            d->assets[a.path] = {file.readAll().toStdString(), a.type};
    }

    httplib::Server& s = d->server;
    s.set_default_headers({
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
         "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    });
    // Requests carry no body; anything larger than a small one is refused unread.
    s.set_payload_max_length(4096);
    s.set_read_timeout(5);
    s.set_write_timeout(5);
    // Runs before routing: a foreign Host gets 403 first, then any method but GET and HEAD gets
    // 405 with an Allow header.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!HostAllowed(d->options.address, req)) {
            sendError(res, 403, "this dashboard answers requests for this machine only (Host localhost or 127.0.0.1)");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "GET" || req.method == "HEAD")
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("Allow", "GET, HEAD");
        sendError(res, 405, "the dashboard is read-only: GET and HEAD only");
        return httplib::Server::HandlerResponse::Handled;
    });
    for (const Endpoint& endpoint : endpoints()) {
        // The handler holds a reference to the endpoint, which lives in the static list.
        s.Get(exactly(endpoint.path), [this, &endpoint](const httplib::Request& req, httplib::Response& res) {
            d->serveApi(endpoint, req, res);
        });
    }
    for (const auto& asset : d->assets) {
        const std::string path = asset.first;
        s.Get(exactly(path), [this, path](const httplib::Request& req, httplib::Response& res) {
            // A page request that carries query parameters is refused with 400.
            if (!req.params.empty())
                return sendError(res, 400, "the page takes no parameters");
            const auto& a = d->assets.at(path);
            res.set_content(a.first, a.second);
        });
    }
    // Called for every answer of 400 and above: only those without a body of their own get one.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // Bodies set by sendError pass through unchanged; a bare error, such as the 404 for an
        // unknown path, gets the JSON error text "no such page".
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        sendError(res, res.status,
                  res.status == 404 ? "no such page" : "request refused (HTTP " + std::to_string(res.status) + ")");
        return httplib::Server::HandlerResponse::Handled;
    }));
    // An exception thrown in a handler becomes a 500 with a JSON body.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        sendError(res, 500, "internal error");
    });
}

DashboardServer::~DashboardServer()
{
    // Stops the server before its state is destroyed.
    stop();
}

bool DashboardServer::bind(std::string* error)
{
    // Port 0 asks for any free port, which bind_to_any_port returns; a fixed port is kept only
    // when bind_to_port succeeds. Either failure leaves boundPort at or below 0 and produces the
    // error text.
    if (d->options.port == 0) {
        d->boundPort = d->server.bind_to_any_port(d->options.address);
    } else if (d->server.bind_to_port(d->options.address, d->options.port)) {
        d->boundPort = d->options.port;
    }
    if (d->boundPort <= 0) {
        d->boundPort = -1;
        *error = "cannot listen on " + d->options.address + " port " + std::to_string(d->options.port)
                 + " (address not here, or the port in use)";
        return false;
    }
    return true;
}

int DashboardServer::port() const
{
    return d->boundPort;
}

std::string DashboardServer::url() const
{
    const std::string& a = d->options.address;
    const std::string host = a.find(':') != std::string::npos ? "[" + a + "]" : a;
    return "http://" + host + ":" + std::to_string(d->boundPort) + "/";
}

bool DashboardServer::run()
{
    // Serves on the socket that bind opened and returns only after stop or on failure.
    return d->server.listen_after_bind();
}

void DashboardServer::stop()
{
    d->server.stop();
}
