// The shape every operation of the standard-disk library shares: the log, the configuration
// handed over, finding a controller by the name or port ID the station passes, an open
// controller, its identity, and the guard that keeps writes away from disks the system uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "device/middleware_abi.h"
#include "nvme/nvme_machine.h"
#include "nvme/nvme_records.h"
#include "nvme/nvme_status.h"

namespace znvme {

// One line of the library's log ("zentrova-nvme: " and the text, on standard error).
void Log(const std::string& line);
// "[port] name: text".
void PortLog(int32_t port, const std::string& name, const std::string& text);
// Tests receive the lines instead; an empty function puts standard error back.
void SetLogSink(std::function<void(const std::string&)> sink);
// The per-command trace of MID_TraceEnable.
void SetTrace(bool on);
bool Trace();

// The configuration last handed over with MID_LoadConfigToDLL (zero-filled before the first).
void SetConfig(const PRODUCTIONCONFIG& config);
PRODUCTIONCONFIG Config();

// The controller filter of scans: the configuration's PCI-DID item (four hex digits) names the
// one PCI device ID a line takes; empty takes every NVMe controller. False when the item holds
// something else (then no controller is taken).
bool DeviceFilter(uint32_t* deviceId, bool* any);

// A UTF-16 text of the station as UTF-8 (characters outside ASCII become '?').
std::string Utf8(const char16_t* text);

// A path of the station in UTF-8, as the file system takes it.
std::string PathText(const char16_t* text);

// The controller a drive name of this library names ("/dev/nvme<N>" as a scan reported it).
// MID_OPEN for a name of another form, MID_DISKLOST when no such controller is there now.
int32_t FindByName(const char16_t* name, Controller* out);

// An open controller; closed when it goes out of scope.
class OpenController {
public:
    explicit OpenController(const std::string& name);
    ~OpenController();
    OpenController(const OpenController&) = delete;
    OpenController& operator=(const OpenController&) = delete;
    int fd() const { return fd_; }
    int32_t status() const { return status_; }  // SUCCESS, or why it did not open
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    int32_t status_ = MPSTATUS::SUCCESS;
};

// Identify Controller, then Identify Namespace of the first active namespace (none is no failure).
int32_t ReadIdentity(int fd, Identity* identity, int* answer);

// The whole DISKINFO of a controller, read now.
int32_t ReadDiskInfo(const Controller& controller, DISKINFO* disk);

// Before any write: SUCCESS, or the refusal (with its log line) for a disk the system uses.
int32_t GuardWrite(int32_t port, const Controller& controller, const char* operation);

// The start every write shares: the guard, then the controller opened and its Identify Controller
// data read. Anything but SUCCESS is logged as "<what>: <reason>" and ends the write.
struct WriteStart {
    std::unique_ptr<OpenController> open;
    nvme_id_ctrl id{};
};
int32_t StartWrite(int32_t port, const Controller& controller, const std::string& what, WriteStart* start);

// Logs "<what>: <why>" for the controller and returns status.
int32_t Failed(int32_t port, const Controller& controller, const std::string& what, int32_t status, const std::string& why);

// The answer of an operation a standard disk has no command for, with its log line.
int32_t Unsupported(int32_t port, const char16_t* name, const char* operation);

}  // namespace znvme
