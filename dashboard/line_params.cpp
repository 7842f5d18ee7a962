/*
 * Checks a query's parameters against one endpoint's rules before any value is used. A first pass
 * over the query refuses names the rules lack and names given twice. A second pass over the rules
 * reports missing required parameters, fills Number defaults, parses digits within range, and
 * checks serial text. ApiParams is reset first, so the output holds only values from this call.
 */
#include "dashboard/line_params.h"

#include <algorithm>

namespace {

// Matches the 64 in the serial error text that ReadApiParams writes.
constexpr size_t MaxSerialLength = 64;
// Enough digits for every range an endpoint allows, few enough that the value cannot overflow.
constexpr size_t MaxNumberDigits = 6;

bool readNumber(const std::string& text, int* value)
{
    // Only plain digits, with no sign or blank: "007" reads as 7, and six digits top out at
    // 999999, well inside int.
    if (text.empty() || text.size() > MaxNumberDigits)
        return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    *value = n;
    return true;
}

}  // namespace

int ApiParams::number(const std::string& name) const
{
    const auto it = numbers.find(name);
    // An absent name reads as 0, the same as a rule whose default is 0.
    return it == numbers.end() ? 0 : it->second;
}

bool ValidSerialText(const std::string& text)
{
    if (text.empty() || text.size() > MaxSerialLength || text.front() == ' ' || text.back() == ' ')
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool ReadApiParams(const QueryParams& query, const std::vector<ParamRule>& rules, ApiParams* params,
                   std::string* error)
{
    *params = ApiParams();
    // upper_bound skips to the next distinct name, so each name is checked once however often it
    // appears.
    for (auto it = query.begin(); it != query.end(); it = query.upper_bound(it->first)) {
        const std::string& name = it->first;
        const bool known = std::any_of(rules.begin(), rules.end(), [&](const ParamRule& r) { return name == r.name; });
        if (!known) {
            // The name is outside input too: quoted only when it is short plain text.
            *error = name.size() <= 32 && ValidSerialText(name) ? "unknown parameter \"" + name + "\""
                                                                  : std::string("unknown parameter");
            return false;
        }
        if (query.count(name) > 1) {
            *error = "parameter \"" + name + "\" given more than once";
            return false;
        }
    }
    for (const ParamRule& rule : rules) {
        const auto it = query.find(rule.name);
        if (it == query.end()) {
            if (rule.required) {
                *error = std::string("parameter \"") + rule.name + "\" is required";
                return false;
            }
            // Only Number rules get a default; an absent serial leaves params->serial empty.
            if (rule.kind == ParamRule::Number)
                params->numbers[rule.name] = rule.def;
            continue;
        }
        const std::string& value = it->second;
        if (rule.kind == ParamRule::Serial) {
            if (!ValidSerialText(value)) {
                *error = std::string("parameter \"") + rule.name
                         + "\" must be 1 to 64 printable ASCII characters without a blank at either end";
                return false;
            }
            // ValidSerialText has already held every byte to printable ASCII, so reading it as
            // Latin-1 keeps the characters as given.
            params->serial = QString::fromLatin1(value.data(), int(value.size()));
            continue;
        }
        int n = 0;
        // An empty value fails readNumber and gets the same range message.
        if (!readNumber(value, &n) || n < rule.min || n > rule.max) {
            *error = std::string("parameter \"") + rule.name + "\" must be a whole number from "
                     + std::to_string(rule.min) + " to " + std::to_string(rule.max);
            return false;
        }
        params->numbers[rule.name] = n;
    }
    return true;
}
