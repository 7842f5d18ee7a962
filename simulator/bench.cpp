/*
 * Turns a JSON bench description into the disks the simulator attaches, and finds where the bench
 * and its state files live. benchFromJson merges each disk entry over the bench "defaults", passes
 * it to diskFromJson for validation, and rejects duplicate ports and ids. diskFromJson reads the
 * scalar keys, then the optional sub-objects, and finally checks that the defect counts fit the
 * geometry. The "meant" flag turns some impossible or hostile values into warnings instead of
 * rejecting the disk. Bench-level problems never fail the load: they become messages and skipped
 * disks. benchPath picks the bench file from an environment variable, then an installed station
 * folder, then the fallback folder.
 */
#include "simulator/bench.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "device/middleware_abi.h"
#include "simulator/json.h"
#include "simulator/sim_text.h"
#include "simulator/bench_reader.h"
#include "simulator/smart_fields.h"

namespace sim {

namespace {

// Pairs a preset name with its NAND ID bytes, written as space-separated hex that parseHexBytes
// reads.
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

// Members of defaults that an entry overrides; objects are merged member by member.
Json mergeOver(const Json& defaults, const Json& entry)
{
    // A non-object on either side means the entry wins outright, so a scalar or list in an entry
    // replaces the default instead of merging with it.
    if (!defaults.is_object() || !entry.is_object())
        return entry;
    Json out = defaults;
    for (const auto& m : entry.items()) {
        // Nested objects recurse, so {"rdt":{"defects":5}} over defaults {"rdt":{"duration":10}}
        // keeps both keys.
        const Json* d = member(out, m.key());
        if (d && d->is_object() && m.value().is_object())
            out[m.key()] = mergeOver(*d, m.value());
        else
            out[m.key()] = m.value();
    }
    return out;
}

// Accepts only the whole text "CHn_CEm", in any case and with surrounding blanks. The trailing %c
// makes sscanf return 3 when anything follows, so "CH0_CE1x" is rejected. The callers check the
// number ranges, because a negative number such as "CH-1_CE0" still parses here.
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
    // A preset name is tried first. Otherwise the text must be 6 to 16 hex ID bytes.
    if (nandPreset(text, id))
        return true;
    if (!parseHexBytes(text, id))
        return false;
    return id->size() >= 6 && id->size() <= 16;
}

// Reads the geometry limits, then derives the occupied positions. A "populated" list sets
// channels, ces, cesOf and populated from the positions it names. Without that list, the full
// channels × ces grid is used. An empty object is valid input, so the readers must leave any key
// that is absent at its existing value.
bool readGeometry(const Json& g, bool meant, Geometry* geo, std::string* error, std::vector<std::string>* warnings)
{
    ObjectReader r(g, "geometry");
    // The presence of "channels" and "ces" is recorded before reading, so that a "populated" list
    // only has to agree with the counts the author actually wrote.
    bool explicitCh = member(g, "channels") != nullptr, explicitCe = member(g, "ces") != nullptr;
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
        if (!pop->is_array() || pop->empty()) {
            *error = "geometry: \"populated\" must be a list of positions such as \"CH0_CE1\"";
            return false;
        }
        std::map<int, std::set<int>> byChannel;
        for (const Json& p : *pop) {
            int c, e;
            if (!p.is_string() || !parsePosition(p.get<std::string>(), &c, &e)) {
                *error = "geometry: \"populated\" holds an entry that is not a position such as \"CH0_CE1\"";
                return false;
            }
            if (c < 0 || c >= geo->maxCH || e < 0 || e >= geo->maxCE) {
                *error = "impossible geometry: position " + p.get<std::string>() + " lies outside max_ch x max_ce ("
                         + std::to_string(geo->maxCH) + " x " + std::to_string(geo->maxCE) + ")";
                return false;
            }
            if (!byChannel[c].insert(e).second) {
                *error = "geometry: position " + p.get<std::string>() + " is listed twice";
                return false;
            }
        }
        // byChannel is never empty here: the list was non-empty and every entry was inserted or
        // caused a return. The chip-enable count becomes the largest per channel. For example,
        // CH0_CE0, CH0_CE1 and CH1_CE0 give {0:{0,1}, 1:{0}}, which is uneven, so ces is 2.
        size_t perChannel = byChannel.begin()->second.size();
        bool uneven = false;
        for (const auto& ch : byChannel) {
            uneven = uneven || ch.second.size() != perChannel;
            perChannel = std::max(perChannel, ch.second.size());
        }
        if (uneven) {
            std::string what = "uneven chip-enable counts: the populated channels do not all have the same number "
                               "of chip enables";
            if (!meant) {
                *error = "impossible geometry: " + what + " (mark the disk \"meant\": true to describe such a disk)";
                return false;
            }
            warnings->push_back(what + " (meant)");
        }
        // The count is of distinct channels, not their indices. Populated CH2 and CH5 give 2
        // channels.
        int channels = int(byChannel.size()), ces = int(perChannel);
        if ((explicitCh && channels != geo->channels) || (explicitCe && ces != geo->ces)) {
            *error = "impossible geometry: \"populated\" gives " + std::to_string(channels) + " channels of "
                     + std::to_string(ces) + " chip enables, which differs from \"channels\"/\"ces\"";
            return false;
        }
        geo->channels = channels;
        geo->ces = ces;
        // cesOf follows the map's channel order, and populated lists positions by channel and then
        // by chip enable, both ascending. For the uneven example, cesOf is [2,1].
        geo->cesOf.clear();
        for (const auto& ch : byChannel) {
            geo->cesOf.push_back(int(ch.second.size()));
            for (int e : ch.second)
                geo->populated.emplace_back(ch.first, e);
        }
    } else {
        if (geo->channels > geo->maxCH || geo->ces > geo->maxCE) {
            *error = "impossible geometry: " + std::to_string(geo->channels) + " channels of "
                     + std::to_string(geo->ces) + " chip enables do not fit max_ch x max_ce ("
                     + std::to_string(geo->maxCH) + " x " + std::to_string(geo->maxCE) + ")";
            return false;
        }
        // Without a list, every channel gets the same count, starting from CH0_CE0.
        geo->cesOf.assign(size_t(geo->channels), geo->ces);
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

bool diskFromJson(const Json& disk, const std::string& where, DiskDesc* out, std::string* error,
                  std::vector<std::string>* warnings)
{
    // Callers may pass null for warnings. A local vector then absorbs them, so later code can
    // always push to the pointer.
    std::vector<std::string> ignoredWarnings;
    if (!warnings)
        warnings = &ignoredWarnings;
    if (!disk.is_object()) {
        *error = where + ": a disk must be an object { ... }";
        return false;
    }
    ObjectReader r(disk, where);
    DiskDesc d;
    // "port_id" is checked for presence first because it is the one required key. It also feeds
    // the default id and serial below.
    if (!member(disk, "port_id")) {
        *error = where + ": the required key \"port_id\" is missing";
        return false;
    }
    bool ok = r.integer("port_id", int64_t(0), int64_t(0x7FFFFFFF), &d.portId) && r.text("id", &d.id);
    std::string s;
    if (ok)
        ok = r.text("cmd_type", &s);
    // An empty or absent cmd_type keeps the DiskDesc default. The same applies to fw_base below.
    if (ok && !s.empty() && !parseCmdType(s, &d.cmdType))
        ok = r.fail("cmd_type", "must be \"USB_ASM\", \"USB_JMI\" or \"NVM\"");
    if (ok) {
        if (const Json* soc = r.get("soc")) {
            // "soc" can be a number from 1 to 0xFFFF, used as is, or a string that parseSoc
            // resolves.
            if (isInteger(*soc) && asInteger(*soc) > 0 && asInteger(*soc) <= 0xFFFF)
                d.socId = int(asInteger(*soc));
            else if (!soc->is_string() || !parseSoc(soc->get<std::string>(), &d.socId))
                ok = r.fail("soc", "must be \"0x7110\", \"0x7120\", \"0x7130\" or a project name");
        }
    }
    s.clear();
    if (ok)
        ok = r.text("fw_base", &s);
    if (ok && !s.empty() && !parseFwBase(s, &d.fwBase))
        ok = r.fail("fw_base", "must be \"ROM\", \"PROGRAMMER\", \"RDT\" or \"FTK\"");
    if (ok) {
        if (const Json* m = r.get("meant")) {
            if (!m->is_boolean())
                ok = r.fail("meant", "must be true or false");
            else
                d.meant = m->get<bool>();
        }
    }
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
    // The range check above lets 513 to 4095 through, so this narrows sector_size to the two sizes
    // that are accepted.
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
        for (const auto& m : sub->items()) {
            int c, e;
            std::vector<uint8_t> id;
            // Channel and chip-enable indices are limited to 0 to 7 so they can pack as c * 8 + e.
            // For example, CH1_CE3 is stored as 11. The position is checked against max_ch and
            // max_ce only after the geometry has been read.
            if (!parsePosition(m.key(), &c, &e) || c < 0 || e < 0 || c > 7 || e > 7 || !m.value().is_string()
                || !nandBytes(m.value().get<std::string>(), &id)) {
                *error = where + ": \"nand_at\" must map positions such as \"CH1_CE0\" to part names or ID bytes";
                return false;
            }
            d.nandAt.emplace_back(c * 8 + e, id);
        }
    }
    if (!section("geometry", &sub))
        return false;
    std::vector<std::string> odd;  // oddities the description means, named with the disk
    // A missing geometry object still runs readGeometry on an empty object, so the derived fields
    // are always filled.
    if (!readGeometry(sub ? *sub : Json::object(), d.meant, &d.geometry, error, &odd)) {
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
        // Outcome and result accept "pass" or "fail" in any case. Leaving them empty keeps the
        // defaults.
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
        std::string result, type;
        bool good = rr.text("result", &result) && rr.integer("failures", 0, 100, &d.ddr.failures)
                    && rr.text("type", &type) && rr.integer("lanes", 0, 255, &d.ddr.lanes);
        if (good && !result.empty()) {
            if (lower(result) == "fail")
                d.ddr.fail = true;
            else if (lower(result) != "pass")
                good = rr.fail("result", "must be \"pass\" or \"fail\"");
        }
        if (good && !type.empty()) {
            if (upper(type) == "DDR4")
                d.ddr.type = 0;
            else if (upper(type) == "LPDDR4")
                d.ddr.type = 1;
            else
                good = rr.fail("type", "must be \"DDR4\" or \"LPDDR4\"");
        }
        if (good) {
            if (const Json* p = rr.get("present")) {
                if (!p->is_boolean())
                    good = rr.fail("present", "must be true or false");
                else
                    d.ddr.present = p->get<bool>() ? 1 : 0;
            }
        }
        // Lanes are checked after a successful read. The default value also goes through this
        // check, so a ddr object without "lanes" depends on what that default is.
        if (good && (d.ddr.lanes < 1 || d.ddr.lanes > 8)) {
            if (!d.meant)
                good = rr.fail("lanes", "must be between 1 and 8 (mark the disk \"meant\": true for another count)");
            else
                odd.push_back("ddr.lanes " + std::to_string(d.ddr.lanes) + " outside 1 to 8 (meant)");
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
        for (const auto& m : sub->items()) {
            if (!smartFieldKnown(m.key())) {
                *error = where + ": smart: unknown health-log field \"" + m.key() + "\"";
                return false;
            }
            if (!isInteger(m.value())) {
                *error = where + ": smart: \"" + m.key() + "\" must be a whole number";
                return false;
            }
            d.smart.emplace_back(m.key(), asInteger(m.value()));
        }
    }
    if (!section("mpinfo", &sub))
        return false;
    // mpinfo fields go through readMpFields. Their values are checked against kBounds only after
    // all keys are read.
    if (sub && !readMpFields(*sub, where + ": mpinfo", &d.mpinfo, error))
        return false;
    // ok is always true here, because any earlier failure already returned. The remaining
    // top-level keys are read after the sub-objects.
    if (ok) {
        if (const Json* types = r.get("grown_types")) {
            bool good = types->is_array();
            if (good)
                for (const Json& t : *types)
                    good = good && isInteger(t) && asInteger(t) >= INT32_MIN && asInteger(t) <= INT32_MAX;
            if (!good)
                ok = r.fail("grown_types", "must be a list of whole numbers such as [0, 242, 999]");
            else
                for (const Json& t : *types)
                    d.grownTypes.push_back(int(asInteger(t)));
        }
    }
    ok = ok && r.integer("grown_origin_spbid", INT32_MIN, INT32_MAX, &d.grownOriginSpb);
    // grown_count is read only when present. -1 is treated as unset by the bound check below.
    if (ok && member(disk, "grown_count")) {
        int64_t n = 0;
        ok = r.integer("grown_count", int64_t(INT32_MIN), int64_t(INT32_MAX), &n);
        d.grownCount = int(n);
    }
    if (ok) {
        if (const Json* faults = r.get("faults")) {
            if (!faults->is_array()) {
                ok = r.fail("faults", "must be a list [ ... ]");
            } else {
                for (size_t i = 0; i < faults->size(); ++i) {
                    Fault f;
                    std::string ferr;
                    // The first malformed fault rejects the disk, and the message gives its index.
                    if (!faultFromJson((*faults)[i], &f, &ferr)) {
                        *error = where + ": faults[" + std::to_string(i) + "]: " + ferr;
                        return false;
                    }
                    d.faults.push_back(f);
                }
            }
        }
    }
    // Unknown keys are checked last, after every known key has been read through r, so the check
    // only fires on keys nothing else consumed.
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
    // The factory count gets a quarter more on top. For example, 20 per die allows 25. With 2
    // channels, 4 chip enables and 1 LUN, that is 8 dies, giving 200 entries, plus 4 SRB and 10
    // RDT blocks, which is 214 entries to compare against defect_list_size.
    int factoryMaxPerDie = d.factoryBadPerDie + d.factoryBadPerDie / 4;
    int64_t listNeed = int64_t(dies) * factoryMaxPerDie + d.srbBlocks + d.rdt.defects;
    if (listNeed > d.defectListSize) {
        std::string what = std::to_string(listNeed) + " defect-list entries (factory, SRB and RDT) do not fit "
                           "defect_list_size " + std::to_string(d.defectListSize);
        if (!d.meant) {
            *error = where + ": impossible geometry: " + what + " (mark the disk \"meant\": true to describe such a disk)";
            return false;
        }
        odd.push_back("defect list overflow: " + what + " (meant)");
    }
    // Counts the views refuse: a broken disk may report them.
    // Counts the views refuse or bound: a broken disk may report them.
    struct Bound {
        const char* name;
        int64_t lo, hi;
    };
    // Each bound is matched to an mpinfo field by the offset that mpFieldNamed gives for its name,
    // not by key text.
    static const Bound kBounds[] = {{"chcnts", 1, 16}, {"cecnts", 1, 16}, {"luncnts", 1, 16}, {"maxCH", 1, 8},
                                    {"maxCE", 1, 8}, {"ddr_failed_cnt", 0, 100}};
    // When the disk is not "meant", this sets the error and returns false, which makes the caller
    // reject the disk. Otherwise it records a warning and returns true.
    auto hostile = [&](const std::string& what) {
        if (!d.meant) {
            *error = where + ": hostile count: " + what + " (mark the disk \"meant\": true to describe such a disk)";
            return false;
        }
        odd.push_back("hostile count: " + what + " (meant)");
        return true;
    };
    for (const MpField& f : d.mpinfo) {
        for (const Bound& b : kBounds) {
            MpField known;
            if (mpFieldNamed(b.name, &known) && known.offset == f.offset && (f.value < b.lo || f.value > b.hi)
                && !hostile(std::string("mpinfo.") + b.name + " " + std::to_string(f.value) + " outside "
                            + std::to_string(b.lo) + " to " + std::to_string(b.hi)))
                return false;
        }
    }
    if (d.grownCount != -1 && (d.grownCount < 0 || d.grownCount > MPGROWNDEFECT_MAX)
        && !hostile("grown_count " + std::to_string(d.grownCount) + " outside 0 to " + std::to_string(MPGROWNDEFECT_MAX)))
        return false;
    // The collected warnings are published here, before the per-die check below. A disk rejected
    // there may therefore already have added them.
    for (const std::string& w : odd)
        warnings->push_back(where + ": " + w);
    // This check has no "meant" escape. The per-die bad blocks must stay below half of blocks ×
    // planes. For example, 1024 blocks and 2 planes allow at most 1023.
    if (int64_t(factoryMaxPerDie) + d.rdt.defects + d.srbBlocks >= int64_t(g.blocks) * g.planes / 2) {
        *error = where + ": impossible geometry: a die of " + std::to_string(g.blocks) + " blocks x "
                 + std::to_string(g.planes) + " planes cannot hold that many bad blocks";
        return false;
    }
    for (const auto& at : d.nandAt) {
        // This unpacks the c * 8 + e index. For example, 11 becomes CH1_CE3.
        int c = at.first / 8, e = at.first % 8;
        if (c >= g.maxCH || e >= g.maxCE) {
            *error = where + ": nand_at names a position outside max_ch x max_ce";
            return false;
        }
    }

    // Defaults are filled last, so they use the final portId and socId.
    if (d.id.empty())
        d.id = "port" + std::to_string(d.portId);
    if (d.serial.empty()) {
        char buf[40];
        // socId 0x7120 with port 1003 gives "ZT7120P003": four hex digits, then the port modulo
        // 1000 padded to three.
        std::snprintf(buf, sizeof buf, "ZT%04XP%03lld", unsigned(d.socId), static_cast<long long>(d.portId % 1000));
        d.serial = buf;
    }
    if (d.model.empty())
        d.model = "Zentrova NVMe SSD";
    *out = d;
    return true;
}

// This never fails. Every problem becomes a message prefixed with the path, and the bench keeps
// whatever disks were accepted.
Bench benchFromJson(const Json& doc, const std::string& path, std::vector<std::string>* messages)
{
    Bench bench;
    bench.path = path;
    auto say = [&](const std::string& m) { messages->push_back(path + ": " + m); };
    if (!doc.is_object()) {
        say("the bench must be a JSON object { ... }; no disks attached");
        return bench;
    }
    ObjectReader top(doc, "bench");
    // A bad time_scale falls back to 1 instead of dropping the bench.
    if (!top.real("time_scale", 0, 1000, &bench.timeScale)) {
        say(top.error() + "; using 1");
        bench.timeScale = 1;
    }
    const Json* timing = nullptr;
    if (top.object("timing", &timing) && timing) {
        ObjectReader t(*timing, "timing");
        Timing tm;
        // Timing is all or nothing: one bad or unknown key keeps the whole default timing.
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
        if (!d->is_object())
            say("\"defaults\" must be an object { ... }; ignored");
        else if (member(*d, "port_id") || member(*d, "id"))
            say("\"defaults\" may not hold \"port_id\" or \"id\"; ignored");
        else
            defaults = *d;
    }
    const Json* disks = top.get("disks");
    // Unknown top-level keys only produce a message. "comment" is accepted and ignored.
    for (const auto& m : doc.items()) {
        if (m.key() != "comment" && m.key() != "time_scale" && m.key() != "timing" && m.key() != "defaults"
            && m.key() != "disks")
            say("unknown key \"" + m.key() + "\" at the top level; ignored");
    }
    if (!disks) {
        say("the required key \"disks\" is missing; no disks attached");
        return bench;
    }
    if (!disks->is_array()) {
        say("\"disks\" must be a list [ ... ]; no disks attached");
        return bench;
    }
    size_t n = disks->size();
    if (n > size_t(kMaxBenchDisks))
        say("the bench lists " + std::to_string(n) + " disks, more than the " + std::to_string(kMaxBenchDisks)
            + " a scan can report; only the first " + std::to_string(kMaxBenchDisks) + " are attached");
    std::set<int64_t> ports;
    std::set<std::string> ids;
    // Entries past kMaxBenchDisks are never read, so their errors are not reported.
    for (size_t i = 0; i < n && i < size_t(kMaxBenchDisks); ++i) {
        std::string where = "disks[" + std::to_string(i) + "]";
        const Json& entry = (*disks)[i];
        DiskDesc desc;
        std::string error;
        // A non-object entry is caught before merging, because mergeOver would otherwise return it
        // unchanged.
        if (!entry.is_object()) {
            say(where + ": a disk must be an object { ... }; disk skipped");
            continue;
        }
        std::vector<std::string> odd;
        if (!diskFromJson(mergeOver(defaults, entry), where, &desc, &error, &odd)) {
            say(error + "; disk skipped");
            continue;
        }
        // The first disk to claim a port or id keeps it. Later claimants are skipped, and their
        // warnings are dropped with them.
        if (!ports.insert(desc.portId).second) {
            say(where + ": port_id " + std::to_string(desc.portId) + " is already used by another disk; disk skipped");
            continue;
        }
        if (!ids.insert(desc.id).second) {
            say(where + ": id \"" + desc.id + "\" is already used by another disk; disk skipped");
            continue;
        }
        for (const std::string& w : odd)
            bench.warnings.push_back(path + ": " + w);
        bench.disks.push_back(desc);
    }
    return bench;
}

Bench loadBench(const std::string& path, std::vector<std::string>* messages)
{
    std::string text;
    // Read and parse failures still return a bench carrying the path, with no disks.
    if (!readFile(path, &text)) {
        messages->push_back(path + ": cannot read the bench file; no disks attached");
        Bench b;
        b.path = path;
        return b;
    }
    std::string error;
    Json doc = parseJson(text, &error);
    if (!error.empty()) {
        messages->push_back(path + ": not valid JSON (" + error + "); no disks attached");
        Bench b;
        b.path = path;
        return b;
    }
    return benchFromJson(doc, path, messages);
}

namespace {

std::string trimmed(const std::string& text)
{
    // Trims only spaces, tabs and carriage returns. An all-blank line becomes empty.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The [Layout] values of an installed station folder's Resource/layout.ini (the station's own
// INI dialect, keys in lower case).
std::map<std::string, std::string> installedLayout(const std::string& resourceFolder)
{
    std::map<std::string, std::string> values;
    std::string text;
    if (!readFile(resourceFolder + "/layout.ini", &text))
        return values;
    bool inLayout = false;
    size_t at = 0;
    // The <= keeps a last line that has no newline. A trailing newline adds one empty pass, which
    // matches nothing.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line[0] == '[') {
            // Section names must match "[Layout]" exactly, with the same case. Any other header
            // ends the Layout section.
            inLayout = line == "[Layout]";
            continue;
        }
        const size_t eq = line.find('=');
        // Lines without '=' are skipped. A repeated key keeps its last value.
        if (inLayout && eq != std::string::npos)
            values[trimmed(line.substr(0, eq))] = trimmed(line.substr(eq + 1));
    }
    return values;
}

// An installed station folder is read-only: its bench lives in the station's data folder (under
// the root the folder was installed in) and starts as the bench shipped beside the library.
std::string installedBench(const std::string& resourceFolder)
{
    const auto layout = installedLayout(resourceFolder);
    const auto data = layout.find("data_folder");
    // A missing, empty or relative data_folder means the folder is not an installed station, so
    // the caller falls back.
    if (data == layout.end() || data->second.empty() || data->second[0] != '/')
        return std::string();
    const std::string station = resourceFolder.substr(0, resourceFolder.rfind('/'));
    std::string root;
    const auto as = layout.find("installed_as");
    // When the station folder ends with installed_as, that suffix is stripped to find the install
    // root. For example, station "/r/st" with installed_as "/st" gives root "/r", and data_folder
    // "/d" then gives "/r/d/bench.json". A one-character installed_as is ignored.
    if (as != layout.end() && as->second.size() > 1 && station.size() >= as->second.size() &&
        station.compare(station.size() - as->second.size(), as->second.size(), as->second) == 0)
        root = station.substr(0, station.size() - as->second.size());
    const std::string bench = root + data->second + "/bench.json";
    std::string text;
    // The shipped bench is copied only when none exists yet, so edits to the installed copy
    // survive. Copy failures are ignored, and the path is returned either way.
    if (!readFile(bench, &text) && readFile(resourceFolder + "/bench.json", &text)) {
        std::error_code ignored;
        std::filesystem::create_directories(root + data->second, ignored);
        writeFileAtomic(bench, text);
    }
    return bench;
}

}  // namespace

std::string benchPath(const std::string& fallbackFolder)
{
    // A non-empty environment variable overrides everything. An empty one is treated as unset.
    const char* env = std::getenv("ZENTROVA_BENCH");
    if (env && *env)
        return env;
    const std::string installed = installedBench(fallbackFolder);
    if (!installed.empty())
        return installed;
    return fallbackFolder + "/bench.json";
}

std::string statePathFor(const std::string& benchPath)
{
    const std::string ext = ".json";
    // "a/b.json" becomes "a/b.state.json". Any other name, including a bare ".json", simply gets
    // ".state.json" appended.
    if (benchPath.size() > ext.size() && benchPath.compare(benchPath.size() - ext.size(), ext.size(), ext) == 0)
        return benchPath.substr(0, benchPath.size() - ext.size()) + ".state.json";
    return benchPath + ".state.json";
}

}  // namespace sim
