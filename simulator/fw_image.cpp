/*
 * Reads and writes the simulator's firmware image files. Each file has a text header that opens
 * with a magic line, continues with "key: value" lines and closes with "end", and then payload
 * bytes. parseFwImage checks the header within its first 4096 bytes and fills an FwImage only when
 * kind, version and end are all present. makeFwImage writes the same header followed by generated
 * filler bytes. imageFitsNand matches the header's nand list against a NAND ID, and imageKindName
 * and parseImageKind convert image kinds to and from their header words.
 */
#include "simulator/fw_image.h"

#include "simulator/bench.h"

#include <cctype>
#include <cstdio>

#include "simulator/json.h"
#include "simulator/sim_text.h"

namespace sim {

namespace {

const char kMagic[] = "ZENTROVA-FW 1";
// Every header line, "end" included, must close within this many bytes. A longer header stops the
// scan early and fails as incomplete.
constexpr size_t kMaxHeader = 4096;

bool isWord(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// "r" + one word character + three groups of "." and word characters, nothing else.
bool validVersion(const std::string& v)
{
    if (v.size() < 5 || v[0] != 'r' || !isWord(v[1]) || v[2] != '.')
        return false;
    int dots = 1;
    for (size_t i = 3; i < v.size(); ++i) {
        if (v[i] == '.')
            ++dots;
        else if (!isWord(v[i]))
            return false;
    }
    return dots == 3;
}

}  // namespace

namespace {

// The maker word of a NAND ID's first byte.
std::string makerWord(uint8_t first)
{
    // An unlisted first byte gives an empty word, which imageFitsNand never matches as a maker.
    switch (first) {
    case 0x98: return "toshiba";
    case 0x2C: return "micron";
    case 0x45: return "sandisk";
    case 0xAD: return "hynix";
    case 0x9B: return "ymtc";
    case 0x89: return "intel";
    case 0xEC: return "samsung";
    default: return std::string();
    }
}

// The station's short tokens stand for makers, or for one part.
std::string canonicalNandWord(std::string w)
{
    // Words other than the listed short tokens come back lowercased and trimmed, so they compare
    // as full maker words or part names.
    w = lower(trim(w));
    if (w == "tsb")
        return "toshiba";
    if (w == "mu" || w == "b27b")
        return "micron";
    if (w == "sndk")
        return "sandisk";
    if (w == "hynx")
        return "hynix";
    return w;
}

}  // namespace

bool imageFitsNand(const FwImage& image, const std::vector<uint8_t>& nandId)
{
    // A blank nand field puts no limit on the NAND.
    if (trim(image.nand).empty())
        return true;
    std::string maker = nandId.empty() ? std::string() : makerWord(nandId[0]);
    std::string part = nandName(nandId);  // "micron-b47r", or the bytes in hex
    std::string words = image.nand;
    // Commas become spaces, so "a, b" and "a b" split alike. The empty words left by repeated
    // spaces are skipped below.
    for (char& c : words)
        if (c == ',')
            c = ' ';
    size_t pos = 0;
    while (pos < words.size()) {
        size_t end = words.find(' ', pos);
        std::string w = canonicalNandWord(words.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? words.size() : end + 1;
        if (w.empty())
            continue;
        // A word matches as "any", as the maker of the ID's first byte, as the whole part name, or
        // as the part name's tail after a dash. For a part ending in "-b47r" and the word "b47r",
        // the part is longer than the word plus one and its last five characters equal "-b47r", so
        // it matches.
        if (w == "any" || (!maker.empty() && w == maker) || w == part
            || (part.size() > w.size() + 1 && part.compare(part.size() - w.size() - 1, std::string::npos, "-" + w) == 0))
            return true;
    }
    return false;
}

const char* imageKindName(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Programmer: return "programmer";
    case ImageKind::Rdt: return "rdt";
    case ImageKind::Ftk: return "ftk";
    default: return "none";
    }
}

bool parseImageKind(const std::string& text, ImageKind* kind)
{
    std::string t = lower(trim(text));
    if (t == "programmer")
        *kind = ImageKind::Programmer;
    else if (t == "rdt")
        *kind = ImageKind::Rdt;
    else if (t == "ftk")
        *kind = ImageKind::Ftk;
    else
        return false;
    return true;
}

bool parseFwImage(const std::string& bytes, FwImage* image, std::string* error)
{
    FwImage img;
    size_t pos = 0;
    bool first = true, ended = false;
    while (pos < bytes.size() && pos < kMaxHeader) {
        size_t eol = bytes.find('\n', pos);
        if (eol == std::string::npos || eol > kMaxHeader)
            break;
        std::string line = bytes.substr(pos, eol - pos);
        // Dropping a trailing carriage return lets headers with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = eol + 1;
        // The first line must be exactly the magic text; anything else is rejected before any key
        // is read.
        if (first) {
            if (line != kMagic) {
                *error = "not a firmware image (no image header)";
                return false;
            }
            first = false;
            continue;
        }
        if (line == "end") {
            ended = true;
            break;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            *error = "malformed image header line \"" + line + "\"";
            return false;
        }
        std::string key = lower(trim(line.substr(0, colon))), value = trim(line.substr(colon + 1));
        if (key == "kind") {
            if (!parseImageKind(value, &img.kind)) {
                *error = "unknown image kind \"" + value + "\"";
                return false;
            }
        } else if (key == "soc") {
            size_t start = 0;
            // Reads one item per comma. Each item must parse or the whole header is rejected, and
            // several soc lines add to the same list.
            while (start <= value.size()) {
                size_t comma = value.find(',', start);
                std::string item = trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                int soc;
                if (!parseSoc(item, &soc)) {
                    *error = "unknown controller \"" + item + "\" in the image header";
                    return false;
                }
                img.socIds.push_back(soc);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (key == "nand") {
            img.nand = value;
        } else if (key == "version") {
            if (!validVersion(value)) {
                *error = "malformed image version \"" + value + "\"";
                return false;
            }
            // The stored version drops the leading "r", which makeFwImage writes back.
            img.version = value.substr(1);
        }
        // Other header lines are notes for people and are skipped.
    }
    if (first) {
        *error = "not a firmware image (no image header)";
        return false;
    }
    // Repeated kind or version lines keep the last value. Bytes after end are not inspected here.
    if (!ended || img.kind == ImageKind::None || img.version.empty()) {
        *error = "incomplete image header (kind, version and end are required)";
        return false;
    }
    *image = img;
    return true;
}

bool readFwImage(const std::string& path, FwImage* image, std::string* error)
{
    std::string bytes;
    if (!readFile(path, &bytes)) {
        *error = "cannot read the image file";
        return false;
    }
    return parseFwImage(bytes, image, error);
}

std::string makeFwImage(const FwImage& image, size_t payloadSize)
{
    std::string out = std::string(kMagic) + "\n";
    out += std::string("kind: ") + imageKindName(image.kind) + "\n";
    if (!image.socIds.empty()) {
        out += "soc: ";
        for (size_t i = 0; i < image.socIds.size(); ++i) {
            char buf[16];
            // Each id is written as 0x and four upper-case hex digits, with ", " between ids.
            std::snprintf(buf, sizeof buf, "%s0x%04X", i ? ", " : "", unsigned(image.socIds[i]));
            out += buf;
        }
        out += "\n";
    }
    if (!image.nand.empty())
        out += "nand: " + image.nand + "\n";
    out += "version: r" + image.version + "\n";
    out += "end\n";
    // Seeds a linear recurrence from the header's hash and takes one byte per step from bits 24 to
    // 30 of x, with the top bit set. Every payload byte therefore lies in 0x80..0xFF, and the same
    // header and size always give the same bytes.
    uint32_t x = uint32_t(fnv1a(out));
    for (size_t i = 0; i < payloadSize; ++i) {
        x = x * 1664525u + 1013904223u;
        out += char(0x80 | ((x >> 24) & 0x7F));
    }
    return out;
}

}  // namespace sim
