// The disk information tab: gathers the inspected disk's records and paints their rows.
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

#include "device/middle_struct.h"
#include "reports/result_data.h"
#include "util/program_info.h"
#include "views/diskinfo_rows.h"
#include "views/tab_views.h"
#include "views/views_host.h"

namespace {

// Missing labels are skipped, so a layout without one of the widgets still fills the rest.
void SetText(QLabel* label, const QString& text)
{
    if (label)
        label->setText(text);
}

bool SlotHasDisk(int port)
{
    // A slot holds a disk when the port is within range and its physical drive name is non-empty.
    return port >= 0 && port < MaxPorts && ProgramInfo.DiskList.DiskInfo[port].PhysicalDrvName[0] != 0;
}

// SMART and grown defects exist only in the final firmware.
bool SlotRunsFtk(int port)
{
    return SlotHasDisk(port) && ProgramInfo.DiskList.DiskInfo[port].fw_base == FWBASE::FTK;
}

// The disk read last is a standard NVMe disk: none of the maker's records exist for it.
bool StandardDisk()
{
    // Judged from the record read last, not from the port passed in, so every table follows
    // whatever disk ResultData holds.
    return IsStandardDisk(ResultData.diskinfo);
}

// The rows of a table fed by one of the maker's records.
TableRows MakersRecordRows(const TableLayout& layout, const TableRows& rows)
{
    // For a standard disk the real rows are discarded and the layout's "-" rows are shown in their
    // place.
    return StandardDisk() ? AbsentRecordRows(layout) : rows;
}

void GetStdInfo(const DiskInfoTabWidgets& ui, int port)
{
    const IdentityTexts t = IdentityOf(ResultData.diskinfo, SlotHasDisk(port));
    SetText(ui.modelName, t.model);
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

void GetDiskSmart(ViewsHost& w, const DiskInfoTabWidgets& ui, int port)
{
    // SMART rows need FTK firmware; the configuration's show_verdor_smart decides whether vendor
    // fields appear, and a standard disk gets "-" for them.
    PaintTable(ui.smart, SmartLayout,
               SlotRunsFtk(port) ? SmartRows(ResultData.SmartInfo, w.productConfig().show_verdor_smart != 0, !StandardDisk())
                                 : TableRows());
}

void GetDiskProductConfig(const DiskInfoTabWidgets& ui, int port)
{
    // The disk-result job sets SocID only when the configuration was read.
    const bool read = SlotHasDisk(port) && ResultData.ProductConfig.SocID != 0;
    const TableRows rows = read ? DiskConfigRows(ResultData.ProductConfig, ProgramInfo.ProjectCode, ProgramInfo.iUserLevel,
                                                 Quillet_Mode)
                                : TableRows();
    // With no disk in the slot the empty rows are painted as they are; with a disk, a standard
    // disk shows "-" rows even when a configuration was read.
    PaintTable(ui.config, ConfigLayout, SlotHasDisk(port) ? MakersRecordRows(ConfigLayout, rows) : rows);
}

void GetGrownDefect(const DiskInfoTabWidgets& ui, int port)
{
    TableLayout layout = GrownLayout;
    TableRows rows;
    if (SlotRunsFtk(port)) {
        // A copy of GrownLayout is changed, so the OSpb column can be hidden for this list without
        // touching the shared layout.
        layout[GrownOSpbColumn].hidden = !GrownOriginShown(ResultData.grownDefectList);
        rows = MakersRecordRows(layout, GrownDefectRows(ResultData, ResultData.grownDefectList,
                                                        ResultData.ProductConfig.lbb_mask));
    }
    PaintTable(ui.grown, layout, rows);
}

}  // namespace

namespace TAB_DiskInfo {

void Init(ViewsHost& w)
{
    // Opens on the first page each time the tab is set up.
    if (auto* tabs = w.diskInfoTab().pages)
        tabs->setCurrentIndex(0);
}

void diskinfo_GetDiskInfo(ViewsHost& w, int port)
{
    const DiskInfoTabWidgets& ui = w.diskInfoTab();
    GetStdInfo(ui, port);
    GetDiskSmart(w, ui, port);
    GetDiskProductConfig(ui, port);
    GetGrownDefect(ui, port);
}

void FlashIDList(ViewsHost& w, const MIDMPINFO& mpinfo)
{
    TableLayout layout = FlashIdLayout;
    // The Speed column appears only when the record had performance checking on.
    layout[FlashIdSpeedColumn].hidden = mpinfo.performance_check == 0;
    PaintTable(w.diskInfoTab().flashId, layout, MakersRecordRows(layout, FlashIdRows(ResultData, mpinfo)));
}

void Get_Clock(ViewsHost& w, const MIDMPINFO& mpinfo)
{
    PaintTable(w.diskInfoTab().clock, ClockLayout, MakersRecordRows(ClockLayout, ClockRows(mpinfo)));
}

void Get_DriveStrength(ViewsHost& w, const MIDMPINFO& mpinfo)
{
    PaintTable(w.diskInfoTab().strength, StrengthLayout, MakersRecordRows(StrengthLayout, StrengthRows(ResultData, mpinfo)));
}

void Get_DLLValue(ViewsHost& w, const MIDMPINFO& mpinfo)
{
    bool showMinMax = false;
    const TableRows rows = DllRows(ResultData, mpinfo, &showMinMax);
    TableLayout layout = DllLayout;
    // DllRows must run first: it decides whether the Min Value and Max Value columns, 3 and 4, are
    // shown.
    layout[3].hidden = layout[4].hidden = !showMinMax;
    PaintTable(w.diskInfoTab().dll, layout, MakersRecordRows(layout, rows));
}

void Get_DDRInfo(ViewsHost& w, const MIDMPINFO& mpinfo)
{
    PaintTable(w.diskInfoTab().ddr, DdrInfoLayout, MakersRecordRows(DdrInfoLayout, DdrInfoRows(mpinfo)));
}

}  // namespace TAB_DiskInfo
