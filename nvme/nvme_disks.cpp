/*
 * Holds the library's shared state (log sink, configuration, trace flag) in one lazily built
 * static behind a mutex, and goes through machine() for every disk access. Drive names from the
 * station become controller names, are matched against a fresh controller list, and are opened
 * through OpenController, whose destructor closes the descriptor. ReadIdentity and ReadDiskInfo
 * read the Identify data. StartWrite chains the in-use guard, the open and Identify Controller, so
 * every write starts the same way and logs its own failure.
 */
#include "nvme/nvme_disks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace znvme {

namespace {

// One instance per process: mu guards sink and config, while trace is atomic so SetTrace and Trace
// take no lock.
struct State {
    std::mutex mu;
    std::function<void(const std::string&)> sink;
    PRODUCTIONCONFIG config{};
    std::atomic<bool> trace{false};
};

State& state()
{
    // A function-local static is built on first use, so logging works even before any setter has
    // run.
    static State s;
    return s;
}

// Accepts only "/dev/nvme" followed by one to six digits and writes the name without "/dev/":
// "/dev/nvme12" gives "nvme12", while "/dev/nvme0n1" fails on the 'n'.
bool DriveNumber(const std::string& name, std::string* controller)
{
    const std::string prefix = "/dev/nvme";
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 6)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    *controller = name.substr(5);
    return true;
}

}  // namespace

void Log(const std::string& line)
{
    // The lock is held while the sink runs, so lines from several threads never interleave.
    std::lock_guard<std::mutex> g(state().mu);
    if (state().sink) {
        state().sink(line);
        return;
    }
    std::fprintf(stderr, "zentrova-nvme: %s\n", line.c_str());
}

void PortLog(int32_t port, const std::string& name, const std::string& text)
{
    Log("[" + std::to_string(port) + "] " + (name.empty() ? std::string("(no drive)") : name) + ": " + text);
}

void SetLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> g(state().mu);
    state().sink = std::move(sink);
}

void SetTrace(bool on)
{
    state().trace = on;
}

bool Trace()
{
    return state().trace;
}

void SetConfig(const PRODUCTIONCONFIG& config)
{
    std::lock_guard<std::mutex> g(state().mu);
    state().config = config;
}

// Returns a copy taken under the lock, so a caller sees one whole configuration even while
// SetConfig runs.
PRODUCTIONCONFIG Config()
{
    std::lock_guard<std::mutex> g(state().mu);
    return state().config;
}

bool DeviceFilter(uint32_t* deviceId, bool* any)
{
    const PRODUCTIONCONFIG config = Config();
    // pci_did need not end in a NUL; strnlen stops at the end of the array.
    std::string text(config.pci_did, strnlen(config.pci_did, sizeof config.pci_did));
    // Trims spaces at both ends, and an all-space item trims to empty, which means no filter.
    // Example: " 5011 " becomes "5011" and deviceId 0x5011, while "50112" or "50g1" returns false.
    const size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    *any = text.empty();
    *deviceId = 0;
    if (*any)
        return true;
    if (text.size() > 4 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *deviceId = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

std::string Utf8(const char16_t* text)
{
    std::string out;
    // Stops at the terminator or after 256 characters, whichever comes first; a null pointer gives
    // an empty string.
    for (size_t i = 0; text && text[i] && i < 256; ++i)
        out += text[i] < 0x80 ? char(text[i]) : '?';
    return out;
}

std::string PathText(const char16_t* text)
{
    std::string out;
    for (size_t i = 0; text && text[i]; ++i) {
        char32_t u = text[i];
        // A high surrogate followed by a low one is combined into one code point: D83D DE00 gives
        // 0x1F600. A lone surrogate is encoded as it stands.
        if (u >= 0xD800 && u < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            u = 0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00);
        // Each branch writes the lead byte and every continuation byte but the last; the step
        // below appends that final byte for every non-ASCII code point.
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
        } else if (u < 0x10000) {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (u >> 18));
            out += char(0x80 | ((u >> 12) & 0x3F));
            out += char(0x80 | ((u >> 6) & 0x3F));
        }
        if (u >= 0x80)
            out += char(0x80 | (u & 0x3F));
    }
    return out;
}

int32_t FindByName(const char16_t* name, Controller* out)
{
    std::string controller;
    if (!DriveNumber(Utf8(name), &controller))
        return MPSTATUS::MID_OPEN;
    // The list is read anew on each call, so a controller that has vanished since the scan yields
    // MID_DISKLOST.
    for (const Controller& c : machine().controllers()) {
        if (c.name == controller) {
            *out = c;
            return MPSTATUS::SUCCESS;
        }
    }
    return MPSTATUS::MID_DISKLOST;
}

OpenController::OpenController(const std::string& name)
{
    fd_ = machine().open(name);
    // A failed open returns a negative errno. It is kept for the log and mapped to an MPSTATUS,
    // and fd_ goes back to -1 so the destructor closes nothing.
    if (fd_ < 0) {
        error_ = fd_;
        status_ = MapStatus(Op::Open, fd_);
        fd_ = -1;
    }
}

OpenController::~OpenController()
{
    if (fd_ >= 0)
        machine().close(fd_);
}

int32_t ReadIdentity(int fd, Identity* identity, int* answer)
{
    *identity = Identity();
    int rc = machine().identifyCtrl(fd, &identity->ctrl);
    *answer = rc;
    if (rc != 0)
        return MapStatus(Op::Identify, rc);
    // Controllers before NVMe 1.1 have no active namespace list; their first namespace is 1.
    nvme_ns_list list{};
    // Without the list the first namespace is taken to be 1. An empty list gives 0, and then no
    // namespace is read; the id must also not exceed NN, the controller's namespace count.
    uint32_t nsid = machine().activeNamespaces(fd, &list) == 0 ? le32toh(list.ns[0]) : 1;
    if (nsid != 0 && nsid <= le32toh(identity->ctrl.nn)) {
        rc = machine().identifyNs(fd, nsid, &identity->ns);
        // A namespace of zero size counts as absent, and so does one the controller refused.
        identity->hasNamespace = rc == 0 && le64toh(identity->ns.nsze) != 0;
        if (rc != 0 && rc != 0x0B) {  // Invalid Namespace: detached meanwhile, no failure
            *answer = rc;
            return MapStatus(Op::Identify, rc);
        }
    }
    return MPSTATUS::SUCCESS;
}

int32_t ReadDiskInfo(const Controller& controller, DISKINFO* disk)
{
    OpenController open(controller.name);
    if (open.status() != MPSTATUS::SUCCESS) {
        Log(controller.name + ": cannot open: " + AnswerText(open.error()));
        return open.status();
    }
    Identity identity;
    int answer = 0;
    const int32_t st = ReadIdentity(open.fd(), &identity, &answer);
    if (st != MPSTATUS::SUCCESS) {
        Log(controller.name + ": Identify: " + AnswerText(answer));
        return st;
    }
    // The in-use reason is read now, together with the identity, and handed to FillDiskInfo.
    FillDiskInfo(controller, identity, machine().inUse(controller), disk);
    return MPSTATUS::SUCCESS;
}

int32_t GuardWrite(int32_t port, const Controller& controller, const char* operation)
{
    const std::string reason = machine().inUse(controller);
    // An empty reason means that nothing mounts, swaps on or holds the disk.
    if (reason.empty())
        return MPSTATUS::SUCCESS;
    PortLog(port, "/dev/" + controller.name,
            std::string(operation) + " refused: the system uses this disk (" + reason + ")");
    return DiskInUse();
}

int32_t StartWrite(int32_t port, const Controller& controller, const std::string& what, WriteStart* start)
{
    // The guard runs before the open, so a disk the system uses is never opened for a write.
    const int32_t st = GuardWrite(port, controller, what.c_str());
    if (st != MPSTATUS::SUCCESS)
        return st;
    const std::string drive = "/dev/" + controller.name;
    // The OpenController belongs to start, so its descriptor stays open for the caller's later
    // commands and closes when start goes out of scope.
    start->open.reset(new OpenController(controller.name));
    if (start->open->status() != MPSTATUS::SUCCESS) {
        PortLog(port, drive, what + ": cannot open: " + AnswerText(start->open->error()));
        return start->open->status();
    }
    const int rc = machine().identifyCtrl(start->open->fd(), &start->id);
    if (rc != 0) {
        PortLog(port, drive, what + ": Identify: " + AnswerText(rc));
        return MapStatus(Op::Identify, rc);
    }
    return MPSTATUS::SUCCESS;
}

int32_t Failed(int32_t port, const Controller& controller, const std::string& what, int32_t status, const std::string& why)
{
    PortLog(port, "/dev/" + controller.name, what + ": " + why);
    return status;
}

int32_t Unsupported(int32_t port, const char16_t* name, const char* operation)
{
    // Logged under the station's own name, since no controller was looked up.
    PortLog(port, Utf8(name), std::string(operation) + ": a standard NVMe disk has no command for this (not supported)");
    return NotSupported();
}

}  // namespace znvme
