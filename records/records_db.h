// One connection to the records database (SQLite or PostgreSQL, one schema for both). A connection
// belongs to the thread that opened it; every statement binds its values.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class QThread;

#include "records/records_settings.h"
#include "records/run_record.h"

// What the ledger answered for one serial number.
struct SerialReservation {
    enum Outcome { Reserved, Refused, Failed };
    Outcome outcome = Failed;
    QString issuer;    // Refused: the station that issued the number
    QString issuedAt;  // Refused: when
    QString error;     // Failed: why (the database could not be asked)
    bool ok() const { return outcome == Reserved; }
};

// One row of a yield table: the grouping keys, runs and passes.
struct YieldRow {
    QStringList keys;
    qint64 total = 0;
    qint64 passed = 0;
    double yieldPercent() const { return total ? 100.0 * double(passed) / double(total) : 0.0; }
};

// The dimensions a yield may be grouped by, with their column headings.
QStringList YieldDimensions();                         // "day", "config", "nand", "code", ...
QString YieldDimensionHeading(const QString& dimension);  // "Day", "Configuration", ...

class RecordsDb {
public:
    // The ledger's SQLite connections commit without waiting for the disk: after a power cut the
    // station's own configuration file, written back after each reservation, is ahead of the
    // ledger, so no number comes round again. Records are always committed to the disk, since the
    // journal forgets them once they are in. A Reader only reads: the SQLite file is opened
    // read-only (never created), a PostgreSQL session is read-only, and the schema is left alone.
    enum class Use { Records, Ledger, Reader };
    explicit RecordsDb(const RecordsSettings& settings, Use use = Use::Records);
    ~RecordsDb();
    RecordsDb(const RecordsDb&) = delete;
    RecordsDb& operator=(const RecordsDb&) = delete;

    // Opens the connection and makes the schema. The error never holds the password.
    bool open(QString* error);
    bool isOpen() const;
    // Whether the server's connection is gone (a statement failed for that, not for its own sake).
    bool connectionLost() const;
    void close();

    // Inserts the records in one transaction; records already there (same id) are left as they are.
    bool insert(const QVector<RunRecord>& records, QString* error);

    // Reserves serial for station in one transaction, under the range's row lock. A lock held
    // elsewhere, or a server that does not answer, fails the reservation within seconds.
    SerialReservation reserve(const QString& rangeKey, const QString& serial, const QString& station);

    // Every record of a serial number, oldest first.
    bool history(const QString& serial, QVector<RunRecord>* records, QString* error);
    // Runs and passes grouped by dimensions (YieldDimensions), for the days from..to ("yyyy-MM-dd",
    // empty = open end). A "code" key is "0x%04X" and the code's text from the records; without
    // codeTexts just "0x%04X", in one statement whatever the number of codes.
    bool yield(const QStringList& dimensions, const QString& from, const QString& to, QVector<YieldRow>* rows,
               QString* error, bool codeTexts = true);
    // The newest records, newest first, at most limit of them.
    bool latest(int limit, QVector<RunRecord>* records, QString* error);
    // Every record of the days from..to, oldest first, one call each.
    bool forEach(const QString& from, const QString& to, const std::function<void(const RunRecord&)>& each,
                 QString* error);

    QSqlDatabase database() const;

private:
    struct Prepared;
    bool exec(const QString& sql, QString* error);
    bool rollback();
    // Brings a database made by an older station up to the current columns.
    bool addMissingColumns(QString* error);

    RecordsSettings settings;
    Use use;
    QString connectionName;
    // The columns a record is read from: a reader of a database an older station made reads the
    // columns it lacks as empty.
    QString selectColumns;
    QThread* owner = nullptr;
    std::unique_ptr<Prepared> prepared;
    bool unanswered = false;  // the server let a statement's deadline pass
};
