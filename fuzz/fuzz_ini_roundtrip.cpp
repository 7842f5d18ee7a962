// INI reader and writer: any file bytes that parse are written and read back to the same document;
// the bytes kept from an undecodable file survive the rewrite; a key set through the write checks
// reads back as set.
#include <QTextCodec>

#include "fuzz_check.h"
#include "util/ini_format.h"

namespace {

bool sameDocument(const IniFormat::Document& a, const IniFormat::Document& b)
{
    if (a.sections.size() != b.sections.size())
        return false;
    for (int s = 0; s < a.sections.size(); ++s)
        if (a.sections[s].name != b.sections[s].name || a.sections[s].items != b.sections[s].items)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    const QByteArray raw(reinterpret_cast<const char*>(data), int(size));
    bool lossless = false;
    const QString text = IniFormat::decodeText(raw, utf8, &lossless);
    FUZZ_CHECK(lossless);  // UTF-8 decodes or keeps every byte
    QByteArray back;
    FUZZ_CHECK(IniFormat::encodeText(text, utf8, &back));
    bool again = false;
    // (A second byte order mark is text, the first is dropped: such text never parses anyway.)
    if (!text.startsWith(QChar(0xFEFF)))
        FUZZ_CHECK(IniFormat::decodeText(back, utf8, &again) == text);

    IniFormat::Document doc;
    if (!IniFormat::parse(text, &doc))
        return 0;
    QByteArray written;
    FUZZ_CHECK(IniFormat::encodeText(IniFormat::serialize(doc), utf8, &written));
    IniFormat::Document reread;
    FUZZ_CHECK(IniFormat::parse(IniFormat::decodeText(written, utf8, &again), &reread));
    FUZZ_CHECK(sameDocument(doc, reread));

    // The first line of the input as a value, written into the first section.
    if (!doc.sections.isEmpty()) {
        const QString value = text.section(QLatin1Char('\n'), 0, 0);
        const QString key = QStringLiteral("fuzzed");
        if (IniFormat::isWritableValue(value) && IniFormat::isWritableKey(key) &&
            IniFormat::isWritableSection(doc.sections.front().name)) {
            doc.set(doc.sections.front().name, key, IniFormat::escapeValue(value));
            FUZZ_CHECK(IniFormat::parse(IniFormat::serialize(doc), &reread));
            QString readBack;
            FUZZ_CHECK(IniFormat::unescapeValue(*reread.section(doc.sections.front().name)->stored(key), &readBack));
            FUZZ_CHECK(readBack == value.trimmed());
        }
    }
    return 0;
}
