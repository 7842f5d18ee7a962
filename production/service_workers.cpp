// The service workers: a disk back to its boot ROM (recovery run), disk clean (FT3), the OEM
// identity rewritten, and the FTK firmware replaced while the disk keeps its identity. Each is a
// straight sequence of steps on its port's context, like the main worker: no widgets, texts
// through the port's channel, the port's turn held by the run from the first library call to the
// result, one result at the end.
#include <QFileInfo>
#include <chrono>
#include <cstring>
#include <thread>

#include "config/config_layout.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "production/port_worker.h"
#include "production/service_workers.h"
#include "util/tool.h"

namespace {

const QString MustPowerReset = QStringLiteral("Must Power Reset Disk to back ROM Code.");

// A disk of exactly 2 GB answers from its boot ROM (or the programmer that stands in for it).
constexpr uint32_t RecoverySizeGB = 2;

// The steps every service worker shares. A step that ends the port returns its code; the caller
// hands it in with the note of that moment.
class ServiceWorker : protected PortWorker {
public:
    explicit ServiceWorker(PortRunContext& c) : PortWorker(c) {}

protected:
    void end(int code, const QString& note = QString()) { Thread_SetResult(c_, code, note); }

    int reread(int seconds)
    {
        return midGetDiskInfoByPortID(port_, c_.disk, seconds);
    }

    // The firmware configuration stored on the disk, as the library's caller sees it: a fresh
    // record with the loaded configuration's controller ID.
    int readDiskConfig(PRODUCTIONCONFIG& diskConfig)
    {
        std::memset(&diskConfig, 0, sizeof diskConfig);
        const int rc = midGetFWconfig(port_, drive(), c_.disk.ArventixDisk, diskConfig);
        diskConfig.SocID = c_.config.SocID;
        return rc;
    }
};

// ---- recovery ----

class RecoveryWorker : ServiceWorker {
public:
    using ServiceWorker::ServiceWorker;

    void run()
    {
        OutputLog(QStringLiteral("[TAB_Mp] [%1] Thread_ToRecoveryModeProcess Start").arg(port_));
        window(0, 35);
        const DISKINFO& d = c_.disk;
        if (d.fw_base == FWBASE::ROM && d.iDiskSizeGB == RecoverySizeGB) {
            status(QStringLiteral("Download Programmer"));
            QString note;
            const QString path = programmer(&note);
            if (!FwImageExists(path))
                return end(fileLost(path), note);
            int rc = download(path);
            if (rc != MPSTATUS::SUCCESS)
                return end(rc, note);
            rc = reread(60);
            if (rc != MPSTATUS::SUCCESS)
                return end(rc, note);
            newDisk();
        } else if (c_.project == PROJECT::Tamber && d.iDiskSizeGB >= 16 && c_.config.usb_power_reset == 1) {
            // A Tamber FTK disk of this size returns to its boot ROM only through the programmer.
            PortLog(port_, QStringLiteral("0x7110 FTK Need Update Programmer before ToRecoveryMode"));
            status(QStringLiteral("To RecoveryMode"));
            const int rc = midToRecoveryMode(port_, drive(), 2);
            if (rc != MPSTATUS::SUCCESS)
                return end(rc);
            if (reread(60) != MPSTATUS::SUCCESS)
                return end(MPSTATUS::SUCCESS, MustPowerReset);
            QString note;
            const QString path = programmer(&note);
            if (FwImageExists(path)) {
                download(path);
                if (reread(60) != MPSTATUS::SUCCESS)
                    return end(MPSTATUS::SUCCESS, MustPowerReset);
            }
        }

        window(35, 90);
        status(QStringLiteral("To RecoveryMode"));
        const int rc = midToRecoveryMode(port_, drive(), 8);
        if (rc != MPSTATUS::SUCCESS)
            return end(rc);

        window(90, 100);
        // A disk that does not come back has left its firmware: a power cycle brings up the ROM.
        if (reread(30) != MPSTATUS::SUCCESS)
            return end(MPSTATUS::SUCCESS, MustPowerReset);
        newDisk();
        end(MPSTATUS::SUCCESS, c_.disk.iDiskSizeGB == RecoverySizeGB ? QString() : MustPowerReset);
    }

private:
    // The programmer image for the disk as it is now; publishes "FW : " and its name.
    QString programmer(QString* note)
    {
        const QString path = GetProgrammerFile(c_.fw, c_.disk);
        *note = QStringLiteral("FW : ") + QFileInfo(path).fileName();
        option(*note);
        return path;
    }

    int download(const QString& path)
    {
        const int commit = GetCommit(c_.disk, true, c_.project);
        c_.fwImages << QFileInfo(path).fileName();
        return midUpdateFW(port_, drive(), path, commit, 0, 0, c_.config);
    }
};

// ---- disk clean (FT3) ----

class DiskCleanWorker : ServiceWorker {
public:
    using ServiceWorker::ServiceWorker;

    void run()
    {
        OutputLog(QStringLiteral("[TAB_Mp] [%1] Thread_DiskCleanProcess Start").arg(port_));
        window(0, 50);
        status(QStringLiteral("Data Clean"));
        int rc = midDeletePartition(port_, drive());
        if (rc == MPSTATUS::SUCCESS)
            rc = midBrandNew(port_, drive(), c_.disk.ArventixDisk);
        if (rc != MPSTATUS::SUCCESS)
            return end(rc);

        window(50, 80);
        status(QStringLiteral("Smart Clean"));
        rc = midSmartClean(port_, drive());
        if (rc != MPSTATUS::SUCCESS)
            return end(rc);

        window(80, 95);
        // Grown defects are cleaned as far as the disk lets; they never fail the clean.
        if (c_.disk.fw_base == FWBASE::FTK) {
            MPGROWNDEFECTLIST grown{};
            midGetGrownDefect(port_, drive(), nullptr, grown);
            midCleanGrownDefect(port_, drive(), c_.disk.ArventixDisk, int(grown.Count));
        }
        end(MPSTATUS::SUCCESS);
    }
};

// ---- OEM information ----

// Every field of the "OEM Info" group, taken from the identity record; the rest of the disk's
// configuration (PSID and MSID included) stays as the disk holds it.
void CopyOemInfo(PRODUCTIONCONFIG& diskConfig, const PRODUCTIONCONFIG& identity)
{
    auto* to = reinterpret_cast<char*>(&diskConfig);
    const auto* from = reinterpret_cast<const char*>(&identity);
    for (int i = 0; i < ConfigFieldCount && i < CONFIGLAYOUT.size(); ++i) {
        if (CONFIGLAYOUT[i].GROUP != QLatin1String("OEM Info"))
            continue;
        const CONFIGFIELD& f = ConfigField(i);
        std::memcpy(to + f.offset, from + f.offset, f.size);
    }
}

class OemInfoWorker : ServiceWorker {
public:
    using ServiceWorker::ServiceWorker;

    void run()
    {
        OutputLog(QStringLiteral("[TAB_Mp] [%1] Thread_SetOEMInfoProcess Start").arg(port_));
        const MIDMPINFO& info = c_.disk.MpInfo;
        if (c_.config.disk_size > int(info.fullcap_ssdsize)) {
            PortLog(port_, QStringLiteral("Config Size (%1) Over NAND Size (%2)").arg(c_.config.disk_size).arg(info.fullcap_ssdsize));
            return end(MPSTATUS::CONFIG_OVERNANDSIZE);
        }
        const NANDINFO nand = GetNandInfo(c_.disk);
        midGetMpInfo(port_, drive(), c_.project, c_.disk.MpInfo, nullptr);
        if (c_.project == PROJECT::Corvin) {
            if (!midCheckPlanBadTH(port_, c_.config.disk_size, c_.config.ftk_op, c_.disk.MpInfo, nand))
                return end(MPSTATUS::BADBLOCK_OVER_TH);
        }

        window(0, 30);
        status(QStringLiteral("Get FW Config"));
        PRODUCTIONCONFIG diskConfig;
        int rc = readDiskConfig(diskConfig);
        if (rc != MPSTATUS::SUCCESS)
            return end(rc);
        CopyOemInfo(diskConfig, c_.identity);

        window(30, 60);
        status(QStringLiteral("Set FW Config"));
        rc = midSetFWconfig(port_, drive(), c_.disk.ArventixDisk, diskConfig);
        if (rc != MPSTATUS::SUCCESS)
            return end(rc);

        const bool powerReset = c_.identity.usb_power_reset == 1;
        const int size = c_.identity.disk_size;
        if (powerReset && size != 0) {
            // The disk takes the new size only after it has been powered off and on.
            settle(2);
            window(60, 90);
            status(QStringLiteral("Power Off On"));
            midPowerCtrl(port_, drive(), POWER_CTRL::POWER_OFFON);
        }

        window(90, 100);
        rc = reread(60);
        if (rc != MPSTATUS::SUCCESS)
            return end(rc);
        newDisk(powerReset);
        if (powerReset && size != 0 && int(c_.disk.iDiskSizeGB) != size)
            return end(MPSTATUS::DISKSIZE_NOTMATCH);
        end(MPSTATUS::SUCCESS);
    }

private:
    // Waits, but not past the station's closing.
    void settle(int seconds)
    {
        for (int tenth = 0; tenth < seconds * 10; ++tenth) {
            if (c_.closing && c_.closing->load())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

// ---- FTK update ----

class FtkUpdateWorker : ServiceWorker {
public:
    using ServiceWorker::ServiceWorker;

    void run()
    {
        OutputLog(QStringLiteral("[TAB_Mp] [%1] Thread_UpdateFTKProcess Start").arg(port_));
        window(0, 30);
        status(QStringLiteral("Get FW Config"));
        PRODUCTIONCONFIG diskConfig;
        int rc = readDiskConfig(diskConfig);
        if (rc != MPSTATUS::SUCCESS)
            return end(rc);

        const QString path = GetFtkFwFile(c_.fw, c_.disk);
        const QString binVersion = FindFWVersionFromFWBin(path);
        const NANDINFO nand = GetNandInfo(c_.disk);
        // The serial number the disk holds: the update keeps the disk's identity.
        const QString note = UiControl_MakeOption(ConfigText(diskConfig.sn_begin), nand.Name, QFileInfo(path).fileName());
        option(note);

        window(30, 60);
        status(QStringLiteral("Download FW"));
        const int commit = GetCommit(c_.disk, false, c_.project);
        const int powerOffOnSec = SetPowerOffOnSec(c_.disk);
        if (!FwImageExists(path))
            return end(fileLost(path), note);

        window(60, 90);
        c_.fwImages << QFileInfo(path).fileName();
        rc = midUpdateFW(port_, drive(), path, commit, powerOffOnSec, c_.config.usb_power_reset, diskConfig);
        if (rc != MPSTATUS::SUCCESS)
            return end(rc, note);

        window(90, 100);
        rc = reread(30);
        if (rc != MPSTATUS::SUCCESS)
            return end(rc, note);
        newDisk();

        if (c_.config.usb_power_reset == 1 && checkFwVersion(binVersion, ConfigText(diskConfig.fw_reversion), false) != MPSTATUS::SUCCESS)
            return end(MPSTATUS::FWVERSION_NOTMATCH, note);
        end(MPSTATUS::SUCCESS, note);
    }
};

}  // namespace

void Thread_ToRecoveryModeProcess(PortRunContext& context)
{
    RecoveryWorker(context).run();
}

void Thread_DiskCleanProcess(PortRunContext& context)
{
    DiskCleanWorker(context).run();
}

void Thread_SetOEMInfoProcess(PortRunContext& context)
{
    OemInfoWorker(context).run();
}

void Thread_UpdateFTKProcess(PortRunContext& context)
{
    FtkUpdateWorker(context).run();
}
