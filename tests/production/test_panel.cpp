// The production tab against the simulated bench: start-up scan, the port panel's branches, the
// QC and bin-level states, verdict display, barcode placement, and the disk-result job.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstring>

#include "app/dlg_main_ctl.h"
#include "app/dlg_wait_ctl.h"
#include "config/tab_config.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
#include "reports/mp_report_queue.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"
#include "views/dlg_flashmap_ctl.h"
#include "views/result_data.h"

namespace {

// A bench of Tamber disks (the minimal configuration's controller); disks is the JSON of the
// disk list's entries.
QString Bench(const QString& disks, const QString& timing = QString())
{
    // When no timing block is given the bench runs with a time scale of zero, so every simulated
    // operation finishes at once; tests pass SlowRdt or their own block to make one step take real
    // time.
    const QString t = timing.isEmpty() ? QStringLiteral("\"time_scale\": 0") : timing;
    // The timing text is spliced in raw as the object's first members, so it must be key-value
    // pairs without braces; for example "\"time_scale\": 0" with no disks gives {"time_scale": 0,
    // "defaults": {"soc": "0x7110"}, "disks": []}.
    return QStringLiteral("{%1, \"defaults\": {\"soc\": \"0x7110\"}, \"disks\": [%2]}").arg(t, disks);
}

// Instant bench operations, but an RDT that runs for a day.
const QString SlowRdt = QStringLiteral(
    "\"time_scale\": 1, \"timing\": {\"scan\": 0, \"download\": 0, \"reenumerate\": 0, \"power_cycle\": 0,"
    " \"recovery\": 0, \"command\": 0, \"read\": 0, \"rdt\": 86400}");

// Builds one disk entry of the bench JSON. portId is the bench's one-based port, which the tests
// read back at row portId - 1 unless a user port list remaps it; extra is a further JSON fragment
// such as faults, model or geometry.
QString Disk(const QString& id, int portId, const QString& base, const QString& extra = QString())
{
    // Worked example: Disk("a", 2, "ROM", "\"grown_defects\": 5") gives {"id": "a", "port_id": 2,
    // "fw_base": "ROM", "grown_defects": 5}. With no extra the %4 placeholder becomes empty, so no
    // dangling comma is left.
    return QStringLiteral("{\"id\": \"%1\", \"port_id\": %2, \"fw_base\": \"%3\"%4}")
        .arg(id)
        .arg(portId)
        .arg(base, extra.isEmpty() ? QString() : QStringLiteral(", ") + extra);
}

// Returns a line configuration with CRLF line ends. extra lands inside [ProductionConfig] just
// before its closing break, so it must be key = value lines; sections follows after that break and
// carries whole further sections such as [BinLevel] or [QCSetting].
QString Config(const QString& extra = QString(), const QString& sections = QString())
{
    return QStringLiteral("[ProductionConfig]\r\nprojectcode = 1\r\nsocid = 7110\r\nfw_folder = FW\r\n"
                          "log_folder = Logs\r\nautosave_dbg_log = 1\r\n")
           + extra + QStringLiteral("\r\n") + sections;
}

// Holds one simulated station and the main window built over it. ResultData and ProgramInfo are
// globals, so ResultData is reset on both sides of every test to keep one test's disk read from
// reaching the next.
class Panel : public ::testing::Test {
protected:
    StationFixture station;
    // Stays null until open() runs; every helper below dereferences it, so none may be called
    // before open.
    MainWindow* w = nullptr;

    void SetUp() override { ResultData.reset(); }
    void TearDown() override
    {
        // Some tests shorten the wait dialog's job limit to force a timeout; restoring ten minutes
        // here keeps the short limit from carrying into later tests.
        dlg_wait::setJobTimeLimit(10 * 60 * 1000);
        ResultData.reset();
    }

    // Replacing bench.json changes the simulated hardware, but the panel only sees the new disks
    // on its next scan.
    void setBench(const QString& json) { station.addResourceFile("bench.json", json.toUtf8()); }
    // Must be called once per test before any other helper. It writes the bench and the line
    // configuration, builds the window, and shortens the app run timer to 20 ms so timer-driven
    // work happens quickly.
    void open(const QString& bench, const QString& config = Config())
    {
        setBench(bench);
        station.addConfigFile("Line1.ini", config);
        w = station.makeWindow();
        // Start-up is still reported as not ended when the window comes back. An ASSERT inside a
        // void helper leaves only the helper, so the calling test carries on after a failure here.
        ASSERT_FALSE(w->StartupEnded());
        w->AppRunTimer->setInterval(20);
    }
    // Swaps the bench and runs the scan button's handler, returning its result. In the tests below
    // the result matches whether start is enabled: false with no disk, with mixed kinds, or when
    // an RDT error or a running RDT blocks the start.
    bool rescan(const QString& bench)
    {
        setBench(bench);
        return TAB_Mp::mp_btnscan_clicked(*w);
    }

    // Port widgets are found by object name, made of the prefix and the zero-based row;
    // label("mp_status_", 3) looks up "mp_status_3". findChild gives null for a missing name, and
    // the accessors below use the result unchecked.
    QLabel* label(const char* prefix, int port) const
    {
        return w->findChild<QLabel*>(QString::fromLatin1(prefix) + QString::number(port));
    }
    QString diskText(int port) const { return label("mp_diskinfo_", port)->text(); }
    QString title(int port) const { return label("mp_statetitle_", port)->text(); }
    QString status(int port) const { return label("mp_status_", port)->text(); }
    QString statusStyle(int port) const { return label("mp_status_", port)->styleSheet(); }
    QString option(int port) const { return label("mp_option_", port)->text(); }
    QProgressBar* progress(int port) const
    {
        return w->findChild<QProgressBar*>(QStringLiteral("mp_progressBar_%1").arg(port));
    }
    bool startEnabled() const { return w->widget<QPushButton>("mp_btnstart")->isEnabled(); }
    bool killEnabled() const { return w->widget<QPushButton>("mp_btnkillfw")->isEnabled(); }
    // Reads the global disk list rather than the widgets, so tests can compare what a row shows
    // with the record it was built from.
    const DISKINFO& disk(int port) const { return ProgramInfo.DiskList.DiskInfo[port]; }
    // A row counts as present when the first unit of its physical drive name is non-zero; zeroing
    // the whole DISKINFO, as one test does, makes the port absent.
    bool present(int port) const { return disk(port).PhysicalDrvName[0] != 0; }

    // Picks the combo entry by its item data, not by its text or position, and returns false when
    // no entry carries that state so the caller can ASSERT on it. Setting the index is what makes
    // the window switch its thread state.
    bool selectState(int state)
    {
        auto* states = w->widget<QComboBox>("mp_combostate");
        const int index = states->findData(state);
        if (index < 0)
            return false;
        states->setCurrentIndex(index);
        return true;
    }
    // Joins every .log file of the debug log folder in name order; a file that fails to open is
    // skipped, so a missing log shows up only as absent text.
    QString logText() const
    {
        QString text;
        QDir dir(station.path("Logs/Dbg_Log"));
        for (const QString& name : dir.entryList({"*.log"}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }
    // QIcon has no equality, so both icons are rendered at 20 by 20 and the images are compared
    // pixel for pixel.
    static bool sameIcon(const QIcon& a, const char* resource)
    {
        return a.pixmap(20, 20).toImage() == QIcon(QString::fromLatin1(resource)).pixmap(20, 20).toImage();
    }
};

TEST_F(Panel, StartupScanListsEveryDiskAndAScanSeesOneRemoved)
{
    QStringList disks;
    // Bench ports 1 to 8 fill rows 0 to 7.
    for (int i = 1; i <= 8; ++i)
        disks << Disk(QStringLiteral("s%1").arg(i), i, "ROM");
    open(Bench(disks.join(',')));
    ASSERT_TRUE(TAB_Mp::IsMpParameterInit(*w));

    for (int port = 0; port < 8; ++port) {
        ASSERT_TRUE(present(port)) << port;
        const DISKINFO& d = disk(port);
        // The first arg call fills %1 to %3 with model, firmware version and serial number, and
        // the second fills the remaining %4 with the size. The expectation is built from the
        // record itself, so this checks the layout rather than the bench's values.
        EXPECT_EQ(diskText(port), QStringLiteral("%1\n%2\n%3\n%4GB")
                                      .arg(Utf16Field(d.ModelName), Utf16Field(d.FWVersion), Utf16Field(d.DrvSN))
                                      .arg(d.iDiskSizeGB));
        EXPECT_EQ(d.iDiskSizeGB, 2u);
        EXPECT_EQ(title(port), "Recovery Disk");
        EXPECT_EQ(status(port), "");
        EXPECT_EQ(option(port), "");
        EXPECT_TRUE(progress(port)->isVisibleTo(w));
        EXPECT_EQ(progress(port)->value(), 0);
        // The tooltip shows the one-based port: row 0 reads "Port ID:1".
        EXPECT_EQ(w->listdisk[port]->toolTip(), QStringLiteral("Port ID:%1").arg(port + 1));
        EXPECT_TRUE(sameIcon(w->listdisk[port]->icon(), ":/Resource/fn_diskon.png"));
    }
    EXPECT_TRUE(startEnabled());
    EXPECT_TRUE(killEnabled());
    const QString log = logText();
    EXPECT_TRUE(log.contains("[TAB_Mp] ---------- Scan (0x7110)----------")) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("[TAB_Mp] [0] %1, QV7110 BootROM, ").arg(Utf16Field(disk(0).PhysicalDrvName))));
    EXPECT_TRUE(log.contains(QStringLiteral(", 2GB, SOC=0x7110, CmdType=0, Port=1")));

    // Dropping the last entry removes the disk on bench port 8, so row 7 must be cleared while row
    // 6 keeps its disk.
    disks.removeLast();
    EXPECT_TRUE(rescan(Bench(disks.join(','))));
    EXPECT_TRUE(present(6));
    EXPECT_FALSE(present(7));
    EXPECT_EQ(diskText(7), "");
    EXPECT_EQ(title(7), "");
    EXPECT_FALSE(progress(7)->isVisibleTo(w));
    EXPECT_EQ(w->listdisk[7]->toolTip(), "");
    EXPECT_TRUE(sameIcon(w->listdisk[7]->icon(), ":/Resource/fn_diskoff.png"));
}

TEST_F(Panel, BranchesOfTheRefresh)
{
    // An empty disks string gives a bench with no disks at all.
    open(Bench(""));
    // No disk: eight empty rows, nothing to start.
    EXPECT_FALSE(TAB_Mp::mp_btnscan_clicked(*w));
    for (int port = 0; port < 8; ++port) {
        EXPECT_EQ(diskText(port), "");
        EXPECT_FALSE(progress(port)->isVisibleTo(w));
    }
    EXPECT_FALSE(startEnabled());
    EXPECT_FALSE(killEnabled());

    // Two kinds at once: only recovery mode.
    EXPECT_FALSE(rescan(Bench(Disk("b1", 1, "ROM") + "," + Disk("b2", 2, "FTK"))));
    // With mixed kinds the same restriction note appears on every present row, not only on the odd
    // one.
    for (int port : {0, 1})
        EXPECT_EQ(option(port), "Recovery/RDT/FTK at the same time.\nOnly Support To Recovery Mode.");
    EXPECT_EQ(title(1), "FTK Disk");
    EXPECT_FALSE(startEnabled());
    // Kill stays enabled while any disk is present, even when start is refused; it is disabled
    // only in the empty case above.
    EXPECT_TRUE(killEnabled());

    // ROM and programmer disks are one kind.
    EXPECT_TRUE(rescan(Bench(Disk("c1", 1, "ROM") + "," + Disk("c2", 2, "PROGRAMMER"))));
    EXPECT_EQ(title(1), "Programmer Disk");
    EXPECT_TRUE(startEnabled());

    // A finished RDT passes; a production-information error shows at once and blocks the start.
    EXPECT_TRUE(rescan(Bench(Disk("d1", 1, "RDT"))));
    EXPECT_EQ(title(0), "RDT Disk");
    EXPECT_EQ(status(0), "RDT Finish PASS");
    // The finished-RDT style uses a 16 px font, unlike the 34 px styles of error verdicts further
    // down.
    EXPECT_EQ(statusStyle(0),
              "font:bold 16px 'Arial'; color:rgb(4, 159, 176); background-color:rgb(255, 255, 255);");
    EXPECT_TRUE(startEnabled());

    // Only the second disk carries the fault in its production information. The first still shows
    // its pass, yet that one bad disk is enough to block start for the whole panel.
    EXPECT_FALSE(rescan(Bench(Disk("e1", 1, "RDT") + "," +
                              Disk("e2", 2, "RDT",
                                   "\"faults\": [{\"mpinfo\": {\"opencarderrcode\": 68, \"aging_err_code\": 6}}]"))));
    EXPECT_EQ(status(0), "RDT Finish PASS");
    // The faulty record is shown as NG followed by a four-digit hex code, in the red error style,
    // with that code's error text in the note.
    EXPECT_EQ(status(1), "NG 0x0004");
    EXPECT_EQ(statusStyle(1), "font:bold 34px Arial;color:red;");
    EXPECT_EQ(title(1), "RDT Disk");
    EXPECT_TRUE(option(1).startsWith("<div style=color:'red'>"));
    EXPECT_TRUE(option(1).contains(GetErrorCodeString(0x0004)));
    EXPECT_FALSE(startEnabled());
    EXPECT_TRUE(killEnabled());
    const QString log = logText();
    EXPECT_TRUE(log.contains("[0] CheckMpInfoError Start"));
    // Each port's check logs its start, and a passing disk logs PASS with its flag value; the
    // failed port never logs PASS.
    EXPECT_TRUE(log.contains("[0] CheckMpInfoError PASS - flag 3"));
    EXPECT_TRUE(log.contains("[1] CheckMpInfoError Start"));
    EXPECT_FALSE(log.contains("[1] CheckMpInfoError PASS"));

    // An RDT still running blocks the start.
    EXPECT_FALSE(rescan(Bench(Disk("f1", 1, "RDT"), SlowRdt)));
    EXPECT_EQ(status(0), "RDT RUNNING ......");
    EXPECT_EQ(option(0), "<div style=color:#049FB0>RDT Running not support process start</div>");
    EXPECT_FALSE(startEnabled());
    EXPECT_TRUE(killEnabled());

    // Rows of a refresh start from scratch: statuses and styles of the last one are gone.
    EXPECT_TRUE(rescan(Bench(Disk("g1", 1, "FTK"))));
    // An FTK disk has no RDT status, so empty text and an empty stylesheet show that the previous
    // refresh's status and style were cleared rather than left behind.
    EXPECT_EQ(status(0), "");
    EXPECT_EQ(statusStyle(0), "");
    EXPECT_EQ(option(0), "");
}

TEST_F(Panel, RdtResultReportFollowsEveryRefreshOfAFinishedDisk)
{
    // With SlowRdt both RDT disks are still running at start-up, and RDT results are set to be
    // saved automatically.
    open(Bench(Disk("r1", 1, "RDT") + "," + Disk("r2", 2, "RDT"), SlowRdt), Config("autosave_rdt_result = 1"));
    // Both are still running: no report.
    EXPECT_FALSE(logText().contains("AutoSave RDT Result"));
    // The new bench puts a finished RDT disk on port 1 and a ROM disk on port 2.
    setBench(Bench(Disk("r3", 1, "RDT") + "," + Disk("r4", 2, "ROM")));
    TAB_Mp::mp_btnscan_clicked(*w);
    // A second refresh without a rescan. The count of two shows that a report is logged on every
    // refresh of a finished RDT disk, not once per disk.
    TAB_Mp::UiControl_UpdateDiskInfo(*w);
    EXPECT_EQ(logText().count("[TAB_Mp] [0] AutoSave RDT Result"), 2);
    // The ROM disk on row 1 never gets an RDT report.
    EXPECT_FALSE(logText().contains("[TAB_Mp] [1] AutoSave RDT Result"));
}

TEST_F(Panel, UnknownFirmwareBaseIsListedButNotCounted)
{
    // With barcodes forced, each counted disk's note reads "Serial No : " and BarcodeIndex names
    // the port whose field waits.
    station.setRegistry("bForceBarcode", 1);
    open(Bench(Disk("u1", 1, "ROM") + "," + Disk("u2", 2, "ROM")));
    // Setting the record's fw_base to 9 leaves row 0 present but without a title or a barcode
    // note, while row 1 is still labelled and asks for its serial.
    ProgramInfo.DiskList.DiskInfo[0].fw_base = 9;
    EXPECT_TRUE(TAB_Mp::UiControl_UpdateDiskInfo(*w));
    EXPECT_EQ(title(0), "");
    EXPECT_EQ(option(0), "");
    EXPECT_EQ(option(1), "Serial No : ");
    // BarcodeIndex follows the first present port, not the first counted one, so it stays 0
    // although row 0 asks for no serial.
    EXPECT_EQ(w->BarcodeIndex, 0);  // still the first present port

    // Zeroing the whole record removes the second disk. With only the unlabelled disk left, the
    // refresh returns false, both buttons disable and BarcodeIndex falls to -1.
    std::memset(&ProgramInfo.DiskList.DiskInfo[1], 0, sizeof(DISKINFO));
    EXPECT_FALSE(TAB_Mp::UiControl_UpdateDiskInfo(*w));
    EXPECT_FALSE(startEnabled());
    EXPECT_FALSE(killEnabled());
    EXPECT_EQ(w->BarcodeIndex, -1);
}

TEST_F(Panel, BarcodeFieldWaitsAtTheFirstPresentPort)
{
    // The user's port list puts the only disk on port 3.
    station.setRegistry("iFixPort", 1);
    // In fixed-port mode the user list maps rows to bench ports: index 3 holds 4, so bench port 4
    // appears at row 3, and no other entry matches the single bench port.
    station.setRegistry("userdef_port_list", "9,9,9,4,9,9,9,9");
    station.setRegistry("bForceBarcode", 1);
    open(Bench(Disk("p4", 4, "ROM")));
    ASSERT_TRUE(present(3));
    EXPECT_FALSE(present(0));
    EXPECT_EQ(title(3), "Recovery Disk");
    EXPECT_EQ(option(3), "Serial No : ");
    EXPECT_TRUE(startEnabled());
    EXPECT_EQ(w->BarcodeIndex, 3);
    auto* field = w->widget<QLineEdit>("mp_lineEdit_Barcode");
    EXPECT_TRUE(field->isVisibleTo(w));
    // The field sits on the port's note, 74 pixels in, centred on its height.
    field->setText("left over");
    TAB_Mp::UiControl_SetBarcodeIndex(*w, 3);
    EXPECT_EQ(field->text(), "");
    QLabel* note = label("mp_option_", 3);
    const QPoint at = note->mapTo(field->parentWidget(), QPoint(0, 0));
    // Worked example: a note 30 pixels high gives a y offset of (30 - 20) / 2 = 5, and x is the
    // note's left edge in the field's parent plus 74.
    EXPECT_EQ(field->pos(), QPoint(at.x() + 74, at.y() + (note->height() - 20) / 2));
    EXPECT_TRUE(field->validator() != nullptr);
    // The field has a validator attached, and input methods are turned off.
    EXPECT_FALSE(field->testAttribute(Qt::WA_InputMethodEnabled));

    // Barcodes typed before a refresh are dropped, unless they came through Auto.dat.
    TAB_Mp::State* s = TAB_Mp::GetState(*w);
    // The barcode held in the panel's state for row 3; an ordinary refresh clears it.
    s->Barcode[3] = "ABC";
    TAB_Mp::UiControl_UpdateDiskInfo(*w);
    EXPECT_EQ(s->Barcode[3], "");
    // AutoMode_BarcodeState set to 1 keeps barcodes across a refresh and hides the field;
    // BarcodeIndex falls to -1.
    ProgramInfo.AutoMode_BarcodeState = 1;
    s->Barcode[3] = "ABC";
    TAB_Mp::UiControl_UpdateDiskInfo(*w);
    EXPECT_EQ(s->Barcode[3], "ABC");
    EXPECT_EQ(w->BarcodeIndex, -1);  // barcodes come from Auto.dat: no field
    EXPECT_FALSE(field->isVisibleTo(w));
    // ProgramInfo is global, so the value is set back to -1 before the remaining checks and later
    // tests.
    ProgramInfo.AutoMode_BarcodeState = -1;

    // Unticking the box refreshes the panel without barcodes.
    auto* box = w->widget<QCheckBox>("mp_checkBox_ForceBarcode");
    // The box starts ticked because the registry forces barcodes; one click unticks it, which
    // refreshes the panel.
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(option(3), "");
    EXPECT_EQ(w->BarcodeIndex, -1);
    EXPECT_FALSE(field->isVisibleTo(w));
    EXPECT_FALSE(TAB_Mp::CheckNeedBarcode(*w));
}

TEST_F(Panel, BinLevelStateShowsEachDisksBin)
{
    // The FTK disk reports five grown defects, the ROM disk sits in its boot ROM, and the
    // programmer disk is of the same kind as the ROM disk.
    open(Bench(Disk("l1", 1, "FTK", "\"grown_defects\": 5") + "," + Disk("l2", 2, "ROM") + "," +
               Disk("l3", 3, "PROGRAMMER")),
         Config("op_fix_production = 67", "[BinLevel]\r\nbingroup = 3\r\nbin1 = 10\r\nbin2 = 100\r\nbin3 = 100000\r\n"));
    // Kill is checked before the state switch so the check after it shows the switch leaves kill
    // alone.
    EXPECT_TRUE(killEnabled());
    ASSERT_TRUE(selectState(STATE::BinLevel));
    EXPECT_EQ(ProgramInfo.Thread_State, int(STATE::BinLevel));
    EXPECT_FALSE(startEnabled());
    EXPECT_TRUE(killEnabled());  // kept as it was

    // Recomputes each disk's bin through the same library reads and verdict helpers, so the test
    // checks that the panel shows the helper's name, note and colour rather than fixed values. The
    // grown-defect list is filled only for FTK disks and stays zeroed otherwise.
    auto expected = [&](int port) {
        MIDMPINFO info{};
        midGetMpInfo(port, Utf16Field(disk(port).PhysicalDrvName), ProgramInfo.ProjectCode, info, nullptr);
        MPGROWNDEFECTLIST grown{};
        const bool ftk = disk(port).fw_base == FWBASE::FTK;
        if (ftk)
            midGetGrownDefect(port, Utf16Field(disk(port).PhysicalDrvName), nullptr, grown);
        return BinLevelVerdict(BinLevelTotal(info, ftk, &grown), ProgramInfo.iBinGroup, ProgramInfo.vBinValue);
    };
    // Rows 0 (FTK) and 2 (programmer) have production information; row 1, the ROM disk, is checked
    // separately below.
    for (int port : {0, 2}) {
        const BinVerdict bin = expected(port);
        EXPECT_EQ(status(port), bin.name);
        EXPECT_EQ(option(port), bin.note);
        // The bin colour becomes the status background; for example a colour of (255, 0, 0) gives
        // "background-color:rgb(255,0,0);", the same form as the FAIL style below.
        EXPECT_EQ(statusStyle(port),
                  QStringLiteral("font:bold 34px Arial;color:rgb(100,100,100);background-color:rgb(%1,%2,%3);")
                      .arg(bin.colour.red())
                      .arg(bin.colour.green())
                      .arg(bin.colour.blue()));
    }
    EXPECT_TRUE(option(0).startsWith("Total Defect "));
    // A disk in its boot ROM has no production information.
    EXPECT_EQ(status(1), "FAIL");
    EXPECT_EQ(option(1), "Get Total Defect Fail");
    EXPECT_EQ(statusStyle(1), "font:bold 34px Arial;color:rgb(100,100,100);background-color:rgb(255,0,0);");
}

TEST_F(Panel, QcStateJudgesEveryDiskAtOnce)
{
    // With modelname = [Auto], the second disk's model, which contains markup, is compared against
    // the model_name value; the other QC fields are left blank.
    open(Bench(Disk("q1", 1, "FTK") + "," + Disk("q2", 2, "FTK", "\"model\": \"Other <b>Model</b>\"")),
         Config("op_fix_production = 35\r\nmodel_name = Zentrova NVMe SSD",
                "[QCSetting]\r\nmodelname = [Auto]\r\nfwversion = \r\nidisksizegb = \r\nvid = \r\nssvid = \r\n"));
    ASSERT_TRUE(selectState(STATE::QCCheck));
    EXPECT_EQ(ProgramInfo.Thread_State, int(STATE::QCCheck));
    TAB_Mp::State* s = TAB_Mp::GetState(*w);
    EXPECT_EQ(status(0), "PASS");
    EXPECT_EQ(title(0), "FTK Disk");
    // ThreadResult keeps each port's numeric verdict: SUCCESS for the pass, QC_CHECK_ERR for the
    // mismatch, shown as NG 0x4004.
    EXPECT_EQ(s->ThreadResult[0].load(), int(MPSTATUS::SUCCESS));
    EXPECT_EQ(status(1), "NG 0x4004");
    EXPECT_EQ(s->ThreadResult[1].load(), int(MPSTATUS::QC_CHECK_ERR));
    EXPECT_EQ(s->QCResult[1], "Model Name(Other <b>Model</b>) not match Config Setting(Zentrova NVMe SSD)");
    // A failed QC also writes "Err" into that port's barcode slot.
    EXPECT_EQ(s->Barcode[1], "Err");
    // The mismatch reaches the error text, as characters.
    EXPECT_TRUE(option(1).contains("Model Name(Other &lt;b&gt;Model&lt;/b&gt;)")) << qPrintable(option(1));
    EXPECT_FALSE(startEnabled());

    // With barcodes forced the passing disk waits for its barcode instead.
    w->widget<QCheckBox>("mp_checkBox_ForceBarcode")->click();
    // The passing disk's PASS is cleared while its barcode field waits at row 0; the failed disk
    // keeps its NG verdict, and start stays disabled.
    EXPECT_EQ(status(0), "");
    EXPECT_EQ(status(1), "NG 0x4004");
    EXPECT_EQ(w->BarcodeIndex, 0);
    EXPECT_FALSE(startEnabled());
}

TEST_F(Panel, QcStateWritesOneReportPerJudgedDisk)
{
    // The [SN] part of log_mpfilename becomes each disk's serial number: a serial S gives
    // Logs/QC/S.txt. The doubled backslash in C++ puts a single one in the file.
    open(Bench(Disk("q1", 1, "FTK") + "," + Disk("q2", 2, "FTK", "\"model\": \"Other\"")),
         Config("op_fix_production = 35\r\nmodel_name = Zentrova NVMe SSD\r\nautosave_mp_report = 5\r\n"
                "log_mpfilename = QC\\[SN].txt",
                "[QCSetting]\r\nmodelname = [Auto]\r\nfwversion = \r\nidisksizegb = \r\nvid = \r\nssvid = \r\n"));
    ASSERT_TRUE(selectState(STATE::QCCheck));
    // The QC check reports the serial number read from each disk, under the log folder.
    ASSERT_TRUE(MpReportQueue::WaitIdle(30000));
    for (int port = 0; port < 2; ++port) {
        const QString sn = Utf16Field(disk(port).DrvSN);
        ASSERT_FALSE(sn.isEmpty());
        QFile report(station.path("Logs/QC/" + sn + ".txt"));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << qPrintable(report.fileName());
        const QByteArray text = report.readAll();
        // Each report line is a label padded to a fixed column, then the value and CRLF; the file
        // opens with the serial number and closes with the state line.
        EXPECT_TRUE(text.startsWith("SN:                     " + sn.toLatin1() + "\r\n"));
        EXPECT_TRUE(text.contains(port == 0 ? "Result:                 PASS\r\n" : "Result:                 FAIL\r\n"));
        EXPECT_TRUE(text.contains("Port:                   " + QByteArray::number(port) + "\r\n"));
        EXPECT_TRUE(text.endsWith("State:                  QC Check\r\n"));
    }
}

TEST_F(Panel, QcRunTableListsOnlyTheDisksOfThisPass)
{
    const QString three = Disk("q1", 1, "FTK") + "," + Disk("q2", 2, "FTK") + "," + Disk("q3", 3, "FTK");
    // A fixed file name puts every disk of a pass into one table file instead of one file per
    // serial.
    open(Bench(three), Config("op_fix_production = 35\r\nmodel_name = Zentrova NVMe SSD\r\nautosave_mp_report = 10\r\n"
                              "log_mpfilename = QC\\table.txt",
                              "[QCSetting]\r\nmodelname = [Auto]\r\nfwversion = \r\nidisksizegb = \r\nvid = \r\nssvid = \r\n"));
    // Waits for the queue, reads the table, splits on CRLF without empty lines and drops the
    // header, so the size is the number of disk rows. EXPECT is used because gtest's ASSERT cannot
    // appear in a lambda that returns a value.
    auto rows = [&] {
        EXPECT_TRUE(MpReportQueue::WaitIdle(30000));  // the QC pass hands its reports over
        QFile table(station.path("Logs/QC/table.txt"));
        EXPECT_TRUE(table.open(QIODevice::ReadOnly)) << qPrintable(table.fileName());
        QStringList lines = QString::fromLocal8Bit(table.readAll()).split("\r\n", Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst();  // the header
        return lines;
    };
    ASSERT_TRUE(selectState(STATE::QCCheck));
    ASSERT_EQ(rows().size(), 3);

    // Two disks gone: the next pass's table has the one left, not two blank rows of the last pass.
    ASSERT_FALSE(rescan(Bench(Disk("q2", 2, "FTK"))));
    // The row holding the remaining disk is searched for, and the loop fails if a second present
    // row turns up.
    int slot = -1;
    for (int port = 0; port < MaxPorts; ++port)
        if (present(port)) {
            ASSERT_EQ(slot, -1) << "one disk is left";
            slot = port;
        }
    ASSERT_GE(slot, 0);
    const QStringList after = rows();
    ASSERT_EQ(after.size(), 1) << qPrintable(after.join('\n'));
    // A row starts with the port padded before a comma, e.g. "1   , ", and ends with the code and
    // result, here 0x0000 and PASS.
    EXPECT_TRUE(after[0].startsWith(QStringLiteral("%1   , ").arg(slot))) << qPrintable(after[0]);
    EXPECT_TRUE(after[0].endsWith(", 0x0000  , PASS")) << qPrintable(after[0]);

    // An earlier production run's results do not reach a later pass either.
    TAB_Mp::State* s = TAB_Mp::GetState(*w);
    // Plants a stale result in every port, as if a production run had left it. After the rescan
    // each absent port must read NO_ITEM again, and the table still has one row.
    for (int port = 0; port < MaxPorts; ++port)
        s->ThreadResult[port].store(MPSTATUS::MID_DOWNLOAD);
    // The single disk now sits on bench port 5.
    ASSERT_FALSE(rescan(Bench(Disk("q3", 5, "FTK"))));
    EXPECT_EQ(rows().size(), 1);
    for (int port = 0; port < MaxPorts; ++port)
        if (!present(port)) {
            EXPECT_EQ(s->ThreadResult[port].load(), int(MPSTATUS::NO_ITEM)) << port;
        }
}

TEST_F(Panel, DisplayResultFillsTheErrorText)
{
    // The error texts carry placeholders that the panel fills from the disk record and the
    // production configuration; the 0x4005 entry also holds markup so the escaping can be checked.
    station.addResourceFile("ErrCodeList.ini",
                            "[ErrorCodeString]\r\n"
                            "0xEE03 = TH _OVERALL_BADTH size _DISKSIZETH op _CFG_FTKOP\r\n"
                            "0x4005 = cfg _CFG_DISKSIZE nand _NANDSIZE <x>\r\n"
                            "0x4412 = module _CFG_STORAGE_MODULE\r\n"
                            "0x4004 = qc _QCResult\r\n");
    open(Bench(Disk("x1", 1, "ROM")));
    DISKINFO& d = ProgramInfo.DiskList.DiskInfo[0];
    // The values are distinct so each substitution can be seen: 115 fills _OVERALL_BADTH, 480
    // _DISKSIZETH, 512 _NANDSIZE and 960 _CFG_DISKSIZE.
    d.MpInfo.overall_BadTH = 115;
    d.MpInfo.disk_sizeTH = 480;
    d.MpInfo.fullcap_ssdsize = 512;
    w->ProductConfig.disk_size = 960;
    const QString red = QStringLiteral("<div style=color:'red'>");

    // Each case sets ftk_op and storage_module before the call and gives the red text it expects.
    struct {
        int code;
        int ftkOp;
        int module;
        QString text;
    } cases[] = {
        {0xEE03, 75, 0, "TH 115 size 480 op 7.5"},
        {0xEE03, 120, 0, "TH 115 size 480 op 12.0"},
        {0xEE03, 5, 0, "TH 115 size 480 op 0.5"},
        {0x4005, 0, 0, "cfg 960 nand 512 &lt;x&gt;"},
        {0x4412, 0, 0, "module Normal Module"},
        {0x4412, 0, 1, "module PSSD Module"},
        {0x4412, 0, 2, "module CFX Module"},
        {0x4412, 0, 7, "module _CFG_STORAGE_MODULE"},
        {0x4001, 0, 0, "ErrorCode"},  // no text in the list
    };
    // Worked values: ftk_op is shown in tenths, so 75 gives 7.5, 120 gives 12.0 and 5 gives 0.5.
    // Module 0, 1 and 2 give the Normal, PSSD and CFX names, 7 leaves the placeholder as written,
    // and a code without an entry shows "ErrorCode".
    for (const auto& c : cases) {
        w->ProductConfig.ftk_op = c.ftkOp;
        w->ProductConfig.storage_module = c.module;
        // The note's line break becomes <BR> and its markup is escaped; the red block with the
        // filled error text follows it.
        TAB_Mp::UiControl_DisplayResult(*w, 0, "T", c.code, "line1\n<b>bold</b>");
        EXPECT_EQ(title(0), "T");
        EXPECT_EQ(status(0), QStringLiteral("NG ") + StatusHex(c.code));
        // The status is "NG " followed by the code through StatusHex.
        EXPECT_EQ(option(0), "line1<BR>&lt;b&gt;bold&lt;/b&gt;" + red + c.text + "</div>");
    }
    // _QCResult takes the port's QCResult, escaped like the rest. Without a note argument the
    // option holds only the red block.
    TAB_Mp::GetState(*w)->QCResult[0] = "Model Name(<A>) not match Config Setting(B)";
    TAB_Mp::UiControl_DisplayResult(*w, 0, "T", 0x4004);
    EXPECT_EQ(option(0), red + "qc Model Name(&lt;A&gt;) not match Config Setting(B)</div>");

    // SUCCESS shows PASS in green with just the escaped note and no red block.
    TAB_Mp::UiControl_DisplayResult(*w, 0, "Pass title", MPSTATUS::SUCCESS, "a>b");
    EXPECT_EQ(status(0), "PASS");
    EXPECT_EQ(statusStyle(0), "font:bold 34px Arial;color:rgb(0,200,0);");
    EXPECT_EQ(option(0), "a&gt;b");
    // Without a tag the escaped note would be taken for plain text and show "&gt;" itself.
    EXPECT_EQ(label("mp_option_", 0)->textFormat(), Qt::RichText);
    // NO_ITEM changes the title only: status and note stay as the previous call left them, and the
    // note argument is not used.
    TAB_Mp::UiControl_DisplayResult(*w, 0, "Nothing", MPSTATUS::NO_ITEM, "ignored");
    EXPECT_EQ(title(0), "Nothing");
    EXPECT_EQ(status(0), "PASS");
    EXPECT_EQ(option(0), "a&gt;b");
    // Ports outside the panel are ignored.
    TAB_Mp::UiControl_DisplayResult(*w, 8, "x", 1);
    TAB_Mp::UiControl_DisplayResult(*w, -1, "x", 1);
    // The next refresh brings back the plain notes with their line breaks.
    TAB_Mp::UiControl_UpdateDiskInfo(*w);
    // The refresh also puts the note label back to AutoText.
    EXPECT_EQ(label("mp_option_", 0)->textFormat(), Qt::AutoText);
}

// The verdict's style names Arial; a Debian machine draws it in a wider font. Every verdict code
// stays whole at the default window size, and the row's parts still fit the panel side by side.
TEST_F(Panel, VerdictsAreReadableWhateverFontDrawsThem)
{
    open(Bench(Disk("v1", 1, "FTK")));
    ASSERT_EQ(w->size(), QSize(1024, 700));
    // The layout widget holding the port rows is the area that every row part must fit inside.
    QWidget* area = w->widget<QWidget>("verticalLayoutWidget_10");
    // Each round paints all eight rows with one sample code, including SUCCESS, before anything is
    // measured.
    for (int code : {0x3003, 0x4001, 0xEE03, 0xDDDD, 0x8888, int(MPSTATUS::SUCCESS)}) {
        for (int port = 0; port < 8; ++port)
            TAB_Mp::UiControl_DisplayResult(*w, port, "FT2-FTK Open Card", code, "note");
        // Lets the layouts settle so the widths reflect the new texts.
        QApplication::processEvents();
        for (int port = 0; port < 8; ++port) {
            QLabel* verdict = label("mp_status_", port);
            SCOPED_TRACE(qPrintable(QStringLiteral("port %1: %2").arg(port).arg(verdict->text())));
            verdict->ensurePolished();
            // The status label is at least as wide as its size hint, so the verdict text is not
            // cut off.
            EXPECT_GE(verdict->width(), verdict->sizeHint().width());
            // The verdict, the captions, the disk's values and the note side by side, in the panel.
            int right = 0;
            for (const char* part : {"mp_status_", "mp_diskinfo_title_", "mp_diskinfo_", "mp_option_"}) {
                QLabel* l = label(part, port);
                const QRect r(l->mapTo(area, QPoint(0, 0)), l->size());
                EXPECT_GE(r.left(), right) << part;
                EXPECT_LE(r.right(), area->width() - 1) << part;
                right = r.right() + 1;
            }
            // The note keeps at least 250 pixels, whatever the verdict's width.
            EXPECT_GE(label("mp_option_", port)->width(), 250);
        }
    }
}

TEST_F(Panel, TextsFromTheDiskAreShownAsCharacters)
{
    // Seventy characters overflow the 64-unit serial field. The model is "<i>", 60 letters and
    // "</i>", 67 characters in all, so it also overflows.
    const QString longSerial = QString(70, QLatin1Char('S'));
    const QString model = "<i>" + QString(60, QLatin1Char('M')) + "</i>";
    open(Bench(Disk("t1", 1, "FTK", QStringLiteral("\"serial\": \"%1\", \"model\": \"%2\"").arg(longSerial, model))));
    // The serial number fills its 64 units without a terminator: it is read to the field's end.
    EXPECT_EQ(Utf16Field(disk(0).DrvSN), QString(64, QLatin1Char('S')));
    const QStringList lines = diskText(0).split('\n');
    ASSERT_EQ(lines.size(), 4);
    // left(64) cuts the model after "<i>", the 60 letters and one "<", and that cut text is what
    // the first line shows.
    EXPECT_EQ(lines[0], model.left(64));
    EXPECT_EQ(lines[2], QString(64, QLatin1Char('S')));
    // Plain text format keeps the tags visible as characters instead of applying them.
    EXPECT_EQ(label("mp_diskinfo_", 0)->textFormat(), Qt::PlainText);
}

// ---- the disk-result job ----

TEST_F(Panel, SelectingADiskReadsItIntoResultData)
{
    // Flash-map names are keyed by channel and CE; the disk on bench port 4 populates CE1 and CE3
    // on channels 0 and 1.
    station.addFile("FW/flashmap.ini", "[flashmap]\r\nch0_ce1=North\r\nch1_ce3=South\r\n");
    open(Bench(Disk("k1", 1, "ROM") + "," + Disk("k2", 2, "ROM") + "," + Disk("k3", 3, "ROM") + "," +
               Disk("k4", 4, "FTK",
                    "\"grown_defects\": 5, \"geometry\": {\"populated\": [\"CH0_CE1\", \"CH0_CE3\", \"CH1_CE1\", "
                    "\"CH1_CE3\"]}") +
               "," + Disk("k5", 5, "RDT")));
    ASSERT_TRUE(present(3));
    // Clicking a port button switches to the info tab, records the disk id and runs the read job
    // under the wait dialog, whose text ends at 100%.
    w->listdisk[3]->click();
    EXPECT_EQ(w->widget<QTabWidget>("tabWidget")->currentWidget(), w->widget<QWidget>("tab_info"));
    EXPECT_EQ(ProgramInfo.iDiskId, 3);
    EXPECT_EQ(dlg_wait::waitMsg(), "Wait disk response data ... (100%)");
    EXPECT_EQ(Utf16Field(ResultData.diskinfo.DrvSN), Utf16Field(disk(3).DrvSN));
    EXPECT_EQ(ResultData.mpinfo.signature, 0x5A);
    EXPECT_EQ(ResultData.grownDefectList.Count, 5);
    EXPECT_EQ(ResultData.ProductConfig.SocID, int32_t(disk(3).SocID));
    EXPECT_TRUE(ResultData.PhyName.Loaded);
    // For this disk CEmap lists the populated CE numbers 1 and 3, and CEmap_flag is 1.
    EXPECT_EQ(ResultData.CEmap[0], 1);
    EXPECT_EQ(ResultData.CEmap[1], 3);
    EXPECT_EQ(ResultData.CEmap_flag, 1);
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "North");
    EXPECT_EQ(GetPhyNandInfo(1, 1).name, "South");
    EXPECT_EQ(GetPhyNandInfo(1, 1).ceText, "3 / 1");

    // Another disk of another population while the names are current: its own maps, the names
    // already read.
    station.addFile("FW/flashmap.ini", "[flashmap]\r\nch0_ce1=Renamed\r\n");
    w->listdisk[4]->click();
    EXPECT_EQ(Utf16Field(ResultData.diskinfo.DrvSN), Utf16Field(disk(4).DrvSN));
    EXPECT_EQ(ResultData.CEmap[0], 0);
    EXPECT_EQ(ResultData.CEmap_flag, 0);
    EXPECT_EQ(GetPhyNandInfo(0, 1).ceText, "  1  ");
    // The name still reads "North" although the file now says "Renamed": names already loaded stay
    // in use while they are current.
    EXPECT_EQ(GetPhyNandInfo(0, 1).name, "North");
    w->listdisk[3]->click();
    EXPECT_EQ(ResultData.CEmap[1], 3);
    EXPECT_EQ(GetPhyNandInfo(1, 1).ceText, "3 / 1");
    // After the names go stale the next read reads them again.
    InvalidatePhysicalMap();
    w->listdisk[4]->click();
    EXPECT_EQ(ResultData.CEmap[0], 0);
    EXPECT_EQ(GetPhyNandInfo(0, 1).name, "Renamed");
    // No message box appeared during any of these reads.
    EXPECT_TRUE(station.boxes().isEmpty());
}

TEST_F(Panel, ProgressTextsWhileTheDiskIsRead)
{
    // Each read takes a quarter second of real time, long enough for the recorder to catch the
    // intermediate texts.
    const QString slowReads = QStringLiteral(
        "\"time_scale\": 1, \"timing\": {\"scan\": 0, \"download\": 0, \"reenumerate\": 0, \"power_cycle\": 0,"
        " \"recovery\": 0, \"command\": 0, \"read\": 0.25, \"rdt\": 0}");
    open(Bench(Disk("w1", 1, "FTK"), slowReads));
    // The recorder collects every wait text shown while the click runs, and stop ends the
    // collection before the checks.
    WaitTextRecorder recorder(*w);
    w->listdisk[0]->click();
    recorder.stop();
    const QStringList& seen = recorder.texts();
    const QString base = "Wait disk response data ...";
    EXPECT_TRUE(seen.contains(base + " ( 60%)")) << qPrintable(seen.join('|'));
    // Every text shown is one of the job's, in rising order.
    const QStringList steps = {base, base + " ( 10%)", base + " ( 20%)", base + " ( 40%)",
                               base + " ( 60%)", base + " ( 80%)", base + " (100%)"};
    // Worked example: base, " ( 20%)", " ( 60%)", " (100%)" give indices 0, 2, 4, 6 and pass. A
    // repeated text, or one outside steps (index -1), is not above the last index and fails.
    int last = -1;
    for (const QString& text : seen) {
        const int at = steps.indexOf(text);
        EXPECT_GT(at, last) << qPrintable(text);
        last = at;
    }
    // A result of 1 means the dialog closed normally.
    EXPECT_EQ(w->waitdlg->result(), 1);
}

TEST_F(Panel, DiskThatVanishedBeforeItsReadGivesEmptyRecords)
{
    // With this fault the disk vanishes once a power control call is made.
    open(Bench(Disk("v1", 1, "FTK", "\"faults\": [{\"vanish\": \"PowerCtrl\"}]")));
    ASSERT_TRUE(present(0));
    // The power cycle itself returns 0, but the disk is gone from then on.
    ASSERT_EQ(midPowerCtrl(0, Utf16Field(disk(0).PhysicalDrvName), POWER_CTRL::POWER_OFFON), 0);
    // A stale size is planted so the test can show that the read clears the record instead of
    // leaving an earlier disk's values.
    ResultData.diskinfo.iDiskSizeGB = 99;  // left from an earlier disk
    w->listdisk[0]->click();
    EXPECT_EQ(dlg_wait::waitMsg(), "Wait disk response data ... (100%)");
    EXPECT_EQ(ResultData.diskinfo.PhysicalDrvName[0], 0);
    EXPECT_EQ(ResultData.diskinfo.iDiskSizeGB, 0u);
    EXPECT_EQ(ResultData.grownDefectList.Count, 0);

    // A port without any disk reads nothing either, and its dialog closes as usual.
    w->listdisk[5]->click();
    EXPECT_EQ(w->waitdlg->result(), 1);
    EXPECT_EQ(dlg_wait::waitMsg(), "Wait disk response data ... (100%)");
    EXPECT_TRUE(station.boxes().isEmpty());
}

// A raw production-information record every disk out of its boot ROM reports from now on.
void OverrideMpInfo(StationFixture& station, const MIDMPINFO& info)
{
    // Dumps the record byte by byte as two-digit lower-case hex, separated by spaces, with a
    // newline after every sixteenth byte; a byte of 10 becomes "0a".
    QByteArray hex;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    for (size_t i = 0; i < sizeof(info); ++i)
        hex += QByteArray::number(bytes[i], 16).rightJustified(2, '0') + ((i % 16 == 15) ? "\n" : " ");
    station.addFile("mpinfo.hex", hex);
    // Points the debug production-information path at the dump and reinitialises the library; the
    // ASSERT leaves only this helper on failure.
    ProgramInfo.DbgMpinfo = station.path("mpinfo.hex");
    ASSERT_TRUE(midinitial());
}

TEST_F(Panel, ImplausibleProductionInformationStaysInsideTheRecords)
{
    open(Bench(Disk("m1", 1, "RDT") + "," + Disk("m2", 2, "RDT")), Config("op_fix_production = 67"));
    struct {
        int chcnts, cecnts, luncnts, maxCH, maxCE;
    } cases[] = {{200, 4, 1, 20, 8}, {0, 4, 1, 8, 4}, {4, 200, 1, 255, 255}, {4, 4, 0, 64, 1}, {4, 4, 200, 8, 8}};
    for (const auto& c : cases) {
        MIDMPINFO info{};
        info.signature = 0x5A;
        info.flags = 3;
        info.chcnts = uint8_t(c.chcnts);
        info.cecnts = uint8_t(c.cecnts);
        info.luncnts = uint8_t(c.luncnts);
        info.maxCH = uint8_t(c.maxCH);
        info.maxCE = uint8_t(c.maxCE);
        // Every device id byte gets the same non-zero value.
        std::memset(info.nand_devids, 0x2C, sizeof(info.nand_devids));
        OverrideMpInfo(station, info);
        // Makes sure names loaded for the previous case cannot serve this one.
        InvalidatePhysicalMap();

        // The record reaches the disk list unchanged: chcnts reads back as set, and the RDT still
        // shows a pass.
        EXPECT_TRUE(rescan(Bench(Disk("m1", 1, "RDT") + "," + Disk("m2", 2, "RDT")))) << c.chcnts;
        EXPECT_EQ(disk(0).MpInfo.chcnts, c.chcnts);
        EXPECT_EQ(status(0), "RDT Finish PASS");

        w->listdisk[1]->click();
        EXPECT_EQ(ResultData.mpinfo.maxCH, c.maxCH);
        // For such a record no names are loaded; every grid position reads "-", and every physical
        // channel stays within 255.
        EXPECT_FALSE(ResultData.PhyName.Loaded);  // names are not read for such a disk
        for (int ich = 0; ich < 16; ++ich)
            for (int ice = 0; ice < 16; ++ice) {
                const PhyNandInfo p = GetPhyNandInfo(ich, ice);
                EXPECT_EQ(p.name, "-");
                EXPECT_LE(p.phyCh, 255);
            }
        // Returns to the production tab before the state is switched.
        w->widget<QTabWidget>("tabWidget")->setCurrentWidget(w->widget<QWidget>("tab_mp"));

        ASSERT_TRUE(selectState(STATE::BinLevel));
        EXPECT_EQ(status(1), "FAIL");
        // Back to Auto so the next case's rescan runs in the default state.
        ASSERT_TRUE(selectState(STATE::Auto));
    }
}

TEST_F(Panel, HangingDiskReadIsGivenUpAndItsLateResultsDiscarded)
{
    // Every read takes 0.3 s of wall-clock time: the whole job about 2 s.
    const QString slowReads = QStringLiteral(
        "\"time_scale\": 1, \"timing\": {\"scan\": 0, \"download\": 0, \"reenumerate\": 0, \"power_cycle\": 0,"
        " \"recovery\": 0, \"command\": 0, \"read\": 0.3, \"rdt\": 0}");
    open(Bench(Disk("h1", 1, "FTK") + "," + Disk("h2", 2, "FTK"), slowReads));
    ASSERT_TRUE(present(1));
    // A 300 ms limit is far below the job's roughly two seconds, so the job is given up.
    dlg_wait::setJobTimeLimit(300);
    ResultData.diskinfo.iDiskSizeGB = 77;
    w->listdisk[1]->click();
    dlg_wait* first = w->waitdlg;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->jobAbandoned());
    // result 0 marks the abandoned dialog, and exactly one Critical message box is shown for it.
    EXPECT_EQ(first->result(), 0);
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(station.boxes()[0].icon, QMessageBox::Critical);
    // The second button ("2"): the message names the port as the button shows it.
    EXPECT_EQ(w->listdisk[1]->text(), "2");
    EXPECT_TRUE(station.boxes()[0].text.startsWith("Port 2 did not answer within 1 second."))
        << qPrintable(station.boxes()[0].text);
    // The planted 77 is cleared, so nothing of the abandoned read is left in ResultData.
    EXPECT_EQ(ResultData.diskinfo.iDiskSizeGB, 0u);
    // The worker still holds port 1 after the dialog has closed.
    EXPECT_TRUE(dlg_wait::portJobRunning(1));

    // A new request while the old one is still with the library reads nothing from the port.
    dlg_wait::setJobTimeLimit(60000);
    w->listdisk[1]->click();
    EXPECT_FALSE(w->waitdlg->jobAbandoned());
    EXPECT_EQ(w->waitdlg->result(), 1);
    EXPECT_EQ(ResultData.diskinfo.PhysicalDrvName[0], 0);
    EXPECT_TRUE(logText().contains("[1] Wait Disk Result: an earlier request to this port has not returned"));

    // What the abandoned job still publishes counts for nothing.
    const QString before = dlg_wait::waitMsg();
    EXPECT_TRUE(station.waitFor([] { return !dlg_wait::portJobRunning(1); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(dlg_wait::finishjob.load(), 0);
    EXPECT_EQ(dlg_wait::waitMsg(), before);
    EXPECT_EQ(ResultData.diskinfo.PhysicalDrvName[0], 0);

    // Once it has returned the port answers normally again.
    w->listdisk[1]->click();
    EXPECT_EQ(w->waitdlg->result(), 1);
    EXPECT_EQ(Utf16Field(ResultData.diskinfo.DrvSN), Utf16Field(disk(1).DrvSN));
    EXPECT_EQ(station.boxes().size(), 1);
}

TEST_F(Panel, HangingScanIsGivenUp)
{
    open(Bench(Disk("n1", 1, "ROM")));
    ASSERT_TRUE(present(0));
    // A 200 ms limit for the scan.
    dlg_wait::setJobTimeLimit(200);
    // The scan alone takes one second of real time at time scale 1, well past the limit.
    setBench(Bench(Disk("n1", 1, "ROM"),
                   "\"time_scale\": 1, \"timing\": {\"scan\": 1, \"download\": 0, \"reenumerate\": 0, "
                   "\"power_cycle\": 0, \"recovery\": 0, \"command\": 0, \"read\": 0, \"rdt\": 0}"));
    EXPECT_FALSE(TAB_Mp::mp_btnscan_clicked(*w));
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_TRUE(station.boxes()[0].text.startsWith("The disk scan did not finish within 1 second."));
    // The panel empties when the scan is given up, which disables start.
    EXPECT_FALSE(present(0));
    EXPECT_FALSE(startEnabled());
    // The abandoned scan's list never reaches the station.
    EXPECT_TRUE(station.waitFor([] { return !dlg_wait::portJobRunning(-1); }, 10000));
    QApplication::processEvents();
    EXPECT_FALSE(present(0));
}

// ---- the flash-map dialog from the RDT results tab ----

TEST_F(Panel, EngineerSavesANameInTheFlashMapDialog)
{
    // The engineer user level is the one under which this test saves a name.
    station.setRegistry("iUserLevel", int(USER::Engineer));
    open(Bench(Disk("fm1", 1, "FTK")));
    // Marked as loaded so the test can show that saving drops the loaded names.
    ResultData.PhyName.Loaded = true;
    QString seen;
    // The dialog runs modally inside the click handler, so its handling is queued on a zero-delay
    // timer that runs inside the dialog's event loop. It waits for the dialog, records the row
    // count, types a name in row 1, column 1 and presses OK; if no dialog appears it returns and
    // the checks below fail.
    QTimer::singleShot(0, [&] {
        station.waitFor([] { return qobject_cast<dlg_flashmap*>(QApplication::activeModalWidget()) != nullptr; });
        auto* dialog = qobject_cast<dlg_flashmap*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* table = dialog->findChild<QTableWidget*>("dlg_flashmap_table");
        seen = QString::number(table->rowCount());
        qobject_cast<QLineEdit*>(table->cellWidget(1, 1))->setText("Die 1");
        dialog->findChild<QPushButton*>("dlg_flashmap_btnOK")->click();
    });
    w->on_result_btnflashmap_clicked();
    EXPECT_EQ(seen, "16");
    // Row 1 is saved under CH0_CE1, and an untouched position such as CH3_CE3 is saved as "-".
    EXPECT_EQ(Ini_ReadString("flashmap", "CH0_CE1", "?", station.path("FW/flashmap.ini")), "Die 1");
    EXPECT_EQ(Ini_ReadString("flashmap", "CH3_CE3", "?", station.path("FW/flashmap.ini")), "-");
    EXPECT_FALSE(ResultData.PhyName.Loaded);
}

}  // namespace

// A configuration load may point at another firmware folder: the names read before it go stale.
TEST_F(Panel, ConfigurationLoadMakesTheFlashNamesStale)
{
    // No disks are needed; the map is loaded directly from a hand-made record.
    open(Bench(""));
    MIDMPINFO mp{};
    // A 4 by 4 geometry with one LUN.
    mp.maxCH = mp.maxCE = mp.chcnts = mp.cecnts = 4;
    mp.luncnts = 1;
    // Sets the first byte of each six-byte slot, one slot per position for positions 0 to 15.
    for (int position = 0; position < 16; ++position)
        mp.nand_devids[6 * position] = 0x2C;

    station.addFile("FW/flashmap.ini", "[flashmap]\r\nch0_ce0=First\r\n");
    LoadPhysicalMap(mp);
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "First");

    station.addFile("FW/flashmap.ini", "[flashmap]\r\nch0_ce0=Second\r\n");
    LoadPhysicalMap(mp);
    // A second load while the names are current keeps the first file's names.
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "First");  // still current

    // The generation counter changes on a configuration load, and the next load then reads the
    // file again.
    const uint64_t generation = PhysicalMapGeneration();
    TAB_Config::LoadConfig(*w);
    EXPECT_NE(PhysicalMapGeneration(), generation);
    LoadPhysicalMap(mp);
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "Second");
}

// A disk the system uses (as the NVMe device library marks one) is listed greyed out, with the
// reason on its port button; the next refresh without the mark shows it as before.
TEST_F(Panel, SystemsDiskIsGreyedOutWithItsReason)
{
    open(Bench(Disk("g1", 1, "FTK") + "," + Disk("g2", 2, "FTK")));
    ASSERT_TRUE(present(1));
    // Marks the second disk as in use by the system and gives it a volume name, as the device
    // library would.
    ProgramInfo.DiskList.DiskInfo[1].bMasterDisk = 1;
    SetUtf16Field(ProgramInfo.DiskList.DiskInfo[1].VolumeName, QStringLiteral("/ on nvme1n1p2"));
    TAB_Mp::UiControl_UpdateDiskInfo(*w);
    // Row 0's stylesheet is the reference: the greyed row appends a grey colour to it, and its
    // title label gets the grey colour alone.
    const QString own = label("mp_diskinfo_", 0)->styleSheet();  // the configuration's font and colour
    EXPECT_TRUE(own.contains(QLatin1String("font:"))) << qPrintable(own);
    EXPECT_EQ(label("mp_diskinfo_", 1)->styleSheet(), own + QStringLiteral(" color: rgb(160, 160, 160);"));
    EXPECT_EQ(label("mp_statetitle_", 1)->styleSheet(), QStringLiteral(" color: rgb(160, 160, 160);"));
    EXPECT_EQ(w->listdisk[1]->toolTip(), QStringLiteral("Port ID:2\nIn use by the system (/ on nvme1n1p2): not written"));
    EXPECT_EQ(w->listdisk[0]->toolTip(), QStringLiteral("Port ID:1"));
    EXPECT_EQ(title(1), QStringLiteral("FTK Disk"));
    EXPECT_TRUE(startEnabled()) << "the other disk may run; the library refuses writes to this one";
    EXPECT_TRUE(logText().contains(QStringLiteral("[TAB_Mp] [1] in use by the system (/ on nvme1n1p2): not written")));

    // The rescan rebuilds the records from the bench without the mark, so the styles and the
    // tooltip return to normal.
    ASSERT_TRUE(rescan(Bench(Disk("g1", 1, "FTK") + "," + Disk("g2", 2, "FTK"))));
    EXPECT_EQ(label("mp_diskinfo_", 1)->styleSheet(), own);
    EXPECT_EQ(label("mp_statetitle_", 1)->styleSheet(), QString());
    EXPECT_EQ(w->listdisk[1]->toolTip(), QStringLiteral("Port ID:2"));
}
