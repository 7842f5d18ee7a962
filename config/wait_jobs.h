// Running a device job behind the modal wait dialog, as the tab controllers see it. The window
// implements it; the dialog itself belongs to the window.
#pragma once

#include <QString>

class WaitJobRunner {
public:
    // Shows a wait dialog with message while the scan job fills ProgramInfo.DiskList, and returns
    // once the dialog has closed: 1 when the job finished, 0 when it was given up.
    virtual int runScanDisk(const QString& message) = 0;
    // The same for the disk-result job of port (0 to 7), which fills ResultData.
    virtual int runDiskResult(const QString& message, int port) = 0;

protected:
    ~WaitJobRunner() = default;
};
