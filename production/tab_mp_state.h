// The production tab's per-port state. TAB_Mp keeps no state of its own: this object is a child
// of the main window, created by TAB_Mp::Init and living as long as the window.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "device/middleware_abi.h"
#include "production/production_run.h"
#include "production/run_summary.h"
#include "util/program_info.h"

class MpHost;
class QLabel;
class QProgressBar;
class QTimer;

namespace TAB_Mp {

class State : public QObject {
    Q_OBJECT
public:
    explicit State(QObject* parent);
    // Waits for the workers of a run still going.
    ~State() override;

    // Widget lists; entry i belongs to port i.
    QList<QLabel*> UI_mp_diskinfo;
    QList<QLabel*> UI_mp_statetitle;
    QList<QLabel*> UI_mp_status;
    QList<QProgressBar*> UI_mp_progressBar;
    QList<QLabel*> UI_mp_option;

    // Per-port run state. A worker writes only its own port's entries; the result code is
    // published after the note (release), and the window thread reads the code first (acquire).
    std::atomic<int> ThreadResult[MaxPorts];
    QString OptionString[MaxPorts];
    PRODUCTIONCONFIG ProductionInfoToDisk[MaxPorts];
    QString Barcode[MaxPorts];
    QString QCResult[MaxPorts];
    // What went wrong beside a port's result in the current run (its report, its run record).
    QStringList Warnings[MaxPorts];

    bool MpParameterInit = false;
    QTimer* CheckResultTimer = nullptr;
    // Auto mode's one-second tick, and whether a tick is under way (its scan runs a modal loop in
    // which the timer fires again).
    QTimer* AutoModeTimer = nullptr;
    bool AutoTickBusy = false;
    // The workers of the current or last run.
    std::unique_ptr<ProductionRun> Run;
    // Ports whose worker has handed in its result and whose result has been taken over.
    bool Collected[MaxPorts] = {};
    // The serial number write-back of a start, on a thread of its own so the window never waits
    // for the disk; the workers start when it is done, unless the start was abandoned since
    // (the generation changed).
    std::thread Reserving;
    int StartGeneration = 0;
    // Why the last panel refresh left Start off ("" when a run may start), for auto mode's notice.
    QString StartBlock;
    // The run summary: the clock of the run going on or last run, and the last run's verdicts.
    QElapsedTimer RunClock;
    std::optional<RunTally> LastRun;

    // Back to the initial values of the table: NO_ITEM, empty texts, zero-filled records.
    void resetPorts();
};

// The window's state object, or nullptr before TAB_Mp::Init.
State* GetState(MpHost& w);

// The station notices of the production tab: why the last Start did nothing or left disks out,
// and auto mode with its last cycle.
constexpr const char* StartNotice = "start";
constexpr const char* AutoNotice = "auto";
constexpr const char* NoDiskNotice = "scan.nodisk";
// After a scan: on real NVMe disks a scan that found none raises NoDiskNotice; any other scan
// clears it.
void NoticeEmptyRealBench();
// A Start that ran nothing, and why: on the auto-mode notice in auto mode (the cycle ended without
// a run), else on the start notice.
void NoticeStartRefused(const QString& why);
// "disk 2, 5": the ports as the disk buttons number them.
QString DiskNumbers(const QList<int>& ports);

// The barcode of a port that failed the QC pass: it is never asked for one.
constexpr const char* QcFailedBarcode = "Err";

// The barcodes the present ports other than `port` hold (empty for none and for a QC failure).
std::array<QString, MaxPorts> BarcodesOfOtherPorts(const State& s, int port);

}  // namespace TAB_Mp
