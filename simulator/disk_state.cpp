/*
 * Keeps the simulator's per-disk state in one JSON file and converts each DiskState to and from
 * its JSON entry. StateReader checks each member's type and range while fromJson fills a local
 * DiskState, so an entry that does not read yields an error naming the member. parseStates and
 * serialise handle the whole document, whose disks object maps a disk id to an entry. StateFile's
 * load, save and clear each hold a FileLock on a lock file beside the state file for their whole
 * run, so a save's read, change and write are not interleaved with another process's.
 */
#include "simulator/disk_state.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "simulator/sim_text.h"

namespace sim {

// Wall-clock milliseconds since the epoch, the unit of every *Ms timestamp the state stores.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// Reads the members of one state entry with their types and ranges checked; the first problem
// is kept, naming the member.
class StateReader {
public:
    // Holds a reference to the JSON, so the reader must not outlive it. The where text prefixes
    // each key in messages: with "rdt.", a tlc_loops of 25 gives "\"rdt.tlc_loops\" must be a
    // whole number from 0 to 20".
    StateReader(const Json& j, std::string where) : j_(j), where_(std::move(where)) {}

    // An absent member gives def silently. A member that is not an integer or lies outside lo..hi
    // records an error and also gives def, so reading goes on and later members are still checked.
    int64_t integer(const char* key, int64_t def, int64_t lo = INT64_MIN, int64_t hi = INT64_MAX)
    {
        const Json* v = member(j_, key);
        if (!v)
            return def;
        if (!isInteger(*v) || asInteger(*v) < lo || asInteger(*v) > hi) {
            fail(key, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
            return def;
        }
        return asInteger(*v);
    }
    // The cast to int keeps the value because every caller passes a range inside int.
    int small(const char* key, int def, int lo, int hi) { return int(integer(key, def, lo, hi)); }
    double real(const char* key, double def)
    {
        const Json* v = member(j_, key);
        if (!v)
            return def;
        if (!isFiniteNumber(*v) || v->get<double>() < 0 || v->get<double>() > 1e12) {
            fail(key, "must be a number from 0 to 1e12");
            return def;
        }
        return v->get<double>();
    }
    // Absent and non-boolean members both give false; only the non-boolean case records an error.
    bool flag(const char* key)
    {
        const Json* v = member(j_, key);
        if (v && !v->is_boolean())
            fail(key, "must be true or false");
        return v && v->is_boolean() && v->get<bool>();
    }
    std::string text(const char* key)
    {
        const Json* v = member(j_, key);
        if (v && !v->is_string())
            fail(key, "must be a text");
        return v && v->is_string() ? v->get<std::string>() : std::string();
    }
    // Only the first failure is kept, so the message names the earliest bad member in reading
    // order.
    void fail(const std::string& key, const std::string& what)
    {
        if (error_.empty())
            error_ = "\"" + where_ + key + "\" " + what;
    }
    // Takes a nested reader's message, which already carries its own prefix, unless an earlier
    // problem is already kept.
    void adopt(const std::string& error)
    {
        if (error_.empty())
            error_ = error;
    }
    const std::string& error() const { return error_; }

private:
    const Json& j_;
    std::string where_;
    std::string error_;
};

// Holds an exclusive advisory lock on "<state file>.lock" for its lifetime.
class FileLock {
public:
    // O_CREAT makes the lock file on first use, and LOCK_EX waits until no other process holds the
    // lock.
    explicit FileLock(const std::string& statePath)
    {
        fd_ = ::open((statePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~FileLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    // A copy would unlock and close the same descriptor a second time.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// The first entry that does not read fails the whole document, with its disk id in the message.
// Entries read before it may already be in *out; load drops them and save returns false.
bool parseStates(const std::string& text, std::map<std::string, DiskState>* out, std::string* error)
{
    std::string parseError;
    Json doc = parseJson(text, &parseError);
    if (!parseError.empty()) {
        *error = "not valid JSON (" + parseError + ")";
        return false;
    }
    const Json* disks = member(doc, "disks");
    if (!disks || !disks->is_object()) {
        *error = "\"disks\" must be an object of disk states";
        return false;
    }
    for (const auto& m : disks->items()) {
        DiskState s;
        std::string why;
        if (!DiskState::fromJson(m.value(), &s, &why)) {
            *error = "disks.\"" + m.key() + "\": " + why;
            return false;
        }
        (*out)[m.key()] = s;
    }
    return true;
}

// Writes a fixed comment and format version beside the disks object. parseStates reads only disks.
std::string serialise(const std::map<std::string, DiskState>& states)
{
    Json doc = Json::object();
    doc["comment"] = "State of the simulated disks; delete it or run 'zentrova-bench reset' to bring every disk "
                     "back to the bench's description.";
    doc["version"] = 1;
    Json disks = Json::object();
    for (const auto& s : states)
        disks[s.first] = s.second.toJson();
    doc["disks"] = disks;
    return dumpJson(doc);
}

}  // namespace

// Members at their default (false flags, empty text, zero grown_cleared, no RDT) are left out.
// fromJson gives the same defaults when they are absent, so a state survives the round trip.
Json DiskState::toJson() const
{
    Json j = Json::object();
    j["fw_base"] = fwBaseName(fwBase);
    j["index"] = index;
    j["appear_at_ms"] = appearAtMs;
    if (vanished)
        j["vanished"] = true;
    if (romPending)
        j["rom_pending"] = true;
    j["version"] = version;
    if (!originFw.empty())
        j["origin_fw"] = originFw;
    if (rdt.status != RdtRun::None) {
        Json r = Json::object();
        // Indexed by status, so the names must follow the enum values 0 to 3.
        static const char* names[] = {"none", "running", "done", "aborted"};
        r["status"] = names[rdt.status];
        r["start_ms"] = rdt.startMs;
        r["real_ms"] = rdt.realMs;
        r["sim_seconds"] = rdt.simSeconds;
        r["tlc_loops"] = rdt.tlcLoops;
        r["tlc_ecc"] = rdt.tlcEcc;
        r["slc_loops"] = rdt.slcLoops;
        r["slc_ecc"] = rdt.slcEcc;
        r["fail_th"] = rdt.failTh;
        if (rdt.status == RdtRun::Aborted) {
            r["aborted_loops"] = rdt.abortedLoops;
            r["aborted_seconds"] = rdt.abortedSeconds;
        }
        j["rdt"] = r;
    }
    if (!serial.empty())
        j["serial"] = serial;
    if (!eui64.empty())
        j["eui64"] = eui64;
    // Stored as hex of the record's raw bytes; fromJson accepts it only at exactly
    // sizeof(PRODUCTIONCONFIG) bytes.
    if (hasConfig)
        j["config"] = hexBytes(reinterpret_cast<const uint8_t*>(&config), sizeof config);
    if (partition)
        j["partition"] = true;
    if (grownCleared)
        j["grown_cleared"] = grownCleared;
    // The presence of smart_cleared_at_ms also stands for the smartCleared flag.
    if (smartCleared)
        j["smart_cleared_at_ms"] = smartClearedAtMs;
    j["power_cycles"] = powerCycles;
    if (!faultCalls.empty()) {
        Json f = Json::object();
        for (const auto& c : faultCalls)
            f[c.first] = c.second;
        j["fault_calls"] = f;
    }
    return j;
}

bool DiskState::fromJson(const Json& j, DiskState* out, std::string* error)
{
    if (!j.is_object()) {
        *error = "a disk state must be an object { ... }";
        return false;
    }
    // Fills a local state and copies it to *out only when no member failed, so *out is unchanged
    // on error.
    DiskState s;
    StateReader r(j, "");
    if (!parseFwBase(r.text("fw_base"), &s.fwBase))
        r.fail("fw_base", "must be \"ROM\", \"PROGRAMMER\", \"RDT\" or \"FTK\"");
    s.index = r.integer("index", 0, 0, INT64_MAX / 2);
    s.appearAtMs = r.integer("appear_at_ms", 0);
    s.vanished = r.flag("vanished");
    s.romPending = r.flag("rom_pending");
    s.version = r.text("version");
    s.originFw = r.text("origin_fw");
    if (const Json* rj = member(j, "rdt")) {
        if (!rj->is_object()) {
            r.fail("rdt", "must be an object { ... }");
        } else {
            StateReader rr(*rj, "rdt.");
            std::string st = rr.text("status");
            // A missing or unknown status reads as None, with no error.
            s.rdt.status = st == "running" ? RdtRun::Running : st == "done" ? RdtRun::Done
                         : st == "aborted" ? RdtRun::Aborted : RdtRun::None;
            s.rdt.startMs = rr.integer("start_ms", 0);
            s.rdt.realMs = rr.integer("real_ms", 0, 0, INT64_MAX / 2);
            s.rdt.simSeconds = rr.real("sim_seconds", 0);
            // These defaults match RdtRun's own, so an rdt object that lacks a member reads like a
            // fresh run.
            s.rdt.tlcLoops = rr.small("tlc_loops", 1, 0, 20);
            s.rdt.tlcEcc = rr.small("tlc_ecc", 60, 0, 255);
            s.rdt.slcLoops = rr.small("slc_loops", 1, 0, 20);
            s.rdt.slcEcc = rr.small("slc_ecc", 20, 0, 255);
            s.rdt.failTh = rr.small("fail_th", 0, 0, 65535);
            s.rdt.abortedLoops = rr.small("aborted_loops", 0, 0, 20);
            s.rdt.abortedSeconds = rr.real("aborted_seconds", 0);
            if (!rr.error().empty())
                r.adopt(rr.error());
        }
    }
    s.serial = r.text("serial");
    s.eui64 = r.text("eui64");
    std::string cfg = r.text("config");
    if (!cfg.empty()) {
        std::vector<uint8_t> bytes;
        if (parseHexBytes(cfg, &bytes) && bytes.size() == sizeof(PRODUCTIONCONFIG)) {
            std::memcpy(&s.config, bytes.data(), sizeof s.config);
            s.hasConfig = true;
        } else {
            r.fail("config", "must hold " + std::to_string(sizeof(PRODUCTIONCONFIG)) + " bytes in hex");
        }
    }
    s.partition = r.flag("partition");
    s.grownCleared = r.small("grown_cleared", 0, 0, 1 << 20);
    // A value that does not read records an error, so the entry fails even though smartCleared is
    // set.
    if (member(j, "smart_cleared_at_ms")) {
        s.smartCleared = true;
        s.smartClearedAtMs = r.integer("smart_cleared_at_ms", 0);
    }
    s.powerCycles = r.small("power_cycles", 0, 0, INT32_MAX);
    if (const Json* f = member(j, "fault_calls")) {
        if (!f->is_object()) {
            r.fail("fault_calls", "must be an object { ... }");
        } else {
            StateReader fr(*f, "fault_calls.");
            // Each key is read through fr under its own name, so a bad count is reported as
            // "fault_calls.<key>".
            for (const auto& m : f->items())
                s.faultCalls[m.key()] = fr.small(m.key().c_str(), 0, 0, INT32_MAX);
            if (!fr.error().empty())
                r.adopt(fr.error());
        }
    }
    if (!r.error().empty()) {
        *error = r.error();
        return false;
    }
    *out = s;
    return true;
}

bool StateFile::load(std::map<std::string, DiskState>* states, std::string* error) const
{
    FileLock lock(path_);
    // Cleared first, so the map never keeps entries from an earlier call.
    states->clear();
    std::string text;
    if (!readFile(path_, &text))
        return true;  // no state yet: every disk as its description says
    if (!parseStates(text, states, error)) {
        *error = path_ + ": " + *error;
        // Drops the entries parseStates added before it failed, so the caller sees none.
        states->clear();
        return false;
    }
    return true;
}

// The error text is discarded. Callers that must tell an empty file from one that does not read
// use the other overload.
std::map<std::string, DiskState> StateFile::load() const
{
    std::map<std::string, DiskState> states;
    std::string error;
    load(&states, &error);
    return states;
}

bool StateFile::save(const std::string& id, const DiskState* state) const
{
    // The lock spans read, change and write, so two processes that save different ids both keep
    // their entries.
    FileLock lock(path_);
    std::map<std::string, DiskState> states;
    std::string text, error;
    // A state file that does not read is never overwritten: it may be a person's edit.
    if (readFile(path_, &text) && !parseStates(text, &states, &error))
        return false;
    if (state)
        states[id] = *state;
    else if (!states.erase(id))
        return true;
    return writeFileAtomic(path_, serialise(states));
}

bool StateFile::clear() const
{
    FileLock lock(path_);
    // When remove fails, the file counts as cleared only if it can no longer be read.
    if (std::remove(path_.c_str()) != 0) {
        std::string text;
        return !readFile(path_, &text);  // already gone counts as cleared
    }
    return true;
}

}  // namespace sim
