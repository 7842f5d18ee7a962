/*
 * Binds the pointers of the two tab structs to the widgets of the window passed in, looking each
 * one up by a fixed object name through FindWidget. Each find call assigns every field of its
 * struct again, so a second call with another window rebinds the whole set. The names here must
 * match the object names in the window's form, field for field, or the tab's controllers see that
 * field unbound.
 */
#include "views/views_host.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "util/find_widget.h"

// Looks up, in turn, the sub-tab widget, nine labels and eight tables. The label_EUI64 caption is
// bound next to its value so that both can be shown or hidden together.
void DiskInfoTabWidgets::find(QWidget* w)
{
    pages = FindWidget<QTabWidget>(w, "tabWidget_DiskInfo");
    modelName = FindWidget<QLabel>(w, "diskinfo_ModelName");
    fwVersion = FindWidget<QLabel>(w, "diskinfo_FWVersion");
    serial = FindWidget<QLabel>(w, "diskinfo_DrvSN");
    diskSize = FindWidget<QLabel>(w, "diskinfo_DiskSize");
    maxLba = FindWidget<QLabel>(w, "diskinfo_MaxLBA");
    eui64 = FindWidget<QLabel>(w, "diskinfo_EUI64");
    eui64Label = FindWidget<QLabel>(w, "label_EUI64");
    pciVid = FindWidget<QLabel>(w, "diskinfo_PCIVID");
    pciSsvid = FindWidget<QLabel>(w, "diskinfo_PCISSVID");
    config = FindWidget<QTableWidget>(w, "diskinfo_tableconfig");
    smart = FindWidget<QTableWidget>(w, "diskinfo_tablesmart");
    flashId = FindWidget<QTableWidget>(w, "diskinfo_tableflashid");
    clock = FindWidget<QTableWidget>(w, "diskinfo_tableclock");
    dll = FindWidget<QTableWidget>(w, "diskinfo_tabledll");
    strength = FindWidget<QTableWidget>(w, "diskinfo_tablestrength");
    grown = FindWidget<QTableWidget>(w, "diskinfo_tablegrown");
    ddr = FindWidget<QTableWidget>(w, "diskinfo_tableddr");
}

// Looks up the sub-tab widget, sixteen labels, five tables and the three buttons of the RDT result
// tab.
void ResultTabWidgets::find(QWidget* w)
{
    pages = FindWidget<QTabWidget>(w, "tabWidget_Result");
    // The label names mix the result_, result_rdt_ and result_overall_ prefixes, so each one is
    // written out in full rather than built from a shared prefix.
    slcLoop = FindWidget<QLabel>(w, "result_slc_loop");
    slcTh = FindWidget<QLabel>(w, "result_slc_th");
    tlcLoop = FindWidget<QLabel>(w, "result_tlc_loop");
    tlcTh = FindWidget<QLabel>(w, "result_tlc_th");
    runTime = FindWidget<QLabel>(w, "result_rdt_runtime");
    maxTemp = FindWidget<QLabel>(w, "result_rdt_maxtemp");
    eraseFail = FindWidget<QLabel>(w, "result_rdt_erasefail");
    progFail = FindWidget<QLabel>(w, "result_rdt_progfail");
    readFail = FindWidget<QLabel>(w, "result_rdt_readfail");
    rdtTotalDefect = FindWidget<QLabel>(w, "result_rdt_totaldefect");
    factoryDefect = FindWidget<QLabel>(w, "result_factorydefect");
    totalDefect = FindWidget<QLabel>(w, "result_overall_totaldefect");
    failBlockTh = FindWidget<QLabel>(w, "result_failblockth");
    ddrFail = FindWidget<QLabel>(w, "result_overall_ddrfail");
    ddrResult = FindWidget<QLabel>(w, "result_overall_ddrresult");
    verdict = FindWidget<QLabel>(w, "result_overall_result");
    overall = FindWidget<QTableWidget>(w, "table_overall");
    factory = FindWidget<QTableWidget>(w, "table_factory_defect");
    rdtDefect = FindWidget<QTableWidget>(w, "table_rdt_defect");
    cycle = FindWidget<QTableWidget>(w, "table_rdt_cycle");
    ddrReport = FindWidget<QTableWidget>(w, "table_ddr_report");
    exportButton = FindWidget<QPushButton>(w, "result_btnexport");
    refresh = FindWidget<QPushButton>(w, "result_btnrefresh");
    flashMap = FindWidget<QPushButton>(w, "result_btnflashmap");
}
