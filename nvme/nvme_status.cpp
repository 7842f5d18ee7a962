#include "nvme/nvme_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/middleware_abi.h"
#include "nvme/nvme_machine.h"

namespace znvme {

namespace {

// Status Code Type and Status Code: the rest of the field (retry delay, More, Do Not Retry) does
// not change what the answer means.
constexpr int StatusMask = 0x7FF;

int32_t FailureOf(Op op)
{
    switch (op) {
    case Op::Open: return MPSTATUS::MID_OPEN;
    case Op::Identify: return MPSTATUS::MID_IDENTIFY;
    case Op::Smart: return MPSTATUS::MID_SMART;
    case Op::FwDownload: return MPSTATUS::MID_DOWNLOAD;
    case Op::FwCommit: return MPSTATUS::MID_COMMIT;
    case Op::Reset: return MPSTATUS::MID_DISKLOST;
    case Op::Format: return MPSTATUS::MID_SECURE_ERASE;
    case Op::Sanitize: return MPSTATUS::MID_BRANDNEW;
    }
    return MPSTATUS::MID_OPEN;
}

}  // namespace

int32_t MapStatus(Op op, int rc)
{
    if (rc == 0)
        return MPSTATUS::SUCCESS;
    if (rc < 0) {
        switch (-rc) {
        case ENODEV:
        case ENXIO:
        case ENOENT:
            // The controller went away (unplugged, or removed by a failed reset).
            return op == Op::Open ? int32_t(MPSTATUS::MID_OPEN) : int32_t(MPSTATUS::MID_DISKLOST);
        case EACCES:
        case EPERM:
            return MPSTATUS::MID_OPEN;
        case EINTR:
        case ETIMEDOUT:
            return MPSTATUS::OPERATION_TIMEOUT;
        default:
            return FailureOf(op);
        }
    }
    switch (rc & StatusMask) {
    case 0x007:  // Command Abort Requested: the host gave up waiting
    case 0x371:  // Host Aborted Command
        return MPSTATUS::OPERATION_TIMEOUT;
    default:
        break;
    }
    if (op == Op::FwCommit) {
        const ResetNeed need = CommitResetNeed(rc);
        if (need == ResetNeed::Controller || need == ResetNeed::Subsystem)
            return MPSTATUS::SUCCESS;  // committed; the caller resets
    }
    return FailureOf(op);
}

ResetNeed CommitResetNeed(int rc)
{
    if (rc == 0)
        return ResetNeed::None;
    if (rc < 0)
        return ResetNeed::Failed;
    switch (rc & StatusMask) {
    case 0x10B:  // Firmware Activation Requires Conventional Reset
    case 0x111:  // Firmware Activation Requires Controller Level Reset
    case 0x112:  // Firmware Activation Requires Maximum Time Violation: runs after the next reset
        return ResetNeed::Controller;
    case 0x110:  // Firmware Activation Requires NVM Subsystem Reset
        return ResetNeed::Subsystem;
    default:
        return ResetNeed::Failed;
    }
}

std::string AnswerText(int rc)
{
    char text[160];
    if (rc < 0)
        std::snprintf(text, sizeof text, "error %d (%s)", -rc, std::strerror(-rc));
    else
        std::snprintf(text, sizeof text, "NVMe status 0x%04X (%s)", unsigned(rc & StatusMask),
                      nvme_status_to_string(rc, false));
    return text;
}

int32_t NotSupported()
{
    return MPSTATUS::MID_CMDTYPE_ERR;
}

int32_t DiskInUse()
{
    return MPSTATUS::MID_DISK_IN_USE;
}

}  // namespace znvme
