#include "simulator/disk_state.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "simulator/sim_text.h"

namespace sim {

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

Json num(double v)
{
    return Json::number(v);
}

int64_t getInt(const Json& j, const char* key, int64_t def)
{
    const Json* v = j.find(key);
    return v && v->isNumber() ? int64_t(v->asDouble()) : def;
}

double getReal(const Json& j, const char* key, double def)
{
    const Json* v = j.find(key);
    return v && v->isNumber() ? v->asDouble() : def;
}

bool getBool(const Json& j, const char* key)
{
    const Json* v = j.find(key);
    return v && v->isBool() && v->asBool();
}

std::string getText(const Json& j, const char* key)
{
    const Json* v = j.find(key);
    return v && v->isString() ? v->asString() : std::string();
}

// Holds an exclusive advisory lock on "<state file>.lock" for its lifetime.
class FileLock {
public:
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
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

std::map<std::string, DiskState> parseStates(const std::string& text)
{
    std::map<std::string, DiskState> out;
    std::string error;
    Json doc = Json::parse(text, &error);
    const Json* disks = doc.isObject() ? doc.find("disks") : nullptr;
    if (!disks || !disks->isObject())
        return out;
    for (const Json::Member& m : disks->members()) {
        DiskState s;
        if (DiskState::fromJson(m.second, &s))
            out[m.first] = s;
    }
    return out;
}

std::string serialise(const std::map<std::string, DiskState>& states)
{
    Json doc = Json::object();
    doc.set("comment", Json::string("State of the simulated disks; delete it or run 'zentrova-bench reset' "
                                    "to bring every disk back to the bench's description."));
    doc.set("version", num(1));
    Json disks = Json::object();
    for (const auto& s : states)
        disks.set(s.first, s.second.toJson());
    doc.set("disks", disks);
    return doc.dump();
}

}  // namespace

Json DiskState::toJson() const
{
    Json j = Json::object();
    j.set("fw_base", Json::string(fwBaseName(fwBase)));
    j.set("index", num(double(index)));
    j.set("appear_at_ms", num(double(appearAtMs)));
    if (vanished)
        j.set("vanished", Json::boolean(true));
    if (romPending)
        j.set("rom_pending", Json::boolean(true));
    j.set("version", Json::string(version));
    if (!originFw.empty())
        j.set("origin_fw", Json::string(originFw));
    if (rdt.status != RdtRun::None) {
        Json r = Json::object();
        static const char* names[] = {"none", "running", "done", "aborted"};
        r.set("status", Json::string(names[rdt.status]));
        r.set("start_ms", num(double(rdt.startMs)));
        r.set("real_ms", num(double(rdt.realMs)));
        r.set("sim_seconds", num(rdt.simSeconds));
        r.set("tlc_loops", num(rdt.tlcLoops));
        r.set("tlc_ecc", num(rdt.tlcEcc));
        r.set("slc_loops", num(rdt.slcLoops));
        r.set("slc_ecc", num(rdt.slcEcc));
        r.set("fail_th", num(rdt.failTh));
        if (rdt.status == RdtRun::Aborted) {
            r.set("aborted_loops", num(rdt.abortedLoops));
            r.set("aborted_seconds", num(rdt.abortedSeconds));
        }
        j.set("rdt", r);
    }
    if (hasConfig)
        j.set("config", Json::string(hexBytes(reinterpret_cast<const uint8_t*>(&config), sizeof config)));
    if (partition)
        j.set("partition", Json::boolean(true));
    if (grownCleared)
        j.set("grown_cleared", num(grownCleared));
    if (smartCleared) {
        j.set("smart_cleared_at_ms", num(double(smartClearedAtMs)));
    }
    j.set("power_cycles", num(powerCycles));
    if (!faultCalls.empty()) {
        Json f = Json::object();
        for (const auto& c : faultCalls)
            f.set(c.first, num(c.second));
        j.set("fault_calls", f);
    }
    return j;
}

bool DiskState::fromJson(const Json& j, DiskState* out)
{
    if (!j.isObject())
        return false;
    DiskState s;
    if (!parseFwBase(getText(j, "fw_base"), &s.fwBase))
        return false;
    s.index = getInt(j, "index", 0);
    s.appearAtMs = getInt(j, "appear_at_ms", 0);
    s.vanished = getBool(j, "vanished");
    s.romPending = getBool(j, "rom_pending");
    s.version = getText(j, "version");
    s.originFw = getText(j, "origin_fw");
    if (const Json* r = j.find("rdt"); r && r->isObject()) {
        std::string st = getText(*r, "status");
        s.rdt.status = st == "running" ? RdtRun::Running : st == "done" ? RdtRun::Done
                     : st == "aborted" ? RdtRun::Aborted : RdtRun::None;
        s.rdt.startMs = getInt(*r, "start_ms", 0);
        s.rdt.realMs = getInt(*r, "real_ms", 0);
        s.rdt.simSeconds = getReal(*r, "sim_seconds", 0);
        s.rdt.tlcLoops = int(getInt(*r, "tlc_loops", 1));
        s.rdt.tlcEcc = int(getInt(*r, "tlc_ecc", 60));
        s.rdt.slcLoops = int(getInt(*r, "slc_loops", 1));
        s.rdt.slcEcc = int(getInt(*r, "slc_ecc", 20));
        s.rdt.failTh = int(getInt(*r, "fail_th", 0));
        s.rdt.abortedLoops = int(getInt(*r, "aborted_loops", 0));
        s.rdt.abortedSeconds = getReal(*r, "aborted_seconds", 0);
    }
    std::string cfg = getText(j, "config");
    if (!cfg.empty()) {
        std::vector<uint8_t> bytes;
        if (parseHexBytes(cfg, &bytes) && bytes.size() == sizeof(PRODUCTIONCONFIG)) {
            std::memcpy(&s.config, bytes.data(), sizeof s.config);
            s.hasConfig = true;
        }
    }
    s.partition = getBool(j, "partition");
    s.grownCleared = int(getInt(j, "grown_cleared", 0));
    if (j.find("smart_cleared_at_ms")) {
        s.smartCleared = true;
        s.smartClearedAtMs = getInt(j, "smart_cleared_at_ms", 0);
    }
    s.powerCycles = int(getInt(j, "power_cycles", 0));
    if (const Json* f = j.find("fault_calls"); f && f->isObject())
        for (const Json::Member& m : f->members())
            if (m.second.isNumber())
                s.faultCalls[m.first] = int(m.second.asDouble());
    *out = s;
    return true;
}

std::map<std::string, DiskState> StateFile::load() const
{
    FileLock lock(path_);
    std::string text;
    if (!readFile(path_, &text))
        return {};
    return parseStates(text);
}

bool StateFile::save(const std::string& id, const DiskState* state) const
{
    FileLock lock(path_);
    std::map<std::string, DiskState> states;
    std::string text;
    if (readFile(path_, &text))
        states = parseStates(text);
    if (state)
        states[id] = *state;
    else if (!states.erase(id))
        return true;
    return writeFileAtomic(path_, serialise(states));
}

bool StateFile::clear() const
{
    FileLock lock(path_);
    if (std::remove(path_.c_str()) != 0) {
        std::string text;
        return !readFile(path_, &text);  // already gone counts as cleared
    }
    return true;
}

}  // namespace sim
