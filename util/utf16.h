// Reading and writing the UTF-16 text fields of device records. A field that is full has no
// terminator; readers never look past the array.
#pragma once

#include <QString>
#include <cstddef>

QString Utf16Field_Read(const char16_t* field, size_t units);
// Writes at most units code units; a terminator follows when there is room. Returns the number
// of units written (without the terminator).
size_t Utf16Field_Write(char16_t* field, size_t units, const QString& text);

template <size_t N>
QString Utf16Field(const char16_t (&field)[N])
{
    return Utf16Field_Read(field, N);
}

template <size_t N>
size_t SetUtf16Field(char16_t (&field)[N], const QString& text)
{
    return Utf16Field_Write(field, N, text);
}

// A NUL-terminated UTF-16 copy of a text, for passing to the device library.
std::u16string ToU16(const QString& text);
