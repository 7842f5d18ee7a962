// What a production start settles before any disk runs, off the window thread: that every folder
// the run will write can be written, and each disk's identity, with the numbers of the
// configuration's range reserved in the serial ledger and the range's next number recorded.
// Knows nothing of widgets; the production tab applies the outcome.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "device/middleware_abi.h"
#include "records/station_records.h"
#include "util/program_info.h"

class QRandomGenerator;

// ---- the folders a run writes ----

struct RunFolders {
    QString logFolder;         // resolved (ProgramInfo.Log_Folder)
    bool debugLog = false;     // the debug log is written (Dbg_Log below the log folder)
    QString reportFolder;      // below the log folder, tokens known at the start expanded; empty: none
    bool report = false;       // the run writes production reports
    QString journalFolder;     // the run records' journal; empty: the one the registry store sets
};

// The folders a run of state with the loaded configuration writes, from the station's settings
// (ProgramInfo: call it on the window thread).
RunFolders RunFoldersOf(int state, const PRODUCTIONCONFIG& config);

// Why the run may not start: the first folder that cannot be written (or that another user
// could change), named in the text; empty when every one can. Creates folders that are missing.
QString RunFoldersRefusal(const RunFolders& folders);

// ---- the identities of one start ----

struct StartRequest {
    PRODUCTIONCONFIG config{};                 // the loaded configuration, its range included
    std::array<bool, MaxPorts> wanted{};       // present ports that take an identity
    std::array<DISKINFO, MaxPorts> disks{};
    std::array<QString, MaxPorts> barcodes;
};

struct StartIdentities {
    enum Verdict {
        None,         // not wanted
        Given,        // the identity may be used
        Invalid,      // no number (used-up range, a field that does not read): "Serial No is invalid"
        LedgerDown,   // the serial ledger did not answer: nothing handed out
        NotRecorded,  // the range's next number could not be recorded: nothing handed out
    };
    std::array<PRODUCTIONCONFIG, MaxPorts> identity{};
    std::array<Verdict, MaxPorts> verdict{};
    std::array<QString, MaxPorts> why;  // Invalid and LedgerDown: why, for the start's notice
    QString next;  // the range's begin recorded after this start; empty when the range did not move
};

// Asks the ledger for one number of the range (StationLedgerReserve, or a test's stand-in).
using LedgerAsk = std::function<LedgerAnswer(int port, const PRODUCTIONCONFIG& range, const QString& serial)>;
// Records the range's next begin (ReserveSerialNumbers); false when it could not be written.
using RangeRecord = std::function<bool(const QString& next)>;

// Most numbers one start skips because the ledger holds them; the next start goes on from there.
constexpr int MaxSkippedNumbers = 10000;

// Every wanted disk's identity, in port order. A number of the range that the ledger holds is
// skipped, never handed out; the range moves past every number used or skipped, and its next
// begin is recorded once, after the last reservation and before any disk may run, so a crash in
// between costs at most this start's numbers. A ledger that does not answer ends the numbering
// of this start (fails closed).
StartIdentities AssignStartIdentities(const StartRequest& request, const LedgerAsk& ask, const RangeRecord& record,
                                      QRandomGenerator& rng);
