// Production runs through the real main window on the station folder as built: the demonstration
// configuration, the default bench at time scale 0, FT1 then FT2 on eight disks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QMessageBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>

#include "app/dlg_main_ctl.h"
#include "config/config_layout.h"
#include "device/middle_io.h"
#include "device/port_guard.h"
#include "device/middle_struct.h"
#include "production/middle_project.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
#include "records/records_db.h"
#include "records/run_records.h"
#include "records/serial_ledger.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"
#include "built_station.h"

namespace {

class BuiltRun : public StationAsBuilt {
protected:
    // Presses Start and waits for the end of the run.
    void runUntilTheEnd()
    {
        ASSERT_TRUE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
        w->on_mp_btnstart_clicked();
        ASSERT_TRUE(ProgramInfo.Thread_Running.load());
        ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
    }
    // The same, and then for the run's report.
    void runToEnd()
    {
        runUntilTheEnd();
        ASSERT_TRUE(MpReportQueue::WaitIdle(30000));
    }

    QString snBegin() const
    {
        return Ini_ReadString("ProductionConfig", "sn_begin", QString(), station.path("Demo_Corvin.ini"));
    }
    // The number FT1 gives the disk of a port on the default bench.
    static QString serialOf(int port) { return QStringLiteral("%1").arg(port + 1, 8, 10, QLatin1Char('0')); }
    // Waits (at most two seconds) for the clock's next second.
    static void nextSecond()
    {
        const QTime now = QTime::currentTime();
        StationFixture::waitFor([&] { return QTime::currentTime().second() != now.second(); }, 2000);
    }
};

// One serial number per disk: FT1 gives each disk the next number of the range, the RDT firmware
// reports it from then on, and FT2 keeps it ("SN Auto Keep" of the demonstration configuration).
TEST_F(BuiltRun, Ft1ThenFt2OnEightDisks)
{
    configure("autosave_rdt_result", "1");
    open();
    EXPECT_EQ(snBegin(), QStringLiteral("00000001"));
    runToEnd();
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port << " " << qPrintable(label("mp_option_", port)->text());
        EXPECT_EQ(label("mp_statetitle_", port)->text(), QStringLiteral("FT1-Do RDT"));
        EXPECT_EQ(w->findChild<QProgressBar*>(QStringLiteral("mp_progressBar_%1").arg(port))->value(), 100);
        EXPECT_EQ(ProgramInfo.DiskList.DiskInfo[port].fw_base, FWBASE::RDT);
        EXPECT_EQ(Utf16Field(ProgramInfo.DiskList.DiskInfo[port].DrvSN), serialOf(port));
    }
    EXPECT_EQ(snBegin(), QStringLiteral("00000009"));
    EXPECT_EQ(reports("*.ini").size(), 8);
    EXPECT_FALSE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
    EXPECT_TRUE(w->widget<QPushButton>("mp_btnscan")->isEnabled());

    // Per-disk reports are named by serial number and time: FT2's must not take FT1's names.
    nextSecond();
    ASSERT_TRUE(TAB_Mp::mp_btnscan_clicked(*w));
    // The scan wrote each finished RDT's report under the disk's own number.
    const QString rdtDay = station.path("Logs/RDT_Result/" + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    QStringList rdtReports = QDir(rdtDay).entryList(QDir::Files, QDir::Name);
    QStringList expectedRdt;
    for (int port = 0; port < MaxPorts; ++port)
        expectedRdt << QStringLiteral("RDT_SN%1.txt").arg(serialOf(port));
    EXPECT_EQ(rdtReports, expectedRdt);

    runToEnd();
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port << " " << qPrintable(label("mp_option_", port)->text());
        EXPECT_EQ(label("mp_statetitle_", port)->text(), QStringLiteral("FT2-FTK Open Card"));
        const DISKINFO& disk = ProgramInfo.DiskList.DiskInfo[port];
        EXPECT_EQ(disk.fw_base, FWBASE::FTK);
        EXPECT_EQ(Utf16Field(disk.ModelName), QStringLiteral("ARVENTIX"));
        EXPECT_EQ(Utf16Field(disk.DrvSN), serialOf(port)) << "FT2 keeps the number FT1 gave";
        EXPECT_TRUE(label("mp_diskinfo_", port)->text().startsWith(QStringLiteral("ARVENTIX\n")));
    }
    EXPECT_EQ(snBegin(), QStringLiteral("00000009"));
    const QStringList ini = reports("*.ini");
    ASSERT_EQ(ini.size(), 16);
    for (int port = 0; port < MaxPorts; ++port)
        EXPECT_EQ(ini.filter(QStringLiteral("_SN%1.ini").arg(serialOf(port))).size(), 2) << qPrintable(ini.join(' '));
    EXPECT_TRUE(station.boxes().isEmpty());
}

TEST_F(BuiltRun, RunTablesCountTheDailyCycle)
{
    QString config = QString::fromLocal8Bit(station.readFile("Demo_Corvin.ini"));
    config.replace(QStringLiteral("autosave_mp_report = 1"), QStringLiteral("autosave_mp_report = 10"));
    station.addConfigFile("Demo_Corvin.ini", config);
    open();
    runToEnd();
    ASSERT_TRUE(TAB_Mp::mp_btnscan_clicked(*w));
    runToEnd();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString cyc = station.path("FW_Demo/mpreport.cyc");
    EXPECT_EQ(Ini_ReadString("ReportID", "Date", QString(), cyc), day);
    EXPECT_EQ(Ini_ReadString("ReportID", "Id", QString(), cyc), QStringLiteral("2"));
    EXPECT_EQ(reports("*.txt"), (QStringList{"MP" + day + "_00000.txt", "MP" + day + "_00001.txt"}));
    const QString second = QString::fromLocal8Bit(station.readFile("Logs/MP_Report/MP" + day + "_00001.txt"));
    for (int port = 0; port < MaxPorts; ++port)
        EXPECT_TRUE(second.contains(serialOf(port))) << port;
    EXPECT_TRUE(reports("*.ini").isEmpty());
}

// The end of a run never waits for the report lock: another report holding it leaves the window
// free, and the run's table follows once the lock is free.
TEST_F(BuiltRun, TheRunEndsWhileAnotherReportHoldsTheLock)
{
    configure("autosave_mp_report", "10");
    open();
    ReportLockHolder holder;
    runUntilTheEnd();
    EXPECT_TRUE(holder.stillHeld());
    EXPECT_TRUE(QDir(station.path("Logs/MP_Report")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(w->widget<QPushButton>("mp_btnscan")->isEnabled());
    holder.release();
    const QStringList tables = reports("*.txt");
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(station.readFile("Logs/MP_Report/" + tables[0]).count('\n'), 9);
}

TEST_F(BuiltRun, OnePortFailsWhileSevenPass)
{
    bench({"fault", "3", "fail=UpdateFW", "image=rdt"});
    open();
    runToEnd();
    for (int port = 0; port < MaxPorts; ++port) {
        if (port == 2) {
            EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("NG ") + StatusHex(MPSTATUS::MID_DOWNLOAD));
            const QString option = label("mp_option_", port)->text();
            EXPECT_TRUE(option.startsWith(QStringLiteral("Serial No : 00000003<BR>Nand Type : Micron-B27B<BR>FW : cv_rdt_b27b_cmfg.fw")))
                << qPrintable(option);
            EXPECT_TRUE(option.contains(QStringLiteral("<div style=color:'red'>"))) << qPrintable(option);
            EXPECT_LT(w->findChild<QProgressBar*>(QStringLiteral("mp_progressBar_%1").arg(port))->value(), 100);
        } else {
            EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port;
        }
    }
    // The failed disk's number is not given back.
    EXPECT_EQ(snBegin(), QStringLiteral("00000009"));
}

TEST_F(BuiltRun, APortStillHeldByAnotherJobIsNotCalled)
{
    open();
    PortGuard held = PortGuard::claim(1);
    ASSERT_TRUE(held.owns());
    runToEnd();
    EXPECT_EQ(label("mp_status_", 1)->text(), QStringLiteral("NG ") + StatusHex(MPSTATUS::MID_OPEN));
    EXPECT_EQ(ProgramInfo.DiskList.DiskInfo[1].fw_base, FWBASE::ROM);
    EXPECT_EQ(label("mp_status_", 0)->text(), QStringLiteral("PASS"));
}

TEST_F(BuiltRun, EveryStoredResultIsARunRecord)
{
    open();
    runToEnd();
    ASSERT_TRUE(RunRecords::instance().waitDelivered(20000)) << qPrintable(RunRecords::instance().lastError());
    RecordsSettings s = RecordsSettingsFromRegistry(ProgramInfo.Log_Folder);
    RecordsDb db(s);
    QString error;
    ASSERT_TRUE(db.open(&error)) << qPrintable(error);
    for (int port = 0; port < MaxPorts; ++port) {
        QVector<RunRecord> history;
        ASSERT_TRUE(db.history(QStringLiteral("%1").arg(port + 1, 8, 10, QLatin1Char('0')), &history, &error));
        ASSERT_EQ(history.size(), 1) << port;
        EXPECT_EQ(history[0].port, port);
        EXPECT_EQ(history[0].resultCode, 0);
        EXPECT_EQ(history[0].configFile, QStringLiteral("Demo_Corvin.ini"));
        // FT1 from boot ROM: the programmer, then the RDT image.
        ASSERT_EQ(history[0].fwImages.size(), 2) << port;
        EXPECT_EQ(history[0].fwImages[0], QStringLiteral("programmer_cv.fw"));
        EXPECT_TRUE(history[0].fwImages[1].endsWith(QLatin1String(".fw"), Qt::CaseInsensitive));
        // What the disk reported at the end of FT1 (its RDT firmware), not the finished product.
        EXPECT_EQ(history[0].model, QStringLiteral("QV7130 RDT")) << port;
        EXPECT_EQ(history[0].fwVersion, QStringLiteral("3.1.0.4")) << port;
        EXPECT_EQ(history[0].targetModel, QStringLiteral("ARVENTIX")) << port;
        EXPECT_EQ(history[0].nandType, GetNandInfo(ProgramInfo.DiskList.DiskInfo[port]).Name) << port;
        EXPECT_FALSE(history[0].nandType.isEmpty()) << port;
    }
}

// A disk that fails before its flash ID is read has no NAND type; one that is lost after it was
// read keeps it, with the model and version it reported last.
TEST_F(BuiltRun, ARecordKeepsWhatTheDiskReportedLast)
{
    keepDisks(2);
    bench({"fault", "1", "fail=UpdateFW", "image=programmer"});
    bench({"fault", "2", "vanish=UpdateFW", "image=rdt"});
    open();
    runToEnd();
    ASSERT_TRUE(RunRecords::instance().waitDelivered(20000)) << qPrintable(RunRecords::instance().lastError());
    RecordsDb db(RecordsSettingsFromRegistry(ProgramInfo.Log_Folder));
    QString error;
    ASSERT_TRUE(db.open(&error)) << qPrintable(error);
    QVector<RunRecord> first, second;
    ASSERT_TRUE(db.history(serialOf(0), &first, &error));
    ASSERT_TRUE(db.history(serialOf(1), &second, &error));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first[0].resultCode, MPSTATUS::MID_DOWNLOAD);
    EXPECT_EQ(first[0].model, QStringLiteral("QV7130 BootROM"));
    EXPECT_EQ(first[0].nandType, QString()) << "the boot ROM reads no flash ID";
    EXPECT_EQ(first[0].targetModel, QStringLiteral("ARVENTIX"));
    EXPECT_EQ(second[0].resultCode, MPSTATUS::MID_DISKLOST);
    EXPECT_EQ(second[0].model, QStringLiteral("QV7130 Programmer"));
    EXPECT_EQ(second[0].fwVersion, QStringLiteral("1.5.0.2"));
    EXPECT_EQ(second[0].nandType, QStringLiteral("Micron-B27B"));
}

TEST_F(BuiltRun, NumbersAnotherStationHoldsAreSkippedNeverHandedOut)
{
    QByteArray config = station.readFile("Demo_Corvin.ini");
    config.replace("autosave_dbg_log = 0", "autosave_dbg_log = 1");
    station.addFile("Demo_Corvin.ini", config);
    Reg_SetItem(RegKey, RecordsReg::LocalLedger, 1);
    open();
    RecordsSettings other = RecordsSettingsFromRegistry(ProgramInfo.Log_Folder);
    other.station = QStringLiteral("Other");
    {
        SerialLedger ledger(other);
        for (const char* held : {"00000001", "00000004"})
            ASSERT_TRUE(ledger.reserve(QStringLiteral("elsewhere"), QLatin1String(held)).ok());
    }
    runToEnd();
    // Every disk runs, with the numbers the ledger does not hold; the range moves past them all.
    const QStringList expected{"00000002", "00000003", "00000005", "00000006",
                               "00000007", "00000008", "00000009", "00000010"};
    TAB_Mp::State* s = TAB_Mp::GetState(*w);
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port;
        EXPECT_EQ(ConfigText(s->ProductionInfoToDisk[port].sn_begin), expected[port]) << port;
    }
    EXPECT_EQ(snBegin(), QStringLiteral("00000011"));
    const QString log = debugLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Serial No 00000001 was issued by station Other"))) << "no log line names the holder";
    EXPECT_TRUE(log.contains(QStringLiteral("Serial No 00000004 was issued by station Other")));
}

TEST_F(BuiltRun, UsedUpRangeLeavesTheLastDisksOut)
{
    QString config = QString::fromLocal8Bit(station.readFile("Demo_Corvin.ini"));
    config.replace(QStringLiteral("sn_end = 99999999"), QStringLiteral("sn_end = 00000003"));
    station.addConfigFile("Demo_Corvin.ini", config);
    open();
    runToEnd();
    for (int port = 0; port < MaxPorts; ++port) {
        if (port < 2) {
            EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port;
        } else {
            EXPECT_EQ(label("mp_option_", port)->text(), QStringLiteral("Serial No is invalid")) << port;
            EXPECT_EQ(label("mp_status_", port)->text(), QString()) << port;
            EXPECT_EQ(ProgramInfo.DiskList.DiskInfo[port].fw_base, FWBASE::ROM) << port;
        }
    }
    EXPECT_EQ(snBegin(), QStringLiteral("00000003"));
}

TEST_F(BuiltRun, AWriteBackThatFailsLeavesTheDisksOut)
{
    // The file is broken by hand once loaded (a repeated section): the INI layer will not rewrite
    // a file it cannot read as a whole.
    QByteArray config = station.readFile("Demo_Corvin.ini");
    config.replace("autosave_dbg_log = 0", "autosave_dbg_log = 1");
    station.addFile("Demo_Corvin.ini", config);
    open();
    const QByteArray broken = config + "\r\n[ProductionConfig]\r\n";
    station.addFile("Demo_Corvin.ini", broken);
    runToEnd();
    for (int port = 0; port < MaxPorts; ++port)
        EXPECT_EQ(label("mp_option_", port)->text(), QStringLiteral("Serial No is invalid")) << port;
    EXPECT_EQ(station.readFile("Demo_Corvin.ini"), broken) << "the file is left as it was";
    const QString log = debugLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Demo_Corvin.ini cannot be written"))) << "no log line names the file";
}

TEST_F(BuiltRun, ClosingTheWindowEndsTheOutsideCommandAndTheRun)
{
    station.addFile("slow.sh", "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(station.path("slow.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString config = QString::fromLocal8Bit(station.readFile("Demo_Corvin.ini"));
    config.replace(QStringLiteral("exec_3rd_app = "), QStringLiteral("exec_3rd_app = slow.sh"));
    config.replace(QStringLiteral("autosave_dbg_log = 0"), QStringLiteral("autosave_dbg_log = 1"));
    station.addConfigFile("Demo_Corvin.ini", config);
    open();
    w->on_mp_btnstart_clicked();
    ASSERT_TRUE(StationFixture::waitFor([this] {
        for (int port = 0; port < MaxPorts; ++port)
            if (label("mp_status_", port)->text() != QStringLiteral("Execute 3rd Command"))
                return false;
        return true;
    }, 30000));
    // A scan (the Space key) during the run does nothing.
    const QString drive = Utf16Field(ProgramInfo.DiskList.DiskInfo[0].PhysicalDrvName);
    EXPECT_FALSE(TAB_Mp::mp_btnscan_clicked(*w));
    EXPECT_TRUE(ProgramInfo.Thread_Running.load());
    EXPECT_EQ(Utf16Field(ProgramInfo.DiskList.DiskInfo[0].PhysicalDrvName), drive);
    station.closeWindow();
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    const QString log = debugLog();
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_TRUE(log.contains(QStringLiteral("[%1] Exec 3rd APP ended: the station is closing").arg(port))) << port;
        EXPECT_TRUE(log.contains(QStringLiteral("[%1] Thread End").arg(port))) << port;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("[TAB_Mp] All Process End, Job Complete.")));
    // No report is lost: one per disk.
    EXPECT_EQ(reports("*.ini").size(), 8);
}

TEST_F(BuiltRun, PollShowsElapsedTimeWithinTheProgressWindow)
{
    open();
    TAB_Mp::State* s = TAB_Mp::GetState(*w);
    ProgramInfo.Thread_Running = true;
    s->ThreadResult[0].store(MPSTATUS::RUNNING);
    ProgramInfo.ProcessSec[0] = 74;
    ProgramInfo.ProcessNow[0] = 49;
    ProgramInfo.ProcessMax[0] = 50;
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("mp_progressBar_0"));
    TAB_Mp::mp_Timer_CheckResult(*w);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(bar->format(), QStringLiteral("01:15"));
    // The window is reached: the bar and its time stay until the worker opens the next one.
    TAB_Mp::mp_Timer_CheckResult(*w);
    EXPECT_EQ(bar->format(), QStringLiteral("01:15"));
    EXPECT_EQ(ProgramInfo.ProcessSec[0].load(), 76);
    ProgramInfo.ProcessSec[0] = 5999;
    ProgramInfo.ProcessMax[0] = 90;
    TAB_Mp::mp_Timer_CheckResult(*w);
    EXPECT_EQ(bar->format(), QStringLiteral("100:00"));
    // A run whose ports all ended closes at the next tick.
    s->ThreadResult[0].store(MPSTATUS::NO_ITEM);
    TAB_Mp::mp_Timer_CheckResult(*w);
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
}

TEST_F(BuiltRun, StartRefusals)
{
    for (int portId = 3; portId <= 8; ++portId)
        bench({"remove", QString::number(portId)});
    open();
    auto* combo = w->widget<QComboBox>("mp_combostate");
    auto* force = w->widget<QCheckBox>("mp_checkBox_ForceBarcode");

    // Forced barcodes with one of two entered: nothing starts.
    force->click();
    TAB_Mp::State* s = TAB_Mp::GetState(*w);
    s->Barcode[0] = QStringLiteral("SN1");
    w->on_mp_btnstart_clicked();
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(station.boxes()[0].text, QStringLiteral("Barcode is not input ready."));
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    force->click();
    station.clearBoxes();

    // A state whose firmware base the disks do not have: a note per port, nothing starts.
    for (const auto& c : {std::make_pair(STATE::DiskClean, QStringLiteral("Recovery Disk not support [FT3-Disk Clean]")),
                          std::make_pair(STATE::SetOEMInfo, QStringLiteral("Recovery Disk not support [Option - Set OEM Info]"))}) {
        combo->setCurrentIndex(combo->findData(c.first));
        ASSERT_TRUE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
        TAB_Mp::mp_btnstart_clicked(*w);
        EXPECT_FALSE(ProgramInfo.Thread_Running.load());
        EXPECT_EQ(label("mp_option_", 0)->text(), c.second);
        EXPECT_EQ(label("mp_option_", 1)->text(), c.second);
    }
    EXPECT_EQ(snBegin(), QStringLiteral("00000001"));

    // AutoSelect resolves by the first present disk.
    combo->setCurrentIndex(combo->findData(STATE::Auto));
    EXPECT_EQ(TAB_Mp::GetRealState(*w), STATE::DoRDT);
}

TEST_F(BuiltRun, RecoveryRunAsksFirst)
{
    open();
    station.scriptAnswers({QMessageBox::Cancel});
    TAB_Mp::mp_btnkillfw_clicked(*w);
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(station.boxes()[0].text, QStringLiteral("To Recovery Mode ?"));
    TAB_Mp::mp_btnkillfw_clicked(*w);
    EXPECT_TRUE(ProgramInfo.Thread_Running.load());
    EXPECT_EQ(ProgramInfo.Thread_State, STATE::ToRecovery);
    ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 30000));
    // Every present disk took part; the configuration's range did not move.
    for (int port = 0; port < MaxPorts; ++port)
        EXPECT_NE(TAB_Mp::GetState(*w)->ThreadResult[port].load(), MPSTATUS::NO_ITEM) << port;
    EXPECT_EQ(snBegin(), QStringLiteral("00000001"));
}

}  // namespace
