#include "simulator/sim_library.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

#include "simulator/sim_text.h"

namespace sim {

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


namespace {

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

}  // namespace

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

static const DefectPlan& planFor(Disk& d)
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
void reenumerate(Disk& d, int64_t now, const char* op, const std::string& image)
{
    ++d.version;
    if (faultFires(d, Fault::Rename, op, image, nullptr)) {
        d.state.index = lib().nextIndex.fetch_add(1);
        d.name = driveName(d.state.index);
    }
    d.state.appearAtMs = now + d.realMs(d.timing.reenumerate);
}

// A re-link of a disk whose last download did not commit: it boots its ROM.
void relink(Disk& d, int64_t now)
{
    if (!d.state.romPending)
        return;
    leaveRdt(d.state, now);
    d.state.romPending = false;
    d.state.fwBase = FWBASE::ROM;
    d.state.version = d.desc.romVersion;
    saveState(d);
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
        Json doc = parseJson(text, &error);
        if (!error.empty())
            messages.push_back(path + ": not valid JSON (" + error + "); no disks attached");
        else
            bench = benchFromJson(doc, path, &messages);
    } else {
        messages.push_back(path + ": cannot read the bench file; no disks attached");
    }
    StateFile store(l.statePath);
    std::map<std::string, DiskState> states;
    std::string stateError, stateText;
    if (!store.load(&states, &stateError)) {
        // The disks' state cannot be known: attach none rather than guess, and leave the file
        // for a person to mend or reset.
        messages.push_back(stateError + "; no disks attached (zentrova-bench reset starts afresh)");
        bench.disks.clear();
        readFile(l.statePath, &stateText);
    }
    // Messages once per change of the files, not at every scan.
    text += stateText;
    if (!l.loaded || text != l.lastBenchText)
        for (const std::string& m : messages)
            say(m);
    l.lastBenchText = text;
    l.timeScale = bench.timeScale;
    l.loaded = true;
    l.everLoaded = true;
    ++l.generation;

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

static bool sameName(const std::u16string& a, const char16_t* b)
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

}  // namespace sim
