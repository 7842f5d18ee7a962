// Auto.dat as a controller may leave it (any bytes): it reads as Contents or as empty texts, and
// the station's change composed over it reads back with the Status it set and empty barcodes.
#include "fuzz_check.h"
#include "production/auto_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), int(size));
    AutoFile::Parse(raw);
    AutoFile::Change change;
    change.setStatus = true;
    change.status = QString::fromLatin1(AutoFile::Running);
    change.clearBarcodes = true;
    QByteArray composed;
    if (!AutoFile::Compose(raw, change, &composed))
        return 0;
    const AutoFile::Contents back = AutoFile::Parse(composed);
    FUZZ_CHECK(back.status == change.status);
    for (const QString& barcode : back.barcodes)
        FUZZ_CHECK(barcode.isEmpty());
    return 0;
}
