/*
 * Turns status codes, firmware bases, run states, projects and grown-defect kinds into the texts
 * that views and log lines show, and maps project codes to SoC IDs and back. Status texts come
 * from the ErrorCodeString section of ErrCodeList.ini, looked up under the key that StatusHex
 * writes.
 */
#include "device/middle_struct.h"

#include "util/program_info.h"
#include "util/tool.h"

QString StatusHex(int32_t code)
{
    // The cast to unsigned shows a negative status in full: -1 gives 0xFFFFFFFF, 5 gives 0x0005,
    // and 0x4005 stays 0x4005.
    return QStringLiteral("0x") + QString::number(uint32_t(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString GetErrorCodeString(int32_t code)
{
    // The key is spelled as StatusHex writes it, "0x" and then at least four upper-case digits.
    return Ini_ReadString(QStringLiteral("ErrorCodeString"), StatusHex(code), QStringLiteral("ErrorCode"),
                          ResourceFile(QStringLiteral("ErrCodeList.ini")));
}

QString GetFWBaseString(const DISKINFO& disk)
{
    // A ROM base on a disk larger than 2 GB is tested first, so it takes this title instead of
    // "Recovery Disk".
    if (disk.fw_base == FWBASE::ROM && disk.iDiskSizeGB > 2)
        return QStringLiteral("OLD Base Disk");
    switch (disk.fw_base) {
    case FWBASE::ROM: return QStringLiteral("Recovery Disk");
    case FWBASE::PROGRAMMER: return QStringLiteral("Programmer Disk");
    case FWBASE::RDT: return QStringLiteral("RDT Disk");
    case FWBASE::FTK: return QStringLiteral("FTK Disk");
    default: return QString();
    }
}

QString GetTheadStateString(int state)
{
    switch (state) {
    case STATE::DoRDT: return QStringLiteral("FT1-Do RDT");
    case STATE::OpenCard: return QStringLiteral("FT2-FTK Open Card");
    // This is the only name that changes in Quillet mode, where it loses its FT3 prefix.
    case STATE::DiskClean: return Quillet_Mode ? QStringLiteral("Disk Clean") : QStringLiteral("FT3-Disk Clean");
    case STATE::SetOEMInfo: return QStringLiteral("Set OEM Info");
    case STATE::UpdateFTK: return QStringLiteral("Update FTK");
    case STATE::QCCheck: return QStringLiteral("QC Check");
    case STATE::PreTest: return QStringLiteral("PreTest");
    case STATE::ToRecovery: return QStringLiteral("To Recovery Mode");
    // Auto, BinLevel and any value not listed give an empty name.
    default: return QString();
    }
}

bool IsStandardDisk(const DISKINFO& disk)
{
    // An empty drive name means there is no disk, so this test and IsSystemDisk both give false
    // for it.
    return disk.PhysicalDrvName[0] != 0 && disk.ArventixDisk == ARVENTIXDISK::DRV_NOT_ARVENTI_XDISK;
}

bool IsSystemDisk(const DISKINFO& disk)
{
    return disk.PhysicalDrvName[0] != 0 && disk.bMasterDisk != 0;
}

int SocID_To_ProjectCode(int socId)
{
    switch (socId) {
    case SOCID_TAMBER: return PROJECT::Tamber;
    case SOCID_TAMBER_PLUS: return PROJECT::TamberPlus1;
    case SOCID_CORVIN: return PROJECT::Corvin;
    default: return 0;
    }
}

int ProjectCode_To_SocID(int project)
{
    switch (project) {
    case PROJECT::Tamber: return SOCID_TAMBER;
    // Both Plus projects share one SoC ID, so SocID_To_ProjectCode maps that ID back to
    // TamberPlus1 only.
    case PROJECT::TamberPlus1:
    case PROJECT::TamberPlus2: return SOCID_TAMBER_PLUS;
    case PROJECT::Corvin: return SOCID_CORVIN;
    default: return 0;
    }
}

bool FnSupport(int mask, int project)
{
    int bit = 0;
    switch (project) {
    // The bits follow SUPPORT: Corvin 8, Plus 4, Plus-V2 2, Tamber 1. None or an unknown project
    // gets bit 0, so the result is false even for the All mask.
    case PROJECT::Corvin: bit = 8; break;
    case PROJECT::TamberPlus1: bit = 4; break;
    case PROJECT::TamberPlus2: bit = 2; break;
    case PROJECT::Tamber: bit = 1; break;
    default: bit = 0; break;
    }
    return (mask & bit) != 0;
}

QString GrownDefectTypeName(int type)
{
    switch (type) {
    case GRWN_DEF::GRWN_DEF_TYPE_ERASE: return QStringLiteral("ERASE");
    case GRWN_DEF::GRWN_DEF_TYPE_ERASE_SLC: return QStringLiteral("ERASE_SLC");
    case GRWN_DEF::GRWN_DEF_TYPE_ERASE_XLC: return QStringLiteral("ERASE_XLC");
    case GRWN_DEF::GRWN_DEF_TYPE_PROG: return QStringLiteral("PROG");
    case GRWN_DEF::GRWN_DEF_TYPE_PROG_SLC: return QStringLiteral("PROG_SLC");
    case GRWN_DEF::GRWN_DEF_TYPE_PROG_XLC: return QStringLiteral("PROG_XLC");
    case GRWN_DEF::GRWN_DEF_TYPE_READ: return QStringLiteral("READ");
    case GRWN_DEF::GRWN_DEF_TYPE_READ_GC: return QStringLiteral("READ_GC");
    case GRWN_DEF::GRWN_DEF_TYPE_READ_SLC: return QStringLiteral("READ_SLC");
    case GRWN_DEF::GRWN_DEF_TYPE_READ_XLC: return QStringLiteral("READ_XLC");
    case GRWN_DEF::GRWN_DEF_TYPE_READ_GC_SLC: return QStringLiteral("READ_GC_SLC");
    case GRWN_DEF::GRWN_DEF_TYPE_READ_GC_XLC: return QStringLiteral("READ_GC_XLC");
    case GRWN_DEF::GRWN_DEF_TYPE_OTHR: return QStringLiteral("OTHR");
    case GRWN_DEF::GRWN_DEF_TYPE_OTHR_MANUL: return QStringLiteral("OTHR_MANUL");
    default: return QStringLiteral("OTHR_UNKN");
    }
}
