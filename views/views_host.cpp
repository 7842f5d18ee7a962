#include "views/views_host.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

template <typename T>
T* Find(QWidget* window, const char* name)
{
    return window->findChild<T*>(QLatin1String(name));
}

}  // namespace

void DiskInfoTabWidgets::find(QWidget* w)
{
    pages = Find<QTabWidget>(w, "tabWidget_DiskInfo");
    modelName = Find<QLabel>(w, "diskinfo_ModelName");
    fwVersion = Find<QLabel>(w, "diskinfo_FWVersion");
    serial = Find<QLabel>(w, "diskinfo_DrvSN");
    diskSize = Find<QLabel>(w, "diskinfo_DiskSize");
    maxLba = Find<QLabel>(w, "diskinfo_MaxLBA");
    eui64 = Find<QLabel>(w, "diskinfo_EUI64");
    eui64Label = Find<QLabel>(w, "label_EUI64");
    pciVid = Find<QLabel>(w, "diskinfo_PCIVID");
    pciSsvid = Find<QLabel>(w, "diskinfo_PCISSVID");
    config = Find<QTableWidget>(w, "diskinfo_tableconfig");
    smart = Find<QTableWidget>(w, "diskinfo_tablesmart");
    flashId = Find<QTableWidget>(w, "diskinfo_tableflashid");
    clock = Find<QTableWidget>(w, "diskinfo_tableclock");
    dll = Find<QTableWidget>(w, "diskinfo_tabledll");
    strength = Find<QTableWidget>(w, "diskinfo_tablestrength");
    grown = Find<QTableWidget>(w, "diskinfo_tablegrown");
    ddr = Find<QTableWidget>(w, "diskinfo_tableddr");
}

void ResultTabWidgets::find(QWidget* w)
{
    pages = Find<QTabWidget>(w, "tabWidget_Result");
    slcLoop = Find<QLabel>(w, "result_slc_loop");
    slcTh = Find<QLabel>(w, "result_slc_th");
    tlcLoop = Find<QLabel>(w, "result_tlc_loop");
    tlcTh = Find<QLabel>(w, "result_tlc_th");
    runTime = Find<QLabel>(w, "result_rdt_runtime");
    maxTemp = Find<QLabel>(w, "result_rdt_maxtemp");
    eraseFail = Find<QLabel>(w, "result_rdt_erasefail");
    progFail = Find<QLabel>(w, "result_rdt_progfail");
    readFail = Find<QLabel>(w, "result_rdt_readfail");
    rdtTotalDefect = Find<QLabel>(w, "result_rdt_totaldefect");
    factoryDefect = Find<QLabel>(w, "result_factorydefect");
    totalDefect = Find<QLabel>(w, "result_overall_totaldefect");
    failBlockTh = Find<QLabel>(w, "result_failblockth");
    ddrFail = Find<QLabel>(w, "result_overall_ddrfail");
    ddrResult = Find<QLabel>(w, "result_overall_ddrresult");
    verdict = Find<QLabel>(w, "result_overall_result");
    overall = Find<QTableWidget>(w, "table_overall");
    factory = Find<QTableWidget>(w, "table_factory_defect");
    rdtDefect = Find<QTableWidget>(w, "table_rdt_defect");
    cycle = Find<QTableWidget>(w, "table_rdt_cycle");
    ddrReport = Find<QTableWidget>(w, "table_ddr_report");
    exportButton = Find<QPushButton>(w, "result_btnexport");
    refresh = Find<QPushButton>(w, "result_btnrefresh");
    flashMap = Find<QPushButton>(w, "result_btnflashmap");
}
