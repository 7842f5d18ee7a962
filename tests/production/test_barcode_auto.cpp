// Barcode entry and auto mode through the real main window on the station folder as built: an
// outside controller driving cycles through Auto.dat (the example controller script), an operator
// scanning barcodes port by port, the cycles that end without a run, and the recovery run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTest>

#include "app/cmdline.h"
#include "app/dlg_wait_ctl.h"
#include "built_station.h"
#include "device/middle_struct.h"
#include "production/auto_file.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
#include "util/utf16.h"

namespace {

class BarcodeAuto : public StationAsBuilt {
protected:
    void commandLine(const QStringList& switches)
    {
        ApplyCommandLine(ParseCommandLine(QStringList{station.path("zentrova")} + switches, station.folder()));
    }
    QString autoDat() const { return station.path("Auto.dat"); }
    AutoFile::Contents autoContents() const { return AutoFile::Read(autoDat()); }
    QCheckBox* force() const { return w->widget<QCheckBox>("mp_checkBox_ForceBarcode"); }
    QLineEdit* field() const { return w->widget<QLineEdit>("mp_lineEdit_Barcode"); }
    bool present(int port) const { return ProgramInfo.DiskList.DiskInfo[port].PhysicalDrvName[0] != 0; }

    // The auto-mode tick, driven by the test.
    void stopAutoTimer() { TAB_Mp::GetState(*w)->AutoModeTimer->stop(); }
    // Auto mode with the first `disks` disks: the controller asks for a cycle and one tick starts
    // its run.
    void startAutoCycle(int disks)
    {
        commandLine({"/auto"});
        keepDisks(disks);
        open();
        stopAutoTimer();
        ASSERT_TRUE(AutoFile::WriteStatus(autoDat(), "START"));
        TAB_Mp::mp_Timer_AutoMode(*w);
        ASSERT_TRUE(ProgramInfo.Thread_Running.load());
    }

    // Types a barcode into the entry field and presses Return, as a scanner does.
    void scan(const QString& barcode)
    {
        QApplication::setActiveWindow(w);
        field()->setFocus();
        QTest::keyClicks(field(), barcode);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    void pressReturn()
    {
        QApplication::setActiveWindow(w);
        w->widget<QWidget>("tabWidget")->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
    }
    bool waitForEnd(int timeoutMs = 60000)
    {
        return StationFixture::waitFor(
            [this] { return !ProgramInfo.Thread_Running.load() && autoContents().status == QLatin1String("END"); }, timeoutMs);
    }
    // The disk's per-disk report: exactly one file for the serial number, with its values.
    void expectReport(const QString& serial, const QString& state)
    {
        const QStringList files = reports(QStringLiteral("*_SN%1.ini").arg(serial));
        ASSERT_EQ(files.size(), 1) << qPrintable(serial) << ": " << qPrintable(reports("*.ini").join(' '));
        EXPECT_EQ(reportValue(files[0], "SN"), serial);
        EXPECT_EQ(reportValue(files[0], "State"), state);
        EXPECT_EQ(reportValue(files[0], "Result"), QStringLiteral("PASS"));
    }
};

TEST_F(BarcodeAuto, ControllerHandsOverBarcodesAndStartsTheCycle)
{
    configure("autosave_dbg_log", "1");
    commandLine({"/auto", "/barcode:1"});
    open();
    // The switch ticks the box and locks it; no scan at start-up; the file is set up.
    EXPECT_TRUE(force()->isChecked());
    EXPECT_FALSE(force()->isEnabled());
    EXPECT_FALSE(present(0));
    EXPECT_EQ(autoContents().status, QStringLiteral("END"));
    EXPECT_TRUE(station.readFile("Auto.dat").contains("[Barcode]"));
    TAB_Mp::GetState(*w)->AutoModeTimer->setInterval(50);

    QStringList barcodes;
    for (int port = 0; port < MaxPorts; ++port)
        barcodes << QStringLiteral("ZB%1").arg(port + 1, 6, 10, QLatin1Char('0'));
    QProcess controller;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("AUTO_TIMEOUT", "60");
    controller.setProcessEnvironment(env);
    controller.start("sh", QStringList{ZENTROVA_AUTO_CONTROLLER, station.folder(), "1"} + barcodes);
    ASSERT_TRUE(StationFixture::waitFor([&] { return controller.state() == QProcess::NotRunning; }, 90000));
    ASSERT_EQ(controller.exitCode(), 0) << controller.readAllStandardError().constData();

    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    const AutoFile::Contents after = autoContents();
    EXPECT_EQ(after.status, QStringLiteral("END"));
    for (const QString& b : after.barcodes)
        EXPECT_TRUE(b.isEmpty()) << qPrintable(b);
    EXPECT_FALSE(field()->isVisible());
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port;
        EXPECT_EQ(label("mp_statetitle_", port)->text(), QStringLiteral("FT1-Do RDT"));
        EXPECT_EQ(ProgramInfo.DiskList.DiskInfo[port].fw_base, FWBASE::RDT);
        expectReport(barcodes[port], QStringLiteral("FT1-Do RDT"));
    }
    EXPECT_TRUE(stripShows(QStringLiteral("Auto mode on; the last cycle ran FT1-Do RDT: 8 PASS, 0 NG"))) << qPrintable(stripText());
    // Barcodes take no number from the configuration's range.
    EXPECT_EQ(Ini_ReadString("ProductionConfig", "sn_begin", QString(), station.path("Demo_Corvin.ini")), "00000001");
    const QString log = debugLog();
    for (const char* line : {"[TAB_Mp] Auto Mode : START", "[TAB_Mp] Auto - get barcode", "[TAB_Mp] Auto - [0] ZB000001",
                             "[TAB_Mp] Auto - [7] ZB000008", "[TAB_Mp] Auto - scan ", "[TAB_Mp] Auto - start (After target start)",
                             "[TAB_Mp] All Process End, Job Complete."})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
    EXPECT_TRUE(station.boxes().isEmpty());
}

TEST_F(BarcodeAuto, OperatorScansTheBarcodesOfAnAutoCycle)
{
    commandLine({"/auto"});
    station.setRegistry("bForceBarcode", 1);
    keepDisks(3);
    open();
    EXPECT_TRUE(force()->isChecked());
    EXPECT_TRUE(force()->isEnabled());
    TAB_Mp::GetState(*w)->AutoModeTimer->setInterval(50);

    ASSERT_TRUE(AutoFile::WriteStatus(autoDat(), "please start"));
    ASSERT_TRUE(StationFixture::waitFor([this] { return field()->isVisible(); }, 20000));
    EXPECT_EQ(autoContents().status, QStringLiteral("RUNNING"));

    // The field walks the present ports in order, over each port's note.
    for (int port = 0; port < 3; ++port) {
        ASSERT_EQ(w->BarcodeIndex, port);
        ASSERT_TRUE(field()->isVisible());
        EXPECT_TRUE(field()->text().isEmpty());
        QLabel* note = label("mp_option_", port);
        const QPoint noteTop = note->mapTo(field()->parentWidget(), QPoint(0, 0));
        EXPECT_EQ(field()->x(), noteTop.x() + 74);
        EXPECT_EQ(field()->y(), noteTop.y() + (note->height() - 20) / 2);
        EXPECT_FALSE(ProgramInfo.Thread_Running.load());
        scan(QStringLiteral("OP%1").arg(port + 1, 6, 10, QLatin1Char('0')));
    }
    // The last barcode started the run.
    EXPECT_EQ(w->BarcodeIndex, -1);
    EXPECT_FALSE(field()->isVisible());
    ASSERT_TRUE(waitForEnd());
    for (int port = 0; port < 3; ++port) {
        EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port;
        expectReport(QStringLiteral("OP%1").arg(port + 1, 6, 10, QLatin1Char('0')), QStringLiteral("FT1-Do RDT"));
    }
}

TEST_F(BarcodeAuto, OperatorBarcodesUnderAMaskThenReturnStarts)
{
    configure("barcode_mask", "[X]-[SN]-[EUI]");
    keepDisks(2);
    open();
    EXPECT_FALSE(field()->isVisible());
    force()->click();
    ASSERT_TRUE(field()->isVisible());
    ASSERT_EQ(w->BarcodeIndex, 0);

    // No serial part under the mask: dropped, the same port is awaited.
    scan("nodash");
    EXPECT_EQ(w->BarcodeIndex, 0);
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_EQ(label("mp_option_", 0)->text(), QStringLiteral("Serial No : "));

    scan("A-SN0001-0011223344556677");
    EXPECT_EQ(w->BarcodeIndex, 1);
    EXPECT_EQ(label("mp_option_", 0)->text(), QStringLiteral("Serial No : SN0001\nEUI64 : 0011223344556677"));
    scan("B-SN0002");
    EXPECT_EQ(w->BarcodeIndex, -1);
    EXPECT_FALSE(field()->isVisible());
    EXPECT_EQ(label("mp_option_", 1)->text(), QStringLiteral("Serial No : SN0002"));
    // Without auto mode the operator starts: Return once the field is hidden.
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    pressReturn();
    ASSERT_TRUE(ProgramInfo.Thread_Running.load());
    ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
    expectReport("SN0001", "FT1-Do RDT");
    expectReport("SN0002", "FT1-Do RDT");
    EXPECT_TRUE(station.boxes().isEmpty());
}

// END is the controller's sign that the cycle's reports are there: it follows the run's report,
// which another report holding the lock delays, while the window is free at once.
TEST_F(BarcodeAuto, EndFollowsTheRunsReport)
{
    configure("autosave_mp_report", "10");
    commandLine({"/auto"});
    keepDisks(2);
    open();
    stopAutoTimer();
    ASSERT_TRUE(AutoFile::WriteStatus(autoDat(), QStringLiteral("START")));
    ReportLockHolder holder;
    TAB_Mp::mp_Timer_AutoMode(*w);
    ASSERT_TRUE(ProgramInfo.Thread_Running.load());
    ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
    EXPECT_TRUE(holder.stillHeld());
    EXPECT_EQ(autoContents().status, QStringLiteral("RUNNING"));
    holder.release();
    ASSERT_TRUE(MpReportQueue::WaitIdle(30000));
    EXPECT_EQ(autoContents().status, QStringLiteral("END"));
    EXPECT_EQ(reports("*.txt").size(), 1);
}

TEST_F(BarcodeAuto, OneBarcodeIsNeverAcceptedForTwoPorts)
{
    configure("barcode_mask", "[X]-[SN]-[EUI]");
    keepDisks(3);
    open();
    force()->click();
    ASSERT_EQ(w->BarcodeIndex, 0);
    scan("A-SN0001");
    ASSERT_EQ(w->BarcodeIndex, 1);

    // The same barcode, and another lot's label with the same serial number: refused with a box,
    // the field empty, the port still awaited.
    for (const char* again : {"A-SN0001", "B-SN0001-0011223344556677"}) {
        SCOPED_TRACE(again);
        station.clearBoxes();
        scan(QString::fromLatin1(again));
        EXPECT_EQ(w->BarcodeIndex, 1);
        EXPECT_TRUE(field()->isVisible());
        EXPECT_TRUE(field()->text().isEmpty());
        EXPECT_TRUE(TAB_Mp::GetState(*w)->Barcode[1].isEmpty());
        ASSERT_EQ(station.boxes().size(), 1);
        EXPECT_EQ(station.boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(station.boxes()[0].text, QStringLiteral("Barcode %1 is already entered for Port 1.\n"
                                                          "Please scan the barcode of this disk.")
                                               .arg(QLatin1String(again)));
    }
    // An EUI-64 the disk cannot take is refused with a box saying why; the port stays awaited.
    station.clearBoxes();
    scan("A-SN0002-00112233");
    EXPECT_EQ(w->BarcodeIndex, 1);
    EXPECT_TRUE(field()->isVisible());
    EXPECT_TRUE(TAB_Mp::GetState(*w)->Barcode[1].isEmpty());
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(station.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(station.boxes()[0].text, QStringLiteral("Barcode A-SN0002-00112233 is refused: EUI-64 00112233 is not 16 "
                                                      "hexadecimal digits.\nPlease scan the barcode of this disk."));
    station.clearBoxes();

    scan("A-SN0002");
    scan("A-SN0003-0011223344556677");
    EXPECT_EQ(w->BarcodeIndex, -1);
    pressReturn();
    ASSERT_TRUE(ProgramInfo.Thread_Running.load());
    ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
    for (const char* serial : {"SN0001", "SN0002", "SN0003"})
        expectReport(QString::fromLatin1(serial), "FT1-Do RDT");
}

TEST_F(BarcodeAuto, ControllerBarcodesGetTheScannersChecks)
{
    configure("barcode_mask", "[X]-[SN]-[EUI]");
    configure("autosave_dbg_log", "1");
    commandLine({"/auto", "/barcode:1"});
    keepDisks(3);
    open();
    stopAutoTimer();

    const struct {
        const char* port0;
        const char* port1;
        const char* log;
    } cases[] = {
        {"L-ZB1", "L-ZB1", "[TAB_Mp] Auto - [1] barcode L-ZB1 is also the barcode of [0], the cycle ends"},
        {"L-ZB1", "M-ZB1-0011223344556677", "[TAB_Mp] Auto - [1] barcode M-ZB1-0011223344556677 is also the barcode of [0]"},
        {"nodash", "L-ZB2", "[TAB_Mp] Auto - [0] barcode nodash refused (no serial number under the mask), the cycle ends"},
        {"L-ZB1", "L-ZB2-12345", "[TAB_Mp] Auto - [1] barcode L-ZB2-12345 refused (EUI-64 12345 is not 16 hexadecimal digits)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        station.addFile("Auto.dat", QStringLiteral("[AutoMode]\r\nstatus = START\r\n[Barcode]\r\nport0 = %1\r\n"
                                                   "port1 = %2\r\nport2 = L-ZB3\r\n")
                                        .arg(QLatin1String(c.port0), QLatin1String(c.port1))
                                        .toLatin1());
        TAB_Mp::mp_Timer_AutoMode(*w);
        EXPECT_TRUE(present(2));
        EXPECT_FALSE(ProgramInfo.Thread_Running.load());
        EXPECT_EQ(autoContents().status, QStringLiteral("END"));
        EXPECT_TRUE(debugLog().contains(QLatin1String(c.log))) << qPrintable(debugLog().right(2000));
    }
    EXPECT_TRUE(reports("*.ini").isEmpty());
    EXPECT_TRUE(station.boxes().isEmpty());
    EXPECT_EQ(Ini_ReadString("ProductionConfig", "sn_begin", QString(), station.path("Demo_Corvin.ini")), "00000001");
}

TEST_F(BarcodeAuto, AnEndThatCannotBeWrittenIsLogged)
{
    configure("autosave_dbg_log", "1");
    ASSERT_NO_FATAL_FAILURE(startAutoCycle(1));
    // A folder in the file's place: the status cannot be written.
    ASSERT_TRUE(QFile::remove(autoDat()));
    ASSERT_TRUE(QDir().mkpath(autoDat() + "/held"));
    ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
    ASSERT_TRUE(MpReportQueue::WaitIdle(30000));  // END follows the run's report
    EXPECT_TRUE(debugLog().contains(QStringLiteral("[TAB_Mp] Auto Mode : END cannot be written to %1").arg(autoDat())))
        << qPrintable(debugLog().right(2000));
    ASSERT_TRUE(QDir(autoDat()).removeRecursively());
}

TEST_F(BarcodeAuto, CyclesThatEndWithoutARun)
{
    configure("op_fix_production", "7");
    configure("autosave_dbg_log", "1");
    commandLine({"/auto", "/barcode:1"});
    keepDisks(2);
    open();
    stopAutoTimer();
    EXPECT_TRUE(stripShows(QStringLiteral("Auto mode on; waiting for START in Auto.dat"))) << qPrintable(stripText());

    // A file the controller left torn or binary reads as no request: the tick waits.
    station.addFile("Auto.dat", QByteArray("[AutoMode]\r\nstatus = ST\xff\x00RT\r\n", 26));
    TAB_Mp::mp_Timer_AutoMode(*w);
    EXPECT_FALSE(present(0));
    station.addFile("Auto.dat", "[AutoMode]\r\nstat");
    TAB_Mp::mp_Timer_AutoMode(*w);
    EXPECT_FALSE(present(0));

    // "RUNNING" and "END" are no requests.
    ASSERT_TRUE(AutoFile::WriteStatus(autoDat(), "RUNNING"));
    TAB_Mp::mp_Timer_AutoMode(*w);
    EXPECT_FALSE(present(0));

    // A wait dialog on screen: the tick waits for it.
    station.addFile("Auto.dat", "[AutoMode]\r\nstatus = Start\r\n[Barcode]\r\nport0 = ZB1\r\n");
    dlg_wait* dlg = w->CreateWaitDialog("Wait ...");
    dlg->show();
    TAB_Mp::mp_Timer_AutoMode(*w);
    EXPECT_EQ(autoContents().status, QStringLiteral("Start"));
    dlg->hide();

    // The disk on port 1 has no barcode: the cycle ends with END and nothing runs.
    TAB_Mp::mp_Timer_AutoMode(*w);
    EXPECT_TRUE(present(0));
    EXPECT_TRUE(present(1));
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    EXPECT_EQ(autoContents().status, QStringLiteral("END"));
    EXPECT_TRUE(autoContents().barcodes[0].isEmpty());
    EXPECT_EQ(label("mp_status_", 0)->text(), QString());
    EXPECT_TRUE(debugLog().contains(QStringLiteral("[TAB_Mp] Auto - [1] no barcode, the cycle ends")));
    EXPECT_TRUE(station.boxes().isEmpty());
    // The operator reads why in the window, not in the log.
    const QString noBarcode =
        QStringLiteral("Auto mode on; the last cycle ended without a run: disk 2 (Auto.dat [Barcode] Port1): no barcode");
    EXPECT_EQ(notice("auto"), noBarcode);
    EXPECT_TRUE(stripShows(noBarcode)) << qPrintable(stripText());

    // A state the disks' firmware does not support: END as well.
    auto* states = w->widget<QComboBox>("mp_combostate");
    ASSERT_GE(states->findData(STATE::DiskClean), 0);
    states->setCurrentIndex(states->findData(STATE::DiskClean));
    station.addFile("Auto.dat", "[AutoMode]\r\nstatus = START\r\n[Barcode]\r\nport0 = ZB1\r\nport1 = ZB2\r\n");
    TAB_Mp::mp_Timer_AutoMode(*w);
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    EXPECT_EQ(autoContents().status, QStringLiteral("END"));
    EXPECT_EQ(label("mp_option_", 0)->text(), QStringLiteral("Recovery Disk not support [FT3-Disk Clean]"));
    EXPECT_TRUE(debugLog().contains(QStringLiteral("[0] Recovery Disk not support [FT3-Disk Clean]")));
    EXPECT_TRUE(debugLog().contains(QStringLiteral("[TAB_Mp] Auto - a disk's firmware does not suit the state, the cycle ends")));
    EXPECT_EQ(notice("auto"), QStringLiteral("Auto mode on; the last cycle ended without a run: the firmware of disk 1, 2 "
                                             "does not suit [FT3-Disk Clean]"));
    states->setCurrentIndex(states->findData(STATE::Auto));

    // No disk at all: the scan cannot start, the cycle ends at once.
    bench({"remove", "1"});
    bench({"remove", "2"});
    ASSERT_TRUE(AutoFile::WriteStatus(autoDat(), "START"));
    TAB_Mp::mp_Timer_AutoMode(*w);
    EXPECT_FALSE(present(0));
    EXPECT_EQ(autoContents().status, QStringLiteral("END"));
    EXPECT_TRUE(debugLog().contains(QStringLiteral("[TAB_Mp] Auto - scan can't start")));
    EXPECT_TRUE(reports("*.ini").isEmpty());
    const QString noDisk =
        QStringLiteral("Auto mode on; the last cycle ended without a run: the scan found nothing that can start (no disk found)");
    EXPECT_EQ(notice("auto"), noDisk);
    EXPECT_TRUE(stripShows(noDisk)) << qPrintable(stripText());
    EXPECT_EQ(notice("start"), QString()) << "an auto cycle's refusal is told once, as the cycle's outcome";
}

TEST_F(BarcodeAuto, BarcodeZeroLocksTheBoxOffAndNeverAsks)
{
    commandLine({"/barcode:0"});
    station.setRegistry("bForceBarcode", 1);
    keepDisks(1);
    open();
    EXPECT_FALSE(force()->isChecked());
    EXPECT_FALSE(force()->isEnabled());
    EXPECT_FALSE(field()->isVisible());
    EXPECT_FALSE(TAB_Mp::CheckNeedBarcode(*w));
    w->on_mp_btnstart_clicked();
    ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
    EXPECT_EQ(label("mp_status_", 0)->text(), QStringLiteral("PASS"));
    // Still locked after the run.
    EXPECT_FALSE(force()->isEnabled());
}

TEST_F(BarcodeAuto, ClosingDuringAnAutoRunStillDeletesAutoDat)
{
    station.addFile("slow.sh", "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(station.path("slow.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    configure("exec_3rd_app", "slow.sh");
    ASSERT_NO_FATAL_FAILURE(startAutoCycle(1));
    ASSERT_TRUE(StationFixture::waitFor(
        [this] { return label("mp_status_", 0)->text() == QStringLiteral("Execute 3rd Command"); }, 30000));
    station.closeWindow();
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    EXPECT_FALSE(QFile::exists(station.path("Auto.dat")));
}

TEST_F(BarcodeAuto, RecoveryRunTakesRomAndFtkDisksBackToBootRom)
{
    bench({"set", "1", "fw_base=FTK"});
    bench({"set", "3", "fw_base=FTK"});
    bench({"reset"});
    keepDisks(4);
    open();
    EXPECT_EQ(label("mp_statetitle_", 0)->text(), QStringLiteral("FTK Disk"));
    EXPECT_EQ(label("mp_statetitle_", 1)->text(), QStringLiteral("Recovery Disk"));
    EXPECT_FALSE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
    ASSERT_TRUE(w->widget<QPushButton>("mp_btnkillfw")->isEnabled());

    w->widget<QPushButton>("mp_btnkillfw")->click();
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(station.boxes()[0].text, QStringLiteral("To Recovery Mode ?"));
    ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
    for (int port = 0; port < 4; ++port) {
        const DISKINFO& disk = ProgramInfo.DiskList.DiskInfo[port];
        EXPECT_EQ(label("mp_status_", port)->text(), QStringLiteral("PASS")) << port;
        EXPECT_EQ(label("mp_statetitle_", port)->text(), QStringLiteral("To Recovery Mode"));
        EXPECT_EQ(label("mp_option_", port)->text(), QString()) << port;
        EXPECT_EQ(disk.fw_base, FWBASE::ROM) << port;
        EXPECT_EQ(disk.iDiskSizeGB, 2u) << port;
        EXPECT_TRUE(label("mp_diskinfo_", port)->text().endsWith(QStringLiteral("\n2GB"))) << port;
    }
    // A recovery run writes no report.
    EXPECT_TRUE(reports("*").isEmpty());
}

}  // namespace

namespace {

TEST_F(BarcodeAuto, QcCheckJudgesEachPortAsItsBarcodeIsScanned)
{
    for (const char* id : {"1", "2", "3"})
        bench({"set", id, "fw_base=FTK", QStringLiteral("serial=QC000%1").arg(id), "model=ARVENTIX"});
    bench({"set", "2", "model=OTHER"});
    bench({"reset"});
    keepDisks(3);
    configure("op_fix_production", "35");
    station.setRegistry("bForceBarcode", 1);
    open();
    // From start-up on, the field awaiting the first disk's barcode leaves its "Serial No :" prompt
    // readable.
    ASSERT_TRUE(field()->isVisible());
    EXPECT_TRUE(label("mp_option_", 0)->text().startsWith(QStringLiteral("Serial No :")));
    EXPECT_GT(field()->x(), label("mp_option_", 0)->mapTo(field()->parentWidget(), QPoint(0, 0)).x() +
                                label("mp_option_", 0)->fontMetrics().horizontalAdvance(QStringLiteral("Serial No :")));
    auto* states = w->widget<QComboBox>("mp_combostate");
    ASSERT_GE(states->findData(STATE::QCCheck), 0);
    states->setCurrentIndex(states->findData(STATE::QCCheck));

    // The disk that fails the QC pass shows NG at once and is never asked for a barcode.
    EXPECT_TRUE(label("mp_status_", 1)->text().startsWith(QStringLiteral("NG ")));
    EXPECT_EQ(TAB_Mp::GetState(*w)->Barcode[1], QStringLiteral("Err"));
    EXPECT_EQ(label("mp_status_", 0)->text(), QString());
    ASSERT_EQ(w->BarcodeIndex, 0);
    ASSERT_TRUE(field()->isVisible());

    scan("QC0001");
    EXPECT_EQ(label("mp_status_", 0)->text(), QStringLiteral("PASS"));
    EXPECT_EQ(label("mp_statetitle_", 0)->text(), QStringLiteral("FTK Disk"));
    ASSERT_EQ(w->BarcodeIndex, 2);
    // The third disk carries a copy of the first one's label: the check compares it with the
    // disk, which gives that disk its NG; two equal labels are no reason to refuse the scan.
    scan("QC0001");
    EXPECT_TRUE(station.boxes().isEmpty());
    EXPECT_EQ(w->BarcodeIndex, -1);
    EXPECT_FALSE(field()->isVisible());
    EXPECT_EQ(label("mp_status_", 2)->text(), QStringLiteral("NG ") + StatusHex(MPSTATUS::QC_CHECK_ERR));
    EXPECT_TRUE(label("mp_option_", 2)->text().contains(QStringLiteral("not match Barcode(QC0001)")))
        << qPrintable(label("mp_option_", 2)->text());
    EXPECT_EQ(label("mp_status_", 0)->text(), QStringLiteral("PASS"));
    // Nothing ran; each disk has its report, named by the serial number the disk reports.
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    EXPECT_EQ(reportValue(reports("*_SNQC0001.ini").value(0), "Result"), QStringLiteral("PASS"));
    EXPECT_EQ(reportValue(reports("*_SNQC0002.ini").value(0), "Result"), QStringLiteral("FAIL"));
    EXPECT_EQ(reportValue(reports("*_SNQC0003.ini").value(0), "Result"), QStringLiteral("FAIL"));
    EXPECT_EQ(reportValue(reports("*_SNQC0003.ini").value(0), "State"), QStringLiteral("QC Check"));
}

}  // namespace

namespace {

// The force-barcode box: the command line before the configuration before the operator's choice
// in the registry; a locked box stays locked through a run.
TEST_F(BarcodeAuto, ForceBarcodeSourcesAndLocks)
{
    keepDisks(1);
    const struct {
        QStringList switches;
        const char* control;
        int registry;
        bool checked;
        bool locked;
    } cases[] = {
        {{}, "-1", 1, true, false},
        {{}, "0", 1, false, true},
        {{}, "1", 0, true, true},
        {{"/barcode:1"}, "0", 0, true, true},
        {{"/barcode:0"}, "1", 1, false, true},
        {{"/barcode:5"}, "-1", 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.switches.join(' ') + " control " + c.control));
        commandLine(c.switches);
        configure("barcode_control", c.control);
        station.setRegistry("bForceBarcode", c.registry);
        station.clearBoxes();
        open();
        EXPECT_EQ(force()->isChecked(), c.checked);
        EXPECT_EQ(force()->isEnabled(), !c.locked);
        // Barcodes come from the operator only without the switch: otherwise the field never
        // shows and a start that needs barcodes is refused.
        EXPECT_EQ(field()->isVisible(), c.checked && c.switches.isEmpty());
        if (c.checked && !c.switches.isEmpty()) {
            w->on_mp_btnstart_clicked();
            ASSERT_EQ(station.boxes().size(), 1);
            EXPECT_EQ(station.boxes()[0].text, QStringLiteral("Please Rescan to input Barcode."));
        }
        if (!c.checked) {
            w->on_mp_btnstart_clicked();
            EXPECT_TRUE(ProgramInfo.Thread_Running.load());
            ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
            EXPECT_EQ(force()->isEnabled(), !c.locked);
            bench({"reset"});
        }
        station.closeWindow();
    }
}

}  // namespace
