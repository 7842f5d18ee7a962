// The verdict entry points of the production tab: they gather a port's inputs, log, and hand
// over to the rules in verdicts.cpp.
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "production/tab_mp.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace TAB_Mp {

namespace {
// The port's entry of the last scan; ports outside the list have no disk.
const DISKINFO* PortDisk(int port)
{
    if (port < 0 || port >= MaxPorts)
        return nullptr;
    return &ProgramInfo.DiskList.DiskInfo[port];
}
}  // namespace

int CheckMpInfoError(MainWindow&, int port, const MIDMPINFO& info)
{
    OutputLog(QStringLiteral("[%1] CheckMpInfoError Start").arg(port));
    const int error = MpInfoErrorCode(info);
    if (error != MPSTATUS::SUCCESS)
        return error;
    OutputLog(QStringLiteral("[%1] CheckMpInfoError PASS - flag %2").arg(port).arg(info.flags));
    const DISKINFO* disk = PortDisk(port);
    return MpInfoVerdict(info, disk ? disk->fw_base : -1);
}

BinVerdict CheckBinLevel(MainWindow&, int port)
{
    ProgramInfo.Thread_State = STATE::BinLevel;
    const DISKINFO* disk = PortDisk(port);
    if (!disk)
        return BinLevelFailVerdict();
    const QString name = Utf16Field(disk->PhysicalDrvName);

    MIDMPINFO info{};
    if (midGetMpInfo(port, name, ProgramInfo.ProjectCode, info, nullptr) != MPSTATUS::SUCCESS
        || !MpInfoGeometryValid(info))
        return BinLevelFailVerdict();

    const bool ftk = disk->fw_base == FWBASE::FTK;
    MPGROWNDEFECTLIST grown{};
    if (ftk)
        midGetGrownDefect(port, name, nullptr, grown);
    return BinLevelVerdict(BinLevelTotal(info, ftk, &grown), ProgramInfo.iBinGroup, ProgramInfo.vBinValue);
}

}  // namespace TAB_Mp
