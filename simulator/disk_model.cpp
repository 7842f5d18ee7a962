/*
 * Builds what a simulated disk reports to the bench: a deterministic defect plan, the progress of
 * a timed RDT run, the production-information record with its defect list, the disk-information
 * block, grown defects, the SMART log and bad-block capacity limits. makeDefectPlan fixes the bad
 * blocks once per disk. buildMpInfo then reveals the RDT ones only as rdtProgress says their loops
 * have passed. startRdt, leaveRdt and freshState drive DiskState.rdt through None, Running, Done
 * and Aborted. buildDiskInfo picks the identity for the current firmware base and embeds
 * buildMpInfo's record for every base but ROM.
 */
#include "simulator/disk_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>

#include "simulator/sim_text.h"
#include "simulator/smart_fields.h"

namespace sim {

namespace {

// Deterministic per disk: the same description gives the same bad blocks everywhere.
class Rng {
public:
    // A xorshift state of zero would stay zero forever, so a zero seed is replaced by a fixed
    // nonzero one.
    explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint32_t next()
    {
        // Three xorshift steps, then the middle 32 bits of the state are returned.
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return uint32_t(s_ >> 16);
    }
    // Returns 0 for n <= 0, so an empty range such as zero planes or zero luns never divides by
    // zero; otherwise a value in [0, n).
    int below(int n) { return n > 0 ? int(next() % uint32_t(n)) : 0; }

private:
    uint64_t s_;
};

bool isCorvin(const DiskDesc& desc)
{
    return desc.socId == SOCID_CORVIN;
}

// Physical position of a logical channel / chip enable.
std::pair<int, int> physical(const Geometry& g, int lch, int lce)
{
    // Counts the chip enables of every earlier logical channel, then adds lce, giving an index
    // into the populated list in logical order.
    size_t i = 0;
    for (int c = 0; c < lch; ++c)
        i += size_t(g.cesIn(c));
    i += size_t(lce);
    // An index past the populated list falls back to physical (0, 0).
    return i < g.populated.size() ? g.populated[i] : std::make_pair(0, 0);
}

// Writes members of the production information as the bench gives them.
void applyMpFields(const std::vector<MpField>& fields, MIDMPINFO* info)
{
    // Each field writes the low f.size bytes of its value at f.offset in the raw record. Later
    // fields overwrite earlier ones at the same bytes.
    auto* bytes = reinterpret_cast<uint8_t*>(info);
    for (const MpField& f : fields) {
        uint64_t v = uint64_t(f.value);
        for (int b = 0; b < f.size; ++b)  // the record is little-endian
            bytes[f.offset + b] = uint8_t(v >> (8 * b));
    }
}

std::string chip(const DiskDesc& desc)
{
    return chipName(desc.socId);
}

uint32_t parseHexField(const std::string& text, uint32_t fallback)
{
    int64_t v;
    // Blank text, text parseInt rejects, and values below zero or above 32 bits all give the
    // fallback.
    if (!trim(text).empty() && parseInt(text, &v, true) && v >= 0 && v <= 0xFFFFFFFFll)
        return uint32_t(v);
    return fallback;
}

bool isEui64(const std::string& text)
{
    // Accepts exactly 16 hex digits, upper or lower case; anything else is rejected.
    if (text.size() != 16)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The serial number and EUI-64 a production record wrote, or the bench's own serial number.
void setWrittenIdentity(const DiskDesc& desc, const DiskState& state, DISKINFO* disk)
{
    // An empty serial in the state means nothing was written yet, so the description's serial is
    // shown.
    setField(disk->DrvSN, state.serial.empty() ? desc.serial : state.serial);
    // A malformed or empty written EUI-64 leaves the field as the caller set it.
    if (isEui64(state.eui64))
        setField(disk->eui64, state.eui64);
}

}  // namespace

// Draws from one stream seeded by disk id and port, so every call for the same disk gives the same
// plan. The factory, SRB and RDT blocks are drawn in that order and share one set of used
// positions.
DefectPlan makeDefectPlan(const DiskDesc& desc, int tlcLoops, int slcLoops)
{
    DefectPlan plan;
    plan.tlcLoops = tlcLoops;
    plan.slcLoops = slcLoops;
    const Geometry& g = desc.geometry;
    Rng rng(fnv1a(desc.id + "/" + std::to_string(desc.portId)));
    std::set<std::tuple<int, int, int, int, int>> used;  // lch, lce, lun, pln, blk

    // Places b on a free plane/block at or above lowBlock, keeping lch, lce and lun. It tries 64
    // random draws, then scans every block and plane in order. If all are taken, it returns the
    // last random position unregistered.
    auto place = [&](BadBlock b, int lowBlock) {
        for (int tries = 0; tries < 64; ++tries) {
            b.pln = rng.below(g.planes);
            b.blk = lowBlock + rng.below(g.blocks - lowBlock);
            // insert().second is false for a position already taken, which triggers another try.
            if (used.insert({b.lch, b.lce, b.lun, b.pln, b.blk}).second)
                return b;
        }
        // Dense dies: walk to the next free block.
        for (int blk = lowBlock; blk < g.blocks; ++blk) {
            for (int p = 0; p < g.planes; ++p) {
                if (used.insert({b.lch, b.lce, b.lun, p, blk}).second) {
                    b.pln = p;
                    b.blk = blk;
                    return b;
                }
            }
        }
        return b;
    };

    // Per die the count varies around the configured figure. For f = 8, below(5) adds 0..4 and f/4
    // subtracts 2, so n is 6..10. For f = 0, n is 0.
    int f = desc.factoryBadPerDie;
    for (int lch = 0; lch < g.channels; ++lch) {
        for (int lce = 0; lce < g.cesIn(lch); ++lce) {
            for (int lun = 0; lun < g.luns; ++lun) {
                int n = f + rng.below(f / 2 + 1) - f / 4;
                for (int k = 0; k < n; ++k) {
                    BadBlock b;
                    b.lch = lch;
                    b.lce = lce;
                    b.lun = lun;
                    // A low block of 2 keeps factory blocks off blocks 0 and 1, which the SRB
                    // uses.
                    plan.factory.push_back(place(b, 2));
                }
            }
        }
    }
    // The SRB keeps the first blocks of the first die.
    for (int k = 0; k < desc.srbBlocks; ++k) {
        BadBlock b;
        // SRB blocks alternate between blocks 0 and 1 and move to the next plane every two. For 4
        // blocks on 2 planes: (pln0, blk0), (pln0, blk1), (pln1, blk0), (pln1, blk1), wrapping to
        // plane 0 past the plane count.
        b.blk = k % 2;
        b.pln = (k / 2) % g.planes;
        // Registered on die 0,0,0 so no later placement there reuses them. Placement starts at
        // block 2, so only SRB entries can land on blocks 0 and 1.
        used.insert({0, 0, 0, b.pln, b.blk});
        plan.srb.push_back(b);
    }
    // The same 1..20 clamp as rdtLoops, so a defect's loop always falls inside the loops the run
    // reports.
    int loops = std::max(1, std::min(20, tlcLoops + slcLoops));
    for (int k = 0; k < desc.rdt.defects; ++k) {
        BadBlock b;
        b.lch = rng.below(g.channels);
        b.lce = rng.below(g.cesIn(b.lch));
        b.lun = rng.below(g.luns);
        b = place(b, 2);
        b.loop = rng.below(loops);
        int kind = rng.below(3);  // read, write, erase
        // Loops below slcLoops count as SLC. SLC defects get types 5..7 and TLC defects 2..4, each
        // offset by read/write/erase.
        bool slc = b.loop < slcLoops;
        b.type = slc ? 5 + kind : 2 + kind;
        plan.rdt.push_back(b);
    }
    // Sorted by loop, stable so equal loops keep their draw order. buildMpInfo relies on this to
    // stop at the first loop not yet done.
    std::stable_sort(plan.rdt.begin(), plan.rdt.end(),
                     [](const BadBlock& a, const BadBlock& b) { return a.loop < b.loop; });
    return plan;
}

int rdtLoops(const RdtRun& run)
{
    // Zero configured loops still count as one loop, and more than 20 are capped at 20.
    return std::max(1, std::min(20, run.tlcLoops + run.slcLoops));
}

RdtProgress rdtProgress(const RdtRun& run, int64_t nowMs)
{
    RdtProgress p;
    p.loops = rdtLoops(run);
    switch (run.status) {
    case RdtRun::Done:
        p.loopsDone = p.loops;
        p.finished = true;
        p.seconds = run.simSeconds;
        break;
    case RdtRun::Aborted:
        p.loopsDone = run.abortedLoops;
        p.seconds = run.abortedSeconds;
        break;
    case RdtRun::Running: {
        // Progress comes from wall-clock time since the start, mapped onto the simulated duration.
        int64_t elapsed = nowMs - run.startMs;
        // A zero or negative real duration finishes at once. This is how a run started with
        // timeScale 0 ends immediately.
        if (run.realMs <= 0 || elapsed >= run.realMs) {
            p.loopsDone = p.loops;
            p.finished = true;
            p.seconds = run.simSeconds;
        } else {
            // Example: realMs 10000, elapsed 7500 and 2 loops give part 0.75, loopsDone int(1.5) =
            // 1 and seconds 0.75 * simSeconds.
            double part = elapsed <= 0 ? 0.0 : double(elapsed) / double(run.realMs);
            // Capped at loops - 1, so only a finished run reports every loop.
            p.loopsDone = std::min(p.loops - 1, int(part * p.loops));
            p.seconds = part * run.simSeconds;
        }
        break;
    }
    default:
        // A run that never started reports the default progress, which is not finished.
        break;
    }
    return p;
}

void startRdt(DiskState& state, const PRODUCTIONCONFIG* config, double simSeconds, double timeScale, int64_t nowMs)
{
    RdtRun run;
    run.status = RdtRun::Running;
    run.startMs = nowMs;
    run.simSeconds = simSeconds;
    // The simulated duration is scaled to real time. For example, 600 s at scale 0.01 gives 6000
    // ms.
    run.realMs = int64_t(std::llround(simSeconds * timeScale * 1000.0));
    // Without a config the RdtRun defaults for loops and thresholds stay. The loop counts are
    // clamped to 0..20, the ECC thresholds to 0..255 and the fail threshold to 0..65535.
    if (config) {
        run.tlcLoops = std::max(0, std::min(20, config->rdt_tcl_loop));
        run.tlcEcc = std::max(0, std::min(255, config->rdt_tcl_ecc_th));
        run.slcLoops = std::max(0, std::min(20, config->rdt_scl_loop));
        run.slcEcc = std::max(0, std::min(255, config->rdt_scl_ecc_th));
        run.failTh = std::max(0, std::min(65535, config->rdt_fail_block_th));
    }
    // Replaces any earlier run, including its abort figures.
    state.rdt = run;
}

void leaveRdt(DiskState& state, int64_t nowMs)
{
    // Only a running test changes state. A finished or aborted one keeps its record.
    if (state.rdt.status != RdtRun::Running)
        return;
    RdtProgress p = rdtProgress(state.rdt, nowMs);
    // A run whose time has elapsed counts as Done even when the disk leaves early. Otherwise the
    // loops and seconds reached are frozen for later reports.
    if (p.finished) {
        state.rdt.status = RdtRun::Done;
    } else {
        state.rdt.status = RdtRun::Aborted;
        state.rdt.abortedLoops = p.loopsDone;
        state.rdt.abortedSeconds = p.seconds;
    }
}

DiskState freshState(const DiskDesc& desc, int64_t nowMs, double timeScale, double defaultRdtSeconds)
{
    DiskState s;
    s.fwBase = desc.fwBase;
    // Indexed by firmware base. Slot 0 is never read, because ROM takes the description's ROM
    // version.
    static const char* demoVersions[] = {"", "1.5.0.2", "3.1.0.4", "5.1.0.2"};  // programmer, RDT, FTK
    if (desc.fwBase == FWBASE::ROM)
        s.version = desc.romVersion;
    else
        s.version = desc.fwVersion.empty() ? demoVersions[desc.fwBase] : desc.fwVersion;
    if (desc.fwBase == FWBASE::RDT) {
        double seconds = desc.rdt.duration >= 0 ? desc.rdt.duration : defaultRdtSeconds;
        startRdt(s, nullptr, seconds, timeScale, nowMs);
    } else if (desc.fwBase == FWBASE::FTK) {
        // An FTK disk starts as if its RDT had already passed: zero duration, then marked Done.
        startRdt(s, nullptr, 0, 0, nowMs);
        s.rdt.status = RdtRun::Done;
        // The FTK version at creation is recorded as the origin firmware that buildDiskInfo
        // reports.
        s.originFw = s.version;
    }
    return s;
}

PRODUCTIONCONFIG defaultConfig(const DiskDesc& desc)
{
    PRODUCTIONCONFIG c{};
    c.SocID = desc.socId;
    // Tamber maps to 1, Tamber Plus to 2, Corvin to 4 and any other SoC to 0.
    c.ProjectCode = desc.socId == SOCID_TAMBER ? 1 : desc.socId == SOCID_TAMBER_PLUS ? 2 : desc.socId == SOCID_CORVIN ? 4 : 0;
    setAscii(c.model_name, desc.model);
    setAscii(c.sn_begin, desc.serial);
    char buf[16];
    // The PCI IDs are stored as four uppercase hex digits, the form parseHexField reads back.
    std::snprintf(buf, sizeof buf, "%04X", desc.pciVid);
    setAscii(c.pci_vid, buf);
    std::snprintf(buf, sizeof buf, "%04X", desc.pciSsvid);
    setAscii(c.pci_ssvid, buf);
    setAscii(c.gen_eui64, desc.eui64);
    c.rdt_tcl_loop = 1;
    c.rdt_tcl_ecc_th = 60;
    c.rdt_scl_loop = 1;
    c.rdt_scl_ecc_th = 20;
    c.ftk_op = 75;
    return c;
}

Identity ftkIdentity(const DiskDesc& desc, const DiskState& state)
{
    // Without a written config, the description's defaults stand in, so the identity comes out the
    // same as for a fresh config.
    PRODUCTIONCONFIG c = state.hasConfig ? state.config : defaultConfig(desc);
    Identity id;
    // Blank config fields fall back to description or state values. The serial is checked
    // untrimmed, so a config serial of spaces is kept. Its order is config, then written state
    // serial, then description.
    id.model = trim(ascii(c.model_name)).empty() ? desc.model : ascii(c.model_name);
    id.serial = !ascii(c.sn_begin).empty() ? ascii(c.sn_begin) : !state.serial.empty() ? state.serial : desc.serial;
    id.version = trim(ascii(c.fw_reversion)).empty() ? state.version : ascii(c.fw_reversion);
    id.sizeGB = c.disk_size > 0 ? c.disk_size : desc.capacityGB;
    id.vid = parseHexField(ascii(c.pci_vid), desc.pciVid);
    id.ssvid = parseHexField(ascii(c.pci_ssvid), desc.pciSsvid);
    std::string eui = ascii(c.gen_eui64);
    // A config EUI-64 that is not 16 hex digits is reported as all zeros.
    id.eui64 = isEui64(eui) ? eui : "0000000000000000";
    for (const Fault& f : desc.faults) {
        // Only faults for any base (negative) or for FTK apply here; the last matching fault of a
        // kind wins.
        if (f.base >= 0 && f.base != FWBASE::FTK)
            continue;
        if (f.kind == Fault::ReportSize)
            id.sizeGB = f.reportSize;
        else if (f.kind == Fault::ReportFwVersion)
            id.version = f.reportFwVersion;
    }
    return id;
}

uint64_t lbaCount(int sizeGB, int sectorSize)
{
    // Zero or negative sizes report no LBAs.
    if (sizeGB <= 0)
        return 0;
    // From 50 GB up, the count is a base plus a fixed step per GB above 50. For example, 60 GB at
    // 512-byte sectors gives 97696368 + 10 * 1953504 = 117231408.
    if (sizeGB >= 50) {
        if (sectorSize == 4096)
            return 12212046ull + 244188ull * uint64_t(sizeGB - 50);
        return 97696368ull + 1953504ull * uint64_t(sizeGB - 50);
    }
    // Below 50 GB, decimal bytes are divided by the sector size. For example, 2 GB at 512 bytes
    // gives 3906250.
    return uint64_t(sizeGB) * 1000000000ull / uint64_t(sectorSize);
}

void buildMpInfo(const DiskDesc& desc, const DiskState& state, const DefectPlan& plan, int64_t nowMs,
                 MIDMPINFO* info, DEFECTLIST* defects)
{
    // The record is cleared first, so every field not set below reads zero.
    std::memset(info, 0, sizeof *info);
    if (defects)
        std::memset(defects, 0, sizeof *defects);
    const Geometry& g = desc.geometry;
    // A stream separate from the defect plan's, so the record's random values don't shift the bad
    // blocks.
    Rng rng(fnv1a(desc.id + "#mp"));

    info->signature = 0x5A;
    info->chcnts = uint8_t(g.channels);
    info->cecnts = uint8_t(g.ces);
    info->luncnts = uint8_t(g.luns);
    info->plncnts = uint8_t(g.planes);
    info->spbcnts = uint16_t(g.blocks);
    info->pgcnts = uint16_t(g.pages);
    info->maxCH = uint8_t(g.maxCH);
    info->maxCE = uint8_t(g.maxCE);
    info->existchmap = 1;
    info->fullcap_ssdsize = uint32_t(desc.capacityGB);
    info->maxbblistc = uint16_t(desc.defectListSize);
    info->curmaxbblistc = uint16_t(desc.defectListSize);
    info->nandnffreqin = uint16_t(desc.flashClock);
    info->cpuclkfreqin = uint16_t(desc.cpuClock);
    info->performance_check = 1;
    info->opencardstage = uint8_t(state.fwBase);

    for (size_t i = 0; i < g.populated.size(); ++i) {
        int pc = g.populated[i].first, pe = g.populated[i].second;
        // Slots are laid out by physical channel times maxCE plus chip enable, six ID bytes each.
        int slot = g.maxCE * pc + pe;
        const std::vector<uint8_t>* id = &desc.nandId;
        // Per-position NAND IDs are keyed by channel * 8 + chip enable. The last match wins, and
        // positions without one use the shared ID.
        for (const auto& at : desc.nandAt)
            if (at.first == pc * 8 + pe)
                id = &at.second;
        for (size_t b = 0; b < 6 && b < id->size(); ++b)
            info->nand_devids[slot * 6 + b] = (*id)[b];
        // A random per-CE performance figure in 380..419.
        info->performance_by_ce[slot] = uint16_t(380 + rng.below(40));
        info->nand_phy_dll_value[pc][pe][0] = uint8_t(desc.dllValue);
        info->nand_phy_dll_value[pc][pe][1] = uint8_t(desc.dllMin);
        info->nand_phy_dll_value[pc][pe][2] = uint8_t(desc.dllMax);
        info->drvstrengthcurv[pc] = uint8_t(desc.driveStrength);
    }

    // RDT parameters and progress.
    bool rdtRan = state.rdt.status != RdtRun::None;
    // Computed even when no run exists; for None it gives default progress that is then ignored.
    RdtProgress p = rdtProgress(state.rdt, nowMs);
    if (rdtRan) {
        info->aging_loop_init = uint8_t(state.rdt.tlcLoops);
        info->aging_ecc_threshold = uint8_t(state.rdt.tlcEcc);
        info->SLCLOOP = uint8_t(state.rdt.slcLoops);
        info->SLCECC = uint8_t(state.rdt.slcEcc);
        info->maxdefectsperdie = uint16_t(state.rdt.failTh);
        info->aging_time = uint32_t(std::lround(p.seconds));
        // Finished runs report flags 3, runs still going or aborted report 1.
        info->flags = p.finished ? 3 : 1;
        info->RDTstages = uint8_t(p.loopsDone);
        info->max_soc_temperature = uint8_t(desc.rdt.maxSocTemp);
        info->max_nand_temperature = uint8_t(desc.rdt.maxNandTemp);
    }

    // Defect list: factory blocks, the SRB's blocks, then what the RDT has found so far.
    int entry = 0;
    // Entries past the list's capacity, or with no list at all, are still counted, so entry always
    // holds the full number of defects.
    auto put = [&](const BadBlock& b, int loop, int type) {
        if (defects && entry < DEFECTLIST_ENTRIES)
            defects->dft[entry] = DEFECTINFO::make(b.lch, b.lce, b.lun, b.pln, loop, b.blk, type);
        ++entry;
    };
    // Per-die counts are indexed by physical position. SRB blocks are listed but not counted.
    uint16_t dieBad[8][8][4][4] = {};      // [pch][pce][lun][plane], all causes
    uint16_t factoryBad[8][8][4][4] = {};
    for (const BadBlock& b : plan.factory) {
        auto ph = physical(g, b.lch, b.lce);
        ++dieBad[ph.first][ph.second][b.lun][b.pln];
        ++factoryBad[ph.first][ph.second][b.lun][b.pln];
        // Factory and SRB entries carry loop 0 and type 0. RDT entries carry loop + 1.
        put(b, 0, 0);
    }
    for (const BadBlock& b : plan.srb)
        put(b, 0, 0);
    int found = 0;
    if (rdtRan) {
        for (const BadBlock& b : plan.rdt) {
            // The plan is sorted by loop, so the first defect in a loop not yet done ends the
            // scan.
            if (b.loop >= p.loopsDone)
                break;
            auto ph = physical(g, b.lch, b.lce);
            ++dieBad[ph.first][ph.second][b.lun][b.pln];
            put(b, b.loop + 1, b.type);
            ++found;
            // Types 2..4 and 5..7 both reduce to 0..2. For example, type 6 gives 4 % 3 = 1, a
            // write failure.
            int kind = (b.type - 2) % 3;  // read, write, erase
            ++info->loopec[b.loop];
            if (kind == 0)
                ++info->looprfc[b.loop];
            else if (kind == 1)
                ++info->looppfc[b.loop];
            else
                ++info->loopefc[b.loop];
        }
    }
    info->factorybbc = uint16_t(plan.factory.size());
    info->srbusedbc = uint16_t(plan.srb.size());
    info->rdtfoundbc = uint16_t(found);
    // The total counts factory and RDT-found blocks, leaving out the SRB.
    info->tldfcnt = uint16_t(plan.factory.size() + size_t(found));

    uint16_t maxBad = 0;
    for (const auto& pos : g.populated) {
        for (int lun = 0; lun < g.luns; ++lun) {
            int all = 0, fac = 0, allPln = 0, facPln = 0;
            // All four plane slots are summed. Planes the geometry lacks stay zero and add
            // nothing.
            for (int pl = 0; pl < 4; ++pl) {
                all += dieBad[pos.first][pos.second][lun][pl];
                fac += factoryBad[pos.first][pos.second][lun][pl];
                allPln = std::max<int>(allPln, dieBad[pos.first][pos.second][lun][pl]);
                facPln = std::max<int>(facPln, factoryBad[pos.first][pos.second][lun][pl]);
            }
            info->overall_DieBad[pos.first][pos.second][lun] = uint16_t(all);
            info->factory_DieBad[pos.first][pos.second][lun] = uint16_t(fac);
            info->overall_PlnBad[pos.first][pos.second][lun] = uint16_t(allPln);
            info->factory_PlnBad[pos.first][pos.second][lun] = uint16_t(facPln);
            // The highest all-cause bad count of any die, which badBlockThreshold and maxDiskSize
            // compare against.
            maxBad = std::max<uint16_t>(maxBad, uint16_t(all));
        }
    }
    info->overall_maxBad = maxBad;

    if (rdtRan && p.finished) {
        // A configured error class wins over the computed outcome. Otherwise code 17 marks a
        // forced failure or a die whose bad blocks exceed the run's fail threshold. A threshold of
        // 0 disables the comparison.
        if (desc.rdt.errorClass) {
            info->opencarderrcode = uint8_t(desc.rdt.errorClass);
            info->aging_err_code = uint8_t(desc.rdt.errorDetail);
        } else if (desc.rdt.failOutcome || (state.rdt.failTh > 0 && maxBad > state.rdt.failTh)) {
            info->opencarderrcode = 17;
        }
    }

    // A present value of 1 forces DDR, a negative value leaves it to the SoC (Corvin only), and
    // any other value omits it.
    if (desc.ddr.present == 1 || (desc.ddr.present < 0 && isCorvin(desc))) {
        info->ddrcfg_type = uint8_t(desc.ddr.type);
        info->ddrcfg_vendor = 1;
        info->ddrcfg_training_done = 1;
        info->ddrcfg_bkup_fwconfig_done = 1;
        info->ddrcfg_ecc = 0;
        info->ddrcfg_speed = 4;
        info->ddrcfg_cs = 1;
        info->ddrcfg_bank = 2;
        info->ddrcfg_bank_gp = 2;
        info->ddrcfg_row = 16;
        info->ddrcfg_col = 10;
        info->ddrcfg_bus_width = 2;
        info->ddrcfg_size = 2;
        info->ddr_train_num_byte = uint8_t(desc.ddr.lanes);
        // Eye values for every lane the record holds, so a count beyond 8 still reads sound bytes.
        for (int lane = 0; lane < 9; ++lane) {
            info->ddr_train_eye_height[lane] = uint8_t(45 + 2 * lane);
            info->ddr_train_eye_weight[lane] = uint16_t(30 + lane);
        }
        if (rdtRan && p.finished) {
            // The DDR result appears only once the RDT has finished: 1 for failure, 2 for pass.
            info->ddr_result = desc.ddr.fail ? 1 : 2;
            if (desc.ddr.fail) {
                info->ddr_failed_cnt = uint16_t(desc.ddr.failures);
                // At most 100 failures get addresses and data. Each has a 64-byte-aligned address
                // and a pattern with one flipped bit.
                for (int i = 0; i < desc.ddr.failures && i < 100; ++i) {
                    info->ddr_failed_addr[i] = 0x80000000ull + uint64_t(rng.next()) * 64ull;
                    info->ddr_exp_data[i] = 0xA5A5A5A5u;
                    info->ddr_act_data[i] = 0xA5A5A5A5u ^ (1u << (rng.below(32)));
                }
            }
        }
    }

    // Bench fields go last so they override every computed value, then faults for any base or the
    // current base override those.
    applyMpFields(desc.mpinfo, info);
    for (const Fault& f : desc.faults)
        if (f.kind == Fault::MpInfo && (f.base < 0 || f.base == state.fwBase))
            applyMpFields(f.fields, info);
}

void buildDiskInfo(const DiskDesc& desc, const DiskState& state, const DefectPlan& plan, const std::u16string& name,
                   int64_t nowMs, DISKINFO* disk)
{
    std::memset(disk, 0, sizeof *disk);
    // At most 63 characters are copied; the cleared buffer keeps a terminator after them.
    for (size_t i = 0; i < name.size() && i < 63; ++i)
        disk->PhysicalDrvName[i] = name[i];
    disk->iCmdType = desc.cmdType;
    disk->iPort = uint64_t(desc.portId);
    disk->iSectorSize = uint32_t(desc.sectorSize);
    disk->iDeviceIndex = uint32_t(state.index);
    disk->SocID = uint32_t(desc.socId);
    disk->fw_base = int8_t(state.fwBase);
    disk->pci_vid = desc.pciVid;
    disk->pci_ssvid = desc.pciSsvid;
    setField(disk->soc_ver, "A1");
    // Zeros unless a later identity step writes a valid EUI-64.
    setField(disk->eui64, "0000000000000000");
    if (isCorvin(desc)) {
        disk->ddr_type = 0;
        disk->ddr_size = 1024;
    }

    // ROM and programmer disks report 2 GB unless a fault says otherwise.
    int sizeGB = 2;
    switch (state.fwBase) {
    case FWBASE::ROM:
        disk->ArventixDisk = ARVENTIXDISK::DRV_ROM_DISK;
        disk->bRAWMode = 1;
        setField(disk->ModelName, chip(desc) + " BootROM");
        setField(disk->FWVersion, state.version);
        setField(disk->DrvSN, desc.serial);
        break;
    case FWBASE::PROGRAMMER:
        disk->ArventixDisk = ARVENTIXDISK::DRV_MPINFO_DISK;
        setField(disk->ModelName, chip(desc) + " Programmer");
        setField(disk->FWVersion, state.version);
        setWrittenIdentity(desc, state, disk);
        break;
    case FWBASE::RDT:
        disk->ArventixDisk = ARVENTIXDISK::DRV_MPINFO_DISK;
        sizeGB = desc.capacityGB;
        setField(disk->ModelName, chip(desc) + " RDT");
        setField(disk->FWVersion, state.version);
        setWrittenIdentity(desc, state, disk);
        break;
    default: {
        disk->ArventixDisk = ARVENTIXDISK::DRV_FWCFG_DISK;
        Identity id = ftkIdentity(desc, state);
        sizeGB = id.sizeGB;
        setField(disk->ModelName, id.model);
        setField(disk->FWVersion, id.version);
        setField(disk->DrvSN, id.serial);
        setField(disk->origin_fw_name, state.originFw);
        setField(disk->eui64, id.eui64);
        disk->pci_vid = id.vid;
        disk->pci_ssvid = id.ssvid;
        // A partitioned FTK disk shows the config's label, or a default name when the label is
        // empty or no config was written.
        if (state.partition) {
            std::string label = state.hasConfig ? ascii(state.config.partition_label) : std::string();
            setField(disk->VolumeName, label.empty() ? "ZENTROVA" : label);
        }
        break;
    }
    }
    // Report faults of the other firmware bases (the FTK ones are part of the FTK identity).
    for (const Fault& f : desc.faults) {
        // Only faults tied to exactly the current base apply here. Faults for any base and FTK
        // faults reach only the FTK identity.
        if (f.base < 0 || f.base == FWBASE::FTK || f.base != state.fwBase)
            continue;
        if (f.kind == Fault::ReportSize)
            sizeGB = f.reportSize;
        else if (f.kind == Fault::ReportFwVersion)
            setField(disk->FWVersion, f.reportFwVersion);
    }
    disk->iDiskSizeGB = uint32_t(sizeGB);
    disk->MaxLBA = lbaCount(sizeGB, desc.sectorSize);
    // A ROM disk gets no NAND IDs and no production record. Other bases embed the record without a
    // defect list.
    if (state.fwBase != FWBASE::ROM) {
        for (size_t b = 0; b < desc.nandId.size() && b < 16; ++b)
            disk->nand_devids[b] = desc.nandId[b];
        buildMpInfo(desc, state, plan, nowMs, &disk->MpInfo, nullptr);
    }
}

int grownDefectCount(const DiskDesc& desc, const DiskState& state)
{
    // Cleared defects are subtracted, and the result is clamped to 0..MPGROWNDEFECT_MAX.
    return std::max(0, std::min(MPGROWNDEFECT_MAX, desc.grownDefects - state.grownCleared));
}

void buildGrownDefects(const DiskDesc& desc, const DiskState& state, MPGROWNDEFECTLIST* list)
{
    std::memset(list, 0, sizeof *list);
    static const int kTypes[] = {0, 1, 2, 16, 17, 18, 32, 33, 34, 35, 36, 37, 240, 241};
    const Geometry& g = desc.geometry;
    int n = grownDefectCount(desc, state);
    // A broken disk may report a count the list cannot hold; the entries stay within the list.
    list->Count = desc.grownCount != -1 ? desc.grownCount : n;
    if (desc.grownCount != -1)
        n = std::max(0, std::min(MPGROWNDEFECT_MAX, desc.grownCount));
    for (int k = 0; k < n; ++k) {
        // Each entry is seeded by its overall index, so clearing shifts the list without changing
        // entries. After 3 are cleared, the first entry is the former fourth.
        int index = state.grownCleared + k;  // defects found later follow those cleaned
        Rng rng(fnv1a(desc.id + "#grown" + std::to_string(index)));
        MPGROWNDEFECT& d = list->Item[k];
        int pick = rng.below(int(sizeof kTypes / sizeof kTypes[0]));
        // Configured types cycle by overall index; otherwise a type is drawn from the table.
        d.iType = desc.grownTypes.empty() ? kTypes[pick] : desc.grownTypes[size_t(index) % desc.grownTypes.size()];
        d.spbid = rng.below(g.blocks);
        d.origin_spbid = desc.grownOriginSpb;
        d.ch = rng.below(g.channels);
        d.ce = rng.below(g.cesIn(d.ch));
        d.lun = rng.below(g.luns);
        d.pln = rng.below(g.planes);
        d.blk = d.spbid;
        d.pages = rng.below(g.pages);
        d.erase = 100 + rng.below(2900);
    }
}

void buildSmart(const DiskDesc& desc, const DiskState& state, int64_t nowMs, NVME_HEALTH_INFO_LOG_QVU* log)
{
    std::memset(log, 0, sizeof *log);
    log->Temperature = 318;
    log->AvailableSpare = 100;
    log->AvailableSpareThreshold = 10;
    log->TemperatureSensor1 = 318;
    log->TemperatureSensor2 = 321;
    // Once cleared, the log counts only power cycles since then and whole hours since the clear
    // time, never negative. Otherwise fixed usage figures are shown, with power cycles added to a
    // base of 12.
    if (state.smartCleared) {
        log->PowerCycle[0] = state.powerCycles;
        int64_t hours = (nowMs - state.smartClearedAtMs) / 3600000;
        log->PowerOnHours[0] = hours > 0 ? hours : 0;
    } else {
        log->DataUnitRead[0] = 1523;
        log->DataUnitWritten[0] = 2870;
        log->HostReadCommands[0] = 98213;
        log->HostWrittenCommands[0] = 45321;
        log->ControllerBusyTime[0] = 3;
        log->PowerCycle[0] = 12 + state.powerCycles;
        log->PowerOnHours[0] = 5;
        log->UnsafeShutdowns[0] = 1;
    }
    // SMART's defect count follows the unclamped grown-defect count, not any forced list count.
    log->defect_cnt = int16_t(grownDefectCount(desc, state));
    log->slc_spb_cnt = 40;
    log->slc_total_ec_cnt = 1200;
    log->slc_max_ec_cnt = 35;
    log->slc_min_ec_cnt = 20;
    log->slc_avg_ec_cnt = 30;
    log->total_ec_cnt = 5200;
    log->max_ec_cnt = 14;
    log->min_ec_cnt = 2;
    log->avg_ec_cnt = 6;
    log->nvme_reset_cnt = 2;
    log->wa = 1;
    log->ps3_entry_cnt = 4;
    // The bench's values are what the disk reports, cleaned or not.
    for (const auto& v : desc.smart)
        smartFieldSet(*log, v.first, v.second);
}

namespace {

// Super blocks a user capacity takes, over-provisioning included, against the NAND's raw
// capacity (the full capacity in GB counted as GiB).
int64_t superBlocksNeeded(int64_t diskSize, int64_t op, const MIDMPINFO& info)
{
    // Zero or negative sizes need no super blocks.
    if (diskSize <= 0)
        return 0;
    // Rounds up spbcnts * size * (1000 + op) / 1000 * 10^9 over fullcap * 2^30, in 128 bits so
    // large sizes don't overflow. For example, 1000 blocks, 512 GB full, 480 GB and op 75 need
    // 939.
    unsigned __int128 num = (unsigned __int128)info.spbcnts * uint64_t(diskSize) * uint64_t(1000 + op) * 1000000ull;
    unsigned __int128 den = (unsigned __int128)info.fullcap_ssdsize * 1073741824ull;
    return int64_t((num + den - 1) / den);
}

int64_t rawThreshold(int64_t diskSize, int64_t op, const MIDMPINFO& info, int64_t reserved)
{
    // Negative when the size and reserve need more super blocks than exist.
    return int64_t(info.spbcnts) - reserved - superBlocksNeeded(diskSize, op, info);
}

}  // namespace

int32_t badBlockThreshold(int32_t diskSize, int32_t overProvisioning, const MIDMPINFO& info, int32_t reserved)
{
    // Zero blocks or zero full capacity give 0, which also keeps superBlocksNeeded from dividing
    // by zero.
    if (info.spbcnts == 0 || info.fullcap_ssdsize == 0)
        return 0;
    int64_t th = rawThreshold(diskSize, std::max(0, overProvisioning), info, std::max(0, reserved));
    // Clamped to the 16-bit range the config field holds.
    return int32_t(std::max<int64_t>(0, std::min<int64_t>(65535, th)));
}

int32_t maxDiskSize(int32_t overProvisioning, const MIDMPINFO& info, int32_t reserved)
{
    if (info.spbcnts == 0 || info.fullcap_ssdsize == 0)
        return 0;
    int64_t op = std::max(0, overProvisioning), res = std::max(0, reserved);
    // If even 1 GB leaves fewer spare blocks than the worst die has bad, no size fits.
    if (rawThreshold(1, op, info, res) < info.overall_maxBad)
        return 0;
    // The threshold shrinks as size grows, so a binary search finds the largest size in 1..1000000
    // whose threshold still covers the worst die.
    int64_t lo = 1, hi = 1000000;  // lo fits; find the largest size that still fits
    while (lo < hi) {
        // Taking the upper middle keeps lo = mid from looping forever when hi is lo + 1.
        int64_t mid = lo + (hi - lo + 1) / 2;
        if (rawThreshold(mid, op, info, res) >= info.overall_maxBad)
            lo = mid;
        else
            hi = mid - 1;
    }
    return int32_t(lo);
}

}  // namespace sim
