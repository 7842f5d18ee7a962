// Data clean of a standard NVMe disk: Format NVM with user-data erase of every namespace, and
// Sanitize where the controller offers the action the station's setting asks for.
#pragma once

#include <cstdint>
#include <string>

#include "nvme/nvme_machine.h"

namespace znvme {

// A Format NVM may run for minutes on a large disk.
constexpr uint32_t FormatTimeoutMs = 3600 * 1000;

int32_t FormatUserData(int32_t port, const Controller& controller);

// The Sanitize action the registry value nvme_sanitize names ("block", "crypto", "overwrite", in
// any case): the SANACT code, 0 when none is asked for, -1 for an unknown name.
int SanitizeAction(const std::string& setting);

// Starts the sanitize and waits for its end (the controller's estimate twice over and a minute,
// two hours when it gives none), polling the Sanitize Status log once a second.
int32_t SanitizeDisk(int32_t port, const Controller& controller, int action);

}  // namespace znvme
