// The serial ledger: before a station hands out a serial number it reserves it here, in one
// transaction against a table of issued numbers with a uniqueness constraint. With PostgreSQL the
// guarantee holds for the whole line; with the station's SQLite file, for the station.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "records/records_db.h"
#include "records/records_settings.h"

class SerialLedger {
public:
    // The station's ledger, following the registry store and the loaded configuration's log folder.
    static SerialLedger& station();

    SerialLedger();
    explicit SerialLedger(const RecordsSettings& settings);
    ~SerialLedger();
    SerialLedger(const SerialLedger&) = delete;
    SerialLedger& operator=(const SerialLedger&) = delete;

    void configure(const RecordsSettings& settings);

    // Reserves serial in the range rangeKey for this station. Any thread may call it; each thread
    // keeps its own connection. A number issued before, anywhere, is Refused with its issuer; a
    // ledger that cannot be asked gives Failed (the caller must not hand the number out).
    SerialReservation reserve(const QString& rangeKey, const QString& serial);

    // The log line for an answer that is not Reserved.
    static QString refusalLogText(const QString& serial, const SerialReservation& answer);

    RecordsSettings settings() const;
    // Whether the settings ask for reservations (PostgreSQL, or the local ledger switched on).
    bool active();

    // Ends every thread's connection (the next reservation connects again).
    void closeConnections();
    // Ends the calling thread's connection: a thread that ends must not leave one behind.
    void closeThisThread();

private:
    void followRegistry();  // with mutex held
    RecordsDb* connectionForThisThread(RecordsSettings* s);

    mutable std::mutex mutex;
    RecordsSettings current;
    bool explicitSettings = false;
    QString followedLogFolder;
    bool followed = false;
    int generation = 0;
    struct Connection {
        int generation = 0;
        std::unique_ptr<RecordsDb> db;
    };
    std::map<std::thread::id, Connection> connections;
    static constexpr int RetryAfterMs = 5000;
    QElapsedTimer unreachableSince;
    QString unreachableError;
};
