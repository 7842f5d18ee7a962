// Stand-ins until the service workers land: each ends its port at once with STATE_ERR, so a run
// of these states starts and ends like any other.
#include "production/service_workers.h"

#include "util/tool.h"

namespace {
void NotBuilt(PortRunContext& context, const char* worker)
{
    PortLog(context.port, QStringLiteral("%1 is not part of this build").arg(QLatin1String(worker)));
    Thread_SetResult(context, MPSTATUS::STATE_ERR, QStringLiteral("Not supported in this build"));
}
}  // namespace

void Thread_DiskCleanProcess(PortRunContext& context)
{
    NotBuilt(context, "Thread_DiskCleanProcess");
}

void Thread_SetOEMInfoProcess(PortRunContext& context)
{
    NotBuilt(context, "Thread_SetOEMInfoProcess");
}

void Thread_UpdateFTKProcess(PortRunContext& context)
{
    NotBuilt(context, "Thread_UpdateFTKProcess");
}

void Thread_ToRecoveryModeProcess(PortRunContext& context)
{
    NotBuilt(context, "Thread_ToRecoveryModeProcess");
}
