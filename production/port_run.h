// What a production worker sees of the station: its port's context and a channel back to the
// window thread. A worker never touches a widget and never sees the window: it works on its own
// copies of the disk and identity records and publishes texts and, last, its result.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <mutex>

#include "device/middleware_abi.h"
#include "production/middle_project.h"

// One port's hand-over to the window thread. Texts are queued in the order published; the result
// is published last: its note and records first, then the code with release ordering, so a
// reader that sees the code (acquire) sees everything the worker published before it.
class PortChannel {
public:
    // Warning: something beside the result went wrong (the disk's report or run record); shown
    // under the port's note, also after the result is in.
    enum Kind { Status, Option, DiskInfo, Warning };
    struct Update {
        Kind kind;
        QString text;
    };
    struct Result {
        int code = MPSTATUS::RUNNING;
        QString note;
        DISKINFO disk{};
        PRODUCTIONCONFIG identity{};
    };

    // ---- worker thread ----
    void publish(Kind kind, const QString& text);
    void setResult(int code, const QString& note, const DISKINFO& disk, const PRODUCTIONCONFIG& identity);

    // ---- window thread ----
    // RUNNING until the worker has handed in its result.
    int code() const { return code_.load(std::memory_order_acquire); }
    // The result; valid once code() is not RUNNING.
    const Result& result() const { return result_; }
    QVector<Update> takeUpdates();
    // Called (on the worker thread) after each publish; the window side posts its drain there.
    void setNotify(std::function<void()> notify) { notify_ = std::move(notify); }
    void reset();

private:
    std::mutex lock_;
    QVector<Update> updates_;
    Result result_;
    std::atomic<int> code_{MPSTATUS::RUNNING};
    std::function<void()> notify_;
};

// Everything a worker needs for one port, copied at the start of the run.
struct PortRunContext {
    int port = 0;
    int state = 0;    // the run's STATE
    int project = 0;  // ProgramInfo.ProjectCode
    DISKINFO disk{};
    PRODUCTIONCONFIG identity{};  // the disk's production identity record
    PRODUCTIONCONFIG config{};    // the loaded configuration
    QString barcode;              // the port's barcode at the start, for the reports
    QString configFile;           // the configuration file's name, for the run record
    QDateTime startedAt;          // when the worker was started, for the run record
    QStringList fwImages;         // file names of the images downloaded, for the run record
    // The NAND the last flash ID read during the run names, for the run record: a disk that ends
    // lost or back in its boot ROM reports none.
    QString nandType;
    FwChoice fw;
    std::atomic<int>* processNow = nullptr;
    std::atomic<int>* processMax = nullptr;
    PortChannel* channel = nullptr;
    // Set when the window closes: a step that waits without a bound of its own (the outside
    // command) ends the port.
    const std::atomic<bool>* closing = nullptr;
    // Writes the disk's production report, on the worker's thread, after the result is in;
    // false when it could not be written.
    using Report = std::function<bool(const PortRunContext& context, int code, const QString& note)>;
    Report report;
};

// "Serial No : " + serial, then "\nNand Type : " + NAND name and "\nFW : " + image name when known.
QString UiControl_MakeOption(const QString& serial, const QString& nandName, const QString& imageName);

// The worker's last act: note, then code, then "[%d] Thread End", then the disk's run record and
// report; a record or report that could not be kept is published as a warning of the port.
void Thread_SetResult(PortRunContext& context, int code, const QString& note = QString());

// The production information verdict of a disk, logged as the scan and the workers log it;
// fwBase is the firmware base of the port's disk record at the time of the call.
int CheckMpInfoErrorFor(int port, const MIDMPINFO& info, int fwBase);

// The main worker: FT1, FT2 and PreTest of one disk.
void Thread_MpProcess(PortRunContext& context);
