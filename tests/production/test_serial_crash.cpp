// A station killed at any instant of the serial number's write-back never hands one number out
// twice: a child process takes numbers from a configuration's range as a run start does and
// prints each after it is recorded; the test kills it at random instants, again and again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "config/config_layout.h"
#include "production/middle_project.h"
#include "util/tool.h"

namespace {

const char* const ChildFileVar = "ZENTROVA_SERIAL_CHILD";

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
    if (file.isEmpty())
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
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildFileVar), file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SerialCrashChild.*")});
        ASSERT_TRUE(child.waitForStarted(10000));
        // The kill falls among the child's write-backs, however slowly it starts (a sanitizer
        // build takes seconds): wait for its first number, then a random instant.
        QByteArray out;
        const QDeadlineTimer firstNumber(30000);
        while (!out.contains("SERIAL ") && !firstNumber.hasExpired() && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        QThread::msleep(QRandomGenerator::global()->bounded(350));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        out += child.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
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

}  // namespace
