// Timed figures of the run records and the serial ledger:
//  - reserving one serial number through PostgreSQL on the loopback address (goal: median < 2 ms),
//    on a server started here with its default durability (fsync and synchronous commits on);
//  - appending one record: to the journal (what a worker waits for) and straight into SQLite
//    (goal: < 1 ms);
//  - the yield query over 1,000,000 records in SQLite (goal: < 1 s);
//  - `zentrova-records export` of 100,000 records from SQLite, the whole tool (goal: < 1 s), and
//    of 1,000,000 records, whose peak memory must not grow with the records (goal: at most 16 MB
//    above the 100,000-record export's).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "pg_server.h"
#include "records/records_db.h"
#include "records/run_journal.h"
#include "records/run_record.h"
#include "records/serial_ledger.h"

namespace {

// Filled by measure in milliseconds; print judges only the median against the goal, while p90 and
// max are shown for context.
struct Figures {
    double median = 0, p90 = 0, max = 0;
};

template <typename F>
Figures measure(int times, F&& once)
{
    std::vector<double> ms;
    ms.reserve(times);
    QElapsedTimer t;
    for (int i = 0; i < times; ++i) {
        t.start();
        once(i);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // The percentiles are plain indices into the sorted times: for 1000 runs the median is ms[500]
    // and p90 is ms[900]; for 5 runs they are ms[2] and ms[4].
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

// The goal is met only when the median is strictly below goalMs; a median equal to the goal counts
// as MISSED.
void print(const char* what, const Figures& f, double goalMs)
{
    std::printf("%-58s median %8.3f ms  p90 %8.3f ms  max %8.3f ms  goal < %g ms: %s\n", what, f.median, f.p90, f.max,
                goalMs, f.median < goalMs ? "met" : "MISSED");
}

// Port and port ID cycle through 0 to 7, and the serial is i zero-padded to eight digits (i = 42
// gives SN00000042). The record ends now and starts 60 seconds earlier, matching elapsedSeconds.
RunRecord record(int i)
{
    RunRecord r;
    r.recordId = NewRecordId();
    r.station = QStringLiteral("Bench");
    r.configFile = QStringLiteral("Demo_Corvin.ini");
    r.state = QStringLiteral("FT2");
    r.port = i % 8;
    r.portId = i % 8;
    r.serial = QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0'));
    r.model = QStringLiteral("ZV-512");
    r.fwImages = QStringList{QStringLiteral("FTK_tsb.fw")};
    r.nandType = QStringLiteral("TSB_BICS4");
    r.resultText = QStringLiteral("Success");
    r.endedAt = QDateTime::currentDateTime();
    r.startedAt = r.endedAt.addSecs(-60);
    r.elapsedSeconds = 60;
    return r;
}

// durable is handed to PgServer::create; the label shows that false means synchronous_commit off.
// Without a server, or when it did not start, one line is printed and nothing is measured.
void benchLedger(bool durable)
{
    std::unique_ptr<PgServer> pg = PgServer::create(durable);
    if (!pg) {
        std::printf("serial reservation through PostgreSQL: skipped (%s)\n", qPrintable(PgServer::whyAbsent()));
        return;
    }
    if (!pg->running()) {
        std::printf("serial reservation through PostgreSQL: server did not start: %s\n", qPrintable(pg->lastError()));
        return;
    }
    QTemporaryDir dir;
    RecordsSettings s = pg->newDatabase(QStringLiteral("Bench"), dir.filePath(QStringLiteral("j")));
    SerialLedger ledger(s);
    // Done before measure so that the connection and schema cost stays out of the 2000 timed
    // reservations.
    ledger.reserve(QStringLiteral("warm-up"), QStringLiteral("W0"));  // connects, makes the schema
    int refused = 0;
    // Each reservation asks for a different serial built from i. A refused one is counted and its
    // time still enters the figures.
    const Figures f = measure(2000, [&](int i) {
        if (!ledger.reserve(QStringLiteral("SN########"), QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0'))).ok())
            ++refused;
    });
    print(durable ? "reserve one serial, PostgreSQL 127.0.0.1, durable commits"
                  : "reserve one serial, PostgreSQL 127.0.0.1, synchronous_commit off",
          f, 2.0);
    if (refused)
        std::printf("  (%d reservations were not granted)\n", refused);
}

// main calls this once for a folder on the disk and once for /dev/shm, so comparing the two runs
// separates the flush cost from the software's own cost.
void benchAppend(const QString& folder, const char* where)
{
    std::printf("records in %s:\n", where);
    RunJournal journal(folder + QStringLiteral("/bench.journal"));
    QString error;
    journal.open(&error);
    // record(i) and its JSON conversion run inside the timed lambda, so they are part of each
    // append's time.
    const Figures j = measure(1000, [&](int i) { journal.append(RunRecordToJson(record(i)), &error); });
    print("append one record to the journal (append + fdatasync)", j, 1.0);

    RecordsSettings s;
    s.sqliteFile = folder + QStringLiteral("/append.db");
    RecordsDb db(s);
    if (!db.open(&error)) {
        std::printf("SQLite: %s\n", qPrintable(error));
        return;
    }
    // Each call passes a one-record list, so every timed insert stands alone rather than being
    // batched.
    const Figures d = measure(1000, [&](int i) { db.insert({record(i)}, &error); });
    print("append one record to SQLite (own transaction, WAL)", d, 1.0);
}

void benchYield(const QString& folder)
{
    RecordsSettings s;
    s.sqliteFile = folder + QStringLiteral("/yield.db");
    RecordsDb db(s);
    QString error;
    if (!db.open(&error)) {
        std::printf("SQLite: %s\n", qPrintable(error));
        return;
    }
    QElapsedTimer t;
    t.start();
    // 1,000,000 records over 30 days, 4 configurations, 5 NAND types, 1 in 20 failing.
    QSqlQuery fill(db.database());
    // The recursive CTE yields i from 0 to 999999 in one statement. Rows where i % 20 == 0 get
    // code 16385 + i % 3, so the failures are spread over three codes, and the day comes from i %
    // 30.
    const bool filled = fill.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
        "INSERT INTO run_records SELECT printf('bench-%d', i), 'Bench', printf('Config_%d.ini', i % 4), 'WO', 'FT2',"
        " i % 8, i % 8, printf('SN%08d', i), '', 'ZV-512', 'R1', 'FTK_tsb.fw', printf('NAND_%d', i % 5),"
        " CASE WHEN i % 20 = 0 THEN 16385 + i % 3 ELSE 0 END, '', '', '', 60, '',"
        " date('2026-01-01', printf('+%d days', i % 30)), 'ZV-512' FROM n"));
    if (!filled) {
        std::printf("yield data: %s\n", qPrintable(fill.lastError().text()));
        return;
    }
    std::printf("%-58s %8.0f ms (one transaction)\n", "generate 1,000,000 records", double(t.elapsed()));
    // Two groupings are timed: day, config and NAND together, then code alone.
    for (const QStringList& by : {QStringList{QStringLiteral("day"), QStringLiteral("config"), QStringLiteral("nand")},
                                  QStringList{QStringLiteral("code")}}) {
        QVector<YieldRow> rows;
        const Figures f = measure(5, [&](int) {
            // Cleared on every run so that rows.size() after measure is one query's row count, not
            // a sum over five runs.
            rows.clear();
            db.yield(by, QString(), QString(), &rows, &error);
        });
        const QByteArray what = QStringLiteral("yield over 1,000,000 records by %1 (%2 rows)")
                                    .arg(by.join(QLatin1Char(',')))
                                    .arg(rows.size())
                                    .toUtf8();
        print(what.constData(), f, 1000.0);
    }
}

// Fills a records database with count records ending every 26 seconds from 2026-03-20 on, so
// that the export crosses a change of daylight saving time where the local zone has one.
bool FillExport(const QString& file, int count)
{
    RecordsSettings s;
    s.sqliteFile = file;
    RecordsDb db(s);
    QString error;
    if (!db.open(&error)) {
        std::printf("SQLite: %s\n", qPrintable(error));
        return false;
    }
    QSqlQuery fill(db.database());
    // %1 is count - 1 because the CTE counts from 0 inclusive. Each record ends 26 s after the
    // previous one: 100,000 records span about 2,600,000 s, roughly 30 days. The start time is the
    // end time minus 60 seconds.
    const bool filled = fill.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1), "
        "t(i, s) AS (SELECT i, strftime('%Y-%m-%dT%H:%M:%S', '2026-03-20', printf('+%d seconds', i * 26)) FROM n) "
        "INSERT INTO run_records SELECT printf('bench-%d', i), 'Bench', printf('Config_%d.ini', i % 4), 'WO7', 'FT2',"
        " i % 8, i % 8 + 1, printf('SN%08d', i), '00A0B1C2D3E4F5A6', 'ZV-512', '5.1.0.2', 'FTK_tsb.fw;RDT_tsb.fw',"
        " printf('NAND_%d', i % 5), CASE WHEN i % 20 = 0 THEN 16385 ELSE 0 END,"
        " CASE WHEN i % 20 = 0 THEN 'FW File Lost' ELSE 'Success' END,"
        " strftime('%Y-%m-%dT%H:%M:%S', s, '-60 seconds') || '.000+01:00', s || '.250+01:00', 60,"
        " printf('BC%06d', i), substr(s, 1, 10), 'ZV-512' FROM t")
                                      .arg(count - 1));
    if (!filled)
        std::printf("export data: %s\n", qPrintable(fill.lastError().text()));
    return filled;
}

// Filled by RunTool. ok stays false and the figures stay 0 when fork or wait4 fails.
struct ToolRun {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
};

// Runs the records tool to the end; its wall time and its peak resident memory.
ToolRun RunTool(const QStringList& args)
{
    ToolRun run;
    // storage owns the bytes that argv points into, so it must outlive execv. argv[0] is the
    // tool's path, and the list ends with the null that execv requires.
    std::vector<QByteArray> storage{QByteArray(ZENTROVA_RECORDS_TOOL)};
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    const pid_t pid = ::fork();
    // In the child, _exit(127) follows a failed execv, so the child never returns into the
    // benchmark or runs its exit handlers.
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    // wait4 also returns the child's resource usage. On Linux ru_maxrss is in kilobytes, so
    // dividing by 1024 gives MB.
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = t.nsecsElapsed() / 1e9;
    run.peakMb = usage.ru_maxrss / 1024.0;
    // Only a normal exit with status 0 counts as success; a signal or a nonzero code fails the
    // figure.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void benchExport(const QString& folder)
{
    const QString small = folder + QStringLiteral("/export-100k.db");
    const QString large = folder + QStringLiteral("/export-1m.db");
    if (!FillExport(small, 100000) || !FillExport(large, 1000000))
        return;
    std::vector<double> times;
    double smallPeak = 0;
    // Five runs of the small export. smallPeak keeps the largest of their five peaks as the
    // baseline for the memory goal.
    for (int i = 0; i < 5; ++i) {
        const ToolRun r = RunTool({QStringLiteral("--db"), small, QStringLiteral("export"), QStringLiteral("--out"),
                                   QStringLiteral("/dev/null")});
        if (!r.ok) {
            std::printf("zentrova-records export failed\n");
            return;
        }
        times.push_back(r.seconds * 1000);
        smallPeak = std::max(smallPeak, r.peakMb);
    }
    std::sort(times.begin(), times.end());
    // With five sorted times, times[2] is the median and times[4], the slowest run, stands for
    // both p90 and max.
    print("zentrova-records export, 100,000 records (whole tool)", {times[2], times[4], times[4]}, 1000.0);
    const ToolRun big = RunTool({QStringLiteral("--db"), large, QStringLiteral("export"), QStringLiteral("--out"),
                                 QStringLiteral("/dev/null")});
    if (!big.ok) {
        std::printf("zentrova-records export of 1,000,000 records failed\n");
        return;
    }
    // Memory must not grow with the record count, so the large peak may exceed the small baseline
    // by at most 16 MB. For example, a 40 MB baseline allows up to 56 MB.
    const bool met = big.peakMb <= smallPeak + 16;
    std::printf("%-58s %8.0f ms, peak %6.1f MB (100,000: %6.1f MB)  goal <= %.1f MB: %s\n",
                "zentrova-records export, 1,000,000 records", big.seconds * 1000, big.peakMb, smallPeak,
                smallPeak + 16, met ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("a commit waits for the disk; this machine's flush latency sets the floor of the durable figures\n");
    benchLedger(true);
    benchLedger(false);
    benchAppend(dir.path(), "a folder on the disk");
    // The /dev/shm run happens only when that directory could be created; otherwise only the disk
    // figures are printed.
    QTemporaryDir shm(QStringLiteral("/dev/shm/zentrova-bench-XXXXXX"));
    if (shm.isValid())
        benchAppend(shm.path(), "/dev/shm (no flush cost: the software's own share)");
    // Yield and export both use the on-disk temporary folder, and their files are removed with dir
    // when main returns.
    benchYield(dir.path());
    benchExport(dir.path());
    return 0;
}
