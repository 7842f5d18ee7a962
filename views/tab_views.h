// The disk information and RDT results tabs. Their controllers gather the records of ResultData
// and paint the rows the pure row functions give (views/diskinfo_rows.h, views/result_rows.h).
#pragma once

#include <QString>
#include <functional>

#include "device/middleware_abi.h"

class ViewsHost;

namespace TAB_DiskInfo {
// Selects the first sub-tab.
void Init(ViewsHost& w);
// Identity, SMART, stored configuration and grown defects of the disk in slot port.
void diskinfo_GetDiskInfo(ViewsHost& w, int port);
// The flash ID, clock, drive strength, DLL and DDR tables, from the mass-production record.
void FlashIDList(ViewsHost& w, const MIDMPINFO& mpinfo);
void Get_Clock(ViewsHost& w, const MIDMPINFO& mpinfo);
void Get_DriveStrength(ViewsHost& w, const MIDMPINFO& mpinfo);
void Get_DLLValue(ViewsHost& w, const MIDMPINFO& mpinfo);
void Get_DDRInfo(ViewsHost& w, const MIDMPINFO& mpinfo);
}  // namespace TAB_DiskInfo

namespace TAB_Result {
// Selects the first sub-tab.
void Init(ViewsHost& w);
// Fills the whole tab (and the flash-derived tables of the disk information tab) from ResultData.
void GetRDTresult(ViewsHost& w, int port);
// "Save Result": the RDT result report of the inspected disk, to a file the user picks.
void result_btnexport_clicked(ViewsHost& w);
// "Refresh": reads the selected disk again and refills both tabs.
void result_btnrefresh_clicked(ViewsHost& w);

// The save-file question of "Save Result", replaceable by tests; an empty text means cancelled.
// An empty function restores the dialog.
void SetExportAsker(std::function<QString(ViewsHost&)> asker);
}  // namespace TAB_Result
