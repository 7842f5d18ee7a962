/*
 * Converts INI file bytes to text and back, parses that text into a Document, edits it and writes
 * it out again. decodeText keeps undecodable high bytes as lone low surrogates, and encodeText
 * turns them back into the same bytes. parse builds each Section as an ordered vector with a hash
 * index from key to position, and set and removeSection keep those indexes matching the vectors.
 * Values stay in stored form the whole time; unescapeValue, readableValue and decodeValue turn
 * them into usable text only when asked.
 */
#include "util/ini_format.h"

#include <QByteArray>
#include <QFileInfo>
#include <QTextCodec>

namespace IniFormat {

namespace {

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// For example, an undecodable byte 0x9A is kept as U+DC9A and written back as 0x9A.
constexpr ushort KeptByteBase = 0xDC00;  // kept byte b is U+DC00 + b, for b >= 0x80

// A low surrogate with no high surrogate before it: never produced by a clean decode.
bool isKeptByte(const QString& text, int i)
{
    const ushort u = text.at(i).unicode();
    // The check on the previous character stops the low half of a real surrogate pair in
    // U+DC80..U+DCFF from being taken for a kept byte.
    return u >= KeptByteBase + 0x80 && u <= KeptByteBase + 0xFF && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

// Decodes bytes alone (no byte order mark handling); false unless every byte made characters.
bool decodeClean(QTextCodec* codec, const char* data, int size, QString* text)
{
    // IgnoreHeader keeps BOM-like bytes inside a fragment as data. A nonzero remainingChars means
    // a multi-byte sequence was cut off at the end of the fragment.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *text = codec->toUnicode(data, size, &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// One line that does not decode as a whole: the longest clean piece (up to four bytes) at each
// position, else the byte kept as it is.
void decodeDirtyLine(const QByteArray& line, QTextCodec* codec, QString* out, bool* lossless)
{
    int i = 0;
    while (i < line.size()) {
        int taken = 0;
        QString piece;
        // Lengths are tried from one byte upward, and the first that decodes to at least one
        // character is taken. For UTF-8 "C3 A9", one byte leaves a remainder and two bytes give
        // "é".
        for (int k = 1; k <= 4 && i + k <= line.size() && taken == 0; ++k)
            if (decodeClean(codec, line.constData() + i, k, &piece) && !piece.isEmpty())
                taken = k;
        if (taken > 0) {
            *out += piece;
            i += taken;
            continue;
        }
        const uchar b = uchar(line.at(i));
        // Bytes below 0x80 cannot be kept, because U+DC00 + b would fall outside isKeptByte's
        // range. Such a byte becomes U+FFFD and the decode is marked lossy.
        if (b >= 0x80) {
            *out += QChar(ushort(KeptByteBase + b));
        } else {
            *out += QChar(QChar::ReplacementCharacter);
            *lossless = false;
        }
        ++i;
    }
}

}  // namespace

const QString* Section::stored(const QString& lowerKey) const
{
    const auto it = index.constFind(lowerKey);
    // The returned pointer points into items, so any later change to items, such as an append from
    // set, can leave it dangling.
    return it == index.constEnd() ? nullptr : &items.at(it.value()).second;
}

const Section* Document::section(const QString& name) const
{
    const auto it = index.constFind(name);
    return it == index.constEnd() ? nullptr : &sections.at(it.value());
}

void Document::set(const QString& sectionName, const QString& lowerKey, const QString& storedValue)
{
    auto sit = index.constFind(sectionName);
    int s = 0;
    if (sit == index.constEnd()) {
        // The new section's position is the vector size before the append, which keeps the index
        // matching the vector.
        s = sections.size();
        Section fresh;
        fresh.name = sectionName;
        sections.append(fresh);
        index.insert(sectionName, s);
    } else {
        s = sit.value();
    }
    Section& sec = sections[s];
    const auto kit = sec.index.constFind(lowerKey);
    if (kit == sec.index.constEnd()) {
        sec.index.insert(lowerKey, sec.items.size());
        sec.items.append(qMakePair(lowerKey, storedValue));
    } else {
        sec.items[kit.value()].second = storedValue;
    }
}

bool Document::removeSection(const QString& name)
{
    const auto it = index.constFind(name);
    if (it == index.constEnd())
        return false;
    // Removing a section shifts every later section down by one, so the whole index is rebuilt. If
    // the one at position 1 of 3 is removed, the last section moves from 2 to 1.
    sections.remove(it.value());
    index.clear();
    for (int i = 0; i < sections.size(); ++i)
        index.insert(sections.at(i).name, i);
    return true;
}

bool parse(const QString& text, Document* doc)
{
    Document result;
    Section* current = nullptr;
    int start = 0;
    const int length = text.size();
    // The <= makes a final line with no '\n' still get read. Text ending in '\n' yields one extra
    // empty line, which is skipped. Empty text gives an empty document and true.
    while (start <= length) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = length;
        // Trimming also removes the '\r' of CR LF line ends.
        const QString line = text.mid(start, end - start).trimmed();
        start = end + 1;

        if (line.isEmpty() || line.at(0) == QLatin1Char('#') || line.at(0) == QLatin1Char(';'))
            continue;
        if (line.at(0) == QLatin1Char('[')) {
            const int close = line.lastIndexOf(QLatin1Char(']'));
            // The line starts with '[', so lastIndexOf can give only -1 (no ']') or at least 1.
            // "[]" passes with an empty name, and "[A] ; note" gives close = 2 and the name "A".
            if (close < 1)
                return false;
            const QString name = line.mid(1, close - 1);
            if (result.index.contains(name))
                return false;
            result.index.insert(name, result.sections.size());
            Section fresh;
            fresh.name = name;
            result.sections.append(fresh);
            // current is reset after every append to sections, so a reallocation of the vector
            // never leaves it stale.
            current = &result.sections.last();
            continue;
        }
        // The first '=' or ':' wins: "a:b=c" gives the key "a" and the value "b=c".
        int separator = -1;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == QLatin1Char('=') || c == QLatin1Char(':')) {
                separator = i;
                break;
            }
        }
        if (separator < 0 || current == nullptr)
            return false;
        // Keys are lower-cased before the duplicate check, so "Key" and "KEY" in one section make
        // the parse fail.
        const QString key = line.left(separator).trimmed().toLower();
        if (key.isEmpty() || current->index.contains(key))
            return false;
        current->index.insert(key, current->items.size());
        current->items.append(qMakePair(key, line.mid(separator + 1).trimmed()));
    }
    *doc = std::move(result);
    return true;
}

QString serialize(const Document& doc)
{
    QString out;
    const QLatin1String crlf("\r\n");
    for (const Section& sec : doc.sections) {
        // Each section is followed by a blank line, and an empty document serializes to an empty
        // string.
        out += QLatin1Char('[') + sec.name + QLatin1Char(']') + crlf;
        for (const auto& item : sec.items)
            out += item.first + QLatin1String(" = ") + item.second + crlf;
        out += crlf;
    }
    return out;
}

bool unescapeValue(const QString& stored, QString* value)
{
    if (!stored.contains(QLatin1Char('%'))) {
        *value = stored;
        return true;
    }
    QString out;
    out.reserve(stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == QLatin1Char('%')) {
            // "a%%b" gives "a%b", while "50%" and "%x" fail.
            if (i + 1 >= stored.size() || stored.at(i + 1) != QLatin1Char('%'))
                return false;
            ++i;
        }
        out += c;
    }
    *value = out;
    return true;
}

QString escapeValue(const QString& value)
{
    QString out = value;
    out.replace(QLatin1String("%"), QLatin1String("%%"));
    return out;
}

QString readableValue(const QString& value)
{
    QString out = value;
    // Only the text before the first NUL is kept.
    const int nul = out.indexOf(QChar(0));
    if (nul >= 0)
        out.truncate(nul);
    for (int i = 0; i < out.size(); ++i)
        if (isKeptByte(out, i))
            out[i] = QChar(QChar::ReplacementCharacter);
    return out;
}

QString decodeText(const QByteArray& raw, QTextCodec* codec, bool* lossless)
{
    *lossless = true;
    // The default state lets the codec drop a leading byte order mark. When the whole file
    // decodes, the rest of the function is skipped.
    QTextCodec::ConverterState state;  // a leading byte order mark is dropped, as a rewrite does
    const QString whole = codec->toUnicode(raw.constData(), raw.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return whole;
    QString out;
    out.reserve(raw.size());
    int start = 0;
    // 106 is the MIB number of UTF-8. Its byte order mark is skipped by hand here because
    // line-by-line decoding uses IgnoreHeader and would keep it.
    if (codec->mibEnum() == 106 && raw.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < raw.size()) {
        int end = raw.indexOf('\n', start);
        // Each line's '\n' is included, so line ends are carried over into the text as they were.
        end = end < 0 ? raw.size() : end + 1;
        const QByteArray line = raw.mid(start, end - start);
        QString text;
        // Decoding line by line means a bad byte affects only the line that contains it.
        if (decodeClean(codec, line.constData(), line.size(), &text))
            out += text;
        else
            decodeDirtyLine(line, codec, &out, lossless);
        start = end;
    }
    return out;
}

bool encodeText(const QString& text, QTextCodec* codec, QByteArray* raw)
{
    QByteArray out;
    int runStart = 0;
    // Encodes the run of ordinary text between kept bytes, and fails when the codec cannot
    // represent some character in it.
    auto flushRun = [&](int end) {
        const QString run = text.mid(runStart, end - runStart);
        if (!codec->canEncode(run))
            return false;
        out += codec->fromUnicode(run);
        return true;
    };
    for (int i = 0; i < text.size(); ++i) {
        if (!isKeptByte(text, i))
            continue;
        if (!flushRun(i))
            return false;
        // Restores the original byte: U+DC9A becomes 0x9A.
        out += char(text.at(i).unicode() - KeptByteBase);
        runStart = i + 1;
    }
    if (!flushRun(text.size()))
        return false;
    *raw = out;
    return true;
}

QString normalizeKey(const QString& key)
{
    return key.trimmed().toLower();
}

bool isWritableSection(const QString& name)
{
    return !hasLineBreak(name);
}

bool isWritableKey(const QString& key)
{
    const QString k = normalizeKey(key);
    // These rules match parse: an empty key, a separator or a line break would read back
    // differently, and a leading '#', ';' or '[' would read back as a comment or a section.
    if (k.isEmpty() || hasLineBreak(k) || k.contains(QLatin1Char('=')) || k.contains(QLatin1Char(':')))
        return false;
    const QChar first = k.at(0);
    return first != QLatin1Char('#') && first != QLatin1Char(';') && first != QLatin1Char('[');
}

bool isWritableValue(const QString& value)
{
    return !hasLineBreak(value);
}

bool isEncodedFile(const QString& path)
{
    // Windows names ignore case, so "LINE1.INX" is as encoded as "line1.inx".
    return QFileInfo(path).fileName().contains(QLatin1String(".inx"), Qt::CaseInsensitive);
}

QString encodeKey(const QString& key)
{
    // Base64 padding '=' is replaced by '$' so that the key holds no separator; "ab" becomes
    // "YWI=" and then "YWI$".
    QString out = QString::fromLatin1(key.toLower().toUtf8().toBase64());
    out.replace(QLatin1Char('='), QLatin1Char('$'));
    return out;
}

QString encodeValue(const QString& value)
{
    // The value is escaped before Base64 so that decodeValue's unescape gives back the same value.
    QString out = QString::fromLatin1(escapeValue(value).toUtf8().toBase64());
    out.replace(QLatin1Char('='), QLatin1Char('$'));
    return out;
}

bool decodeValue(const QString& stored, QString* value)
{
    QString base64 = stored;
    base64.replace(QLatin1Char('$'), QLatin1Char('='));
    bool latin1 = true;
    // Any character at or above 0x80 is rejected here because toLatin1 would otherwise change it
    // silently.
    for (const QChar c : base64)
        latin1 = latin1 && c.unicode() < 0x80;
    if (!latin1)
        return false;
    // AbortOnBase64DecodingErrors makes characters outside the Base64 alphabet a failure instead
    // of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);  // a leading U+FEFF is data here
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(decoded.decoded.constData(),
                                                                      decoded.decoded.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    return unescapeValue(text, value);
}

}  // namespace IniFormat
