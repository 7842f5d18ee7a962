// Faults of the bench: the operations they name, the production-information members they set,
// and the reading of one fault.
#include <cstddef>

#include "device/middleware_abi.h"
#include "simulator/bench.h"
#include "simulator/bench_reader.h"

namespace sim {

namespace {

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


#define ZENTROVA_MPFIELD(name) {#name, int(offsetof(MIDMPINFO, name)), int(sizeof(MIDMPINFO::name))}
struct MpFieldInfo {
    const char* name;
    int offset;
    int size;
};
// The scalar members of the production information a bench may set.
const MpFieldInfo kMpFields[] = {
    ZENTROVA_MPFIELD(signature), ZENTROVA_MPFIELD(aging_loop_init), ZENTROVA_MPFIELD(aging_ecc_threshold),
    ZENTROVA_MPFIELD(overall_BadTH), ZENTROVA_MPFIELD(disk_sizeTH), ZENTROVA_MPFIELD(overall_maxBad),
    ZENTROVA_MPFIELD(aging_time), ZENTROVA_MPFIELD(maxdefectsperdie), ZENTROVA_MPFIELD(tldfcnt),
    ZENTROVA_MPFIELD(spbcnts), ZENTROVA_MPFIELD(pgcnts), ZENTROVA_MPFIELD(opencarderrcode),
    ZENTROVA_MPFIELD(opencardstage), ZENTROVA_MPFIELD(aging_err_code), ZENTROVA_MPFIELD(chcnts),
    ZENTROVA_MPFIELD(cecnts), ZENTROVA_MPFIELD(luncnts), ZENTROVA_MPFIELD(plncnts),
    ZENTROVA_MPFIELD(fullcap_ssdsize), ZENTROVA_MPFIELD(maxCH), ZENTROVA_MPFIELD(maxCE),
    ZENTROVA_MPFIELD(max_soc_temperature), ZENTROVA_MPFIELD(max_nand_temperature), ZENTROVA_MPFIELD(flags),
    ZENTROVA_MPFIELD(RDTstages), ZENTROVA_MPFIELD(factorybbc), ZENTROVA_MPFIELD(srbusedbc),
    ZENTROVA_MPFIELD(rdtfoundbc), ZENTROVA_MPFIELD(maxbblistc), ZENTROVA_MPFIELD(curmaxbblistc),
    ZENTROVA_MPFIELD(nandnffreqin), ZENTROVA_MPFIELD(cpuclkfreqin), ZENTROVA_MPFIELD(nanddllnowind),
    ZENTROVA_MPFIELD(performance_check), ZENTROVA_MPFIELD(existchmap), ZENTROVA_MPFIELD(SLCLOOP),
    ZENTROVA_MPFIELD(SLCECC), ZENTROVA_MPFIELD(ddr_result), ZENTROVA_MPFIELD(ddr_failed_cnt),
    ZENTROVA_MPFIELD(ddrcfg_type), ZENTROVA_MPFIELD(ddrcfg_speed), ZENTROVA_MPFIELD(ddrcfg_cs),
    ZENTROVA_MPFIELD(ddrcfg_bank), ZENTROVA_MPFIELD(ddrcfg_bank_gp), ZENTROVA_MPFIELD(ddrcfg_row),
    ZENTROVA_MPFIELD(ddrcfg_col), ZENTROVA_MPFIELD(ddrcfg_bus_width), ZENTROVA_MPFIELD(ddrcfg_size),
    ZENTROVA_MPFIELD(ddr_train_num_byte),
};
#undef ZENTROVA_MPFIELD

}  // namespace

// Reads each member of obj except "comment" into an MpField and appends it to *out in the object's
// order. It stops at the first unknown name or bad value and sets *error; fields read before that
// stay appended.
bool readMpFields(const Json& obj, const std::string& where, std::vector<MpField>* out, std::string* error)
{
    for (const auto& m : obj.items()) {
        if (m.key() == "comment")
            continue;
        MpField f;
        if (!mpFieldNamed(m.key(), &f)) {
            *error = where + ": unknown production-information member \"" + m.key() + "\"";
            return false;
        }
        // This is the largest value the member's width holds: size 1 gives 255 and size 2 gives
        // 65535. A size of 4 or more is capped at 0xFFFFFFFF, so the shift never reaches 64 bits.
        int64_t hi = f.size >= 4 ? int64_t(0xFFFFFFFF) : (int64_t(1) << (8 * f.size)) - 1;
        // Negative and non-whole values are refused, and so is anything above hi. For example, 300
        // given for a one-byte member is over 255 and fails.
        if (!isInteger(m.value()) || asInteger(m.value()) < 0 || asInteger(m.value()) > hi) {
            *error = where + ": \"" + m.key() + "\" must be a whole number from 0 to " + std::to_string(hi);
            return false;
        }
        f.value = asInteger(m.value());
        out->push_back(f);
    }
    return true;
}

// Reads the members of one JSON object, remembering which were used, so that unknown members

bool mpFieldNamed(const std::string& name, MpField* field)
{
    // Linear search over kMpFields with an exact, case-sensitive match. Only offset and size are
    // filled in; field->value is left as the caller had it.
    for (const MpFieldInfo& f : kMpFields) {
        if (name == f.name) {
            field->offset = f.offset;
            field->size = f.size;
            return true;
        }
    }
    return false;
}

// Names come back in table order, one for each entry of kMpFields.
std::vector<std::string> mpFieldNames()
{
    std::vector<std::string> names;
    for (const MpFieldInfo& f : kMpFields)
        names.push_back(f.name);
    return names;
}


const std::vector<std::string>& faultOperations()
{
    // Built once, on the first call, from kOperations. The returned reference stays valid for the
    // rest of the program.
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
    // Surrounding space is trimmed and an upper-case "MID_" prefix is dropped. The rest is matched
    // case-insensitively and the table's spelling is returned, so " MID_updatefw " gives
    // "UpdateFW". A lower-case "mid_" prefix is kept, so that name does not match.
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
    if (!fault.is_object()) {
        *error = "a fault must be an object { ... }";
        return false;
    }
    // Every r.get marks its key as used. The final noUnknown therefore reports only the members
    // that no branch asked for, and those depend on the fault's kind.
    ObjectReader r(fault, "fault");
    Fault f;
    const Json* fail = r.get("fail");
    const Json* mp = r.get("mpinfo");
    const Json* stay = r.get("stay_rom");
    const Json* vanish = r.get("vanish");
    const Json* size = r.get("report_size");
    const Json* version = r.get("report_fw_version");
    const Json* rename = r.get("rename");
    const Json* comeBack = r.get("come_back_as");
    // The !! turns each pointer into 0 or 1, so kinds counts the kind keys present. For example,
    // {"fail": ..., "vanish": ...} counts 2 and is refused, and so is an object with none of them.
    int kinds = !!fail + !!mp + !!stay + !!vanish + !!size + !!version + !!rename + !!comeBack;
    if (kinds != 1) {
        *error = "a fault must hold exactly one of \"fail\", \"mpinfo\", \"stay_rom\", \"vanish\", "
                 "\"rename\", \"come_back_as\", \"report_size\", \"report_fw_version\"";
        return false;
    }
    // "when" is optional; when it is absent, f.when keeps 0, meaning every call. "once" gives 1,
    // and a number n from 1 to 1000000 makes only the n-th call trigger.
    auto readWhen = [&]() -> bool {
        const Json* w = r.get("when");
        if (!w)
            return true;
        if (w->is_string() && lower(w->get<std::string>()) == "always")
            f.when = 0;
        else if (w->is_string() && lower(w->get<std::string>()) == "once")
            f.when = 1;
        else if (isInteger(*w) && asInteger(*w) >= 1 && asInteger(*w) <= 1000000)
            f.when = int(asInteger(*w));
        else
            return r.fail("when", "must be \"always\", \"once\" or the number of the call that fails (1, 2, ...)");
        return true;
    };
    // A non-string image becomes empty, which fails the name check, so it is refused. "any" is
    // stored as empty, and an empty image matches any image.
    auto readImage = [&](const Json* v, const char* key) -> bool {
        if (!v)
            return true;
        std::string img = v->is_string() ? lower(v->get<std::string>()) : std::string();
        if (img == "any")
            img.clear();
        else if (img != "programmer" && img != "rdt" && img != "ftk")
            return r.fail(key, "must be \"programmer\", \"rdt\", \"ftk\" or \"any\"");
        f.image = img;
        return true;
    };
    // "base" is optional; without it f.base stays -1. parseFwBase turns the name into the firmware
    // base value.
    auto readBase = [&]() -> bool {
        const Json* b = r.get("base");
        if (b && (!b->is_string() || !parseFwBase(b->get<std::string>(), &f.base)))
            return r.fail("base", "must be \"ROM\", \"PROGRAMMER\", \"RDT\" or \"FTK\"");
        return true;
    };
    bool ok = true;
    // For come_back_as the base is the value of the kind key itself and is required. "image" is an
    // optional filter on top of it.
    if (comeBack) {
        f.kind = Fault::ComeBackAs;
        if (!comeBack->is_string() || !parseFwBase(comeBack->get<std::string>(), &f.base)) {
            *error = "fault: \"come_back_as\" must be \"ROM\", \"PROGRAMMER\", \"RDT\" or \"FTK\"";
            return false;
        }
        ok = readImage(r.get("image"), "image");
    } else if (rename) {
        // Only the operations after which a disk re-enumerates can bring it back under a new name.
        f.kind = Fault::Rename;
        // A non-string value or an unknown operation becomes empty text, which the check below
        // refuses.
        f.op = rename->is_string() ? canonicalOperation(rename->get<std::string>()) : std::string();
        if (f.op != "UpdateFW" && f.op != "PowerCtrl" && f.op != "ToRecoveryMode") {
            *error = "fault: \"rename\" must name UpdateFW, PowerCtrl or ToRecoveryMode";
            return false;
        }
        ok = readWhen();
        if (ok && f.op == "UpdateFW")
            ok = readImage(r.get("image"), "image");
    } else if (fail || vanish) {
        // Fail and vanish faults share this parsing and differ only in kind and in whether
        // "status" is read.
        const Json* opv = fail ? fail : vanish;
        f.kind = fail ? Fault::Fail : Fault::Vanish;
        f.op = opv->is_string() ? canonicalOperation(opv->get<std::string>()) : std::string();
        if (f.op.empty()) {
            std::string names;
            for (const std::string& n : faultOperations())
                names += (names.empty() ? "" : ", ") + n;
            *error = std::string("fault: \"") + (fail ? "fail" : "vanish") + "\" must name an operation: " + names;
            return false;
        }
        // Each fault starts from its operation's default status, so {"fail": "UpdateFW"} without
        // "status" returns MID_DOWNLOAD.
        for (const OpInfo& op : kOperations)
            if (f.op == op.name)
                f.status = op.defaultStatus;
        if (fail) {
            // The status may be a name that parseStatus reads or a number from 0 to 0xFFFF. A
            // vanish fault never asks for "status", so giving one there is reported as an unknown
            // key.
            if (const Json* st = r.get("status")) {
                bool read = false;
                if (st->is_string())
                    read = parseStatus(st->get<std::string>(), &f.status);
                else if (isInteger(*st) && asInteger(*st) >= 0 && asInteger(*st) <= 0xFFFF) {
                    f.status = int32_t(asInteger(*st));
                    read = true;
                }
                if (!read)
                    ok = r.fail("status", "must be a status name such as \"MID_DOWNLOAD\" or a number such as \"0x3003\"");
            }
        }
        // The && skips readWhen after a bad status, so the first recorded problem stays the one
        // reported.
        ok = ok && readWhen();
        // Only UpdateFW faults filter by image. For any other operation "image" is never read, so
        // noUnknown names it as unknown.
        if (ok && f.op == "UpdateFW")
            ok = readImage(r.get("image"), "image");
    } else if (mp) {
        f.kind = Fault::MpInfo;
        if (!mp->is_object()) {
            *error = "fault: \"mpinfo\" must be an object such as {\"opencarderrcode\": 68, \"aging_err_code\": 6}";
            return false;
        }
        // readMpFields writes its own *error, which names "fault: mpinfo" as the place.
        if (!readMpFields(*mp, "fault: mpinfo", &f.fields, error))
            return false;
        ok = readBase();
    } else if (stay) {
        f.kind = Fault::StayRom;
        // true stays_rom for any image (f.image stays empty) and false is refused. Any other value
        // is read as an image kind.
        if (stay->is_boolean()) {
            if (!stay->get<bool>()) {
                *error = "fault: \"stay_rom\" must be true or an image kind";
                return false;
            }
        } else {
            ok = readImage(stay, "stay_rom");
        }
    } else if (size) {
        f.kind = Fault::ReportSize;
        // The reported size must be a whole number of GB from 0 to 1000000.
        if (!isInteger(*size) || asInteger(*size) < 0 || asInteger(*size) > 1000000)
            ok = r.fail("report_size", "must be a size in GB");
        else
            f.reportSize = int(asInteger(*size));
        ok = ok && readBase();
    } else {
        f.kind = Fault::ReportFwVersion;
        if (!version->is_string())
            ok = r.fail("report_fw_version", "must be a text");
        else
            f.reportFwVersion = version->get<std::string>();
        ok = ok && readBase();
    }
    // noUnknown runs only after every member read well, so a bad value is reported before a stray
    // key.
    if (ok)
        ok = r.noUnknown();
    // r.error() holds the first problem recorded, whether by r.fail or by noUnknown.
    if (!ok) {
        *error = r.error();
        return false;
    }
    // The key is the fault's JSON text without "comment", so two faults that differ only in their
    // comment share one call counter.
    Json canonical = fault;
    canonical.erase("comment");
    f.key = canonical.dump();
    *out = f;
    return true;
}


}  // namespace sim
