// What the disk information and RDT result tabs see of the station window: their widgets, the
// loaded configuration, the wait dialog. MainWindow implements ViewsHost; nothing here knows the
// window.
#pragma once

#include "config/wait_jobs.h"
#include "device/middleware_abi.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

// The disk information tab's widgets, found once by object name (a missing one stays null).
struct DiskInfoTabWidgets {
    QTabWidget* pages = nullptr;          // tabWidget_DiskInfo
    QLabel* modelName = nullptr;          // diskinfo_ModelName
    QLabel* fwVersion = nullptr;          // diskinfo_FWVersion
    QLabel* serial = nullptr;             // diskinfo_DrvSN
    QLabel* diskSize = nullptr;           // diskinfo_DiskSize
    QLabel* maxLba = nullptr;             // diskinfo_MaxLBA
    QLabel* eui64 = nullptr;              // diskinfo_EUI64
    QLabel* eui64Label = nullptr;         // label_EUI64, hidden for a disk without an EUI-64
    QLabel* pciVid = nullptr;             // diskinfo_PCIVID
    QLabel* pciSsvid = nullptr;           // diskinfo_PCISSVID
    QTableWidget* config = nullptr;       // diskinfo_tableconfig
    QTableWidget* smart = nullptr;        // diskinfo_tablesmart
    QTableWidget* flashId = nullptr;      // diskinfo_tableflashid
    QTableWidget* clock = nullptr;        // diskinfo_tableclock
    QTableWidget* dll = nullptr;          // diskinfo_tabledll
    QTableWidget* strength = nullptr;     // diskinfo_tablestrength
    QTableWidget* grown = nullptr;        // diskinfo_tablegrown
    QTableWidget* ddr = nullptr;          // diskinfo_tableddr

    void find(QWidget* window);
};

// The RDT result tab's widgets, found once by object name (a missing one stays null).
struct ResultTabWidgets {
    QTabWidget* pages = nullptr;          // tabWidget_Result
    QLabel* slcLoop = nullptr;            // result_slc_loop
    QLabel* slcTh = nullptr;              // result_slc_th
    QLabel* tlcLoop = nullptr;            // result_tlc_loop
    QLabel* tlcTh = nullptr;              // result_tlc_th
    QLabel* runTime = nullptr;            // result_rdt_runtime
    QLabel* maxTemp = nullptr;            // result_rdt_maxtemp
    QLabel* eraseFail = nullptr;          // result_rdt_erasefail
    QLabel* progFail = nullptr;           // result_rdt_progfail
    QLabel* readFail = nullptr;           // result_rdt_readfail
    QLabel* rdtTotalDefect = nullptr;     // result_rdt_totaldefect
    QLabel* factoryDefect = nullptr;      // result_factorydefect
    QLabel* totalDefect = nullptr;        // result_overall_totaldefect
    QLabel* failBlockTh = nullptr;        // result_failblockth
    QLabel* ddrFail = nullptr;            // result_overall_ddrfail
    QLabel* ddrResult = nullptr;          // result_overall_ddrresult
    QLabel* verdict = nullptr;            // result_overall_result
    QTableWidget* overall = nullptr;      // table_overall
    QTableWidget* factory = nullptr;      // table_factory_defect
    QTableWidget* rdtDefect = nullptr;    // table_rdt_defect
    QTableWidget* cycle = nullptr;        // table_rdt_cycle
    QTableWidget* ddrReport = nullptr;    // table_ddr_report
    QPushButton* exportButton = nullptr;  // result_btnexport
    QPushButton* refresh = nullptr;       // result_btnrefresh
    QPushButton* flashMap = nullptr;      // result_btnflashmap

    void find(QWidget* window);
};

class ViewsHost {
public:
    // The window: parent of the tabs' dialogs and message boxes.
    virtual QWidget* hostWindow() = 0;
    // The loaded configuration's record.
    virtual PRODUCTIONCONFIG& productConfig() = 0;
    virtual DiskInfoTabWidgets& diskInfoTab() = 0;
    virtual ResultTabWidgets& resultTab() = 0;
    virtual WaitJobRunner& waitJobs() = 0;

protected:
    ~ViewsHost() = default;
};
