// What a simulated disk remembers across station runs: its firmware, its identity, its RDT and
// what was cleaned. Kept in one JSON state file beside the bench, one entry per disk id.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "device/middleware_abi.h"
#include "simulator/json.h"

namespace sim {

struct RdtRun {
    enum Status { None = 0, Running = 1, Done = 2, Aborted = 3 };
    int status = None;
    int64_t startMs = 0;      // wall-clock start, milliseconds since the epoch
    int64_t realMs = 0;       // wall-clock length of the run (simulated duration x time scale)
    double simSeconds = 0;    // simulated length, reported as the RDT run time
    int tlcLoops = 1, tlcEcc = 60, slcLoops = 1, slcEcc = 20, failTh = 0;
    int abortedLoops = 0;     // loops finished when the run was cut short
    double abortedSeconds = 0;
};

struct DiskState {
    int fwBase = 0;
    int64_t index = 0;          // enumeration number, part of the drive name
    int64_t appearAtMs = 0;     // the disk answers again from this moment on
    bool vanished = false;
    bool romPending = false;    // a download did not commit: the disk boots its ROM at the next re-link
    std::string version;        // firmware version of the running image
    std::string originFw;       // version of the FTK image the disk was opened with
    RdtRun rdt;
    bool hasConfig = false;     // FTK configuration record stored on the disk
    PRODUCTIONCONFIG config{};
    // The identity the last production record handed with a download wrote to the flash: the
    // programmer and RDT firmware report it, the boot ROM does not. Empty: the bench's own.
    std::string serial;
    std::string eui64;
    bool partition = false;
    int grownCleared = 0;
    bool smartCleared = false;
    int64_t smartClearedAtMs = 0;
    int powerCycles = 0;        // since the last SMART clean
    std::map<std::string, int> faultCalls;  // fault key -> calls counted

    Json toJson() const;
    // False with *error naming the member that does not read.
    static bool fromJson(const Json& j, DiskState* out, std::string* error);
};

// The state file: entries by disk id. Reads and writes take an advisory lock on a lock file
// beside it, so the station and zentrova-bench do not tear each other's writes.
class StateFile {
public:
    explicit StateFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // All entries; a missing file gives none. A file that does not read gives none, false and
    // *error naming the file and the member.
    bool load(std::map<std::string, DiskState>* states, std::string* error) const;
    // All entries, or none when the file does not read.
    std::map<std::string, DiskState> load() const;
    // Replaces (or, with state null, removes) one entry, keeping the others; refuses to touch a
    // file that does not read.
    bool save(const std::string& id, const DiskState* state) const;
    // Removes every entry.
    bool clear() const;

private:
    std::string path_;
};

int64_t nowMs();

}  // namespace sim
