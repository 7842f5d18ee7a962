// NAND identification from the ID bytes the flash reports: the maker from the first byte, the
// generation from the first known pattern found anywhere in the first six bytes.
#pragma once

#include <cstdint>

#include "device/middle_struct.h"

// Reads the first six bytes of id.
NANDINFO IdentifyNand(const uint8_t* id);
