// The simulated library's disk table: the disks of the bench with their state and records, the
// locks, the waits, and the shape every exported operation shares.
//
// Locking: every disk has its own mutex, held only while its state is read or changed, never
// across a simulated wait. The table of disks has one mutex of its own, taken by scans (which
// re-read the bench) and by the rare look-ups that the caller's position hint cannot answer;
// calls on a known disk take no process-wide lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/middleware_abi.h"
#include "simulator/bench.h"
#include "simulator/disk_model.h"
#include "simulator/disk_state.h"

namespace sim {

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

Library& lib();

void traceLineOn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes one line "zentrova-sim: ..." to standard error.
void say(const std::string& line);

// Trace arguments are only worked out while the trace is on.
#define traceLine(...)                                                                             \
    do {                                                                                           \
        if (lib().trace.load(std::memory_order_relaxed))                                           \
            traceLineOn(__VA_ARGS__);                                                              \
    } while (0)

void sleepMs(int64_t ms);
// Writes one disk's state; a store that cannot be written is reported once.
void saveState(Disk& d);
// The disk's records for its state now.
const RecordCache& records(Disk& d, int64_t now);
void copyDiskInfo(Disk& d, int64_t now, DISKINFO* out);
void copyMpInfo(Disk& d, int64_t now, MIDMPINFO* info, DEFECTLIST* defects);
void copyGrown(Disk& d, int64_t now, MPGROWNDEFECTLIST* list);
// Counts a call against the disk's faults of one kind; true when one of them fires.
bool faultFires(Disk& d, Fault::Kind kind, const std::string& op, const std::string& image, int32_t* status);
// A new enumeration after the operation op (a rename fault may give a new drive name).
void reenumerate(Disk& d, int64_t now, const char* op, const std::string& image = std::string());
// A re-link of a disk whose last download did not commit: it boots its ROM.
void relink(Disk& d, int64_t now);
// Re-reads the bench and the state file; called with the table lock held.
void reloadLocked();
void ensureLoaded();
// The disk a call names, locked. MID_DISKLOST when no disk answers to the name now.
int32_t acquire(int32_t port, const char16_t* name, Disk** out, std::unique_lock<std::mutex>* lock);
// Waits out a simulated duration without any lock, then takes the disk again; MID_DISKLOST when
// it went away meanwhile.
int32_t waitAndRelock(Disk* d, std::unique_lock<std::mutex>& lock, double simSeconds);
// The configuration record last handed over with MID_LoadConfigToDLL.
PRODUCTIONCONFIG loadedConfig(bool* has);
std::string u8(const char16_t* s);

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

}  // namespace sim
