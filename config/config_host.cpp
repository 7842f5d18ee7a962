#include "config/config_host.h"

#include "util/program_info.h"

#include <QCheckBox>
#include <QComboBox>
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

void ConfigTabWidgets::find(QWidget* w)
{
    table = Find<QTableWidget>(w, "cfg_tablewidget");
    files = Find<QComboBox>(w, "cfg_comboconfig");
    pages = Find<QTabWidget>(w, "tabWidget_ProductConfig");
    qcPage = Find<QWidget>(w, "tab_productconfig_qcset");
    binPage = Find<QWidget>(w, "tab_productconfig_binlevel");
    qcTable = Find<QTableWidget>(w, "dlg_qcsetting_table");
    binGroups = Find<QComboBox>(w, "bin_combogroup");
    binTable = Find<QTableWidget>(w, "bin_tablewidget");

    tabs = Find<QTabWidget>(w, "tabWidget");
    configPage = Find<QWidget>(w, "tab_config");
    resultPage = Find<QWidget>(w, "tab_result");
    admin = Find<QPushButton>(w, "btnadmin");
    workOrder = Find<QLabel>(w, "main_labelWO");
    mpFiles = Find<QComboBox>(w, "mp_comboconfig");
    mpStates = Find<QComboBox>(w, "mp_combostate");
    forceBarcode = Find<QCheckBox>(w, "mp_checkBox_ForceBarcode");
    killFw = Find<QWidget>(w, "mp_btnkillfw");
    panelTexts.clear();
    for (int port = 0; port < MaxPorts; ++port) {
        for (const char* prefix : {"mp_diskinfo_title_", "mp_diskinfo_", "mp_option_"}) {
            if (auto* label = Find<QWidget>(w, qPrintable(QLatin1String(prefix) + QString::number(port))))
                panelTexts.append(label);
        }
    }

    diskInfoPages = Find<QTabWidget>(w, "tabWidget_DiskInfo");
    resultPages = Find<QTabWidget>(w, "tabWidget_Result");
    ddrInfoPage = Find<QWidget>(w, "tab_diskinfo_ddrinfo");
    ddrReportPage = Find<QWidget>(w, "tab_ddr_report");
    tamberOnly.clear();
    for (const char* name : {"result_labelfailblockth", "result_failblockth", "diskinfo_tablestrength"})
        if (auto* widget = Find<QWidget>(w, name))
            tamberOnly.append(widget);
    ddrOnly.clear();
    for (const char* name : {"result_overall_labelddrfail", "result_overall_ddrfail", "result_overall_labelddrresult",
                             "result_overall_ddrresult"})
        if (auto* widget = Find<QWidget>(w, name))
            ddrOnly.append(widget);
}
