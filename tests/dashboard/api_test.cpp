// The dashboard's API on the fixture line, on SQLite and on the PostgreSQL server the tests start:
// every panel's figures, parameters refused with 400, paths outside the assets, methods that would
// change something, a database that goes away and comes back, and the program as a user starts it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <sqlite3.h>

#include "dashboard/line_panels.h"
#include "line_fixture.h"
#include "records/records_db.h"
#include "records_support.h"
#include "dashboard_process.h"
#include "served_line.h"
#include "util/platform.h"
#include "util/tool.h"

using nlohmann::json;

namespace {

// A fixed clock, so that "today" and the last hours never move under a test.
const QDateTime Now(QDate(2031, 3, 14), QTime(12, 30, 0));

// The fixture line in a database of the backend, and the error texts of a Resource folder.
class LineTest : public ::testing::Test {
protected:
    // The ASSERTs here return only from prepare, not from the test; each test goes on with
    // whatever state was reached when one fails.
    void prepare(Backend backend)
    {
        ASSERT_TRUE(dir.isValid());
        // The error codes' texts come from the program folder's Resource/ErrCodeList.ini.
        QDir(dir.path()).mkpath(QStringLiteral("Resource"));
        // The INI gives three codes with CRLF line ends; 0x0001 is left out on purpose so that a
        // code without text can be tested.
        ASSERT_TRUE(Platform::writeFileAtomic(dir.filePath(QStringLiteral("Resource/ErrCodeList.ini")),
                                              "[ErrorCodeString]\r\n0x0000 = Pass\r\n0x000C = Too many defects\r\n"
                                              "0x0023 = No answer in time\r\n",
                                              0644));
        Platform::setProgramFolder(dir.path());
        // The settings are filled from the temporary folder and station St1, so any SQLite file
        // the backend uses lies under dir.
        RECORDS_SETTINGS_OR_SKIP(backend, dir.path(), QStringLiteral("St1"), settings);
        QString error;
        ASSERT_TRUE(InsertRecords(settings, LineFixture(Now), &error)) << error.toStdString();
    }
    // QTemporaryDir deletes the folder when the fixture is destroyed, removing the INI and any
    // database files created under it.
    QTemporaryDir dir;
    RecordsSettings settings;
};

// Every test of this suite runs once per backend listed in INSTANTIATE_TEST_SUITE_P below.
class DashboardApi : public LineTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override { prepare(GetParam()); }
};

// What the server answers without asking the database.
class DashboardRequests : public LineTest {
protected:
    void SetUp() override { prepare(Backend::SQLite); }
};

// The name generator turns each backend into the test name's suffix, so failures show which
// database was used.
INSTANTIATE_TEST_SUITE_P(Backends, DashboardApi, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<Backend>& info) { return backendName(info.param); });

// Builds one expected summary row; ng is derived as runs − pass, e.g. 4 runs and 3 passes give ng
// 1. A null keyName leaves out the key, as the rows of summary["states"] have none.
json counts(const char* keyName, const char* key, const char* state, int runs, int pass, double yield)
{
    json c = {{"state", state}, {"runs", runs}, {"pass", pass}, {"ng", runs - pass}, {"yield", yield}};
    if (keyName)
        c[keyName] = key;
    return c;
}

// json::value returns the default when a field is missing, so a run without serial or state gives
// a short string instead of throwing.
std::vector<std::string> serials(const json& runs)
{
    std::vector<std::string> list;
    for (const json& r : runs)
        list.push_back(r.value("serial", std::string()) + " " + r.value("state", std::string()));
    return list;
}

// The runs of one state in each bucket, from a chart panel.
std::vector<int> runsOf(const json& chart, const char* state)
{
    // Returns the first series for the state; an empty vector when none matches, so a later size
    // check fails instead of reading out of range.
    for (const json& s : chart["series"])
        if (s["state"] == state)
            return s["runs"].get<std::vector<int>>();
    return {};
}

}  // namespace

TEST_P(DashboardApi, EveryPanelGivesTheFiguresOfTheLine)
{
    ServedLine line(settings, Now);
    ASSERT_TRUE(line.bound);
    const Answer a = line.get("/api/dashboard?serial=L-001");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.type, "application/json");
    const json& d = a.json;
    EXPECT_EQ(d["database"], settings.describe().toStdString());

    const json& summary = d["summary"];
    EXPECT_EQ(summary["day"], "2031-03-14");
    // Yields are pass/runs in percent, rounded to one decimal: 3/4 = 75.0, 3/5 = 60.0, 2/3 = 66.7.
    EXPECT_EQ(summary["states"], json::array({counts(nullptr, nullptr, LineFt1, 4, 3, 75.0),
                                              counts(nullptr, nullptr, LineFt2, 5, 3, 60.0)}));
    EXPECT_EQ(summary["stations"], json::array({counts("station", "St1", LineFt1, 4, 3, 75.0),
                                                counts("station", "St1", LineFt2, 3, 2, 66.7),
                                                counts("station", "St2", LineFt2, 2, 1, 50.0)}));
    EXPECT_EQ(summary["configs"], json::array({counts("config", "Demo_Corvin.ini", LineFt1, 4, 3, 75.0),
                                               counts("config", "Demo_Corvin.ini", LineFt2, 3, 2, 66.7),
                                               counts("config", "Other.ini", LineFt2, 2, 1, 50.0)}));

    // Today's NG by code, most first, with the texts of ErrCodeList.ini and the states apart.
    const json& pareto = d["pareto"];
    // Nine runs today are the 4 of FT1 and the 5 of FT2; 3 NG are the 1 and 2 implied by those
    // rows.
    EXPECT_EQ(pareto["runs"], 9);
    EXPECT_EQ(pareto["ng"], 3);
    // Share is a code's NG over all NG: 2/3 = 66.7 and 1/3 = 33.3, adding up to a cumulative
    // 100.0.
    EXPECT_EQ(pareto["codes"],
              json::parse(R"([
        {"code":12,"hex":"0x000C","text":"Too many defects","ng":2,"share":66.7,"cumulative":66.7,
         "states":[{"state":"FT1-Do RDT","ng":1},{"state":"FT2-FTK Open Card","ng":1}]},
        {"code":35,"hex":"0x0023","text":"No answer in time","ng":1,"share":33.3,"cumulative":100.0,
         "states":[{"state":"FT2-FTK Open Card","ng":1}]}])"));

    // 24 hours up to this one (runs end 09:44, 09:59, 10:14, ... 12:29), and 14 days up to today;
    // yesterday's two runs at 16:30 fall in both.
    const json& hourly = d["hourly"];
    ASSERT_EQ(hourly["buckets"].size(), 24u);
    // The last bucket is the current hour, 12 on the 14th, so the first of 24 is hour 13 on the
    // 13th; 16:30 yesterday falls in bucket 3 and 09 today in bucket 20.
    EXPECT_EQ(hourly["buckets"][0], "2031-03-13T13");
    EXPECT_EQ(hourly["buckets"][3], "2031-03-13T16");
    EXPECT_EQ(hourly["buckets"][20], "2031-03-14T09");
    EXPECT_EQ(hourly["buckets"][23], "2031-03-14T12");
    // Turns a sparse map of bucket index to count into the full 24-entry vector, zero elsewhere.
    auto at = [](std::map<int, int> set) {
        std::vector<int> v(24, 0);
        for (const auto& p : set)
            v[p.first] = p.second;
        return v;
    };
    const json& series = hourly["series"];
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0]["state"], LineFt1);
    // Today's FT1 runs are 2 + 2 = 4 with 2 + 1 = 3 passes, matching the summary; the 2 at index 3
    // are yesterday's.
    EXPECT_EQ(series[0]["runs"].get<std::vector<int>>(), at({{3, 2}, {20, 2}, {21, 2}}));
    EXPECT_EQ(series[0]["pass"].get<std::vector<int>>(), at({{3, 1}, {20, 2}, {21, 1}}));
    EXPECT_EQ(series[1]["state"], LineFt2);
    // FT2 has 2 + 2 + 1 = 5 runs today and 1 + 2 = 3 passes, again as in the summary.
    EXPECT_EQ(series[1]["runs"].get<std::vector<int>>(), at({{21, 2}, {22, 2}, {23, 1}}));
    EXPECT_EQ(series[1]["pass"].get<std::vector<int>>(), at({{21, 1}, {22, 2}}));
    const json& daily = d["daily"];
    ASSERT_EQ(daily["buckets"].size(), 14u);
    EXPECT_EQ(daily["buckets"].front(), "2031-03-01");
    EXPECT_EQ(daily["buckets"].back(), "2031-03-14");
    const std::vector<int> dailyFt1 = runsOf(daily, LineFt1), dailyFt2 = runsOf(daily, LineFt2);
    ASSERT_EQ(dailyFt1.size(), 14u);
    // Index 12 is the 13th, holding yesterday's two FT1 runs; index 13 is today.
    EXPECT_EQ(dailyFt1[12], 2);
    EXPECT_EQ(dailyFt1[13], 4);
    EXPECT_EQ(dailyFt2[13], 5);

    const json& latest = d["latest"]["runs"];
    // Eleven runs are today's 9 plus yesterday's 2, and none are cut off by the default limit.
    ASSERT_EQ(latest.size(), 11u);
    EXPECT_EQ(serials(latest)[0], "L-009 FT2-FTK Open Card");
    EXPECT_EQ(latest[0]["result_code"], 12);
    EXPECT_EQ(latest[0]["station"], "St2");
    EXPECT_EQ(serials(latest)[10], "Y-001 FT1-Do RDT");

    EXPECT_EQ(d["history"]["serial"], "L-001");
    EXPECT_EQ(serials(d["history"]["runs"]), (std::vector<std::string>{"L-001 FT1-Do RDT", "L-001 FT2-FTK Open Card"}));

    // The panels alone, with their own parameters.
    EXPECT_EQ(line.get("/api/summary").json["states"], summary["states"]);
    // A limit of 2 keeps the first two entries of the full latest list.
    EXPECT_EQ(serials(line.get("/api/latest?limit=2").json["runs"]),
              (std::vector<std::string>{"L-009 FT2-FTK Open Card", "L-007 FT2-FTK Open Card"}));
    // One hour gives only the current hour's bucket, and two days give yesterday and today.
    EXPECT_EQ(line.get("/api/hourly?hours=1").json["buckets"], json::array({"2031-03-14T12"}));
    EXPECT_EQ(line.get("/api/daily?days=2").json["buckets"], json::array({"2031-03-13", "2031-03-14"}));
    const json twoDays = line.get("/api/pareto?days=2").json;
    // Widening to two days adds yesterday's one NG to today's 3.
    EXPECT_EQ(twoDays["ng"], 4);
    EXPECT_EQ(twoDays["codes"][1]["hex"], "0x0001");
    EXPECT_EQ(twoDays["codes"][1]["text"], "ErrorCode");  // not in the list: the station's own word
    EXPECT_TRUE(line.get("/api/history?serial=NOPE").json["runs"].empty());
    // A serial is a value, never SQL.
    const Answer injected = line.get("/api/history?serial=%27%20OR%20%271%27%3D%271");
    EXPECT_EQ(injected.status, 200);
    EXPECT_TRUE(injected.json["runs"].empty());
    // 500 is the highest allowed limit, and it still returns only the 11 runs there are.
    EXPECT_EQ(line.get("/api/latest?limit=500").json["runs"].size(), 11u);
}

TEST_F(DashboardRequests, AnswersOutsideTheApiAndAssetsAreJsonErrors)
{
    ServedLine line(settings, Now);
    ASSERT_TRUE(line.bound);
    // 65 characters is one past the 64 a serial may have.
    const std::string longSerial(65, 'S');
    const struct {
        std::string method, path;
        int status;
        const char* error;  // part of the JSON error
    } cases[] = {
        // Numbers: plain decimal digits in range, once.
        {"GET", "/api/hourly?hours=0", 400, "\"hours\" must be a whole number from 1 to 168"},
        {"GET", "/api/hourly?hours=169", 400, "from 1 to 168"},
        {"GET", "/api/hourly?hours=-1", 400, "from 1 to 168"},
        {"GET", "/api/hourly?hours=%2B5", 400, "from 1 to 168"},
        {"GET", "/api/hourly?hours=1e2", 400, "from 1 to 168"},
        {"GET", "/api/hourly?hours=%2024", 400, "from 1 to 168"},
        {"GET", "/api/hourly?hours=99999999999999999999999", 400, "from 1 to 168"},
        {"GET", "/api/hourly?hours=", 400, "from 1 to 168"},
        {"GET", "/api/hourly?hours=2&hours=3", 400, "given more than once"},
        {"GET", "/api/daily?days=367", 400, "\"days\" must be a whole number from 1 to 366"},
        {"GET", "/api/pareto?days=0", 400, "\"days\""},
        {"GET", "/api/latest?limit=501", 400, "\"limit\" must be a whole number from 1 to 500"},
        {"GET", "/api/dashboard?pareto_days=x", 400, "\"pareto_days\""},
        // Serial numbers: printable ASCII, 1 to 64, no blank at either end.
        {"GET", "/api/history", 400, "\"serial\" is required"},
        {"GET", "/api/history?serial=", 400, "printable ASCII"},
        {"GET", "/api/history?serial=" + longSerial, 400, "printable ASCII"},
        {"GET", "/api/history?serial=SN%00X", 400, "printable ASCII"},
        {"GET", "/api/history?serial=SN%0A", 400, "printable ASCII"},
        {"GET", "/api/history?serial=%C3%A9", 400, "printable ASCII"},
        {"GET", "/api/history?serial=%20SN1", 400, "printable ASCII"},
        {"GET", "/api/dashboard?serial=%FF", 400, "printable ASCII"},
        // Names an endpoint does not take.
        {"GET", "/api/summary?day=2031-03-13", 400, "unknown parameter \"day\""},
        {"GET", "/api/dashboard?limit=5&drop=1", 400, "unknown parameter \"drop\""},
        {"GET", "/api/summary?%01%02=1", 400, "unknown parameter"},
        {"GET", "/?x=1", 400, "the page takes no parameters"},
        // Nothing outside the compiled-in assets.
        {"GET", "/api/nothing", 404, "no such page"},
        {"GET", "/index.html", 404, "no such page"},
        {"GET", "/../../etc/passwd", 404, "no such page"},
        {"GET", "/%2e%2e/%2e%2e/etc/passwd", 404, "no such page"},
        {"GET", "/app.js/../../../etc/passwd", 404, "no such page"},
        {"GET", "//etc/passwd", 404, "no such page"},
        {"GET", "/style.css%00.html", 404, "no such page"},
        {"GET", "/styleXcss", 404, "no such page"},
        {"GET", "/Resource/ErrCodeList.ini", 404, "no such page"},
        // Nothing that would change a record.
        {"POST", "/api/history?serial=L-001", 405, "read-only"},
        {"PUT", "/api/summary", 405, "read-only"},
        {"DELETE", "/api/latest", 405, "read-only"},
        {"POST", "/", 405, "read-only"},
    };
    // Each refusal must be JSON with an "error" string containing the expected fragment, whatever
    // the status.
    for (const auto& c : cases) {
        const Answer a = line.request(c.method, c.path);
        EXPECT_EQ(a.status, c.status) << c.method << " " << c.path << ": " << a.body;
        EXPECT_EQ(a.type, "application/json") << c.path;
        ASSERT_TRUE(a.json.is_object() && a.json["error"].is_string()) << c.path << ": " << a.body;
        EXPECT_NE(a.json["error"].get<std::string>().find(c.error), std::string::npos) << c.path << ": " << a.body;
    }
    // After the POST, PUT and DELETE cases L-001 still has both its runs.
    EXPECT_EQ(line.get("/api/history?serial=L-001").json["runs"].size(), 2u);  // nothing changed

    // The page and its files, with a policy that lets the page load nothing from elsewhere.
    const struct {
        const char* path;
        const char* type;
        const char* holds;
    } assets[] = {
        {"/", "text/html; charset=utf-8", "<script src=\"/app.js\""},
        {"/app.js", "text/javascript; charset=utf-8", "/api/dashboard?"},
        {"/style.css", "text/css; charset=utf-8", "--accent"},
        {"/favicon.svg", "image/svg+xml", "<svg"},
    };
    for (const auto& asset : assets) {
        const Answer a = line.get(asset.path);
        EXPECT_EQ(a.status, 200) << asset.path;
        EXPECT_EQ(a.type, asset.type) << asset.path;
        EXPECT_NE(a.body.find(asset.holds), std::string::npos) << asset.path;
    }
    // A plain client is used here because the response headers are checked directly.
    httplib::Client client("127.0.0.1", line.server->port());
    const httplib::Result page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    // HEAD is served like GET, unlike the other methods, which get 405.
    EXPECT_EQ(line.request("HEAD", "/api/summary").status, 200);

    // On the loopback address only requests named for this machine: a page of another site whose
    // name was pointed at 127.0.0.1 reads nothing.
    const std::string port = std::to_string(line.server->port());
    const struct {
        std::string host;
        int status;
    } hosts[] = {
        {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200}, {"LOCALHOST", 200}, {"[::1]:" + port, 200},
        {"127.0.0.2", 200},         {"attacker.example:" + port, 403}, {"127.0.0.1.attacker.example", 403},
        {"localhost.attacker.example:" + port, 403}, {"[::1", 403},
    };
    for (const auto& h : hosts) {
        // The Host header is replaced per request while the connection still goes to the loopback
        // address.
        const Answer a = line.request("GET", "/api/summary", {{"Host", h.host}});
        EXPECT_EQ(a.status, h.status) << "Host: " << h.host << ": " << a.body;
        if (h.status == 403) {
            EXPECT_NE(a.body.find("this machine only"), std::string::npos) << a.body;
        }
    }
}

TEST_P(DashboardApi, ADatabaseThatGoesAwayIs503UntilItIsBack)
{
    ServedLine line(settings, Now);
    ASSERT_TRUE(line.bound);
    // A first good answer shows the failure below comes from the missing database and not from the
    // server.
    ASSERT_EQ(line.get("/api/summary").status, 200);
    PgServer* pg = PgServer::shared();
    const QString moved = settings.sqliteFile + QStringLiteral(".away");
    // PostgreSQL is stopped; for SQLite the file is renamed aside instead.
    if (GetParam() == Backend::PostgreSQL)
        ASSERT_TRUE(pg->stop()) << pg->lastError().toStdString();
    else
        ASSERT_TRUE(QFile::rename(settings.sqliteFile, moved));
    const Answer away = line.get("/api/dashboard");
    // The database is restored before any check, and with EXPECT, so that a failure here does not
    // leave it away for later tests.
    if (GetParam() == Backend::PostgreSQL)
        EXPECT_TRUE(pg->start()) << pg->lastError().toStdString();
    else
        EXPECT_TRUE(QFile::rename(moved, settings.sqliteFile));
    EXPECT_EQ(away.status, 503) << away.body;
    EXPECT_EQ(away.json.value("error", ""), "database unavailable");
    // The 503 carries a non-empty detail and the same database description as a good answer.
    EXPECT_FALSE(away.json.value("detail", "").empty());
    EXPECT_EQ(away.json.value("database", ""), settings.describe().toStdString());
    // The next request reads again, on a new connection.
    const Answer back = line.get("/api/dashboard");
    EXPECT_EQ(back.status, 200) << back.body;
    EXPECT_EQ(back.json["summary"]["states"].size(), 2u);
    // The reader created nothing while the file was away.
    if (GetParam() == Backend::SQLite) {
        // QFile::rename does not replace an existing file, so had the reader created a new
        // database file, renaming back would have failed and the moved file would still be here.
        EXPECT_FALSE(QFile::exists(moved));
    }
}

namespace {

// Trace callback for sqlite3_trace_v2: called once per SQLITE_TRACE_STMT event, it adds one to the
// int passed in, and its return value is ignored by SQLite for this event.
int CountStatement(unsigned, void* counter, void*, void*)
{
    ++*static_cast<int*>(counter);
    return 0;
}

// Counts every statement the connection runs, as SQLite itself sees them.
void CountStatements(RecordsDb& db, int* counter)
{
    // The Qt driver's handle is a QVariant; the type name is checked before the cast so a
    // different driver fails the test instead of being misread.
    const QVariant handle = db.database().driver()->handle();
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    // The trace is set on this one connection, so statements from other connections are not
    // counted.
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, CountStatement, counter);
}

}  // namespace

TEST(DashboardQueries, OneStatementPerPanelHoweverManyStationsAndRows)
{
    QTemporaryDir dir;
    RecordsSettings s = stationSettings(Backend::SQLite, dir.path(), QStringLiteral("St1"));
    // Eight stations, two configurations, three states, twelve codes: many rows in every panel.
    QVector<RunRecord> records;
    // 960 runs 90 seconds apart span exactly 24 hours. Config follows station parity, so 8
    // stations × 3 states give 24 station rows. Every fifth run fails with 1 + i % 12, and as 5
    // and 12 share no factor all 12 codes appear. SN7 is i = 7, 107, ..., 907: ten runs.
    for (int i = 0; i < 960; ++i)
        records << LineRecord(QStringLiteral("Station-%1").arg(i % 8), QStringLiteral("Config-%1.ini").arg(i % 2),
                              QStringLiteral("FT%1").arg(i % 3 + 1), QStringLiteral("SN%1").arg(i % 100), i % 5 ? 0 : 1 + i % 12,
                              Now.addSecs(-90 * i));
    QString error;
    ASSERT_TRUE(InsertRecords(s, records, &error)) << error.toStdString();

    int statements = 0;
    // The hook gets the server's RecordsDb, so only statements the dashboard runs are counted, not
    // the inserts above.
    ServedLine line(s, Now, [&](RecordsDb& db) { CountStatements(db, &statements); });
    const Answer a = line.get("/api/dashboard?serial=SN7&limit=200");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.json["summary"]["stations"].size(), 24u);
    EXPECT_EQ(a.json["pareto"]["codes"].size(), 12u);
    EXPECT_EQ(a.json["latest"]["runs"].size(), 200u);
    EXPECT_EQ(a.json["history"]["runs"].size(), 10u);
    // Six statements however many stations, codes or rows: no panel issues a query per row or per
    // group.
    EXPECT_EQ(statements, 6);  // summary, hourly, daily, Pareto, latest, history
}

TEST(DashboardProgram, ReadsTheStationsPostgreSQLAndNeverShowsThePassword)
{
    // Skipped when no PostgreSQL server is available for the tests.
    if (!PgServer::whyAbsent().isEmpty())
        GTEST_SKIP() << PgServer::whyAbsent().toStdString();
    PgServer* pg = PgServer::shared();
    ASSERT_TRUE(pg && pg->running());
    QTemporaryDir dir;
    RecordsSettings s = pg->newDatabase(QStringLiteral("St1"), QString());
    QString error;
    // The real clock is used here because the started program has no fixed time.
    ASSERT_TRUE(InsertRecords(s, LineFixture(QDateTime::currentDateTime()), &error)) << error.toStdString();
    // The station's settings, in a registry store of its own; the test server trusts any password.
    const QString password = QStringLiteral("pw-Zq81-never-shown");
    const QString passwordFile = dir.filePath(QStringLiteral("pg.pw"));
    // The password exists only in this file, mode 0600; the registry gets the file's path, never
    // the password.
    ASSERT_TRUE(Platform::writeFileAtomic(passwordFile, password.toUtf8() + "\n", 0600));
    const QString registry = dir.filePath(QStringLiteral("registry.ini"));
    const QByteArray saved = qgetenv("ZENTROVA_REGISTRY");
    // The registry is redirected to the temporary file only while the settings are written, and
    // the previous value is put back afterwards.
    qputenv("ZENTROVA_REGISTRY", registry.toLocal8Bit());
    Reg_SetItem(RegKey, RecordsReg::PgHost, s.pgHost);
    Reg_SetItem(RegKey, RecordsReg::PgPort, s.pgPort);
    Reg_SetItem(RegKey, RecordsReg::PgDatabase, s.pgDatabase);
    Reg_SetItem(RegKey, RecordsReg::PgUser, s.pgUser);
    Reg_SetItem(RegKey, RecordsReg::PgPasswordFile, passwordFile);
    qputenv("ZENTROVA_REGISTRY", saved);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child process gets the same registry file and no command-line arguments, so it must find
    // everything there.
    env.insert(QStringLiteral("ZENTROVA_REGISTRY"), registry);
    DashboardProcess program;
    ASSERT_TRUE(program.start({}, env)) << program.output();
    EXPECT_EQ(program.reading, s.describe());
    httplib::Client client("127.0.0.1", program.port);
    client.set_read_timeout(30);
    // The program's output and every body are joined, so the password is searched for in all of it
    // at once.
    std::string seen = program.output();
    for (const char* path : {"/", "/app.js", "/api/dashboard?serial=L-001", "/api/summary"}) {
        const httplib::Result res = client.Get(path);
        ASSERT_TRUE(res && res->status == 200) << path;
        seen += res->body;
    }
    EXPECT_NE(seen.find("\"station\":\"St1\""), std::string::npos);
    EXPECT_NE(seen.find("L-001"), std::string::npos);
    EXPECT_EQ(seen.find(password.toStdString()), std::string::npos);
}

TEST(DashboardProgram, RefusesAWrongCommandLine)
{
    QTemporaryDir dir;
    // A path inside a fresh temporary folder, so no such file exists.
    const QString missing = dir.filePath(QStringLiteral("none.db"));
    // Usage errors end with exit code 2, failures after the arguments were accepted with 1.
    const struct {
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{}, 2, "--port"},
        {{QStringLiteral("--port"), QStringLiteral("70000")}, 2, "--port"},
        {{QStringLiteral("--port"), QStringLiteral("http")}, 2, "--port"},
        {{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("extra")}, 2, "unexpected argument"},
        {{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), missing}, 1, "no such file"},
        {{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--address"), QStringLiteral("192.0.2.1"),
          QStringLiteral("--db"), QStringLiteral(ZENTROVA_DASHBOARD)},
         1, "cannot listen"},
    };
    for (const auto& c : cases) {
        QProcess program;
        program.start(QStringLiteral(ZENTROVA_DASHBOARD), c.args);
        // On timeout the process is killed and waited for, so none is left running when the test
        // fails.
        const bool finished = program.waitForFinished(20000);
        if (!finished) {
            program.kill();
            program.waitForFinished(5000);
        }
        ASSERT_TRUE(finished) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(program.readAllStandardError().contains(c.says)) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}
