// The encoded ".inx" values: any stored text either decodes or is refused, and what decodes encodes
// back to a text that decodes to the same value; any value round-trips through its encoding.
#include <QString>

#include "fuzz_check.h"
#include "util/ini_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
    QString value;
    if (IniFormat::decodeValue(stored, &value)) {
        QString again;
        FUZZ_CHECK(IniFormat::decodeValue(IniFormat::encodeValue(value), &again));
        FUZZ_CHECK(again == value);
    }
    // The bytes as UTF-8 text: a valid text round-trips exactly.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    if (text.toUtf8() == QByteArray(reinterpret_cast<const char*>(data), int(size))) {
        QString decoded;
        FUZZ_CHECK(IniFormat::decodeValue(IniFormat::encodeValue(text), &decoded));
        FUZZ_CHECK(decoded == text);
        const QString key = IniFormat::encodeKey(text);
        FUZZ_CHECK(!key.contains(QLatin1Char('=')));
    }
    return 0;
}
