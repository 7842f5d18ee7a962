#include "simulator/bench.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "device/middleware_abi.h"
#include "simulator/sim_text.h"
#include "simulator/smart_fields.h"

namespace sim {

namespace {

struct Preset {
    const char* name;
    const char* id;
};

// One part of each generation the station names, plus one it does not.
const Preset kNandPresets[] = {
    {"micron-b27b", "2C C3 08 32 E6 00"},     {"micron-b27a", "2C C4 18 32 A2 00"},
    {"micron-b47r", "2C C3 08 32 EA 00"},     {"micron-b17a", "2C D4 89 32 A6 00"},
    {"intel-b17a", "89 C4 08 32 A6 00"},      {"tsb-bics3", "98 3C 98 B3 76 F2"},
    {"tsb-bics4", "98 3E 98 B3 76 E3"},       {"tsb-bics4-800", "98 49 9A B3 7E E3"},
    {"sandisk-bics4", "45 3E 98 B3 76 63"},   {"sandisk-bics4.5", "45 3C 98 B3 F6 63"},
    {"sandisk-bics3", "45 3E 98 B3 76 72"},   {"hynix-3dv6", "AD 89 28 53 00 B0"},
    {"ymtc-x2-9060", "9B C4 28 49 20 DA"},    {"ymtc-x1-9050", "9B C3 48 25 10 00"},
    {"samsung", "EC 3C A4 98 7E 00"},
};

struct OpInfo {
    const char* name;
    int32_t defaultStatus;
};

const OpInfo kOperations[] = {
    {"UpdateFW", MPSTATUS::MID_DOWNLOAD},
    {"BrandNew", MPSTATUS::MID_BRANDNEW},
    {"SmartClean", MPSTATUS::MID_SMARTCLEAN},
    {"CleanGrownDefect", MPSTATUS::MID_GETGROWNDEFECT},
    {"ToRecoveryMode", MPSTATUS::MID_TORECOVERYMODE},
    {"GetDiskInfoByPortID", MPSTATUS::MID_DISKLOST},
    {"GetDiskInfoByPhysicalDrvName", MPSTATUS::MID_IDENTIFY},
    {"CreatePartition", MPSTATUS::MID_CREATE_PARTITION},
    {"DeletePartition", MPSTATUS::MID_SECURE_ERASE},
    {"GetLogPage_SMART", MPSTATUS::MID_SMART},
    {"SetFWconfig", MPSTATUS::MID_SETFWCONFIG},
    {"GetFWconfig", MPSTATUS::MID_GETFWCONFIG},
    {"GetMpInfo", MPSTATUS::MID_GETMPINFO},
    {"GetGrownDefect", MPSTATUS::MID_GETGROWNDEFECT},
    {"PowerCtrl", MPSTATUS::MID_OPEN},
    {"PowerKeep", MPSTATUS::MID_OPEN},
};

// Reads the members of one JSON object, remembering which were used, so that unknown members
// can be named afterwards.
class ObjectReader {
public:
    ObjectReader(const Json& obj, std::string where) : obj_(obj), where_(std::move(where)) {}

    const Json* get(const char* key)
    {
        used_.insert(key);
        return obj_.find(key);
    }

    bool integer(const char* key, int64_t lo, int64_t hi, int64_t* out)
    {
        const Json* v = get(key);
        if (!v)
            return true;
        int64_t n;
        if (v->isInteger()) {
            n = v->asInt();
        } else if (v->isString() && parseInt(v->asString(), &n)) {
        } else {
            return fail(key, "must be a whole number");
        }
        if (n < lo || n > hi)
            return fail(key, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
        *out = n;
        return true;
    }

    bool integer(const char* key, int lo, int hi, int* out)
    {
        int64_t v = *out;
        if (!integer(key, int64_t(lo), int64_t(hi), &v))
            return false;
        *out = int(v);
        return true;
    }

    bool real(const char* key, double lo, double hi, double* out)
    {
        const Json* v = get(key);
        if (!v)
            return true;
        if (!v->isNumber())
            return fail(key, "must be a number");
        if (v->asDouble() < lo || v->asDouble() > hi)
            return fail(key, "must be between " + fmt(lo) + " and " + fmt(hi));
        *out = v->asDouble();
        return true;
    }

    bool text(const char* key, std::string* out)
    {
        const Json* v = get(key);
        if (!v)
            return true;
        if (!v->isString())
            return fail(key, "must be a text in double quotes");
        *out = v->asString();
        return true;
    }

    // A hexadecimal number written as a text ("1F3A", "0x1F3A") or a plain number.
    bool hexNumber(const char* key, uint32_t* out)
    {
        const Json* v = get(key);
        if (!v)
            return true;
        int64_t n;
        if (v->isInteger())
            n = v->asInt();
        else if (!v->isString() || !parseInt(v->asString(), &n, true))
            return fail(key, "must be a hexadecimal number such as \"1F3A\"");
        if (n < 0 || n > 0xFFFFFFFFll)
            return fail(key, "is out of range");
        *out = uint32_t(n);
        return true;
    }

    bool object(const char* key, const Json** out)
    {
        const Json* v = get(key);
        *out = nullptr;
        if (!v)
            return true;
        if (!v->isObject())
            return fail(key, "must be an object { ... }");
        *out = v;
        return true;
    }

    // Names the first member that nobody asked for.
    bool noUnknown()
    {
        for (const Json::Member& m : obj_.members()) {
            if (m.first == "comment")
                continue;
            if (!used_.count(m.first)) {
                error_ = where_ + ": unknown key \"" + m.first + "\"";
                return false;
            }
        }
        return true;
    }

    bool fail(const std::string& key, const std::string& what)
    {
        if (error_.empty())
            error_ = where_ + ": \"" + key + "\" " + what;
        return false;
    }

    const std::string& error() const { return error_; }
    const std::string& where() const { return where_; }

private:
    static std::string fmt(double d)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", d);
        return buf;
    }

    const Json& obj_;
    std::string where_;
    std::set<std::string> used_;
    std::string error_;
};

// Members of defaults that an entry overrides; objects are merged member by member.
Json mergeOver(const Json& defaults, const Json& entry)
{
    if (!defaults.isObject() || !entry.isObject())
        return entry;
    Json out = defaults;
    for (const Json::Member& m : entry.members()) {
        const Json* d = out.find(m.first);
        if (d && d->isObject() && m.second.isObject())
            out.set(m.first, mergeOver(*d, m.second));
        else
            out.set(m.first, m.second);
    }
    return out;
}

bool parsePosition(const std::string& text, int* ch, int* ce)
{
    std::string t = upper(trim(text));
    int c = -1, e = -1;
    char tail = 0;
    if (std::sscanf(t.c_str(), "CH%d_CE%d%c", &c, &e, &tail) != 2)
        return false;
    *ch = c;
    *ce = e;
    return true;
}

bool nandBytes(const std::string& text, std::vector<uint8_t>* id)
{
    if (nandPreset(text, id))
        return true;
    if (!parseHexBytes(text, id))
        return false;
    return id->size() >= 6 && id->size() <= 16;
}

bool readGeometry(const Json& g, Geometry* geo, std::string* error)
{
    ObjectReader r(g, "geometry");
    bool explicitCh = g.find("channels") != nullptr, explicitCe = g.find("ces") != nullptr;
    bool ok = r.integer("channels", 1, 8, &geo->channels) && r.integer("ces", 1, 8, &geo->ces)
              && r.integer("luns", 1, 4, &geo->luns) && r.integer("planes", 1, 4, &geo->planes)
              && r.integer("blocks", 16, 8192, &geo->blocks) && r.integer("pages", 1, 65535, &geo->pages)
              && r.integer("max_ch", 1, 8, &geo->maxCH) && r.integer("max_ce", 1, 8, &geo->maxCE);
    const Json* pop = r.get("populated");
    if (ok)
        ok = r.noUnknown();
    if (!ok) {
        *error = r.error();
        return false;
    }
    geo->populated.clear();
    if (pop) {
        if (!pop->isArray() || pop->items().empty()) {
            *error = "geometry: \"populated\" must be a list of positions such as \"CH0_CE1\"";
            return false;
        }
        std::map<int, std::set<int>> byChannel;
        for (const Json& p : pop->items()) {
            int c, e;
            if (!p.isString() || !parsePosition(p.asString(), &c, &e)) {
                *error = "geometry: \"populated\" holds an entry that is not a position such as \"CH0_CE1\"";
                return false;
            }
            if (c < 0 || c >= geo->maxCH || e < 0 || e >= geo->maxCE) {
                *error = "impossible geometry: position " + p.asString() + " lies outside max_ch x max_ce ("
                         + std::to_string(geo->maxCH) + " x " + std::to_string(geo->maxCE) + ")";
                return false;
            }
            if (!byChannel[c].insert(e).second) {
                *error = "geometry: position " + p.asString() + " is listed twice";
                return false;
            }
        }
        size_t perChannel = byChannel.begin()->second.size();
        for (const auto& ch : byChannel) {
            if (ch.second.size() != perChannel) {
                *error = "impossible geometry: every populated channel must have the same number of chip enables";
                return false;
            }
        }
        int channels = int(byChannel.size()), ces = int(perChannel);
        if ((explicitCh && channels != geo->channels) || (explicitCe && ces != geo->ces)) {
            *error = "impossible geometry: \"populated\" gives " + std::to_string(channels) + " channels of "
                     + std::to_string(ces) + " chip enables, which differs from \"channels\"/\"ces\"";
            return false;
        }
        geo->channels = channels;
        geo->ces = ces;
        for (const auto& ch : byChannel)
            for (int e : ch.second)
                geo->populated.emplace_back(ch.first, e);
    } else {
        if (geo->channels > geo->maxCH || geo->ces > geo->maxCE) {
            *error = "impossible geometry: " + std::to_string(geo->channels) + " channels of "
                     + std::to_string(geo->ces) + " chip enables do not fit max_ch x max_ce ("
                     + std::to_string(geo->maxCH) + " x " + std::to_string(geo->maxCE) + ")";
            return false;
        }
        for (int c = 0; c < geo->channels; ++c)
            for (int e = 0; e < geo->ces; ++e)
                geo->populated.emplace_back(c, e);
    }
    return true;
}

}  // namespace

bool nandPreset(const std::string& name, std::vector<uint8_t>* id)
{
    std::string n = lower(trim(name));
    for (const Preset& p : kNandPresets) {
        if (n == p.name)
            return parseHexBytes(p.id, id);
    }
    return false;
}

std::vector<std::string> nandPresetNames()
{
    std::vector<std::string> names;
    for (const Preset& p : kNandPresets)
        names.emplace_back(p.name);
    return names;
}

std::string nandName(const std::vector<uint8_t>& id)
{
    for (const Preset& p : kNandPresets) {
        std::vector<uint8_t> bytes;
        parseHexBytes(p.id, &bytes);
        if (id.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), id.begin()))
            return p.name;
    }
    return hexBytes(id.data(), id.size());
}

const std::vector<std::string>& faultOperations()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const OpInfo& op : kOperations)
            v.emplace_back(op.name);
        return v;
    }();
    return names;
}

std::string canonicalOperation(const std::string& name)
{
    std::string n = trim(name);
    if (n.rfind("MID_", 0) == 0)
        n = n.substr(4);
    for (const OpInfo& op : kOperations)
        if (lower(n) == lower(op.name))
            return op.name;
    return std::string();
}

bool faultFromJson(const Json& fault, Fault* out, std::string* error)
{
    if (!fault.isObject()) {
        *error = "a fault must be an object { ... }";
        return false;
    }
    ObjectReader r(fault, "fault");
    Fault f;
    const Json* fail = r.get("fail");
    const Json* mp = r.get("mpinfo");
    const Json* stay = r.get("stay_rom");
    const Json* vanish = r.get("vanish");
    const Json* size = r.get("report_size");
    const Json* version = r.get("report_fw_version");
    const Json* rename = r.get("rename");
    int kinds = !!fail + !!mp + !!stay + !!vanish + !!size + !!version + !!rename;
    if (kinds != 1) {
        *error = "a fault must hold exactly one of \"fail\", \"mpinfo\", \"stay_rom\", \"vanish\", "
                 "\"rename\", \"report_size\", \"report_fw_version\"";
        return false;
    }
    auto readWhen = [&]() -> bool {
        const Json* w = r.get("when");
        if (!w)
            return true;
        if (w->isString() && lower(w->asString()) == "always")
            f.when = 0;
        else if (w->isString() && lower(w->asString()) == "once")
            f.when = 1;
        else if (w->isInteger() && w->asInt() >= 1 && w->asInt() <= 1000000)
            f.when = int(w->asInt());
        else
            return r.fail("when", "must be \"always\", \"once\" or the number of the call that fails (1, 2, ...)");
        return true;
    };
    auto readImage = [&](const Json* v, const char* key) -> bool {
        if (!v)
            return true;
        std::string img = v->isString() ? lower(v->asString()) : std::string();
        if (img == "any")
            img.clear();
        else if (img != "programmer" && img != "rdt" && img != "ftk")
            return r.fail(key, "must be \"programmer\", \"rdt\", \"ftk\" or \"any\"");
        f.image = img;
        return true;
    };
    bool ok = true;
    if (rename) {
        // Only the operations after which a disk re-enumerates can bring it back under a new name.
        f.kind = Fault::Rename;
        f.op = rename->isString() ? canonicalOperation(rename->asString()) : std::string();
        if (f.op != "UpdateFW" && f.op != "PowerCtrl" && f.op != "ToRecoveryMode") {
            *error = "fault: \"rename\" must name UpdateFW, PowerCtrl or ToRecoveryMode";
            return false;
        }
        ok = readWhen();
        if (ok && f.op == "UpdateFW")
            ok = readImage(r.get("image"), "image");
    } else if (fail || vanish) {
        const Json* opv = fail ? fail : vanish;
        f.kind = fail ? Fault::Fail : Fault::Vanish;
        f.op = opv->isString() ? canonicalOperation(opv->asString()) : std::string();
        if (f.op.empty()) {
            std::string names;
            for (const std::string& n : faultOperations())
                names += (names.empty() ? "" : ", ") + n;
            *error = std::string("fault: \"") + (fail ? "fail" : "vanish") + "\" must name an operation: " + names;
            return false;
        }
        for (const OpInfo& op : kOperations)
            if (f.op == op.name)
                f.status = op.defaultStatus;
        if (fail) {
            if (const Json* st = r.get("status")) {
                bool read = false;
                if (st->isString())
                    read = parseStatus(st->asString(), &f.status);
                else if (st->isInteger() && st->asInt() >= 0 && st->asInt() <= 0xFFFF) {
                    f.status = int32_t(st->asInt());
                    read = true;
                }
                if (!read)
                    ok = r.fail("status", "must be a status name such as \"MID_DOWNLOAD\" or a number such as \"0x3003\"");
            }
        }
        ok = ok && readWhen();
        if (ok && f.op == "UpdateFW")
            ok = readImage(r.get("image"), "image");
    } else if (mp) {
        f.kind = Fault::MpInfo;
        if (!mp->isObject()) {
            *error = "fault: \"mpinfo\" must be an object such as {\"opencarderrcode\": 68, \"aging_err_code\": 6}";
            return false;
        }
        ObjectReader m(*mp, "fault mpinfo");
        ok = m.integer("signature", 0, 255, &f.signature) && m.integer("ddr_result", 0, 255, &f.ddrResult)
             && m.integer("nanddllnowind", 0, 65535, &f.dllNoWindow)
             && m.integer("opencarderrcode", 0, 255, &f.errorClass)
             && m.integer("aging_err_code", 0, 255, &f.errorDetail) && m.noUnknown();
        if (!ok) {
            *error = m.error();
            return false;
        }
        if (const Json* b = r.get("base")) {
            if (!b->isString() || !parseFwBase(b->asString(), &f.base))
                ok = r.fail("base", "must be \"PROGRAMMER\", \"RDT\" or \"FTK\"");
        }
    } else if (stay) {
        f.kind = Fault::StayRom;
        if (stay->isBool()) {
            if (!stay->asBool()) {
                *error = "fault: \"stay_rom\" must be true or an image kind";
                return false;
            }
        } else {
            ok = readImage(stay, "stay_rom");
        }
    } else if (size) {
        f.kind = Fault::ReportSize;
        if (!size->isInteger() || size->asInt() < 0 || size->asInt() > 1000000)
            ok = r.fail("report_size", "must be a size in GB");
        else
            f.reportSize = int(size->asInt());
    } else {
        f.kind = Fault::ReportFwVersion;
        if (!version->isString())
            ok = r.fail("report_fw_version", "must be a text");
        else
            f.reportFwVersion = version->asString();
    }
    if (ok)
        ok = r.noUnknown();
    if (!ok) {
        *error = r.error();
        return false;
    }
    Json canonical = fault;
    canonical.erase("comment");
    f.key = canonical.dump(-1);
    *out = f;
    return true;
}

bool diskFromJson(const Json& disk, const std::string& where, DiskDesc* out, std::string* error)
{
    if (!disk.isObject()) {
        *error = where + ": a disk must be an object { ... }";
        return false;
    }
    ObjectReader r(disk, where);
    DiskDesc d;
    if (!disk.find("port_id")) {
        *error = where + ": the required key \"port_id\" is missing";
        return false;
    }
    bool ok = r.integer("port_id", int64_t(0), int64_t(0x7FFFFFFF), &d.portId) && r.text("id", &d.id);
    std::string s;
    if (ok)
        ok = r.text("cmd_type", &s);
    if (ok && !s.empty() && !parseCmdType(s, &d.cmdType))
        ok = r.fail("cmd_type", "must be \"USB_ASM\", \"USB_JMI\" or \"NVM\"");
    if (ok) {
        if (const Json* soc = r.get("soc")) {
            if (soc->isInteger() && soc->asInt() > 0 && soc->asInt() <= 0xFFFF)
                d.socId = int(soc->asInt());
            else if (!soc->isString() || !parseSoc(soc->asString(), &d.socId))
                ok = r.fail("soc", "must be \"0x7110\", \"0x7120\", \"0x7130\" or a project name");
        }
    }
    s.clear();
    if (ok)
        ok = r.text("fw_base", &s);
    if (ok && !s.empty() && !parseFwBase(s, &d.fwBase))
        ok = r.fail("fw_base", "must be \"ROM\", \"PROGRAMMER\", \"RDT\" or \"FTK\"");
    ok = ok && r.text("model", &d.model) && r.text("serial", &d.serial) && r.text("fw_version", &d.fwVersion)
         && r.text("rom_version", &d.romVersion) && r.text("eui64", &d.eui64)
         && r.integer("capacity_gb", 2, 1000000, &d.capacityGB)
         && r.integer("sector_size", 512, 4096, &d.sectorSize) && r.hexNumber("pci_vid", &d.pciVid)
         && r.hexNumber("pci_ssvid", &d.pciSsvid)
         && r.integer("factory_bad_per_die", 0, 1000, &d.factoryBadPerDie)
         && r.integer("srb_blocks", 0, 64, &d.srbBlocks)
         && r.integer("defect_list_size", 16, DEFECTLIST_ENTRIES, &d.defectListSize)
         && r.integer("grown_defects", 0, MPGROWNDEFECT_MAX, &d.grownDefects)
         && r.integer("drive_strength", 0, 255, &d.driveStrength);
    if (ok && d.sectorSize != 512 && d.sectorSize != 4096)
        ok = r.fail("sector_size", "must be 512 or 4096");
    if (ok) {
        s.clear();
        if (!r.text("nand", &s))
            ok = false;
        else if (s.empty())
            nandPreset("micron-b27b", &d.nandId);
        else if (!nandBytes(s, &d.nandId))
            ok = r.fail("nand", "must be a part name such as \"micron-b27b\" or 6 to 16 ID bytes in hex");
    }
    if (!ok) {
        *error = r.error();
        return false;
    }
    // Sub-objects: each is optional; a malformed one rejects the disk with its own message.
    auto section = [&](const char* key, const Json** sub) -> bool {
        if (!r.object(key, sub)) {
            *error = r.error();
            return false;
        }
        return true;
    };
    auto finish = [&](ObjectReader& rr, bool good) -> bool {
        if (good)
            good = rr.noUnknown();
        if (!good)
            *error = rr.error();
        return good;
    };
    const Json* sub = nullptr;
    if (!section("nand_at", &sub))
        return false;
    if (sub) {
        for (const Json::Member& m : sub->members()) {
            int c, e;
            std::vector<uint8_t> id;
            if (!parsePosition(m.first, &c, &e) || c < 0 || e < 0 || c > 7 || e > 7 || !m.second.isString()
                || !nandBytes(m.second.asString(), &id)) {
                *error = where + ": \"nand_at\" must map positions such as \"CH1_CE0\" to part names or ID bytes";
                return false;
            }
            d.nandAt.emplace_back(c * 8 + e, id);
        }
    }
    if (!section("geometry", &sub))
        return false;
    if (!readGeometry(sub ? *sub : Json::object(), &d.geometry, error)) {
        *error = where + ": " + *error;
        return false;
    }
    if (!section("rdt", &sub))
        return false;
    if (sub) {
        ObjectReader rr(*sub, where + ": rdt");
        std::string outcome;
        bool good = rr.real("duration", 0, 1e7, &d.rdt.duration)
                    && rr.integer("defects", 0, DEFECTLIST_ENTRIES, &d.rdt.defects) && rr.text("outcome", &outcome)
                    && rr.integer("error_class", 0, 255, &d.rdt.errorClass)
                    && rr.integer("error_detail", 0, 255, &d.rdt.errorDetail)
                    && rr.integer("max_soc_temp", 0, 255, &d.rdt.maxSocTemp)
                    && rr.integer("max_nand_temp", 0, 255, &d.rdt.maxNandTemp);
        if (good && !outcome.empty()) {
            if (lower(outcome) == "fail")
                d.rdt.failOutcome = true;
            else if (lower(outcome) != "pass")
                good = rr.fail("outcome", "must be \"pass\" or \"fail\"");
        }
        if (!finish(rr, good))
            return false;
    }
    if (!section("ddr", &sub))
        return false;
    if (sub) {
        ObjectReader rr(*sub, where + ": ddr");
        std::string result;
        bool good = rr.text("result", &result) && rr.integer("failures", 0, 100, &d.ddr.failures);
        if (good && !result.empty()) {
            if (lower(result) == "fail")
                d.ddr.fail = true;
            else if (lower(result) != "pass")
                good = rr.fail("result", "must be \"pass\" or \"fail\"");
        }
        if (!finish(rr, good))
            return false;
    }
    if (!section("clocks", &sub))
        return false;
    if (sub) {
        ObjectReader rr(*sub, where + ": clocks");
        if (!finish(rr, rr.integer("cpu", 0, 65535, &d.cpuClock) && rr.integer("flash", 0, 65535, &d.flashClock)))
            return false;
    }
    if (!section("dll", &sub))
        return false;
    if (sub) {
        ObjectReader rr(*sub, where + ": dll");
        if (!finish(rr, rr.integer("value", 0, 255, &d.dllValue) && rr.integer("min", 0, 255, &d.dllMin)
                            && rr.integer("max", 0, 255, &d.dllMax)))
            return false;
    }
    if (!section("smart", &sub))
        return false;
    if (sub) {
        for (const Json::Member& m : sub->members()) {
            if (!smartFieldKnown(m.first)) {
                *error = where + ": smart: unknown health-log field \"" + m.first + "\"";
                return false;
            }
            if (!m.second.isInteger()) {
                *error = where + ": smart: \"" + m.first + "\" must be a whole number";
                return false;
            }
            d.smart.emplace_back(m.first, m.second.asInt());
        }
    }
    if (ok) {
        if (const Json* faults = r.get("faults")) {
            if (!faults->isArray()) {
                ok = r.fail("faults", "must be a list [ ... ]");
            } else {
                for (size_t i = 0; i < faults->items().size(); ++i) {
                    Fault f;
                    std::string ferr;
                    if (!faultFromJson(faults->items()[i], &f, &ferr)) {
                        *error = where + ": faults[" + std::to_string(i) + "]: " + ferr;
                        return false;
                    }
                    d.faults.push_back(f);
                }
            }
        }
    }
    if (ok)
        ok = r.noUnknown();
    if (!ok) {
        *error = r.error();
        return false;
    }

    // What the geometry can hold: every die keeps most of its blocks good, and the defect list
    // has room for every entry the disk will report.
    const Geometry& g = d.geometry;
    int dies = g.channels * g.ces * g.luns;
    int factoryMaxPerDie = d.factoryBadPerDie + d.factoryBadPerDie / 4;
    int64_t listNeed = int64_t(dies) * factoryMaxPerDie + d.srbBlocks + d.rdt.defects;
    if (listNeed > d.defectListSize) {
        *error = where + ": impossible geometry: " + std::to_string(listNeed)
                 + " defect-list entries (factory, SRB and RDT) do not fit defect_list_size "
                 + std::to_string(d.defectListSize);
        return false;
    }
    if (int64_t(factoryMaxPerDie) + d.rdt.defects + d.srbBlocks >= int64_t(g.blocks) * g.planes / 2) {
        *error = where + ": impossible geometry: a die of " + std::to_string(g.blocks) + " blocks x "
                 + std::to_string(g.planes) + " planes cannot hold that many bad blocks";
        return false;
    }
    for (const auto& at : d.nandAt) {
        int c = at.first / 8, e = at.first % 8;
        if (c >= g.maxCH || e >= g.maxCE) {
            *error = where + ": nand_at names a position outside max_ch x max_ce";
            return false;
        }
    }

    if (d.id.empty())
        d.id = "port" + std::to_string(d.portId);
    if (d.serial.empty()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "ZT%04XP%03lld", unsigned(d.socId), static_cast<long long>(d.portId % 1000));
        d.serial = buf;
    }
    if (d.model.empty())
        d.model = "Zentrova NVMe SSD";
    *out = d;
    return true;
}

Bench benchFromJson(const Json& doc, const std::string& path, std::vector<std::string>* messages)
{
    Bench bench;
    bench.path = path;
    auto say = [&](const std::string& m) { messages->push_back(path + ": " + m); };
    if (!doc.isObject()) {
        say("the bench must be a JSON object { ... }; no disks attached");
        return bench;
    }
    ObjectReader top(doc, "bench");
    if (!top.real("time_scale", 0, 1000, &bench.timeScale)) {
        say(top.error() + "; using 1");
        bench.timeScale = 1;
    }
    const Json* timing = nullptr;
    if (top.object("timing", &timing) && timing) {
        ObjectReader t(*timing, "timing");
        Timing tm;
        bool ok = t.real("scan", 0, 3600, &tm.scan) && t.real("download", 0, 3600, &tm.download)
                  && t.real("reenumerate", 0, 3600, &tm.reenumerate) && t.real("power_cycle", 0, 3600, &tm.power_cycle)
                  && t.real("recovery", 0, 3600, &tm.recovery) && t.real("command", 0, 3600, &tm.command)
                  && t.real("read", 0, 3600, &tm.read) && t.real("rdt", 0, 1e7, &tm.rdt) && t.noUnknown();
        if (ok)
            bench.timing = tm;
        else
            say(t.error() + "; using the default timing");
    } else if (!top.error().empty()) {
        say(top.error());
    }
    Json defaults = Json::object();
    if (const Json* d = top.get("defaults")) {
        if (!d->isObject())
            say("\"defaults\" must be an object { ... }; ignored");
        else if (d->find("port_id") || d->find("id"))
            say("\"defaults\" may not hold \"port_id\" or \"id\"; ignored");
        else
            defaults = *d;
    }
    const Json* disks = top.get("disks");
    for (const Json::Member& m : doc.members()) {
        if (m.first != "comment" && m.first != "time_scale" && m.first != "timing" && m.first != "defaults"
            && m.first != "disks")
            say("unknown key \"" + m.first + "\" at the top level; ignored");
    }
    if (!disks) {
        say("the required key \"disks\" is missing; no disks attached");
        return bench;
    }
    if (!disks->isArray()) {
        say("\"disks\" must be a list [ ... ]; no disks attached");
        return bench;
    }
    size_t n = disks->items().size();
    if (n > size_t(kMaxBenchDisks))
        say("the bench lists " + std::to_string(n) + " disks, more than the " + std::to_string(kMaxBenchDisks)
            + " a scan can report; only the first " + std::to_string(kMaxBenchDisks) + " are attached");
    std::set<int64_t> ports;
    std::set<std::string> ids;
    for (size_t i = 0; i < n && i < size_t(kMaxBenchDisks); ++i) {
        std::string where = "disks[" + std::to_string(i) + "]";
        const Json& entry = disks->items()[i];
        DiskDesc desc;
        std::string error;
        if (!entry.isObject()) {
            say(where + ": a disk must be an object { ... }; disk skipped");
            continue;
        }
        if (!diskFromJson(mergeOver(defaults, entry), where, &desc, &error)) {
            say(error + "; disk skipped");
            continue;
        }
        if (!ports.insert(desc.portId).second) {
            say(where + ": port_id " + std::to_string(desc.portId) + " is already used by another disk; disk skipped");
            continue;
        }
        if (!ids.insert(desc.id).second) {
            say(where + ": id \"" + desc.id + "\" is already used by another disk; disk skipped");
            continue;
        }
        bench.disks.push_back(desc);
    }
    return bench;
}

Bench loadBench(const std::string& path, std::vector<std::string>* messages)
{
    std::string text;
    if (!readFile(path, &text)) {
        messages->push_back(path + ": cannot read the bench file; no disks attached");
        Bench b;
        b.path = path;
        return b;
    }
    std::string error;
    Json doc = Json::parse(text, &error);
    if (!error.empty()) {
        messages->push_back(path + ": not valid JSON (" + error + "); no disks attached");
        Bench b;
        b.path = path;
        return b;
    }
    return benchFromJson(doc, path, messages);
}

std::string benchPath(const std::string& fallbackFolder)
{
    const char* env = std::getenv("ZENTROVA_BENCH");
    if (env && *env)
        return env;
    return fallbackFolder + "/bench.json";
}

std::string statePathFor(const std::string& benchPath)
{
    const std::string ext = ".json";
    if (benchPath.size() > ext.size() && benchPath.compare(benchPath.size() - ext.size(), ext.size(), ext) == 0)
        return benchPath.substr(0, benchPath.size() - ext.size()) + ".state.json";
    return benchPath + ".state.json";
}

}  // namespace sim
