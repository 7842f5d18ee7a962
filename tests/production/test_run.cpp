// Production runs through the real main window on the station folder as built: the demonstration
// configuration, the default bench at time scale 0, FT1 then FT2 on eight disks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/dlg_main_ctl.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace {

const QString Built = QStringLiteral(ZENTROVA_STATION_DIR);

QByteArray ReadBuilt(const QString& relative)
{
    QFile f(Built + "/" + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
    return f.readAll();
}

class BuiltRun : public ::testing::Test {
protected:
    StationFixture station{StationFixture::WithoutConfig};
    MainWindow* w = nullptr;

    void SetUp() override
    {
        midSetUpdateFWDelay(0);
        QString config = QString::fromLocal8Bit(ReadBuilt("Demo_Corvin.ini"));
        // Logs beside the station, not in the machine's fixed log folder.
        config.replace(QStringLiteral("log_folder = Fixed-Path"), QStringLiteral("log_folder = Logs"));
        station.addConfigFile("Demo_Corvin.ini", config);
        station.addResourceFile("bench.json", ReadBuilt("Resource/bench.json"));
        for (const QString& name : QDir(Built + "/FW_Demo").entryList(QDir::Files))
            station.addFile("FW_Demo/" + name, ReadBuilt("FW_Demo/" + name));
        bench({"scale", "0"});
    }
    void TearDown() override { midSetUpdateFWDelay(2000); }

    void bench(const QStringList& args)
    {
        QProcess tool;
        tool.start(Built + "/zentrova-bench", QStringList{"--bench", station.path("Resource/bench.json")} + args);
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << qPrintable(args.join(' ')) << ": " << tool.readAllStandardError().constData();
    }

    void open()
    {
        w = station.makeWindow();
        ASSERT_FALSE(w->StartupEnded());
        w->AppRunTimer->setInterval(20);
    }

    // Presses Start and waits for the end of the run.
    void runToEnd()
    {
        ASSERT_TRUE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
        w->on_mp_btnstart_clicked();
        ASSERT_TRUE(ProgramInfo.Thread_Running.load());
        ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
    }

    QLabel* label(const char* prefix, int port) const
    {
        return w->findChild<QLabel*>(QString::fromLatin1(prefix) + QString::number(port));
    }
    QString snBegin() const
    {
        return Ini_ReadString("ProductionConfig", "sn_begin", QString(), station.path("Demo_Corvin.ini"));
    }
};

TEST_F(BuiltRun, Ft1ThenFt2OnEightDisks)
{
    open();
    EXPECT_EQ(snBegin(), QStringLiteral("00000001"));
    runToEnd();
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port << " " << qPrintable(label("mp_option_", port)->text());
        EXPECT_EQ(label("mp_statetitle_", port)->text(), QStringLiteral("FT1-Do RDT"));
        EXPECT_EQ(w->findChild<QProgressBar*>(QStringLiteral("mp_progressBar_%1").arg(port))->value(), 100);
        EXPECT_EQ(ProgramInfo.DiskList.DiskInfo[port].fw_base, FWBASE::RDT);
    }
    EXPECT_EQ(snBegin(), QStringLiteral("00000009"));
    EXPECT_FALSE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
    EXPECT_TRUE(w->widget<QPushButton>("mp_btnscan")->isEnabled());

    ASSERT_TRUE(TAB_Mp::mp_btnscan_clicked(*w));
    runToEnd();
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port << " " << qPrintable(label("mp_option_", port)->text());
        EXPECT_EQ(label("mp_statetitle_", port)->text(), QStringLiteral("FT2-FTK Open Card"));
        const DISKINFO& disk = ProgramInfo.DiskList.DiskInfo[port];
        EXPECT_EQ(disk.fw_base, FWBASE::FTK);
        EXPECT_EQ(Utf16Field(disk.ModelName), QStringLiteral("ARVENTIX"));
        EXPECT_EQ(Utf16Field(disk.DrvSN), QStringLiteral("%1").arg(9 + port, 8, 10, QLatin1Char('0')));
        EXPECT_TRUE(label("mp_diskinfo_", port)->text().startsWith(QStringLiteral("ARVENTIX\n")));
    }
    EXPECT_EQ(snBegin(), QStringLiteral("00000017"));
    EXPECT_TRUE(station.boxes().isEmpty());
}

}  // namespace
