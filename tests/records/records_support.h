// Shared pieces of the records tests: a temporary station log folder, SQLite and PostgreSQL
// settings, counting what a database holds, and the recording child process.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "pg_server.h"
#include "records/records_db.h"
#include "records/records_settings.h"
#include "records/run_record.h"

enum class Backend { SQLite, PostgreSQL };

inline const char* backendName(Backend b)
{
    return b == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Settings for one station on the backend; skips the test when PostgreSQL is not installed.
#define RECORDS_SETTINGS_OR_SKIP(backend, folder, station, out)                                              \
    do {                                                                                                     \
        if ((backend) == Backend::PostgreSQL) {                                                              \
            if (!PgServer::whyAbsent().isEmpty())                                                            \
                GTEST_SKIP() << PgServer::whyAbsent().toStdString();                                         \
            PgServer* pg = PgServer::shared();                                                               \
            ASSERT_TRUE(pg && pg->running()) << (pg ? pg->lastError().toStdString() : std::string());        \
        }                                                                                                    \
        out = stationSettings(backend, folder, station);                                                     \
    } while (0)

// A station whose log folder is folder; PostgreSQL settings get a fresh database per call with the
// same folder name so that two stations of one test share it.
RecordsSettings stationSettings(Backend backend, const QString& folder, const QString& station);
// Another station on the same database as s, with its own journal.
RecordsSettings otherStation(const RecordsSettings& s, const QString& folder, const QString& station);

// A record of a finished run with the given serial and result.
RunRecord sampleRecord(const QString& serial, int resultCode = 0, const QString& config = QStringLiteral("Demo_Corvin.ini"),
                       const QString& nand = QStringLiteral("TSB_BICS4"));

// Reads the database of s through its own connection.
struct DbReader {
    explicit DbReader(const RecordsSettings& s);
    qint64 count(const QString& sql, const QVariantList& values = {});
    QStringList column(const QString& sql);
    RecordsDb db;
    bool ok = false;
};

// The child process of the kill test: records disks one after another until it is killed.
int RecordingChildMain(int argc, char** argv);
