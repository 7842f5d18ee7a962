/*
 * Turns raw Identify and SMART data into the station's fixed records. FillDiskInfo builds a
 * DISKINFO from an Identity: it takes the texts from IdentifyText, the block size from SectorSize,
 * the identifier from EuiText and the port from PortIdOf. FillHealth copies the standard part of
 * the log straight across, which only works because the static_asserts pin both layouts to the
 * same offsets and size.
 */
#include "nvme/nvme_records.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <regex>

namespace znvme {

namespace {

// The standard log and the station's record agree byte for byte up to the maker's extension.
static_assert(offsetof(nvme_smart_log, data_units_read) == offsetof(NVME_HEALTH_INFO_LOG_QVU, DataUnitRead), "");
static_assert(offsetof(nvme_smart_log, num_err_log_entries) == offsetof(NVME_HEALTH_INFO_LOG_QVU, ErrorInfoLogEntryCount),
              "");
static_assert(offsetof(nvme_smart_log, temp_sensor) == offsetof(NVME_HEALTH_INFO_LOG_QVU, TemperatureSensor1), "");
static_assert(offsetof(nvme_smart_log, thm_temp2_total_time) == offsetof(NVME_HEALTH_INFO_LOG_QVU, ThermalManagementT2TotalTime),
              "");
static_assert(offsetof(nvme_smart_log, rsvd232) == offsetof(NVME_HEALTH_INFO_LOG_QVU, defect_cnt), "");
static_assert(sizeof(nvme_smart_log) == sizeof(NVME_HEALTH_INFO_LOG_QVU), "");

// Copies at most N-1 bytes, each widened on its own, so the field always ends in a zero and longer
// text is cut off.
template <size_t N>
void SetText(char16_t (&field)[N], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    for (size_t i = 0; i < text.size() && i + 1 < N; ++i)
        field[i] = char16_t(static_cast<unsigned char>(text[i]));
}

std::string Hex(const uint8_t* bytes, size_t size)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        // Two uppercase digits per byte, most significant first as stored.
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        out += two;
    }
    return out;
}

bool AllZero(const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (bytes[i])
            return false;
    return true;
}

}  // namespace

std::string IdentifyText(const char* field, size_t size)
{
    // Stops at the first NUL inside the field, then trims blanks and NULs at the end and blanks at
    // the start.
    std::string text(field, strnlen(field, size));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    size_t start = text.find_first_not_of(' ');
    text = start == std::string::npos ? std::string() : text.substr(start);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    return text;
}

uint32_t SectorSize(const nvme_id_ns& ns)
{
    // FLBAS: format index in bits 0-3, its upper two bits in bits 5-6 (more than 16 formats).
    const unsigned index = (ns.flbas & 0x0F) | ((ns.flbas & 0x60) >> 1);
    // Example: flbas 0x21 gives index 0x01 | 0x10 = 17; an index past the format table gives 0.
    if (index >= sizeof ns.lbaf / sizeof ns.lbaf[0])
        return 0;
    const unsigned shift = ns.lbaf[index].ds;
    // Accepts only 512-byte blocks and larger; a ds of 12 gives 4096 and a ds below 9 gives 0.
    return shift >= 9 && shift < 32 ? uint32_t(1) << shift : 0;
}

std::string EuiText(const nvme_id_ns& ns)
{
    if (!AllZero(ns.eui64, sizeof ns.eui64))
        return Hex(ns.eui64, sizeof ns.eui64);
    if (!AllZero(ns.nguid, sizeof ns.nguid))
        return Hex(ns.nguid, sizeof ns.nguid);
    return std::string(16, '0');
}

uint64_t PortIdOf(const std::string& pciAddress)
{
    // dddd[dd]:bb:dd.f, the kernel's form: four to six hex digits of domain, two of bus and device.
    static const std::regex form("([0-9a-fA-F]{4,6}):([0-9a-fA-F]{2}):([0-9a-fA-F]{2})\\.([0-7])");
    std::smatch m;
    // Any other text, including upper/lower mixes the pattern allows, yields the port ID only on
    // an exact match; anything else is 0.
    if (!std::regex_match(pciAddress, m, form))
        return 0;
    const uint64_t domain = std::stoull(m[1].str(), nullptr, 16);
    const uint64_t bus = std::stoull(m[2].str(), nullptr, 16);
    const uint64_t device = std::stoull(m[3].str(), nullptr, 16);
    const uint64_t function = std::stoull(m[4].str(), nullptr, 16);
    // The device number has five bits, so 0x20 and above cannot be a PCI device. Example:
    // "0000:03:00.1" gives 3 << 8 | 1 = 0x301.
    if (device > 0x1F)
        return 0;
    return domain << 16 | bus << 8 | device << 3 | function;
}

void FillDiskInfo(const Controller& controller, const Identity& identity, const std::string& inUse, DISKINFO* disk)
{
    std::memset(disk, 0, sizeof *disk);
    SetText(disk->PhysicalDrvName, "/dev/" + controller.name);
    disk->iCmdType = CMDTYPE::NVM;
    disk->iPort = PortIdOf(controller.pciAddress);
    const nvme_id_ctrl& id = identity.ctrl;
    SetText(disk->ModelName, IdentifyText(id.mn, sizeof id.mn));
    SetText(disk->FWVersion, IdentifyText(id.fr, sizeof id.fr));
    SetText(disk->DrvSN, IdentifyText(id.sn, sizeof id.sn));
    disk->pci_vid = le16toh(id.vid);
    disk->pci_ssvid = le16toh(id.ssvid);
    // A standard disk carries none of the maker's controller IDs: its PCI device ID says which
    // controller it is.
    disk->SocID = controller.pciDevice;
    disk->fw_base = FWBASE::FTK;
    disk->ArventixDisk = ARVENTIXDISK::DRV_NOT_ARVENTI_XDISK;
    if (identity.hasNamespace) {
        const uint64_t blocks = le64toh(identity.ns.nsze);
        disk->iSectorSize = SectorSize(identity.ns);
        // An empty namespace (nsze 0) reports MaxLBA 0 rather than wrap around.
        disk->MaxLBA = blocks ? blocks - 1 : 0;
        // Decimal gigabytes: 1953525168 blocks of 512 bytes give 1000 GB; anything above 32 bits
        // is capped.
        const uint64_t gb = blocks * disk->iSectorSize / 1000000000ull;
        disk->iDiskSizeGB = gb > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(gb);
        SetText(disk->eui64, EuiText(identity.ns));
    } else {
        SetText(disk->eui64, std::string(16, '0'));
    }
    if (!inUse.empty()) {
        disk->bMasterDisk = 1;
        SetText(disk->VolumeName, inUse);
    }
}

void FillHealth(const nvme_smart_log& log, NVME_HEALTH_INFO_LOG_QVU* health)
{
    std::memset(health, 0, sizeof *health);
    // Copies only up to the maker's extension; the memset above leaves defect_cnt and everything
    // after it at zero.
    std::memcpy(health, &log, offsetof(nvme_smart_log, rsvd232));
}

}  // namespace znvme
