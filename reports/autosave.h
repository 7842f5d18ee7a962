// Automatic report writers called by the production tab. Neither fails towards its caller. A
// writer takes the loaded configuration (folders, report switches) and the slot; the per-disk
// records it writes come from the process-wide records (ProgramInfo.DiskList, the run results).
#pragma once

#include "device/middleware_abi.h"

// The production report of the disk in slot iIndex (0 to 7), or of the run when iIndex is 255.
void AutoSave_MP_Report(const PRODUCTIONCONFIG& config, int iIndex);
// The RDT result report of the disk in slot iIndex (0 to 7), written after a scan.
void AutoSave_RDT_Result(const PRODUCTIONCONFIG& config, int iIndex);
