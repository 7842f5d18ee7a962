// zentrova-bench: lists and edits the simulated bench and resets the disks' state.
// docs/bench.md describes the commands, the bench format and the fault vocabulary.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "device/middleware_abi.h"
#include "simulator/bench.h"
#include "simulator/disk_model.h"
#include "simulator/disk_state.h"
#include "simulator/sim_text.h"

using namespace sim;

namespace {

// The default bench's text is built into the program; init writes it out unchanged.
const char kDefaultBench[] =
#include "default_bench.inc"
    ;

const char kUsage[] =
    "usage: zentrova-bench [--bench FILE] COMMAND [ARGUMENTS]\n"
    "\n"
    "  list                       the disks of the bench and their current state (default)\n"
    "  show PORT                  one disk's description and stored state\n"
    "  add PORT [KEY=VALUE ...]   attach a disk on port ID PORT (e.g. nand=tsb-bics4 fw_base=FTK)\n"
    "  remove PORT                detach a disk and forget its state\n"
    "  set PORT KEY=VALUE ...     change a disk's description (geometry.channels=4, rdt.duration=60)\n"
    "  fault PORT KEY=VALUE ...   add a fault (fail=UpdateFW status=MID_DOWNLOAD when=once image=ftk,\n"
    "                             mpinfo.opencarderrcode=68 mpinfo.aging_err_code=6 base=RDT,\n"
    "                             stay_rom=programmer, vanish=PowerCtrl, rename=UpdateFW,\n"
    "                             come_back_as=RDT image=programmer, mpinfo.flags=1 base=RDT,\n"
    "                             report_size=512 base=ROM, report_size=256,\n"
    "                             report_fw_version=9.9.9.9)\n"
    "  clear-faults PORT|all      remove a disk's faults (and bring a vanished disk back)\n"
    "  reset [PORT]               forget the state of every disk (or one): back to the description\n"
    "  scale FACTOR               set the time scale (0 = every operation instant)\n"
    "  check                      report problems of the bench file; exit code 1 when there are any\n"
    "  init [--force]             write the default bench of eight disks\n"
    "\n"
    "  --help, -h                 this text\n"
    "  --version                  the tool's version\n"
    "\n"
    "The bench is FILE, else $ZENTROVA_BENCH, else Resource/bench.json beside this program.\n";

// Resolves /proc/self/exe to find this program's folder. readlink does not terminate the buffer,
// so the returned length sizes the string. "." is used when the link cannot be read or holds no
// slash.
std::string exeFolder()
{
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Prints the message and returns code, so callers can return fail(...) as the exit status. 1 is
// for problems, and 2 is for usage errors.
int fail(const std::string& message, int code = 1)
{
    std::fprintf(stderr, "zentrova-bench: %s\n", message.c_str());
    return code;
}

// Loads the file as raw JSON, so commands edit the document and write it back as it is. Later code
// dereferences member(doc, "disks") without a check, which relies on the "disks" array being
// required here.
bool loadDoc(const std::string& path, Json* doc, std::string* error)
{
    std::string text;
    if (!readFile(path, &text)) {
        *error = path + ": cannot read the bench file (create one with 'zentrova-bench init')";
        return false;
    }
    *doc = parseJson(text, error);
    // parseJson reports errors only through *error, so any non-empty text there means the parse
    // failed.
    if (!error->empty()) {
        *error = path + ": not valid JSON (" + *error + ")";
        return false;
    }
    if (!doc->is_object() || !member(*doc, "disks") || !member(*doc, "disks")->is_array()) {
        *error = path + ": the bench has no \"disks\" list";
        return false;
    }
    return true;
}

// Port IDs must be whole numbers of zero or more; "-1" is refused.
bool parsePort(const std::string& text, int64_t* port)
{
    return parseInt(text, port) && *port >= 0;
}

// Returns the first entry whose port_id is an integer equal to port. Non-object entries and
// non-integer port IDs are passed over. *index is written only when a disk is found.
Json* findDisk(Json& doc, int64_t port, size_t* index = nullptr)
{
    Json* disks = member(doc, "disks");
    for (size_t i = 0; i < disks->size(); ++i) {
        Json& d = (*disks)[i];
        const Json* p = d.is_object() ? member(d, "port_id") : nullptr;
        if (p && isInteger(*p) && asInteger(*p) == port) {
            if (index)
                *index = i;
            return &d;
        }
    }
    return nullptr;
}

// Members whose values are texts even when they look like numbers.
bool textKey(const std::string& key)
{
    // Keys are matched on their last dotted part, so "rdt.outcome" counts as a text key just as
    // "outcome" does.
    static const std::set<std::string> keys = {"id", "cmd_type", "soc", "fw_base", "model", "serial", "fw_version",
                                               "rom_version", "eui64", "pci_vid", "pci_ssvid", "nand", "fail",
                                               "vanish", "rename", "come_back_as", "status", "image", "type", "stay_rom", "report_fw_version", "base",
                                               "outcome", "result", "when"};
    size_t dot = key.rfind('.');
    return keys.count(dot == std::string::npos ? key : key.substr(dot + 1)) > 0;
}

// The value is tried in order as a boolean, as a JSON list or object (falling back if it does not
// parse), as a number for non-text keys, and finally as text. For example, channels=4 becomes the
// integer 4, serial=0123 stays "0123" and when=2 becomes 2.
Json valueOf(const std::string& key, const std::string& text)
{
    if (text == "true" || text == "false")
        return Json(text == "true");
    if (!text.empty() && (text[0] == '[' || text[0] == '{')) {
        // A list or object written as JSON: grown_types=[242,999].
        std::string error;
        Json v = parseJson(text, &error);
        if (error.empty())
            return v;
    }
    // "when" is a text key, but it still gets the whole-number conversion. Only the strtod branch
    // excludes it, so when=1.5 stays text and the fault reader refuses it.
    if (!textKey(key) || key == "when") {
        int64_t v;
        // Only plain runs of digits and minus signs go through parseInt. Anything else, such as
        // 1e3, reaches strtod and becomes the double 1000.
        bool digits = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
        if (digits && parseInt(text, &v))
            return Json(v);
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        // A number that would not read back (1e999 is infinite) stays text, which the check refuses.
        if (!textKey(key) && !text.empty() && end && *end == 0 && std::isfinite(d))
            return Json(d);
    }
    return Json(text);
}

// Applies KEY=VALUE arguments (dotted keys reach into objects) to a JSON object.
bool applyAssignments(Json& obj, const std::vector<std::string>& args, std::string* error)
{
    // Arguments are applied in order, so a later value for the same key wins. Each dotted part
    // reaches one level deeper, and a missing or non-object member on the way is replaced by an
    // empty object. The first malformed argument stops the loop with earlier ones already applied,
    // which is why callers edit a copy or a fresh object.
    for (const std::string& arg : args) {
        size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = "\"" + arg + "\" is not KEY=VALUE";
            return false;
        }
        std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
        Json* target = &obj;
        size_t start = 0;
        while (true) {
            size_t dot = key.find('.', start);
            std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (dot == std::string::npos) {
                (*target)[part] = valueOf(key, value);
                break;
            }
            Json* next = member(*target, part);
            if (!next || !next->is_object()) {
                (*target)[part] = Json::object();
                next = member(*target, part);
            }
            target = next;
            start = dot + 1;
        }
    }
    return true;
}

// Checks one disk entry as the library will read it (defaults merged) before the file is written.
// A bench of the one disk, with the document's timing and defaults, as the library reads it.
Bench probeBench(const Json& doc, const Json& disk, std::vector<std::string>* messages)
{
    // Only "timing" and "defaults" are copied, enough for the library to merge defaults the way it
    // does for the real file. "time_scale" and the other disks are left out.
    Json probe = Json::object();
    if (const Json* t = member(doc, "timing"))
        probe["timing"] = *t;
    if (const Json* d = member(doc, "defaults"))
        probe["defaults"] = *d;
    Json list = Json::array();
    list.push_back(disk);
    probe["disks"] = list;
    return benchFromJson(probe, "", messages);
}

bool checkDisk(const Json& doc, const Json& disk, std::string* error)
{
    std::vector<std::string> messages;
    Bench b = probeBench(doc, disk, &messages);
    // The disk reads exactly when the one-disk probe keeps it; a refused disk leaves the probe
    // with none.
    if (b.disks.size() == 1)
        return true;
    *error = messages.empty() ? "the disk does not read" : messages.front().substr(2);
    // The library's "; disk skipped" ending is cut, because here the change is refused instead of
    // the disk being skipped.
    const std::string skipped = "; disk skipped";
    if (error->size() > skipped.size() && error->compare(error->size() - skipped.size(), skipped.size(), skipped) == 0)
        error->resize(error->size() - skipped.size());
    // The probe bench holds this disk alone, as its first: name it by its port ID instead.
    const std::string probed = "disks[0]";
    const Json* port = member(disk, "port_id");
    // For example, a message starting "disks[0]" becomes "port ID 7 ..." for a disk on port 7.
    if (port && isInteger(*port) && error->compare(0, probed.size(), probed) == 0)
        error->replace(0, probed.size(), "port ID " + std::to_string(asInteger(*port)));
    return false;
}

bool writeDoc(const std::string& path, const Json& doc)
{
    // writeFileAtomic is used for the bench file, and a failure is reported here, so callers only
    // turn false into exit status 1.
    if (!writeFileAtomic(path, dumpJson(doc))) {
        fail(path + ": cannot write the bench file");
        return false;
    }
    return true;
}

// Gives the state key the library would use (the disk's "id", else "port<N>"), so stored states
// are found under the station's key. When the disk does not read, it falls back to the raw "id" or
// port_id, so even a broken entry reaches its state. The result is empty when neither is usable.
std::string stateIdFor(const Json& doc, const Json& disk)
{
    std::vector<std::string> messages;
    Bench b = probeBench(doc, disk, &messages);
    if (!b.disks.empty())
        return b.disks.front().id;
    const Json* id = member(disk, "id");
    if (id && id->is_string())
        return id->get<std::string>();
    const Json* p = member(disk, "port_id");
    return p && isInteger(*p) ? "port" + std::to_string(asInteger(*p)) : std::string();
}

// The list goes through loadBench, so only disks that read are shown. A disk without stored state
// is shown as freshState would start it now.
int cmdList(const std::string& path)
{
    std::vector<std::string> messages;
    Bench bench = loadBench(path, &messages);
    for (const std::string& m : messages)
        std::fprintf(stderr, "%s\n", m.c_str());
    std::map<std::string, DiskState> states;
    std::string stateError;
    // A state file that does not load is reported and the listing still goes on.
    if (!StateFile(statePathFor(path)).load(&states, &stateError))
        std::fprintf(stderr, "%s; the station attaches no disks until it is mended or reset\n", stateError.c_str());
    std::printf("Bench %s: %zu disk(s), time scale %g\n", path.c_str(), bench.disks.size(), bench.timeScale);
    std::printf("%-7s %-8s %-6s %-7s %-10s %-6s %-14s %-22s %-18s %-9s %-14s %s\n", "PORT_ID", "ID", "SOC", "CMD",
                "BASE", "SIZE", "DRIVE", "MODEL", "SERIAL", "FW", "NAND", "FAULTS");
    int64_t now = nowMs();
    for (const DiskDesc& d : bench.disks) {
        auto it = states.find(d.id);
        DiskState s = it != states.end() ? it->second : freshState(d, now, bench.timeScale, bench.timing.rdt);
        DISKINFO info;
        // DISKINFO is built from the description, the state and the defect plan, so the size,
        // model, serial and firmware columns show what the disk itself reports.
        DefectPlan plan = makeDefectPlan(d, s.rdt.tlcLoops, s.rdt.slcLoops);
        std::u16string none;
        buildDiskInfo(d, s, plan, none, now, &info);
        std::string base = fwBaseName(s.fwBase);
        if (s.fwBase == FWBASE::RDT) {
            RdtProgress p = rdtProgress(s.rdt, now);
            // An RDT disk shows its progress, such as "RDT(3/8)" after three of eight loops, or
            // "RDT(done)".
            base += p.finished ? "(done)" : "(" + std::to_string(p.loopsDone) + "/" + std::to_string(p.loops) + ")";
        }
        // "(not seen)" means no stored state. A vanished disk has no drive; otherwise the drive is
        // named by the state's index.
        std::string drive = it == states.end() ? "(not seen)" : s.vanished ? "(vanished)" : "sim:nvme" + std::to_string(s.index);
        char soc[8];
        std::snprintf(soc, sizeof soc, "0x%04X", unsigned(d.socId));
        std::printf("%-7lld %-8s %-6s %-7s %-10s %-6s %-14s %-22s %-18s %-9s %-14s %zu\n",
                    static_cast<long long>(d.portId), d.id.c_str(), soc, cmdTypeName(d.cmdType), base.c_str(),
                    (std::to_string(info.iDiskSizeGB) + "GB").c_str(), drive.c_str(), toUtf8(info.ModelName).c_str(),
                    toUtf8(info.DrvSN).c_str(), toUtf8(info.FWVersion).c_str(), nandName(d.nandId).c_str(),
                    d.faults.size());
    }
    return 0;
}

// Shows the raw entry from the file, even one the library would refuse, followed by its stored
// state under the key from stateIdFor.
int cmdShow(const std::string& path, int64_t port)
{
    Json doc;
    std::string error;
    if (!loadDoc(path, &doc, &error))
        return fail(error);
    Json* disk = findDisk(doc, port);
    if (!disk)
        return fail("no disk on port ID " + std::to_string(port));
    std::printf("description:\n%s", dumpJson(*disk).c_str());
    std::map<std::string, DiskState> states = StateFile(statePathFor(path)).load();
    auto it = states.find(stateIdFor(doc, *disk));
    if (it == states.end()) {
        std::printf("state: not seen by the station yet\n");
    } else {
        Json s = it->second.toJson();
        s.erase("config");  // the stored configuration record is long; its identity shows in list
        std::printf("state:\n%s", dumpJson(s).c_str());
    }
    return 0;
}

}  // namespace

// "--bench FILE" is recognized only as the first two arguments. Help, version and unknown commands
// are handled before the bench is read. list, init, check and reset need no well-formed "disks"
// list, while every later command loads the document first.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string path;
    if (args.size() >= 2 && args[0] == "--bench") {
        path = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (path.empty())
        path = benchPath(exeFolder() + "/Resource");
    std::string cmd = args.empty() ? "list" : args[0];
    if (cmd == "-h" || cmd == "--help" || cmd == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "--version") {
        std::printf("zentrova-bench %s\n", ZENTROVA_PROJECT_TITLE);
        return 0;
    }
    // A usage error (an unknown option or command) is exit code 2, as in every tool of the station.
    static const std::set<std::string> commands = {"list", "show", "add", "remove", "set", "fault", "clear-faults",
                                                   "reset", "scale", "check", "init"};
    if (!commands.count(cmd))
        return fail((cmd.rfind('-', 0) == 0 ? "unknown option \"" : "unknown command \"") + cmd + "\"\n" + kUsage, 2);
    if (cmd == "list")
        return cmdList(path);
    if (cmd == "init") {
        std::string text;
        // An existing, readable file is replaced only when "--force" is the second argument.
        // Writing the default also clears every stored state, so old states never apply to the new
        // disks.
        if (readFile(path, &text) && !(args.size() > 1 && args[1] == "--force"))
            return fail(path + " exists; add --force to replace it");
        if (!writeFileAtomic(path, kDefaultBench))
            return fail(path + ": cannot write the bench file");
        StateFile(statePathFor(path)).clear();
        std::printf("Wrote the default bench to %s\n", path.c_str());
        return 0;
    }
    if (cmd == "check") {
        std::vector<std::string> messages;
        Bench bench = loadBench(path, &messages);
        for (const std::string& m : messages)
            std::fprintf(stderr, "%s\n", m.c_str());
        // Oddities the description marks as meant are accepted, but named.
        for (const std::string& w : bench.warnings)
            std::fprintf(stderr, "warning: %s\n", w.c_str());
        std::printf("%s: %zu disk(s) attached, %zu problem(s), %zu warning(s)\n", path.c_str(), bench.disks.size(),
                    messages.size(), bench.warnings.size());
        // Only problems make the exit code 1; warnings about meant oddities do not.
        return messages.empty() ? 0 : 1;
    }
    if (cmd == "reset") {
        StateFile store(statePathFor(path));
        // Without a port the whole state file is removed. With a port, saving a null state drops
        // just that disk's entry.
        if (args.size() < 2) {
            if (!store.clear())
                return fail(store.path() + ": cannot remove the state file");
            std::printf("Every disk is back to its description.\n");
            return 0;
        }
        int64_t port;
        Json doc;
        std::string error;
        if (!parsePort(args[1], &port))
            return fail("\"" + args[1] + "\" is not a port ID");
        if (!loadDoc(path, &doc, &error))
            return fail(error);
        Json* disk = findDisk(doc, port);
        if (!disk)
            return fail("no disk on port ID " + std::to_string(port));
        if (!store.save(stateIdFor(doc, *disk), nullptr))
            return fail(store.path() + ": cannot write the state file");
        std::printf("The disk on port ID %lld is back to its description.\n", static_cast<long long>(port));
        return 0;
    }

    Json doc;
    std::string error;
    if (!loadDoc(path, &doc, &error))
        return fail(error);

    if (cmd == "scale") {
        if (args.size() != 2)
            return fail("usage: scale FACTOR");
        char* end = nullptr;
        double f = std::strtod(args[1].c_str(), &end);
        // strtod must use the whole text. The !(...) form also refuses NaN, which fails both
        // comparisons.
        if (!end || *end || !(f >= 0 && f <= 1000))
            return fail("the time scale must be a number from 0 to 1000");
        // Only the bench file changes; stored disk states are left as they are.
        doc["time_scale"] = f;
        return writeDoc(path, doc) ? 0 : 1;
    }
    if (args.size() < 2)
        return fail("\"" + cmd + "\" needs a port ID\n" + kUsage);
    // "all" is checked before port parsing. For every object entry the faults are removed and its
    // stored call counters and vanished flag are reset, so a vanished disk comes back.
    if (cmd == "clear-faults" && args[1] == "all") {
        StateFile store(statePathFor(path));
        std::map<std::string, DiskState> states = store.load();
        for (Json& d : *member(doc, "disks")) {
            if (!d.is_object())
                continue;
            d.erase("faults");
            auto it = states.find(stateIdFor(doc, d));
            if (it != states.end()) {
                it->second.faultCalls.clear();
                it->second.vanished = false;
                store.save(it->first, &it->second);
            }
        }
        return writeDoc(path, doc) ? 0 : 1;
    }
    int64_t port;
    if (!parsePort(args[1], &port))
        return fail("\"" + args[1] + "\" is not a port ID");
    std::vector<std::string> rest(args.begin() + 2, args.end());
    Json* disks = member(doc, "disks");

    if (cmd == "add") {
        if (findDisk(doc, port))
            return fail("port ID " + std::to_string(port) + " already has a disk");
        if (disks->size() >= size_t(kMaxBenchDisks))
            return fail("the bench already has " + std::to_string(kMaxBenchDisks) + " disks");
        Json disk = Json::object();
        disk["port_id"] = port;
        // The new disk is checked before anything is written. Its old state is dropped before the
        // bench file is saved.
        if (!applyAssignments(disk, rest, &error) || !checkDisk(doc, disk, &error))
            return fail(error);
        // A new disk starts afresh even if an earlier one on this port left a state behind.
        StateFile(statePathFor(path)).save(stateIdFor(doc, disk), nullptr);
        disks->push_back(disk);
        if (!writeDoc(path, doc))
            return 1;
        std::printf("Attached a disk on port ID %lld.\n", static_cast<long long>(port));
        return 0;
    }

    size_t index = 0;
    Json* disk = findDisk(doc, port, &index);
    if (!disk)
        return fail("no disk on port ID " + std::to_string(port));
    if (cmd == "show")
        return cmdShow(path, port);
    // The state ID is computed before the erase, because erasing invalidates disk. The bench file
    // is written first, and the state is dropped only when that write succeeds.
    if (cmd == "remove") {
        std::string id = stateIdFor(doc, *disk);
        disks->erase(disks->begin() + long(index));
        if (!writeDoc(path, doc))
            return 1;
        StateFile(statePathFor(path)).save(id, nullptr);
        std::printf("Detached the disk on port ID %lld.\n", static_cast<long long>(port));
        return 0;
    }
    if (cmd == "set") {
        if (rest.empty())
            return fail("usage: set PORT KEY=VALUE ...");
        // Edits go to a copy, so a refused change leaves the document as it was.
        Json changed = *disk;
        if (!applyAssignments(changed, rest, &error) || !checkDisk(doc, changed, &error))
            return fail(error);
        // port_id may itself be changed by set. The change is refused if the new value is missing,
        // is not an integer or belongs to another disk.
        if (const Json* p = member(changed, "port_id"); !p || !isInteger(*p) || (asInteger(*p) != port && findDisk(doc, asInteger(*p))))
            return fail("that port ID is taken");
        *disk = changed;
        return writeDoc(path, doc) ? 0 : 1;
    }
    if (cmd == "fault") {
        if (rest.empty())
            return fail("usage: fault PORT KEY=VALUE ...");
        Json fault = Json::object();
        // The fault is read twice: alone through faultFromJson, for a precise message and its key,
        // and then inside the disk through checkDisk.
        if (!applyAssignments(fault, rest, &error))
            return fail(error);
        Fault desc;
        if (!faultFromJson(fault, &desc, &error))
            return fail(error);
        Json changed = *disk;
        if (!member(changed, "faults") || !member(changed, "faults")->is_array())
            changed["faults"] = Json::array();
        member(changed, "faults")->push_back(fault);
        if (!checkDisk(doc, changed, &error))
            return fail(error);
        // The fault counts its calls from now on.
        StateFile store(statePathFor(path));
        std::map<std::string, DiskState> states = store.load();
        auto it = states.find(stateIdFor(doc, changed));
        // Erasing the counter stored under desc.key makes a fault identical to an earlier one
        // start counting calls from one. The state is saved only when a counter was actually
        // removed.
        if (it != states.end() && it->second.faultCalls.erase(desc.key))
            store.save(it->first, &it->second);
        *disk = changed;
        if (!writeDoc(path, doc))
            return 1;
        // The printed key is the fault's canonical JSON text without "comment", the same text its
        // call counter is kept under.
        std::printf("Port ID %lld: fault %s\n", static_cast<long long>(port), desc.key.c_str());
        return 0;
    }
    if (cmd == "clear-faults") {
        disk->erase("faults");
        StateFile store(statePathFor(path));
        std::map<std::string, DiskState> states = store.load();
        auto it = states.find(stateIdFor(doc, *disk));
        if (it != states.end()) {
            it->second.faultCalls.clear();
            it->second.vanished = false;
            store.save(it->first, &it->second);
        }
        return writeDoc(path, doc) ? 0 : 1;
    }
    return fail("unknown command \"" + cmd + "\"\n" + kUsage, 2);
}
