// What the standard-disk library needs from the machine: the kernel's NVMe controllers as sysfs
// lists them, whether a controller's disk is in use by the system, and the few admin commands it
// sends through libnvme. Everything else in the library is plain logic over these calls, so tests
// put a fake Machine in place and state exactly which commands went to the controller.
#pragma once

#include <libnvme.h>

#include <cstdint>
#include <string>
#include <vector>

namespace znvme {

struct Controller {
    std::string name;        // "nvme0": /dev/nvme0 and /sys/class/nvme/nvme0
    std::string transport;   // "pcie", "tcp", "loop", ...
    std::string pciAddress;  // "0000:00:04.0" on PCIe
    uint32_t pciDevice = 0;  // PCI device ID
    std::vector<std::string> blockDevices;  // its namespaces' block devices ("nvme0n1")
    uint32_t maxTransferKb = 0;             // the kernel's limit for one command; 0 when unknown
};

// Admin commands answer as libnvme does: 0, the NVMe status field (> 0), or -errno.
class Machine {
public:
    virtual ~Machine() = default;

    virtual std::vector<Controller> controllers() = 0;
    // Why the controller's disk must not be written (a mounted file system, swap, a device-mapper
    // or RAID holder); empty when nothing of the system uses it.
    virtual std::string inUse(const Controller& controller) = 0;

    virtual int open(const std::string& name) = 0;  // a descriptor, or -errno
    virtual void close(int fd) = 0;
    virtual int identifyCtrl(int fd, nvme_id_ctrl* id) = 0;
    virtual int activeNamespaces(int fd, nvme_ns_list* list) = 0;
    virtual int identifyNs(int fd, uint32_t nsid, nvme_id_ns* ns) = 0;
    virtual int smartLog(int fd, nvme_smart_log* log) = 0;
    virtual int fwDownload(int fd, uint32_t offset, void* data, uint32_t length) = 0;
    virtual int fwCommit(int fd, uint8_t action, uint8_t slot) = 0;
    virtual int formatNvm(int fd, uint32_t nsid, uint8_t lbaf, uint8_t ses, uint32_t timeoutMs) = 0;
    virtual int sanitize(int fd, uint8_t action) = 0;
    virtual int sanitizeLog(int fd, nvme_sanitize_log_page* log) = 0;
    virtual int resetController(int fd) = 0;
    virtual int resetSubsystem(int fd) = 0;

    virtual void sleepMs(int64_t ms) = 0;
    virtual int64_t nowMs() = 0;
};

// The kernel's machine unless a test has put another in place.
Machine& machine();
// nullptr puts the kernel's back.
void setMachine(Machine* fake);

}  // namespace znvme
