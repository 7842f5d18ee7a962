// The disk information tab: gathers the inspected disk's records and paints their rows.
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

#include "app/dlg_main_ctl.h"
#include "reports/result_data.h"
#include "util/program_info.h"
#include "views/diskinfo_rows.h"
#include "views/tab_views.h"

namespace {

struct DiskInfoWidgets {
    QTabWidget* tabs;
    QTableWidget *config, *smart, *flashid, *clock, *dll, *strength, *grown, *ddr;
    QLabel *model, *fwVersion, *serial, *diskSize, *maxLba, *pciVid, *pciSsvid, *eui64, *eui64Label;
};

DiskInfoWidgets WidgetsOf(MainWindow& w)
{
    auto t = [&](const char* name) { return w.widget<QTableWidget>(name); };
    auto l = [&](const char* name) { return w.widget<QLabel>(name); };
    return {w.widget<QTabWidget>("tabWidget_DiskInfo"),
            t("diskinfo_tableconfig"),
            t("diskinfo_tablesmart"),
            t("diskinfo_tableflashid"),
            t("diskinfo_tableclock"),
            t("diskinfo_tabledll"),
            t("diskinfo_tablestrength"),
            t("diskinfo_tablegrown"),
            t("diskinfo_tableddr"),
            l("diskinfo_ModelName"),
            l("diskinfo_FWVersion"),
            l("diskinfo_DrvSN"),
            l("diskinfo_DiskSize"),
            l("diskinfo_MaxLBA"),
            l("diskinfo_PCIVID"),
            l("diskinfo_PCISSVID"),
            l("diskinfo_EUI64"),
            l("label_EUI64")};
}

void SetText(QLabel* label, const QString& text)
{
    if (label)
        label->setText(text);
}

bool SlotHasDisk(int port)
{
    return port >= 0 && port < MaxPorts && ProgramInfo.DiskList.DiskInfo[port].PhysicalDrvName[0] != 0;
}

// SMART and grown defects exist only in the final firmware.
bool SlotRunsFtk(int port)
{
    return SlotHasDisk(port) && ProgramInfo.DiskList.DiskInfo[port].fw_base == FWBASE::FTK;
}

void GetStdInfo(const DiskInfoWidgets& ui, int port)
{
    const IdentityTexts t = IdentityOf(ResultData.diskinfo, SlotHasDisk(port));
    SetText(ui.model, t.model);
    SetText(ui.fwVersion, t.fwVersion);
    SetText(ui.serial, t.serial);
    SetText(ui.diskSize, t.diskSize);
    SetText(ui.maxLba, t.maxLba);
    SetText(ui.pciVid, t.pciVid);
    SetText(ui.pciSsvid, t.pciSsvid);
    SetText(ui.eui64, t.eui64);
    if (ui.eui64Label)
        ui.eui64Label->setVisible(t.euiLabelShown);
}

void GetDiskSmart(MainWindow& w, const DiskInfoWidgets& ui, int port)
{
    PaintTable(ui.smart, SmartLayout,
               SlotRunsFtk(port) ? SmartRows(ResultData.SmartInfo, w.ProductConfig.show_verdor_smart != 0)
                                 : TableRows());
}

void GetDiskProductConfig(const DiskInfoWidgets& ui, int port)
{
    // The disk-result job sets SocID only when the configuration was read.
    const bool read = SlotHasDisk(port) && ResultData.ProductConfig.SocID != 0;
    PaintTable(ui.config, ConfigLayout,
               read ? DiskConfigRows(ResultData.ProductConfig, ProgramInfo.ProjectCode, ProgramInfo.iUserLevel,
                                     Quillet_Mode)
                    : TableRows());
}

void GetGrownDefect(const DiskInfoWidgets& ui, int port)
{
    TableLayout layout = GrownLayout;
    TableRows rows;
    if (SlotRunsFtk(port)) {
        layout[GrownOSpbColumn].hidden = !GrownOriginShown(ResultData.grownDefectList);
        rows = GrownDefectRows(ResultData, ResultData.grownDefectList, ResultData.ProductConfig.lbb_mask);
    }
    PaintTable(ui.grown, layout, rows);
}

}  // namespace

namespace TAB_DiskInfo {

void Init(MainWindow& w)
{
    if (auto* tabs = WidgetsOf(w).tabs)
        tabs->setCurrentIndex(0);
}

void diskinfo_GetDiskInfo(MainWindow& w, int port)
{
    const DiskInfoWidgets ui = WidgetsOf(w);
    GetStdInfo(ui, port);
    GetDiskSmart(w, ui, port);
    GetDiskProductConfig(ui, port);
    GetGrownDefect(ui, port);
}

void FlashIDList(MainWindow& w, const MIDMPINFO& mpinfo)
{
    TableLayout layout = FlashIdLayout;
    layout[FlashIdSpeedColumn].hidden = mpinfo.performance_check == 0;
    PaintTable(WidgetsOf(w).flashid, layout, FlashIdRows(ResultData, mpinfo));
}

void Get_Clock(MainWindow& w, const MIDMPINFO& mpinfo)
{
    PaintTable(WidgetsOf(w).clock, ClockLayout, ClockRows(mpinfo));
}

void Get_DriveStrength(MainWindow& w, const MIDMPINFO& mpinfo)
{
    PaintTable(WidgetsOf(w).strength, StrengthLayout, StrengthRows(ResultData, mpinfo));
}

void Get_DLLValue(MainWindow& w, const MIDMPINFO& mpinfo)
{
    bool showMinMax = false;
    const TableRows rows = DllRows(ResultData, mpinfo, &showMinMax);
    TableLayout layout = DllLayout;
    layout[3].hidden = layout[4].hidden = !showMinMax;
    PaintTable(WidgetsOf(w).dll, layout, rows);
}

void Get_DDRInfo(MainWindow& w, const MIDMPINFO& mpinfo)
{
    PaintTable(WidgetsOf(w).ddr, DdrInfoLayout, DdrInfoRows(mpinfo));
}

}  // namespace TAB_DiskInfo
