// Firmware images the simulated disks accept: a short text header naming the image's kind,
// the controllers it is built for and its version, followed by an opaque payload.
//
//   ZENTROVA-FW 1
//   kind: ftk
//   soc: 0x7130
//   nand: b27b
//   version: r5.1.0.2
//   end
//   <payload>
//
// The version is written "r" and four dot-separated fields whose first field is one character,
// so that a scan of the file for such a string finds it exactly once; the payload holds only
// bytes above 0x7F so that it never adds a second match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class ImageKind { None, Programmer, Rdt, Ftk };

struct FwImage {
    ImageKind kind = ImageKind::None;
    std::vector<int> socIds;  // empty: any controller
    std::string nand;         // NAND words the image is made for (empty: any NAND)
    std::string version;      // without the leading "r"
};

const char* imageKindName(ImageKind kind);  // "programmer", "rdt", "ftk"
bool parseImageKind(const std::string& text, ImageKind* kind);

// Whether an RDT or FTK image runs on a disk with these NAND ID bytes. The image's "nand" line
// lists words: a maker ("micron", "toshiba", "sandisk", "hynix", "ymtc", "intel", "samsung", or
// the station's tokens "mu", "tsb", "b27b", "sndk", "hynx"), a part ("micron-b47r", "b47r",
// "b27a", "bics4") or "any". An empty line fits every NAND.
bool imageFitsNand(const FwImage& image, const std::vector<uint8_t>& nandId);

// Reads the header of an image file; false with *error when the file is missing or is not an
// image.
bool readFwImage(const std::string& path, FwImage* image, std::string* error);
// Parses an image held in memory.
bool parseFwImage(const std::string& bytes, FwImage* image, std::string* error);
// The bytes of an image: header and a payload of payloadSize bytes.
std::string makeFwImage(const FwImage& image, size_t payloadSize);

}  // namespace sim
