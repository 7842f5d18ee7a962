// The project-specific pages and widgets of the disk information and RDT result tabs.
#include <QTabWidget>

#include "app/dlg_main_ctl.h"
#include "config/project_defaults.h"
#include "config/window_widgets.h"
#include "device/middle_struct.h"

namespace {

void SetVisible(MainWindow& w, const char* name, bool visible)
{
    if (QWidget* widget = ConfigUi::Widget<QWidget>(w, name))
        widget->setVisible(visible);
}

}  // namespace

void ProjectUI_HideShow(MainWindow& w, int project, bool quillet)
{
    auto* info = ConfigUi::Widget<QTabWidget>(w, "tabWidget_DiskInfo");
    auto* result = ConfigUi::Widget<QTabWidget>(w, "tabWidget_Result");
    QWidget* ddrInfo = ConfigUi::Widget<QWidget>(w, "tab_diskinfo_ddrinfo");
    QWidget* ddrReport = ConfigUi::Widget<QWidget>(w, "tab_ddr_report");
    if (!info || !result)
        return;

    if (quillet) {
        for (int at : {5, 4, 3, 2})
            if (at < info->count())
                info->removeTab(at);
        return;
    }
    const bool tamber =
        project == PROJECT::Tamber || project == PROJECT::TamberPlus1 || project == PROJECT::TamberPlus2;
    if (tamber) {
        if (ddrInfo && info->indexOf(ddrInfo) == 5)
            info->removeTab(5);
        if (ddrReport && result->indexOf(ddrReport) == 4)
            result->removeTab(4);
    } else {
        if (ddrInfo && info->indexOf(ddrInfo) < 0)
            info->insertTab(5, ddrInfo, QStringLiteral("DDR Info"));
        if (ddrReport && result->indexOf(ddrReport) < 0)
            result->insertTab(4, ddrReport, QStringLiteral("DDR Report"));
    }
    SetVisible(w, "result_labelfailblockth", tamber);
    SetVisible(w, "result_failblockth", tamber);
    for (const char* ddr : {"result_overall_labelddrfail", "result_overall_ddrfail", "result_overall_labelddrresult",
                            "result_overall_ddrresult"})
        SetVisible(w, ddr, !tamber);
    SetVisible(w, "diskinfo_tablestrength", tamber);
}
