// Production report files: one INI or text file per disk, or one text table per run, named by a
// template with tokens. The writers take a plain record, so a production worker can write its
// disk's report on its own thread without the window.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <mutex>

#include "device/middleware_abi.h"

// One port's part of a report: what the production tab holds for that port when its result is in.
struct MpReportPort {
    int32_t ThreadResult = MPSTATUS::NO_ITEM;  // NO_ITEM: the port was not in the run
    DISKINFO DiskInfo{};                       // the disk as scanned
    PRODUCTIONCONFIG Identity{};               // the identity generated for the disk (ProductionInfoToDisk)
    QString OptionString;                      // the final note
    QString Barcode;
    QString QCResult;
    QDateTime StartTime;
    QDateTime EndTime;
    int ProcessSec = 0;                        // elapsed seconds
};

// Everything one report needs. For a disk's report only Ports[iIndex] is read; the run report
// (iIndex 255) reads all eight ports.
struct MpReportInput {
    int iIndex = 255;
    int Thread_State = 0;             // the run's STATE
    PRODUCTIONCONFIG Config{};        // the loaded configuration
    QString Log_Folder;               // resolved log folder (a path)
    QString FW_Folder;                // firmware package folder as configured, relative to the program folder
    QString MAC;                      // 12 upper-case hex digits
    QString InitTime;                 // program start, "HHmmss"
    std::array<MpReportPort, 8> Ports{};
    // The local time; empty means the clock. Asked once for the file name and once per report
    // value "DateTime" (once per row of a run table).
    std::function<QDateTime()> Clock;
};

// A record for slot iIndex (or 255) of a run in `state` with the loaded configuration, the
// station's log and firmware folders, MAC and start time taken from ProgramInfo; the ports are
// left for the caller (all NO_ITEM). Callable on a worker's thread: a run never loads a configuration.
MpReportInput MpReportInputOfStation(int iIndex, int state, const PRODUCTIONCONFIG& config);

// Writes the report of the disk in slot iIndex (0 to 7), or the run report when iIndex is 255.
// A failure ends that one report with one log line and the station notice "report.port<i>" (or
// "report.run"), cleared by the next report of that slot written; false then. Nothing written
// (no report kind, a state without reports) is no failure.
bool AutoSave_MP_Report(const MpReportInput& input);

// Counts one run report in the counter file of ProgramInfo.FW_Folder and returns its five-digit
// cycle text; empty (with a log line) when the counter cannot be read or written.
QString GetDailyMpCycle();
// The same for a given firmware package folder and day. False, with *error set, when the counter
// "Id" is not a number or the file cannot be written; the counter is then not advanced.
bool GetDailyMpCycle(const QString& fwFolder, const QDate& today, QString* cycle, QString* error);
// The counter file of a firmware package folder (as configured, "\" allowed).
QString MpReportCycleFile(const QString& fwFolder);

// The text with each of \ / : ? " < > | * replaced by "_".
QString FileNameRegularize(const QString& text);
// The work order as it goes into a report's file name: FileNameRegularize, control characters
// too, and a text of dots only ("." or "..", which would name a folder) all "_". The value inside
// a report stays as stored.
QString WorkOrderFileName(const QString& workOrder);

// The file-name template of a report kind when the configuration leaves it empty.
QString MpReportDefaultTemplate(int kind);

// Token values of one file name. dailyCycle is asked (once) only when the template holds
// "[DAILYCYC]"; it returns false with *error set when the counter fails.
struct MpReportTokens {
    QString mac;
    QString initTime;
    QString workOrder;   // as stored; made fit for a file name when put into the name
    bool hasSn = false;  // per-disk reports only
    QString sn;          // raw; regularized when put into the name
    QDateTime now;
    bool hasDailyCycle = false;  // run reports only
    std::function<bool(QString* cycle, QString* error)> dailyCycle;
};
// Replaces the tokens in their fixed order, each at every occurrence; unknown bracketed text stays.
bool ExpandMpReportTemplate(const QString& templ, const MpReportTokens& tokens, QString* name, QString* error);

// The report serial number of a port: the generated one in FT1 and FT2, the disk's own in QC check.
QString MpReportSerial(int state, const MpReportPort& port);

// The process-wide lock under which every production report that writes a file, and the daily
// counter, are written.
std::mutex& MpReportLock();
