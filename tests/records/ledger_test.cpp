// The serial ledger and delivery under failure, on SQLite and on PostgreSQL: many threads of two
// stations on one range, a recorder killed at random instants, a database stopped mid-run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>

#include "records/run_records.h"
#include "records/serial_ledger.h"
#include "records_support.h"

// Each test gets two temporary folders, one per station; the suite runs once per backend, named by
// backendName.
class Ledger : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { ASSERT_TRUE(dirA.isValid() && dirB.isValid()); }
    QTemporaryDir dirA, dirB;
};

INSTANTIATE_TEST_SUITE_P(Backends, Ledger, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<Backend>& info) { return backendName(info.param); });

// A serial reserved by one station is refused to the other, with the first station named as
// issuer. Only the two successful reservations count toward the range.
TEST_P(Ledger, ANumberIssuedOnceIsRefusedWithItsIssuer)
{
    RecordsSettings a;
    RECORDS_SETTINGS_OR_SKIP(GetParam(), dirA.path(), QStringLiteral("Station-A"), a);
    RecordsSettings b = otherStation(a, dirB.path(), QStringLiteral("Station-B"));
    if (GetParam() == Backend::SQLite)
        b.sqliteFile = a.sqliteFile;  // two stations' ledgers on one file: one station's guarantee
    SerialLedger ledgerA(a), ledgerB(b);

    EXPECT_EQ(ledgerA.reserve(QStringLiteral("SN########"), QStringLiteral("SN00000001")).outcome,
              SerialReservation::Reserved);
    const SerialReservation again = ledgerB.reserve(QStringLiteral("SN########"), QStringLiteral("SN00000001"));
    EXPECT_EQ(again.outcome, SerialReservation::Refused);
    EXPECT_EQ(again.issuer, QStringLiteral("Station-A"));
    EXPECT_TRUE(SerialLedger::refusalLogText(QStringLiteral("SN00000001"), again).contains(QStringLiteral("Station-A")));
    // The same number in another range is still the same disk identity.
    EXPECT_EQ(ledgerB.reserve(QStringLiteral("other"), QStringLiteral("SN00000001")).outcome, SerialReservation::Refused);
    EXPECT_EQ(ledgerB.reserve(QStringLiteral("SN########"), QStringLiteral("SN00000002")).outcome,
              SerialReservation::Reserved);

    DbReader reader(a);
    // count() reads the first column of the first row, so this is the range's issued counter:
    // SN00000001 by A and SN00000002 by B make 2; the refused attempts add nothing.
    EXPECT_EQ(reader.count(QStringLiteral("SELECT issued FROM serial_ranges WHERE range_key = ?"), {QStringLiteral("SN########")}), 2);
}

// Six threads, three per station, race for each of the 10000 numbers: every number is offered by
// both stations, and exactly one must win it.
TEST_P(Ledger, TwoStationsOfThreadsGetTenThousandDistinctNumbers)
{
    RecordsSettings a;
    RECORDS_SETTINGS_OR_SKIP(GetParam(), dirA.path(), QStringLiteral("Station-A"), a);
    RecordsSettings b = otherStation(a, dirB.path(), QStringLiteral("Station-B"));
    if (GetParam() == Backend::SQLite)
        b.sqliteFile = a.sqliteFile;
    constexpr int Numbers = 10000;
    constexpr int ThreadsPerStation = 3;
    // Both stations are loaded with the same range: each walks all of it and offers every number.
    SerialLedger ledgers[2] = {SerialLedger(a), SerialLedger(b)};
    // The post-increment gives each thread of a station a distinct n; once it reaches 10000 the
    // thread stops, so each station offers every number once.
    std::atomic<int> next[2] = {{0}, {0}};
    std::mutex mutex;
    // owner[n] is the station that won number n; -1 means no station has it yet.
    QVector<int> owner(Numbers, -1);
    int doubles = 0, failures = 0;
    QString lastFailure;
    std::vector<std::thread> threads;
    for (int station = 0; station < 2; ++station)
        for (int t = 0; t < ThreadsPerStation; ++t)
            threads.emplace_back([&, station] {
                for (int n; (n = next[station]++) < Numbers;) {
                    const SerialReservation r =
                        ledgers[station].reserve(QStringLiteral("SN########"), QStringLiteral("SN%1").arg(n, 8, 10, QLatin1Char('0')));
                    // The lock guards owner, doubles, failures and lastFailure across all six
                    // threads; it is taken only after reserve(), so the reservations themselves
                    // overlap.
                    std::lock_guard<std::mutex> lock(mutex);
                    if (r.outcome == SerialReservation::Failed) {
                        ++failures;
                        lastFailure = r.error;
                    } else if (r.ok()) {
                        if (owner[n] != -1)
                            ++doubles;
                        owner[n] = station;
                    }
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, 0) << lastFailure.toStdString();
    EXPECT_EQ(doubles, 0);
    // No entry is left at -1, so no number was refused to both stations.
    EXPECT_EQ(owner.count(-1), 0);
    DbReader reader(a);
    // The database agrees: 10000 distinct issued serials, and a range counter of 10000 across both
    // stations.
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(DISTINCT serial) FROM issued_serials")), Numbers);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT issued FROM serial_ranges")), Numbers);
}

// Eight rounds each start a recorder child, wait for its first commit, and kill it 0 to 449 ms
// later. A drain run then delivers the journal, and the stored records are checked against every
// serial the children printed.
TEST_P(Ledger, ARecorderKilledAtRandomInstantsLosesNoRecordAndReusesNoNumber)
{
    RecordsSettings s;
    RECORDS_SETTINGS_OR_SKIP(GetParam(), dirA.path(), QStringLiteral("Station-K"), s);
    // The arguments follow RecordingChildMain: folder, station, then the backend and, for
    // PostgreSQL, its port and database.
    QStringList childArgs{QStringLiteral("--records-child"), dirA.path(), s.station};
    if (GetParam() == Backend::SQLite)
        childArgs << QStringLiteral("sqlite");
    else
        childArgs << QStringLiteral("pg") << QString::number(s.pgPort) << s.pgDatabase;

    QSet<QString> committed;
    // reported counts COMMITTED lines over all rounds; if the set of serials is smaller, some
    // serial was printed twice.
    int reported = 0;
    for (int round = 0; round < 8; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        ASSERT_TRUE(child.waitForStarted(10000));
        // The kill comes at a random instant after the recorder's first commit: on a busy machine
        // its start alone may take longer than any fixed delay, and a recorder killed before it
        // committed anything proves nothing.
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        // Polls in 200 ms steps until the first commit appears, the child exits, or 30 s pass.
        while (!out.contains("COMMITTED ") && child.state() == QProcess::Running && waited.elapsed() < 30000) {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("COMMITTED ")) << "round " << round << ": the recorder committed nothing within 30 s";
        QThread::msleep(QRandomGenerator::global()->bounded(450));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        // Lines the child printed before the kill may still sit in the pipe, so they are read
        // after it ends.
        out += child.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("COMMITTED ")) {
                ++reported;
                // mid(10) strips the ten characters of "COMMITTED ", leaving the serial.
                committed.insert(QString::fromLatin1(line.mid(10)));
            }
    }
    EXPECT_EQ(committed.size(), reported) << "a serial number was handed out twice";
    ASSERT_GT(committed.size(), 0) << "the recorder committed nothing before it was killed";

    QProcess drain;
    // Appending "--drain" changes childArgs itself; the drain child only waits up to 30 s for the
    // journal to be delivered and exits 0 if it was.
    drain.start(QCoreApplication::applicationFilePath(), childArgs << QStringLiteral("--drain"));
    ASSERT_TRUE(drain.waitForFinished(40000));
    EXPECT_EQ(drain.exitCode(), 0);

    DbReader reader(s);
    const QStringList stored = reader.column(QStringLiteral("SELECT serial FROM run_records"));
    const QSet<QString> storedSet(stored.begin(), stored.end());
    // A serial stored twice makes the list longer than its set.
    EXPECT_EQ(stored.size(), storedSet.size()) << "a number was recorded for two disks";
    for (const QString& serial : committed)
        EXPECT_TRUE(storedSet.contains(serial)) << serial.toStdString() << " was committed and is not stored";
    // Every stored record's serial must also be in issued_serials, so nothing was recorded without
    // a reservation.
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records r WHERE NOT EXISTS "
                                          "(SELECT 1 FROM issued_serials i WHERE i.serial = r.serial)")),
              0);
}

TEST(SerialLedgerDown, ALedgerThatCannotBeAskedHandsNothingOut)
{
    QTemporaryDir dir;
    RecordsSettings s = stationSettings(Backend::SQLite, dir.path(), QStringLiteral("St1"));
    s.pgHost = QStringLiteral("127.0.0.1");
    s.pgPort = 1;  // nobody listens
    SerialLedger ledger(s);
    const SerialReservation first = ledger.reserve(QStringLiteral("SN########"), QStringLiteral("SN00000001"));
    EXPECT_EQ(first.outcome, SerialReservation::Failed);
    EXPECT_FALSE(first.error.isEmpty());
    EXPECT_TRUE(SerialLedger::refusalLogText(QStringLiteral("SN00000001"), first).contains(QStringLiteral("unavailable")));
    const SerialReservation second = ledger.reserve(QStringLiteral("SN########"), QStringLiteral("SN00000002"));
    EXPECT_EQ(second.outcome, SerialReservation::Failed);
    // The second attempt fails with the same error text, so a retry hands out nothing either.
    EXPECT_EQ(second.error, first.error);
}

// Thirty records are delivered, the server is stopped, and thirty more are appended while it is
// down. The test expects them held back and then delivered after the restart: exactly 60 rows with
// 60 distinct serials, none lost or doubled.
TEST(RunRecordsPostgres, ADatabaseStoppedDuringARunGetsEveryJournalledRecordOnce)
{
    QTemporaryDir dir;
    RecordsSettings s;
    RECORDS_SETTINGS_OR_SKIP(Backend::PostgreSQL, dir.path(), QStringLiteral("Station-P"), s);
    PgServer* pg = PgServer::shared();
    RunRecords records;
    records.configure(s);
    int n = 0;
    // n carries over into the second loop, giving SN0 to SN29 here and SN30 to SN59 there.
    for (; n < 30; ++n)
        ASSERT_TRUE(records.append(sampleRecord(QStringLiteral("SN%1").arg(n))));
    ASSERT_TRUE(records.waitDelivered(20000)) << records.lastError().toStdString();

    ASSERT_TRUE(pg->stop()) << pg->lastError().toStdString();
    for (; n < 60; ++n) {
        ASSERT_TRUE(records.append(sampleRecord(QStringLiteral("SN%1").arg(n))));
        // Pauses at n = 30, 40 and 50.
        if (n % 10 == 0)
            QThread::msleep(100);  // the sender tries meanwhile and fails
    }
    // Delivery cannot finish while the server is down; the journal still holds bytes.
    EXPECT_FALSE(records.waitDelivered(500));
    EXPECT_GT(records.pendingBytes(), 0);
    ASSERT_TRUE(pg->start()) << pg->lastError().toStdString();
    ASSERT_TRUE(records.waitDelivered(30000)) << records.lastError().toStdString();
    records.stop();

    DbReader reader(s);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records")), 60);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(DISTINCT serial) FROM run_records")), 60);
}
