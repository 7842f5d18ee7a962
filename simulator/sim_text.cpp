/*
 * Text helpers for the simulator with no state of their own. They convert between UTF-16 and
 * UTF-8, fill fixed-size fields, trim and fold case, and parse integers and hex bytes with range
 * checks. They also map names to codes and back for statuses, firmware bases, command types and
 * SoC IDs, and hash strings to 64 bits. Name lookups trim and fold case first, and parseStatus and
 * parseSoc fall back to parseInt for numeric text.
 */
#include "simulator/sim_text.h"

#include <cstdint>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "device/middleware_abi.h"

namespace sim {

// A null pointer gives an empty string; otherwise units up to the terminator are copied and
// converted.
std::string toUtf8(const char16_t* text)
{
    if (!text)
        return std::string();
    std::u16string s;
    for (const char16_t* p = text; *p; ++p)
        s += *p;
    return toUtf8(s);
}

// Encodes one code point as 1 to 4 bytes by range; for example 0xE9 becomes the bytes C3 A9.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string toUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // A high surrogate followed by a low one combines into one code point, so D83D DE00 gives
        // 0x1F600; an unpaired surrogate is encoded as its own three-byte value.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::u16string toUtf16(const std::string& utf8)
{
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // A lead byte that fits no pattern, or a sequence cut off by the end of the text, yields
        // U+FFFD and advances one byte; continuation bytes are taken without checking their top
        // bits.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
            cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
            cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < utf8.size()) {
            cp = ((c & 0x07) << 18) | ((utf8[i + 1] & 0x3F) << 12) | ((utf8[i + 2] & 0x3F) << 6) | (utf8[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        // Code points above 0xFFFF are split into a surrogate pair, the reverse of the combining
        // step in toUtf8.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// Zero-fills the whole field, then copies at most units code units, so a string that fills the
// field leaves no terminator.
void setField(char16_t* field, size_t units, const std::string& utf8)
{
    std::u16string s = toUtf16(utf8);
    std::memset(field, 0, units * sizeof(char16_t));
    for (size_t i = 0; i < s.size() && i < units; ++i)
        field[i] = s[i];
}

// Same rule for bytes: zero-filled, truncated to size, with no terminator when the text is at
// least size bytes long.
void setAscii(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Accepts an optional leading '-' and an optional 0x prefix that forces base 16; hexDefault makes
// bare digits hex. A '+' sign or any other character fails.
bool parseInt(const std::string& text, int64_t* value, bool hexDefault)
{
    std::string t = trim(text);
    bool negative = false;
    if (!t.empty() && t[0] == '-') {
        negative = true;
        t = t.substr(1);
    }
    int base = hexDefault ? 16 : 10;
    // The size > 2 test means a bare "0x" is read as digits and fails on the 'x'.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t = t.substr(2);
    }
    if (t.empty())
        return false;
    // Accumulated unsigned and checked against the range, so no digit count overflows.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t v = 0;
    for (char c : t) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Rejects the digit before v * base + d could exceed limit; the check is done in division
        // so that it cannot wrap itself.
        if (v > (limit - uint64_t(d)) / uint64_t(base))
            return false;  // beyond the 64-bit range
        v = v * uint64_t(base) + uint64_t(d);
    }
    *value = negative ? int64_t(0 - v) : int64_t(v);
    return true;
}

// Separators and any 0x prefixes are dropped, and the remaining hex digits are paired into bytes.
// Example: "0x12 3-4" gives the digits 1234 and the bytes {0x12, 0x34}; a separator may fall
// inside a byte.
bool parseHexBytes(const std::string& text, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    std::string digits;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == ',' || c == '-' || c == ':' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            i += 2;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        digits += c;
        ++i;
    }
    // On every false return bytes stays empty, because nothing is pushed until all checks pass.
    if (digits.empty() || digits.size() % 2 != 0)
        return false;
    for (size_t k = 0; k < digits.size(); k += 2)
        bytes->push_back(uint8_t(std::stoi(digits.substr(k, 2), nullptr, 16)));
    return true;
}

// Two uppercase hex digits per byte, separated by single spaces; buf fits " XX" and the
// terminator, and n == 0 gives an empty string.
std::string hexBytes(const uint8_t* bytes, size_t n)
{
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

namespace {

struct StatusName {
    const char* name;
    int32_t value;
};

// S turns one MPSTATUS enumerator into a pair of its spelled name and its value.
#define S(n) {#n, MPSTATUS::n}
const StatusName kStatusNames[] = {
    S(SUCCESS), S(WRONG_NAND_IO), S(WRONG_PROGRAMMER), S(WRONG_DIE), S(FLASHID_NOT_SAME),
    S(DIFFERENT_CE), S(LOST_NAND_AT_CH0), S(NAND_DETECT_ERROR), S(NAND_DLL_NO_WINDOW),
    S(SO_MANY_DEFECTS), S(RDT_PARAMETER_ERROR), S(SET_RDT_FAIL), S(DDR_TRAINING_FAIL),
    S(DDR_CYCLE_CHECK_ERROR), S(USB_RELINK_FAIL), S(MID_GETMPINFO), S(MID_GETEVENTLOG),
    S(OPERATION_TIMEOUT), S(LOST_NAND_CHANNEL), S(SRAM_DETECT_ERROR), S(MPIFNO_STRUCT_ERROR),
    S(DDR_TRAINING_TEST_FAIL), S(DDR_DETECT_TYPE_FAIL), S(DDR_DETECT_SIZE_FAIL), S(NO_FOUND_NAND),
    S(WRONG_PARAMETER_PAGE), S(LOAD_PROGRAMMER_CONFIG_FAIL), S(CHANNEL_CHECK_FAIL),
    S(FTK_ERR_NO_ENOUGH_BLOCK_FOR_SRB), S(FTK_ERR_SRB_VERIFY_FAIL), S(FTK_ERR_LOAD_MP_BLOCK_FAIL),
    S(FTK_ERR_RE_TRAIN_DDR_FAIL), S(RDT_ERR_OVER_TEMPERATURE), S(MID_OPEN), S(MID_CMDTYPE_ERR),
    S(MID_DOWNLOAD), S(MID_COMMIT), S(MID_GETFWCONFIG), S(MID_SETFWCONFIG), S(MID_CREATE_PARTITION),
    S(MID_FTLVIRGIN), S(MID_SMARTCLEAN), S(MID_TORECOVERYMODE), S(MID_SECURE_ERASE), S(MID_SMART),
    S(MID_DISKLOST), S(MID_IDENTIFY), S(MID_GETGROWNDEFECT), S(MID_CHECKRDTRESULTFAIL),
    S(MID_BRANDNEW), S(FW_FILE_LOST), S(DISKSIZE_NOTMATCH), S(FWVERSION_NOTMATCH), S(QC_CHECK_ERR),
    S(CONFIG_OVERNANDSIZE), S(MODULE_NO_MATCH), S(NOT_SUPPORT_SNDK), S(NOT_SUPPORT_TSB),
    S(NOT_SUPPORT_NAND), S(NO_FOUND_ONFI_REVISION), S(CHECK_YMTC_ADD_WHITELIST), S(DU_SIZE_ERROR),
    S(FINST_ID_NOT_MATCH), S(NOT_SUPPORT_BICSX_TSB), S(NO_FOUND_SPEED_GRADE),
    S(NOT_SUPPORT_META_BUFFER), S(UD_NAND_DETECT_ERROR), S(UD_ECCU_DU_INIT_ERROR), S(EXT3RDCMD_ERR),
    S(STATE_ERR), S(BADBLOCK_OVER_TH), S(RUNNING), S(NO_ITEM),
};
#undef S

}  // namespace

// The name match is case-insensitive and allows a "MPSTATUS." prefix; otherwise the text is read
// as a number from 0 to 0x7FFFFFFF, where 0x gives hex.
bool parseStatus(const std::string& text, int32_t* status)
{
    std::string t = upper(trim(text));
    if (t.rfind("MPSTATUS.", 0) == 0)
        t = t.substr(9);
    for (const StatusName& s : kStatusNames) {
        if (t == s.name) {
            *status = s.value;
            return true;
        }
    }
    int64_t v;
    if (parseInt(text, &v) && v >= 0 && v <= 0x7FFFFFFF) {
        *status = int32_t(v);
        return true;
    }
    return false;
}

// The first table entry with the value gives its name; an unknown value prints as hex with at
// least four digits, so 0x1F gives "0x001F".
std::string statusName(int32_t status)
{
    for (const StatusName& s : kStatusNames)
        if (s.value == status)
            return s.name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(status));
    return buf;
}

// The index in names is the stored value, and fwBaseName below uses the same order for the
// reverse, giving "?" outside 0..3.
bool parseFwBase(const std::string& text, int* base)
{
    static const char* names[] = {"ROM", "PROGRAMMER", "RDT", "FTK"};
    std::string t = upper(trim(text));
    for (int i = 0; i < 4; ++i) {
        if (t == names[i]) {
            *base = i;
            return true;
        }
    }
    return false;
}

const char* fwBaseName(int base)
{
    static const char* names[] = {"ROM", "PROGRAMMER", "RDT", "FTK"};
    return base >= 0 && base < 4 ? names[base] : "?";
}

bool parseCmdType(const std::string& text, int* cmdType)
{
    std::string t = upper(trim(text));
    // "NVME" is also accepted as NVM; cmdTypeName always returns "NVM" for it.
    if (t == "USB_ASM")
        *cmdType = CMDTYPE::USB_ASM;
    else if (t == "USB_JMI")
        *cmdType = CMDTYPE::USB_JMI;
    else if (t == "NVM" || t == "NVME")
        *cmdType = CMDTYPE::NVM;
    else
        return false;
    return true;
}

const char* cmdTypeName(int cmdType)
{
    switch (cmdType) {
    case CMDTYPE::USB_ASM: return "USB_ASM";
    case CMDTYPE::USB_JMI: return "USB_JMI";
    case CMDTYPE::NVM: return "NVM";
    default: return "?";
    }
}

bool parseSoc(const std::string& text, int* socId)
{
    std::string t = lower(trim(text));
    if (t == "tamber" || t == "qv7110")
        *socId = SOCID_TAMBER;
    else if (t == "tamberplus" || t == "tamber plus" || t == "tamberplus1" || t == "tamberplus2" || t == "qv7120")
        *socId = SOCID_TAMBER_PLUS;
    else if (t == "corvin" || t == "qv7130")
        *socId = SOCID_CORVIN;
    else {
        // A number is read as hex by default, so "7110" means 0x7110; the value must lie in
        // 1..0xFFFF.
        int64_t v;
        if (!parseInt(text, &v, true) || v <= 0 || v > 0xFFFF)
            return false;
        *socId = int(v);
    }
    return true;
}

std::string chipName(int socId)
{
    char buf[16];
    // Prints the low 16 bits as four uppercase hex digits, so 0x7110 gives "QV7110".
    std::snprintf(buf, sizeof buf, "QV%04X", unsigned(socId) & 0xFFFF);
    return buf;
}

uint64_t fnv1a(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    // For each byte the hash xors it in and then multiplies, wrapping modulo 2^64; an empty string
    // returns the starting value unchanged.
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace sim
