// The station folder as built, with its default bench and demonstration configuration, driven the
// way a newcomer would: start, look at the panel, change the bench with zentrova-bench, rescan
// with Space, read a disk, name a flash position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/dlg_main_ctl.h"
#include "app/dlg_wait_ctl.h"
#include "device/middle_struct.h"
#include "production/tab_mp.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"
#include "views/dlg_flashmap_ctl.h"
#include "views/result_data.h"

namespace {

const QString Built = QStringLiteral(ZENTROVA_STATION_DIR);

class BuiltStation : public ::testing::Test {
protected:
    StationFixture station{StationFixture::WithoutConfig};
    MainWindow* w = nullptr;

    void SetUp() override
    {
        station.addConfigFile("Demo_Corvin.ini", QString::fromLocal8Bit(readBuilt("Demo_Corvin.ini")));
        station.addResourceFile("bench.json", readBuilt("Resource/bench.json"));
        for (const QString& name : QDir(Built + "/FW_Demo").entryList(QDir::Files))
            station.addFile("FW_Demo/" + name, readBuilt("FW_Demo/" + name));
    }

    static QByteArray readBuilt(const QString& relative)
    {
        QFile f(Built + "/" + relative);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
        return f.readAll();
    }

    // zentrova-bench of the built folder, on the fixture's bench.
    void bench(const QStringList& args)
    {
        QProcess tool;
        tool.start(Built + "/zentrova-bench", QStringList{"--bench", station.path("Resource/bench.json")} + args);
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << qPrintable(args.join(' ')) << ": " << tool.readAllStandardError().constData();
    }

    void pressSpace()
    {
        // The offscreen platform does not give the window back its activation after a modal
        // dialog, and shortcuts only reach the active window.
        QApplication::setActiveWindow(w);
        w->widget<QWidget>("tabWidget")->setFocus();
        QTest::keyClick(w, Qt::Key_Space);
    }

    QLabel* label(const char* prefix, int port) const
    {
        return w->findChild<QLabel*>(QString::fromLatin1(prefix) + QString::number(port));
    }
    bool present(int port) const { return ProgramInfo.DiskList.DiskInfo[port].PhysicalDrvName[0] != 0; }
    int presentCount() const
    {
        int n = 0;
        for (int port = 0; port < MaxPorts; ++port)
            n += present(port) ? 1 : 0;
        return n;
    }
    bool startEnabled() const { return w->widget<QPushButton>("mp_btnstart")->isEnabled(); }
};

TEST_F(BuiltStation, NewcomerSession)
{
    w = station.makeWindow();
    ASSERT_FALSE(w->StartupEnded());
    w->AppRunTimer->setInterval(50);

    // Eight boot-ROM disks with their identity, ready to start.
    for (int port = 0; port < MaxPorts; ++port) {
        ASSERT_TRUE(present(port)) << port;
        const DISKINFO& d = ProgramInfo.DiskList.DiskInfo[port];
        const QStringList lines = label("mp_diskinfo_", port)->text().split('\n');
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], Utf16Field(d.ModelName));
        EXPECT_FALSE(lines[0].isEmpty());
        EXPECT_FALSE(lines[1].isEmpty());
        EXPECT_FALSE(lines[2].isEmpty());
        EXPECT_EQ(lines[3], "2GB");
        EXPECT_EQ(label("mp_statetitle_", port)->text(), "Recovery Disk");
    }
    EXPECT_TRUE(startEnabled());

    // One disk removed, Space scans again.
    bench({"remove", "8"});
    pressSpace();
    EXPECT_EQ(presentCount(), 7);
    EXPECT_FALSE(present(7));
    EXPECT_TRUE(startEnabled());

    // A boot-ROM disk beside a finished one.
    bench({"set", "1", "fw_base=FTK"});
    bench({"reset", "1"});
    pressSpace();
    EXPECT_EQ(label("mp_statetitle_", 0)->text(), "FTK Disk");
    EXPECT_EQ(label("mp_option_", 1)->text(), "Recovery/RDT/FTK at the same time.\nOnly Support To Recovery Mode.");
    EXPECT_FALSE(startEnabled());
    EXPECT_TRUE(w->widget<QPushButton>("mp_btnkillfw")->isEnabled());

    // Every disk in RDT firmware (one kind); one of them failed its card opening on the flash
    // IDs. Beside disks of another kind its error text would give way to the mixed-kinds note.
    bench({"set", "1", "fw_base=RDT"});
    bench({"reset", "1"});
    for (int portId = 2; portId <= 7; ++portId)
        bench({"set", QString::number(portId), "fw_base=RDT"});
    bench({"fault", "2", "mpinfo.opencarderrcode=68", "mpinfo.aging_err_code=6", "base=RDT"});
    bench({"reset"});
    pressSpace();
    EXPECT_EQ(label("mp_statetitle_", 1)->text(), "RDT Disk");
    EXPECT_EQ(label("mp_status_", 1)->text(), "NG 0x0004");
    const QString errorText = GetErrorCodeString(MPSTATUS::FLASHID_NOT_SAME);
    EXPECT_NE(errorText, "ErrorCode");
    EXPECT_TRUE(label("mp_option_", 1)->text().contains("<div style=color:'red'>" + errorText + "</div>"))
        << qPrintable(label("mp_option_", 1)->text());
    EXPECT_EQ(label("mp_status_", 0)->text(), "RDT RUNNING ......");
    EXPECT_FALSE(startEnabled());

    // Port 3's button reads the disk behind the wait dialog.
    WaitTextRecorder recorder(*w);
    w->listdisk[3]->click();
    recorder.stop();
    const QStringList& seen = recorder.texts();
    EXPECT_EQ(w->waitdlg->message(), "Wait disk response data ... (100%)") << qPrintable(seen.join('|'));
    EXPECT_EQ(w->waitdlg->result(), 1);
    EXPECT_EQ(Utf16Field(ResultData.diskinfo.DrvSN), Utf16Field(ProgramInfo.DiskList.DiskInfo[3].DrvSN));

    // An Engineer names a flash position.
    ProgramInfo.iUserLevel = USER::Engineer;
    int rows = 0;
    QTimer::singleShot(0, [&] {
        station.waitFor([] { return qobject_cast<dlg_flashmap*>(QApplication::activeModalWidget()) != nullptr; });
        auto* dialog = qobject_cast<dlg_flashmap*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* table = dialog->findChild<QTableWidget*>("dlg_flashmap_table");
        rows = table->rowCount();
        auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(5, 1));
        edit->selectAll();
        QTest::keyClicks(edit, "Left bank/");  // the slash is refused
        dialog->findChild<QPushButton*>("dlg_flashmap_btnOK")->click();
    });
    w->on_result_btnflashmap_clicked();
    EXPECT_EQ(rows, 32);  // Corvin: 8 channels x 4 chip enables
    EXPECT_EQ(Ini_ReadString("flashmap", "CH1_CE1", "?", station.path("FW_Demo/flashmap.ini")), "Left bank");
    EXPECT_EQ(Ini_ReadString("flashmap", "CH7_CE3", "?", station.path("FW_Demo/flashmap.ini")), "-");
    EXPECT_TRUE(station.boxes().isEmpty());
}

}  // namespace
