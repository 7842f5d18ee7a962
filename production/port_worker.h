// The steps every worker shares: the port's drive name, its progress window, texts through the
// port's channel, and the log lines that several sequences write the same way. A step that ends
// the port returns its code; the sequence hands it in with the note of that moment.
#pragma once

#include <QString>

#include "production/port_run.h"

class PortWorker {
protected:
    explicit PortWorker(PortRunContext& c) : c_(c), port_(c.port) { noteNand(); }

    QString drive() const;

    // The progress bar runs from `from` towards `to` while the step lasts.
    void window(int from, int to);

    void status(const QString& text) { c_.channel->publish(PortChannel::Status, text); }
    void option(const QString& text) { c_.channel->publish(PortChannel::Option, text); }

    // "New Phy" and the refreshed disk's four lines; the size line as "---" when it is not to be
    // trusted (no power cycle since the size was written).
    void newDisk(bool showSize = true);

    // Keeps the NAND named by the disk record's flash ID, when it holds one, for the run record.
    void noteNand();

    // Logs "FW File Lost" for the image and returns FW_FILE_LOST.
    int fileLost(const QString& path);

    // After a download: the disk's firmware version against the image's, or against `configured`
    // when that names one. SUCCESS or FWVERSION_NOTMATCH; blanks around either version never
    // count. `logTrimmed` logs both versions as compared rather than as read.
    int checkFwVersion(const QString& binVersion, const QString& configured, bool logTrimmed);

    PortRunContext& c_;
    const int port_;
};
