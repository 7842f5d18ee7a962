#include "util/utf16.h"

#include <algorithm>

QString Utf16Field_Read(const char16_t* field, size_t units)
{
    if (!field)
        return QString();
    const char16_t* end = std::find(field, field + units, u'\0');
    return QString::fromUtf16(field, int(end - field));
}

size_t Utf16Field_Write(char16_t* field, size_t units, const QString& text)
{
    if (!field || units == 0)
        return 0;
    size_t count = std::min(units, size_t(text.size()));
    // Never leave half of a surrogate pair at the end of a full field.
    if (count > 0 && count < size_t(text.size()) && text.at(int(count) - 1).isHighSurrogate())
        --count;
    const char16_t* source = reinterpret_cast<const char16_t*>(text.utf16());
    std::copy(source, source + count, field);
    // The rest is zero: a terminator when there is room, and no stale text behind it.
    std::fill(field + count, field + units, u'\0');
    return count;
}

std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}
