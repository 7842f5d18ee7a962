/*
 * Copies the tab's run state into a report record and hands its writing to the report thread.
 * MpReportInputOf starts from the station part and fills each port from the last scan and the
 * tab's State. PostMpReport freezes that record in a shared const copy, which the queued job then
 * reads.
 */
#include "production/tab_mp_report.h"

#include <memory>

#include "production/mp_host.h"
#include "production/tab_mp_state.h"
#include "reports/mp_report_queue.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace TAB_Mp {

MpReportInput MpReportInputOf(MpHost& w, int iIndex)
{
    MpReportInput input = MpReportInputOfStation(iIndex, ProgramInfo.Thread_State, w.productConfig());
    State* s = GetState(w);
    for (int port = 0; port < MaxPorts; ++port) {
        MpReportPort& p = input.Ports[size_t(port)];
        Struct_Copy(p.DiskInfo, ProgramInfo.DiskList.DiskInfo[port]);
        p.ProcessSec = ProgramInfo.ProcessSec[port].load();
        // Without the tab's State, a port gets only its disk info and elapsed seconds on top of
        // the station part.
        if (!s)
            continue;
        p.ThreadResult = s->ThreadResult[port].load(std::memory_order_acquire);
        Struct_Copy(p.Identity, s->ProductionInfoToDisk[port]);
        p.OptionString = s->OptionString[port];
        p.Barcode = s->Barcode[port];
        p.QCResult = s->QCResult[port];
    }
    return input;
}

void PostMpReport(MpHost& w, int iIndex)
{
    auto input = std::make_shared<const MpReportInput>(MpReportInputOf(w, iIndex));
    MpReportQueue::Post([input] { AutoSave_MP_Report(*input); });
}

}  // namespace TAB_Mp
