// The query parameters of the dashboard's API, checked before any of them reaches a query: each
// endpoint names the parameters it takes, and anything else is refused.
#pragma once

#include <QString>
#include <map>
#include <string>
#include <vector>

// One parameter an endpoint takes: a whole number in [min, max] (def when absent), or a serial
// number text.
struct ParamRule {
    enum Kind { Number, Serial };
    const char* name;
    Kind kind;
    int min = 0;
    int max = 0;
    int def = 0;
    bool required = false;
};

struct ApiParams {
    std::map<std::string, int> numbers;  // every Number rule's value (given or default)
    QString serial;                      // empty when not given
    int number(const std::string& name) const;
};

using QueryParams = std::multimap<std::string, std::string>;

// Checks the query against the endpoint's rules. A name the endpoint does not take, a name given
// twice, an empty value, a number out of range or written otherwise than in plain decimal digits,
// a serial that is no serial text, a required parameter missing: false, and *error names the
// parameter and the rule (never the value, which may be anything).
bool ReadApiParams(const QueryParams& query, const std::vector<ParamRule>& rules, ApiParams* params,
                   std::string* error);

// A serial number as stations write them: 1 to 64 printable ASCII characters, no blank at either end.
bool ValidSerialText(const std::string& text);
