/*
 * Fills ConfigTabWidgets by looking up each widget under the window by object name. A widget that
 * is not found leaves its pointer null or is not added to its list. The three lists are cleared
 * before they are refilled, so calling find again does not duplicate entries.
 */
#include "config/config_host.h"

#include "util/program_info.h"
#include "util/find_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

void ConfigTabWidgets::find(QWidget* w)
{
    table = FindWidget<QTableWidget>(w, "cfg_tablewidget");
    files = FindWidget<QComboBox>(w, "cfg_comboconfig");
    pages = FindWidget<QTabWidget>(w, "tabWidget_ProductConfig");
    qcPage = FindWidget<QWidget>(w, "tab_productconfig_qcset");
    binPage = FindWidget<QWidget>(w, "tab_productconfig_binlevel");
    qcTable = FindWidget<QTableWidget>(w, "dlg_qcsetting_table");
    binGroups = FindWidget<QComboBox>(w, "bin_combogroup");
    binTable = FindWidget<QTableWidget>(w, "bin_tablewidget");

    tabs = FindWidget<QTabWidget>(w, "tabWidget");
    configPage = FindWidget<QWidget>(w, "tab_config");
    resultPage = FindWidget<QWidget>(w, "tab_result");
    admin = FindWidget<QPushButton>(w, "btnadmin");
    workOrder = FindWidget<QLabel>(w, "main_labelWO");
    mpFiles = FindWidget<QComboBox>(w, "mp_comboconfig");
    mpStates = FindWidget<QComboBox>(w, "mp_combostate");
    forceBarcode = FindWidget<QCheckBox>(w, "mp_checkBox_ForceBarcode");
    killFw = FindWidget<QWidget>(w, "mp_btnkillfw");
    panelTexts.clear();
    // Ports run from 0 to MaxPorts - 1 and three names are tried per port, e.g. port 2 gives
    // mp_diskinfo_title_2, mp_diskinfo_2 and mp_option_2. The list holds only widgets that exist,
    // in port order.
    for (int port = 0; port < MaxPorts; ++port) {
        for (const char* prefix : {"mp_diskinfo_title_", "mp_diskinfo_", "mp_option_"}) {
            if (auto* label = FindWidget<QWidget>(w, qPrintable(QLatin1String(prefix) + QString::number(port))))
                panelTexts.append(label);
        }
    }

    diskInfoPages = FindWidget<QTabWidget>(w, "tabWidget_DiskInfo");
    resultPages = FindWidget<QTabWidget>(w, "tabWidget_Result");
    ddrInfoPage = FindWidget<QWidget>(w, "tab_diskinfo_ddrinfo");
    ddrReportPage = FindWidget<QWidget>(w, "tab_ddr_report");
    // Holds only the named widgets that exist; any of the three that is missing is skipped.
    tamberOnly.clear();
    for (const char* name : {"result_labelfailblockth", "result_failblockth", "diskinfo_tablestrength"})
        if (auto* widget = FindWidget<QWidget>(w, name))
            tamberOnly.append(widget);
    // Filled the same way as tamberOnly: any of the four names that is not found is left out.
    ddrOnly.clear();
    for (const char* name : {"result_overall_labelddrfail", "result_overall_ddrfail", "result_overall_labelddrresult",
                             "result_overall_ddrresult"})
        if (auto* widget = FindWidget<QWidget>(w, name))
            ddrOnly.append(widget);
}
