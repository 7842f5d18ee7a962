/*
 * Fits the shared item table CONFIGLAYOUT to one project and decides, item by item, whether the
 * editor shows it. LoadProject_DefaultConfig walks the items by their field name and overwrites
 * LIMIT, DEFAULT, DISK_SHOW and NOTE for the names it knows. It must therefore run before rows are
 * built or defaults are taken from the table, and items it does not name keep whatever they held.
 * ItemShow combines the item's support mask, the user level, the item's VISIBLE text and the lite
 * (Quillet) mode. Get_ItemShow applies that rule with ProgramInfo's current project and user
 * level.
 */
#include "config/project_defaults.h"

#include "config/config_layout.h"
#include "device/middle_struct.h"

namespace {

// True only for the three Tamber codes; every other code, unknown ones included, gets the Corvin
// branch of the caller.
bool IsTamberFamily(int project)
{
    return project == PROJECT::Tamber || project == PROJECT::TamberPlus1 || project == PROJECT::TamberPlus2;
}

// Builds 33 "text:value;" entries for v = 40, 45, ..., 200, showing v divided by ten with one
// decimal: v = 45 gives "4.5:45;" and v = 200 gives "20.0:200;". The list ends with a trailing
// semicolon.
QString OverProvisioningList()
{
    QString list;
    for (int v = 40; v <= 200; v += 5)
        list += QString::asprintf("%d.%d:%d;", v / 10, v % 10, v);
    return list;
}

}  // namespace

void LoadProject_DefaultConfig(int project, bool quillet)
{
    const bool tamber = IsTamberFamily(project);
    const bool plus = project == PROJECT::TamberPlus1 || project == PROJECT::TamberPlus2;
    // Empty for Corvin, so loading another project clears a note an earlier Tamber load set.
    const QString recoveryNote = tamber ? QStringLiteral("(Recovery Mode Only)") : QString();

    // Bounded by both counts so a table shorter than ConfigItemCount is never indexed past its
    // end.
    for (int i = 0; i < ConfigItemCount && i < CONFIGLAYOUT.size(); ++i) {
        CONFIGITEM& item = CONFIGLAYOUT[i];
        const QString name = QLatin1String(ConfigField(i).name);
        if (name == QLatin1String("ProjectCode")) {
            if (project == PROJECT::Tamber)
                item.LIMIT = QString::asprintf("QV7110 (Tamber):%d", 1);
            else if (project == PROJECT::TamberPlus1)
                item.LIMIT = QString::asprintf("QV7120 (Tamber Plus):%d", 2);
            else if (project == PROJECT::TamberPlus2)
                item.LIMIT = QString::asprintf("QV7120 (Tamber Plus-V2):%d", 3);
            else
                item.LIMIT = QString::asprintf("QV7130 (Corvin):%d", 4);
        } else if (name == QLatin1String("programmer_file")) {
            // Firmware list limits have three colon-separated parts: pattern, mode and exclusion
            // text. With mode Auto the default is "(AutoSelect)" and with Manual it is "-", which
            // are the first entries QFWLIST lists for those modes.
            item.LIMIT = tamber ? QStringLiteral("*prog*.fw:Auto:") : QStringLiteral("*prog*.fw:Manual:rdt");
            item.DEFAULT = tamber ? QStringLiteral("(AutoSelect)") : QStringLiteral("-");
        } else if (name == QLatin1String("rdt_fw_file")) {
            item.LIMIT = tamber ? QStringLiteral("*rdt*.fw:Auto:") : QStringLiteral("*rdt*cmfg.fw:Auto:");
            item.DEFAULT = QStringLiteral("(AutoSelect)");
        } else if (name == QLatin1String("ftk_fw_file")) {
            if (project == PROJECT::Tamber)
                item.LIMIT = QStringLiteral("*ftkdisk*.fw:Auto:");
            else if (plus)
                item.LIMIT = QStringLiteral("*cmfg*.fw:Auto:");
            else
                item.LIMIT = QStringLiteral("*cmfg*.fw:Auto:rdt");
            item.DEFAULT = QStringLiteral("(AutoSelect)");
        } else if (name == QLatin1String("nand_work_mode")) {
            item.LIMIT = tamber ? QStringLiteral("Dynamic SLC:0;Fixed SLC:1;Pure SLC:2;Pure XLC:3")
                                : QStringLiteral("Dynamic SLC:0;Pure SLC:2;Pure XLC:3");
        } else if (name == QLatin1String("rdt_tcl_loop")) {
            item.DEFAULT = plus ? QStringLiteral("2") : QStringLiteral("1");
        } else if (name == QLatin1String("rdt_tcl_ecc_th")) {
            item.DEFAULT = project == PROJECT::Tamber ? QStringLiteral("60") : QStringLiteral("150");
        } else if (name == QLatin1String("rdt_scl_loop")) {
            item.DEFAULT = plus ? QStringLiteral("18") : QStringLiteral("1");
        } else if (name == QLatin1String("rdt_scl_ecc_th")) {
            item.DEFAULT = project == PROJECT::Tamber ? QStringLiteral("20") : QStringLiteral("40");
        } else if (name == QLatin1String("flash_clock")) {
            item.LIMIT = tamber ? QStringLiteral("Default:0;400M:1;533M:2;667M:3;800M:4;1066M:5;1200M:6")
                                : QStringLiteral("Default:0;800M:6;1066M:7;1200M:8;1600M:9");
            item.DISK_SHOW = !tamber;
        } else if (name == QLatin1String("pci_ssvid") || name == QLatin1String("pci_ssdid") ||
                   name == QLatin1String("psid_msid_location") || name == QLatin1String("dll_window_th")) {
            item.DISK_SHOW = !tamber;
        } else if (name == QLatin1String("cpu_clock")) {
            item.LIMIT = tamber ? QStringLiteral("Default:0;320M:1;525M:2;600M:3")
                                : QStringLiteral("Default:0;166M:1;333M:2;666M:3;800M:4");
        } else if (name == QLatin1String("temperature_sensor")) {
            item.LIMIT = tamber ? QStringLiteral("NAND:0;Soc:1;Board:2") : QStringLiteral("NAND:0;Soc:1;Board0:2;Board1:3");
        } else if (name == QLatin1String("ftk_op")) {
            item.LIMIT = OverProvisioningList();
        } else if (name == QLatin1String("log_folder")) {
            // Outside lite mode the default is left alone, so it keeps whatever value the table
            // already held.
            if (quillet)
                item.DEFAULT = QStringLiteral("Current-Path");
        } else if (name == QLatin1String("op_fix_production")) {
            // Defaults are sums of option values. 60 = 4+8+16+32, all four lite options; 63 =
            // 1+2+4+8+16+32, the first six bits of the full list, without Bin Level and PreTest.
            if (quillet) {
                item.LIMIT = QStringLiteral("Disk Clean:4;Set OEM Info:8;Update FTK Only:16;QC Check:32");
                item.DEFAULT = QStringLiteral("60");
            } else {
                item.LIMIT = QStringLiteral(
                    "AutoSelect:0;FT1-Do RDT:1;FT2-FTK Open Card:2;FT3-Disk Clean:4;Option - Set OEM Info:8;"
                    "Option - Update FTK Only:16;Option - QC Check:32;Option - Bin Level:64;Option - PreTest:128");
                item.DEFAULT = QStringLiteral("63");
            }
        }
        // The recovery-mode-only note (a separate test: nand_work_mode and flash_clock are also above).
        static const char* const noteFields[] = {"pci_vid", "pci_ssvid", "pci_did", "pci_ssdid",
                                                 "psid_msid_location", "psid", "msid", "flash_clock",
                                                 "securitymode", "disable_hmb", "nand_work_mode"};
        for (const char* f : noteFields)
            if (name == QLatin1String(f))
                item.NOTE = recoveryNote;
    }
}

QString ItemShow(const CONFIGITEM& item, int project, int userLevel, bool quillet)
{
    // Unsupported items are hidden for every user. Administrators see every supported item, others
    // follow VISIBLE case-insensitively, and lite mode hides an item without LITE_SHOW even for
    // administrators.
    QString show = QStringLiteral("hide");
    if (item.SUPPORT_MASK == SUPPORT::All || FnSupport(item.SUPPORT_MASK, project)) {
        if (userLevel == USER::Administrator)
            show = QStringLiteral("show");
        else
            show = item.VISIBLE.toLower();
        if (quillet && !item.LITE_SHOW)
            show = QStringLiteral("hide");
    }
    // Any VISIBLE text other than "show" (empty, padded or another word) comes back as "hide", so
    // callers only ever see the two values.
    return show == QLatin1String("show") ? show : QStringLiteral("hide");
}

QString Get_ItemShow(int index)
{
    // An index outside the table counts as hidden rather than an error; lite mode comes from the
    // default argument.
    if (index < 0 || index >= CONFIGLAYOUT.size())
        return QStringLiteral("hide");
    return ItemShow(CONFIGLAYOUT[index], ProgramInfo.ProjectCode, ProgramInfo.iUserLevel);
}
