// The standard NVMe library's commands against a fake of the machine: what each ABI call sends to
// the controller, and which station status each answer of the controller becomes.
#define ZENTROVA_MIDDLEWARE_EXPORTS
#include "device/middleware_abi.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "nvme/nvme_clean.h"
#include "nvme/nvme_firmware.h"
#include "nvme/nvme_status.h"
#include "nvme_fake.h"

using znvme::Op;

namespace {

// Every test adds its controller with index 0, so this name always reaches that one fake
// controller. It is UTF-16 because the ABI calls take char16_t paths.
const std::u16string Drive0 = u"/dev/nvme0";

// An image file of `size` bytes, byte i holding i * 7.
class ImageFile {
public:
    // mkstemp replaces the XXXXXX in `name` in place, so `path` is copied only after the call.
    // Byte i is i * 7 cut to 8 bits; for example, byte 40 holds 280 - 256 = 24. The bytes change
    // from one position to the next, so a piece that is cut short or shifted by a few bytes
    // changes the joined result.
    explicit ImageFile(size_t size)
    {
        char name[] = "/tmp/nvme-image-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(uint8_t(i * 7));
        // The whole image must go out in a single write. A size of 0 writes nothing, gets 0 back
        // and still passes, which the empty-image refusal relies on.
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    }
    // This removes the file under the name mkstemp filled in, so each case leaves no image behind
    // in /tmp.
    ~ImageFile() { std::remove(path.c_str()); }
    std::u16string u16() const { return U16(path); }
    std::string path;
    std::vector<uint8_t> bytes;
};

// Only the mode, the image and powerOffOn change between tests. The controller index 0, the value
// 10 and the null last argument stay the same, so a differing result comes only from the disk's
// set-up.
int32_t Update(int32_t mode, const ImageFile& image, int32_t powerOffOn = 0)
{
    return MID_UpdateFW(0, Drive0.c_str(), image.u16().c_str(), mode, 10, powerOffOn, nullptr);
}

}  // namespace

// Every answer a controller (or the kernel) can give, operation by operation.
TEST(NvmeStatus, AnswersMapToStationStatuses)
{
    // `rc` holds the raw answer. A positive value is an NVMe status word, which may carry the
    // 0x4000 Do Not Retry bit. A negative value is an errno from the kernel. `expected` is the
    // station status MapStatus must return for that answer to that operation.
    struct Case {
        Op op;
        int rc;
        int32_t expected;
    } cases[] = {
        {Op::Identify, 0, MPSTATUS::SUCCESS},
        {Op::Identify, 0x0002, MPSTATUS::MID_IDENTIFY},           // Invalid Field
        {Op::Identify, 0x4002, MPSTATUS::MID_IDENTIFY},           // the same with Do Not Retry
        {Op::Identify, 0x000B, MPSTATUS::MID_IDENTIFY},           // Invalid Namespace
        {Op::Smart, 0x0109, MPSTATUS::MID_SMART},                 // Invalid Log Page
        {Op::Smart, 0x0006, MPSTATUS::MID_SMART},                 // Internal Error
        {Op::FwDownload, 0x0001, MPSTATUS::MID_DOWNLOAD},         // Invalid Command Opcode
        {Op::FwDownload, 0x4001, MPSTATUS::MID_DOWNLOAD},
        {Op::FwDownload, 0x0114, MPSTATUS::MID_DOWNLOAD},         // Overlapping Range
        {Op::FwCommit, 0x0106, MPSTATUS::MID_COMMIT},             // Invalid Firmware Slot
        {Op::FwCommit, 0x0107, MPSTATUS::MID_COMMIT},             // Invalid Firmware Image
        {Op::FwCommit, 0x0113, MPSTATUS::MID_COMMIT},             // Activation Prohibited
        {Op::FwCommit, 0x010B, MPSTATUS::SUCCESS},                // committed, conventional reset needed
        {Op::FwCommit, 0x0110, MPSTATUS::SUCCESS},                // committed, NVM subsystem reset needed
        {Op::FwCommit, 0x0111, MPSTATUS::SUCCESS},                // committed, controller reset needed
        {Op::FwCommit, 0x0112, MPSTATUS::SUCCESS},                // committed, runs after the next reset
        {Op::Format, 0x010A, MPSTATUS::MID_SECURE_ERASE},         // Invalid Format
        {Op::Format, 0x0184, MPSTATUS::MID_SECURE_ERASE},
        {Op::Format, 0x0020, MPSTATUS::MID_SECURE_ERASE},         // Namespace Write Protected
        {Op::Sanitize, 0x001D, MPSTATUS::MID_BRANDNEW},           // Sanitize In Progress
        {Op::Sanitize, 0x001C, MPSTATUS::MID_BRANDNEW},           // Sanitize Failed
        {Op::Reset, -EIO, MPSTATUS::MID_DISKLOST},
        {Op::Format, 0x0007, MPSTATUS::OPERATION_TIMEOUT},        // Command Abort Requested
        {Op::FwDownload, 0x0371, MPSTATUS::OPERATION_TIMEOUT},    // Host Aborted Command
        {Op::Smart, -EINTR, MPSTATUS::OPERATION_TIMEOUT},
        {Op::Format, -ETIMEDOUT, MPSTATUS::OPERATION_TIMEOUT},
        {Op::Smart, -ENODEV, MPSTATUS::MID_DISKLOST},             // the controller went away
        {Op::FwCommit, -ENXIO, MPSTATUS::MID_DISKLOST},
        {Op::Open, -ENOENT, MPSTATUS::MID_OPEN},
        {Op::Open, -EACCES, MPSTATUS::MID_OPEN},
        {Op::Identify, -EPERM, MPSTATUS::MID_OPEN},
        {Op::FwDownload, -EINVAL, MPSTATUS::MID_DOWNLOAD},
        {Op::Sanitize, -EIO, MPSTATUS::MID_BRANDNEW},
    };
    // The failure message prints the operation as a number and the answer as AnswerText, so a
    // failing row can be found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(znvme::MapStatus(c.op, c.rc), c.expected) << "op " << int(c.op) << ", answer " << znvme::AnswerText(c.rc);
    // The text for 0x4001 reads status 0x0001, so AnswerText drops the Do Not Retry bit before
    // naming the code. Only the first 23 characters are compared, so the wording of the
    // description after "(Inv" can vary.
    EXPECT_EQ(znvme::AnswerText(0x4001).substr(0, 23), "NVMe status 0x0001 (Inv");
    // A negative answer is shown as the errno number with its system description; ENODEV is 19
    // here.
    EXPECT_EQ(znvme::AnswerText(-ENODEV), "error 19 (No such device)");
}

// The same answers through the ABI calls that send the commands.
TEST(NvmeStatus, ReadsAnswerWithTheirStatus)
{
    // The same answer goes to Identify and to the SMART log read, and each row gives what each ABI
    // call must return for it.
    const struct {
        int answer;
        int32_t identify, smart;
    } cases[] = {
        {0, MPSTATUS::SUCCESS, MPSTATUS::SUCCESS},
        {0x0002, MPSTATUS::MID_IDENTIFY, MPSTATUS::MID_SMART},
        {0x0371, MPSTATUS::OPERATION_TIMEOUT, MPSTATUS::OPERATION_TIMEOUT},
        {-ENODEV, MPSTATUS::MID_DISKLOST, MPSTATUS::MID_DISKLOST},
    };
    for (const auto& c : cases) {
        // Each case builds a fresh machine, so one case's answers and descriptor counts never
        // carry into the next.
        FakeMachine m;
        FakeDisk& d = m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
        d.identifyAnswer = c.answer;
        d.smartAnswer = c.answer;
        DISKINFO disk{};
        NVME_HEALTH_INFO_LOG_QVU health{};
        EXPECT_EQ(MID_GetDiskInfoByPhysicalDrvName(0, Drive0.c_str(), &disk), c.identify) << c.answer;
        EXPECT_EQ(MID_GetLogPage_SMART(0, Drive0.c_str(), &health), c.smart) << c.answer;
        // This holds even when the command fails, so the error paths close the controller too.
        EXPECT_EQ(m.opened, m.closed) << "every descriptor is given back";
    }
}

// Names are checked before anything is opened. A malformed name gives MID_OPEN, while a
// well-formed controller name with no controller behind it gives MID_DISKLOST.
TEST(NvmeStatus, DriveNamesOtherThanAControllersAreRefusedUnopened)
{
    FakeMachine m;
    m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
    DISKINFO disk{};
    // The names are a namespace node, a non-NVMe disk, a path that climbs out of /dev, a name
    // without /dev/, an empty string and a name without a controller number.
    for (const char16_t* name : {u"/dev/nvme0n1", u"/dev/sda", u"/dev/nvme0/../sda", u"nvme0", u"", u"/dev/nvme"})
        EXPECT_EQ(MID_GetDiskInfoByPhysicalDrvName(0, name, &disk), MPSTATUS::MID_OPEN) << Text(name);
    EXPECT_EQ(MID_GetDiskInfoByPhysicalDrvName(0, nullptr, &disk), MPSTATUS::MID_OPEN);
    // This name is well formed, but only controller 0 exists, so the controller is reported as
    // lost rather than the name being refused.
    EXPECT_EQ(MID_GetDiskInfoByPhysicalDrvName(0, u"/dev/nvme7", &disk), MPSTATUS::MID_DISKLOST);
    // No case above reached an open, not even the well-formed name of an absent controller.
    EXPECT_FALSE(m.called("open"));
}

TEST(NvmeFirmware, PiecesRespectGranularityAndTransferSize)
{
    // `fwug` and `mdts` come from Identify Controller, and `kernelKb` is the kernel's transfer
    // limit, with 0 meaning none known. Worked example: fwug 3 gives 3 × 4 KiB = 12288 bytes of
    // granularity, and mdts 2 gives 2^2 × 4 KiB = 16384 bytes per command. The piece is therefore
    // 12288, the granule that fits under the limit. With fwug 8 the granule is 32768, above mdts
    // 1's 8192, so no piece fits.
    struct Case {
        uint8_t fwug, mdts;
        uint32_t kernelKb;
        uint32_t granularity, piece;  // piece 0: refused
    } cases[] = {
        {0, 0, 0, 4096, znvme::MaxPiece},         // nothing known: 4 KiB granularity, the library's cap
        {0xFF, 0, 0, 4, znvme::MaxPiece},         // no granularity restriction
        {1, 1, 0, 4096, 8192},                    // MDTS 1: two 4 KiB pages
        {3, 2, 0, 12288, 12288},                  // 12 KiB granularity under a 16 KiB limit
        {0, 7, 128, 4096, 128 * 1024},            // the kernel's limit below the controller's
        {0xFF, 0, 6, 4, 6 * 1024},
        {8, 1, 0, 32768, 0},                      // granularity above the transfer limit
    };
    for (const Case& c : cases) {
        nvme_id_ctrl id{};
        id.fwug = c.fwug;
        id.mdts = c.mdts;
        znvme::Pieces p;
        std::string why;
        // PlanPieces fills `p.granularity` even when it refuses, which is why that field is
        // checked in every row.
        const bool ok = znvme::PlanPieces(id, c.kernelKb, &p, &why);
        EXPECT_EQ(ok, c.piece != 0) << int(c.fwug) << "/" << int(c.mdts);
        EXPECT_EQ(p.granularity, c.granularity);
        if (ok) {
            EXPECT_EQ(p.piece, c.piece);
        } else {
            // A refusal must say why in `why`, and the reason must name the granularity.
            EXPECT_NE(why.find("granularity"), std::string::npos) << why;
        }
    }
}

TEST(NvmeFirmware, ImageIsStreamedInPiecesThenCommittedResetAndReadBack)
{
    FakeMachine m;
    FakeDisk& d = m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
    d.id.fwug = 1;  // 4 KiB
    d.id.mdts = 1;  // 8 KiB per command
    d.revisionAfterReset = "2.0";
    // 8192 * 2 + 1812 = 18196 bytes should go as pieces of 8192, 8192 and 1812. The last piece is
    // shorter than the 4 KiB granule but starts on a granule boundary. It is still a whole number
    // of dwords, since 1812 = 4 × 453.
    ImageFile image(8192 * 2 + 1812);
    ASSERT_EQ(Update(1, image), MPSTATUS::SUCCESS);
    ASSERT_EQ(m.pieces.size(), 3u);
    std::vector<uint8_t> sent;
    uint32_t expectedOffset = 0;
    // Each piece must start where the previous one ended, on a 4 KiB boundary, and be at most the
    // 8 KiB command limit. The joined pieces must then equal the file byte for byte.
    for (const auto& piece : m.pieces) {
        EXPECT_EQ(piece.first, expectedOffset);
        EXPECT_EQ(piece.first % 4096, 0u);
        EXPECT_LE(piece.second.size(), 8192u);
        expectedOffset += uint32_t(piece.second.size());
        sent.insert(sent.end(), piece.second.begin(), piece.second.end());
    }
    EXPECT_EQ(sent, image.bytes);
    EXPECT_TRUE(m.called("fw-commit 1 0")) << "commit mode 1: replace, activate at the next reset";
    EXPECT_TRUE(m.called("reset-controller"));
    // The log must show the revision before and after the reset, with the new one taken from what
    // the disk reports once reset.
    bool logged = false;
    for (const std::string& line : m.log)
        logged = logged || line.find("firmware revision 1.0 -> 2.0") != std::string::npos;
    EXPECT_TRUE(logged);
    // The descriptor is given back on the success path too, including across the controller reset.
    EXPECT_EQ(m.opened, m.closed);
}

TEST(NvmeFirmware, CommitModesAndTheResetsTheControllerAsksFor)
{
    // `frmw` 0x10 is the Identify bit for activation without a reset. Mode 3 is sent as asked only
    // when that bit is set; with 0x00 the library sends commit 1 and resets. A success answer that
    // asks for a reset must be followed by the matching kind of reset.
    struct Case {
        int32_t mode;
        uint8_t frmw;
        int commitAnswer;
        int32_t status;
        const char* commit;  // nullptr: no commit sent
        const char* reset;   // nullptr: no reset
    } cases[] = {
        {1, 0x10, 0, MPSTATUS::SUCCESS, "fw-commit 1", "reset-controller"},
        {3, 0x10, 0, MPSTATUS::SUCCESS, "fw-commit 3", nullptr},          // activates at once
        {3, 0x00, 0, MPSTATUS::SUCCESS, "fw-commit 1", "reset-controller"},  // cannot: as mode 1
        {3, 0x10, 0x010B, MPSTATUS::SUCCESS, "fw-commit 3", "reset-controller"},
        {3, 0x10, 0x0111, MPSTATUS::SUCCESS, "fw-commit 3", "reset-controller"},
        {3, 0x10, 0x0110, MPSTATUS::SUCCESS, "fw-commit 3", "reset-subsystem"},
        {1, 0x10, 0x0107, MPSTATUS::MID_COMMIT, "fw-commit 1", nullptr},
        {1, 0x10, 0x0106, MPSTATUS::MID_COMMIT, "fw-commit 1", nullptr},
        {2, 0x10, 0, MPSTATUS::MID_COMMIT, nullptr, nullptr},             // the station has no mode 2
    };
    // One 4096-byte image serves every case, since no update changes the file.
    ImageFile image(4096);
    for (const Case& c : cases) {
        FakeMachine m;
        FakeDisk& d = m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
        d.id.frmw = c.frmw;
        d.commitAnswer = c.commitAnswer;
        EXPECT_EQ(Update(c.mode, image), c.status) << c.mode << " / " << c.commitAnswer;
        // With no commit expected, no "fw-commit" entry of any kind may appear. Otherwise the
        // exact commit text must appear.
        EXPECT_EQ(c.commit != nullptr, m.called("fw-commit")) << c.mode;
        EXPECT_TRUE(!c.commit || m.called(c.commit)) << c.commit;
        // "reset-" matches both reset-controller and reset-subsystem. This line checks whether any
        // reset happened, and the next line checks which one.
        EXPECT_EQ(c.reset != nullptr, m.called("reset-")) << c.mode << " / " << c.commitAnswer;
        EXPECT_TRUE(!c.reset || m.called(c.reset)) << c.reset;
    }
}

TEST(NvmeFirmware, RefusalsStopBeforeTheCommandsTheyConcern)
{
    // 4097 bytes is not a whole number of dwords, and the empty image has no bytes at all. Both
    // must be refused before any download.
    ImageFile image(8192), odd(4097), empty(0);
    struct Case {
        const char* what;
        std::function<void(FakeDisk&)> setUp;
        const ImageFile* file;
        int32_t status;
        bool anyDownload, commit;
    } cases[] = {
        {"in use", [](FakeDisk& d) { d.inUse = "/ on nvme0n1p2"; }, &image, MPSTATUS::MID_DISK_IN_USE, false, false},
        {"no firmware commands", [](FakeDisk& d) { d.id.oacs = htole16(0x2); }, &image, MPSTATUS::MID_DOWNLOAD, false, false},
        {"not whole dwords", [](FakeDisk&) {}, &odd, MPSTATUS::MID_DOWNLOAD, false, false},
        {"empty image", [](FakeDisk&) {}, &empty, MPSTATUS::MID_DOWNLOAD, false, false},
        {"second piece refused", [](FakeDisk& d) {
             // With no MDTS, no granularity restriction and a 4 KiB kernel limit, the 8192-byte
             // image goes as two 4 KiB pieces. The first piece at offset 0 is accepted and the
             // second, at 4096, is refused with Do Not Retry. So a download is seen but no commit
             // is sent.
             d.id.mdts = 0;
             d.id.fwug = 0xFF;
             d.controller.maxTransferKb = 4;
             d.downloadAnswer = [](uint32_t offset) { return offset ? 0x4002 : 0; };
         }, &image, MPSTATUS::MID_DOWNLOAD, true, false},
        {"controller lost", [](FakeDisk& d) { d.downloadAnswer = [](uint32_t) { return -ENODEV; }; }, &image,
         MPSTATUS::MID_DISKLOST, true, false},
    };
    for (const Case& c : cases) {
        FakeMachine m;
        // The set-up lambda changes only the fresh disk, so each refusal is tested alone.
        c.setUp(m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000));
        EXPECT_EQ(Update(1, *c.file), c.status) << c.what;
        EXPECT_EQ(m.called("fw-download"), c.anyDownload) << c.what;
        EXPECT_EQ(m.called("fw-commit"), c.commit) << c.what;
        // Every refusal writes at least one log line, whichever step stopped it.
        EXPECT_FALSE(m.log.empty()) << c.what << ": the reason is logged";
    }
    FakeMachine m;
    m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
    // An image path that does not exist is refused as a download failure. This call passes 0 where
    // Update passes 10.
    EXPECT_EQ(MID_UpdateFW(0, Drive0.c_str(), u"/no/such/image.bin", 1, 0, 0, nullptr), MPSTATUS::MID_DOWNLOAD);
}

TEST(NvmeFirmware, ControllerThatDoesNotComeBackIsLost)
{
    FakeMachine m;
    FakeDisk& d = m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
    d.lostOnReset = true;
    ImageFile image(4096);
    EXPECT_EQ(Update(1, image), MPSTATUS::MID_DISKLOST);
    // The fake clock must pass at least 60 s but stay under 70 s. That proves the library waited
    // for the controller, and that the wait has a bound.
    EXPECT_GE(m.clock, 60000) << "the library waits its bound for the controller";
    EXPECT_LT(m.clock, 70000);
}

TEST(NvmeClean, FormatErasesUserDataOfEveryNamespace)
{
    // `fna` bit 0 makes a format apply to every namespace at once. With bit 0 clear, each
    // namespace gets its own format call, in order, and each carries its own lbaf. `formats` lists
    // the exact calls expected.
    struct Case {
        uint8_t fna;
        int namespaces;
        std::vector<std::string> formats;
    } cases[] = {
        {0, 1, {"format 1 lbaf 1 ses 1"}},
        {0, 2, {"format 1 lbaf 1 ses 1", "format 2 lbaf 0 ses 1"}},
        {1, 2, {"format 4294967295 lbaf 1 ses 1"}},  // all namespaces together: one broadcast format
    };
    for (const Case& c : cases) {
        FakeMachine m;
        FakeDisk& d = m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
        d.id.fna = c.fna;
        if (c.namespaces == 2) {
            // The second namespace holds 500 blocks and describes only format 0, with ds 9 meaning
            // 2^9 = 512-byte blocks. Its expected call keeps lbaf 0.
            nvme_id_ns second{};
            second.nsze = htole64(500);
            second.lbaf[0].ds = 9;
            d.namespaces.push_back(second);
        }
        EXPECT_EQ(MID_DeletePartition(0, Drive0.c_str()), MPSTATUS::SUCCESS);
        std::vector<std::string> formats;
        // rfind with position 0 is a prefix test. It keeps only the format commands, in the order
        // they were sent.
        for (const std::string& call : m.calls)
            if (call.rfind("format", 0) == 0)
                formats.push_back(call);
        EXPECT_EQ(formats, c.formats);
    }
}

TEST(NvmeClean, FormatRefusals)
{
    struct Case {
        const char* what;
        std::function<void(FakeDisk&)> setUp;
        int32_t status;
        bool formatSent;
    } cases[] = {
        {"in use", [](FakeDisk& d) { d.inUse = "/home on nvme0n1p1"; }, MPSTATUS::MID_DISK_IN_USE, false},
        {"no Format NVM", [](FakeDisk& d) { d.id.oacs = htole16(0x4); }, MPSTATUS::MID_SECURE_ERASE, false},
        {"format refused", [](FakeDisk& d) { d.formatAnswer = 0x010A; }, MPSTATUS::MID_SECURE_ERASE, true},
        {"format timed out", [](FakeDisk& d) { d.formatAnswer = 0x0371; }, MPSTATUS::OPERATION_TIMEOUT, true},
    };
    for (const Case& c : cases) {
        FakeMachine m;
        c.setUp(m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000));
        EXPECT_EQ(MID_DeletePartition(0, Drive0.c_str()), c.status) << c.what;
        EXPECT_EQ(m.called("format"), c.formatSent) << c.what;
        // A disk in use is refused before it is opened, and the last log line quotes the reason
        // found for it.
        if (c.status == MPSTATUS::MID_DISK_IN_USE) {
            EXPECT_FALSE(m.called("open")) << "a disk the system uses is not even opened for a write";
            ASSERT_FALSE(m.log.empty());
            EXPECT_NE(m.log.back().find("/home on nvme0n1p1"), std::string::npos) << m.log.back();
        }
    }
}

TEST(NvmeClean, SanitizeOnlyWhereAskedForAndOffered)
{
    struct Case {
        const char* setting;
        uint32_t sanicap;
        // `sanicap` bits 0, 1 and 2 offer crypto erase, block erase and overwrite. Those send
        // sanitize actions 4, 2 and 3. `statuses` are the successive sanitize status answers: 2
        // means in progress, 1 means completed and 3 means failed. An empty setting is refused as
        // not supported. "Crypto" working shows the setting is matched without regard to case.
        std::vector<uint16_t> statuses;
        int32_t status;
        const char* sent;  // nullptr: no sanitize command
    } cases[] = {
        {"", 0x7, {}, MPSTATUS::MID_CMDTYPE_ERR, nullptr},       // not asked for: not supported
        {"block", 0x2, {2, 2, 1}, MPSTATUS::SUCCESS, "sanitize 2"},
        {"Crypto", 0x1, {4}, MPSTATUS::SUCCESS, "sanitize 4"},
        {"overwrite", 0x4, {2, 1}, MPSTATUS::SUCCESS, "sanitize 3"},
        {"block", 0x1, {}, MPSTATUS::MID_BRANDNEW, nullptr},     // not offered
        {"block", 0x2, {2, 3}, MPSTATUS::MID_BRANDNEW, "sanitize 2"},  // failed on the disk
        {"block", 0x2, {2}, MPSTATUS::OPERATION_TIMEOUT, "sanitize 2"},  // never ends: bounded
        {"shred", 0x7, {}, MPSTATUS::MID_BRANDNEW, nullptr},     // unknown action
    };
    for (const Case& c : cases) {
        // The registry text holds one key line. It lives for one case only, so each setting is
        // seen alone.
        FakeRegistry registry(std::string("nvme_sanitize = sz:") + c.setting + "\r\n");
        FakeMachine m;
        FakeDisk& d = m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
        d.id.sanicap = htole32(c.sanicap);
        d.sanitizeStatus = c.statuses;
        EXPECT_EQ(MID_BrandNew(0, Drive0.c_str(), 0), c.status) << c.setting;
        EXPECT_EQ(m.called("sanitize "), c.sent != nullptr) << c.setting;
        EXPECT_TRUE(!c.sent || m.called(c.sent)) << c.setting;
        // Any status other than success must leave a log line.
        EXPECT_FALSE(m.log.empty() && c.status != MPSTATUS::SUCCESS) << c.setting;
        if (c.status == MPSTATUS::OPERATION_TIMEOUT) {
            // 10 s × 2 + 60 s = 80 s is the least time the library may poll a sanitize that never
            // ends before giving up.
            EXPECT_GE(m.clock, 80 * 1000) << "the estimate (10 s) twice over and a minute";
        }
    }
}

// The maker's operations: not supported, with a log line each; no command reaches the disk and no
// record is filled with anything.
TEST(NvmeUnsupported, MakersOperationsAnswerNotSupported)
{
    FakeMachine m;
    m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
    PRODUCTIONCONFIG config{};
    MIDMPINFO info{};
    MPGROWNDEFECTLIST grown{};
    // The records are filled with 0x5A so that any byte an unsupported call wrote would show up in
    // `untouched` below.
    std::memset(&config, 0x5A, sizeof config);
    std::memset(&info, 0x5A, sizeof info);
    std::memset(&grown, 0x5A, sizeof grown);
    const char16_t* n = Drive0.c_str();
    const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
        {"SmartClean", [&] { return MID_SmartClean(0, n); }},
        {"CleanGrownDefect", [&] { return MID_CleanGrownDefect(0, n, 0, 3); }},
        {"ToRecoveryMode", [&] { return MID_ToRecoveryMode(0, n, 8); }},
        {"CreatePartition", [&] { return MID_CreatePartition(0, n); }},
        {"SetFWconfig", [&] { return MID_SetFWconfig(0, n, 0, &config); }},
        {"GetFWconfig", [&] { return MID_GetFWconfig(0, n, 0, &config); }},
        {"GetMpInfo", [&] { return MID_GetMpInfo(0, n, 4, &info, nullptr); }},
        {"SaveMpInfoRAW", [&] { return MID_SaveMpInfoRAW(0, n, 4, u"/tmp/x.txt"); }},
        {"GetGrownDefect", [&] { return MID_GetGrownDefect(0, n, nullptr, &grown); }},
        {"PowerCtrl", [&] { return MID_PowerCtrl(0, n, POWER_CTRL::POWER_OFFON); }},
        {"DebugMPinfoHex", [&] { return MID_DebugMPinfoHex(u"/tmp/x.hex"); }},
    };
    // Each call must add exactly one log line, counted from the size before it.
    for (const auto& call : calls) {
        const size_t before = m.log.size();
        EXPECT_EQ(call.second(), MPSTATUS::MID_CMDTYPE_ERR) << call.first;
        EXPECT_EQ(m.log.size(), before + 1) << call.first;
    }
    // Not one command of any kind reached the fake controller.
    EXPECT_TRUE(m.calls.empty());
    const auto untouched = [](const void* p, size_t size) {
        for (size_t i = 0; i < size; ++i)
            if (static_cast<const uint8_t*>(p)[i] != 0x5A)
                return false;
        return true;
    };
    EXPECT_TRUE(untouched(&config, sizeof config));
    EXPECT_TRUE(untouched(&info, sizeof info));
    EXPECT_TRUE(untouched(&grown, sizeof grown));
    // Both of these return 0 for any input.
    EXPECT_EQ(MID_GetBadBlockTH(512, 75, &info, 19), 0);
    EXPECT_EQ(MID_GetMaxDiskSize(75, &info, 19), 0);
    // PowerKeep only reports whether the controller is still present: it succeeds for nvme0 and
    // gives MID_DISKLOST for an absent one.
    EXPECT_EQ(MID_PowerKeep(0, n), MPSTATUS::SUCCESS) << "the controller is still there";
    EXPECT_EQ(MID_PowerKeep(0, u"/dev/nvme5"), MPSTATUS::MID_DISKLOST);
}
