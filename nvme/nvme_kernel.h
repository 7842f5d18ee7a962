// The kernel's machine: controllers and their block devices from sysfs, what the system uses
// from /proc, and the admin commands through libnvme on /dev/nvme<N>. The sysfs and /proc reads
// take a root folder, so tests lay out a sysfs of their own.
#pragma once

#include <string>

#include "nvme/nvme_machine.h"

namespace znvme {

class KernelMachine : public Machine {
public:
    explicit KernelMachine(std::string root = std::string()) : root_(std::move(root)) {}

    std::vector<Controller> controllers() override;
    std::string inUse(const Controller& controller) override;

    int open(const std::string& name) override;
    void close(int fd) override;
    int identifyCtrl(int fd, nvme_id_ctrl* id) override;
    int activeNamespaces(int fd, nvme_ns_list* list) override;
    int identifyNs(int fd, uint32_t nsid, nvme_id_ns* ns) override;
    int smartLog(int fd, nvme_smart_log* log) override;
    int fwDownload(int fd, uint32_t offset, void* data, uint32_t length) override;
    int fwCommit(int fd, uint8_t action, uint8_t slot) override;
    int formatNvm(int fd, uint32_t nsid, uint8_t lbaf, uint8_t ses, uint32_t timeoutMs) override;
    int sanitize(int fd, uint8_t action) override;
    int sanitizeLog(int fd, nvme_sanitize_log_page* log) override;
    int resetController(int fd) override;
    int resetSubsystem(int fd) override;

    void sleepMs(int64_t ms) override;
    int64_t nowMs() override;

private:
    std::string root_;
};

}  // namespace znvme
