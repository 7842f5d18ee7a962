// Automatic report writers called by the production tab. Neither fails towards its caller.
#pragma once

#include "device/middleware_abi.h"
#include "reports/mp_report.h"

// The production report (AutoSave_MP_Report) takes a plain record: see reports/mp_report.h.
// The RDT result report of the disk in slot iIndex (0 to 7), written after a scan, with the
// loaded configuration (folders, report switches).
void AutoSave_RDT_Result(const PRODUCTIONCONFIG& config, int iIndex);
