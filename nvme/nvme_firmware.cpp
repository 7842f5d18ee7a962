/*
 * Runs a firmware update in a fixed order. StartWrite guards, opens and identifies the controller,
 * and then the image file is checked and PlanPieces sizes the pieces. The image is streamed
 * through one aligned buffer in Firmware Image Download commands, followed by Firmware Commit with
 * the action CommitAction picks. A reset follows when the commit answer, the action or the
 * power-cycle request needs one, and ReadBack finds the controller again by PCI address to read
 * the new revision. Each failure goes through the fail lambda, which logs it and returns its
 * status.
 */
#include "nvme/nvme_firmware.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "device/middleware_abi.h"
#include "nvme/nvme_disks.h"
#include "nvme/nvme_records.h"
#include "nvme/nvme_status.h"

namespace znvme {

namespace {

// OACS bit 2: the controller supports Firmware Commit and Firmware Image Download.
constexpr uint16_t OacsFirmware = 1 << 2;
// FRMW bit 4: the controller can activate an image without a reset.
constexpr uint8_t FrmwActivateWithoutReset = 1 << 4;
constexpr int64_t ComeBackMs = 60000;  // a controller that has not answered by then is lost

// Memory from posix_memalign must be released with free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Closes the image descriptor on every return path of UpdateFirmware.
struct File {
    int fd = -1;
    ~File()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads up to size bytes, continuing over short reads; the count read, or -errno.
ssize_t ReadFull(int fd, uint8_t* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -errno;
        // At end of file it returns fewer bytes than asked for, which the caller treats as an
        // image that changed.
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// After a reset the controller may come back under another name: it is found by its PCI address.
int32_t ReadBack(const FirmwareRequest& r, std::string* revision)
{
    // nowMs comes from a steady clock, so a change of the wall clock does not move the deadline.
    const int64_t deadline = machine().nowMs() + ComeBackMs;
    int answer = 0;
    while (true) {
        // The controller list is read afresh each round, since the reset may rename the
        // controller, e.g. nvme0 coming back as nvme1.
        for (const Controller& c : machine().controllers()) {
            if (c.pciAddress != r.controller.pciAddress)
                continue;
            // Retried every 200 ms until 60 s have passed; answer keeps the last Identify answer
            // for the log line.
            OpenController open(c.name);
            Identity identity;
            if (open.status() == MPSTATUS::SUCCESS
                && ReadIdentity(open.fd(), &identity, &answer) == MPSTATUS::SUCCESS) {
                *revision = IdentifyText(identity.ctrl.fr, sizeof identity.ctrl.fr);
                return MPSTATUS::SUCCESS;
            }
        }
        if (machine().nowMs() >= deadline)
            break;
        machine().sleepMs(200);
    }
    PortLog(r.port, "/dev/" + r.controller.name, "did not answer Identify after the reset" +
                                                     (answer ? ": " + AnswerText(answer) : std::string()));
    return MPSTATUS::MID_DISKLOST;
}

}  // namespace

bool PlanPieces(const nvme_id_ctrl& id, uint32_t kernelMaxKb, Pieces* pieces, std::string* why)
{
    // Examples: FWUG 0 gives 4096, FWUG 2 gives 8192, and FWUG 0xFF gives 4, i.e. any dword
    // offset.
    pieces->granularity = id.fwug == 0 ? 4096 : id.fwug == 0xFF ? 4 : uint32_t(id.fwug) * 4096;
    uint32_t limit = MaxPiece;
    // An MDTS of 20 or more would shift 4096 past 32 bits and is above MaxPiece anyway, so only
    // smaller values limit the piece. Example: MDTS 5 gives 4096 << 5 = 131072 bytes.
    if (id.mdts != 0 && id.mdts < 20)
        limit = std::min<uint32_t>(limit, 4096u << id.mdts);
    if (kernelMaxKb != 0)
        limit = std::min<uint32_t>(limit, kernelMaxKb * 1024);
    // Rounded down to the granularity. Example: a limit of 131072 with granularity 8192 gives
    // 131072; with granularity 524288 (FWUG 0x80) it gives 0 and the refusal below.
    pieces->piece = limit / pieces->granularity * pieces->granularity;
    if (pieces->piece == 0) {
        *why = "its download granularity of " + std::to_string(pieces->granularity) +
               " bytes is above its transfer limit of " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

int CommitAction(int32_t commitMode, const nvme_id_ctrl& id)
{
    if (commitMode == 1)
        return NVME_FW_COMMIT_CA_REPLACE_AND_ACTIVATE;
    // Mode 3 falls back to mode 1's action when FRMW bit 4 is clear, so the library's own reset
    // still activates the image.
    if (commitMode == 3)
        return id.frmw & FrmwActivateWithoutReset ? NVME_FW_COMMIT_CA_REPLACE_AND_ACTIVATE_IMMEDIATE
                                                  : NVME_FW_COMMIT_CA_REPLACE_AND_ACTIVATE;
    return -1;
}

int32_t UpdateFirmware(const FirmwareRequest& r)
{
    const std::string drive = "/dev/" + r.controller.name;
    // Every failure after StartWrite is reported here; StartWrite logs its own failures.
    auto fail = [&](int32_t status, const std::string& why) {
        PortLog(r.port, drive, "firmware update: " + why);
        return status;
    };
    WriteStart start;
    int32_t st = StartWrite(r.port, r.controller, "firmware update", &start);
    if (st != MPSTATUS::SUCCESS)
        return st;
    const OpenController& open = *start.open;
    const nvme_id_ctrl& id = start.id;

    File image;
    image.fd = ::open(r.imagePath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (image.fd < 0 || ::fstat(image.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return fail(MPSTATUS::MID_DOWNLOAD, "cannot read the image " + r.imagePath);
    // Offsets and lengths travel as 32-bit byte counts of whole dwords.
    if (info.st_size <= 0 || info.st_size % 4 != 0 || info.st_size > 0xFFFFF000LL)
        return fail(MPSTATUS::MID_DOWNLOAD, "the image " + r.imagePath + " is not a whole number of dwords up to 4 GiB (" +
                                                std::to_string(info.st_size) + " bytes)");

    // Checked only after the image, so a missing or malformed file is reported even for a
    // controller without firmware download.
    if (!(le16toh(id.oacs) & OacsFirmware))
        return fail(MPSTATUS::MID_DOWNLOAD, "the controller offers no firmware download (OACS bit 2 clear)");
    const int action = CommitAction(r.commitMode, id);
    if (action < 0)
        return fail(MPSTATUS::MID_COMMIT, "commit mode " + std::to_string(r.commitMode) + " has no commit action");
    Pieces pieces;
    std::string why;
    if (!PlanPieces(id, r.controller.maxTransferKb, &pieces, &why))
        return fail(MPSTATUS::MID_DOWNLOAD, why);

    // One buffer of one piece: the image is never held whole.
    void* raw = nullptr;
    // One 4096-aligned buffer of one piece, which the FreeDeleter releases on every return.
    if (posix_memalign(&raw, 4096, pieces.piece) != 0)
        return fail(MPSTATUS::MID_DOWNLOAD, "no memory for a piece of " + std::to_string(pieces.piece) + " bytes");
    std::unique_ptr<void, FreeDeleter> buffer(raw);
    const uint64_t size = uint64_t(info.st_size);
    for (uint64_t offset = 0; offset < size;) {
        // Every piece but the last is full. Example: 300000 bytes in 131072-byte pieces go as
        // 131072, 131072 and 37856 bytes, at offsets 0, 131072 and 262144.
        const uint32_t want = uint32_t(std::min<uint64_t>(pieces.piece, size - offset));
        const ssize_t got = ReadFull(image.fd, static_cast<uint8_t*>(buffer.get()), want);
        if (got != ssize_t(want))
            return fail(MPSTATUS::MID_DOWNLOAD, "the image " + r.imagePath + " changed while it was read");
        // The offset fits in 32 bits because the image size was capped at 0xFFFFF000.
        const int rc = machine().fwDownload(open.fd(), uint32_t(offset), buffer.get(), want);
        if (rc != 0)
            return fail(MapStatus(Op::FwDownload, rc), "Firmware Image Download at offset " + std::to_string(offset) +
                                                            ": " + AnswerText(rc));
        offset += want;
    }

    const int rc = machine().fwCommit(open.fd(), uint8_t(action), 0);
    ResetNeed need = CommitResetNeed(rc);
    if (need == ResetNeed::Failed)
        return fail(MapStatus(Op::FwCommit, rc), "Firmware Commit (action " + std::to_string(action) + "): " + AnswerText(rc));
    // Replace-and-activate takes effect only at the next reset, so when the answer asks for no
    // reset the library resets the controller itself.
    if (action == NVME_FW_COMMIT_CA_REPLACE_AND_ACTIVATE && need == ResetNeed::None)
        need = ResetNeed::Controller;
    // The configured pause falls between the commit and the reset.
    if (r.extraDelaySeconds > 0)
        machine().sleepMs(int64_t(r.extraDelaySeconds) * 1000);
    if (r.powerOffOn)
        PortLog(r.port, drive, "an NVMe slot has no power switch: a controller reset stands for the power cycle");
    // When a power cycle is asked for and no reset is needed, a controller reset stands in for the
    // cycle.
    if (need == ResetNeed::None && r.powerOffOn)
        need = ResetNeed::Controller;
    if (need != ResetNeed::None) {
        // A subsystem reset is used only when the commit answer asks for one; otherwise the
        // controller is reset.
        const int reset = need == ResetNeed::Subsystem ? machine().resetSubsystem(open.fd())
                                                       : machine().resetController(open.fd());
        // A controller that drops off the bus during its reset is looked for again below.
        if (reset != 0 && MapStatus(Op::Reset, reset) != MPSTATUS::MID_DISKLOST)
            return fail(MapStatus(Op::Reset, reset), std::string(need == ResetNeed::Subsystem ? "NVM subsystem" : "controller") +
                                                         " reset: " + AnswerText(reset));
    }
    std::string revision;
    // The revision is read back even when no reset ran, which also confirms that the controller
    // still answers.
    st = ReadBack(r, &revision);
    if (st != MPSTATUS::SUCCESS)
        return st;
    // id holds the Identify data from before the commit, so the line shows the old and the new
    // revision.
    PortLog(r.port, drive, "firmware revision " + IdentifyText(id.fr, sizeof id.fr) + " -> " + revision +
                               " (" + std::to_string(size) + " bytes in pieces of " + std::to_string(pieces.piece) +
                               ", commit action " + std::to_string(action) + ")");
    return MPSTATUS::SUCCESS;
}

}  // namespace znvme
