// The station's records filled from what a standard NVMe disk reports: Identify Controller and
// Identify Namespace make its DISKINFO, the SMART / Health log its health record.
#pragma once

#include <string>

#include "device/middleware_abi.h"
#include "nvme/nvme_machine.h"

namespace znvme {

// An identity as read from the controller: the Identify data of the controller and of its first
// active namespace (hasNamespace false when it has none).
struct Identity {
    nvme_id_ctrl ctrl{};
    nvme_id_ns ns{};
    bool hasNamespace = false;
};

// A fixed-width, blank-padded Identify text without its padding; bytes outside printable ASCII
// become '?', so a broken field cannot put control characters into the station's texts.
std::string IdentifyText(const char* field, size_t size);

// Bytes per logical block of the namespace's current format (0 without a namespace).
uint32_t SectorSize(const nvme_id_ns& ns);

// "16 hex digits" of the EUI-64, else the 32 of the NGUID, else sixteen '0' (none).
std::string EuiText(const nvme_id_ns& ns);

// The port ID of a PCI address "dddd:bb:dd.f": domain << 16 | bus << 8 | device << 3 | function.
// 0 (never a controller's: 0000:00:00.0 is the host bridge) when the text is no PCI address.
uint64_t PortIdOf(const std::string& pciAddress);

// The whole DISKINFO of a controller. inUse is the reason the system holds the disk (empty when it
// does not); such a disk is marked with bMasterDisk 1 and the reason in VolumeName.
void FillDiskInfo(const Controller& controller, const Identity& identity, const std::string& inUse, DISKINFO* disk);

// The SMART / Health log in the station's health record. The maker's extension has no standard
// counterpart and stays zero.
void FillHealth(const nvme_smart_log& log, NVME_HEALTH_INFO_LOG_QVU* health);

}  // namespace znvme
