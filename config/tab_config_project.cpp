// The project-specific pages and widgets of the disk information and RDT result tabs.
#include <QTabWidget>

#include "config/config_host.h"
#include "config/project_defaults.h"
#include "device/middle_struct.h"

void ProjectUI_HideShow(ConfigHost& w, int project, bool quillet)
{
    auto* info = w.configTab().diskInfoPages;
    auto* result = w.configTab().resultPages;
    QWidget* ddrInfo = w.configTab().ddrInfoPage;
    QWidget* ddrReport = w.configTab().ddrReportPage;
    if (!info || !result)
        return;

    // In quillet mode the disk-info tabs at 5, 4, 3 and 2 are removed, highest first so that the
    // lower indexes still point at the same tabs. Indexes past the end are skipped, and nothing
    // else changes.
    if (quillet) {
        for (int at : {5, 4, 3, 2})
            if (at < info->count())
                info->removeTab(at);
        return;
    }
    const bool tamber =
        project == PROJECT::Tamber || project == PROJECT::TamberPlus1 || project == PROJECT::TamberPlus2;
    // Tamber projects lose the DDR pages, but only while those pages sit at their usual index.
    // Every other project gets them back where they are missing, and then the tamberOnly and
    // ddrOnly widgets are shown to match.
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
    for (QWidget* widget : w.configTab().tamberOnly)
        widget->setVisible(tamber);
    for (QWidget* widget : w.configTab().ddrOnly)
        widget->setVisible(!tamber);
}
