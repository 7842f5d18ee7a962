// A station killed at any instant of the serial number's write-back never hands one number out
// twice: a child process takes numbers from a configuration's range as a run start does and
// prints each after it is recorded; the test kills it at random instants, again and again. With
// the serial ledger on, a kill between the reservations and the write-back costs at most that
// start's numbers: no later start is refused a number it could have.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QDir>
#include <QThread>
#include <cstdio>

#include "config/config_layout.h"
#include "pg_server.h"
#include "production/middle_project.h"
#include "production/run_start.h"
#include "records/serial_ledger.h"
#include "util/tool.h"

namespace {

const char* const ChildFileVar = "ZENTROVA_SERIAL_CHILD";
const char* const LedgerVar = "ZENTROVA_SERIAL_LEDGER";  // "sqlite <file>" or "pg <port> <database>"

// A child killed with -9 leaves its temporary folders behind: the child makes them in a folder of
// the parent's own, which goes with the parent's.
QProcessEnvironment ChildEnvironment(const QTemporaryDir& parent, const QString& file)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildFileVar), file);
    const QString tmp = parent.filePath(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    return env;
}

// Runs this executable's child test `filter` and kills it at a random instant up to maxDelayUs
// after it first printed `marker` (however slowly it comes up: a sanitizer build takes seconds);
// what it printed. Empty when it never printed the marker.
QByteArray KillChildAtRandom(const QProcessEnvironment& env, const QString& filter, const char* marker, int maxDelayUs)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForStarted(10000))
        return QByteArray();
    QByteArray out;
    const QDeadlineTimer first(30000);
    while (!out.contains(marker) && !first.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(50);
        out += child.readAllStandardOutput();
    }
    const bool marked = out.contains(marker);
    if (marked)
        QThread::usleep(QRandomGenerator::global()->bounded(maxDelayUs));
    child.kill();
    child.waitForFinished(10000);
    out += child.readAllStandardOutput();
    return marked ? out : QByteArray();
}

// The output lines a killed child finished writing.
QList<QByteArray> WholeLines(const QByteArray& out)
{
    QList<QByteArray> lines = out.split('\n');
    lines.removeLast();  // after the last line break: nothing, or a line the kill cut
    return lines;
}

PRODUCTIONCONFIG RangeOf(const QString& file)
{
    PRODUCTIONCONFIG config{};
    const QString section = QStringLiteral("ProductionConfig");
    SetConfigText(config.sn_mask, Ini_ReadString(section, "sn_mask", QString(), file));
    SetConfigText(config.sn_begin, Ini_ReadString(section, "sn_begin", QString(), file));
    SetConfigText(config.sn_end, Ini_ReadString(section, "sn_end", QString(), file));
    config.sn_feature = SN_FEATURE::INCREASE_DEC;
    return config;
}

// The child: every disk of a start reads the range as the station holds it after loading the
// file, takes a number and records the next one; a number counts as handed out once printed.
TEST(SerialCrashChild, TakeNumbersUntilKilled)
{
    const QString file = qEnvironmentVariable(ChildFileVar);
    if (file.isEmpty() || qEnvironmentVariableIsSet(LedgerVar))
        GTEST_SKIP() << "runs only as the crash test's child process";
    DISKINFO disk{};
    for (int i = 0; i < 5000; ++i) {
        PRODUCTIONCONFIG config = RangeOf(file);
        PRODUCTIONCONFIG record{};
        const SerialRecorder recorder = [&file](const QStringList& numbers, const QString& next) {
            return ReserveSerialNumbers(file, numbers, next);
        };
        ASSERT_TRUE(MakeProductionInfo(record, config, disk, QString(), recorder, *QRandomGenerator::system()));
        std::printf("SERIAL %s\n", ConfigText(record.sn_begin).toLatin1().constData());
        std::fflush(stdout);
    }
}

TEST(SerialCrash, KillAtRandomInstantsNeverRepeatsANumber)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Line1.ini");
    QByteArray text = "[ProductionConfig]\r\nsn_feature = 0\r\nsn_mask = SN########\r\nsn_begin = SN00000001\r\n"
                      "sn_end = SN99999999\r\n";
    // A file the size of a real configuration, so a write takes as long as a real one.
    for (int i = 0; i < 90; ++i)
        text += QByteArray("item_") + QByteArray::number(i) + " = some value of a configuration item\r\n";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    QSet<QString> handedOut;
    int repeats = 0;
    for (int round = 0; round < 12; ++round) {
        // The kill falls among the child's write-backs.
        const QByteArray out =
            KillChildAtRandom(ChildEnvironment(dir, file), QStringLiteral("SerialCrashChild.Take*"), "SERIAL ", 350000);
        ASSERT_FALSE(out.isEmpty()) << "round " << round << ": the child printed no number";
        for (const QByteArray& line : WholeLines(out)) {
            if (!line.startsWith("SERIAL "))
                continue;
            const QString serial = QString::fromLatin1(line.mid(7));
            if (handedOut.contains(serial))
                ++repeats;
            handedOut.insert(serial);
        }
        // The file is whole after every kill and its next number was never handed out.
        const QString next = Ini_ReadString("ProductionConfig", "sn_begin", QString(), file);
        ASSERT_TRUE(next.startsWith(QStringLiteral("SN"))) << qPrintable(next);
        EXPECT_FALSE(handedOut.contains(next)) << qPrintable(next);
    }
    EXPECT_EQ(repeats, 0);
    EXPECT_GT(handedOut.size(), 0);
}

// ---- with the serial ledger ----

enum class LedgerBackend { SQLite, PostgreSQL };

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif

// The shared PostgreSQL server ends with the test run, while Qt and its processes still work.
class PgServerEnd : public ::testing::Environment {
public:
    void TearDown() override { PgServer::shutdown(); }
};
::testing::Environment* const pgServerEnd = ::testing::AddGlobalTestEnvironment(new PgServerEnd);

// The child: starts of eight disks one after the other, each as a station's start takes its
// numbers (ledger, then the range's write-back); a start's numbers, then "START <disks given>",
// are printed once its write-back is done.
TEST(SerialCrashChild, StartEightDisksUntilKilled)
{
    const QString file = qEnvironmentVariable(ChildFileVar);
    const QStringList ledger = qEnvironmentVariable(LedgerVar).split(QLatin1Char(' '));
    if (file.isEmpty() || ledger.size() < 2)
        GTEST_SKIP() << "runs only as the ledger crash test's child process";
    RecordsSettings s;
    s.station = QStringLiteral("Station-K");
    if (ledger[0] == QLatin1String("sqlite")) {
        s.sqliteFile = ledger[1];
        s.localLedger = true;
    } else {
        s.pgHost = QStringLiteral("127.0.0.1");
        s.pgPort = ledger[1].toInt();
        s.pgDatabase = ledger.value(2);
    }
    SerialLedger::station().configure(s);
    StartRequest request;
    request.wanted.fill(true);
    const RangeRecord record = [&file](const QString& next) { return ReserveSerialNumbers(file, {}, next); };
    for (int start = 0; start < 100000; ++start) {
        request.config = RangeOf(file);
        const StartIdentities ids = AssignStartIdentities(request, StationLedgerReserve, record, *QRandomGenerator::system());
        QByteArray out;
        int given = 0;
        for (int port = 0; port < MaxPorts; ++port) {
            if (ids.verdict[size_t(port)] != StartIdentities::Given)
                continue;
            out += "SERIAL " + ConfigText(ids.identity[size_t(port)].sn_begin).toLatin1() + '\n';
            ++given;
        }
        out += "START " + QByteArray::number(given) + '\n';
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
    }
}

class SerialCrashLedger : public ::testing::TestWithParam<LedgerBackend> {};

INSTANTIATE_TEST_SUITE_P(Backends, SerialCrashLedger, ::testing::Values(LedgerBackend::SQLite, LedgerBackend::PostgreSQL),
                         [](const ::testing::TestParamInfo<LedgerBackend>& info) {
                             return info.param == LedgerBackend::SQLite ? "SQLite" : "PostgreSQL";
                         });

TEST_P(SerialCrashLedger, KilledAtRandomInstantsNeitherRepeatsNorLocksAStationOut)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Line1.ini");
    QByteArray text = "[ProductionConfig]\r\nsn_feature = 0\r\nsn_mask = SN########\r\nsn_begin = SN00000001\r\n"
                      "sn_end = SN99999999\r\n";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    QString ledger = QStringLiteral("sqlite ") + dir.filePath(QStringLiteral("ledger.db"));
    if (GetParam() == LedgerBackend::PostgreSQL) {
        if (!PgServer::whyAbsent().isEmpty())
            GTEST_SKIP() << PgServer::whyAbsent().toStdString();
        PgServer* pg = PgServer::shared();
        ASSERT_TRUE(pg && pg->running()) << (pg ? pg->lastError().toStdString() : std::string());
        const RecordsSettings s = pg->newDatabase(QStringLiteral("Station-K"), QString());
        ledger = QStringLiteral("pg %1 %2").arg(s.pgPort).arg(s.pgDatabase);
    }

    QSet<QString> handedOut;
    int repeats = 0, starts = 0;
    QStringList shortStarts;
    // Under a sanitizer every child takes seconds to come up; there the rounds look for memory
    // and thread faults of the same paths, and the plain build carries the statistics.
    constexpr int Rounds = SanitizedBuild ? 20 : 100;
    for (int round = 0; round < Rounds; ++round) {
        QProcessEnvironment env = ChildEnvironment(dir, file);
        env.insert(QString::fromLatin1(LedgerVar), ledger);
        // The kill falls among the starts: any instant after the first.
        const QByteArray out = KillChildAtRandom(env, QStringLiteral("SerialCrashChild.StartEight*"), "START ", 60000);
        ASSERT_FALSE(out.isEmpty()) << "round " << round << ": the child finished no start";
        for (const QByteArray& line : WholeLines(out)) {
            if (line.startsWith("SERIAL ")) {
                const QString serial = QString::fromLatin1(line.mid(7));
                repeats += handedOut.contains(serial) ? 1 : 0;
                handedOut.insert(serial);
            } else if (line.startsWith("START ")) {
                ++starts;
                if (line.mid(6).toInt() != MaxPorts)
                    shortStarts << QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(line));
            }
        }
    }
    EXPECT_EQ(repeats, 0);
    EXPECT_TRUE(shortStarts.isEmpty()) << "starts that gave fewer disks a number than they had: "
                                       << shortStarts.mid(0, 5).join(QStringLiteral("; ")).toStdString();
    EXPECT_GE(starts, Rounds);
    const QString next = Ini_ReadString("ProductionConfig", "sn_begin", QString(), file);
    EXPECT_FALSE(handedOut.contains(next)) << qPrintable(next);
}

}  // namespace
