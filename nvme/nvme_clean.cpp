/*
 * Erases user data on an NVMe controller either by a Format NVM with user-data erase over the
 * active namespaces, or by a Sanitize that is polled until the controller reports its outcome.
 * Both paths start with StartWrite, which yields the open device and the Identify Controller data.
 * Both report failure through Failed with an MPSTATUS code, and log success to the port.
 * SanitizeAction turns a setting text into the action SanitizeDisk takes.
 */
#include "nvme/nvme_clean.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "device/middleware_abi.h"
#include "nvme/nvme_disks.h"
#include "nvme/nvme_records.h"
#include "nvme/nvme_status.h"

namespace znvme {

namespace {

// OACS bit 1: the controller supports Format NVM.
constexpr uint16_t OacsFormat = 1 << 1;
constexpr uint8_t FnaAllNamespaces = 1 << 0;
// Secure erase setting 1 asks for a user-data erase.
constexpr uint8_t SesUserData = 1;
// The broadcast namespace ID, used when the controller formats every namespace at once.
constexpr uint32_t AllNamespaces = 0xFFFFFFFF;
// Polling bound, two hours, used while the controller gives no time estimate.
constexpr int64_t NoEstimateMs = 2 * 3600 * 1000;

// Rebuilds the current LBA format index so the format keeps it: the low four FLBAS bits, plus bits
// 5-6 moved down to bits 4-5. For example, flbas 0x21 gives 0x01 | 0x10 = 17.
uint8_t FormatIndex(const nvme_id_ns& ns)
{
    return uint8_t((ns.flbas & 0x0F) | ((ns.flbas & 0x60) >> 1));
}

// Lists the nonzero IDs from the active namespace list. If that command fails but NN says at least
// one namespace exists, it falls back to namespace 1; otherwise the result is empty.
std::vector<uint32_t> ActiveNamespaces(int fd, const nvme_id_ctrl& id)
{
    std::vector<uint32_t> ids;
    nvme_ns_list list{};
    if (machine().activeNamespaces(fd, &list) == 0) {
        for (uint32_t nsid : list.ns)
            if (le32toh(nsid) != 0)
                ids.push_back(le32toh(nsid));
    } else if (le32toh(id.nn) >= 1) {
        ids.push_back(1);
    }
    return ids;
}

}  // namespace

int32_t FormatUserData(int32_t port, const Controller& controller)
{
    const std::string what = "data clean";
    WriteStart start;
    const int32_t st = StartWrite(port, controller, what, &start);
    if (st != MPSTATUS::SUCCESS)
        return st;
    const int fd = start.open->fd();
    const nvme_id_ctrl& id = start.id;
    int rc = 0;
    if (!(le16toh(id.oacs) & OacsFormat))
        return Failed(port, controller, what, MPSTATUS::MID_SECURE_ERASE, "the controller offers no Format NVM (OACS bit 1 clear)");
    const std::vector<uint32_t> namespaces = ActiveNamespaces(fd, id);
    // With no namespace there is nothing to erase, so this counts as success.
    if (namespaces.empty()) {
        PortLog(port, "/dev/" + controller.name, "data clean: no namespace, so no user data");
        return MPSTATUS::SUCCESS;
    }
    // FNA bit 0: the controller formats all its namespaces together, through the broadcast ID.
    const bool together = id.fna & FnaAllNamespaces;
    std::string done;
    for (uint32_t nsid : namespaces) {
        nvme_id_ns ns{};
        rc = machine().identifyNs(fd, nsid, &ns);
        if (rc != 0)
            return Failed(port, controller, what, MapStatus(Op::Identify, rc), "Identify Namespace " + std::to_string(nsid) + ": " + AnswerText(rc));
        // In the together case, the first namespace's format index is used for all of them, and
        // the loop ends after this one command.
        const uint32_t target = together ? AllNamespaces : nsid;
        rc = machine().formatNvm(fd, target, FormatIndex(ns), SesUserData, FormatTimeoutMs);
        if (rc != 0)
            return Failed(port, controller, what, MapStatus(Op::Format, rc), "Format NVM (namespace " +
                                                       (together ? std::string("all") : std::to_string(nsid)) +
                                                       ", user-data erase): " + AnswerText(rc));
        // Builds the logged list, e.g. "1, 2", or just "all".
        done += (done.empty() ? "" : ", ") + (together ? std::string("all") : std::to_string(nsid));
        if (together)
            break;
    }
    PortLog(port, "/dev/" + controller.name, "user data erased (Format NVM, namespace " + done + ")");
    return MPSTATUS::SUCCESS;
}

// Spaces are removed and case is ignored, so " Block " means block erase. An empty setting gives 0
// and an unknown one gives -1.
int SanitizeAction(const std::string& setting)
{
    std::string s;
    for (char c : setting)
        if (c != ' ')
            s += char(std::tolower(static_cast<unsigned char>(c)));
    if (s.empty())
        return 0;
    if (s == "block")
        return NVME_SANITIZE_SANACT_START_BLOCK_ERASE;
    if (s == "overwrite")
        return NVME_SANITIZE_SANACT_START_OVERWRITE;
    if (s == "crypto")
        return NVME_SANITIZE_SANACT_START_CRYPTO_ERASE;
    return -1;
}

int32_t SanitizeDisk(int32_t port, const Controller& controller, int action)
{
    const std::string what = "sanitize";
    WriteStart start;
    const int32_t st = StartWrite(port, controller, what, &start);
    if (st != MPSTATUS::SUCCESS)
        return st;
    // SANICAP bits 0, 1, 2: crypto erase, block erase, overwrite.
    const uint32_t offered = le32toh(start.id.sanicap);
    const int fd = start.open->fd();
    // Any action other than crypto or block erase is checked against the overwrite bit.
    const uint32_t needed = action == NVME_SANITIZE_SANACT_START_CRYPTO_ERASE ? 1u
                            : action == NVME_SANITIZE_SANACT_START_BLOCK_ERASE ? 2u
                                                                                 : 4u;
    if (!(offered & needed))
        return Failed(port, controller, what, MPSTATUS::MID_BRANDNEW, "the controller does not offer this sanitize action (SANICAP 0x" +
                                                std::to_string(offered & 7) + ")");
    int rc = machine().sanitize(fd, uint8_t(action));
    if (rc != 0)
        return Failed(port, controller, what, MapStatus(Op::Sanitize, rc), "Sanitize (action " + std::to_string(action) + "): " + AnswerText(rc));
    // The time bound counts from here, just after the Sanitize command was accepted.
    const int64_t began = machine().nowMs();
    int64_t boundMs = NoEstimateMs;
    while (true) {
        nvme_sanitize_log_page log{};
        rc = machine().sanitizeLog(fd, &log);
        if (rc != 0)
            return Failed(port, controller, what, MapStatus(Op::Sanitize, rc), "Sanitize Status log: " + AnswerText(rc));
        const uint32_t estimate = le32toh(action == NVME_SANITIZE_SANACT_START_CRYPTO_ERASE ? log.etce
                                          : action == NVME_SANITIZE_SANACT_START_BLOCK_ERASE ? log.etbe
                                                                                               : log.eto);
        // The estimate is in seconds, with 0 and all ones meaning none. The bound is twice the
        // estimate plus a minute: 300 s gives 660000 ms. It is re-read on every poll, so a later
        // estimate replaces an earlier one.
        if (estimate != 0xFFFFFFFF && estimate != 0)
            boundMs = int64_t(estimate) * 2000 + 60000;
        switch (le16toh(log.sstat) & NVME_SANITIZE_SSTAT_STATUS_MASK) {
        case NVME_SANITIZE_SSTAT_STATUS_COMPLETE_SUCCESS:
        case NVME_SANITIZE_SSTAT_STATUS_ND_COMPLETE_SUCCESS:
            PortLog(port, "/dev/" + controller.name, "sanitized (action " + std::to_string(action) + ")");
            return MPSTATUS::SUCCESS;
        // Still running: fall through to the time check and poll again.
        case NVME_SANITIZE_SSTAT_STATUS_IN_PROGESS:
            break;
        default:
            return Failed(port, controller, what, MPSTATUS::MID_BRANDNEW, "the controller reports the sanitize failed (SSTAT 0x" +
                                                    std::to_string(le16toh(log.sstat)) + ")");
        }
        if (machine().nowMs() - began >= boundMs)
            return Failed(port, controller, what, MPSTATUS::OPERATION_TIMEOUT, "still in progress after " +
                                                         std::to_string((machine().nowMs() - began) / 1000) + " s");
        // Polls the Sanitize Status log once a second.
        machine().sleepMs(1000);
    }
}

}  // namespace znvme
