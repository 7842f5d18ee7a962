// A fake of the few machine calls the standard NVMe library makes: controllers with scripted
// Identify data and answers, a call log, the bytes each firmware piece carried, and a clock that
// only moves when the library sleeps. Installed for the lifetime of a FakeMachine.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nvme/nvme_disks.h"
#include "nvme/nvme_machine.h"

// A scripted controller. Its index in FakeMachine::disks fixes its file descriptor (100 + index).
struct FakeDisk {
    znvme::Controller controller;
    nvme_id_ctrl id{};
    std::vector<nvme_id_ns> namespaces;  // nsid = index + 1
    nvme_smart_log smart{};
    // Returned as is by FakeMachine::inUse for this controller.
    std::string inUse;
    // Scripted answers (0, an NVMe status, or -errno).
    int identifyAnswer = 0;
    int smartAnswer = 0;
    // Called once per downloaded piece with that piece's offset, so a failure can be scripted for
    // one offset only.
    std::function<int(uint32_t offset)> downloadAnswer = [](uint32_t) { return 0; };
    int commitAnswer = 0;
    int formatAnswer = 0;
    int sanitizeAnswer = 0;
    int resetAnswer = 0;
    std::vector<uint16_t> sanitizeStatus;  // SSTAT of successive log reads; the last one repeats
    std::string revisionAfterReset;        // the firmware revision Identify gives after a reset
    bool lostOnReset = false;              // no Identify answers after a reset
};

// Installs itself as the library's machine and collects the library's log lines. The destructor
// clears both, so the library must not be used after the FakeMachine is gone.
class FakeMachine : public znvme::Machine {
public:
    FakeMachine()
    {
        znvme::setMachine(this);
        znvme::SetLogSink([this](const std::string& line) { log.push_back(line); });
    }
    ~FakeMachine() override
    {
        znvme::setMachine(nullptr);
        znvme::SetLogSink({});
    }

    // A controller "nvme<n>" at a PCI address with a 4 KiB-formatted namespace of `blocks` blocks.
    FakeDisk& add(int n, const std::string& pci, const std::string& model, const std::string& serial, uint64_t blocks)
    {
        FakeDisk d;
        d.controller.name = "nvme" + std::to_string(n);
        d.controller.transport = "pcie";
        d.controller.pciAddress = pci;
        d.controller.pciDevice = 0x0010;
        d.controller.blockDevices = {"nvme" + std::to_string(n) + "n1"};
        pad(d.id.mn, sizeof d.id.mn, model);
        pad(d.id.sn, sizeof d.id.sn, serial);
        pad(d.id.fr, sizeof d.id.fr, "1.0");
        d.id.vid = htole16(0x1B36);
        d.id.ssvid = htole16(0x1AF4);
        d.id.nn = htole32(1);
        d.id.oacs = htole16(0x6);  // Format NVM and firmware commands
        nvme_id_ns ns{};
        ns.nsze = htole64(blocks);
        // flbas 1 selects lbaf[1]: ds 12 means 2^12 = 4096-byte blocks, while lbaf[0] at ds 9
        // would be 512.
        ns.flbas = 1;
        ns.lbaf[0].ds = 9;
        ns.lbaf[1].ds = 12;
        d.namespaces.push_back(ns);
        disks.push_back(d);
        // The reference points into the disks vector, and a later add may reallocate it: configure
        // each disk before adding the next.
        return disks.back();
    }
    // Fills the field with spaces, then copies the text cut to the field size, without a
    // terminator; e.g. "1.0" in the firmware revision field leaves the rest as spaces.
    static void pad(char* field, size_t size, const std::string& text)
    {
        std::memset(field, ' ', size);
        std::memcpy(field, text.data(), std::min(size, text.size()));
    }

    std::vector<FakeDisk> disks;
    std::vector<std::string> calls;
    std::vector<std::string> log;
    // Appended under the lock, in the order the downloads arrive.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> pieces;  // offset and bytes of each download
    // Milliseconds; the clock moves only through sleepMs.
    int64_t clock = 0;
    int opened = 0, closed = 0;

    // The library serves ports from several threads at once: every record of a call is taken whole.
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> g(mu);
        calls.push_back(call);
    }
    std::mutex mu;

    // Descriptors are 100 + index, e.g. 101 gives disks[1]; any other value gives nullptr.
    FakeDisk* byFd(int fd) { return fd >= 100 && fd - 100 < int(disks.size()) ? &disks[size_t(fd - 100)] : nullptr; }
    // Prefix match by rfind at position 0. It reads calls without taking mu, so use it once the
    // library's threads have finished.
    bool called(const std::string& prefix) const
    {
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    std::vector<znvme::Controller> controllers() override
    {
        std::vector<znvme::Controller> out;
        for (const FakeDisk& d : disks)
            out.push_back(d.controller);
        return out;
    }
    std::string inUse(const znvme::Controller& c) override
    {
        for (const FakeDisk& d : disks)
            if (d.controller.name == c.name)
                return d.inUse;
        return std::string();
    }
    int open(const std::string& name) override
    {
        // Records the attempt even for unknown names, which get -ENOENT.
        record("open " + name);
        for (size_t i = 0; i < disks.size(); ++i)
            if (disks[i].controller.name == name) {
                std::lock_guard<std::mutex> g(mu);
                ++opened;
                return int(100 + i);
            }
        return -ENOENT;
    }
    // Counts every close, whatever the descriptor.
    void close(int) override
    {
        std::lock_guard<std::mutex> g(mu);
        ++closed;
    }
    int identifyCtrl(int fd, nvme_id_ctrl* id) override
    {
        record("identify-ctrl");
        FakeDisk* d = byFd(fd);
        // A scripted non-zero answer is returned without filling the Identify data.
        if (d->identifyAnswer)
            return d->identifyAnswer;
        *id = d->id;
        return 0;
    }
    int activeNamespaces(int fd, nvme_ns_list* list) override
    {
        record("list-ns");
        FakeDisk* d = byFd(fd);
        std::memset(list, 0, sizeof *list);
        // Active namespace ids are 1 up to the count; the list is zeroed after them.
        for (size_t i = 0; i < d->namespaces.size(); ++i)
            list->ns[i] = htole32(uint32_t(i + 1));
        return 0;
    }
    int identifyNs(int fd, uint32_t nsid, nvme_id_ns* ns) override
    {
        record("identify-ns " + std::to_string(nsid));
        FakeDisk* d = byFd(fd);
        if (nsid == 0 || nsid > d->namespaces.size())
            return 0x0B;
        *ns = d->namespaces[nsid - 1];
        return 0;
    }
    int smartLog(int fd, nvme_smart_log* log) override
    {
        record("smart");
        // The log is copied even when the scripted answer is non-zero.
        FakeDisk* d = byFd(fd);
        *log = d->smart;
        return d->smartAnswer;
    }
    int fwDownload(int fd, uint32_t offset, void* data, uint32_t length) override
    {
        record("fw-download " + std::to_string(offset) + " " + std::to_string(length));
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::lock_guard<std::mutex> g(mu);
        pieces.emplace_back(offset, std::vector<uint8_t>(bytes, bytes + length));
        return byFd(fd)->downloadAnswer(offset);
    }
    int fwCommit(int fd, uint8_t action, uint8_t slot) override
    {
        record("fw-commit " + std::to_string(action) + " " + std::to_string(slot));
        return byFd(fd)->commitAnswer;
    }
    int formatNvm(int fd, uint32_t nsid, uint8_t lbaf, uint8_t ses, uint32_t) override
    {
        record("format " + std::to_string(nsid) + " lbaf " + std::to_string(lbaf) + " ses " + std::to_string(ses));
        return byFd(fd)->formatAnswer;
    }
    int sanitize(int fd, uint8_t action) override
    {
        record("sanitize " + std::to_string(action));
        return byFd(fd)->sanitizeAnswer;
    }
    int sanitizeLog(int fd, nvme_sanitize_log_page* log) override
    {
        record("sanitize-log");
        FakeDisk* d = byFd(fd);
        std::memset(log, 0, sizeof *log);
        log->etbe = htole32(10);
        // The front value is consumed until only one remains, and that one repeats; e.g. {2, 2, 1}
        // reads 2, 2, 1, 1 and so on. An empty list reads 1.
        uint16_t status = d->sanitizeStatus.empty() ? 1 : d->sanitizeStatus.front();
        if (d->sanitizeStatus.size() > 1)
            d->sanitizeStatus.erase(d->sanitizeStatus.begin());
        log->sstat = htole16(status);
        return 0;
    }
    int resetController(int fd) override { return reset(fd, "reset-controller"); }
    int resetSubsystem(int fd) override { return reset(fd, "reset-subsystem"); }
    int reset(int fd, const std::string& what)
    {
        record(what);
        FakeDisk* d = byFd(fd);
        // Both effects apply before the scripted answer is returned, so they happen even when the
        // reset reports a failure.
        if (d->lostOnReset)
            d->identifyAnswer = -ENODEV;
        if (!d->revisionAfterReset.empty())
            pad(d->id.fr, sizeof d->id.fr, d->revisionAfterReset);
        return d->resetAnswer;
    }
    void sleepMs(int64_t ms) override { clock += ms; }
    int64_t nowMs() override { return clock; }
};

// A registry store of the station in a temporary file, for the values the library reads.
class FakeRegistry {
public:
    // Makes a unique file with mkstemp, then writes the section line followed by the caller's
    // values unchanged, so the values must carry their own line ends. Points ZENTROVA_REGISTRY at
    // the file, remembering any earlier value.
    explicit FakeRegistry(const std::string& values)
    {
        char name[] = "/tmp/nvme-registry-XXXXXX";
        const int fd = mkstemp(name);
        ::close(fd);
        path_ = name;
        std::ofstream(path_) << "[SOFTWARE\\Zentrova]\r\n" << values;
        const char* old = std::getenv("ZENTROVA_REGISTRY");
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        setenv("ZENTROVA_REGISTRY", path_.c_str(), 1);
    }
    // Deletes the file and restores ZENTROVA_REGISTRY, or unsets it when none was set before.
    ~FakeRegistry()
    {
        std::remove(path_.c_str());
        if (hadOld_)
            setenv("ZENTROVA_REGISTRY", old_.c_str(), 1);
        else
            unsetenv("ZENTROVA_REGISTRY");
    }

private:
    std::string path_, old_;
    bool hadOld_ = false;
};

// Each byte becomes one UTF-16 code unit, which matches the text only for ASCII.
inline std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

inline std::string Text(const char16_t* field)
{
    return znvme::Utf8(field);
}
