// Firmware image headers of any bytes: a header reads or is refused with a reason, and what reads
// is made into an image that reads back the same.
#include <string>

#include "fuzz_check.h"
#include "simulator/fw_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sim::FwImage image;
    std::string error;
    if (!sim::parseFwImage(bytes, &image, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    sim::FwImage again;
    FUZZ_CHECK(sim::parseFwImage(sim::makeFwImage(image, 16), &again, &error));
    FUZZ_CHECK(again.kind == image.kind && again.version == image.version && again.socIds == image.socIds &&
               again.nand == image.nand);
    return 0;
}
