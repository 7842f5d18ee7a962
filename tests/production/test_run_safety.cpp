// What a run does when the world around it fails, through the real main window on the station
// folder as built: folders the run cannot write refuse the start before any number is handed out;
// a report or record that fails during the run shows on its port and as a station notice; a serial
// ledger that does not answer refuses the numbers within seconds while the window stays responsive.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "built_station.h"
#include "pg_server.h"
#include "production/auto_file.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
#include "records/records_db.h"
#include "records/run_journal.h"
#include "records/run_record.h"
#include "records/run_records.h"
#include "records/serial_ledger.h"
#include "records/station_records.h"
#include "util/station_notices.h"

namespace {

QStringList NoticeKeys()
{
    QStringList keys;
    for (const StationNotices::Notice& n : StationNotices::Snapshot())
        keys << n.key;
    return keys;
}

class RunSafety : public StationAsBuilt {
protected:
    void SetUp() override
    {
        StationAsBuilt::SetUp();
        StationNotices::Reset();
        configure("autosave_dbg_log", "1");
    }
    void TearDown() override
    {
        StationNotices::Reset();
        StationAsBuilt::TearDown();
    }

    QString snBegin() const
    {
        return Ini_ReadString("ProductionConfig", "sn_begin", QString(), station.path("Demo_Corvin.ini"));
    }

    // Run records in the station's SQLite file whose serial number is like pattern; -1 when the
    // file cannot be read.
    int storedRecords(const QString& pattern) const
    {
        RecordsSettings s;
        s.sqliteFile = station.path("Logs/Zentrova_Records.db");
        RecordsDb db(s);
        QString error;
        if (!db.open(&error))
            return -1;
        QSqlQuery q(db.database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM run_records WHERE serial LIKE ?"));
        q.addBindValue(pattern);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    // Presses Start and waits for the end of the run (or of its refusal).
    void startAndWait(int timeoutMs = 60000)
    {
        ASSERT_TRUE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
        w->on_mp_btnstart_clicked();
        ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, timeoutMs));
    }
};

// ---- folders the run cannot write ----

struct FolderCase {
    const char* name;
    std::function<void(StationFixture&)> spoil;
    const char* named;  // the folder the refusal names (below the station folder)
    const char* why;
    bool autoMode;
};

class FolderRefusal : public RunSafety, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderRefusal, RefusesTheStartBeforeAnyNumberIsHandedOut)
{
    const FolderCase& c = GetParam();
    open();
    c.spoil(station);
    ProgramInfo.AutoMode = c.autoMode ? 1 : 0;
    startAndWait();
    ProgramInfo.AutoMode = 0;
    const QString folder = station.path(QLatin1String(c.named));
    if (c.autoMode) {
        EXPECT_TRUE(station.boxes().isEmpty());
        EXPECT_EQ(AutoFile::Read(AutoFile::AutoModeIni()).status, QStringLiteral("END"));
    } else {
        ASSERT_EQ(station.boxes().size(), 1);
        EXPECT_TRUE(station.boxes()[0].text.contains(folder)) << qPrintable(station.boxes()[0].text);
        EXPECT_TRUE(station.boxes()[0].text.contains(QLatin1String(c.why))) << qPrintable(station.boxes()[0].text);
    }
    EXPECT_EQ(snBegin(), QStringLiteral("00000001"));
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_EQ(ProgramInfo.DiskList.DiskInfo[port].fw_base, FWBASE::ROM) << port;
        EXPECT_NE(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port;
    }
    // Nothing ran: the start is offered again.
    EXPECT_TRUE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
}

void Chmod(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderRefusal,
    ::testing::Values(
        FolderCase{"LogFolderIsAFile",
                   [](StationFixture& s) {
                       QDir(s.path("Logs")).removeRecursively();
                       s.addFile("Logs", "a file where the log folder should be");
                   },
                   "Logs", "cannot be written", false},
        FolderCase{"ReportFolderIsAFile",
                   [](StationFixture& s) {
                       QDir(s.path("Logs/MP_Report")).removeRecursively();
                       s.addFile("Logs/MP_Report", "a file where the report folder should be");
                   },
                   "Logs/MP_Report", "Report folder", false},
        FolderCase{"LogFolderOpenToEveryUser",
                   [](StationFixture& s) {
                       QDir().mkpath(s.path("Logs"));
                       Chmod(s.path("Logs"), 0777);
                   },
                   "Logs", "no sticky bit", false},
        FolderCase{"AutoModeEndsTheCycle",
                   [](StationFixture& s) {
                       QDir(s.path("Logs")).removeRecursively();
                       s.addFile("Logs", "a file where the log folder should be");
                   },
                   "Logs", "", true}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// ---- a report or a record that fails during the run ----

TEST_F(RunSafety, AReportOrRecordThatFailsShowsOnItsPortAndAsANotice)
{
    keepDisks(2);
    configure("log_mpfilename", "MP_Report\\SN[SN].ini");
    // Port 0's report would replace a folder; every record's journal cannot be opened.
    ASSERT_TRUE(QDir().mkpath(station.path("Logs/MP_Report/SN00000001.ini")));
    ASSERT_TRUE(QDir().mkpath(station.path("Logs/Zentrova_Records.journal")));
    open();
    startAndWait();
    const auto optionOf = [this](int port) { return label("mp_option_", port)->text(); };
    ASSERT_TRUE(StationFixture::waitFor([&] {
        return optionOf(0).contains(QStringLiteral("Report not written"))
               && optionOf(1).contains(QStringLiteral("Record waits in the station folder"));
    })) << qPrintable(optionOf(0)) << "\n" << qPrintable(optionOf(1));
    EXPECT_FALSE(optionOf(1).contains(QStringLiteral("Report not written")));
    EXPECT_EQ(label("mp_status_", 0)->text(), QStringLiteral("PASS"));
    QStringList keys = NoticeKeys();
    EXPECT_TRUE(keys.contains(QStringLiteral("report.port0"))) << qPrintable(keys.join(','));
    EXPECT_TRUE(keys.contains(QStringLiteral("record.waiting"))) << qPrintable(keys.join(','));
    EXPECT_TRUE(QFileInfo(station.path("Zentrova_Records/Zentrova_Records.journal")).size() > 0);

    // Once the log folder can take the journal, the records that waited reach the database.
    ASSERT_TRUE(QDir(station.path("Logs/Zentrova_Records.journal")).removeRecursively());
    ASSERT_TRUE(RunRecords::instance().waitDelivered(20000)) << qPrintable(RunRecords::instance().lastError());
    EXPECT_EQ(storedRecords(QStringLiteral("%")), 2);
    keys = NoticeKeys();
    EXPECT_FALSE(keys.contains(QStringLiteral("record.waiting"))) << qPrintable(keys.join(','));
}

// Records an earlier session left in the journal go out when the station starts, without a run.
TEST_F(RunSafety, RecordsLeftInTheJournalGoOutWhenTheStationStarts)
{
    {
        RunJournal left(station.path("Logs/Zentrova_Records.journal"));
        QString error;
        ASSERT_TRUE(left.open(&error)) << qPrintable(error);
        for (int i = 0; i < 8; ++i) {
            RunRecord r;
            r.recordId = NewRecordId();
            r.station = QStringLiteral("St1");
            r.serial = QStringLiteral("LEFT%1").arg(i);
            r.endedAt = QDateTime::currentDateTime();
            ASSERT_TRUE(left.append(RunRecordToJson(r), &error));
        }
    }
    open();
    ASSERT_TRUE(RunRecords::instance().waitDelivered(20000)) << qPrintable(RunRecords::instance().lastError());
    EXPECT_EQ(storedRecords(QStringLiteral("LEFT%")), 8);
}

// ---- a serial ledger that does not answer ----

// Stops (SIGSTOP) every process of a PostgreSQL server, and lets them go on when it ends.
class ServerPause {
public:
    explicit ServerPause(const QString& dataFolder)
    {
        QFile pidFile(dataFolder + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return;
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        if (postmaster <= 0)
            return;
        pids << postmaster;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == postmaster)
                pids << pid_t(entry.toInt());
        }
        for (pid_t pid : pids)
            ::kill(pid, SIGSTOP);
    }
    ~ServerPause()
    {
        for (pid_t pid : pids)
            ::kill(pid, SIGCONT);
    }
    bool paused() const { return !pids.isEmpty(); }

private:
    QList<pid_t> pids;
};

struct LedgerCase {
    const char* name;
    bool rowLocked;  // another connection holds the range's row; else the server is stopped
};

class LedgerAway : public RunSafety, public ::testing::WithParamInterface<LedgerCase> {
protected:
    void TearDown() override
    {
        SerialLedger::station().closeConnections();
        RunSafety::TearDown();
    }
};

TEST_P(LedgerAway, RefusesTheNumbersWithinSecondsAndTheWindowKeepsAnswering)
{
    if (!PgServer::whyAbsent().isEmpty())
        GTEST_SKIP() << PgServer::whyAbsent().toStdString();
    const LedgerCase& c = GetParam();
    // A server of this test's own when it is to be stopped: the others' stays up.
    std::unique_ptr<PgServer> own;
    PgServer* pg = nullptr;
    if (c.rowLocked) {
        pg = PgServer::shared();
    } else {
        own = PgServer::create(false);
        pg = own.get();
    }
    ASSERT_TRUE(pg && pg->running()) << (pg ? pg->lastError().toStdString() : std::string());
    const RecordsSettings db = pg->newDatabase(QStringLiteral("Station-A"), QString());
    Reg_SetItem(RegKey, RecordsReg::Station, QStringLiteral("Station-A"));
    Reg_SetItem(RegKey, RecordsReg::PgHost, db.pgHost);
    Reg_SetItem(RegKey, RecordsReg::PgPort, db.pgPort);
    Reg_SetItem(RegKey, RecordsReg::PgDatabase, db.pgDatabase);
    open();
    ASSERT_TRUE(SerialLedger::station().active());

    RecordsDb locker(db);
    QString error;
    ASSERT_TRUE(locker.open(&error)) << qPrintable(error);
    std::unique_ptr<ServerPause> pause;
    if (c.rowLocked) {
        QSqlQuery q(locker.database());
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO serial_ranges (range_key, last_serial, issued, updated_at) "
                                             "VALUES (?, '', 0, '') ON CONFLICT (range_key) DO UPDATE SET issued = 0")));
        q.addBindValue(SerialRangeKey(w->productConfig()));
        ASSERT_TRUE(q.exec()) << qPrintable(q.lastError().text());
    } else {
        pause = std::make_unique<ServerPause>(pg->dataFolder());
        ASSERT_TRUE(pause->paused());
    }

    // The window thread's tick: never late by more than a moment while the ledger is asked.
    QElapsedTimer sinceTick, clock;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, sinceTick.restart());
    });
    sinceTick.start();
    clock.start();
    tick.start();
    startAndWait(30000);
    tick.stop();
    const qint64 took = clock.elapsed();
    pause.reset();
    locker.close();

    EXPECT_LT(took, 15000) << "the ledger held the start";
    EXPECT_LT(longestGap, 1500) << "the window thread waited";
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_EQ(label("mp_option_", port)->text(), QStringLiteral("Serial No is invalid\nSerial ledger unavailable")) << port;
        EXPECT_EQ(ProgramInfo.DiskList.DiskInfo[port].fw_base, FWBASE::ROM) << port;
    }
    EXPECT_EQ(snBegin(), QStringLiteral("00000001"));
    EXPECT_TRUE(NoticeKeys().contains(QStringLiteral("ledger.unavailable"))) << qPrintable(NoticeKeys().join(','));
    EXPECT_TRUE(debugLog().contains(QStringLiteral("not reserved: serial ledger unavailable"))) << "no log line";
}

INSTANTIATE_TEST_SUITE_P(Ledger, LedgerAway,
                         ::testing::Values(LedgerCase{"RowLockedElsewhere", true}, LedgerCase{"ServerStopped", false}),
                         [](const ::testing::TestParamInfo<LedgerCase>& info) { return std::string(info.param.name); });

}  // namespace
