// Where the station's run records and serial ledger live: an SQLite file in the log folder with no
// set-up, or a PostgreSQL server shared by the line when the registry store names one.
#pragma once

#include <QString>
#include <QStringList>

// Registry store values (section SOFTWARE\Zentrova) that select and describe the database.
namespace RecordsReg {
constexpr const char* Station = "records_station";             // sz: station name (default: host name)
constexpr const char* PgHost = "records_pg_host";              // sz: set = PostgreSQL
constexpr const char* PgPort = "records_pg_port";              // dword: default 5432
constexpr const char* PgDatabase = "records_pg_database";      // sz: default "zentrova"
constexpr const char* PgUser = "records_pg_user";              // sz: default "zentrova"
constexpr const char* PgPasswordFile = "records_pg_password_file";  // sz: file holding the password
constexpr const char* LocalLedger = "records_serial_ledger";   // dword: 1 = ledger in SQLite without PostgreSQL
}  // namespace RecordsReg

constexpr const char* RecordsDbFileName = "Zentrova_Records.db";
constexpr const char* RecordsJournalFileName = "Zentrova_Records.journal";
constexpr const char* RecordsFallbackFolderName = "Zentrova_Records";  // in the program folder

struct RecordsSettings {
    QString station;
    QString sqliteFile;   // the database when no PostgreSQL host is set
    QString journalFile;  // records wait here until the database has them
    // Records wait here, in the station's own folder, while journalFile cannot be written; they
    // move to journalFile once it can. Empty: no such journal.
    QString fallbackJournalFile;
    QString pgHost;
    int pgPort = 5432;
    QString pgDatabase = QStringLiteral("zentrova");
    QString pgUser = QStringLiteral("zentrova");
    QString pgPasswordFile;  // empty: libpq's own means (~/.pgpass, PGPASSFILE) or no password
    int connectTimeoutSeconds = 3;
    bool localLedger = false;  // the SQLite ledger for a station without PostgreSQL

    bool postgres() const { return !pgHost.isEmpty(); }
    // Whether serial numbers are reserved before they are handed out.
    bool ledgerActive() const { return postgres() || localLedger; }
    // For logs and the records tool: never holds the password.
    QString describe() const;
    bool operator==(const RecordsSettings& o) const;
    bool operator!=(const RecordsSettings& o) const { return !(*this == o); }
};

// The station's settings: the registry store's values, the SQLite file and the journal in logFolder,
// the fallback journal in the program folder.
RecordsSettings RecordsSettingsFromRegistry(const QString& logFolder);

// The SQLite records files in the log folders of the station folder's configurations, newest first.
// The station folder becomes the program folder (its Resource folder is the one used).
QStringList StationRecordsFiles(const QString& stationFolder);

// The database a reading tool uses: the SQLite file dbFile when given (it must exist), else the
// registry store's PostgreSQL connection, else the newest file of StationRecordsFiles(stationFolder).
bool ReaderRecordsSettings(const QString& dbFile, const QString& stationFolder, RecordsSettings* settings,
                           QString* error);

// The password from the named file's first line. A file that others may read is not used (as libpq
// treats ~/.pgpass); *error says why when nothing is returned.
QString ReadPasswordFile(const QString& path, QString* error);
