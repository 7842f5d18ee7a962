// Reading bench objects member by member: each read checks the member's type and range and
// remembers it, so unknown members can be named afterwards; the first problem is kept as a
// sentence naming the place and the member.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "simulator/bench.h"
#include "simulator/json.h"
#include "simulator/sim_text.h"

namespace sim {

// can be named afterwards.
class ObjectReader {
public:
    // Only a reference to obj is kept, so obj must outlive the reader.
    ObjectReader(const Json& obj, std::string where) : obj_(obj), where_(std::move(where)) {}

    // The key is recorded as used even when it is absent, so noUnknown never reports it. The
    // return is null when obj has no such member.
    const Json* get(const char* key)
    {
        used_.insert(key);
        return member(obj_, key);
    }

    // An absent member succeeds and leaves *out unchanged, so callers preset their defaults there.
    // A JSON integer or a text that parseInt reads is accepted, so "12" works like 12. Both bounds
    // are inclusive.
    bool integer(const char* key, int64_t lo, int64_t hi, int64_t* out)
    {
        const Json* v = get(key);
        if (!v)
            return true;
        int64_t n;
        if (isInteger(*v)) {
            n = asInteger(*v);
        } else if (v->is_string() && parseInt(v->get<std::string>(), &n)) {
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
        // v is seeded with *out, so an absent member keeps the caller's default through the
        // narrowing to int.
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
        // Unlike integer, text is not accepted here; only a finite JSON number passes.
        if (!isFiniteNumber(*v))
            return fail(key, "must be a finite number");
        if (v->get<double>() < lo || v->get<double>() > hi)
            return fail(key, "must be between " + fmt(lo) + " and " + fmt(hi));
        *out = v->get<double>();
        return true;
    }

    bool text(const char* key, std::string* out)
    {
        const Json* v = get(key);
        if (!v)
            return true;
        if (!v->is_string())
            return fail(key, "must be a text in double quotes");
        *out = v->get<std::string>();
        return true;
    }

    // A hexadecimal number written as a text ("1F3A", "0x1F3A") or a plain number.
    bool hexNumber(const char* key, uint32_t* out)
    {
        // A JSON integer is taken as it is, but a text is parsed in hexadecimal mode. So the
        // number 10 means ten while the text "10" means sixteen.
        const Json* v = get(key);
        if (!v)
            return true;
        int64_t n;
        if (isInteger(*v))
            n = asInteger(*v);
        else if (!v->is_string() || !parseInt(v->get<std::string>(), &n, true))
            return fail(key, "must be a hexadecimal number from 0 to FFFFFFFF such as \"1F3A\"");
        if (n < 0 || n > 0xFFFFFFFFll)
            return fail(key, "must be a hexadecimal number from 0 to FFFFFFFF such as \"1F3A\"");
        *out = uint32_t(n);
        return true;
    }

    bool object(const char* key, const Json** out)
    {
        // *out is cleared first, so an absent member comes back as null with success.
        const Json* v = get(key);
        *out = nullptr;
        if (!v)
            return true;
        if (!v->is_object())
            return fail(key, "must be an object { ... }");
        *out = v;
        return true;
    }

    // Names the first member that nobody asked for.
    bool noUnknown()
    {
        // "comment" is allowed anywhere, and only the first member nobody asked for is named.
        for (const auto& m : obj_.items()) {
            if (m.key() == "comment")
                continue;
            if (!used_.count(m.key())) {
                error_ = where_ + ": unknown key \"" + m.key() + "\"";
                return false;
            }
        }
        return true;
    }

    // Only the first problem is kept; later calls still return false but leave error_ as it was.
    // Returning false lets callers write return fail(...).
    bool fail(const std::string& key, const std::string& what)
    {
        if (error_.empty())
            error_ = where_ + ": \"" + key + "\" " + what;
        return false;
    }

    const std::string& error() const { return error_; }
    const std::string& where() const { return where_; }

private:
    // %g gives the short form in range messages: 1000 prints as "1000" and 0.5 as "0.5".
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


// Reads {"member": value, ...} of production-information members; false with *error.
bool readMpFields(const Json& obj, const std::string& where, std::vector<MpField>* out, std::string* error);

}  // namespace sim
