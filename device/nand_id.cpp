/*
 * Turns the six ID bytes a flash chip reports into a NANDINFO. The first byte is kept as MajorID
 * and looked up in the maker table for a name. The bytes are then spelled as twelve uppercase hex
 * digits and searched for each generation pattern in table order. The first pattern found
 * overrides the name and sets MinorID; with no match, only the maker lookup's result stands.
 */
#include "device/nand_id.h"

namespace {

struct Maker {
    int id;
    const char* name;
};

// The lookup below does not stop at a match, so if two entries shared an id, the later entry's
// name would win.
const Maker kMakers[] = {
    {NAND_MAJORID::TOSHIBA, "Toshiba"}, {NAND_MAJORID::MICRON, "Micron"}, {NAND_MAJORID::SANDISK, "Sandisk"},
    {NAND_MAJORID::HYNIX, "Hynix"},     {NAND_MAJORID::YMTC, "YMTC"},     {NAND_MAJORID::INTEL, "Intel"},
    {NAND_MAJORID::SAMSUNG, "Samsung"},
};

struct Pattern {
    const char* hex;
    int minor;
    const char* name;
};

// Tested in this order; the first that occurs anywhere in the twelve digits decides.
const Pattern kPatterns[] = {
    {"89C40832A6", NAND_MINORID::Intel_B17A, "Intel-B17A"},
    {"89D48932A6", NAND_MINORID::Intel_B17A, "Intel-B17A"},
    {"2CD48932A6", NAND_MINORID::Micron_B17A, "Micron-B17A"},
    {"2CC41832A2", NAND_MINORID::Micron_B27A, "Micron-B27A"},
    {"2CC30832E6", NAND_MINORID::Micron_B27B, "Micron-B27B"},
    {"2CD38932E6", NAND_MINORID::Micron_B27B, "Micron-B27B"},
    {"2CC30832EA", NAND_MINORID::Micron_B47R, "Micron-B47R"},
    {"2CD38932EA", NAND_MINORID::Micron_B47R, "Micron-B47R"},
    {"2CE38A32EA", NAND_MINORID::Micron_B47R, "Micron-B47R"},
    {"983C98B376F2", NAND_MINORID::TSB_BiCS3, "TSB-BiCS3"},
    {"983E98B376E3", NAND_MINORID::TSB_BiCS4, "TSB-BiCS4"},
    {"98499AB37EE3", NAND_MINORID::TSB_BiCS4_800, "TSB-BiCS4 800"},
    {"453E98B37663", NAND_MINORID::Sandisk_BiCS4, "Sandisk-BiCS4"},
    {"453C98B3F663", NAND_MINORID::Sandisk_BiCS45, "Sandisk-BiCS4.5"},
    {"453E98B37672", NAND_MINORID::Sandisk_BiCS3, "Sandisk-BiCS3"},
    {"AD89285300B0", NAND_MINORID::Hynix_3DV6, "Hynix-3DV6"},
    {"9BC4284920", NAND_MINORID::YMTC_X2_9060, "YMTC-X2-9060"},
    {"9BC3482510", NAND_MINORID::YMTC_X1_9050, "YMTC-X1-9050"},
    {"9BC4492510", NAND_MINORID::YMTC_X1_9050, "YMTC-X1-9050"},
};

}  // namespace

NANDINFO IdentifyNand(const uint8_t* id)
{
    NANDINFO info;
    // Twelve hex digits plus the terminating zero.
    char hex[13];
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 6; ++i) {
        // High nibble first, so a byte 0x2C becomes the characters '2' then 'C'.
        hex[2 * i] = digits[id[i] >> 4];
        hex[2 * i + 1] = digits[id[i] & 0xF];
    }
    hex[12] = 0;
    info.MajorID = id[0];
    for (const Maker& m : kMakers)
        if (m.id == id[0])
            info.Name = QLatin1String(m.name);
    // The search covers all twelve digits at any offset, odd ones included. A ten-digit pattern
    // can start at digit 0, 1 or 2, and can straddle byte boundaries.
    const QLatin1String text(hex, 12);
    for (const Pattern& p : kPatterns) {
        if (text.contains(QLatin1String(p.hex))) {
            info.MinorID = p.minor;
            info.Name = QLatin1String(p.name);
            // Stopping here is what lets the earlier table entries take precedence.
            break;
        }
    }
    return info;
}
