// The simulated device library: the exported MID_ functions over a bench of simulated disks.
//
// Locking: every disk has its own mutex, held only while its state is read or changed, never
// across a simulated wait. The table of disks has one mutex of its own, taken by scans (which
// re-read the bench) and by the rare look-ups that the caller's position hint cannot answer;
// calls on a known disk take no process-wide lock.
#define ZENTROVA_MIDDLEWARE_EXPORTS
#include "device/middleware_abi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "simulator/bench.h"
#include "simulator/disk_model.h"
#include "simulator/disk_state.h"
#include "simulator/fw_image.h"
#include "simulator/port_map.h"
#include "simulator/sim_text.h"

namespace sim {
namespace {

// Records built for the disk's present state, so that repeated reads only copy them.
struct alignas(64) RecordCache {
    uint64_t version = ~0ull;  // Disk::version the records were built for
    int loopsDone = -1;
    bool finished = false;
    long rdtSeconds = -1;
    MIDMPINFO info{};
    std::vector<DEFECTINFO> defects;  // the meaningful head of the defect list
    DISKINFO disk{};
    bool hasGrown = false;
    MPGROWNDEFECTLIST grown{};
};

struct alignas(64) Disk {  // its own cache lines: each port's lock is touched by one thread
    std::mutex mu;
    std::string benchPath;  // the bench the disk belongs to
    DiskDesc desc;
    DiskState state;
    std::u16string name;
    bool plugged = false;
    double timeScale = 1;
    Timing timing;
    uint64_t descGeneration = 0;
    std::shared_ptr<const DefectPlan> plan;
    uint64_t planGeneration = 0;
    uint64_t version = 0;  // changes with every change of desc, state or name
    std::unique_ptr<RecordCache> cache;

    bool visible(int64_t now) const { return plugged && !state.vanished && now >= state.appearAtMs; }
    int64_t realMs(double simSeconds) const { return int64_t(simSeconds * timeScale * 1000.0); }
};

struct Library {
    std::mutex tableMu;
    std::deque<std::unique_ptr<Disk>> disks;  // never shrinks: a disk taken off the bench is unplugged
    std::atomic<Disk*> hint[kMaxBenchDisks] = {};
    std::string benchPath;
    std::string statePath;
    std::string lastBenchText;
    bool loaded = false;
    std::atomic<bool> everLoaded{false};
    std::atomic<bool> stateWritable{true};
    std::atomic<int64_t> nextIndex{1};
    std::atomic<double> timeScale{1};
    uint64_t generation = 0;

    std::atomic<bool> trace{false};

    std::mutex configMu;
    bool hasConfig = false;
    PRODUCTIONCONFIG config{};

    std::mutex overrideMu;
    std::atomic<bool> hasOverride{false};
    MIDMPINFO overrideInfo{};
};

Library& lib()
{
    static Library* instance = new Library;  // lives as long as the process; no exit-time teardown
    return *instance;
}

void traceLineOn(const char* fmt, ...)
{
    char buf[1024];
    int n = std::snprintf(buf, sizeof buf, "[middleware] ");
    va_list ap;
    va_start(ap, fmt);
    int m = std::vsnprintf(buf + n, sizeof buf - size_t(n) - 2, fmt, ap);
    va_end(ap);
    size_t len = size_t(n) + (m < 0 ? 0 : std::min<size_t>(size_t(m), sizeof buf - size_t(n) - 3));
    buf[len++] = '\n';
    // One write per line, so lines of several threads never interleave.
    ssize_t ignored = ::write(2, buf, len);
    (void)ignored;
}

void say(const std::string& line)
{
    std::string text = "zentrova-sim: " + line + "\n";
    ssize_t ignored = ::write(2, text.data(), text.size());
    (void)ignored;
}

// Trace arguments are only worked out while the trace is on.
#define traceLine(...)                                                                             \
    do {                                                                                           \
        if (lib().trace.load(std::memory_order_relaxed))                                           \
            traceLineOn(__VA_ARGS__);                                                              \
    } while (0)

std::string libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&lib), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash);
    }
    return ".";
}

std::u16string driveName(int64_t index)
{
    return toUtf16("sim:nvme" + std::to_string(index));
}

void sleepMs(int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Writes one disk's state; a store that cannot be written is reported once and the disks then
// live in memory only.
void saveState(Disk& d)
{
    ++d.version;
    Library& l = lib();
    if (!l.stateWritable.load())
        return;
    if (!StateFile(l.statePath).save(d.desc.id, &d.state)) {
        if (l.stateWritable.exchange(false))
            say(l.statePath + ": cannot write the disk state; changes last only while the station runs");
    }
}

const DefectPlan& planFor(Disk& d)
{
    int tlc = d.state.rdt.status == RdtRun::None ? 1 : d.state.rdt.tlcLoops;
    int slc = d.state.rdt.status == RdtRun::None ? 0 : d.state.rdt.slcLoops;
    if (!d.plan || d.planGeneration != d.descGeneration || d.plan->tlcLoops != tlc || d.plan->slcLoops != slc) {
        d.plan = std::make_shared<const DefectPlan>(makeDefectPlan(d.desc, tlc, slc));
        d.planGeneration = d.descGeneration;
    }
    return *d.plan;
}

// The disk's records for its state now: rebuilt when the state changed or its RDT moved on.
const RecordCache& records(Disk& d, int64_t now)
{
    if (!d.cache)
        d.cache = std::make_unique<RecordCache>();
    RecordCache& c = *d.cache;
    RdtProgress p = rdtProgress(d.state.rdt, now);
    long seconds = long(p.seconds);
    if (c.version == d.version && c.loopsDone == p.loopsDone && c.finished == p.finished && c.rdtSeconds == seconds)
        return c;
    const DefectPlan& plan = planFor(d);
    auto list = std::make_unique<DEFECTLIST>();
    if (d.state.fwBase != FWBASE::ROM) {
        buildMpInfo(d.desc, d.state, plan, now, &c.info, list.get());
        size_t n = std::min<size_t>(DEFECTLIST_ENTRIES, size_t(c.info.factorybbc) + c.info.srbusedbc + c.info.rdtfoundbc);
        c.defects.assign(list->dft, list->dft + n);
    } else {
        std::memset(&c.info, 0, sizeof c.info);
        c.defects.clear();
    }
    buildDiskInfo(d.desc, d.state, plan, d.name, now, &c.disk);
    c.hasGrown = false;
    c.version = d.version;
    c.loopsDone = p.loopsDone;
    c.finished = p.finished;
    c.rdtSeconds = seconds;
    return c;
}

void copyDiskInfo(Disk& d, int64_t now, DISKINFO* out)
{
    std::memcpy(out, &records(d, now).disk, sizeof *out);
    Library& l = lib();
    if (l.hasOverride.load() && d.state.fwBase != FWBASE::ROM) {
        std::lock_guard<std::mutex> o(l.overrideMu);
        out->MpInfo = l.overrideInfo;
    }
}

void copyMpInfo(Disk& d, int64_t now, MIDMPINFO* info, DEFECTLIST* defects)
{
    const RecordCache& c = records(d, now);
    std::memcpy(info, &c.info, sizeof *info);
    if (defects) {
        size_t n = c.defects.size();
        if (n)
            std::memcpy(defects->dft, c.defects.data(), n * sizeof(DEFECTINFO));
        std::memset(defects->dft + n, 0, (DEFECTLIST_ENTRIES - n) * sizeof(DEFECTINFO));
    }
    Library& l = lib();
    if (l.hasOverride.load()) {
        std::lock_guard<std::mutex> o(l.overrideMu);
        *info = l.overrideInfo;
    }
}

void copyGrown(Disk& d, int64_t now, MPGROWNDEFECTLIST* list)
{
    records(d, now);
    RecordCache& c = *d.cache;
    if (!c.hasGrown) {
        buildGrownDefects(d.desc, d.state, &c.grown);
        c.hasGrown = true;
    }
    std::memcpy(list, &c.grown, sizeof *list);
}

// Counts a call against the disk's faults of one kind; true when one of them fires.
bool faultFires(Disk& d, Fault::Kind kind, const std::string& op, const std::string& image, int32_t* status)
{
    bool fired = false, counted = false;
    for (const Fault& f : d.desc.faults) {
        if (f.kind != kind || f.op != op || (!f.image.empty() && f.image != image))
            continue;
        int n = ++d.state.faultCalls[f.key];
        counted = true;
        if (!fired && (f.when == 0 || n == f.when)) {
            fired = true;
            if (status)
                *status = f.status;
        }
    }
    if (counted)
        saveState(d);
    return fired;
}

// A new enumeration: the disk answers again after the re-enumeration time. It comes back under
// the drive name it had, as the operating system gives a disk back on its port, unless a rename
// fault gives it a new one.
void reenumerate(Disk& d, int64_t now, const char* op, const std::string& image = std::string())
{
    ++d.version;
    if (faultFires(d, Fault::Rename, op, image, nullptr)) {
        d.state.index = lib().nextIndex.fetch_add(1);
        d.name = driveName(d.state.index);
    }
    d.state.appearAtMs = now + d.realMs(d.timing.reenumerate);
}

// Re-reads the bench and the state file; called with the table lock held.
void reloadLocked()
{
    Library& l = lib();
    std::string path = benchPath(libraryFolder());
    if (path != l.benchPath) {
        for (auto& d : l.disks) {
            std::lock_guard<std::mutex> g(d->mu);
            d->plugged = false;
        }
        for (auto& h : l.hint)
            h.store(nullptr);
        l.benchPath = path;
        l.statePath = statePathFor(path);
        l.lastBenchText.clear();
        l.stateWritable = true;
    }
    std::string text;
    bool readable = readFile(path, &text);
    std::vector<std::string> messages;
    Bench bench;
    if (readable) {
        std::string error;
        Json doc = Json::parse(text, &error);
        if (!error.empty())
            messages.push_back(path + ": not valid JSON (" + error + "); no disks attached");
        else
            bench = benchFromJson(doc, path, &messages);
    } else {
        messages.push_back(path + ": cannot read the bench file; no disks attached");
    }
    // Messages once per change of the file, not at every scan.
    if (!l.loaded || text != l.lastBenchText)
        for (const std::string& m : messages)
            say(m);
    l.lastBenchText = text;
    l.timeScale = bench.timeScale;
    l.loaded = true;
    l.everLoaded = true;
    ++l.generation;

    StateFile store(l.statePath);
    std::map<std::string, DiskState> states = store.load();
    for (const auto& s : states)
        if (s.second.index >= l.nextIndex.load())
            l.nextIndex = s.second.index + 1;

    int64_t now = nowMs();
    std::vector<Disk*> seen;
    for (const DiskDesc& desc : bench.disks) {
        Disk* d = nullptr;
        for (auto& cand : l.disks)
            if (cand->benchPath == path && cand->desc.id == desc.id)
                d = cand.get();
        bool isNew = !d;
        if (isNew) {
            l.disks.push_back(std::make_unique<Disk>());
            d = l.disks.back().get();
            d->benchPath = path;
        }
        std::lock_guard<std::mutex> g(d->mu);
        d->desc = desc;
        d->timeScale = bench.timeScale;
        d->timing = bench.timing;
        d->descGeneration = l.generation;
        d->plugged = true;
        auto it = states.find(desc.id);
        if (it != states.end()) {
            if (l.stateWritable || isNew)
                d->state = it->second;
        } else if (l.stateWritable || isNew) {
            // First sight (or a reset): the disk as its description says, under a new name.
            double rdtSeconds = desc.rdt.duration >= 0 ? desc.rdt.duration : bench.timing.rdt;
            d->state = freshState(desc, now, bench.timeScale, rdtSeconds);
            d->state.index = l.nextIndex.fetch_add(1);
            saveState(*d);
        }
        d->name = driveName(d->state.index);
        ++d->version;
        seen.push_back(d);
    }
    for (auto& d : l.disks) {
        if (std::find(seen.begin(), seen.end(), d.get()) != seen.end())
            continue;
        std::lock_guard<std::mutex> g(d->mu);
        d->plugged = false;
    }
}

void ensureLoaded()
{
    Library& l = lib();
    if (l.everLoaded.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> g(l.tableMu);
    if (!l.loaded)
        reloadLocked();
}

bool sameName(const std::u16string& a, const char16_t* b)
{
    return a.compare(b) == 0;
}

// The disk a call names, locked. MID_DISKLOST when no disk answers to the name now.
int32_t acquire(int32_t port, const char16_t* name, Disk** out, std::unique_lock<std::mutex>* lock)
{
    if (!name || !*name)
        return MPSTATUS::MID_DISKLOST;
    ensureLoaded();
    Library& l = lib();
    Disk* found = nullptr;
    if (port >= 0 && port < kMaxBenchDisks) {
        if (Disk* d = l.hint[port].load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> g(d->mu);
            if (sameName(d->name, name)) {
                found = d;
                *lock = std::move(g);
            }
        }
    }
    if (!found) {
        std::lock_guard<std::mutex> t(l.tableMu);
        for (auto& d : l.disks) {
            std::unique_lock<std::mutex> g(d->mu);
            if (d->plugged && sameName(d->name, name)) {
                found = d.get();
                *lock = std::move(g);
                break;
            }
        }
    }
    if (!found)
        return MPSTATUS::MID_DISKLOST;
    if (!found->visible(nowMs())) {
        lock->unlock();
        return MPSTATUS::MID_DISKLOST;
    }
    *out = found;
    return MPSTATUS::SUCCESS;
}

// Waits out a simulated duration without any lock, then takes the disk again; MID_DISKLOST when
// it re-enumerated or went away meanwhile.
int32_t waitAndRelock(Disk* d, std::unique_lock<std::mutex>& lock, double simSeconds)
{
    int64_t ms = d->realMs(simSeconds);
    if (ms <= 0)
        return MPSTATUS::SUCCESS;
    std::u16string name = d->name;
    lock.unlock();
    sleepMs(ms);
    lock.lock();
    if (d->name != name || !d->visible(nowMs()))
        return MPSTATUS::MID_DISKLOST;
    return MPSTATUS::SUCCESS;
}

// The common shape of an operation on a named disk: find it, apply its faults, wait its time,
// change it, and persist what changed.
template <typename Fn>
int32_t diskCommand(int32_t port, const char16_t* name, const char* op, double Timing::*duration, Fn apply)
{
    Disk* d = nullptr;
    std::unique_lock<std::mutex> lock;
    int32_t status = acquire(port, name, &d, &lock);
    if (status != MPSTATUS::SUCCESS)
        return status;
    if (faultFires(*d, Fault::Fail, op, std::string(), &status))
        return status;
    status = waitAndRelock(d, lock, duration ? d->timing.*duration : 0);
    if (status != MPSTATUS::SUCCESS)
        return status;
    bool changed = false;
    status = apply(*d, &changed);
    if (status == MPSTATUS::SUCCESS && faultFires(*d, Fault::Vanish, op, std::string(), nullptr)) {
        d->state.vanished = true;
        changed = true;
    }
    if (changed)
        saveState(*d);
    return status;
}

// Reads need no simulated time by default; their timing.read value applies when set.
template <typename Fn>
int32_t diskRead(int32_t port, const char16_t* name, const char* op, Fn fill)
{
    Disk* d = nullptr;
    std::unique_lock<std::mutex> lock;
    int32_t status = acquire(port, name, &d, &lock);
    if (status != MPSTATUS::SUCCESS)
        return status;
    if (!d->desc.faults.empty() && faultFires(*d, Fault::Fail, op, std::string(), &status))
        return status;
    if (d->timing.read > 0) {
        status = waitAndRelock(d, lock, d->timing.read);
        if (status != MPSTATUS::SUCCESS)
            return status;
    }
    return fill(*d);
}

PRODUCTIONCONFIG loadedConfig(bool* has)
{
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.configMu);
    *has = l.hasConfig;
    return l.config;
}

std::string u8(const char16_t* s)
{
    return toUtf8(s);
}

}  // namespace
}  // namespace sim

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

int32_t MID_DiskScan_SortPort(DISKLIST* list, int32_t count, int32_t socId, int32_t fixPort)
{
    if (!list)
        return 0;
    Library& l = lib();
    double scanSeconds = 0, scale = 0;
    std::vector<Disk*> found;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        reloadLocked();
        int64_t now = nowMs();
        for (auto& d : l.disks) {
            std::lock_guard<std::mutex> g(d->mu);
            if (!d->visible(now) || d->benchPath != l.benchPath)
                continue;
            if (socId != 0 && d->desc.socId != socId)
                continue;
            scanSeconds = d->timing.scan;
            scale = d->timeScale;
            found.push_back(d.get());
        }
    }
    if (scanSeconds * scale > 0)
        sleepMs(int64_t(scanSeconds * scale * 1000));
    // Port order: what the automatic mapping follows and what the user's list names.
    std::vector<std::pair<int64_t, Disk*>> byPort;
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
    std::vector<int> positions = assignPositions(portIds, fixPort == kUserMap || fixPort == kScanAll ? fixPort : kAutoMap,
                                                 userList, count);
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
        if (!d->visible(now))
            continue;
        copyDiskInfo(*d, now, &list->DiskInfo[pos]);
        if (fixPort != kScanAll)
            l.hint[pos].store(d, std::memory_order_release);
        ++listed;
    }
    traceLine("MID_DiskScan_SortPort(count=%d, SocID=0x%X, mode=%d) = %d", count, unsigned(socId), fixPort, listed);
    return listed;
}

int32_t MID_UpdateFW(int32_t port, const char16_t* name, const char16_t* imagePath, int32_t commitMode,
                     int32_t powerOffOnSec, int32_t powerOffOn, PRODUCTIONCONFIG* config)
{
    std::string path = imagePath ? toUtf8(imagePath) : std::string();
    FwImage image;
    std::string imageError;
    bool imageOk = readFwImage(path, &image, &imageError);

    Disk* d = nullptr;
    std::unique_lock<std::mutex> lock;
    int32_t status = acquire(port, name, &d, &lock);
    auto done = [&](int32_t st) {
        traceLine("MID_UpdateFW(port=%d, name=%s, image=%s, commit=%d, offon=%d/%d) = 0x%04X%s%s", port,
                  u8(name).c_str(), path.c_str(), commitMode, powerOffOnSec, powerOffOn, unsigned(st),
                  imageOk ? "" : " - ", imageOk ? "" : imageError.c_str());
        return st;
    };
    if (status != MPSTATUS::SUCCESS)
        return done(status);
    std::string kind = imageOk ? imageKindName(image.kind) : std::string();
    if (faultFires(*d, Fault::Fail, "UpdateFW", kind, &status))
        return done(status);
    if (!imageOk)
        return done(MPSTATUS::MID_DOWNLOAD);
    if (!image.socIds.empty() && std::find(image.socIds.begin(), image.socIds.end(), d->desc.socId) == image.socIds.end())
        return done(MPSTATUS::MID_DOWNLOAD);  // built for another controller
    if (d->state.fwBase == FWBASE::ROM && image.kind != ImageKind::Programmer)
        return done(MPSTATUS::MID_DOWNLOAD);  // the boot ROM takes only the programmer
    if (commitMode != 1 && commitMode != 3)
        return done(MPSTATUS::MID_COMMIT);

    bool hasLoaded = false;
    PRODUCTIONCONFIG fallback = loadedConfig(&hasLoaded);
    const PRODUCTIONCONFIG* cfg = config ? config : hasLoaded ? &fallback : nullptr;
    if (image.kind == ImageKind::Ftk && cfg && cfg->disk_size > 0 && cfg->disk_size > d->desc.capacityGB)
        return done(MPSTATUS::MID_COMMIT);  // the firmware refuses a size the NAND cannot hold

    double wait = d->timing.download + (powerOffOn ? std::max(0, powerOffOnSec) : 0);
    status = waitAndRelock(d, lock, wait);
    if (status != MPSTATUS::SUCCESS)
        return done(status);

    int64_t now = nowMs();
    DiskState& s = d->state;
    bool stayRom = false;
    for (const Fault& f : d->desc.faults)
        if (f.kind == Fault::StayRom && (f.image.empty() || f.image == kind))
            stayRom = true;
    leaveRdt(s, now);
    switch (image.kind) {
    case ImageKind::Programmer:
        s.rdt = RdtRun();  // the programmer starts the production information afresh
        s.fwBase = FWBASE::PROGRAMMER;
        s.partition = false;
        break;
    case ImageKind::Rdt: {
        double seconds = d->desc.rdt.duration >= 0 ? d->desc.rdt.duration : d->timing.rdt;
        startRdt(s, cfg, seconds, d->timeScale, now);
        s.fwBase = FWBASE::RDT;
        s.partition = false;
        break;
    }
    default:
        if (s.fwBase != FWBASE::FTK) {
            s.originFw = image.version;
            s.partition = false;
        }
        s.fwBase = FWBASE::FTK;
        if (cfg) {
            s.config = *cfg;
            s.hasConfig = true;
        }
        break;
    }
    s.version = image.version;
    if (stayRom) {
        s.fwBase = FWBASE::ROM;
        s.version = d->desc.romVersion;
    }
    ++s.powerCycles;
    reenumerate(*d, now, "UpdateFW", kind);
    if (faultFires(*d, Fault::Vanish, "UpdateFW", kind, nullptr))
        s.vanished = true;
    saveState(*d);
    // The call returns once the disk answers again, so the caller's next call never races the
    // re-link; a vanished disk is not waited for.
    int64_t waitMs = s.vanished ? 0 : s.appearAtMs - now;
    lock.unlock();
    sleepMs(waitMs);
    return done(MPSTATUS::SUCCESS);
}

int32_t MID_BrandNew(int32_t port, const char16_t* name, int32_t kind)
{
    int32_t st = diskCommand(port, name, "BrandNew", &Timing::command, [](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_BRANDNEW);
        d.state.partition = false;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_BrandNew(port=%d, name=%s, kind=%d) = 0x%04X", port, u8(name).c_str(), kind, unsigned(st));
    return st;
}

int32_t MID_SmartClean(int32_t port, const char16_t* name)
{
    int32_t st = diskCommand(port, name, "SmartClean", &Timing::command, [](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_SMARTCLEAN);
        d.state.smartCleared = true;
        d.state.smartClearedAtMs = nowMs();
        d.state.powerCycles = 0;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_SmartClean(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_CleanGrownDefect(int32_t port, const char16_t* name, int32_t kind, int32_t mask)
{
    int32_t st = diskCommand(port, name, "CleanGrownDefect", &Timing::command, [mask](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_GETGROWNDEFECT);
        // The mask is the number of listed defects to clear, oldest first.
        int n = std::min(std::max(0, mask), grownDefectCount(d.desc, d.state));
        d.state.grownCleared += n;
        *changed = n > 0;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_CleanGrownDefect(port=%d, name=%s, kind=%d, mask=%d) = 0x%04X", port, u8(name).c_str(), kind, mask,
              unsigned(st));
    return st;
}

int32_t MID_ToRecoveryMode(int32_t port, const char16_t* name, int32_t seconds)
{
    int32_t st = diskCommand(port, name, "ToRecoveryMode", &Timing::recovery, [](Disk& d, bool* changed) {
        int64_t now = nowMs();
        leaveRdt(d.state, now);
        d.state.fwBase = FWBASE::ROM;
        d.state.version = d.desc.romVersion;
        reenumerate(d, now, "ToRecoveryMode");
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_ToRecoveryMode(port=%d, name=%s, time=%d) = 0x%04X", port, u8(name).c_str(), seconds, unsigned(st));
    return st;
}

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
                if (cand->plugged && cand->benchPath == l.benchPath && cand->desc.cmdType == cmdType
                    && uint64_t(cand->desc.portId) == portId) {
                    d = cand.get();
                    lock = std::move(g);
                    break;
                }
            }
        }
        if (!d) {
            // No such disk on the bench: none can appear before the next scan re-reads it.
            sleepMs(int64_t(std::max(0, seconds) * l.timeScale.load() * 1000.0) - (nowMs() - start));
            break;
        }
        if (deadline < 0)
            deadline = start + d->realMs(std::max(0, seconds));
        int64_t now = nowMs();
        if (d->visible(now)) {
            status = MPSTATUS::SUCCESS;
            if (!faultFires(*d, Fault::Fail, "GetDiskInfoByPortID", std::string(), &status)) {
                copyDiskInfo(*d, now, disk);
                if (port >= 0 && port < kMaxBenchDisks)
                    l.hint[port].store(d, std::memory_order_release);
            }
            break;
        }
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

int32_t MID_CreatePartition(int32_t port, const char16_t* name)
{
    int32_t st = diskCommand(port, name, "CreatePartition", &Timing::command, [](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK && d.state.fwBase != FWBASE::RDT)
            return int32_t(MPSTATUS::MID_CREATE_PARTITION);
        d.state.partition = true;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_CreatePartition(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_DeletePartition(int32_t port, const char16_t* name)
{
    int32_t st = diskCommand(port, name, "DeletePartition", &Timing::command, [](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_SECURE_ERASE);
        d.state.partition = false;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_DeletePartition(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_GetLogPage_SMART(int32_t port, const char16_t* name, NVME_HEALTH_INFO_LOG_QVU* log)
{
    int32_t st = diskRead(port, name, "GetLogPage_SMART", [log](Disk& d) {
        if (!log || d.state.fwBase == FWBASE::ROM)
            return int32_t(MPSTATUS::MID_SMART);
        buildSmart(d.desc, d.state, nowMs(), log);
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_GetLogPage_SMART(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_SetFWconfig(int32_t port, const char16_t* name, int32_t kind, PRODUCTIONCONFIG* config)
{
    int32_t st = diskCommand(port, name, "SetFWconfig", &Timing::command, [config](Disk& d, bool* changed) {
        if (!config || d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_SETFWCONFIG);
        if (config->disk_size > 0 && config->disk_size > d.desc.capacityGB)
            return int32_t(MPSTATUS::MID_SETFWCONFIG);
        d.state.config = *config;
        d.state.hasConfig = true;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_SetFWconfig(port=%d, name=%s, kind=%d) = 0x%04X", port, u8(name).c_str(), kind, unsigned(st));
    return st;
}

int32_t MID_GetFWconfig(int32_t port, const char16_t* name, int32_t kind, PRODUCTIONCONFIG* config)
{
    int32_t st = diskRead(port, name, "GetFWconfig", [config](Disk& d) {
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

int32_t MID_SaveMpInfoRAW(int32_t port, const char16_t* name, int32_t project, const char16_t* filePath)
{
    std::string path = filePath ? toUtf8(filePath) : std::string();
    MIDMPINFO info{};
    int32_t st = path.empty() ? int32_t(MPSTATUS::MID_OPEN) : MID_GetMpInfo(port, name, project, &info, nullptr);
    if (st == MPSTATUS::SUCCESS) {
        // Beside the given file, under its base name: the raw record and a hex dump of it.
        std::string base = path;
        size_t slash = base.rfind('/'), dot = base.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            base = base.substr(0, dot);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
        std::string raw(reinterpret_cast<const char*>(bytes), sizeof info);
        std::string hex = "# MIDMPINFO, " + std::to_string(sizeof info) + " bytes\n";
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

int32_t MID_MemoryClean(void* record, int32_t size)
{
    if (record && size > 0)
        std::memset(record, 0, size_t(size));
    return MPSTATUS::SUCCESS;
}

int32_t MID_PowerCtrl(int32_t port, const char16_t* name, int32_t kind)
{
    int32_t st = diskCommand(port, name, "PowerCtrl", &Timing::power_cycle, [kind](Disk& d, bool* changed) {
        // Power is switched by the USB bridge; a disk on an NVMe slot has none to switch.
        if (d.desc.cmdType == CMDTYPE::NVM || (kind != POWER_CTRL::POWER_OFFON && kind != POWER_CTRL::POWER_RELINK))
            return int32_t(MPSTATUS::MID_CMDTYPE_ERR);
        if (kind == POWER_CTRL::POWER_OFFON)
            ++d.state.powerCycles;
        reenumerate(d, nowMs(), "PowerCtrl");
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_PowerCtrl(port=%d, name=%s, kind=%d) = 0x%04X", port, u8(name).c_str(), kind, unsigned(st));
    return st;
}

int32_t MID_PowerKeep(int32_t port, const char16_t* name)
{
    int32_t st = diskRead(port, name, "PowerKeep", [](Disk&) { return int32_t(MPSTATUS::SUCCESS); });
    traceLine("MID_PowerKeep(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_GetBadBlockTH(int32_t diskSize, int32_t overProvisioning, MIDMPINFO* mpinfo, int32_t reservedBlocks)
{
    int32_t th = mpinfo ? badBlockThreshold(diskSize, overProvisioning, *mpinfo, reservedBlocks) : 0;
    traceLine("MID_GetBadBlockTH(size=%d, op=%d, reserved=%d) = %d", diskSize, overProvisioning, reservedBlocks, th);
    return th;
}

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

int32_t MID_DebugMPinfoHex(const char16_t* filePath)
{
    std::string path = filePath ? toUtf8(filePath) : std::string();
    std::string text;
    int32_t st = MPSTATUS::SUCCESS;
    if (!readFile(path, &text)) {
        st = MPSTATUS::MID_OPEN;
    } else {
        // Hex byte pairs; "offset:" words and lines starting with '#' are skipped.
        std::vector<uint8_t> bytes;
        size_t pos = 0;
        while (pos < text.size() && st == MPSTATUS::SUCCESS) {
            size_t eol = text.find('\n', pos);
            std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
            pos = eol == std::string::npos ? text.size() : eol + 1;
            std::string t = trim(line);
            if (t.empty() || t[0] == '#')
                continue;
            size_t colon = t.find(':');
            if (colon != std::string::npos)
                t = t.substr(colon + 1);
            std::vector<uint8_t> lineBytes;
            if (!trim(t).empty() && !parseHexBytes(t, &lineBytes))
                st = MPSTATUS::MPIFNO_STRUCT_ERROR;
            bytes.insert(bytes.end(), lineBytes.begin(), lineBytes.end());
        }
        if (st == MPSTATUS::SUCCESS && bytes.size() != sizeof(MIDMPINFO))
            st = MPSTATUS::MPIFNO_STRUCT_ERROR;
        if (st == MPSTATUS::SUCCESS) {
            Library& l = lib();
            std::lock_guard<std::mutex> o(l.overrideMu);
            std::memcpy(&l.overrideInfo, bytes.data(), sizeof(MIDMPINFO));
            l.hasOverride = true;
        }
    }
    if (st != MPSTATUS::SUCCESS)
        say(path + ": not a production-information hex dump of " + std::to_string(sizeof(MIDMPINFO))
            + " bytes; ignored");
    traceLine("MID_DebugMPinfoHex(file=%s) = 0x%04X", path.c_str(), unsigned(st));
    return st;
}

}  // extern "C"
