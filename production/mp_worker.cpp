// The main production worker: one disk through FT1 (RDT download), FT2 (FTK open card) or
// PreTest, as a straight sequence of steps. Every step that fails ends the port with its code.
#include <QElapsedTimer>
#include <QFileInfo>

#include "config/config_layout.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "production/port_worker.h"
#include "util/platform.h"
#include "util/tool.h"

namespace {

// Runs one port's sequence on its worker thread. It reaches the port's context through
// PortWorker's reference, so every change to c_.disk, c_.identity and c_.fwImages lands in the
// records that Thread_SetResult hands in.
class MpWorker : PortWorker {
public:
    explicit MpWorker(PortRunContext& c) : PortWorker(c) {}

    // Starts the clock that the PASS line reports, runs the steps, then hands in exactly one
    // result, whichever step ended them.
    void run()
    {
        clock_.start();
        OutputLog(QStringLiteral("[TAB_Mp] [%1] Thread_MpProcess Start").arg(port_));
        const int code = steps();
        // note_ holds the option text last published, so the result carries the serial, NAND and
        // image known when the sequence ended; only the data-clean failure hands in an empty note.
        Thread_SetResult(c_, code, note_);
    }

private:
    // ---- the sequence; returns the final code and leaves the note in note_ ----
    int steps()
    {
        // FT1 and FT2 are told apart by the run's state. PreTest is neither and leaves right after
        // the production information check.
        const bool ft1 = c_.state == STATE::DoRDT;
        const bool ft2 = c_.state == STATE::OpenCard;
        // The firmware base read at the start decides which steps run. c_.disk.fw_base is
        // refreshed after downloads, so the later checks that depend on the starting base use
        // startBase_.
        startBase_ = c_.disk.fw_base;
        serial_ = ConfigText(c_.identity.sn_begin);
        nand_ = GetNandInfo(c_.disk);
        publishOption();

        // The progress bar moves from 0 towards 30 for the programmer download. Later windows
        // cover 30-50, 50-90, 90-95 and 95-100.
        window(0, 30);
        // A disk still in its boot ROM first gets the programmer image and is then read again. If
        // it still reports ROM, the port ends with USB_RELINK_FAIL.
        if (startBase_ == FWBASE::ROM) {
            status(QStringLiteral("Download Programmer"));
            const int commit = GetCommit(c_.disk, true, c_.project);
            const QString path = GetProgrammerFile(c_.fw, c_.disk);
            setImage(path);
            if (!FwImageExists(path))
                return fileLost(path);
            int rc = midUpdateFW(port_, drive(), path, commit, 0, 0, c_.identity);
            if (rc != MPSTATUS::SUCCESS)
                return rc;
            // The disk record is read again so that fw_base and the flash ID describe the disk
            // after the download. newDisk republishes its four lines and notes its NAND, and the
            // option text is rebuilt with the new NAND name.
            rc = midGetDiskInfoByPortID(port_, c_.disk, 60);
            if (rc != MPSTATUS::SUCCESS)
                return rc;
            newDisk();
            nand_ = GetNandInfo(c_.disk);
            publishOption();
            if (c_.disk.fw_base == FWBASE::ROM)
                return MPSTATUS::USB_RELINK_FAIL;
        }

        window(30, 50);
        // The production information record is read into c_.disk.MpInfo and judged. RUNNING is let
        // through here as well as SUCCESS; it is judged again after the download, where only FT1
        // accepts it.
        int rc = readMpInfo();
        if (rc != MPSTATUS::SUCCESS)
            return rc;
        int verdict = CheckMpInfoErrorFor(port_, c_.disk.MpInfo, c_.disk.fw_base);
        if (verdict != MPSTATUS::SUCCESS && verdict != MPSTATUS::RUNNING) {
            PortLog(port_, QStringLiteral("Pre-Test Error = %1 - %2").arg(StatusHex(verdict), GetErrorCodeString(verdict)));
            return verdict;
        }
        // PreTest stops here. It passes only when the disk now runs the programmer; any other base
        // ends with STATE_ERR.
        if (c_.state == STATE::PreTest)
            return c_.disk.fw_base == FWBASE::PROGRAMMER ? MPSTATUS::SUCCESS : MPSTATUS::STATE_ERR;

        const MIDMPINFO& info = c_.disk.MpInfo;
        // The configured size must fit the record's full capacity. For example, a configured 512
        // against a fullcap_ssdsize of 480 ends with CONFIG_OVERNANDSIZE.
        if (c_.config.disk_size > int(info.fullcap_ssdsize)) {
            PortLog(port_, QStringLiteral("Config Size (%1) Over NAND Size (%2)").arg(c_.config.disk_size).arg(info.fullcap_ssdsize));
            return MPSTATUS::CONFIG_OVERNANDSIZE;
        }
        // The planned bad-block threshold is checked only for the Corvin project in FT2.
        if (c_.project == PROJECT::Corvin && ft2) {
            if (!midCheckPlanBadTH(port_, c_.config.disk_size, c_.config.ftk_op, c_.disk.MpInfo, nand_))
                return MPSTATUS::BADBLOCK_OVER_TH;
        }
        // When check_rdt_result is 1, FT2 needs the record's flags to equal 3. Any other value
        // ends the port before any firmware is written.
        if (ft2 && c_.config.check_rdt_result == 1 && c_.disk.MpInfo.flags != 3)
            return MPSTATUS::MID_CHECKRDTRESULTFAIL;
        PortLog(port_, QStringLiteral("NandType = %1").arg(nand_.Name));

        // A disk that started on FTK firmware has its partition deleted, and midBrandNew runs only
        // if that succeeded. Either failure ends the port with the note cleared.
        if (startBase_ == FWBASE::FTK) {
            status(QStringLiteral("Data Clean"));
            rc = midDeletePartition(port_, drive());
            if (rc == MPSTATUS::SUCCESS)
                rc = midBrandNew(port_, drive(), c_.disk.ArventixDisk);
            if (rc != MPSTATUS::SUCCESS) {
                note_.clear();
                return rc;
            }
        }

        QString binVersion;
        // FT1 downloads the RDT image and FT2 the FTK image. Only FT2 reads the version out of the
        // image, for the version check after the power cycle.
        const QString path = ft1 ? GetRdtFwFile(c_.fw, c_.disk) : GetFtkFwFile(c_.fw, c_.disk);
        if (ft2)
            binVersion = FindFWVersionFromFWBin(path);
        setImage(path);

        window(50, 90);
        status(QStringLiteral("Download FW"));
        const int commit = GetCommit(c_.disk, false, c_.project);
        const int powerOffOn = SetPowerOffOnSec(c_.disk);
        // The image is checked only after the commit and power-cycle values are worked out, but
        // before the download, so a missing image ends the port without touching the disk.
        if (!FwImageExists(path))
            return fileLost(path);
        // A disk that starts on FTK or RDT firmware gets a zero commit extra delay. This is
        // written into the port's own identity copy, which is also the copy the result hands in.
        if (startBase_ == FWBASE::FTK || startBase_ == FWBASE::RDT)
            c_.identity.fwcommit_extradelay = 0;
        rc = midUpdateFW(port_, drive(), path, commit, powerOffOn, 0, c_.identity);
        if (rc != MPSTATUS::SUCCESS)
            return rc;
        rc = readMpInfo();
        if (rc != MPSTATUS::SUCCESS)
            return rc;
        // The disk record has not been refreshed yet, so fwBase here is still the base read before
        // this download; that is why an FT1 rerun on an RDT disk reads as RUNNING.
        verdict = CheckMpInfoErrorFor(port_, c_.disk.MpInfo, c_.disk.fw_base);
        if (verdict == MPSTATUS::RUNNING && ft1) {
            // An RDT disk run through FT1 again: the record read before the download still says
            // RDT, so the new RDT that has just started reads as running. That is FT1's goal.
            PortLog(port_, QStringLiteral("UpdateFW Commit, new RDT started (flag %1)").arg(c_.disk.MpInfo.flags));
        } else if (verdict == MPSTATUS::RUNNING) {
            // Any other stage cannot finish while the RDT result is incomplete.
            PortLog(port_, QStringLiteral("UpdateFW Commit Error = %1 - %2 (RDT not finished)")
                               .arg(StatusHex(MPSTATUS::MID_CHECKRDTRESULTFAIL), GetErrorCodeString(MPSTATUS::MID_CHECKRDTRESULTFAIL)));
            return MPSTATUS::MID_CHECKRDTRESULTFAIL;
        } else if (verdict != MPSTATUS::SUCCESS) {
            PortLog(port_, QStringLiteral("UpdateFW Commit Error = %1 - %2").arg(StatusHex(verdict), GetErrorCodeString(verdict)));
            return verdict;
        }

        // FT2 on a disk that started on FTK reads the grown defect list, then cleans as many
        // entries as it counts. Neither call's return code is checked, so neither can end the
        // port.
        if (ft2 && startBase_ == FWBASE::FTK) {
            MPGROWNDEFECTLIST grown{};
            midGetGrownDefect(port_, drive(), nullptr, grown);
            midCleanGrownDefect(port_, drive(), c_.disk.ArventixDisk, int(grown.Count));
        }
        // When usb_power_reset is 1, FT2 power-cycles the disk before its record is read again.
        // The size and version checks below run only in that case.
        if (ft2 && c_.identity.usb_power_reset == 1)
            midPowerCtrl(port_, drive(), POWER_CTRL::POWER_OFFON);
        // The refreshed record supplies the fw_base, size and firmware version that the checks
        // below compare.
        rc = midGetDiskInfoByPortID(port_, c_.disk, 30);
        if (rc != MPSTATUS::SUCCESS)
            return rc;
        newDisk();

        if (ft2) {
            // After FT2's download the disk must have left its boot ROM; if it still reports ROM,
            // the port ends with MID_COMMIT.
            if (c_.disk.fw_base == FWBASE::ROM) {
                PortLog(port_, QStringLiteral("Power Off On still ROM code"));
                return MPSTATUS::MID_COMMIT;
            }
            rc = midSmartClean(port_, drive());
            if (rc != MPSTATUS::SUCCESS)
                return rc;
            if (c_.identity.usb_power_reset == 1) {
                // A disk_size of 0 in the identity skips the size check. Otherwise iDiskSizeGB
                // must equal it exactly: 256 against 256 passes, while 240 against 256 ends with
                // DISKSIZE_NOTMATCH.
                if (c_.identity.disk_size != 0) {
                    PortLog(port_, QStringLiteral("Check Size %1, %2").arg(c_.disk.iDiskSizeGB).arg(c_.identity.disk_size));
                    if (int(c_.disk.iDiskSizeGB) != c_.identity.disk_size)
                        return MPSTATUS::DISKSIZE_NOTMATCH;
                }
                if (startBase_ == FWBASE::FTK) {
                    // The version is checked only for a disk that started on FTK. A non-empty
                    // fw_reversion in the identity replaces the version read from the image.
                    rc = checkFwVersion(binVersion, ConfigText(c_.identity.fw_reversion), true);
                    if (rc != MPSTATUS::SUCCESS)
                        return rc;
                }
            }
        }

        if (c_.config.create_partition != 0) {
            // A partition is made only on disks reporting 16 GB or more. A smaller disk with
            // create_partition set fails with MID_CREATE_PARTITION.
            if (c_.disk.iDiskSizeGB < 16) {
                PortLog(port_, QStringLiteral("Need Create Partition but < 16G"));
                return MPSTATUS::MID_CREATE_PARTITION;
            }
            PortLog(port_, QStringLiteral("Create Partition"));
            window(90, 95);
            status(QStringLiteral("Create Partition"));
            rc = midCreatePartition(port_, drive());
            if (rc != MPSTATUS::SUCCESS)
                return rc;
        }

        // An empty exec_3rd_app skips the outside command. Otherwise the command's outcome is the
        // port's last step before PASS.
        const QString command = ConfigText(c_.config.exec_3rd_app);
        if (!command.isEmpty()) {
            rc = outsideCommand(command);
            if (rc != MPSTATUS::SUCCESS)
                return rc;
        }

        PortLog(port_, QStringLiteral("PASS - %1 sec").arg(clock_.elapsed() / 1000));
        return MPSTATUS::SUCCESS;
    }

    // Runs the configured command against the drive and waits in one-second slices, republishing
    // the status on each pass. Only the station closing ends the wait before the command exits.
    int outsideCommand(const QString& command)
    {
        PortLog(port_, QStringLiteral("Exec 3rd APP"));
        window(95, 100);
        Platform::OutsideCommand process;
        // A command that cannot be started ends the port with EXT3RDCMD_ERR, and the process's
        // error text goes to the log.
        if (!process.start(command, drive())) {
            PortLog(port_, QStringLiteral("Exec 3rd APP refused: %1 (%2)").arg(command, process.error()));
            return MPSTATUS::EXT3RDCMD_ERR;
        }
        for (;;) {
            status(QStringLiteral("Execute 3rd Command"));
            if (process.waitForExit(1000))
                break;
            // closing is null unless the run wired it; with no flag, the wait lasts until the
            // command exits.
            if (c_.closing && c_.closing->load()) {
                // Leaving the scope ends the command.
                PortLog(port_, QStringLiteral("Exec 3rd APP ended: the station is closing"));
                return MPSTATUS::EXT3RDCMD_ERR;
            }
        }
        // Any non-zero exit code fails the port; only 0 passes.
        const int exitCode = process.exitCode();
        if (exitCode != 0) {
            PortLog(port_, QStringLiteral("Exec 3rd APP exit code %1").arg(exitCode));
            return MPSTATUS::EXT3RDCMD_ERR;
        }
        return MPSTATUS::SUCCESS;
    }

    // ---- helpers ----
    int readMpInfo()
    {
        // The record is written into c_.disk.MpInfo, which CheckMpInfoErrorFor reads next.
        return midGetMpInfo(port_, drive(), c_.project, c_.disk.MpInfo, nullptr);
    }

    void publishOption()
    {
        // The option text is also kept in note_, so the note handed in matches the last option
        // shown.
        note_ = UiControl_MakeOption(serial_, nand_.Name, image_);
        option(note_);
    }

    void setImage(const QString& path)
    {
        // Only the file name is kept, so a path ending in fw/ftk.bin shows as ftk.bin. Each
        // non-empty name is appended to fwImages, so a ROM disk that gets both programmer and
        // firmware lists two names.
        image_ = QFileInfo(path).fileName();
        if (!image_.isEmpty())
            c_.fwImages << image_;
        publishOption();
    }

    QElapsedTimer clock_;
    int startBase_ = 0;
    QString serial_;
    NANDINFO nand_;
    QString image_;
    QString note_;
};

}  // namespace

// Runs on the port's worker thread: builds a worker over the context and runs its sequence to a
// handed-in result.
void Thread_MpProcess(PortRunContext& context)
{
    MpWorker(context).run();
}
