// The fields of the health log by name, so that a bench can set any of them.
#pragma once

#include <cstdint>
#include <string>

#include "device/middleware_abi.h"

namespace sim {

// False when the health log has no such field.
bool smartFieldKnown(const std::string& name);
// Stores value in the named field (the low half of a 16-byte counter); false when unknown.
bool smartFieldSet(NVME_HEALTH_INFO_LOG_QVU& log, const std::string& name, int64_t value);

}  // namespace sim
