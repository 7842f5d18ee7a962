/*
 * Implements the steps that production workers share over one port's context. The drive name is
 * decoded from the disk record, and the progress window is written to the run's shared counters.
 * Disk texts go out through the port's channel, and the firmware file and version checks are
 * logged the same way for every sequence.
 */
#include "production/port_worker.h"

#include "device/middle_struct.h"
#include "production/middle_project.h"
#include "util/tool.h"
#include "util/utf16.h"

QString PortWorker::drive() const
{
    return Utf16Field(c_.disk.PhysicalDrvName);
}

void PortWorker::window(int from, int to)
{
    // The end is stored before the start, so a reader that loads the start first and sees the new
    // value also sees the new end.
    c_.processMax->store(to);
    c_.processNow->store(from);
}

void PortWorker::noteNand()
{
    const QString name = GetNandInfo(c_.disk).Name;
    // An empty name leaves the last known NAND in place, so a disk that drops back to ROM keeps
    // the name read earlier.
    if (!name.isEmpty())
        c_.nandType = name;
}

void PortWorker::newDisk(bool showSize)
{
    noteNand();
    const DISKINFO& d = c_.disk;
    PortLog(port_, QStringLiteral("New Phy=%1").arg(drive()));
    const QString size = showSize ? QString::number(d.iDiskSizeGB) + QStringLiteral("GB") : QStringLiteral("--- GB");
    c_.channel->publish(PortChannel::DiskInfo, QStringLiteral("%1\n%2\n%3\n%4")
                                                   .arg(Utf16Field(d.ModelName), Utf16Field(d.FWVersion),
                                                        Utf16Field(d.DrvSN), size));
}

int PortWorker::fileLost(const QString& path)
{
    PortLog(port_, QStringLiteral("FW File Lost (%1) = %2 - %3")
                       .arg(path.isEmpty() ? QStringLiteral("no image named in the configuration") : path,
                            StatusHex(MPSTATUS::FW_FILE_LOST), GetErrorCodeString(MPSTATUS::FW_FILE_LOST)));
    return MPSTATUS::FW_FILE_LOST;
}

int PortWorker::checkFwVersion(const QString& binVersion, const QString& configured, bool logTrimmed)
{
    QString expected = binVersion;
    if (!configured.isEmpty()) {
        PortLog(port_, QStringLiteral("Config Have FWVersion. BinVersion=%1 => %2").arg(binVersion, configured));
        expected = configured;
    }
    const QString reported = Utf16Field(c_.disk.FWVersion);
    if (logTrimmed)
        PortLog(port_, QStringLiteral("Check FW Version Identify[%1] vs Bin[%2]").arg(reported.trimmed(), expected.trimmed()));
    else
        PortLog(port_, QStringLiteral("Check FW Version Identify[%1] vs Bin[%2]").arg(reported, expected));
    // Both sides are trimmed before comparing, so "V1.0  " against "V1.0" passes.
    return reported.trimmed() == expected.trimmed() ? MPSTATUS::SUCCESS : MPSTATUS::FWVERSION_NOTMATCH;
}
