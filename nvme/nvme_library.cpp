// The device library over the kernel's NVMe driver: the station's C ABI for standard NVMe disks.
// Scans, identities, the SMART / Health log, firmware update and data clean are standard admin
// commands; the maker's own operations (RDT, production information, the stored configuration,
// grown defects, recovery mode, power control) have no standard command and answer with the
// not-supported status and a log line, never with made-up data or success.
#define ZENTROVA_MIDDLEWARE_EXPORTS
#include "device/middleware_abi.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "nvme/nvme_clean.h"
#include "nvme/nvme_disks.h"
#include "nvme/nvme_firmware.h"
#include "nvme/nvme_ports.h"

using namespace znvme;

namespace {

// The controllers a scan reports, in PCI address order, with the configuration's filter applied.
std::vector<Controller> ScannedControllers()
{
    uint32_t deviceId = 0;
    bool any = false;
    // A false return means the PCI-DID setting is malformed; any set true means no device filter
    // applies.
    if (!DeviceFilter(&deviceId, &any)) {
        Log("scan: the configuration's PCI-DID is not four hexadecimal digits; no controller is taken");
        return {};
    }
    std::vector<Controller> found;
    for (Controller& c : machine().controllers()) {
        // Only PCIe controllers with a parseable address get a nonzero port ID, and the position
        // mapping needs that ID.
        if (c.transport != "pcie" || PortIdOf(c.pciAddress) == 0) {
            if (Trace())
                Log(c.name + ": transport " + c.transport + " has no PCI address; not listed");
            continue;
        }
        if (!any && c.pciDevice != deviceId)
            continue;
        // controllers() returns its vector by value, so moving out of its elements changes no
        // stored state.
        found.push_back(std::move(c));
    }
    // Sorting by port ID orders by domain, bus, device and function, so positions stay the same
    // from one scan to the next.
    std::sort(found.begin(), found.end(), [](const Controller& a, const Controller& b) {
        return PortIdOf(a.pciAddress) < PortIdOf(b.pciAddress);
    });
    return found;
}

// Finds the controller by name and logs the failed operation against the port; the lookup status
// is returned unchanged.
int32_t Read(int32_t port, const char16_t* name, const char* operation, Controller* controller)
{
    const int32_t st = FindByName(name, controller);
    if (st != MPSTATUS::SUCCESS)
        PortLog(port, Utf8(name), std::string(operation) + ": no such NVMe controller now");
    return st;
}

}  // namespace

extern "C" {

int32_t MID_LoadConfigToDLL(PRODUCTIONCONFIG* config)
{
    // A null config is refused before SetConfig, so the configuration loaded earlier stays in
    // force.
    if (!config)
        return MPSTATUS::MID_OPEN;
    SetConfig(*config);
    return MPSTATUS::SUCCESS;
}

int32_t MID_DiskScan_SortPort(DISKLIST* list, int32_t count, int32_t socId, int32_t fixPort)
{
    // Returns the number of positions filled, so a null list simply reports none.
    if (!list)
        return 0;
    // The project's controller ID names one of the maker's controllers, which no standard disk
    // carries; the configuration's PCI-DID filters instead (DeviceFilter).
    (void)socId;
    const std::vector<Controller> controllers = ScannedControllers();
    std::vector<uint64_t> portIds;
    for (const Controller& c : controllers)
        portIds.push_back(PortIdOf(c.pciAddress));
    // Any fixPort other than UserMap or ScanAll falls back to AutoMap.
    const int mode = fixPort == UserMap || fixPort == ScanAll ? fixPort : AutoMap;
    const std::vector<uint64_t> userList =
        mode == UserMap ? UserPortList(RegistryText("userdef_port_list")) : std::vector<uint64_t>();
    const std::vector<int> positions = MapPositions(portIds, mode, userList, count);
    // Only the positions this scan owns are zeroed: every entry for ScanAll, otherwise count
    // clamped to the list size, so a negative count clears and fills nothing.
    const size_t entries = mode == ScanAll ? size_t(DISKLIST_ENTRIES)
                                           : std::min<size_t>(size_t(std::max(0, count)), DISKLIST_ENTRIES);
    for (size_t i = 0; i < entries; ++i)
        std::memset(&list->DiskInfo[i], 0, sizeof(DISKINFO));
    int32_t listed = 0;
    // MapPositions can return up to 26 positions under ScanAll, so entries bounds the writes into
    // the list.
    for (size_t pos = 0; pos < positions.size() && pos < entries; ++pos) {
        if (positions[pos] < 0)
            continue;
        const Controller& c = controllers[size_t(positions[pos])];
        DISKINFO disk;
        // A controller that does not answer Identify (resetting, failed) leaves its position
        // empty rather than be shown with a made-up identity; the others keep their positions.
        if (ReadDiskInfo(c, &disk) != MPSTATUS::SUCCESS)
            continue;
        // A position index is also the slot index in the caller's list, which keeps user-mapped
        // ports at fixed slots.
        list->DiskInfo[pos] = disk;
        ++listed;
    }
    if (Trace())
        Log("scan: " + std::to_string(controllers.size()) + " controllers, " + std::to_string(listed) + " listed (mode " +
            std::to_string(mode) + ")");
    return listed;
}

int32_t MID_GetDiskInfoByPortID(int32_t port, DISKINFO* disk, int32_t seconds)
{
    if (!disk)
        return MPSTATUS::MID_DISKLOST;
    // The port ID is taken from the caller's record before that record is overwritten with what is
    // found.
    const uint64_t portId = disk->iPort;
    if (disk->iCmdType != CMDTYPE::NVM)
        return MPSTATUS::MID_DISKLOST;
    // The wait is clamped to 0–600 s; 30 s sets the deadline 30000 ms ahead and polls every 200
    // ms, and 0 makes a single pass.
    const int64_t deadline = machine().nowMs() + int64_t(std::min(std::max(0, seconds), 600)) * 1000;
    while (true) {
        for (const Controller& c : machine().controllers()) {
            // Port ID 0 never matches, because non-PCIe controllers share that value.
            if (PortIdOf(c.pciAddress) != portId || portId == 0)
                continue;
            DISKINFO found;
            if (ReadDiskInfo(c, &found) == MPSTATUS::SUCCESS) {
                *disk = found;
                return MPSTATUS::SUCCESS;
            }
        }
        // The deadline is checked only after a pass, so at least one pass always happens.
        if (machine().nowMs() >= deadline)
            break;
        machine().sleepMs(200);
    }
    PortLog(port, Utf8(disk->PhysicalDrvName), "no controller answered at port ID " + std::to_string(portId) + " within " +
                                                   std::to_string(seconds) + " s");
    return MPSTATUS::MID_DISKLOST;
}

int32_t MID_GetDiskInfoByPhysicalDrvName(int32_t port, const char16_t* name, DISKINFO* disk)
{
    Controller c;
    int32_t st = Read(port, name, "Identify", &c);
    // A failed lookup returns its own status first; a null disk after a good lookup returns
    // MID_IDENTIFY.
    if (st != MPSTATUS::SUCCESS || !disk)
        return st != MPSTATUS::SUCCESS ? st : int32_t(MPSTATUS::MID_IDENTIFY);
    DISKINFO found;
    st = ReadDiskInfo(c, &found);
    if (st == MPSTATUS::SUCCESS)
        *disk = found;
    return st;
}

int32_t MID_GetLogPage_SMART(int32_t port, const char16_t* name, NVME_HEALTH_INFO_LOG_QVU* log)
{
    Controller c;
    int32_t st = Read(port, name, "SMART / Health log", &c);
    if (st != MPSTATUS::SUCCESS || !log)
        return st != MPSTATUS::SUCCESS ? st : int32_t(MPSTATUS::MID_SMART);
    OpenController open(c.name);
    // An open failure is returned as reported, with no further log here.
    if (open.status() != MPSTATUS::SUCCESS)
        return open.status();
    nvme_smart_log smart{};
    const int rc = machine().smartLog(open.fd(), &smart);
    // A nonzero answer is logged as text and turned into an MPSTATUS code by the SMART table.
    if (rc != 0) {
        PortLog(port, Utf8(name), "SMART / Health log: " + AnswerText(rc));
        return MapStatus(Op::Smart, rc);
    }
    FillHealth(smart, log);
    return MPSTATUS::SUCCESS;
}

int32_t MID_UpdateFW(int32_t port, const char16_t* name, const char16_t* imagePath, int32_t commitMode,
                     int32_t powerOffOnSec, int32_t powerOffOn, PRODUCTIONCONFIG* config)
{
    (void)powerOffOnSec;  // no power switch: the reset is what the controller's commit asks for
    FirmwareRequest request;
    request.port = port;
    int32_t st = Read(port, name, "firmware update", &request.controller);
    if (st != MPSTATUS::SUCCESS)
        return st;
    // The image path is checked only after the controller lookup, so a missing controller wins
    // over a missing image.
    if (!imagePath || !imagePath[0])
        return MPSTATUS::MID_DOWNLOAD;
    request.imagePath = PathText(imagePath);
    request.commitMode = commitMode;
    request.powerOffOn = powerOffOn != 0;
    const PRODUCTIONCONFIG loaded = Config();
    // A config passed to the call takes precedence over the loaded one; the delay is clamped, so
    // 300 becomes 120 and -5 becomes 0.
    const int32_t delay = config ? config->fwcommit_extradelay : loaded.fwcommit_extradelay;
    request.extraDelaySeconds = std::min(std::max(0, delay), 120);
    return UpdateFirmware(request);
}

int32_t MID_DeletePartition(int32_t port, const char16_t* name)
{
    Controller c;
    const int32_t st = Read(port, name, "data clean", &c);
    // FormatUserData runs only once the controller has been found.
    return st != MPSTATUS::SUCCESS ? st : FormatUserData(port, c);
}

int32_t MID_BrandNew(int32_t port, const char16_t* name, int32_t kind)
{
    (void)kind;
    const std::string setting = RegistryText("nvme_sanitize");
    // 0 means no sanitize was asked for, a negative value means unrecognised text, and a positive
    // value is the action passed to SanitizeDisk.
    const int action = SanitizeAction(setting);
    // This is decided before any controller lookup, so a missing setting reports not-supported
    // even for a controller that is absent.
    if (action == 0)
        return Unsupported(port, name, "brand-new (no Sanitize asked for: registry value nvme_sanitize)");
    Controller c;
    const int32_t st = Read(port, name, "sanitize", &c);
    if (st != MPSTATUS::SUCCESS)
        return st;
    // A bad setting is reported only after the lookup succeeds, so a missing controller reports
    // its own status.
    if (action < 0) {
        PortLog(port, Utf8(name), "sanitize: nvme_sanitize \"" + setting + "\" is not block, crypto or overwrite");
        return MPSTATUS::MID_BRANDNEW;
    }
    return SanitizeDisk(port, c, action);
}

int32_t MID_PowerKeep(int32_t port, const char16_t* name)
{
    // Nothing to keep alive on PCIe: the answer says whether the controller is still there.
    Controller c;
    // Returns the lookup status directly and, unlike Read, logs nothing when the controller is
    // gone.
    return FindByName(name, &c);
}

int32_t MID_SmartClean(int32_t port, const char16_t* name)
{
    return Unsupported(port, name, "SMART clean");
}

int32_t MID_CleanGrownDefect(int32_t port, const char16_t* name, int32_t kind, int32_t mask)
{
    return Unsupported(port, name, "grown-defect clean");
}

int32_t MID_ToRecoveryMode(int32_t port, const char16_t* name, int32_t seconds)
{
    return Unsupported(port, name, "recovery mode");
}

int32_t MID_CreatePartition(int32_t port, const char16_t* name)
{
    return Unsupported(port, name, "create partition");
}

int32_t MID_SetFWconfig(int32_t port, const char16_t* name, int32_t kind, PRODUCTIONCONFIG* config)
{
    return Unsupported(port, name, "write the stored configuration");
}

int32_t MID_GetFWconfig(int32_t port, const char16_t* name, int32_t kind, PRODUCTIONCONFIG* config)
{
    return Unsupported(port, name, "read the stored configuration");
}

int32_t MID_GetMpInfo(int32_t port, const char16_t* name, int32_t project, MIDMPINFO* mpinfo, DEFECTLIST* defects)
{
    return Unsupported(port, name, "production information");
}

int32_t MID_SaveMpInfoRAW(int32_t port, const char16_t* name, int32_t project, const char16_t* filePath)
{
    return Unsupported(port, name, "save production information");
}

int32_t MID_GetGrownDefect(int32_t port, const char16_t* name, MPGROWNDEFECT* request, MPGROWNDEFECTLIST* list)
{
    return Unsupported(port, name, "grown defects");
}

int32_t MID_PowerCtrl(int32_t port, const char16_t* name, int32_t kind)
{
    return Unsupported(port, name, "power control (an NVMe slot has no power switch)");
}

int32_t MID_GetBadBlockTH(int32_t diskSize, int32_t overProvisioning, MIDMPINFO* mpinfo, int32_t reservedBlocks)
{
    // Unlike the port-bound stubs, this returns 0 as its value and only logs.
    Log("bad-block threshold: no production information on a standard disk (not supported)");
    return 0;
}

int32_t MID_GetMaxDiskSize(int32_t overProvisioning, MIDMPINFO* mpinfo, int32_t reservedBlocks)
{
    Log("largest disk size: no production information on a standard disk (not supported)");
    return 0;
}

int32_t MID_MemoryClean(void* record, int32_t size)
{
    // A null record or a non-positive size leaves memory untouched and still returns success.
    if (record && size > 0)
        std::memset(record, 0, size_t(size));
    return MPSTATUS::SUCCESS;
}

int32_t MID_TraceEnable()
{
    // Nothing in these exports turns tracing off again once it is on.
    SetTrace(true);
    return MPSTATUS::SUCCESS;
}

int32_t MID_DebugMPinfoHex(const char16_t* filePath)
{
    // Passes -1 as the port because the call has none, and the file path in the name's place.
    return Unsupported(-1, filePath, "production-information dump");
}

}  // extern "C"
