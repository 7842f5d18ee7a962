// The main window's widget tree, style, resize rules and built-in images.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <thread>

#include "app/dlg_main_ctl.h"
#include "app/dlg_main_ui.h"
#include "app/notice_strip.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "station_fixture.h"

namespace {

// Builds the main window once per test in its own station. The ASSERT in SetUp skips the test body
// whenever StartupEnded() returns true.
class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        station.setRegistry("iUserLevel", 11);  // an Engineer sees all four tabs
        w = station.makeWindow();
        ASSERT_FALSE(w->StartupEnded());
    }
    // Looks a widget up by object name and kind. A missing widget records a non-fatal failure
    // naming it, and nullptr is returned.
    template <typename T = QWidget>
    T* find(const QString& name)
    {
        T* x = w->findChild<T*>(name);
        EXPECT_NE(x, nullptr) << name.toStdString();
        return x;
    }
    QTabWidget* tabs() { return find<QTabWidget>("tabWidget"); }

    StationFixture station;
    // Set by SetUp from station.makeWindow().
    MainWindow* w = nullptr;
};

}  // namespace

// The names and kinds a controller or style sheet may look up. inherits() accepts a subclass of
// the listed kind.
TEST_F(Layout, EveryNamedWidgetExistsWithItsKind)
{
    struct Named {
        const char* name;
        const char* kind;
    };
    const Named named[] = {
        {"Logo", "QLabel"}, {"tabWidget", "QTabWidget"}, {"frame_listdisk", "QFrame"},
        {"verticalLayoutWidget", "QWidget"}, {"btnadmin", "QPushButton"}, {"main_labelWO", "QLabel"},
        {"tab_mp", "QWidget"}, {"tab_config", "QWidget"}, {"tab_info", "QWidget"}, {"tab_result", "QWidget"},
        {"frame_tab0", "QFrame"}, {"verticalLayoutWidget_10", "QWidget"}, {"frame_tab0_leftbar", "QFrame"},
        {"label_0", "QLabel"}, {"mp_comboconfig", "QComboBox"}, {"label_1", "QLabel"},
        {"mp_combostate", "QComboBox"}, {"markicon_barcode", "QLabel"},
        {"mp_checkBox_ForceBarcode", "QCheckBox"}, {"mp_btnscan", "QPushButton"},
        {"mp_btnstart", "QPushButton"}, {"mp_btnkillfw", "QPushButton"}, {"mp_btnerrlist", "QPushButton"},
        {"mp_lineEdit_Barcode", "QLineEdit"}, {"frame_tab1", "QFrame"},
        {"tabWidget_ProductConfig", "QTabWidget"}, {"tab_productconfig_config", "QWidget"},
        {"cfg_tablewidget", "QTableWidget"}, {"tab_productconfig_qcset", "QWidget"},
        {"dlg_qcsetting_table", "QTableWidget"}, {"tab_productconfig_binlevel", "QWidget"},
        {"label_23", "QLabel"}, {"bin_combogroup", "QComboBox"}, {"bin_tablewidget", "QTableWidget"},
        {"frame_tab1_leftbar", "QFrame"}, {"label_2", "QLabel"}, {"cfg_comboconfig", "QComboBox"},
        {"cfg_btnsave", "QPushButton"}, {"cfg_btnsaveas", "QPushButton"}, {"cfg_btnnewcfg", "QPushButton"},
        {"cfg_btndefault", "QPushButton"}, {"frame_tab2", "QFrame"}, {"tabWidget_DiskInfo", "QTabWidget"},
        {"tab_diskinfo_config", "QWidget"}, {"diskinfo_tableconfig", "QTableWidget"},
        {"tab_diskinfo_smart", "QWidget"}, {"diskinfo_tablesmart", "QTableWidget"},
        {"tab_diskinfo_flashid", "QWidget"}, {"diskinfo_tableflashid", "QTableWidget"},
        {"tab_diskinfo_clock", "QWidget"}, {"diskinfo_tableclock", "QTableWidget"},
        {"verticalLayoutWidget_2", "QWidget"}, {"diskinfo_tabledll", "QTableWidget"},
        {"diskinfo_tablestrength", "QTableWidget"}, {"tab_diskinfo_grown", "QWidget"},
        {"diskinfo_tablegrown", "QTableWidget"}, {"tab_diskinfo_ddrinfo", "QWidget"},
        {"diskinfo_tableddr", "QTableWidget"}, {"frame_tab2_leftbar", "QFrame"}, {"markicon_1", "QLabel"},
        {"diskinfo_titlebasic", "QLabel"}, {"diskinfo_ModelName", "QLabel"}, {"diskinfo_FWVersion", "QLabel"},
        {"diskinfo_DrvSN", "QLabel"}, {"diskinfo_DiskSize", "QLabel"}, {"diskinfo_MaxLBA", "QLabel"},
        {"diskinfo_PCIVID", "QLabel"}, {"diskinfo_PCISSVID", "QLabel"}, {"label_EUI64", "QLabel"},
        {"diskinfo_EUI64", "QLabel"}, {"frame_tab3", "QFrame"}, {"tabWidget_Result", "QTabWidget"},
        {"tab_overall", "QWidget"}, {"table_overall", "QTableWidget"}, {"tab_factory_defect", "QWidget"},
        {"table_factory_defect", "QTableWidget"}, {"tab_rdt_defect", "QWidget"},
        {"table_rdt_defect", "QTableWidget"}, {"tab_rdt_cycle", "QWidget"}, {"table_rdt_cycle", "QTableWidget"},
        {"tab_ddr_report", "QWidget"}, {"table_ddr_report", "QTableWidget"}, {"frame_tab3_leftbar", "QFrame"},
        {"markicon_5", "QLabel"}, {"result_title_1", "QLabel"}, {"result_tlc_loop", "QLabel"},
        {"result_tlc_th", "QLabel"}, {"result_slc_loop", "QLabel"}, {"result_slc_th", "QLabel"},
        {"result_labelfailblockth", "QLabel"}, {"result_failblockth", "QLabel"},
        {"result_rdt_runtime", "QLabel"}, {"result_rdt_maxtemp", "QLabel"}, {"result_rdt_erasefail", "QLabel"},
        {"result_rdt_progfail", "QLabel"}, {"result_rdt_readfail", "QLabel"},
        {"result_rdt_totaldefect", "QLabel"}, {"result_factorydefect", "QLabel"},
        {"result_overall_totaldefect", "QLabel"}, {"result_overall_labelddrfail", "QLabel"},
        {"result_overall_ddrfail", "QLabel"}, {"result_overall_labelddrresult", "QLabel"},
        {"result_overall_ddrresult", "QLabel"}, {"label_21", "QLabel"}, {"result_overall_result", "QLabel"},
        {"result_btnrefresh", "QPushButton"}, {"result_btnexport", "QPushButton"},
        {"result_btnflashmap", "QPushButton"},
    };
    for (const Named& n : named) {
        QWidget* x = w->findChild<QWidget*>(QLatin1String(n.name));
        ASSERT_NE(x, nullptr) << n.name;
        EXPECT_TRUE(x->inherits(n.kind)) << n.name << " is " << x->metaObject()->className();
        // Exactly one widget per name, so findChild by that name cannot pick the wrong one.
        EXPECT_EQ(w->findChildren<QWidget*>(QLatin1String(n.name)).size(), 1) << n.name;
    }
    EXPECT_EQ(w->objectName(), QStringLiteral("MainForm"));

    // Every port from 0 to 7 has its own set of row widgets.
    for (int port = 0; port < 8; ++port) {
        for (const char* stem : {"mp_statetitle_", "mp_status_", "mp_progressBar_", "mp_diskinfo_title_",
                                 "mp_diskinfo_", "mp_option_"})
            EXPECT_NE(w->findChild<QWidget*>(stem + QString::number(port)), nullptr) << stem << port;
        // Separator lines stand only between rows, line_1 to line_7, which is why line_8 must not
        // exist.
        if (port > 0) {
            EXPECT_NE(w->findChild<QFrame*>("line_" + QString::number(port)), nullptr) << port;
        }
    }
    EXPECT_EQ(w->findChild<QFrame*>("line_8"), nullptr);
}

// The tree as built, before any controller fills it.
TEST(BuiltTree, TabsTextsAndButtons)
{
    // MainUi::Build on a bare QMainWindow shows what the builder itself produces, with no
    // controller or station involved.
    QMainWindow window;
    MainUi::Build(&window);
    auto find = [&window](const char* name) { return window.findChild<QWidget*>(QLatin1String(name)); };
    QTabWidget* t = window.findChild<QTabWidget*>("tabWidget");
    ASSERT_NE(t, nullptr);
    // findChild returns nullptr for a missing button; the loop below asserts on each one before
    // using it.
    QList<QPushButton*> listdisk;
    for (int port = 0; port < 8; ++port)
        listdisk << window.findChild<QPushButton*>("listdisk" + QString::number(port));

    ASSERT_EQ(t->count(), 4);
    const char* texts[] = {"Main Proc.", "Config Set", "Disk Info.", "RDT Result"};
    const char* pages[] = {"tab_mp", "tab_config", "tab_info", "tab_result"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->tabText(i), QLatin1String(texts[i]));
        EXPECT_EQ(t->widget(i)->objectName(), QLatin1String(pages[i]));
        EXPECT_FALSE(t->tabIcon(i).isNull()) << i;
    }
    EXPECT_EQ(t->iconSize(), QSize(20, 20));
    EXPECT_EQ(t->currentWidget()->objectName(), QStringLiteral("tab_mp"));
    // In a tab text "&&" stands for one literal ampersand, since a single "&" would mark a
    // shortcut.
    EXPECT_EQ(static_cast<QTabWidget*>(find("tabWidget_DiskInfo"))->tabText(3), QStringLiteral("Clock && DLL"));
    EXPECT_EQ(static_cast<QTabWidget*>(find("tabWidget_ProductConfig"))->tabText(2), QStringLiteral("Bin Level Setting"));
    EXPECT_EQ(static_cast<QTabWidget*>(find("tabWidget_Result"))->tabText(3), QStringLiteral("Cycle Information"));

    // geometry is the rectangle as built before any resize. icon is the side of the square icon
    // size.
    struct Btn {
        const char* name;
        const char* text;
        QRect geometry;  // as designed
        int icon;
    };
    // Trailing spaces in texts such as "Error Code List " are part of the expected text.
    const Btn buttons[] = {
        {"mp_btnscan", "Scan (Space)", QRect(0, 190, 181, 41), 28},
        {"mp_btnstart", "Start (Enter)", QRect(0, 250, 181, 41), 28},
        {"mp_btnkillfw", "To Recovery Mode", QRect(0, 570, 181, 41), 28},
        {"mp_btnerrlist", "Error Code List ", QRect(0, 616, 181, 21), 18},
        {"cfg_btnsave", "Save Config", QRect(0, 90, 181, 41), 26},
        {"cfg_btnsaveas", "Save As ...", QRect(0, 150, 181, 41), 26},
        {"cfg_btnnewcfg", "New", QRect(0, 540, 181, 41), 26},
        {"cfg_btndefault", "Default", QRect(0, 590, 181, 41), 28},
        {"result_btnrefresh", "Refresh", QRect(0, 570, 105, 41), 26},
        {"result_btnexport", "Save Result", QRect(108, 570, 130, 41), 26},
        {"result_btnflashmap", "Flash Mapping Table ", QRect(0, 616, 240, 21), 18},
        {"btnadmin", "", QRect(900, 10, 110, 30), 26},
    };
    for (const Btn& b : buttons) {
        auto* x = qobject_cast<QPushButton*>(find(b.name));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->text(), QLatin1String(b.text)) << b.name;
        EXPECT_EQ(x->geometry(), b.geometry) << b.name;
        EXPECT_EQ(x->iconSize(), QSize(b.icon, b.icon)) << b.name;
        EXPECT_FALSE(x->icon().isNull()) << b.name;
    }
    // The disk buttons read 1 to 8 for ports 0 to 7, and each is exactly 51 pixels wide.
    for (int port = 0; port < 8; ++port) {
        QPushButton* b = listdisk.value(port);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), "listdisk" + QString::number(port));
        EXPECT_EQ(b->text(), QString::number(port + 1));
        EXPECT_EQ(b->minimumSize(), QSize(51, 80));
        EXPECT_EQ(b->maximumWidth(), 51);
        EXPECT_EQ(b->iconSize(), QSize(20, 20));
    }
    EXPECT_EQ(qobject_cast<QCheckBox*>(find("mp_checkBox_ForceBarcode"))->text(), QStringLiteral("Barcode SN"));
    // Port 5 stands for all eight ports' title labels.
    EXPECT_EQ(qobject_cast<QLabel*>(find("mp_diskinfo_title_5"))->text(), QStringLiteral("Model :\nFW Ver :\nSN : \nSize : "));
    EXPECT_EQ(qobject_cast<QLabel*>(find("label_0"))->text(), QStringLiteral("Production Config :"));
    EXPECT_EQ(qobject_cast<QLabel*>(find("label_2"))->text(), QStringLiteral("Produce Config :"));
    EXPECT_EQ(qobject_cast<QLabel*>(find("diskinfo_EUI64"))->text(), QStringLiteral("-"));
    EXPECT_EQ(qobject_cast<QLabel*>(find("label_EUI64"))->text(), QStringLiteral("EUI64 :"));
    EXPECT_EQ(qobject_cast<QLabel*>(find("result_labelfailblockth"))->text(), QStringLiteral("Fail Block Threshold :"));
    EXPECT_EQ(qobject_cast<QLabel*>(find("result_overall_ddrresult"))->text(), QStringLiteral("N/A"));
    EXPECT_EQ(qobject_cast<QLabel*>(find("result_overall_result"))->geometry(), QRect(78, 504, 159, 51));
    EXPECT_EQ(qobject_cast<QLabel*>(find("markicon_barcode"))->geometry(), QRect(0, 140, 34, 34));
    EXPECT_EQ(find("bin_combogroup")->geometry(), QRect(108, 10, 101, 22));
    EXPECT_EQ(find("mp_lineEdit_Barcode")->size(), QSize(175, 20));
    EXPECT_EQ(find("mp_lineEdit_Barcode")->focusPolicy(), Qt::StrongFocus);

    auto* bar = qobject_cast<QProgressBar*>(find("mp_progressBar_2"));
    EXPECT_EQ(bar->minimumSize(), QSize(160, 16));
    EXPECT_EQ(bar->maximumSize(), QSize(181, 21));
    EXPECT_TRUE(bar->isTextVisible());
    // Masked because the alignment may also carry vertical flags.
    EXPECT_EQ(bar->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

TEST_F(Layout, TableSettings)
{
    // row is the default row height. column is the default column width, checked only when
    // nonzero.
    struct T {
        const char* name;
        int row;
        int column;  // 0: not fixed
        bool noHScroll;
        bool alternate;
    };
    const T tables[] = {
        {"cfg_tablewidget", 26, 100, true, false},       {"dlg_qcsetting_table", 25, 0, false, true},
        {"bin_tablewidget", 25, 0, false, true},         {"diskinfo_tableconfig", 26, 150, true, false},
        {"diskinfo_tablesmart", 26, 150, true, false},   {"table_rdt_cycle", 26, 150, true, false},
        {"table_ddr_report", 26, 150, true, false},      {"diskinfo_tableflashid", 26, 47, true, false},
        {"diskinfo_tableclock", 26, 100, true, false},   {"diskinfo_tabledll", 26, 100, true, false},
        {"diskinfo_tablestrength", 26, 100, true, false}, {"table_overall", 26, 100, false, false},
        {"diskinfo_tablegrown", 26, 60, false, false},   {"diskinfo_tableddr", 26, 250, true, false},
        {"table_factory_defect", 26, 90, true, false},   {"table_rdt_defect", 26, 85, true, false},
    };
    for (const T& t : tables) {
        SCOPED_TRACE(t.name);
        auto* x = find<QTableWidget>(t.name);
        ASSERT_NE(x, nullptr);
        // Every table is read-only, has no selection and no row header, and stretches its last
        // column.
        EXPECT_EQ(x->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(x->selectionMode(), QAbstractItemView::NoSelection);
        // isVisibleTo compares against the table itself, so the check holds whether or not the
        // window is on screen.
        EXPECT_FALSE(x->verticalHeader()->isVisibleTo(x));
        EXPECT_TRUE(x->horizontalHeader()->stretchLastSection());
        EXPECT_EQ(x->verticalHeader()->defaultSectionSize(), t.row);
        if (t.column) {
            EXPECT_EQ(x->horizontalHeader()->defaultSectionSize(), t.column);
        }
        // Compared as a bool: true demands that the horizontal scroll bar is always off, and false
        // demands that it is not.
        EXPECT_EQ(x->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff, t.noHScroll);
        EXPECT_EQ(x->alternatingRowColors(), t.alternate);
    }
    EXPECT_EQ(find<QTableWidget>("bin_tablewidget")->verticalHeader()->minimumSectionSize(), 15);
    EXPECT_EQ(find<QTableWidget>("dlg_qcsetting_table")->horizontalHeader()->minimumSectionSize(), 27);
}

TEST_F(Layout, ResizeRulesAtTheMinimumSize)
{
    // The window starts at its minimum size of 1024 by 700.
    EXPECT_EQ(w->size(), QSize(1024, 700));
    EXPECT_EQ(find("verticalLayoutWidget_10")->size(), QSize(749, 642));
    EXPECT_EQ(find("frame_tab0_leftbar")->geometry(), QRect(759, 0, 181, 642));
    // WorkOrderLabelWidth(1024, 4) = (1024 - 128 * 4) / 2 + 40 = 296.
    EXPECT_EQ(find("main_labelWO")->size(), QSize(296, 16));
    EXPECT_EQ(find("tabWidget")->geometry(), QRect(62, 10, 1024, 700));
    EXPECT_EQ(find("frame_listdisk")->size(), QSize(63, 700));
    EXPECT_EQ(find("verticalLayoutWidget")->size(), QSize(51, 642));
    EXPECT_EQ(find("frame_tab2_leftbar")->geometry(), QRect(700, 0, 240, 642));
    EXPECT_EQ(find("cfg_tablewidget")->size(), QSize(714, 585));

    // Operator: the configuration tab is taken out and the label widens.
    tabs()->removeTab(tabs()->indexOf(find("tab_config")));
    // With three tabs the label width becomes (1024 - 384) / 2 + 40 = 360.
    w->UpdateLayout();
    EXPECT_EQ(find("main_labelWO")->size(), QSize(360, 16));
}

TEST_F(Layout, ResizeRulesFollowTheWindow)
{
    w->resize(1301, 901);
    // Lets the resize event run, so the geometries below are the ones after the layout has been
    // redone.
    QApplication::processEvents();
    const int W = 1301, H = 901;
    struct Geo {
        const char* name;
        QRect rect;
    };
    // Each rectangle is written in terms of W and H. For example, btnadmin stays 124 pixels from
    // the right edge, at x = 1177 for this width.
    const Geo expected[] = {
        {"btnadmin", QRect(W - 124, 10, 110, 30)},
        {"main_labelWO", QRect(20, 20, (W - 128 * 4) / 2 + 40, 16)},
        {"frame_tab0", QRect(0, 4, W - 76, H - 60)},
        {"frame_tab3", QRect(0, 4, W - 76, H - 60)},
        {"frame_tab0_leftbar", QRect(W - 265, 0, 181, H - 58)},
        {"frame_tab1_leftbar", QRect(W - 265, 0, 181, H - 58)},
        {"verticalLayoutWidget_10", QRect(4, 0, W - 275, H - 58)},
        {"mp_btnkillfw", QRect(0, H - 130, 181, 41)},
        {"result_btnrefresh", QRect(0, H - 130, 105, 41)},
        {"result_btnexport", QRect(108, H - 130, 130, 41)},
        {"mp_btnerrlist", QRect(0, H - 84, 181, 21)},
        {"result_btnflashmap", QRect(0, H - 84, 240, 21)},
        {"cfg_btnnewcfg", QRect(0, H - 160, 181, 41)},
        {"cfg_btndefault", QRect(0, H - 110, 181, 41)},
        {"tabWidget_ProductConfig", QRect(10, 10, W - 284, H - 75)},
        {"dlg_qcsetting_table", QRect(10, 10, W - 310, H - 115)},
        {"bin_tablewidget", QRect(10, 44, W - 310, H - 150)},
        {"frame_tab2_leftbar", QRect(W - 324, 0, 240, H - 58)},
        {"frame_tab3_leftbar", QRect(W - 324, 0, 240, H - 58)},
        {"tabWidget_Result", QRect(10, 10, W - 344, H - 75)},
        {"diskinfo_tableddr", QRect(10, 10, W - 370, H - 115)},
        {"table_rdt_defect", QRect(10, 10, W - 370, H - 115)},
        {"diskinfo_tableclock", QRect(10, 10, W - 370, 93)},
        {"verticalLayoutWidget_2", QRect(11, 109, W - 370, H - 215)},
    };
    for (const Geo& g : expected)
        EXPECT_EQ(find(g.name)->geometry(), g.rect) << g.name;
    EXPECT_EQ(MainUi::WorkOrderLabelWidth(1301, 4), 434);  // 394.5 + 40, fraction dropped
}

TEST_F(Layout, BarcodeFieldFollowsTheAwaitedPort)
{
    // BarcodeFieldY(rows height, port, note height) is rows * port / 8 + 5 + (note height - 20) /
    // 2 in integer arithmetic. With 642, 3 and 78 that is 240 + 5 + 29.
    EXPECT_EQ(MainUi::BarcodeFieldY(642, 3, 78), 240 + 5 + 29);  // 642 * 3 / 8 = 240.75
    // For port 0 with a 74-pixel note: 0 + 5 + 27.
    EXPECT_EQ(MainUi::BarcodeFieldY(642, 0, 74), 5 + 27);

    auto* field = find<QLineEdit>("mp_lineEdit_Barcode");
    const QPoint before = field->pos();
    // BarcodeIndex has not been set yet, so no port is awaited.
    w->UpdateLayout();  // nobody awaited: the field stays where it is
    EXPECT_EQ(field->pos(), before);

    // Awaiting port 5 moves the field to that port's row on the next UpdateLayout.
    w->BarcodeIndex = 5;
    w->UpdateLayout();
    // The eight rows are the port-panel area down to the notice strip under them.
    const int rows = find("mp_noticestrip")->y();
    EXPECT_EQ(MainUi::PortRowsHeight(w), rows);
    auto* note = find<QLabel>("mp_option_5");
    // Beside the note's "Serial No : " prompt, never over it: 74 pixels from the note's edge, or
    // more where the font in use needs them.
    const int left = note->mapTo(field->parentWidget(), QPoint(0, 0)).x();
    // The prompt's width depends on the font in use, so it is measured rather than fixed.
    const int prompt = note->contentsRect().left() + note->fontMetrics().horizontalAdvance(QStringLiteral("Serial No : "));
    // x is the note's left edge plus the larger of 74 and the prompt width plus 4. y puts the
    // 20-pixel-high field in the middle of row 5.
    EXPECT_EQ(field->pos(), QPoint(left + std::max(74, prompt + 4), rows * 5 / 8 + 5 + (note->height() - 20) / 2));
    EXPECT_GT(field->x(), left + prompt);
}

// Under the eight port rows: the run summary, then the station's notices, one line each. However
// many are raised, and from whichever thread, the rows keep their height and the strip stays
// inside the port-panel area; what does not fit is counted, and every text is in the tooltip.
TEST_F(Layout, NoticeStripUnderThePortRows)
{
    QWidget* area = find("verticalLayoutWidget_10");
    QWidget* strip = find("mp_noticestrip");
    auto* notices = find<QLabel>("mp_notices");
    EXPECT_TRUE(find<QLabel>("mp_summary")->isVisible());
    EXPECT_EQ(find<QLabel>("mp_summary")->text(), QStringLiteral("No run yet"));
    EXPECT_EQ(find<QLabel>("mp_summary")->toolTip(), QStringLiteral("No run yet"));
    EXPECT_FALSE(notices->isVisible());
    // Activates the layout first so the heights are current. Each row must be at least 74 pixels
    // high, the strip must start below the last row, and it must end inside the area.
    auto rowsKeepTheirHeight = [&] {
        area->layout()->activate();
        for (int port = 0; port < MaxPorts; ++port)
            EXPECT_GE(find(QStringLiteral("mp_option_%1").arg(port))->height(), 74) << port;
        EXPECT_GE(strip->y(), find("mp_option_7")->geometry().bottom());
        EXPECT_LE(strip->geometry().bottom(), area->height() - 1);
    };
    rowsKeepTheirHeight();

    // Raised from another thread and joined. The strip is then polled, because it shows the notice
    // only after events are processed.
    std::thread raiser([] { StationNotices::Raise(QStringLiteral("test.one"), QStringLiteral("One thing to know")); });
    raiser.join();
    ASSERT_TRUE(StationFixture::waitFor([&] { return notices->isVisible(); }));
    EXPECT_EQ(notices->text(), QStringLiteral("One thing to know"));
    rowsKeepTheirHeight();

    // Five more notices make six in all.
    for (int i = 2; i <= 6; ++i)
        StationNotices::Raise(QStringLiteral("test.%1").arg(i), QStringLiteral("Thing %1 to know").arg(i));
    // Waits until the tooltip holds the last notice, which means the strip has taken in all six.
    ASSERT_TRUE(StationFixture::waitFor([&] { return notices->toolTip().contains(QStringLiteral("Thing 6")); }));
    const QStringList lines = notices->text().split(QLatin1Char('\n'));
    EXPECT_LT(lines.size(), 6) << "the window at its least height has no room for six lines";
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("One thing to know"))) << notices->text().toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" more, point here to read them)"))) << notices->text().toStdString();
    // The tooltip lists all six notices, one per line, however many lines the strip shows.
    EXPECT_EQ(notices->toolTip().split(QLatin1Char('\n')).size(), 6);
    rowsKeepTheirHeight();

    // A taller window has room for all of them.
    w->resize(1024, 1000);
    QApplication::processEvents();
    EXPECT_EQ(notices->text().split(QLatin1Char('\n')).size(), 6) << notices->text().toStdString();
    rowsKeepTheirHeight();

    // Removes every notice whose key starts with "test.". With none left the strip hides again.
    StationNotices::ClearPrefix(QStringLiteral("test."));
    ASSERT_TRUE(StationFixture::waitFor([&] { return !notices->isVisible(); }));
}

// NoticeStrip::Lines(notices, maxLines, metrics, width) gives one line per notice, up to maxLines.
// When they do not all fit, the last shown line ends with "  (+N more, point here to read them)",
// where N is the number not shown. A maxLines of 0 still gives one line, so 2 notices yield "(+1
// more ...)".
TEST(NoticeStripLines, EachNoticeOneLineAndTheRestCounted)
{
    // A fixed font, so the widths do not depend on the widget or the platform's default font.
    const QFontMetrics metrics(QFont(QStringLiteral("Arial"), 9));
    QVector<StationNotices::Notice> notices;
    for (int i = 1; i <= 4; ++i)
        notices.append({QStringLiteral("k%1").arg(i), QStringLiteral("Notice %1").arg(i)});
    // 200 extra characters make this wider than 400 pixels in this font.
    const QString longText = QStringLiteral("A notice far longer than the strip is wide, ") + QString(200, QLatin1Char('x'));
    struct Case {
        int count, maxLines;
        QStringList lines;
    } cases[] = {
        {1, 3, {"Notice 1"}},
        {3, 3, {"Notice 1", "Notice 2", "Notice 3"}},
        {4, 3, {"Notice 1", "Notice 2", "Notice 3  (+1 more, point here to read them)"}},
        {4, 1, {"Notice 1  (+3 more, point here to read them)"}},
        {2, 0, {"Notice 1  (+1 more, point here to read them)"}},  // no room at all: still one line
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoticeStrip::Lines(notices.mid(0, c.count), c.maxLines, metrics, 400), c.lines) << c.count << " " << c.maxLines;
    // A notice too wide for the strip is cut to fit in 400 pixels and ends with an ellipsis
    // (U+2026). It stays one line even when two are allowed.
    const QStringList cut = NoticeStrip::Lines({{QStringLiteral("k"), longText}}, 2, metrics, 400);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_LE(metrics.horizontalAdvance(cut[0]), 400);
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("A notice far"))) << cut[0].toStdString();
    EXPECT_TRUE(cut[0].endsWith(QChar(0x2026))) << cut[0].toStdString();
    // Cut to leave the count its room.
    const QStringList counted =
        NoticeStrip::Lines({{QStringLiteral("k"), longText}, {QStringLiteral("k2"), longText}}, 1, metrics, 400);
    ASSERT_EQ(counted.size(), 1);
    EXPECT_LE(metrics.horizontalAdvance(counted[0]), 400);
    EXPECT_TRUE(counted[0].startsWith(QStringLiteral("A notice far"))) << counted[0].toStdString();
    EXPECT_TRUE(counted[0].endsWith(QStringLiteral("(+1 more, point here to read them)"))) << counted[0].toStdString();
}

TEST_F(Layout, SelPropertyRecoloursADiskButtonAtOnce)
{
    // Pixel (3, 3) is taken to sample the button's background.
    QPushButton* b = w->listdisk[0];
    auto colourOf = [&] { return b->grab().toImage().pixelColor(3, 3); };
    EXPECT_EQ(colourOf(), QColor(0, 91, 148));  // no selection: strong colour
    // A style sheet does not re-read a property selector when the property changes. The unpolish
    // and polish pair makes the new "sel" value take effect at once.
    b->setProperty("sel", "0");
    b->style()->unpolish(b);
    b->style()->polish(b);
    EXPECT_EQ(colourOf(), QColor(136, 164, 179));
    // "1" gives the same strong colour as having no "sel" property at all.
    b->setProperty("sel", "1");
    b->style()->unpolish(b);
    b->style()->polish(b);
    EXPECT_EQ(colourOf(), QColor(0, 91, 148));
}

TEST_F(Layout, WindowIconAndTitle)
{
    // The loaded configuration may append its own text to the title.
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Zentrova_1.0.0.36"))) << w->windowTitle().toStdString();
    // The minimum size matches the size the layout checks start from.
    EXPECT_EQ(w->minimumSize(), QSize(1024, 700));
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The lite theme is only for the lite edition: the built-in style stays.
    EXPECT_EQ(w->styleSheet(), MainUi::StyleSheet());
    // The lite theme exists but is not applied in this edition.
    EXPECT_FALSE(ReadLiteTheme().isEmpty());
}

TEST(BuiltinImages, AllThirtyTwoWithTheirSizes)
{
    // Registers the built-in images under ":/Resource/" before any of them is read.
    InitBuiltinImages();
    struct Img {
        const char* name;
        int w, h;
    };
    const Img images[] = {
        {"logo.png", 184, 28},       {"timer.png", 128, 128},     {"qc.png", 58, 58},
        {"user.png", 32, 32},        {"fn_mp.png", 30, 30},       {"fn_set.png", 30, 30},
        {"fn_ssdinfo.png", 30, 30},  {"fn_result.png", 30, 30},   {"fn_charts.png", 30, 30},
        {"fn_diskon.png", 30, 30},   {"fn_diskoff.png", 30, 30},  {"v.png", 20, 20},
        {"view_fix.png", 20, 20},    {"view_hide.png", 20, 20},   {"view_show.png", 20, 20},
        {"o.png", 16, 16},           {"cfg_new.png", 64, 64},     {"cfg_save.png", 64, 64},
        {"cfg_saveas.png", 64, 64},  {"chart_add.png", 64, 64},   {"chart_del.png", 64, 64},
        {"errlist.png", 64, 64},     {"flashmap.png", 64, 64},    {"killfw.png", 64, 64},
        {"newcfg_logo.png", 64, 64}, {"refresh.png", 64, 64},     {"scan.png", 64, 64},
        {"snbarcode.png", 64, 64},   {"start.png", 64, 64},       {"user_logo.png", 64, 64},
    };
    for (const Img& i : images) {
        const QImage img(QStringLiteral(":/Resource/") + QLatin1String(i.name));
        ASSERT_FALSE(img.isNull()) << i.name;
        EXPECT_EQ(img.size(), QSize(i.w, i.h)) << i.name;
        // Real artwork: some pixels drawn, some left clear.
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                drawn += img.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(drawn, img.width() * img.height() / 20) << i.name;
        EXPECT_LT(drawn, img.width() * img.height()) << i.name;
    }
    for (const char* ico : {"Logo.ico", "Logo_Lite.ico"}) {
        QImageReader reader(QStringLiteral(":/Resource/") + QLatin1String(ico));
        // Each icon file holds five images, read one by one to compare their widths.
        ASSERT_EQ(reader.imageCount(), 5) << ico;
        QList<int> sizes;
        for (int k = 0; k < 5; ++k) {
            reader.jumpToImage(k);
            sizes << reader.read().width();
        }
        EXPECT_EQ(sizes, (QList<int>{16, 32, 64, 128, 256})) << ico;
    }
}
