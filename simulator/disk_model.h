// How a simulated disk answers: its records, built from its bench description and its state at
// a given moment. Pure functions; the library holds the locks and the clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/middleware_abi.h"
#include "simulator/bench.h"
#include "simulator/disk_state.h"

namespace sim {

// One bad block: logical position, plane, block, and for RDT finds the loop (0-based) and the
// defect-list failure kind.
struct BadBlock {
    int lch = 0, lce = 0, lun = 0, pln = 0, blk = 0;
    int loop = 0;
    int type = 0;
};

// The bad blocks a disk carries: fixed by its description (and, for the RDT finds, by the
// number of loops it runs), the same on every call and every station run.
struct DefectPlan {
    int tlcLoops = 0, slcLoops = 0;
    std::vector<BadBlock> factory;
    std::vector<BadBlock> srb;
    std::vector<BadBlock> rdt;  // ordered by loop
};

DefectPlan makeDefectPlan(const DiskDesc& desc, int tlcLoops, int slcLoops);

// RDT loops of a run: SLC and TLC loops, at most 20, at least 1.
int rdtLoops(const RdtRun& run);

struct RdtProgress {
    int loops = 0;       // loops of the run
    int loopsDone = 0;
    bool finished = false;
    double seconds = 0;  // simulated run time so far
};
RdtProgress rdtProgress(const RdtRun& run, int64_t nowMs);

// The state of a disk first seen, as its description says it starts.
DiskState freshState(const DiskDesc& desc, int64_t nowMs, double timeScale, double defaultRdtSeconds);
// Starts an RDT with the parameters of a configuration record (or the defaults when none).
void startRdt(DiskState& state, const PRODUCTIONCONFIG* config, double simSeconds, double timeScale, int64_t nowMs);
// Ends a running RDT early when the disk leaves the RDT firmware.
void leaveRdt(DiskState& state, int64_t nowMs);

// The FTK identity a disk reports.
struct Identity {
    std::string model, serial, version;
    int sizeGB = 0;
    uint32_t vid = 0, ssvid = 0;
    std::string eui64;
};
Identity ftkIdentity(const DiskDesc& desc, const DiskState& state);
// The configuration record of a disk that starts in FTK without one written by production.
PRODUCTIONCONFIG defaultConfig(const DiskDesc& desc);

// Records. buildMpInfo needs a disk that is not in the boot ROM.
void buildMpInfo(const DiskDesc& desc, const DiskState& state, const DefectPlan& plan, int64_t nowMs,
                 MIDMPINFO* info, DEFECTLIST* defects);
void buildDiskInfo(const DiskDesc& desc, const DiskState& state, const DefectPlan& plan, const std::u16string& name,
                   int64_t nowMs, DISKINFO* disk);
void buildSmart(const DiskDesc& desc, const DiskState& state, int64_t nowMs, NVME_HEALTH_INFO_LOG_QVU* log);
void buildGrownDefects(const DiskDesc& desc, const DiskState& state, MPGROWNDEFECTLIST* list);
int grownDefectCount(const DiskDesc& desc, const DiskState& state);

// Highest LBA count for a capacity in GB (the industry's capacity formula).
uint64_t lbaCount(int sizeGB, int sectorSize);

// Bad-block plan formulas; see docs/bench.md.
int32_t badBlockThreshold(int32_t diskSize, int32_t overProvisioning, const MIDMPINFO& info, int32_t reserved);
int32_t maxDiskSize(int32_t overProvisioning, const MIDMPINFO& info, int32_t reserved);

}  // namespace sim
