// The simulated device library's exported actions: downloads, cleaning, partitions, configuration
// writes, recovery and power. Each finds the disk, applies its faults, waits its time and
// changes the disk's state.
#define ZENTROVA_MIDDLEWARE_EXPORTS
#include "device/middleware_abi.h"

#include <algorithm>
#include <string>

#include "simulator/fw_image.h"

#include "simulator/sim_library.h"
#include "simulator/sim_text.h"

using namespace sim;

extern "C" {

int32_t MID_UpdateFW(int32_t port, const char16_t* name, const char16_t* imagePath, int32_t commitMode,
                     int32_t powerOffOnSec, int32_t powerOffOn, PRODUCTIONCONFIG* config)
{
    std::string path = imagePath ? toUtf8(imagePath) : std::string();
    FwImage image;
    std::string imageError;
    bool imageOk = readFwImage(path, &image, &imageError);

    Disk* d = nullptr;
    std::unique_lock<std::mutex> lock;
    int32_t status = acquire(port, name, &d, &lock);
    auto done = [&](int32_t st) {
        traceLine("MID_UpdateFW(port=%d, name=%s, image=%s, commit=%d, offon=%d/%d) = 0x%04X%s%s", port,
                  u8(name).c_str(), path.c_str(), commitMode, powerOffOnSec, powerOffOn, unsigned(st),
                  imageOk ? "" : " - ", imageOk ? "" : imageError.c_str());
        return st;
    };
    if (status != MPSTATUS::SUCCESS)
        return done(status);
    std::string kind = imageOk ? imageKindName(image.kind) : std::string();
    if (faultFires(*d, Fault::Fail, "UpdateFW", kind, &status))
        return done(status);
    if (!imageOk)
        return done(MPSTATUS::MID_DOWNLOAD);
    if (!image.socIds.empty() && std::find(image.socIds.begin(), image.socIds.end(), d->desc.socId) == image.socIds.end())
        return done(MPSTATUS::MID_DOWNLOAD);  // built for another controller
    if (d->state.fwBase == FWBASE::ROM && image.kind != ImageKind::Programmer)
        return done(MPSTATUS::MID_DOWNLOAD);  // the boot ROM takes only the programmer
    if (image.kind != ImageKind::Programmer && !imageFitsNand(image, d->desc.nandId))
        return done(MPSTATUS::MID_DOWNLOAD);  // built for another NAND
    if (commitMode != 1 && commitMode != 3)
        return done(MPSTATUS::MID_COMMIT);

    bool hasLoaded = false;
    PRODUCTIONCONFIG fallback = loadedConfig(&hasLoaded);
    const PRODUCTIONCONFIG* cfg = config ? config : hasLoaded ? &fallback : nullptr;
    if (image.kind == ImageKind::Ftk && cfg && cfg->disk_size > 0 && cfg->disk_size > d->desc.capacityGB)
        return done(MPSTATUS::MID_COMMIT);  // the firmware refuses a size the NAND cannot hold

    double wait = d->timing.download + (powerOffOn ? std::max(0, powerOffOnSec) : 0);
    status = waitAndRelock(d, lock, wait);
    if (status != MPSTATUS::SUCCESS)
        return done(status);

    int64_t now = nowMs();
    DiskState& s = d->state;
    bool stayRom = false;
    ImageKind becomes = image.kind;  // the firmware the disk runs afterwards
    for (const Fault& f : d->desc.faults) {
        if (!f.image.empty() && f.image != kind)
            continue;
        if (f.kind == Fault::StayRom || (f.kind == Fault::ComeBackAs && f.base == FWBASE::ROM))
            stayRom = true;
        else if (f.kind == Fault::ComeBackAs)
            becomes = f.base == FWBASE::PROGRAMMER ? ImageKind::Programmer
                    : f.base == FWBASE::RDT        ? ImageKind::Rdt
                                                   : ImageKind::Ftk;
    }
    leaveRdt(s, now);
    s.romPending = false;
    switch (becomes) {
    case ImageKind::Programmer:
        s.rdt = RdtRun();  // the programmer starts the production information afresh
        s.fwBase = FWBASE::PROGRAMMER;
        s.partition = false;
        break;
    case ImageKind::Rdt: {
        double seconds = d->desc.rdt.duration >= 0 ? d->desc.rdt.duration : d->timing.rdt;
        startRdt(s, cfg, seconds, d->timeScale, now);
        s.fwBase = FWBASE::RDT;
        s.partition = false;
        break;
    }
    default:
        if (s.fwBase != FWBASE::FTK) {
            s.originFw = image.version;
            s.partition = false;
        }
        s.fwBase = FWBASE::FTK;
        if (cfg) {
            s.config = *cfg;
            s.hasConfig = true;
        }
        break;
    }
    s.version = image.version;
    // Like real firmware, a committed image writes the identity of the record it came with, and
    // the disk reports it from then on (a boot ROM excepted). The record loaded into the library
    // is no disk's own and writes nothing.
    if (config && !stayRom && !ascii(config->sn_begin).empty()) {
        s.serial = ascii(config->sn_begin);
        s.eui64 = ascii(config->gen_eui64);
    }
    // A download that does not commit still answers with the new firmware until the disk is
    // next re-linked (power cycle or find by port ID), which boots the ROM.
    s.romPending = stayRom;
    ++s.powerCycles;
    reenumerate(*d, now, "UpdateFW", kind);
    if (faultFires(*d, Fault::Vanish, "UpdateFW", kind, nullptr))
        s.vanished = true;
    saveState(*d);
    // The call returns once the disk answers again, so the caller's next call never races the
    // re-link; a vanished disk is not waited for.
    int64_t waitMs = s.vanished ? 0 : s.appearAtMs - now;
    lock.unlock();
    sleepMs(waitMs);
    return done(MPSTATUS::SUCCESS);
}

int32_t MID_BrandNew(int32_t port, const char16_t* name, int32_t kind)
{
    int32_t st = diskCommand(port, name, "BrandNew", &Timing::command, [](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_BRANDNEW);
        d.state.partition = false;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_BrandNew(port=%d, name=%s, kind=%d) = 0x%04X", port, u8(name).c_str(), kind, unsigned(st));
    return st;
}

int32_t MID_SmartClean(int32_t port, const char16_t* name)
{
    int32_t st = diskCommand(port, name, "SmartClean", &Timing::command, [](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_SMARTCLEAN);
        d.state.smartCleared = true;
        d.state.smartClearedAtMs = nowMs();
        d.state.powerCycles = 0;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_SmartClean(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_CleanGrownDefect(int32_t port, const char16_t* name, int32_t kind, int32_t mask)
{
    int32_t st = diskCommand(port, name, "CleanGrownDefect", &Timing::command, [mask](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_GETGROWNDEFECT);
        // The mask is the number of listed defects to clear, oldest first.
        int n = std::min(std::max(0, mask), grownDefectCount(d.desc, d.state));
        d.state.grownCleared += n;
        *changed = n > 0;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_CleanGrownDefect(port=%d, name=%s, kind=%d, mask=%d) = 0x%04X", port, u8(name).c_str(), kind, mask,
              unsigned(st));
    return st;
}

int32_t MID_ToRecoveryMode(int32_t port, const char16_t* name, int32_t seconds)
{
    int32_t st = diskCommand(port, name, "ToRecoveryMode", &Timing::recovery, [](Disk& d, bool* changed) {
        int64_t now = nowMs();
        leaveRdt(d.state, now);
        d.state.romPending = false;
        d.state.fwBase = FWBASE::ROM;
        d.state.version = d.desc.romVersion;
        reenumerate(d, now, "ToRecoveryMode");
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_ToRecoveryMode(port=%d, name=%s, time=%d) = 0x%04X", port, u8(name).c_str(), seconds, unsigned(st));
    return st;
}

int32_t MID_CreatePartition(int32_t port, const char16_t* name)
{
    int32_t st = diskCommand(port, name, "CreatePartition", &Timing::command, [](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK && d.state.fwBase != FWBASE::RDT)
            return int32_t(MPSTATUS::MID_CREATE_PARTITION);
        d.state.partition = true;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_CreatePartition(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_DeletePartition(int32_t port, const char16_t* name)
{
    int32_t st = diskCommand(port, name, "DeletePartition", &Timing::command, [](Disk& d, bool* changed) {
        if (d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_SECURE_ERASE);
        d.state.partition = false;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_DeletePartition(port=%d, name=%s) = 0x%04X", port, u8(name).c_str(), unsigned(st));
    return st;
}

int32_t MID_SetFWconfig(int32_t port, const char16_t* name, int32_t kind, PRODUCTIONCONFIG* config)
{
    int32_t st = diskCommand(port, name, "SetFWconfig", &Timing::command, [config](Disk& d, bool* changed) {
        if (!config || d.state.fwBase != FWBASE::FTK)
            return int32_t(MPSTATUS::MID_SETFWCONFIG);
        if (config->disk_size > 0 && config->disk_size > d.desc.capacityGB)
            return int32_t(MPSTATUS::MID_SETFWCONFIG);
        d.state.config = *config;
        d.state.hasConfig = true;
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_SetFWconfig(port=%d, name=%s, kind=%d) = 0x%04X", port, u8(name).c_str(), kind, unsigned(st));
    return st;
}

int32_t MID_PowerCtrl(int32_t port, const char16_t* name, int32_t kind)
{
    int32_t st = diskCommand(port, name, "PowerCtrl", &Timing::power_cycle, [kind](Disk& d, bool* changed) {
        // Power is switched by the USB bridge; a disk on an NVMe slot has none to switch.
        if (d.desc.cmdType == CMDTYPE::NVM || (kind != POWER_CTRL::POWER_OFFON && kind != POWER_CTRL::POWER_RELINK))
            return int32_t(MPSTATUS::MID_CMDTYPE_ERR);
        if (kind == POWER_CTRL::POWER_OFFON)
            ++d.state.powerCycles;
        relink(d, nowMs());
        reenumerate(d, nowMs(), "PowerCtrl");
        *changed = true;
        return int32_t(MPSTATUS::SUCCESS);
    });
    traceLine("MID_PowerCtrl(port=%d, name=%s, kind=%d) = 0x%04X", port, u8(name).c_str(), kind, unsigned(st));
    return st;
}

}  // extern "C"
