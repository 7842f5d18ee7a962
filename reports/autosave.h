// Automatic report writers called by the production tab. Neither fails towards its caller.
#pragma once

#include "reports/mp_report.h"

class MainWindow;

// The production report (AutoSave_MP_Report) takes a plain record: see reports/mp_report.h.
// The RDT result report of the disk in slot iIndex (0 to 7), written after a scan.
void AutoSave_RDT_Result(MainWindow& w, int iIndex);
