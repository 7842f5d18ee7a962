// Small text helpers of the simulated library: UTF-16 names, hex numbers and byte lists, status
// and enumeration names as the bench file writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

std::string toUtf8(const char16_t* text);
std::string toUtf8(const std::u16string& text);
std::u16string toUtf16(const std::string& utf8);
// Appends one code point in UTF-8.
void appendUtf8(std::string& out, uint32_t cp);

// Writes text into a fixed UTF-16 field; a terminator follows when there is room.
void setField(char16_t* field, size_t units, const std::string& utf8);
template <size_t N>
void setField(char16_t (&field)[N], const std::string& utf8)
{
    setField(field, N, utf8);
}
// Copies ASCII text into a fixed char field of a record.
void setAscii(char* field, size_t size, const std::string& text);
template <size_t N>
void setAscii(char (&field)[N], const std::string& text)
{
    setAscii(field, N, text);
}
// Reads a fixed char field up to its first NUL.
template <size_t N>
std::string ascii(const char (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n])
        ++n;
    return std::string(field, n);
}

std::string trim(const std::string& s);
std::string lower(std::string s);
std::string upper(std::string s);

// Parses "123", "0x1F" or "1F" (hex when hexDefault); false when it is not a number.
bool parseInt(const std::string& text, int64_t* value, bool hexDefault = false);
// Parses bytes written as hex pairs, with or without blanks, commas or "0x" ("2C C3 08 32 E6 00").
bool parseHexBytes(const std::string& text, std::vector<uint8_t>* bytes);
std::string hexBytes(const uint8_t* bytes, size_t n);

// Status codes by their MPSTATUS names ("MID_DOWNLOAD") or as numbers ("0x3003", "12291").
bool parseStatus(const std::string& text, int32_t* status);
std::string statusName(int32_t status);

// FWBASE names ROM, PROGRAMMER, RDT, FTK.
bool parseFwBase(const std::string& text, int* base);
const char* fwBaseName(int base);
// CMDTYPE names USB_ASM, USB_JMI, NVM.
bool parseCmdType(const std::string& text, int* cmdType);
const char* cmdTypeName(int cmdType);
// Controller IDs by number or project name (Tamber, TamberPlus, Corvin).
bool parseSoc(const std::string& text, int* socId);
// The controller's chip name, for example "QV7130".
std::string chipName(int socId);

uint64_t fnv1a(const std::string& text);

}  // namespace sim
