// The simulated bench's files: any text as a bench description (first byte 'B') or as a disk's
// state entry (anything else). A description is checked without a crash; a state entry that
// reads writes back to JSON that reads to the same entry.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "simulator/bench.h"
#include "simulator/disk_state.h"
#include "simulator/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    const sim::Json doc = sim::parseJson(text, &error);
    if (!error.empty())
        return 0;
    if (data[0] == 'B') {
        std::vector<std::string> messages;
        sim::benchFromJson(doc, "fuzz.json", &messages);
        return 0;
    }
    sim::DiskState state;
    if (!sim::DiskState::fromJson(doc, &state, &error))
        return 0;
    const std::string written = sim::dumpJson(state.toJson());
    sim::DiskState again;
    FUZZ_CHECK(sim::DiskState::fromJson(sim::parseJson(written, &error), &again, &error));
    FUZZ_CHECK(sim::dumpJson(again.toJson()) == written);
    return 0;
}
