// JSON of the bench and state files: nlohmann's ordered_json, which keeps the order of object
// members, so a bench file edited by zentrova-bench reads as it was written. The helpers below
// give the checks the readers share and parse errors with line and column.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace sim {

using Json = nlohmann::ordered_json;

// Parses a whole document. On failure returns a null value and sets *error to
// "line L, column C: what".
Json parseJson(const std::string& text, std::string* error);
// Two-space indented text ending in a newline.
std::string dumpJson(const Json& value);

// The member of an object, or null when the value is no object or has no such member.
const Json* member(const Json& object, const std::string& key);
Json* member(Json& object, const std::string& key);

// A finite number without a fractional part that fits in 64 bits (1e300 and 1e999 do not).
bool isInteger(const Json& value);
// The value of a number for which isInteger holds.
int64_t asInteger(const Json& value);
// A number that is neither infinite nor NaN.
bool isFiniteNumber(const Json& value);

// Reads a whole file; false when it cannot be read.
bool readFile(const std::string& path, std::string* text);
// Writes a file through a temporary name, flushed to the disk before the rename, so readers see
// the old or the new file, also after a crash.
bool writeFileAtomic(const std::string& path, const std::string& text);

}  // namespace sim
