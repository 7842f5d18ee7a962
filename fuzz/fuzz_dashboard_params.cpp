// The dashboard's parameter check with any query text, decoded as the server decodes a request's:
// it ends; what it accepts is in range and a serial text; what it refuses says why in printable
// ASCII (a name it does not take is quoted only when it is short printable text).
#include <httplib.h>

#include "dashboard/line_params.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    httplib::Params query;
    httplib::detail::parse_query_text(std::string(reinterpret_cast<const char*>(data), size), query);
    static const std::vector<ParamRule> rules = {
        {"hours", ParamRule::Number, 1, 168, 24},
        {"limit", ParamRule::Number, 1, 500, 20},
        {"serial", ParamRule::Serial},
    };
    ApiParams params;
    std::string error;
    if (ReadApiParams(query, rules, &params, &error)) {
        FUZZ_CHECK(params.number("hours") >= 1 && params.number("hours") <= 168);
        FUZZ_CHECK(params.number("limit") >= 1 && params.number("limit") <= 500);
        FUZZ_CHECK(query.count("serial") == (params.serial.isEmpty() ? 0u : 1u));
        FUZZ_CHECK(params.serial.isEmpty() || ValidSerialText(params.serial.toStdString()));
        return 0;
    }
    FUZZ_CHECK(!error.empty() && error.size() < 200);
    for (char c : error)
        FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
    return 0;
}
