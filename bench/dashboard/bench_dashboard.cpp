// Timed figures of the line dashboard over 1,000,000 records in SQLite (the station's own schema and
// indexes), eight stations, two configurations, FT1 and FT2, thirty whole days up to the end of
// today (the dashboard's clock stands at 23:59:59, so today holds a full day's 33,000 runs):
//  - the summary API (today per state, station and configuration) through HTTP: goal median < 200 ms;
//  - the page's whole update (every panel) through HTTP, and each panel's API;
//  - the statements one page update costs the database: goal one per panel, whatever the rows.
// Exit code 1 when a goal is missed.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

#include "records/records_db.h"
#include "served_line.h"

namespace {

struct Figures {
    double median = 0, p90 = 0, max = 0;
};

bool missed = false;

template <typename F>
Figures measure(int times, F&& once)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < times; ++i) {
        t.start();
        once();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

void print(const char* what, const Figures& f, double goalMs)
{
    const bool met = f.median < goalMs;
    missed = missed || (goalMs > 0 && !met);
    if (goalMs > 0)
        std::printf("%-52s median %8.1f ms  p90 %8.1f ms  max %8.1f ms  goal < %g ms: %s\n", what, f.median, f.p90, f.max,
                    goalMs, met ? "met" : "MISSED");
    else
        std::printf("%-52s median %8.1f ms  p90 %8.1f ms  max %8.1f ms\n", what, f.median, f.p90, f.max);
}

int CountStatement(unsigned, void* counter, void*, void*)
{
    ++*static_cast<std::atomic<int>*>(counter);
    return 0;
}

bool fill(const RecordsSettings& s, const QDateTime& now)
{
    RecordsDb db(s);  // as a station opens it: the schema and its indexes
    QString error;
    if (!db.open(&error)) {
        std::printf("SQLite: %s\n", qPrintable(error));
        return false;
    }
    // One run every 2.592 s back from now: 1,000,000 runs over thirty days, local times as the
    // stations write them; 1 in 16 NG over eight codes.
    const QString offset = RecordTimeText(now).mid(23);
    QSqlQuery q(db.database());
    q.prepare(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999), "
        "t(i, at) AS (SELECT i, strftime('%Y-%m-%dT%H:%M:%f', ?, printf('-%d seconds', i * 2592 / 1000)) FROM n) "
        "INSERT INTO run_records SELECT printf('bench-%d', i), printf('Station-%d', i % 8),"
        " printf('Config_%d.ini', i / 8 % 2), 'WO', CASE WHEN i / 16 % 2 = 0 THEN 'FT1-Do RDT' ELSE 'FT2-FTK Open Card' END,"
        " i % 8, i % 8, printf('SN%08d', i / 2), '', 'ZV-512', 'R1', 'FTK_tsb.fw', 'TSB_BICS4',"
        " CASE WHEN i % 16 = 3 THEN 1 + i / 16 % 8 * 7 ELSE 0 END, '', at || ?, at || ?, 60, '', substr(at, 1, 10) FROM t"));
    q.addBindValue(now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
    q.addBindValue(offset);
    q.addBindValue(offset);
    if (!q.exec()) {
        std::printf("records: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    RecordsSettings s;
    s.sqliteFile = dir.filePath(QStringLiteral("line.db"));
    QElapsedTimer t;
    t.start();
    const QDateTime now(QDate::currentDate(), QTime(23, 59, 59));
    if (!fill(s, now))
        return 1;
    std::printf("%-52s %8.0f ms\n", "generate 1,000,000 records (8 stations, 30 days)", double(t.elapsed()));

    std::atomic<int> statements{0};
    ServedLine line(s, now, [&](RecordsDb& db) {
        const QVariant handle = db.database().driver()->handle();
        sqlite3_trace_v2(*static_cast<sqlite3* const*>(handle.constData()), SQLITE_TRACE_STMT, CountStatement, &statements);
    });
    if (!line.bound)
        return 1;
    const Answer first = line.get("/api/summary");
    if (first.status != 200) {
        std::printf("summary: HTTP %d %s\n", first.status, first.body.c_str());
        return 1;
    }
    std::printf("today: %s runs of FT1, %s of FT2, over %zu station rows\n",
                first.json["states"][0]["runs"].dump().c_str(), first.json["states"][1]["runs"].dump().c_str(),
                first.json["stations"].size());

    const struct {
        const char* what;
        const char* path;
        double goalMs;
    } apis[] = {
        {"summary API (today, per state/station/config)", "/api/summary", 200},
        {"hourly API (24 hours)", "/api/hourly", 0},
        {"daily API (14 days)", "/api/daily", 0},
        {"NG Pareto API (today)", "/api/pareto", 0},
        {"latest runs API (20)", "/api/latest", 0},
        {"history API (one serial)", "/api/history?serial=SN00012345", 0},
        {"page update (/api/dashboard, every panel)", "/api/dashboard?hours=24&days=14&pareto_days=1&limit=20", 0},
    };
    for (const auto& api : apis) {
        int status = 0;
        const Figures f = measure(15, [&] { status = line.get(api.path).status; });
        print(api.what, f, api.goalMs);
        if (status != 200) {
            std::printf("  HTTP %d\n", status);
            missed = true;
        }
    }

    statements = 0;
    line.get("/api/dashboard?serial=SN00012345");
    const int panels = 6;
    std::printf("%-52s %d statements for %d panels: %s\n", "database cost of one page update (8 stations)",
                statements.load(), panels, statements.load() == panels ? "met" : "MISSED");
    missed = missed || statements.load() != panels;
    return missed ? 1 : 0;
}
