// Both views through the real main window against the simulated bench: a scan, a click on a port,
// every sub-tab filled, and the RDT result report saved from the tab and after a scan.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "app/dlg_main_ctl.h"
#include "app/dlg_wait_ctl.h"
#include "production/tab_mp.h"
#include "reports/result_data.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "views/table_view.h"
#include "views/tab_views.h"

namespace {

QString Bench(const QString& soc, const QString& disks)
{
    // Builds the simulated bench's JSON: time_scale 0, the SoC id under "defaults", and the given
    // disk objects joined into the "disks" array.
    return QStringLiteral("{\"time_scale\": 0, \"defaults\": {\"soc\": \"%1\"}, \"disks\": [%2]}").arg(soc, disks);
}

QString Config(int project, const QString& soc, const QString& extra = QString())
{
    // Builds the station's ini text with CR LF line ends. The extra lines are appended after
    // log_folder, so they fall inside the same ProductionConfig section.
    return QStringLiteral("[ProductionConfig]\r\nprojectcode = %1\r\nsocid = %2\r\nfw_folder = FW\r\n"
                          "log_folder = Logs\r\n")
               .arg(project)
               .arg(soc)
           + extra;
}

class Views : public ::testing::Test {
protected:
    StationFixture station;
    MainWindow* w = nullptr;
    QTemporaryDir out;

    // ResultData is global and outlives each window. It is reset before and after every test so
    // that no test reads an earlier disk's record.
    void SetUp() override { ResultData.reset(); }
    void TearDown() override
    {
        // The export asker and the debug-view flag are static, so they are restored here;
        // otherwise a later test would save to this test's path or also write raw records.
        TAB_Result::SetExportAsker(nullptr);
        ProgramInfo.DbgView = 0;
        ResultData.reset();
    }

    void open(const QString& bench, const QString& config)
    {
        // Both files must be in place before makeWindow. The window must come up with its startup
        // still running.
        station.addResourceFile("bench.json", bench.toUtf8());
        station.addConfigFile("Line1.ini", config);
        w = station.makeWindow();
        ASSERT_FALSE(w->StartupEnded());
        w->AppRunTimer->setInterval(20);
    }

    QTableWidget* table(const char* name) const { return w->widget<QTableWidget>(name); }
    QString text(const char* label) const { return w->widget<QLabel>(label)->text(); }
    int rows(const char* name) const { return table(name)->rowCount(); }
    QStringList headers(const char* name) const
    {
        QStringList h;
        QTableWidget* t = table(name);
        // A hidden column's title is wrapped in parentheses, so a single list comparison checks
        // both the titles and their visibility.
        for (int c = 0; c < t->columnCount(); ++c)
            h << (t->isColumnHidden(c) ? QStringLiteral("(%1)") : QStringLiteral("%1"))
                     .arg(t->horizontalHeaderItem(c)->text());
        return h;
    }
    // Reads through CellText and not through the items, because a fill may write its items later.
    // CellText always returns the text of the last fill.
    QString cell(const char* name, int row, int column) const { return CellText(table(name), row, column); }

    QStringList exportReport()
    {
        // The save dialog is replaced by a fixed path before the export button is clicked. The
        // file is then read back, and an empty list means nothing was written.
        const QString file = out.filePath(QStringLiteral("export.txt"));
        TAB_Result::SetExportAsker([file](ViewsHost&) { return file; });
        w->widget<QPushButton>("result_btnexport")->click();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        // Every line feed must be preceded by a carriage return. Splitting on CR LF leaves an
        // empty last element after the final line end, which is dropped.
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "CR LF line ends";
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
};

// The lines of a report list, from its title to its end line.
QStringList ListRows(const QStringList& lines, const QString& title)
{
    // The line after a list's title is its column header and is skipped, hence at + 2. Rows then
    // run until a dashed end line or the end of the file.
    const int at = lines.indexOf(title);
    QStringList rows;
    if (at < 0)
        return rows;
    for (int i = at + 2; i < lines.size() && !lines[i].startsWith(QLatin1String("-----")); ++i)
        rows << lines[i];
    return rows;
}

QString ReportLine(const QString& label, const QString& value)
{
    // A summary line is the label padded to 20 columns, then ": " and the value. For example,
    // "Result" is followed by 14 spaces, as in the saved report checked further down.
    return label.leftJustified(20) + QStringLiteral(": ") + value;
}

}  // namespace

TEST_F(Views, CorvinDiskEverySubTabFilledAndTheSavedReportFollowsTheTables)
{
    // One disk on port 1, with 5 grown defects, a failed DRAM test with 3 failures, and CPU and
    // flash clocks.
    open(Bench("0x7130", "{\"id\": \"c1\", \"port_id\": 1, \"fw_base\": \"FTK\", \"grown_defects\": 5,"
                         " \"serial\": \"CV0001\", \"ddr\": {\"result\": \"fail\", \"failures\": 3},"
                         " \"clocks\": {\"cpu\": 800, \"flash\": 665}}"),
         Config(4, "7130"));
    // A click on the first port's button selects disk 0 and fills both tabs.
    w->listdisk[0]->click();
    ASSERT_EQ(ProgramInfo.iDiskId, 0);

    // Identity
    EXPECT_EQ(text("diskinfo_DrvSN"), QStringLiteral("CV0001"));
    EXPECT_TRUE(text("diskinfo_DiskSize").contains(QLatin1String(" GB  ( ")));
    EXPECT_TRUE(text("diskinfo_MaxLBA").startsWith(QLatin1String("0x")));
    // Every table of the disk information tab
    for (const char* t : {"diskinfo_tableconfig", "diskinfo_tablesmart", "diskinfo_tableflashid", "diskinfo_tableclock",
                          "diskinfo_tabledll", "diskinfo_tablegrown", "diskinfo_tableddr"})
        EXPECT_GT(rows(t), 0) << t;
    EXPECT_EQ(rows("diskinfo_tablegrown"), 5);
    // The bench's flash clock of 665 is shown as "667" in row 1.
    EXPECT_EQ(cell("diskinfo_tableclock", 1, 1), QStringLiteral("667"));
    EXPECT_EQ(cell("diskinfo_tablesmart", 0, 0), QStringLiteral("Critical Warning"));
    EXPECT_EQ(cell("diskinfo_tableddr", 0, 0), QStringLiteral("Type"));
    EXPECT_EQ(headers("diskinfo_tableflashid").size(), 12);
    EXPECT_EQ(headers("diskinfo_tabledll").mid(2, 3), QStringList({"DLL Value", "Min Value", "Max Value"}));

    // Every table of the RDT results tab, and the summary
    for (const char* t : {"table_overall", "table_factory_defect", "table_rdt_defect", "table_rdt_cycle",
                          "table_ddr_report"})
        EXPECT_GT(rows(t), 0) << t;
    EXPECT_EQ(rows("table_ddr_report"), 3);
    EXPECT_EQ(headers("table_overall"),
              QStringList({"Phy/CH", "Phy/CE", "LUN", "Die Bad", "Factory Die Bad", "Plane Bad", "Factory Plane Bad",
                           "Flash Map", ""}));
    // The failed DRAM test makes the overall verdict FAIL and the DDR result NG.
    EXPECT_EQ(text("result_overall_result"), QStringLiteral("FAIL"));
    EXPECT_EQ(text("result_overall_ddrresult"), QStringLiteral("NG"));
    // The factory defect count shown in the summary must equal the number of rows in the factory
    // table.
    EXPECT_EQ(text("result_factorydefect"), QString::number(rows("table_factory_defect")));
    EXPECT_TRUE(w->widget<QPushButton>("result_btnexport")->isEnabled());

    // The saved report: its summary as the tab shows it, its lists as the tables show them.
    const QStringList lines = exportReport();
    ASSERT_GT(lines.size(), 40);
    EXPECT_EQ(lines[0], ReportLine("Result", "FAIL"));
    EXPECT_EQ(lines[1], ReportLine("Utility Version", "Zentrova_1.0.0.36"));
    EXPECT_EQ(lines[2], ReportLine("FW State", "FTK"));
    EXPECT_EQ(lines[5], ReportLine("SN", "CV0001"));
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], ReportLine("TLC Loop", text("result_tlc_loop")));
    EXPECT_EQ(lines[12], ReportLine("RDT Run Time(H:M:S)", text("result_rdt_runtime")));
    EXPECT_EQ(lines[19], ReportLine("Overall Total Defect", text("result_overall_totaldefect")));
    EXPECT_EQ(lines[20], ReportLine("DDR Fail Count", "3"));
    EXPECT_EQ(lines[21], ReportLine("DDR Test Result", "NG"));

    const QStringList overall = ListRows(lines, QStringLiteral("OverAll Defect list"));
    ASSERT_EQ(overall.size(), rows("table_overall"));
    for (int r = 0; r < overall.size(); ++r) {
        auto c = [&](int col) { return cell("table_overall", r, col).toUtf8(); };
        // Each overall list line is the table row printed with fixed widths of 8, 8, 7, 14, 17, 14
        // and 19. Numeric cells are reparsed with toInt, so the check compares the report cell by
        // cell with the table.
        EXPECT_EQ(overall[r], QString::asprintf("%-8s%-8s%-7d%-14d%-17d%-14d%-19d%s", c(0).data(), c(1).data(),
                                                c(2).toInt(), c(3).toInt(), c(4).toInt(), c(5).toInt(), c(6).toInt(),
                                                c(7).data()));
    }
    const QStringList factory = ListRows(lines, QStringLiteral("Factory Defect list"));
    ASSERT_EQ(factory.size(), rows("table_factory_defect"));
    for (int r = 0; r < factory.size(); ++r) {
        auto c = [&](int col) { return cell("table_factory_defect", r, col).toUtf8(); };
        // The factory list puts one extra space before its last column.
        EXPECT_EQ(factory[r], QString::asprintf("%-7d%-8s%-8s%-7d%-7d%-14d %s", c(0).toInt(), c(1).data(), c(2).data(),
                                                c(3).toInt(), c(4).toInt(), c(5).toInt(), c(6).data()));
    }
    const QStringList rdt = ListRows(lines, QStringLiteral("RDT Defect list"));
    ASSERT_EQ(rdt.size(), rows("table_rdt_defect"));
    for (int r = 0; r < rdt.size(); ++r) {
        auto c = [&](int col) { return cell("table_rdt_defect", r, col).toUtf8(); };
        // The RDT list has one column more than the factory list, and its defect type text is
        // padded to 12 before the final space and the Flash Map text.
        EXPECT_EQ(rdt[r], QString::asprintf("%-7d%-8s%-8s%-7d%-7d%-14d%-7d%-12s %s", c(0).toInt(), c(1).data(),
                                            c(2).data(), c(3).toInt(), c(4).toInt(), c(5).toInt(), c(6).toInt(),
                                            c(7).data(), c(8).data()));
    }
    // The DDR information lines follow their title directly, with no header line: one label and
    // value per row of the disk information DDR table.
    const int info = lines.indexOf(QStringLiteral("DDR Information"));
    ASSERT_GT(info, 0);
    for (int r = 0; r < rows("diskinfo_tableddr"); ++r)
        EXPECT_EQ(lines[info + 1 + r], ReportLine(cell("diskinfo_tableddr", r, 0), cell("diskinfo_tableddr", r, 1)));
    const QStringList ddr = ListRows(lines, QStringLiteral("DDR Report list"));
    ASSERT_EQ(ddr.size(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(ddr[r], QString::number(r).leftJustified(7) + cell("table_ddr_report", r, 1).leftJustified(22)
                              + cell("table_ddr_report", r, 2).leftJustified(14)
                              + cell("table_ddr_report", r, 3).leftJustified(14));
    EXPECT_TRUE(lines.last().startsWith(QLatin1String("----------------------------------- Data End")));
}

TEST_F(Views, TamberDiskHasNoPlaneColumnsNoDdrAndItsReportNoDdrSections)
{
    // This disk has no DRAM data and runs on the 0x7110 bench with project code 1.
    open(Bench("0x7110", "{\"id\": \"t1\", \"port_id\": 1, \"fw_base\": \"FTK\"}"), Config(1, "7110"));
    w->listdisk[0]->click();
    // The plane columns still exist in the table but are hidden.
    EXPECT_EQ(headers("table_overall").mid(5, 2), QStringList({"(Plane Bad)", "(Factory Plane Bad)"}));
    EXPECT_GT(rows("diskinfo_tablestrength"), 0);
    EXPECT_EQ(text("result_overall_result"), QStringLiteral("PASS"));
    auto* inner = w->widget<QTabWidget>("tabWidget_Result");
    // The DDR report page is taken out of the inner tab widget, not merely hidden.
    EXPECT_EQ(inner->indexOf(w->widget<QWidget>("tab_ddr_report")), -1);
    const QStringList lines = exportReport();
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines[19], ReportLine("Overall Total Defect", text("result_overall_totaldefect")));
    EXPECT_EQ(lines[20], QString());
    EXPECT_EQ(lines.indexOf(QStringLiteral("DDR Information")), -1);
    EXPECT_EQ(lines.indexOf(QStringLiteral("Phy/CH  Phy/CE  LUN    Die_Bad       Factory_Die_Bad  Flash_Map")), 23);
}

TEST_F(Views, BootRomDiskLeavesTheResultsEmptyAndSaveDisabled)
{
    // A disk on the ROM base gives no record: both tabs stay empty, and both the refresh and
    // export buttons are disabled.
    open(Bench("0x7110", "{\"id\": \"r1\", \"port_id\": 1, \"fw_base\": \"ROM\"}"), Config(1, "7110"));
    w->listdisk[0]->click();
    EXPECT_EQ(text("result_overall_result"), QString());
    EXPECT_EQ(text("result_tlc_loop"), QString());
    EXPECT_FALSE(w->widget<QPushButton>("result_btnexport")->isEnabled());
    EXPECT_FALSE(w->widget<QPushButton>("result_btnrefresh")->isEnabled());
    for (const char* t : {"table_overall", "table_factory_defect", "table_rdt_defect", "table_rdt_cycle",
                          "diskinfo_tablesmart", "diskinfo_tablegrown", "diskinfo_tableflashid"})
        EXPECT_EQ(rows(t), 0) << t;
}

// A standard NVMe disk (as the NVMe device library reports every disk) has none of the maker's
// records: the views show "-" for them, and the standard SMART counters as they are.
TEST_F(Views, StandardDiskShowsADashWhereItHasNoRecord)
{
    open(Bench("0x7110", "{\"id\": \"s1\", \"port_id\": 1, \"fw_base\": \"FTK\", \"grown_defects\": 2}"),
         Config(1, "7110"));
    w->listdisk[0]->click();
    ASSERT_EQ(cell("diskinfo_tableconfig", 0, 0), QStringLiteral("OEM Info")) << "the bench's disk shows its records";
    // After the bench's record has been shown, the global result data is overwritten with empty
    // records for a disk that is not the maker's. Both tabs are then redrawn straight from that
    // data.
    ResultData.diskinfo.ArventixDisk = ARVENTIXDISK::DRV_NOT_ARVENTI_XDISK;
    ResultData.mpinfo = MIDMPINFO{};
    ResultData.grownDefectList = MPGROWNDEFECTLIST{};
    ResultData.ProductConfig = PRODUCTIONCONFIG{};
    // 318 K is shown with its Celsius value, 318 − 273 = 45.
    ResultData.SmartInfo.Temperature = 318;
    ResultData.SmartInfo.defect_cnt = 0;
    // The vendor SMART rows are switched on, so the maker's extension rows appear, with Defect Cnt
    // at row 29.
    w->productConfig().show_verdor_smart = 1;
    TAB_DiskInfo::diskinfo_GetDiskInfo(*w, 0);
    TAB_Result::GetRDTresult(*w, 0);

    for (const char* t : {"diskinfo_tableconfig", "diskinfo_tablegrown", "diskinfo_tableflashid", "diskinfo_tableclock",
                          "diskinfo_tabledll", "diskinfo_tablestrength", "table_overall", "table_factory_defect",
                          "table_rdt_defect", "table_rdt_cycle"}) {
        EXPECT_EQ(rows(t), 1) << t;
        EXPECT_EQ(cell(t, 0, 0), QStringLiteral("-")) << t;
        EXPECT_EQ(cell(t, 0, 1), QStringLiteral("-")) << t;
    }
    // Column 12 of the grown table has no title, and its cell stays empty instead of holding "-".
    EXPECT_EQ(cell("diskinfo_tablegrown", 0, 12), QString()) << "the untitled last column stays empty";
    for (const char* label : {"result_tlc_loop", "result_rdt_runtime", "result_overall_totaldefect", "result_overall_result"})
        EXPECT_EQ(text(label), QStringLiteral("-")) << label;
    EXPECT_FALSE(w->widget<QPushButton>("result_btnexport")->isEnabled()) << "no RDT report of a disk without RDT";
    // The standard counters as the disk reports them; the maker's extension as "-".
    EXPECT_EQ(cell("diskinfo_tablesmart", 1, 1), QStringLiteral("318 K (45 C)"));
    QTableWidget* smart = table("diskinfo_tablesmart");
    ASSERT_GT(smart->rowCount(), 30);
    EXPECT_EQ(cell("diskinfo_tablesmart", 29, 0), QStringLiteral("Defect Cnt"));
    EXPECT_EQ(cell("diskinfo_tablesmart", 29, 1), QStringLiteral("-"));
    EXPECT_EQ(cell("diskinfo_tablesmart", 29, 2), QStringLiteral("-"));
}

TEST_F(Views, RefreshReadsTheSelectedDiskAgainAndDoesNothingWithoutOne)
{
    open(Bench("0x7110", "{\"id\": \"t1\", \"port_id\": 1, \"fw_base\": \"FTK\", \"grown_defects\": 2}"),
         Config(1, "7110"));
    // With NoPort selected, refresh reads nothing, and the grown table stays empty until a port is
    // clicked.
    ProgramInfo.iDiskId = NoPort;
    TAB_Result::result_btnrefresh_clicked(*w);
    EXPECT_EQ(rows("diskinfo_tablegrown"), 0);
    w->listdisk[0]->click();
    EXPECT_EQ(rows("diskinfo_tablegrown"), 2);
    // After the table is cleared by hand, the refresh button must read the selected disk again and
    // restore its 2 rows.
    PaintTable(table("diskinfo_tablegrown"), {}, {});
    w->widget<QPushButton>("result_btnrefresh")->click();
    EXPECT_EQ(rows("diskinfo_tablegrown"), 2);
}

TEST_F(Views, ExportInDebugModeAlsoSavesTheRawRecordAndCancelWritesNoReport)
{
    open(Bench("0x7110", "{\"id\": \"t1\", \"port_id\": 1, \"fw_base\": \"FTK\"}"), Config(1, "7110"));
    w->listdisk[0]->click();
    // In debug view, an export also writes the raw record next to the report, as
    // export.mpinfo.bin.
    ProgramInfo.DbgView = 1;
    EXPECT_FALSE(exportReport().isEmpty());
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("export.mpinfo.bin"))));

    // An asker that returns an empty path acts as a cancel: the file count stays as the first
    // export left it, and no message box appears.
    TAB_Result::SetExportAsker([](ViewsHost&) { return QString(); });
    w->widget<QPushButton>("result_btnexport")->click();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 3);  // the report and the raw save only
    EXPECT_TRUE(station.boxes().isEmpty());
}

TEST_F(Views, ScanSavesTheReportOfEveryFinishedRdtDisk)
{
    // Two RDT disks with automatic saving switched on. The serial "AB/1" is saved under
    // "RDT_SNAB_1.txt", and the failing disk's file name ends in "_FAIL".
    open(Bench("0x7110", "{\"id\": \"a\", \"port_id\": 1, \"fw_base\": \"RDT\", \"serial\": \"AB/1\"},"
                         "{\"id\": \"b\", \"port_id\": 2, \"fw_base\": \"RDT\", \"serial\": \"AB2\","
                         " \"rdt\": {\"outcome\": \"fail\"}}"),
         Config(1, "7110", "autosave_rdt_result = 1\r\n"));
    const QString folder =
        station.path(QStringLiteral("Logs/RDT_Result/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // The scan saves the reports while it runs, so the test waits up to 10 s for both files to
    // appear.
    EXPECT_TRUE(station.waitFor([&] { return QDir(folder).entryList(QDir::Files).size() == 2; }, 10000))
        << QDir(folder).entryList(QDir::Files).join(',').toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"RDT_SNAB2_FAIL.txt", "RDT_SNAB_1.txt"}));
    QFile pass(folder + QStringLiteral("/RDT_SNAB_1.txt"));
    ASSERT_TRUE(pass.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pass.readAll().startsWith("Result              : PASS\r\nUtility Version     : Zentrova_1.0.0.36\r\n"
                                          "FW State            : RDT\r\n"));
}

TEST(PaintTable, ARepaintLeavesNothingOfTheEarlierRows)
{
    QTableWidget table;
    // Column A is given a width of 60; B and C keep the layout's defaults.
    const TableLayout first = {{QStringLiteral("A"), 60, true}, {QStringLiteral("B")}, {QStringLiteral("C")}};
    PaintTable(&table, first,
               {{{"1", "x", "old"}, QColor(255, 240, 240), QColor(255, 0, 0)}, {{"2", "y", "z"}, QColor(), QColor()},
                {{"3"}, QColor(), QColor()}});
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.item(0, 2)->background().color(), QColor(255, 240, 240));
    EXPECT_EQ(table.columnWidth(0), 60);

    // The second paint has fewer rows and columns. Column E is hidden by the fourth layout field,
    // and its empty text leaves item (0, 1) unset.
    PaintTable(&table, {{QStringLiteral("D")}, {QStringLiteral("E"), 0, false, true}}, {{{"9", ""}, QColor(), QColor()}});
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), QStringLiteral("D"));
    EXPECT_TRUE(table.isColumnHidden(1));
    EXPECT_EQ(CellText(&table, 0, 0), QStringLiteral("9"));
    EXPECT_EQ(table.item(0, 1), nullptr);
    // Invalid colours must leave no solid brush from the earlier fill's coloured row 0. Rows are
    // also resized to a height of 26.
    EXPECT_NE(table.item(0, 0)->background().style(), Qt::SolidPattern);
    EXPECT_NE(table.item(0, 0)->foreground().style(), Qt::SolidPattern);
    EXPECT_EQ(table.verticalHeader()->sectionSize(0), 26);
}

// In a window on screen a fill writes no items at once: the rows a paint shows are written first,
// the rest a slice per turn of the event loop, so soon after a fill every item is there for a
// direct reader; CellText gets every row of the last fill at once, never an earlier fill's.
TEST(PaintTable, RowsInAShownWindowAreWrittenAsShownThenInTheBackground)
{
    QWidget window;
    window.resize(400, 300);
    auto* tabs = new QTabWidget(&window);
    tabs->resize(400, 300);
    tabs->addTab(new QLabel(QStringLiteral("first page")), QStringLiteral("A"));
    auto* table = new QTableWidget;
    tabs->addTab(table, QStringLiteral("B"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Fills two columns with tag-plus-row texts. Row 1 gets a background colour, to show that
    // colours also reach items written later.
    const auto fill = [&](const QString& tag, int count) {
        TableRows rows;
        for (int r = 0; r < count; ++r)
            rows.append({{tag + QString::number(r), QStringLiteral("x")},
                         r == 1 ? QColor(255, 240, 240) : QColor(), QColor()});
        PaintTable(table, {{QStringLiteral("N")}, {QStringLiteral("X")}}, rows);
    };

    // A long list on a page not shown: nothing written at the fill, the bottom row written when
    // scrolled into view, ahead of the slices that start at the top.
    fill(QStringLiteral("a"), 40000);
    EXPECT_EQ(table->rowCount(), 40000);
    EXPECT_EQ(table->item(0, 0), nullptr);
    tabs->setCurrentIndex(1);
    // Once the page is shown and scrolled to the bottom, one pass of the event loop writes the
    // visible bottom rows first.
    table->scrollToBottom();
    QApplication::processEvents();
    ASSERT_NE(table->item(39999, 0), nullptr);
    EXPECT_EQ(table->item(39999, 0)->text(), QStringLiteral("a39999"));
    // The background slices start at the top, and the wait lasts until they reach the middle row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->item(20000, 1) != nullptr; }, 10000))
        << "the rows out of view are never written";
    EXPECT_EQ(table->item(20000, 0)->text(), QStringLiteral("a20000"));
    EXPECT_EQ(table->item(1, 0)->background().color(), QColor(255, 240, 240));

    // A second, shorter fill over it: CellText at once, the items soon, no earlier text left.
    table->scrollToTop();
    fill(QStringLiteral("b"), 300);
    EXPECT_EQ(table->rowCount(), 300);
    // CellText returns the new fill's texts at once, even where the items still hold the earlier
    // fill's text or are not yet written.
    EXPECT_EQ(CellText(table, 150, 0), QStringLiteral("b150"));
    EXPECT_EQ(CellText(table, 0, 0), QStringLiteral("b0"));
    EXPECT_EQ(CellText(table, 299, 1), QStringLiteral("x"));
    fill(QStringLiteral("c"), 300);
    // Waiting until the last row reads "c299" means the slices have rewritten every earlier "b"
    // item. Row 0's colour must be gone, and row 1's must be set again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->item(299, 0) && table->item(299, 0)->text() == "c299"; }, 10000));
    for (int r : {0, 1, 150, 298})
        EXPECT_EQ(table->item(r, 0)->text(), QStringLiteral("c%1").arg(r));
    EXPECT_NE(table->item(0, 0)->background().style(), Qt::SolidPattern);
    EXPECT_EQ(table->item(1, 0)->background().color(), QColor(255, 240, 240));
}

TEST_F(Views, AReportThatCannotBeWrittenIsLoggedOrShown)
{
    // The bench fails every record read on this disk, and the debug log is saved to files.
    open(Bench("0x7110", "{\"id\": \"a\", \"port_id\": 1, \"fw_base\": \"RDT\", \"serial\": \"AB1\","
                         " \"faults\": [{\"fail\": \"GetMpInfo\"}]}"),
         Config(1, "7110", "autosave_rdt_result = 1\r\nautosave_dbg_log = 1\r\n"));
    // The automatic report's own read of the record failed: one log line, no file.
    QString log;
    // Concatenates every file in the debug log folder, so the check does not depend on the log
    // file's name.
    for (const QFileInfo& f : QDir(station.path("Logs/Dbg_Log")).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            log += QString::fromUtf8(file.readAll());
    }
    EXPECT_TRUE(log.contains(QLatin1String("[TAB_Mp] [0] AutoSave RDT Result"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("[TAB_Mp] [0] AutoSave_RDT_Result ERROR midGetMpInfo 0x"))) << log.toStdString();
    // The check passes when the RDT_Result folder is missing or holds no files.
    EXPECT_FALSE(QDir(station.path("Logs/RDT_Result")).exists()
                 && !QDir(station.path("Logs/RDT_Result")).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());

    // An export into a folder that does not exist: the user is told.
    w->listdisk[0]->click();
    const QString file = out.filePath(QStringLiteral("missing/export.txt"));
    TAB_Result::SetExportAsker([file](ViewsHost&) { return file; });
    // The export handler is called directly. Saving into a folder that does not exist must raise
    // exactly one warning box.
    TAB_Result::result_btnexport_clicked(*w);
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(station.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(station.boxes()[0].text.startsWith(QLatin1String("Save RDT Result failed: cannot write ")));
}

// ---- bench variants, as a new user would meet them ----

TEST_F(Views, CorvinLpddr4DiskShowsItsDdrAndClockPages)
{
    // A disk with LPDDR4 DRAM on 8 lanes, and CPU and flash clocks.
    open(Bench("0x7130", "{\"id\": \"c1\", \"port_id\": 1, \"fw_base\": \"FTK\","
                         " \"ddr\": {\"type\": \"LPDDR4\", \"lanes\": 8}, \"clocks\": {\"cpu\": 800, \"flash\": 665}}"),
         Config(4, "7130"));
    w->listdisk[0]->click();
    auto* pages = w->widget<QTabWidget>("tabWidget_DiskInfo");
    EXPECT_GE(pages->indexOf(w->widget<QWidget>("tab_diskinfo_ddrinfo")), 0);
    // When the DDR information page is shown, the strength table is hidden.
    EXPECT_TRUE(table("diskinfo_tablestrength")->isHidden());
    ASSERT_EQ(rows("diskinfo_tableddr"), 11);
    const QStringList expected[] = {
        {"Type", "LPDDR4"}, {"Speed", "3200M"}, {"Bank Bit Count", "2"}, {"Bus Width Bit Count", "16"},
        {"Column Bit Count", "10"}, {"Row Bit Count", "16"}, {"Bank Group Bit Count", "2"}, {"CS Number", "1"},
        {"DDR Size", "1024"}, {"Eye Height", "45 47 49 51 53 55 57 59 "}, {"Eye Weight", "30 31 32 33 34 35 36 37 "}};
    for (int r = 0; r < 11; ++r)
        EXPECT_EQ(QStringList({cell("diskinfo_tableddr", r, 0), cell("diskinfo_tableddr", r, 1)}), expected[r]);
    // The clock table has two rows: CPU 800 as given, and the flash clock's 665 shown as "667".
    ASSERT_EQ(rows("diskinfo_tableclock"), 2);
    EXPECT_EQ(cell("diskinfo_tableclock", 0, 1), QStringLiteral("800"));
    EXPECT_EQ(cell("diskinfo_tableclock", 1, 1), QStringLiteral("667"));
    EXPECT_GT(rows("diskinfo_tabledll"), 0);

    const QStringList lines = exportReport();
    EXPECT_TRUE(lines.contains(ReportLine("Type", "LPDDR4")));
    EXPECT_TRUE(lines.contains(ReportLine("Eye Height", "45 47 49 51 53 55 57 59 ")));
}

TEST_F(Views, TamberDiskIgnoresDramDataItCarries)
{
    // On the 0x7110 bench the DDR data is ignored, and the clocks 666 and 800 are shown as given.
    open(Bench("0x7110", "{\"id\": \"t1\", \"port_id\": 1, \"fw_base\": \"FTK\", \"ddr\": {\"present\": true},"
                         " \"clocks\": {\"cpu\": 666, \"flash\": 800}}"),
         Config(1, "7110"));
    w->listdisk[0]->click();
    EXPECT_EQ(w->widget<QTabWidget>("tabWidget_DiskInfo")->indexOf(w->widget<QWidget>("tab_diskinfo_ddrinfo")), -1);
    EXPECT_EQ(w->widget<QTabWidget>("tabWidget_Result")->indexOf(w->widget<QWidget>("tab_ddr_report")), -1);
    EXPECT_FALSE(table("diskinfo_tablestrength")->isHidden());
    EXPECT_GT(rows("diskinfo_tablestrength"), 0);
    EXPECT_EQ(cell("diskinfo_tableclock", 0, 1), QStringLiteral("666"));
    EXPECT_EQ(cell("diskinfo_tableclock", 1, 1), QStringLiteral("800"));
    // This disk's summary hides the DDR result and shows the fail block threshold instead.
    EXPECT_TRUE(w->widget<QLabel>("result_overall_ddrresult")->isHidden());
    EXPECT_FALSE(w->widget<QLabel>("result_failblockth")->isHidden());
    const QStringList lines = exportReport();
    ASSERT_FALSE(lines.isEmpty());
    // No line of the export may start with "DDR" or "Type", so neither the DDR summary lines nor
    // the DDR information appear.
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QLatin1String("DDR")) || line.startsWith(QLatin1String("Type"))) << line.toStdString();
}

TEST_F(Views, HostileCountsFromTheBenchStayInsideTheRecords)
{
    // Four disks carry counts beyond what the records hold: a grown count of 100000, 500 DRAM
    // failures, impossible channel and CE counts, and RDT finds past the list size.
    open(Bench("0x7130",
               "{\"id\": \"h1\", \"port_id\": 1, \"fw_base\": \"FTK\", \"meant\": true, \"grown_defects\": 3,"
               " \"grown_count\": 100000, \"mpinfo\": {\"ddr_failed_cnt\": 500}, \"ddr\": {\"result\": \"fail\"}},"
               "{\"id\": \"h2\", \"port_id\": 2, \"fw_base\": \"FTK\", \"meant\": true,"
               " \"mpinfo\": {\"chcnts\": 0, \"cecnts\": 200}},"
               "{\"id\": \"h3\", \"port_id\": 3, \"fw_base\": \"FTK\", \"meant\": true, \"defect_list_size\": 50,"
               " \"geometry\": {\"channels\": 2, \"ces\": 2}, \"factory_bad_per_die\": 5, \"rdt\": {\"defects\": 40}},"
               "{\"id\": \"h4\", \"port_id\": 4, \"fw_base\": \"FTK\", \"meant\": true, \"defect_list_size\": 300,"
               " \"rdt\": {\"defects\": 40}}"),
         Config(4, "7130"));

    w->listdisk[0]->click();
    // The grown table is capped at 256 rows and the DDR table at 100, while the report's DDR fail
    // count still shows the 500 given.
    EXPECT_EQ(rows("diskinfo_tablegrown"), 256);
    EXPECT_EQ(rows("table_ddr_report"), 100);
    QStringList lines = exportReport();
    EXPECT_TRUE(lines.contains(ReportLine("DDR Fail Count", "500")));
    EXPECT_EQ(lines.last(), QStringLiteral("Index  Address               Expected      Actually"));

    // A channel count of 0 and a CE count of 200 blank the verdict, disable the export, and leave
    // every table that depends on the geometry empty.
    w->listdisk[1]->click();
    EXPECT_EQ(text("result_overall_result"), QString());
    EXPECT_FALSE(w->widget<QPushButton>("result_btnexport")->isEnabled());
    for (const char* t : {"table_overall", "table_factory_defect", "table_rdt_defect", "table_rdt_cycle",
                          "table_ddr_report", "diskinfo_tableflashid", "diskinfo_tabledll", "diskinfo_tableddr"})
        EXPECT_EQ(rows(t), 0) << t;

    // RDT finds past the usable list: lowered to what fits, and stored back.
    w->listdisk[2]->click();
    // ResultData.mpinfo is checked after the click, so the lowered rdtfoundbc must have been
    // written back to it, and the table and the report must both follow it.
    const MIDMPINFO& info = ResultData.mpinfo;
    ASSERT_LT(info.factorybbc, info.maxbblistc);
    EXPECT_EQ(info.factorybbc + info.rdtfoundbc, info.maxbblistc);
    EXPECT_EQ(rows("table_rdt_defect"), int(info.rdtfoundbc));
    lines = exportReport();
    EXPECT_EQ(ListRows(lines, QStringLiteral("RDT Defect list")).size(), int(info.rdtfoundbc));

    // More factory defects than usable entries: no RDT rows at all.
    w->listdisk[3]->click();
    // When the factory count exceeds the list size, the factory table still lists every factory
    // entry, while the RDT table and the report's RDT list stay empty.
    ASSERT_GT(ResultData.mpinfo.factorybbc, ResultData.mpinfo.maxbblistc);
    EXPECT_EQ(rows("table_rdt_defect"), 0);
    EXPECT_EQ(rows("table_factory_defect"), int(ResultData.mpinfo.factorybbc));
    lines = exportReport();
    EXPECT_TRUE(ListRows(lines, QStringLiteral("RDT Defect list")).isEmpty());
}

namespace {

// A Corvin disk that has run its RDT on an FTK base: every table and value of both tabs filled.
const char* const FilledCorvinDisk =
    "{\"id\": \"r1\", \"port_id\": 1, \"fw_base\": \"FTK\", \"grown_defects\": 5, \"serial\": \"CV0001\","
    " \"rdt\": {\"max_soc_temp\": 72, \"max_nand_temp\": 58}}";

// Whether every column of a table can be brought into view: the columns fit, or a scroll bar is
// offered to reach them.
bool ColumnsReachable(QTableWidget* t)
{
    // Adds up the widths of the visible columns, leaving out the last one, and compares the total
    // with the viewport's width.
    int width = 0;
    for (int c = 0; c + 1 < t->columnCount(); ++c)
        if (!t->isColumnHidden(c))
            width += t->columnWidth(c);
    return width <= t->viewport()->width()
           || (t->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && t->horizontalScrollBar()->isVisible());
}

}  // namespace

TEST_F(Views, TextsAndColumnsReadableAtTheDefaultWindowSize)
{
    open(Bench("0x7130", FilledCorvinDisk), Config(4, "7130"));
    // The checks below hold at the window's default size of 1024 × 700.
    ASSERT_EQ(w->size(), QSize(1024, 700));
    w->listdisk[0]->click();
    // Both temperatures are padded to three characters, so 58 reads " 58".
    ASSERT_EQ(text("result_rdt_maxtemp"), QStringLiteral("Soc:  72 | Flash:  58"));

    auto* tabs = w->widget<QTabWidget>("tabWidget");
    for (const char* page : {"tab_info", "tab_result"}) {
        SCOPED_TRACE(page);
        tabs->setCurrentWidget(w->widget<QWidget>(page));
        QApplication::processEvents();
        // Every text of the side bar is as wide as its font needs, and inside the bar.
        QWidget* bar = w->widget<QWidget>(page == QLatin1String("tab_info") ? "frame_tab2_leftbar" : "frame_tab3_leftbar");
        for (QLabel* label : bar->findChildren<QLabel*>()) {
            // Hidden labels and labels with no text are skipped, since their sizes need not fit.
            if (!label->isVisibleTo(bar) || label->text().isEmpty())
                continue;
            SCOPED_TRACE(qPrintable(label->objectName() + ": " + label->text()));
            // Each label must be at least as wide as its size hint and end inside the bar. It must
            // not overlap another visible label, unless one of them contains the other.
            EXPECT_GE(label->width(), label->sizeHint().width());
            const QRect inBar(label->mapTo(bar, QPoint(0, 0)), label->size());
            EXPECT_LE(inBar.right(), bar->width() - 1);
            for (QLabel* other : bar->findChildren<QLabel*>())
                if (other != label && other->isVisibleTo(bar) && !other->isAncestorOf(label) && !label->isAncestorOf(other)) {
                    EXPECT_FALSE(QRect(other->mapTo(bar, QPoint(0, 0)), other->size()).intersects(inBar))
                        << qPrintable(other->objectName());
                }
        }
    }

    // The per-die and grown-defect tables are wider than their view: a scroll bar reaches the rest.
    for (const char* name : {"table_overall", "diskinfo_tablegrown"}) {
        SCOPED_TRACE(name);
        QTableWidget* t = table(name);
        tabs->setCurrentWidget(w->widget<QWidget>(name == QLatin1String("table_overall") ? "tab_result" : "tab_info"));
        // A page of a QTabWidget sits inside the tab widget's stacked widget, so the table's third
        // ancestor is the inner tab widget. Its page is shown before measuring.
        auto* inner = qobject_cast<QTabWidget*>(t->parentWidget()->parentWidget()->parentWidget());
        ASSERT_NE(inner, nullptr);
        inner->setCurrentWidget(t->parentWidget());
        QApplication::processEvents();
        ASSERT_GT(t->rowCount(), 0);
        EXPECT_TRUE(ColumnsReachable(t));
    }
    // A table whose columns fit keeps its view without a scroll bar.
    EXPECT_FALSE(table("table_rdt_cycle")->horizontalScrollBar()->isVisible());
}

// Not a check: saves pictures of both views for a person to look at.
//   test_views --gtest_also_run_disabled_tests --gtest_filter=*DISABLED_Screenshot*
TEST_F(Views, DISABLED_Screenshot)
{
    open(Bench("0x7130", FilledCorvinDisk), Config(4, "7130"));
    w->listdisk[0]->click();
    // The output path comes from an environment variable and falls back to a file under /tmp.
    const QString file = qEnvironmentVariable("ZENTROVA_SCREENSHOT", "/tmp/zentrova-views.png");
    auto* tabs = w->widget<QTabWidget>("tabWidget");
    const struct {
        const char* page;
        const char* table;
        const char* suffix;
    } shots[] = {{"tab_info", "diskinfo_tablegrown", "-info.png"}, {"tab_result", "table_overall", "-result.png"}};
    for (const auto& s : shots) {
        tabs->setCurrentWidget(w->widget<QWidget>(s.page));
        QTableWidget* t = table(s.table);
        qobject_cast<QTabWidget*>(t->parentWidget()->parentWidget()->parentWidget())->setCurrentWidget(t->parentWidget());
        QApplication::processEvents();
        // The page's suffix replaces ".png" in the path, so each view is saved to its own picture.
        w->grab().save(QString(file).replace(".png", QLatin1String(s.suffix)));
    }
}
