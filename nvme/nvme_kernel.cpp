/*
 * Serves the Machine interface from three sources: sysfs listings for controllers, their namespace
 * block devices and transfer limits; /proc mountinfo and swaps plus sysfs holders for what the
 * system uses; and libnvme calls on an open /dev/nvme<N> descriptor for admin commands. Every
 * command result passes through Answer, so callers see 0, a positive NVMe status or a negative
 * errno. machine() hands out the kernel machine unless setMachine installed a fake, which then
 * takes over all hardware access.
 */
#include "nvme/nvme_kernel.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace znvme {

namespace {

// Read with acquire and written with release, so a fake installed on one thread is seen whole by
// the others.
std::atomic<Machine*> g_fake{nullptr};

std::vector<std::string> Entries(const std::string& folder)
{
    // Hidden entries, "." and ".." among them, are skipped, and sorting makes every scan list
    // controllers and devices in the same order. A folder that cannot be opened gives an empty
    // list.
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string FirstLine(const std::string& file)
{
    // A missing file gives an empty string, which callers treat as unknown.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // A trailing newline, spaces and carriage returns are cut so sysfs values compare exactly:
    // "pcie\n" becomes "pcie".
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

bool Exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

bool IsNamespaceDevice(const std::string& name)
{
    // Matches whole namespace devices such as nvme0n1, but not partitions like nvme0n1p1 nor
    // controllers like nvme0.
    static const std::regex form("nvme[0-9]+n[0-9]+");
    return std::regex_match(name, form);
}

// The device a mount or swap source names: the last part of its resolved path (symbolic links
// under /dev/disk/ lead to the real node).
std::string DeviceName(const std::string& root, const std::string& source)
{
    // Sources outside /dev, such as tmpfs or network mounts, give an empty name, which matches no
    // block device.
    if (source.rfind("/dev/", 0) != 0)
        return std::string();
    char resolved[PATH_MAX];
    const std::string path = root + source;
    // A path that does not resolve is used as written. Example: a link under /dev/disk/by-uuid/
    // that resolves to /dev/nvme0n1p2 gives "nvme0n1p2".
    const std::string real = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    return real.substr(real.rfind('/') + 1);
}

// libnvme answers -1 with errno set for a failed system call.
int Answer(int rc)
{
    // errno may be 0 after a -1, and EIO is used then; positive values are NVMe status codes,
    // passed on unchanged.
    return rc < 0 ? -(errno ? errno : EIO) : rc;
}

}  // namespace

Machine& machine()
{
    // Its root is empty, so the kernel machine reads the real /sys and /proc.
    static KernelMachine kernel;
    Machine* fake = g_fake.load(std::memory_order_acquire);
    return fake ? *fake : kernel;
}

void setMachine(Machine* fake)
{
    g_fake.store(fake, std::memory_order_release);
}

std::vector<Controller> KernelMachine::controllers()
{
    // Only controller entries such as nvme0 pass; names of any other form are skipped.
    static const std::regex controllerForm("nvme[0-9]+");
    const std::string classDir = root_ + "/sys/class/nvme/";
    const std::string subsystems = root_ + "/sys/class/nvme-subsystem/";
    std::vector<Controller> found;
    for (const std::string& name : Entries(classDir)) {
        if (!std::regex_match(name, controllerForm))
            continue;
        Controller c;
        c.name = name;
        c.transport = FirstLine(classDir + name + "/transport");
        // Only PCIe controllers get an address, which ReadBack relies on to find the controller
        // again after a firmware reset.
        if (c.transport == "pcie")
            c.pciAddress = FirstLine(classDir + name + "/address");
        // strtoul with base 16 accepts a "0x" prefix; a missing file gives 0.
        c.pciDevice = uint32_t(std::strtoul(FirstLine(classDir + name + "/device/device").c_str(), nullptr, 16));
        // Without multipath the namespaces hang below the controller; with it their heads belong
        // to the subsystem, which links every controller of its own.
        for (const std::string& entry : Entries(classDir + name))
            if (IsNamespaceDevice(entry))
                c.blockDevices.push_back(entry);
        for (const std::string& subsystem : Entries(subsystems)) {
            // A subsystem folder links each of its controllers by name, so this finds the
            // subsystem this controller belongs to.
            if (!Exists(subsystems + subsystem + "/" + name))
                continue;
            for (const std::string& entry : Entries(subsystems + subsystem))
                if (IsNamespaceDevice(entry) && std::find(c.blockDevices.begin(), c.blockDevices.end(), entry) == c.blockDevices.end())
                    c.blockDevices.push_back(entry);
        }
        // The first namespace's max_hw_sectors_kb stands for the whole controller; with no
        // namespace the field keeps the Controller default.
        if (!c.blockDevices.empty())
            c.maxTransferKb = uint32_t(std::strtoul(
                FirstLine(root_ + "/sys/class/block/" + c.blockDevices.front() + "/queue/max_hw_sectors_kb").c_str(), nullptr,
                10));
        found.push_back(std::move(c));
    }
    return found;
}

std::string KernelMachine::inUse(const Controller& controller)
{
    struct Mount {
        std::string number, point, device;
    };
    std::vector<Mount> mounts;
    {
        std::ifstream in(root_ + "/proc/self/mountinfo");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string id, parent, number, base, point, word;
            // Mountinfo fields in order: mount ID, parent ID, major:minor, root, mount point,
            // optional fields up to "-", then the file system type and the source.
            fields >> id >> parent >> number >> base >> point;
            while (fields >> word && word != "-") {
            }
            std::string type, source;
            fields >> type >> source;
            mounts.push_back({number, point, DeviceName(root_, source)});
        }
    }
    std::vector<std::string> swaps;
    {
        std::ifstream in(root_ + "/proc/swaps");
        std::string line;
        // The first line of /proc/swaps holds the column headings.
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string path;
            fields >> path;
            swaps.push_back(DeviceName(root_, path));
        }
    }
    std::string reasons;
    // Skips a reason already present, so a device matched both by number and by name is reported
    // once.
    auto add = [&reasons](const std::string& r) {
        if (reasons.find(r) == std::string::npos)
            reasons += (reasons.empty() ? "" : ", ") + r;
    };
    const std::string blockDir = root_ + "/sys/class/block/";
    for (const std::string& disk : controller.blockDevices) {
        std::vector<std::string> devices{disk};
        // Partitions of nvme0n1 appear in its sysfs folder as nvme0n1p1, nvme0n1p2 and so on.
        for (const std::string& entry : Entries(blockDir + disk))
            if (entry.rfind(disk + "p", 0) == 0)
                devices.push_back(entry);
        for (const std::string& device : devices) {
            // The dev file holds major:minor, which is compared with mountinfo's third field; this
            // also catches mounts whose source name does not resolve to the device.
            const std::string number = FirstLine(blockDir + device + "/dev");
            for (const Mount& m : mounts)
                if ((!number.empty() && m.number == number) || m.device == device)
                    add(m.point + " on " + device);
            for (const std::string& s : swaps)
                if (s == device)
                    add("swap on " + device);
            // Any holder, for example a device-mapper or RAID device built on it, counts as use.
            for (const std::string& holder : Entries(blockDir + device + "/holders"))
                add(device + " held by " + holder);
        }
    }
    // Empty when nothing was found; otherwise the reasons are joined with ", ".
    return reasons;
}

int KernelMachine::open(const std::string& name)
{
    const int fd = ::open(("/dev/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    // A negative errno on failure, as OpenController expects.
    return fd < 0 ? -errno : fd;
}

void KernelMachine::close(int fd)
{
    ::close(fd);
}

int KernelMachine::identifyCtrl(int fd, nvme_id_ctrl* id)
{
    return Answer(nvme_identify_ctrl(fd, id));
}

int KernelMachine::activeNamespaces(int fd, nvme_ns_list* list)
{
    return Answer(nvme_identify_active_ns_list(fd, 0, list));
}

int KernelMachine::identifyNs(int fd, uint32_t nsid, nvme_id_ns* ns)
{
    return Answer(nvme_identify_ns(fd, nsid, ns));
}

int KernelMachine::smartLog(int fd, nvme_smart_log* log)
{
    return Answer(nvme_get_log_smart(fd, NVME_NSID_ALL, false, log));
}

int KernelMachine::fwDownload(int fd, uint32_t offset, void* data, uint32_t length)
{
    nvme_fw_download_args args{};
    args.args_size = sizeof args;
    args.fd = fd;
    args.timeout = NVME_DEFAULT_IOCTL_TIMEOUT;
    args.offset = offset;
    args.data_len = length;
    args.data = data;
    return Answer(nvme_fw_download(&args));
}

int KernelMachine::fwCommit(int fd, uint8_t action, uint8_t slot)
{
    nvme_fw_commit_args args{};
    args.args_size = sizeof args;
    args.fd = fd;
    args.timeout = NVME_DEFAULT_IOCTL_TIMEOUT;
    args.action = nvme_fw_commit_ca(action);
    args.slot = slot;
    return Answer(nvme_fw_commit(&args));
}

int KernelMachine::formatNvm(int fd, uint32_t nsid, uint8_t lbaf, uint8_t ses, uint32_t timeoutMs)
{
    nvme_format_nvm_args args{};
    args.args_size = sizeof args;
    args.fd = fd;
    // The caller's timeout is used, since a Format NVM may run far longer than the default ioctl
    // timeout.
    args.timeout = timeoutMs;
    args.nsid = nsid;
    args.ses = nvme_cmd_format_ses(ses);
    // The format index is split over two fields, bits 0 to 3 in lbaf and bits 4 and 5 in lbafu:
    // 0x13 gives lbaf 3 and lbafu 1.
    args.lbaf = lbaf & 0x0F;
    args.lbafu = (lbaf >> 4) & 0x03;
    return Answer(nvme_format_nvm(&args));
}

int KernelMachine::sanitize(int fd, uint8_t action)
{
    nvme_sanitize_nvm_args args{};
    args.args_size = sizeof args;
    args.fd = fd;
    args.timeout = NVME_DEFAULT_IOCTL_TIMEOUT;
    args.sanact = nvme_sanitize_sanact(action);
    args.owpass = 1;  // one overwrite pass (0 would mean sixteen)
    return Answer(nvme_sanitize_nvm(&args));
}

int KernelMachine::sanitizeLog(int fd, nvme_sanitize_log_page* log)
{
    return Answer(nvme_get_log_sanitize(fd, false, log));
}

int KernelMachine::resetController(int fd)
{
    return Answer(nvme_ctrl_reset(fd));
}

int KernelMachine::resetSubsystem(int fd)
{
    return Answer(nvme_subsystem_reset(fd));
}

void KernelMachine::sleepMs(int64_t ms)
{
    // A zero or negative duration returns at once.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t KernelMachine::nowMs()
{
    // steady_clock is monotonic, so deadlines built on it are not moved when the clock is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace znvme
