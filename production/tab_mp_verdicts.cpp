// The verdict entry points of the production tab: they gather a port's inputs, log, and hand
// over to the rules in verdicts.cpp.
#include "production/mp_host.h"
#include "config/config_rules.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "production/port_run.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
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

int CheckMpInfoError(MpHost&, int port, const MIDMPINFO& info)
{
    const DISKINFO* disk = PortDisk(port);
    return CheckMpInfoErrorFor(port, info, disk ? disk->fw_base : -1);
}

int CheckQCError(MpHost& w, int port, const QString& serial)
{
    ProgramInfo.Thread_State = STATE::QCCheck;
    State* s = GetState(w);
    const DISKINFO* disk = PortDisk(port);
    if (!disk)
        return MPSTATUS::QC_CHECK_ERR;
    if (s)
        s->QCResult[port].clear();

    QVector<QcItem> items;
    items.reserve(QCSetting::ItemObj.size());
    for (const QCITEM& item : QCSetting::ItemObj)
        items.push_back({item.key, item.SHOW_NAME, item.SMART_ITME != 0, item.DATA});

    QcVerdict verdict = QcIdentityCheck(items, *disk, w.productConfig(), serial);
    if (verdict.code == MPSTATUS::SUCCESS && QCSetting::CheckSmart) {
        // A failed read leaves the log zero-filled, which passes every limit.
        NVME_HEALTH_INFO_LOG_QVU log{};
        midGetSmart(port, Utf16Field(disk->PhysicalDrvName), log);
        verdict = QcSmartCheck(items, log);
    }
    if (s)
        s->QCResult[port] = verdict.qcResult;
    return verdict.code;
}

BinVerdict CheckBinLevel(MpHost&, int port)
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
