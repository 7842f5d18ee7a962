// BarcodeMask_Parser with any mask and barcode (the input's first line is the mask, the rest the
// barcode): it ends, and the parts it gives are texts of the barcode.
#include "fuzz_check.h"
#include "production/middle_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const int newline = text.indexOf(QLatin1Char('\n'));
    const QString mask = newline < 0 ? text : text.left(newline);
    const QString barcode = newline < 0 ? QString() : text.mid(newline + 1);
    const BarcodeParts parts = BarcodeMask_Parser(mask, barcode);
    FUZZ_CHECK(parts.serial.size() <= barcode.size() && parts.eui64.size() <= barcode.size());
    return 0;
}
