// Firmware update of a standard NVMe disk: Firmware Image Download in pieces the controller
// accepts, streamed from the file, then Firmware Commit with the action of the station's commit
// mode, the reset that action needs, and the new revision read back.
#pragma once

#include <cstdint>
#include <string>

#include "nvme/nvme_machine.h"

namespace znvme {

// How an image goes to the controller: every piece but the last is `piece` bytes, a multiple of
// `granularity`, so every offset is one too.
struct Pieces {
    uint32_t granularity = 0;
    uint32_t piece = 0;
};

// The largest piece the library sends, whatever the controller would take: large enough that the
// command count does not matter, small enough for any kernel's transfer limit.
constexpr uint32_t MaxPiece = 256 * 1024;

// From Identify Controller (FWUG: granularity in 4 KiB units, 0 unknown = 4 KiB, 0xFF none;
// MDTS: transfer limit in 4 KiB pages as a power of two, 0 none) and the kernel's own transfer
// limit (0 unknown). False, with the reason, when no piece fits both.
bool PlanPieces(const nvme_id_ctrl& id, uint32_t kernelMaxKb, Pieces* pieces, std::string* why);

// The Firmware Commit action of a station commit mode: 1 replaces the image and activates it at
// the next reset (the library resets), 3 activates at once where the controller can (FRMW bit 4),
// otherwise as 1. -1 for any other mode.
int CommitAction(int32_t commitMode, const nvme_id_ctrl& id);

struct FirmwareRequest {
    int32_t port = 0;
    Controller controller;
    std::string imagePath;
    int32_t commitMode = 1;
    bool powerOffOn = false;
    int extraDelaySeconds = 0;  // the configuration's pause after the commit
};

// The whole update; an MPSTATUS code. Each step's failure is logged with the controller's answer.
int32_t UpdateFirmware(const FirmwareRequest& request);

}  // namespace znvme
