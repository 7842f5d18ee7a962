// The two calls the production layer makes: the serial ledger's say before a number from the
// range is handed out, and one run record when a disk's result is stored. Both follow the
// registry store and the loaded configuration's log folder.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include "device/middleware_abi.h"
#include "records/run_record.h"
#include "records/run_records.h"

// What a stored result says of one disk's run, beyond the disk and identity records.
struct RunFacts {
    int port = -1;
    QString state;        // the stage name of the run's state (FT1, FT2, ...)
    QString configFile;   // the selected configuration file's name
    int resultCode = 0;
    QString resultText;   // the code's text from the error-code list
    QStringList fwImages; // the images the worker used
    QString nandType;     // the NAND named by the last flash ID read during the run
    QString barcode;
    QDateTime startedAt;
    QDateTime endedAt;    // invalid: now
};

// One run record from the disk as it reported itself last, the disk's identity record and the facts.
RunRecord RunRecordOf(const DISKINFO& disk, const PRODUCTIONCONFIG& identity, const RunFacts& facts);

// Appends the record to the station's run records (the journal; never waits for a database), and
// counts it in the shift's tally. Where it went: the log folder's journal, the station folder's
// while that cannot be written, or nowhere (each but the first with a log line and a station
// notice).
RunRecords::Kept StationRecordResult(const DISKINFO& disk, const PRODUCTIONCONFIG& identity, const RunFacts& facts);

// At start-up: sends the records an earlier run left in a journal without waiting for a new one.
void StationRecordsResume();

// The results recorded since the station started, per state in the order first recorded, and a
// number that changes with every result. Any thread.
struct StateTally {
    QString state;
    qint64 passed = 0;
    qint64 failed = 0;
};
struct ShiftTally {
    QVector<StateTally> states;
    quint64 generation = 0;
};
ShiftTally StationShiftTally();
// Starts the tally again (tests build several stations in one process).
void ResetStationShiftTally();

// The range a configuration hands numbers out of, as the ledger keys it.
QString SerialRangeKey(const PRODUCTIONCONFIG& config);

// What the serial ledger says of a number from the configuration's range.
enum class LedgerAnswer {
    Given,        // reserved for this station (or the ledger is off: the configuration decides)
    Taken,        // issued before, by any station: skip it, it is never handed out
    Unavailable,  // the ledger could not be asked in time: hand nothing out
};

// Asks the station's serial ledger for serial, taken from config's range for the disk on port.
// With the ledger off (no PostgreSQL connection and no local ledger set) always Given. Taken is
// logged for the port with the station that holds the number; Unavailable is logged and raised as
// the station notice "ledger.unavailable" (cleared again by the next number given). Bounded in
// time (a few seconds), but it may wait on the database: never call it on the window thread.
LedgerAnswer StationLedgerReserve(int port, const PRODUCTIONCONFIG& config, const QString& serial);
// A thread that asked the ledger and ends gives its connection back.
void StationLedgerDone();
