// The simulated device library's exported reads: configuration hand-over, scans, finding a disk
// again, the records of a disk, the bad-block plan and the debug aids.
#define ZENTROVA_MIDDLEWARE_EXPORTS
#include "device/middleware_abi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "simulator/port_map.h"

#include "simulator/sim_library.h"
#include "simulator/sim_text.h"

using namespace sim;

extern "C" {

int32_t MID_LoadConfigToDLL(PRODUCTIONCONFIG* config)
{
    if (!config)
        return MPSTATUS::MID_OPEN;
    Library& l = lib();
    {
        std::lock_guard<std::mutex> g(l.configMu);
        l.config = *config;
        l.hasConfig = true;
    }
    traceLine("MID_LoadConfigToDLL(SocID=0x%X) = 0x0000", unsigned(config->SocID));
    return MPSTATUS::SUCCESS;
}

// Collects the visible disks of the current bench, keeping only those of socId unless it is 0,
// waits the scan time, then fills the list in slot order. It returns how many slots got a disk,
// which can be fewer than the disks found when slots are left empty.
int32_t MID_DiskScan_SortPort(DISKLIST* list, int32_t count, int32_t socId, int32_t fixPort)
{
    if (!list)
        return 0;
    Library& l = lib();
    double scanSeconds = 0, scale = 0;
    std::vector<Disk*> found;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        // The reload runs while tableMu is held and before the walk, so the walk sees the table
        // exactly as the reload leaves it.
        reloadLocked();
        int64_t now = nowMs();
        for (auto& d : l.disks) {
            std::lock_guard<std::mutex> g(d->mu);
            if (!d->visible(now) || d->benchPath != l.benchPath)
                continue;
            if (socId != 0 && d->desc.socId != socId)
                continue;
            // Timing and scale come from the last matching disk. When no disk matches, both stay 0
            // and the scan does not wait.
            scanSeconds = d->timing.scan;
            scale = d->timeScale;
            found.push_back(d.get());
        }
    }
    // The sleep happens with no lock held, so other calls keep working during the scan. For
    // example, a scan of 2.0 s at scale 0.5 sleeps 1000 ms.
    if (scanSeconds * scale > 0)
        sleepMs(int64_t(scanSeconds * scale * 1000));
    // Port order: what the automatic mapping follows and what the user's list names.
    std::vector<std::pair<int64_t, Disk*>> byPort;
    // tableMu is no longer held, so each disk's port is read again under that disk's own lock.
    for (Disk* d : found) {
        std::lock_guard<std::mutex> g(d->mu);
        byPort.emplace_back(d->desc.portId, d);
    }
    std::sort(byPort.begin(), byPort.end(),
              [](const std::pair<int64_t, Disk*>& a, const std::pair<int64_t, Disk*>& b) { return a.first < b.first; });
    std::vector<int64_t> portIds;
    for (const auto& p : byPort)
        portIds.push_back(p.first);
    std::vector<int64_t> userList;
    if (fixPort == kUserMap)
        userList = readUserPortList(registryFile());
    // Any mode other than the user map or scan-all is treated as the automatic map. Each position
    // holds an index into byPort, or a negative value for a slot left empty.
    std::vector<int> positions = assignPositions(portIds, fixPort == kUserMap || fixPort == kScanAll ? fixPort : kAutoMap,
                                                 userList, count);
    // Slots are cleared before filling: all kMaxBenchDisks of them in scan-all mode, otherwise
    // count clamped to 0..kMaxBenchDisks. A count of -3 clears nothing and lists nothing.
    size_t entries = fixPort == kScanAll ? size_t(kMaxBenchDisks) : std::min<size_t>(size_t(std::max(0, count)), kMaxBenchDisks);
    for (size_t i = 0; i < entries; ++i)
        std::memset(&list->DiskInfo[i], 0, sizeof(DISKINFO));
    int listed = 0;
    int64_t now = nowMs();
    for (size_t pos = 0; pos < positions.size() && pos < entries; ++pos) {
        if (positions[pos] < 0)
            continue;
        Disk* d = byPort[size_t(positions[pos])].second;
        std::lock_guard<std::mutex> g(d->mu);
        // Visibility is checked again because the disk may have gone during the scan sleep. Its
        // slot then stays zeroed and is not counted.
        if (!d->visible(now))
            continue;
        relink(*d, now);
        copyDiskInfo(*d, now, &list->DiskInfo[pos]);
        // In every mode except scan-all, the slot's disk is stored in l.hint with release order. A
        // thread that loads the slot with acquire order then also sees what was written before the
        // store.
        if (fixPort != kScanAll)
            l.hint[pos].store(d, std::memory_order_release);
        ++listed;
    }
    traceLine("MID_DiskScan_SortPort(count=%d, SocID=0x%X, mode=%d) = %d", count, unsigned(socId), fixPort, listed);
    return listed;
}

// The caller's DISKINFO is both input and output. Its iCmdType and iPort pick the disk, and it is
// overwritten only when that disk answers within the given seconds.
int32_t MID_GetDiskInfoByPortID(int32_t port, DISKINFO* disk, int32_t seconds)
{
    if (!disk)
        return MPSTATUS::MID_DISKLOST;
    ensureLoaded();
    Library& l = lib();
    const int32_t cmdType = disk->iCmdType;
    const uint64_t portId = disk->iPort;
    int64_t start = nowMs();
    int64_t deadline = -1;
    int32_t status = MPSTATUS::MID_DISKLOST;
    while (true) {
        Disk* d = nullptr;
        std::unique_lock<std::mutex> lock;
        {
            std::lock_guard<std::mutex> t(l.tableMu);
            for (auto& cand : l.disks) {
                std::unique_lock<std::mutex> g(cand->mu);
                // A match needs a plugged disk on the current bench with the same command type and
                // port ID. Its lock is moved out of the loop, so the disk stays locked after
                // tableMu is released.
                if (cand->plugged && cand->benchPath == l.benchPath && cand->desc.cmdType == cmdType
                    && uint64_t(cand->desc.portId) == portId) {
                    d = cand.get();
                    lock = std::move(g);
                    break;
                }
            }
        }
        // Without a matching disk, the rest of the scaled wait is slept before returning
        // MID_DISKLOST. For example, 5 s at scale 0.1 is 500 ms minus the time already spent.
        if (!d) {
            // No such disk on the bench: none can appear before the next scan re-reads it.
            sleepMs(int64_t(std::max(0, seconds) * l.timeScale.load() * 1000.0) - (nowMs() - start));
            break;
        }
        // The deadline is set once, on the first pass that finds the disk, using that disk's own
        // time scale.
        if (deadline < 0)
            deadline = start + d->realMs(std::max(0, seconds));
        int64_t now = nowMs();
        if (d->visible(now)) {
            status = MPSTATUS::SUCCESS;
            relink(*d, now);
            // A firing fault supplies the status instead. In that case the caller's record and the
            // hint stay as they were.
            if (!faultFires(*d, Fault::Fail, "GetDiskInfoByPortID", std::string(), &status)) {
                copyDiskInfo(*d, now, disk);
                if (port >= 0 && port < kMaxBenchDisks)
                    l.hint[port].store(d, std::memory_order_release);
            }
            break;
        }
        // The wait lasts until the earlier of the deadline and the disk's appearance, polled in 1
        // to 50 ms steps. The lock is released first so other calls can change the disk meanwhile.
        // For example, an appearance 120 ms away sleeps 50 ms.
        int64_t left = std::min(deadline, d->state.appearAtMs) - now;
        lock.unlock();
        if (now >= deadline)
            break;
        sleepMs(std::max<int64_t>(1, std::min<int64_t>(left, 50)));
    }
    traceLine("MID_GetDiskInfoByPortID(port=%d, CmdType=%d, Port=%llu, time=%d) = 0x%04X", port, cmdType,
              static_cast<unsigned long long>(portId), seconds, unsigned(status));
    return status;
}

int32_t MID_GetDiskInfoByPhysicalDrvName(int32_t port, const char16_t* name, DISKINFO* disk)
{
    int32_t st = diskRead(port, name, "GetDiskInfoByPhysicalDrvName", [disk](Disk& d) {
        if (!disk)
            return int32_t(MPSTATUS::MID_IDENTIFY);
        copyDiskInfo(d, nowMs(), disk);
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_GetDiskInfoByPhysicalDrvName(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_GetLogPage_SMART(int32_t port, const char16_t* name, NVME_HEALTH_INFO_LOG_QVU* log)
{
    int32_t st = diskRead(port, name, "GetLogPage_SMART", [log](Disk& d) {
        // A disk in boot ROM has no SMART log, so the read fails the same way as a null log.
        if (!log || d.state.fwBase == FWBASE::ROM)
            return int32_t(MPSTATUS::MID_SMART);
        buildSmart(d.desc, d.state, nowMs(), log);
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_GetLogPage_SMART(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_GetFWconfig(int32_t port, const char16_t* name, int32_t kind, PRODUCTIONCONFIG* config)
{
    int32_t st = diskRead(port, name, "GetFWconfig", [config](Disk& d) {
        // Only FTK firmware keeps a configuration. A disk that has never been given one reports
        // the default built from its description.
        if (!config || d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_GETFWCONFIG);
        *config = d.state.hasConfig ? d.state.config : defaultConfig(d.desc);
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_GetFWconfig(port=%d, name=%s, kind=%d) = 0x%04X", port, u8(name).c_str(), kind, unsigned(st));
    return st;
}

int32_t MID_GetMpInfo(int32_t port, const char16_t* name, int32_t project, MIDMPINFO* mpinfo, DEFECTLIST* defects)
{
    int32_t st = diskRead(port, name, "GetMpInfo", [mpinfo, defects](Disk& d) {
        if (!mpinfo || d.state.fwBase == FWBASE::ROM)
            return int32_t(MPSTATUS::MID_GETMPINFO);
        copyMpInfo(d, nowMs(), mpinfo, defects);
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_GetMpInfo(port=%d, name=%s, project=%d, defects=%s) = 0x%04X", port, u8(name).c_str(), project,
              defects ? "yes" : "no", unsigned(st));
    return st;
}

// The record is read through MID_GetMpInfo, so its faults, checks and trace apply here too. A
// missing or empty path fails with MID_OPEN before the disk is touched.
int32_t MID_SaveMpInfoRAW(int32_t port, const char16_t* name, int32_t project, const char16_t* filePath)
{
    std::string path = filePath ? toUtf8(filePath) : std::string();
    MIDMPINFO info{};
    int32_t st = path.empty() ? int32_t(MPSTATUS::MID_OPEN) : MID_GetMpInfo(port, name, project, &info, nullptr);
    if (st == MPSTATUS::SUCCESS) {
        // Beside the given file, under its base name: the raw record and a hex dump of it.
        std::string base = path;
        size_t slash = base.rfind('/'), dot = base.rfind('.');
        // Only a dot after the last slash counts as an extension. "/tmp/x.txt" gives
        // "/tmp/x.mpinfo.bin", and "/a.b/log" keeps "/a.b/log".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            base = base.substr(0, dot);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
        std::string raw(reinterpret_cast<const char*>(bytes), sizeof info);
        std::string hex = "# MIDMPINFO, " + std::to_string(sizeof info) + " bytes\n";
        // The dump has 16 bytes per line after a four-digit hex offset and a colon, with a shorter
        // last line, under a '#' header. MID_DebugMPinfoHex skips both the offset and the header,
        // so it reads this file back byte for byte.
        for (size_t i = 0; i < sizeof info; i += 16) {
            char off[16];
            std::snprintf(off, sizeof off, "%04zX: ", i);
            hex += off + hexBytes(bytes + i, std::min<size_t>(16, sizeof info - i)) + "\n";
        }
        if (!writeFileAtomic(base + ".mpinfo.bin", raw) || !writeFileAtomic(base + ".mpinfo.hex", hex))
            st = MPSTATUS::MID_OPEN;
    }
    traceLine("MID_SaveMpInfoRAW(port=%d, name=%s, file=%s) = 0x%04X", port, u8(name).c_str(), path.c_str(),
              unsigned(st));
    return st;
}

int32_t MID_GetGrownDefect(int32_t port, const char16_t* name, MPGROWNDEFECT* request, MPGROWNDEFECTLIST* list)
{
    int32_t st = diskRead(port, name, "GetGrownDefect", [list](Disk& d) {
        if (!list || d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_GETGROWNDEFECT);
        copyGrown(d, nowMs(), list);
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_GetGrownDefect(port=%d, name=%s, request=%s) = 0x%04X", port, u8(name).c_str(),
              request ? "yes" : "no", unsigned(st));
    return st;
}

// A null record or a size of zero or less writes nothing. The call succeeds either way.
int32_t MID_MemoryClean(void* record, int32_t size)
{
    if (record && size > 0)
        std::memset(record, 0, size_t(size));
    return MPSTATUS::SUCCESS;
}

int32_t MID_PowerKeep(int32_t port, const char16_t* name)
{
    int32_t st = diskRead(port, name, "PowerKeep", [](Disk&) { return int32_t(MPSTATUS::SUCCESS); });
    traceLine("MID_PowerKeep(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

// Without a record, no threshold can be computed, and 0 is returned and traced.
int32_t MID_GetBadBlockTH(int32_t diskSize, int32_t overProvisioning, MIDMPINFO* mpinfo, int32_t reservedBlocks)
{
    int32_t th = mpinfo ? badBlockThreshold(diskSize, overProvisioning, *mpinfo, reservedBlocks) : 0;
    traceLine("MID_GetBadBlockTH(size=%d, op=%d, reserved=%d) = %d", diskSize, overProvisioning, reservedBlocks, th);
    return th;
}

// Without a record, the maximum size is reported as 0.
int32_t MID_GetMaxDiskSize(int32_t overProvisioning, MIDMPINFO* mpinfo, int32_t reservedBlocks)
{
    int32_t size = mpinfo ? maxDiskSize(overProvisioning, *mpinfo, reservedBlocks) : 0;
    traceLine("MID_GetMaxDiskSize(op=%d, reserved=%d) = %d", overProvisioning, reservedBlocks, size);
    return size;
}

int32_t MID_TraceEnable()
{
    lib().trace.store(true);
    traceLine("trace on");
    return MPSTATUS::SUCCESS;
}

// Loads a replacement production-information record from a hex dump and keeps it in the library
// until a call with an empty path drops it.
int32_t MID_DebugMPinfoHex(const char16_t* filePath)
{
    std::string path = filePath ? toUtf8(filePath) : std::string();
    std::string text;
    int32_t st = MPSTATUS::SUCCESS;
    if (path.empty()) {
        // No file: the disks report their own production information again.
        Library& l = lib();
        std::lock_guard<std::mutex> o(l.overrideMu);
        l.hasOverride = false;
        traceLine("MID_DebugMPinfoHex(file=) = 0x0000");
        return st;
    }
    if (!readFile(path, &text)) {
        st = MPSTATUS::MID_OPEN;
    } else {
        // Hex byte pairs; "offset:" words and lines starting with '#' are skipped.
        std::vector<uint8_t> bytes;
        size_t pos = 0;
        // Parsing stops at the first line that is not hex. A final line without a newline is still
        // read, because a missing newline ends the line at the end of the text.
        while (pos < text.size() && st == MPSTATUS::SUCCESS) {
            size_t eol = text.find('\n', pos);
            std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
            pos = eol == std::string::npos ? text.size() : eol + 1;
            std::string t = trim(line);
            if (t.empty() || t[0] == '#')
                continue;
            // Everything up to the first colon is dropped, so "0010: AA BB" yields AA BB. A line
            // holding only "0010:" adds no bytes and is not an error.
            size_t colon = t.find(':');
            if (colon != std::string::npos)
                t = t.substr(colon + 1);
            std::vector<uint8_t> lineBytes;
            if (!trim(t).empty() && !parseHexBytes(t, &lineBytes))
                st = MPSTATUS::MPIFNO_STRUCT_ERROR;
            bytes.insert(bytes.end(), lineBytes.begin(), lineBytes.end());
        }
        // The bytes must fill exactly one MIDMPINFO. A dump that is short or long by even one byte
        // is rejected.
        if (st == MPSTATUS::SUCCESS && bytes.size() != sizeof(MIDMPINFO))
            st = MPSTATUS::MPIFNO_STRUCT_ERROR;
        if (st == MPSTATUS::SUCCESS) {
            Library& l = lib();
            std::lock_guard<std::mutex> o(l.overrideMu);
            std::memcpy(&l.overrideInfo, bytes.data(), sizeof(MIDMPINFO));
            l.hasOverride = true;
        }
    }
    // A rejected file leaves any earlier override in place, because hasOverride changes only on
    // success.
    if (st != MPSTATUS::SUCCESS)
        say(path + ": not a production-information hex dump of " + std::to_string(sizeof(MIDMPINFO))
            + " bytes; ignored");
    traceLine("MID_DebugMPinfoHex(file=%s) = 0x%04X", path.c_str(), unsigned(st));
    return st;
}

}  // extern "C"
