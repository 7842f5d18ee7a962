// From what a controller (or the kernel) answered to what the station reads: one table per
// operation, from the NVMe status or the error number to an MPSTATUS code.
#pragma once

#include <cstdint>
#include <string>

namespace znvme {

// The operations of the library, each with the status the station knows it fails by.
enum class Op { Open, Identify, Smart, FwDownload, FwCommit, Reset, Format, Sanitize };

// The MPSTATUS code of an answer rc (0, an NVMe status field, or -errno) to op.
int32_t MapStatus(Op op, int rc);

// What a Firmware Commit answer asks of the host before the new image runs.
enum class ResetNeed { None, Controller, Subsystem, Failed };
ResetNeed CommitResetNeed(int rc);

// The answer as a log text: "NVMe status 0x4001 (Invalid Command Opcode)" or
// "error 19 (No such device)".
std::string AnswerText(int rc);

// The not-supported status: a standard NVMe disk has no command for the operation.
int32_t NotSupported();
// The status of a write refused because the system uses the disk.
int32_t DiskInUse();

}  // namespace znvme
