// What the configuration tab's controllers see of the station window: the tab's widgets, the
// loaded configuration, a parent for dialogs, and notifications the window acts on. MainWindow
// implements ConfigHost; nothing here knows the window.
#pragma once

#include <QList>

#include "device/middleware_abi.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

// The widgets the configuration tab touches, found once by object name (a missing one stays null).
struct ConfigTabWidgets {
    QTableWidget* table = nullptr;      // cfg_tablewidget: the editor
    QComboBox* files = nullptr;         // cfg_comboconfig
    QTabWidget* pages = nullptr;        // tabWidget_ProductConfig
    QWidget* qcPage = nullptr;          // tab_productconfig_qcset
    QWidget* binPage = nullptr;         // tab_productconfig_binlevel
    QTableWidget* qcTable = nullptr;    // dlg_qcsetting_table
    QComboBox* binGroups = nullptr;     // bin_combogroup
    QTableWidget* binTable = nullptr;   // bin_tablewidget

    // What a loaded configuration or the user level changes elsewhere in the window.
    QTabWidget* tabs = nullptr;         // tabWidget
    QWidget* configPage = nullptr;      // tab_config
    QWidget* resultPage = nullptr;      // tab_result
    QPushButton* admin = nullptr;       // btnadmin
    QLabel* workOrder = nullptr;        // main_labelWO
    QComboBox* mpFiles = nullptr;       // mp_comboconfig (holds the same entries as files)
    QComboBox* mpStates = nullptr;      // mp_combostate
    QCheckBox* forceBarcode = nullptr;  // mp_checkBox_ForceBarcode
    QWidget* killFw = nullptr;          // mp_btnkillfw
    QList<QWidget*> panelTexts;         // mp_diskinfo_title_N, mp_diskinfo_N, mp_option_N per port

    // Project-specific pages and widgets of the disk information and RDT result tabs.
    QTabWidget* diskInfoPages = nullptr;  // tabWidget_DiskInfo
    QTabWidget* resultPages = nullptr;    // tabWidget_Result
    QWidget* ddrInfoPage = nullptr;       // tab_diskinfo_ddrinfo
    QWidget* ddrReportPage = nullptr;     // tab_ddr_report
    QList<QWidget*> tamberOnly;  // result_labelfailblockth, result_failblockth, diskinfo_tablestrength
    QList<QWidget*> ddrOnly;     // result_overall_labelddrfail / _ddrfail / _labelddrresult / _ddrresult

    // Looks every widget up under window, once.
    void find(QWidget* window);
};

class ConfigHost {
public:
    // The window: parent of the tab's dialogs and message boxes; its title shows the configuration.
    virtual QWidget* hostWindow() = 0;
    // The loaded configuration's record.
    virtual PRODUCTIONCONFIG& productConfig() = 0;
    virtual ConfigTabWidgets& configTab() = 0;
    // Asks for a login (modal); the user level is in ProgramInfo afterwards.
    virtual void askLogin() = 0;
    // The tab bar gained or lost a page: the window fits what depends on the number of tabs.
    virtual void tabsChanged() = 0;
    // An editor value was changed by the user.
    virtual void configEdited() = 0;
    // A configuration has been loaded into productConfig() and the widgets of this tab: the
    // window refreshes whatever depends on it (the production panel, the flash position names).
    virtual void configurationLoaded() = 0;

protected:
    ~ConfigHost() = default;
};
