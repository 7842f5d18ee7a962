// The bench description: which disks are attached, what each one is made of, what its RDT will
// find, and which faults it shows. Read from a JSON file (docs/bench.md describes the format);
// a malformed file gives messages and an empty or partial bench, never an exception.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/json.h"

namespace sim {

constexpr int kMaxBenchDisks = 26;  // entries of a scan list

// Simulated durations in seconds, multiplied by the bench's time scale.
struct Timing {
    double scan = 0.5;
    double download = 3;
    double reenumerate = 2;
    double power_cycle = 2;
    double recovery = 2;
    double command = 0.3;  // brand-new, partition, SMART clean, configuration writes
    double read = 0;       // identity, MP information, SMART and defect reads
    double rdt = 30;       // default RDT duration
};

struct Geometry {
    int channels = 8;   // populated channels (chcnts)
    int ces = 4;        // populated chip enables per channel (cecnts)
    int luns = 1;
    int planes = 4;
    int blocks = 2000;  // super blocks (spbcnts)
    int pages = 1536;
    int maxCH = 8;
    int maxCE = 4;
    // Populated physical positions, logical order (channel-major): {channel, chip enable}.
    std::vector<std::pair<int, int>> populated;
    // Populated chip enables of each logical channel; all equal to ces unless the bench means
    // an uneven disk, where ces is the largest of them.
    std::vector<int> cesOf;
    int cesIn(int lch) const { return lch >= 0 && size_t(lch) < cesOf.size() ? cesOf[size_t(lch)] : ces; }
};

struct RdtDesc {
    double duration = -1;  // seconds; < 0 takes the bench's timing.rdt
    int defects = 16;      // blocks the RDT finds over all its loops
    bool failOutcome = false;  // the RDT ends with too many defects (error class 17)
    int errorClass = 0;    // opencarderrcode at the end of the RDT (0: none)
    int errorDetail = 0;   // aging_err_code at the end of the RDT
    int maxSocTemp = 72;
    int maxNandTemp = 58;
};

struct DdrDesc {
    bool fail = false;  // the DRAM test of the RDT fails
    int failures = 3;   // failing addresses recorded when it fails (at most 100)
    int present = -1;   // the disk reports its DRAM data: -1 = Corvin only, 0 = never, 1 = always
    int type = 0;       // ddrcfg_type: 0 DDR4, 1 LPDDR4 (any byte)
    int lanes = 2;      // ddr_train_num_byte (1 to 8 are valid lanes; any byte)
};

// A scalar member of the production information, reachable by name from the bench.
struct MpField {
    int offset = 0;
    int size = 0;  // 1, 2 or 4 bytes
    int64_t value = 0;
};
// Looks a member up by name ("chcnts", "fullcap_ssdsize"); false when there is none.
bool mpFieldNamed(const std::string& name, MpField* field);
std::vector<std::string> mpFieldNames();

struct Fault {
    enum Kind { Fail, MpInfo, StayRom, Vanish, ReportSize, ReportFwVersion, Rename, ComeBackAs };
    Kind kind = Fail;
    std::string op;      // Fail, Vanish, Rename: operation name without "MID_" ("UpdateFW")
    std::string image;   // UpdateFW filter / StayRom, ComeBackAs: "programmer", "rdt", "ftk"; empty = any
    int32_t status = 0;  // Fail
    int when = 0;        // Fail, Vanish, Rename: 0 = every call, n = the n-th call only (1 = once)
    // MpInfo: members forced into the production information.
    std::vector<MpField> fields;
    // MpInfo, ReportSize, ReportFwVersion: only while the disk runs this firmware base
    // (-1: MpInfo any base, the report faults FTK); ComeBackAs: the base the disk comes back in.
    int base = -1;
    int reportSize = 0;
    std::string reportFwVersion;
    std::string key;     // canonical text; call counters are kept under it
};

struct DiskDesc {
    std::string id;      // state key; "port<port_id>" unless given
    int64_t portId = -1;
    int cmdType = 0;     // CMDTYPE
    int socId = 0x7130;
    int fwBase = 0;      // starting firmware base
    std::string model;   // identity of a disk that starts in FTK, and its default model
    std::string serial;
    std::string fwVersion;  // empty: the demonstration image version of the starting firmware
    std::string romVersion = "1.0.0.9";
    std::string eui64;
    int capacityGB = 512;
    int sectorSize = 512;
    uint32_t pciVid = 0x1F3A;
    uint32_t pciSsvid = 0x1F3A;
    std::vector<uint8_t> nandId;  // 6 to 16 bytes
    std::vector<std::pair<int, std::vector<uint8_t>>> nandAt;  // position index -> other ID
    Geometry geometry;
    int factoryBadPerDie = 12;
    int srbBlocks = 2;
    int defectListSize = 4096;
    RdtDesc rdt;
    DdrDesc ddr;
    int grownDefects = 0;
    std::vector<std::pair<std::string, int64_t>> smart;  // health-log field name -> value
    int cpuClock = 800;
    int flashClock = 800;
    int dllValue = 40, dllMin = 32, dllMax = 48;
    int driveStrength = 4;
    std::vector<MpField> mpinfo;  // members the production information reports as given
    std::vector<int> grownTypes;  // kinds of the listed grown defects, in turn (empty: mixed)
    int grownOriginSpb = 65535;   // origin super block of the listed grown defects
    int grownCount = -1;          // Count the grown-defect list reports (-1: the defects listed)
    // Oddities the description means (a broken disk's report): without this they are refused.
    bool meant = false;
    std::vector<Fault> faults;
};

struct Bench {
    std::string path;
    std::vector<std::string> warnings;  // oddities accepted because the description means them
    double timeScale = 1;
    Timing timing;
    std::vector<DiskDesc> disks;
};

// Reads and checks a bench file. Problems are appended to *messages as full sentences naming the
// file and the place; what is sound is kept.
Bench loadBench(const std::string& path, std::vector<std::string>* messages);
// Checks an already parsed document (the file's text parsed as JSON).
Bench benchFromJson(const Json& doc, const std::string& path, std::vector<std::string>* messages);
// Builds one disk from its JSON object merged over the bench's defaults.
// Oddities accepted because the disk is marked "meant" are appended to *warnings.
bool diskFromJson(const Json& disk, const std::string& where, DiskDesc* out, std::string* error,
                  std::vector<std::string>* warnings = nullptr);
// Builds one fault; false with *error when it does not read.
bool faultFromJson(const Json& fault, Fault* out, std::string* error);

// Named NAND parts ("micron-b27b", ...) and their ID bytes.
bool nandPreset(const std::string& name, std::vector<uint8_t>* id);
std::vector<std::string> nandPresetNames();
// The preset name of an ID, or the bytes in hex.
std::string nandName(const std::vector<uint8_t>& id);

// Operation names a fault may name (without "MID_").
const std::vector<std::string>& faultOperations();
// The operation name as a fault stores it, or empty when unknown ("MID_UpdateFW" -> "UpdateFW").
std::string canonicalOperation(const std::string& name);

// Where the bench is: $ZENTROVA_BENCH, else fallbackFolder/bench.json.
std::string benchPath(const std::string& fallbackFolder);
// The state file beside a bench: "bench.json" -> "bench.state.json".
std::string statePathFor(const std::string& benchPath);

}  // namespace sim
