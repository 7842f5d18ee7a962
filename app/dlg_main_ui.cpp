/*
 * Builds the station's main window in code: a left column of per-port disk buttons, a four-page
 * tab widget (production, config set, disk info, RDT result), and a style sheet assembled from
 * object-name selectors. Each page has a content area and a right-hand bar of controls; every
 * widget gets an object name, and StyleSheet, FitTextWidths, PortRowsHeight and Relayout reach
 * widgets only through those names with findChild, so a renamed object silently drops out of
 * styling and sizing. Build creates the widget tree first; FitTextWidths then measures text in the
 * fonts the style sheet gives. Relayout is then called with the window's width, height and the
 * port awaiting a barcode. LoadUI_QSS can swap the built-in style sheet for a lite theme file and
 * raises a station notice when that file cannot be read.
 */
#include "app/dlg_main_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCodec>
#include <QVBoxLayout>

#include "app/fitted_label.h"
#include "production/tab_mp.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"

namespace {

// Resolves a bare file name against the ":/Resource/" prefix of the Qt resource system, so callers
// pass only names such as "scan.png".
QIcon Image(const char* name)
{
    return QIcon(QStringLiteral(":/Resource/") + QLatin1String(name));
}

// Creates a child label placed by absolute geometry; its object name is what style sheet selectors
// and later findChild lookups match.
QLabel* Label(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, w, h);
    return l;
}

// The icon is drawn square, iconSize by iconSize, from a resource image.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, QRect geometry,
                    const char* icon, int iconSize)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setIcon(Image(icon));
    b->setIconSize(QSize(iconSize, iconSize));
    return b;
}

QComboBox* Combo(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(x, y, w, h);
    return c;
}

// NoFrame makes frames purely grouping containers; any border they show comes from a style sheet
// rule, such as the top border of #frame_listdisk.
QFrame* Frame(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(x, y, w, h);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

// The page is created without a parent and is reparented when added to the tab widget; its object
// name is what the style sheet uses to colour the four main pages.
QWidget* Page(QTabWidget* tabs, const char* name, const QString& text)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, text);
    return page;
}

// Every table of the window: read-only, no selection, no row header, last column stretched.
struct TableLook {
    // Default height of each row, in pixels.
    int rowHeight;
    // A value of zero or less leaves Qt's default column width in place.
    int columnWidth;  // 0: keep the default
    // True turns the horizontal scroll bar off, so columns wider than the view are cut off rather
    // than scrolled.
    bool noHScroll;
    // Zero or less leaves Qt's minimum row height unchanged.
    int minRowHeight = 0;
    int minColumnWidth = 0;
    bool alternate = false;
};

// Applies one shared look to a new table; a null QRect skips setGeometry so that a layout can
// place the table, as the DLL and strength tables in the clock page do.
QTableWidget* Table(QWidget* parent, const char* name, QRect geometry, const TableLook& look)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QLatin1String(name));
    if (!geometry.isNull())
        t->setGeometry(geometry);
    // No edit triggers and no selection make the table display-only; cells can still be changed in
    // code.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    if (look.minRowHeight > 0)
        t->verticalHeader()->setMinimumSectionSize(look.minRowHeight);
    t->verticalHeader()->setDefaultSectionSize(look.rowHeight);
    if (look.minColumnWidth > 0)
        t->horizontalHeader()->setMinimumSectionSize(look.minColumnWidth);
    if (look.columnWidth > 0)
        t->horizontalHeader()->setDefaultSectionSize(look.columnWidth);
    if (look.noHScroll)
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setAlternatingRowColors(look.alternate);
    return t;
}

// A label and value pair of a side-bar form; the value shows placeholder until filled.
void FormPair(QFormLayout* form, const char* labelName, const QString& caption, const char* valueName,
              const QString& placeholder)
{
    // Both labels are created without a parent and become children of the form's widget when
    // addRow places them.
    auto* caption_ = new QLabel(caption);
    caption_->setObjectName(QLatin1String(labelName));
    auto* value = new QLabel(placeholder);
    value->setObjectName(QLatin1String(valueName));
    form->addRow(caption_, value);
}

// The holder widget takes the absolute geometry and owns a zero-margin form, so FormPair rows
// begin at the holder's very edge.
QFormLayout* Form(QWidget* parent, const char* widgetName, const char* layoutName, QRect geometry)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QLatin1String(widgetName));
    holder->setGeometry(geometry);
    auto* form = new QFormLayout(holder);
    form->setObjectName(QLatin1String(layoutName));
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}

// For example, Indexed("mp_status_", 3) returns "mp_status_3"; the same numbering is used by Ids
// selectors and by the findChild lookups in FitTextWidths and Relayout.
QString Indexed(const char* stem, int i)
{
    return QLatin1String(stem) + QString::number(i);
}

// ---- the four tabs ----

void BuildPortPanels(QFrame* frame)
{
    // Relayout resizes this widget to (w - 275, h - 58) and PortRowsHeight reads its height, both
    // by the name set on the next line.
    auto* area = new QWidget(frame);
    area->setObjectName(QStringLiteral("verticalLayoutWidget_10"));
    area->setGeometry(4, 0, 751, 641);
    auto* rows = new QVBoxLayout(area);
    rows->setObjectName(QStringLiteral("verticalLayout_10"));
    rows->setSpacing(0);
    rows->setContentsMargins(0, 0, 0, 0);

    // One row per port, with a 2-pixel sunken line before each row but the first, so MaxPorts rows
    // get MaxPorts - 1 separators.
    for (int port = 0; port < MaxPorts; ++port) {
        if (port > 0) {
            auto* line = new QFrame(area);
            line->setObjectName(Indexed("line_", port));
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setFixedHeight(2);
            rows->addWidget(line);
        }
        // The label role holds the left block (status column, disk captions and disk values); the
        // field role holds the option note, which AllNonFixedFieldsGrow lets take the remaining
        // width.
        auto* form = new QFormLayout;
        form->setObjectName(Indexed("mp_portform_", port));
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

        auto* row = new QHBoxLayout;
        row->setObjectName(Indexed("mp_portrow_", port));
        auto* column = new QVBoxLayout;
        column->setObjectName(Indexed("mp_portcolumn_", port));
        column->setSpacing(0);
        column->setContentsMargins(4, 4, 4, 4);

        // The minimum height of 8 set here is raised by FitTextWidths to the height its style
        // sheet font needs.
        auto* title = new QLabel(area);
        title->setObjectName(Indexed("mp_statetitle_", port));
        title->setFixedWidth(181);
        title->setMinimumHeight(8);
        column->addWidget(title);

        auto* status = new QLabel(area);
        status->setObjectName(Indexed("mp_status_", port));
        status->setFixedWidth(181);
        status->setMinimumHeight(31);
        column->addWidget(status);

        auto* progress = new QProgressBar(area);
        progress->setObjectName(Indexed("mp_progressBar_", port));
        progress->setMinimumSize(160, 16);
        progress->setMaximumSize(181, 21);
        progress->setAlignment(Qt::AlignCenter);
        progress->setTextVisible(true);
        progress->setValue(0);
        column->addWidget(progress);
        row->addLayout(column);

        // Fixed-width captions sit beside the mp_diskinfo_N label, which is filled with the
        // matching values.
        auto* captions = new QLabel(QStringLiteral("Model :\nFW Ver :\nSN : \nSize : "), area);
        captions->setObjectName(Indexed("mp_diskinfo_title_", port));
        captions->setFixedWidth(55);
        captions->setMinimumHeight(74);
        row->addWidget(captions);

        auto* values = new QLabel(area);
        values->setObjectName(Indexed("mp_diskinfo_", port));
        values->setFixedWidth(190);
        values->setMinimumHeight(74);
        row->addWidget(values);

        // A long error text must not run out of the row at the window's least size.
        auto* option = new FittedLabel(area);
        // mp_option_N is the note that Relayout reads to place the barcode field over this port's
        // row.
        option->setObjectName(Indexed("mp_option_", port));
        option->setMinimumSize(290, 74);
        option->setWordWrap(true);

        form->setLayout(0, QFormLayout::LabelRole, row);
        form->setWidget(0, QFormLayout::FieldRole, option);
        rows->addLayout(form);
    }

    // Below the port panels: the run summary and the station's notices. The strip keeps the
    // height of its lines; the rows share the rest.
    auto* strip = new QFrame(area);
    strip->setObjectName(QStringLiteral("mp_noticestrip"));
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* lines = new QVBoxLayout(strip);
    lines->setObjectName(QStringLiteral("mp_noticelines"));
    lines->setContentsMargins(4, 2, 4, 2);
    lines->setSpacing(0);
    auto* summary = new QLabel(strip);
    summary->setObjectName(QStringLiteral("mp_summary"));
    // Plain text format shows any markup characters in a message literally instead of interpreting
    // them as rich text.
    summary->setTextFormat(Qt::PlainText);
    lines->addWidget(summary);
    auto* notices = new QLabel(strip);
    notices->setObjectName(QStringLiteral("mp_notices"));
    notices->setTextFormat(Qt::PlainText);
    // Starts hidden, so the strip initially shows only the summary line.
    notices->hide();
    lines->addWidget(notices);
    // Added after the port rows, so the strip's y is where the rows end; PortRowsHeight uses that
    // value.
    rows->addWidget(strip);
}

void BuildProductionTab(QTabWidget* tabs)
{
    QWidget* page = Page(tabs, "tab_mp", QStringLiteral("Main Proc."));
    tabs->setTabIcon(tabs->indexOf(page), Image("fn_mp.png"));
    // Relayout later resizes this frame to (w - 76, h - 60), like the other three page frames.
    QFrame* frame = Frame(page, "frame_tab0", 0, 4, 948, 641);
    BuildPortPanels(frame);

    // Relayout keeps this bar at x = w - 265; for w = 1024 that is 759, one pixel right of the 758
    // it starts at.
    QFrame* bar = Frame(frame, "frame_tab0_leftbar", 758, 0, 181, 642);
    Label(bar, "label_0", QStringLiteral("Production Config :"), 0, 20, 181, 16);
    Combo(bar, "mp_comboconfig", 0, 40, 181, 22);
    Label(bar, "label_1", QStringLiteral("Production State :"), 0, 80, 181, 16);
    Combo(bar, "mp_combostate", 0, 100, 181, 22);
    // The label has no text; its image comes from the #markicon_barcode style sheet rule.
    Label(bar, "markicon_barcode", QString(), 0, 140, 34, 34);
    auto* force = new QCheckBox(QStringLiteral("Barcode SN"), bar);
    force->setObjectName(QStringLiteral("mp_checkBox_ForceBarcode"));
    force->setGeometry(40, 150, 141, 16);
    Button(bar, "mp_btnscan", QStringLiteral("Scan (Space)"), QRect(0, 190, 181, 41), "scan.png", 28);
    Button(bar, "mp_btnstart", QStringLiteral("Start (Enter)"), QRect(0, 250, 181, 41), "start.png", 28);
    // Relayout pins this button to y = h - 130 so it follows the window's bottom edge.
    Button(bar, "mp_btnkillfw", QStringLiteral("To Recovery Mode"), QRect(0, 570, 181, 41), "killfw.png", 28);
    QPushButton* errlist =
        Button(bar, "mp_btnerrlist", QStringLiteral("Error Code List "), QRect(0, 616, 181, 21), "errlist.png", 18);
    // Flat, plus the style sheet's transparent, right-aligned rule, makes this look like a link
    // rather than a button.
    errlist->setFlat(true);

    // Shown over a port's row only while that port's barcode is awaited.
    auto* barcode = new QLineEdit(frame);
    // Its parent is the frame, not a port row, so Relayout positions it in frame coordinates over
    // whichever port's row awaits a barcode.
    barcode->setObjectName(QStringLiteral("mp_lineEdit_Barcode"));
    barcode->setGeometry(531, 114, 175, 20);
    barcode->setFocusPolicy(Qt::StrongFocus);
    // Raised above the port area, which was created earlier under the same frame and would
    // otherwise cover it.
    barcode->raise();
    barcode->hide();
}

void BuildConfigTab(QTabWidget* tabs)
{
    QWidget* page = Page(tabs, "tab_config", QStringLiteral("Config Set"));
    tabs->setTabIcon(tabs->indexOf(page), Image("fn_set.png"));
    QFrame* frame = Frame(page, "frame_tab1", 0, 4, 948, 640);

    auto* inner = new QTabWidget(frame);
    inner->setObjectName(QStringLiteral("tabWidget_ProductConfig"));
    inner->setGeometry(10, 10, 740, 625);
    // Rows 26 pixels high, columns 100 wide, no sideways scroll; the remaining fields keep their
    // defaults.
    const TableLook editor{26, 100, true};
    // Rows 25 pixels high with a minimum of 15, the default column width with a minimum of 27,
    // sideways scrolling allowed and alternating row colours.
    const TableLook grid{25, 0, false, 15, 27, true};
    QWidget* cfg = Page(inner, "tab_productconfig_config", QStringLiteral("Config Setting"));
    Table(cfg, "cfg_tablewidget", QRect(10, 10, 714, 585), editor);
    QWidget* qc = Page(inner, "tab_productconfig_qcset", QStringLiteral("QC Setting"));
    Table(qc, "dlg_qcsetting_table", QRect(10, 10, 714, 585), grid);
    QWidget* bin = Page(inner, "tab_productconfig_binlevel", QStringLiteral("Bin Level Setting"));
    Label(bin, "label_23", QStringLiteral("Valid Groups :"), 16, 12, 93, 16);
    Combo(bin, "bin_combogroup", 108, 10, 101, 22);
    // Starts at y 44, below the group combo, and is 35 pixels shorter than its siblings; Relayout
    // keeps that difference by giving it h - 150 against their h - 115.
    Table(bin, "bin_tablewidget", QRect(10, 44, 714, 550), grid);

    QFrame* bar = Frame(frame, "frame_tab1_leftbar", 758, 0, 181, 636);
    Label(bar, "label_2", QStringLiteral("Produce Config :"), 0, 20, 181, 16);
    Combo(bar, "cfg_comboconfig", 0, 40, 181, 22);
    Button(bar, "cfg_btnsave", QStringLiteral("Save Config"), QRect(0, 90, 181, 41), "cfg_save.png", 26);
    Button(bar, "cfg_btnsaveas", QStringLiteral("Save As ..."), QRect(0, 150, 181, 41), "cfg_saveas.png", 26);
    // Relayout pins this button and Default to h - 160 and h - 110, so both follow the bottom
    // edge.
    Button(bar, "cfg_btnnewcfg", QStringLiteral("New"), QRect(0, 540, 181, 41), "cfg_new.png", 26);
    Button(bar, "cfg_btndefault", QStringLiteral("Default"), QRect(0, 590, 181, 41), "killfw.png", 28);
}

void BuildDiskInfoTab(QTabWidget* tabs)
{
    QWidget* page = Page(tabs, "tab_info", QStringLiteral("Disk Info."));
    tabs->setTabIcon(tabs->indexOf(page), Image("fn_ssdinfo.png"));
    QFrame* frame = Frame(page, "frame_tab2", 0, 4, 948, 640);

    auto* inner = new QTabWidget(frame);
    inner->setObjectName(QStringLiteral("tabWidget_DiskInfo"));
    inner->setGeometry(10, 10, 680, 625);
    const TableLook look{26, 150, true};
    const QRect single(10, 10, 654, 580);
    Table(Page(inner, "tab_diskinfo_config", QStringLiteral("SSD Config")), "diskinfo_tableconfig", single, look);
    Table(Page(inner, "tab_diskinfo_smart", QStringLiteral("SMART")), "diskinfo_tablesmart", single, look);
    // Flash data gets narrow 47-pixel columns instead of the 150 used by the other single-table
    // pages.
    Table(Page(inner, "tab_diskinfo_flashid", QStringLiteral("Flash Info")), "diskinfo_tableflashid", single,
          TableLook{26, 47, true});

    // In Qt tab text a single ampersand marks a shortcut, so "&&" is what displays one literal
    // "&".
    QWidget* clock = Page(inner, "tab_diskinfo_clock", QStringLiteral("Clock && DLL"));
    const TableLook hundred{26, 100, true};
    // Relayout changes only this table's width; its height stays 93.
    Table(clock, "diskinfo_tableclock", QRect(10, 10, 654, 93), hundred);
    // The DLL and strength tables share this widget's height through a vertical layout; Relayout
    // sets that height to h - 215.
    auto* stack = new QWidget(clock);
    stack->setObjectName(QStringLiteral("verticalLayoutWidget_2"));
    stack->setGeometry(11, 109, 653, 481);
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->addWidget(Table(stack, "diskinfo_tabledll", QRect(), hundred));
    stackLayout->addWidget(Table(stack, "diskinfo_tablestrength", QRect(), hundred));

    // Thirteen columns are wider than the view: these rows scroll sideways.
    Table(Page(inner, "tab_diskinfo_grown", QStringLiteral("Later Bad")), "diskinfo_tablegrown", single,
          TableLook{26, 60, false});
    Table(Page(inner, "tab_diskinfo_ddrinfo", QStringLiteral("DDR Info")), "diskinfo_tableddr",
          QRect(10, 10, 654, 585), TableLook{26, 250, true});

    // The disk info and result bars are 240 wide, against 181 for the first two pages; Relayout
    // places them at x = w - 324.
    QFrame* bar = Frame(frame, "frame_tab2_leftbar", 700, 0, 240, 640);
    // The icon image comes from the markicon_1 to markicon_6 style sheet rule.
    Label(bar, "markicon_1", QString(), 0, 20, 16, 16);
    Label(bar, "diskinfo_titlebasic", QStringLiteral("OEM Identify Information"), 20, 20, 191, 16);
    QFormLayout* form = Form(bar, "formLayoutWidget", "formLayout", QRect(0, 44, 238, 191));
    // The dash stands in each value label until disk data replaces its text.
    const QString dash = QStringLiteral("-");
    FormPair(form, "label_ModelName", QStringLiteral("Model Name :"), "diskinfo_ModelName", dash);
    FormPair(form, "label_FWVersion", QStringLiteral("FW Version :"), "diskinfo_FWVersion", dash);
    FormPair(form, "label_DrvSN", QStringLiteral("Serial No. :"), "diskinfo_DrvSN", dash);
    FormPair(form, "label_DiskSize", QStringLiteral("Disk Size :"), "diskinfo_DiskSize", dash);
    FormPair(form, "label_MaxLBA", QStringLiteral("Max LBA :"), "diskinfo_MaxLBA", dash);
    FormPair(form, "label_PCIVID", QStringLiteral("PCI VID :"), "diskinfo_PCIVID", dash);
    FormPair(form, "label_PCISSVID", QStringLiteral("PCI SSVID :"), "diskinfo_PCISSVID", dash);
    FormPair(form, "label_EUI64", QStringLiteral("EUI64 :"), "diskinfo_EUI64", dash);
}

void BuildResultTab(QTabWidget* tabs)
{
    QWidget* page = Page(tabs, "tab_result", QStringLiteral("RDT Result"));
    tabs->setTabIcon(tabs->indexOf(page), Image("fn_result.png"));
    QFrame* frame = Frame(page, "frame_tab3", 0, 4, 948, 640);

    auto* inner = new QTabWidget(frame);
    inner->setObjectName(QStringLiteral("tabWidget_Result"));
    inner->setGeometry(10, 10, 680, 625);
    const QRect single(10, 10, 654, 580);
    // Up to nine columns of 100 pixels: wider than the view, so these rows scroll sideways.
    Table(Page(inner, "tab_overall", QStringLiteral("Over All Defect")), "table_overall", single,
          TableLook{26, 100, false});
    Table(Page(inner, "tab_factory_defect", QStringLiteral("Factory Defect")), "table_factory_defect", single,
          TableLook{26, 90, true});
    Table(Page(inner, "tab_rdt_defect", QStringLiteral("RDT Defect")), "table_rdt_defect", single,
          TableLook{26, 85, true});
    Table(Page(inner, "tab_rdt_cycle", QStringLiteral("Cycle Information")), "table_rdt_cycle", single,
          TableLook{26, 150, true});
    Table(Page(inner, "tab_ddr_report", QStringLiteral("DDR Report")), "table_ddr_report", single,
          TableLook{26, 150, true});

    QFrame* bar = Frame(frame, "frame_tab3_leftbar", 700, 0, 240, 640);
    Label(bar, "markicon_5", QString(), 0, 20, 16, 16);
    Label(bar, "result_title_1", QStringLiteral("Summary"), 20, 20, 171, 16);
    // "N/A" stands in each result value until a result replaces its text.
    const QString na = QStringLiteral("N/A");
    QFormLayout* loops = Form(bar, "formLayoutWidget_2", "formLayout_2", QRect(0, 44, 239, 142));
    FormPair(loops, "label_tlc_loop", QStringLiteral("TLC Loop :"), "result_tlc_loop", na);
    FormPair(loops, "label_tlc_th", QStringLiteral("TLC ECC TH :"), "result_tlc_th", na);
    FormPair(loops, "label_slc_loop", QStringLiteral("SLC Loop :"), "result_slc_loop", na);
    FormPair(loops, "label_slc_th", QStringLiteral("SLC ECC TH :"), "result_slc_th", na);
    FormPair(loops, "result_labelfailblockth", QStringLiteral("Fail Block Threshold :"), "result_failblockth", na);
    QFormLayout* totals = Form(bar, "formLayoutWidget_3", "formLayout_3", QRect(0, 194, 239, 297));
    // The two temperatures need more than the value column leaves: such a value goes below its
    // caption, where the form has room.
    totals->setRowWrapPolicy(QFormLayout::WrapLongRows);
    FormPair(totals, "label_rdt_runtime", QStringLiteral("RDT Run Time :"), "result_rdt_runtime", na);
    FormPair(totals, "label_rdt_maxtemp", QStringLiteral("RDT Max Temp. :"), "result_rdt_maxtemp", na);
    FormPair(totals, "label_rdt_erasefail", QStringLiteral("RDT Erase Fail :"), "result_rdt_erasefail", na);
    FormPair(totals, "label_rdt_progfail", QStringLiteral("RDT Program Fail :"), "result_rdt_progfail", na);
    FormPair(totals, "label_rdt_readfail", QStringLiteral("RDT Read Fail :"), "result_rdt_readfail", na);
    FormPair(totals, "label_rdt_totaldefect", QStringLiteral("RDT Total Defect :"), "result_rdt_totaldefect", na);
    FormPair(totals, "label_factorydefect", QStringLiteral("Factory Defect :"), "result_factorydefect", na);
    FormPair(totals, "label_overall_totaldefect", QStringLiteral("Overall Total Defect :"),
             "result_overall_totaldefect", na);
    FormPair(totals, "result_overall_labelddrfail", QStringLiteral("DDR Fail Count :"), "result_overall_ddrfail", na);
    FormPair(totals, "result_overall_labelddrresult", QStringLiteral("DDR Test Result :"), "result_overall_ddrresult",
             na);
    // FitTextWidths widens this caption to fit its text and shifts the verdict label to the right
    // to keep the gap between them.
    Label(bar, "label_21", QStringLiteral("RDT Status :"), 2, 500, 67, 28);
    QLabel* verdict = Label(bar, "result_overall_result", na, 78, 504, 159, 51);
    verdict->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Relayout moves Refresh and Save Result together to y = h - 130, keeping Save Result at x
    // 108.
    Button(bar, "result_btnrefresh", QStringLiteral("Refresh"), QRect(0, 570, 105, 41), "refresh.png", 26);
    Button(bar, "result_btnexport", QStringLiteral("Save Result"), QRect(108, 570, 130, 41), "cfg_save.png", 26);
    QPushButton* flashmap = Button(bar, "result_btnflashmap", QStringLiteral("Flash Mapping Table "),
                                   QRect(0, 616, 240, 21), "flashmap.png", 18);
    flashmap->setFlat(true);
}

// Selector lists like "#a, #b, #c" for numbered object names.
QString Ids(const char* stem, int first, int last, const char* suffix = "")
{
    // The range is inclusive: Ids("listdisk", 0, 2, "[sel=\"1\"]") gives "#listdisk0[sel=\"1\"],
    // #listdisk1[sel=\"1\"], #listdisk2[sel=\"1\"]"; a range with first greater than last gives an
    // empty string.
    QStringList ids;
    for (int i = first; i <= last; ++i)
        ids << QStringLiteral("#%1%2%3").arg(QLatin1String(stem)).arg(i).arg(QLatin1String(suffix));
    return ids.join(QStringLiteral(", "));
}

// Same output as the numbered form, but built from explicit names, with the suffix appended to
// each.
QString Ids(std::initializer_list<const char*> names, const char* suffix = "")
{
    QStringList ids;
    for (const char* n : names)
        ids << QStringLiteral("#%1%2").arg(QLatin1String(n), QLatin1String(suffix));
    return ids.join(QStringLiteral(", "));
}

}  // namespace

namespace MainUi {

// Concatenates all rules into one string that Build sets on the main window, so the rules reach
// every child widget by type or object name.
QString StyleSheet()
{
    // Dark blue rgb(0, 91, 148), pale blue rgb(167, 192, 207), grey blue rgb(136, 164, 179).
    const std::initializer_list<const char*> editors = {"cfg_tmpeditbox",  "cfg_tmpcombobox", "cfg_tmpfixcombo",
                                                        "cfg_tmpchkbox",   "cfg_tmpfilelist", "cfg_tmpcomboedit",
                                                        "cfg_tmpcombochk"};
    const std::initializer_list<const char*> arrowed = {"cfg_tmpcombobox", "cfg_tmpfilelist", "cfg_tmpcomboedit",
                                                        "cfg_tmpcombochk"};
    const std::initializer_list<const char*> titles = {"diskinfo_titlebasic", "diskinfo_titlesmart",
                                                       "diskinfo_titledefect", "diskinfo_titleconfig",
                                                       "result_title_1",      "result_title_2"};
    QString s;
    // The universal rule sets the base font and text colour; the later ID-selector rules are more
    // specific and override it where they set the same property.
    s += QStringLiteral("* { font: 12px \"Microsoft JhengHei\"; color: rgb(50, 50, 50); }\n");
    s += QStringLiteral(
        "QPushButton { background-color: rgb(240, 240, 240); border: 1px solid rgb(204, 204, 204); }\n"
        "QPushButton:disabled { background-color: rgb(204, 204, 204); }\n"
        "QPushButton:hover { background-color: rgb(229, 241, 251); }\n"
        "QPushButton:pressed { background-color: rgb(205, 229, 247); }\n");
    s += QStringLiteral(
        "QProgressBar { border: 1px solid rgb(204, 204, 204); background-color: rgb(240, 240, 240); }\n"
        "QProgressBar::chunk { background-color: rgb(5, 184, 204); }\n");
    s += QStringLiteral("QHeaderView::section { background-color: rgb(240, 240, 240); border: none; }\n");
    s += QStringLiteral("QLineEdit { border: 1px solid rgb(204, 204, 204); }\n");
    s += QStringLiteral(
        "QMessageBox QPushButton { min-width: 90px; max-width: 90px; min-height: 26px; max-height: 26px; }\n");
    s += QStringLiteral("#Logo { image: url(:/Resource/logo.png); }\n");
    // A disabled tab gets zero width and transparent colours, so disabling a page hides its tab;
    // the fixed tab width of 128 is the value WorkOrderLabelWidth assumes.
    s += QStringLiteral(
        "#tabWidget > QTabBar::tab { background-color: rgb(136, 164, 179); color: rgb(250, 250, 250); "
        "width: 128px; font-weight: bold; }\n"
        "#tabWidget > QTabBar::tab:selected { background-color: rgb(0, 91, 148); }\n"
        "#tabWidget > QTabBar::tab:disabled { width: 0px; background-color: transparent; "
        "color: transparent; }\n"
        "#tabWidget::tab-bar { alignment: center; }\n"
        "#tabWidget::pane { border: none; border-top: 6px solid rgb(0, 91, 148); }\n"
        "#tab_mp, #tab_config, #tab_info, #tab_result { background-color: rgb(167, 192, 207); }\n");
    s += QStringLiteral(
        "#frame_listdisk { border: none; border-top: 6px solid rgb(0, 91, 148); "
        "background-color: rgb(167, 192, 207); }\n");
    s += QStringLiteral("#main_labelWO { font: 12px \"Arial\"; }\n");
    // The selectors cover listdisk0 through listdisk7, the object names Build gives the port
    // buttons.
    s += Ids("listdisk", 0, 7) +
         QStringLiteral(" { font-size: 14px; font-weight: bold; background-color: rgb(0, 91, 148); "
                        "color: rgb(250, 250, 250); border: none; }\n");
    // These two rules select on a "sel" property of the buttons, so a button's background switches
    // between grey blue and dark blue with that property's value.
    s += Ids("listdisk", 0, 7, "[sel=\"0\"]") + QStringLiteral(" { background-color: rgb(136, 164, 179); }\n");
    s += Ids("listdisk", 0, 7, "[sel=\"1\"]") + QStringLiteral(" { background-color: rgb(0, 91, 148); }\n");
    // MainForm is the window's object name set in Build; the four page frames share its white
    // background.
    s += QStringLiteral("#MainForm, ") + Ids("frame_tab", 0, 3) + QStringLiteral(" { background-color: white; }\n");
    s += Ids(editors) + QStringLiteral(" { border: none; }\n");
    s += Ids(editors, "::drop-down") + QStringLiteral(" { border: none; }\n");
    s += Ids(arrowed, "::down-arrow") + QStringLiteral(" { image: url(:/Resource/v.png); }\n");
    s += QStringLiteral("#cfg_tmpfixcombo::down-arrow { image: url(:/Resource/view_fix.png); }\n");
    s += QStringLiteral("#cfg_tmpchkbox { padding-left: 5px; background-color: white; }\n");
    s += QStringLiteral("#cfg_tmplabelbox { border: none; background-color: white; }\n");
    s += Ids("markicon_", 1, 6) + QStringLiteral(" { image: url(:/Resource/o.png); }\n");
    s += Ids(titles) + QStringLiteral(" { font-weight: bold; font-size: 14px; }\n");
    s += QStringLiteral("#btnadmin { border: none; background-color: transparent; }\n");
    s += QStringLiteral(
        "#cfg_hideshow::indicator:unchecked { image: url(:/Resource/view_hide.png); }\n"
        "#cfg_hideshow::indicator:checked { image: url(:/Resource/view_show.png); }\n"
        "#cfg_hideshow::indicator:checked:disabled { image: url(:/Resource/view_fix.png); }\n");
    // FitTextWidths sizes each stage title's height from the font this rule sets.
    s += Ids("mp_statetitle_", 0, 7) + QStringLiteral(" { font: bold 14px \"Arial\"; color: rgb(0, 100, 250); }\n");
    s += QStringLiteral("#markicon_barcode { image: url(:/Resource/snbarcode.png); }\n");
    s += QStringLiteral(
        "#mp_btnerrlist, #result_btnflashmap { text-align: right; background-color: transparent; "
        "border: none; }\n");
    s += QStringLiteral(
        "#mp_noticestrip { border: none; border-top: 1px solid rgb(204, 204, 204); }\n"
        "#mp_notices { color: rgb(200, 60, 0); font-weight: bold; }\n");
    return s;
}

void Build(QMainWindow* window)
{
    InitBuiltinImages();
    window->setObjectName(QStringLiteral("MainForm"));
    // Initial size only; Relayout recomputes the children's geometry from whatever width and
    // height it is given.
    window->resize(1020, 697);
    auto* central = new QWidget(window);
    central->setObjectName(QStringLiteral("centralwidget"));
    window->setCentralWidget(central);

    Label(central, "Logo", QString(), 14, 0, 140, 20);

    auto* tabs = new QTabWidget(central);
    tabs->setObjectName(QStringLiteral("tabWidget"));
    tabs->setGeometry(62, 10, 1024, 721);
    tabs->setIconSize(QSize(20, 20));
    QFont tabFont(QStringLiteral("Microsoft JhengHei"));
    tabFont.setBold(false);
    tabs->setFont(tabFont);
    // Pages are added in this order, so their tab indices are 0 to 3, matching frame_tab0 to
    // frame_tab3.
    BuildProductionTab(tabs);
    BuildConfigTab(tabs);
    BuildDiskInfoTab(tabs);
    BuildResultTab(tabs);

    QFrame* diskFrame = Frame(central, "frame_listdisk", 0, 38, 63, 692);
    auto* diskColumn = new QWidget(diskFrame);
    diskColumn->setObjectName(QStringLiteral("verticalLayoutWidget"));
    diskColumn->setGeometry(10, 8, 53, 642);
    auto* diskLayout = new QVBoxLayout(diskColumn);
    diskLayout->setObjectName(QStringLiteral("verticalLayout"));
    diskLayout->setContentsMargins(0, 0, 0, 0);
    // Button text is 1-based ("1" for port 0) while object names stay 0-based (listdisk0), the
    // form the style sheet selectors use.
    for (int port = 0; port < MaxPorts; ++port) {
        auto* b = new QPushButton(QString::number(port + 1), diskColumn);
        b->setObjectName(Indexed("listdisk", port));
        b->setMinimumSize(51, 80);
        b->setMaximumWidth(51);
        b->setIcon(Image("fn_diskoff.png"));
        b->setIconSize(QSize(20, 20));
        diskLayout->addWidget(b);
    }

    // Relayout keeps this button 124 pixels from the right edge.
    Button(central, "btnadmin", QString(), QRect(900, 10, 110, 30), "user.png", 26);
    // Its width is set by Relayout through WorkOrderLabelWidth.
    QLabel* workOrder = Label(central, "main_labelWO", QString(), 20, 20, 220, 16);
    workOrder->setFrameShape(QFrame::NoFrame);

    window->setStyleSheet(StyleSheet());
}

// Adjusts sizes that depend on rendered text, which can only be known once the style sheet's fonts
// apply; each step looks its widgets up by name and is skipped if any is missing.
void FitTextWidths(QWidget* window)
{
    auto label = [window](const char* name) { return window->findChild<QLabel*>(QLatin1String(name)); };
    // The width the label's text needs in the font the style sheet gives it.
    auto needed = [](QLabel* l) {
        // Polishing applies the style sheet font before sizeHint is read; without it the hint
        // would be measured in the default font.
        l->ensurePolished();
        return l->sizeHint().width();
    };

    // The title may use the bar up to its right edge.
    if (QLabel* title = label("diskinfo_titlebasic")) {
        // With the title at x 20 in the 240-wide bar, the room is 220; qBound keeps the current
        // width as a floor, so a text needing 250 gets 220 and one needing 150 keeps 191.
        const int room = title->parentWidget()->width() - title->x();
        title->resize(qBound(title->width(), needed(title), room), title->height());
    }
    // The caption pushes the verdict right; the verdict keeps its right edge.
    QLabel* caption = label("label_21");
    QLabel* verdict = label("result_overall_result");
    if (caption && verdict) {
        // Designed values: the caption spans x 2 to 68 and the verdict starts at 78, so the gap is
        // 9 and the verdict's right edge is 236; if the caption grows to 80 wide, left becomes 91
        // and the verdict narrows to 146.
        const int gap = verdict->x() - caption->geometry().right() - 1;
        const int right = verdict->geometry().right();
        caption->resize(qMax(caption->width(), needed(caption)), caption->height());
        const int left = qMax(verdict->x(), caption->geometry().right() + 1 + gap);
        verdict->setGeometry(left, verdict->y(), right - left + 1, verdict->height());
    }
    // A port's stage title keeps the height its font needs ("FT2-FTK Open Card" would lose the
    // foot of its "p" at the window's least height); the verdict under it gives up the pixels.
    for (int port = 0; port < MaxPorts; ++port)
        if (QLabel* title = window->findChild<QLabel*>(Indexed("mp_statetitle_", port))) {
            title->ensurePolished();
            // The floor of 8 matches the minimum height set in BuildPortPanels.
            title->setMinimumHeight(qMax(8, title->fontMetrics().height()));
        }
}

// The tab bar is centred and each tab is 128 wide, so (w - 128 * tabs) / 2 is the free space left
// of the tabs; for w 1024 and four tabs that gives 256 + 40 = 296, and with no tab widget found
// the tab count is 0, giving w / 2 + 40.
int WorkOrderLabelWidth(int w, int tabs)
{
    return (w - 128 * tabs) / 2 + 40;
}

// Returns the height the port rows occupy: the strip's top when the strip is not hidden inside the
// area, otherwise the area's whole height, and 0 when the area is not found.
int PortRowsHeight(QWidget* window)
{
    QWidget* area = window->findChild<QWidget*>(QStringLiteral("verticalLayoutWidget_10"));
    QWidget* strip = window->findChild<QWidget*>(QStringLiteral("mp_noticestrip"));
    if (!area)
        return 0;
    // isVisibleTo(area) checks only the strip's own hidden state relative to the area, so the
    // result does not depend on whether the window is shown yet.
    return strip && strip->isVisibleTo(area) ? strip->y() : area->height();
}

int BarcodeFieldY(int panelAreaHeight, int port, int optionNoteHeight)
{
    // Treats the area as eight equal bands and multiplies before dividing to keep precision: for
    // an area of 600, port 3 starts at 600 * 3 / 8 + 5 = 230.
    const int rowTop = panelAreaHeight * port / 8 + 5;
    // Centres the 20-pixel-high barcode field on the note: a 74-pixel note adds (74 - 20) / 2 =
    // 27, giving y 257 in the example above.
    return rowTop + (optionNoteHeight - 20) / 2;
}

// Recomputes every size-dependent geometry from the window's width and height, by object name;
// each lookup tolerates a missing widget by doing nothing for it.
void Relayout(QWidget* window, int w, int h, int barcodePort)
{
    auto find = [window](const char* name) { return window->findChild<QWidget*>(QLatin1String(name)); };
    auto resize = [&](const char* name, int width, int height) {
        if (QWidget* x = find(name))
            x->resize(width, height);
    };
    auto move = [&](const char* name, int x, int y) {
        if (QWidget* wdg = find(name))
            wdg->move(x, y);
    };
    auto place = [&](const char* name, int x, int y, int width, int height) {
        if (QWidget* wdg = find(name))
            wdg->setGeometry(x, y, width, height);
    };

    resize("tabWidget", w, h);
    move("btnadmin", w - 124, 10);
    resize("frame_listdisk", 63, h);
    resize("verticalLayoutWidget", 51, h - 58);
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    // Without the tab widget the tab count passed is 0, which widens the label to w / 2 + 40.
    resize("main_labelWO", WorkOrderLabelWidth(w, tabs ? tabs->count() : 0), 16);
    for (const char* f : {"frame_tab0", "frame_tab1", "frame_tab2", "frame_tab3"})
        resize(f, w - 76, h - 60);
    place("frame_tab0_leftbar", w - 265, 0, 181, h - 58);
    place("frame_tab1_leftbar", w - 265, 0, 181, h - 58);
    resize("verticalLayoutWidget_10", w - 275, h - 58);
    move("mp_btnkillfw", 0, h - 130);
    move("result_btnrefresh", 0, h - 130);
    move("result_btnexport", 108, h - 130);
    move("mp_btnerrlist", 0, h - 84);
    move("result_btnflashmap", 0, h - 84);
    move("cfg_btnnewcfg", 0, h - 160);
    move("cfg_btndefault", 0, h - 110);
    resize("tabWidget_ProductConfig", w - 284, h - 75);
    resize("cfg_tablewidget", w - 310, h - 115);
    resize("dlg_qcsetting_table", w - 310, h - 115);
    resize("bin_tablewidget", w - 310, h - 150);
    place("frame_tab2_leftbar", w - 324, 0, 240, h - 58);
    place("frame_tab3_leftbar", w - 324, 0, 240, h - 58);
    resize("tabWidget_DiskInfo", w - 344, h - 75);
    resize("tabWidget_Result", w - 344, h - 75);
    for (const char* t : {"diskinfo_tableconfig", "diskinfo_tablesmart", "diskinfo_tableflashid", "diskinfo_tablegrown",
                          "diskinfo_tableddr", "table_overall", "table_factory_defect", "table_rdt_defect",
                          "table_rdt_cycle", "table_ddr_report"})
        resize(t, w - 370, h - 115);
    resize("diskinfo_tableclock", w - 370, 93);
    resize("verticalLayoutWidget_2", w - 370, h - 215);

    // A negative or out-of-range port leaves the barcode field where it is; its visibility is not
    // changed here.
    if (barcodePort >= 0 && barcodePort < MaxPorts) {
        QWidget* area = find("verticalLayoutWidget_10");
        QLabel* note = window->findChild<QLabel*>(Indexed("mp_option_", barcodePort));
        if (area && note) {
            // Activating the layout first applies the resizes made above, so the note's position
            // and height read below are current rather than from the previous size.
            if (area->layout())
                area->layout()->activate();
            // The rule's x 508 is the note's left edge plus 74 in the designed layout; here the
            // note's own edge and the room its prompt takes (the same place the panel gives it).
            auto* field = find("mp_lineEdit_Barcode");
            const int left = field && field->parentWidget() ? note->mapTo(field->parentWidget(), QPoint(0, 0)).x() : 434;
            move("mp_lineEdit_Barcode", left + TAB_Mp::BarcodeFieldLeft(note),
                 BarcodeFieldY(PortRowsHeight(window), barcodePort, note->height()));
        }
    }
}

}  // namespace MainUi

// Returns the lite theme text decoded with the locale codec, or an empty string when the file
// cannot be opened; an empty file also yields an empty string.
QString ReadLiteTheme()
{
    QFile file(ResourceFile(QStringLiteral("Style_White.qss")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QTextCodec::codecForLocale()->toUnicode(file.readAll());
}

// Does nothing unless Quillet_Mode is set; a readable, non-empty theme replaces the whole built-in
// style sheet, otherwise the built-in one stays, the failure is logged and a station notice is
// raised.
void LoadUI_QSS(QWidget* window)
{
    if (!Quillet_Mode)
        return;
    const QString theme = ReadLiteTheme();
    if (!theme.isEmpty()) {
        window->setStyleSheet(theme);
        // Clearing by the same key removes a notice left by an earlier failed load once the theme
        // reads correctly.
        StationNotices::Clear(QLatin1String(LiteThemeNotice));
        return;
    }
    // The built-in theme stays; say so, or the lite station looks like the full one for no reason
    // anybody can see.
    const QString file = ResourceFile(QStringLiteral("Style_White.qss"));
    OutputLog(QStringLiteral("[Main] The lite theme %1 is missing, empty or unreadable: the built-in theme is used").arg(file));
    StationNotices::Raise(QLatin1String(LiteThemeNotice),
                          QStringLiteral("The lite theme Resource/Style_White.qss cannot be read: the station shows the "
                                         "full edition's colours"));
}
