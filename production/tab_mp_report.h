// What the production tab hands to the report writer: a copy of the tab's run state.
#pragma once

#include "reports/mp_report.h"

class MpHost;

namespace TAB_Mp {
// The report record of slot iIndex (0 to 7), or of the whole run when iIndex is 255, taken from
// the window's per-port state, the last scan and the loaded configuration. Window thread only.
MpReportInput MpReportInputOf(MpHost& w, int iIndex);
// The same record, taken now, written on the report thread (reports/mp_report_queue.h): the
// window never waits for the report lock or a flush. Window thread only.
void PostMpReport(MpHost& w, int iIndex);
}  // namespace TAB_Mp
