/*
 * Builds the station's records settings from the registry store, describes them for logs without
 * the password, and picks the database a reading tool opens. ReaderRecordsSettings starts from the
 * registry values and then lets a given file override them, keeps a registry PostgreSQL host when
 * one is set, and otherwise searches the station folder's configurations through
 * StationRecordsFiles. ReadPasswordFile takes the first line of a private file and wipes its own
 * buffers afterwards.
 */
#include "records/records_settings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "util/platform.h"
#include "util/station_layout.h"
#include "util/tool.h"

QString RecordsSettings::describe() const
{
    // The text names user, host, port and database only, for example "PostgreSQL
    // line@db1:5432/records"; no field that could hold the password is formatted.
    if (postgres())
        return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(pgUser, pgHost).arg(pgPort).arg(pgDatabase);
    return QStringLiteral("SQLite %1").arg(sqliteFile);
}

bool RecordsSettings::operator==(const RecordsSettings& o) const
{
    // Every field takes part, the connect timeout included, so a change to any of them makes the
    // settings differ and RunRecords::configure restart its sender.
    return station == o.station && sqliteFile == o.sqliteFile && journalFile == o.journalFile
           && fallbackJournalFile == o.fallbackJournalFile
           && pgHost == o.pgHost && pgPort == o.pgPort && pgDatabase == o.pgDatabase && pgUser == o.pgUser
           && pgPasswordFile == o.pgPasswordFile && connectTimeoutSeconds == o.connectTimeoutSeconds
           && localLedger == o.localLedger;
}

RecordsSettings RecordsSettingsFromRegistry(const QString& logFolder)
{
    RecordsSettings s;
    s.station = Reg_ReadItem(RegKey, RecordsReg::Station, QString()).trimmed();
    // The name is trimmed first, so a value of only spaces also falls back to the host name.
    if (s.station.isEmpty())
        s.station = QSysInfo::machineHostName();
    // ReaderRecordsSettings passes an empty folder, so its file paths point into the current
    // directory until it overrides them.
    const QString folder = logFolder.isEmpty() ? QStringLiteral(".") : logFolder;
    s.sqliteFile = folder + QLatin1Char('/') + QLatin1String(RecordsDbFileName);
    s.journalFile = folder + QLatin1Char('/') + QLatin1String(RecordsJournalFileName);
    // The fallback journal depends only on the program folder, so it stays writable when the log
    // folder is not.
    s.fallbackJournalFile = Platform::programFolder() + QLatin1Char('/') + QLatin1String(RecordsFallbackFolderName)
                            + QLatin1Char('/') + QLatin1String(RecordsJournalFileName);
    s.pgHost = Reg_ReadItem(RegKey, RecordsReg::PgHost, QString()).trimmed();
    s.pgPort = Reg_ReadItem(RegKey, RecordsReg::PgPort, 5432);
    const QString database = Reg_ReadItem(RegKey, RecordsReg::PgDatabase, QString()).trimmed();
    // An empty database or user name keeps the struct's defaults instead of clearing them.
    if (!database.isEmpty())
        s.pgDatabase = database;
    const QString user = Reg_ReadItem(RegKey, RecordsReg::PgUser, QString()).trimmed();
    if (!user.isEmpty())
        s.pgUser = user;
    s.pgPasswordFile = Reg_ReadItem(RegKey, RecordsReg::PgPasswordFile, QString()).trimmed();
    // Only the value 1 turns the local ledger on; 0, 2 or a missing value leave it off.
    s.localLedger = Reg_ReadItem(RegKey, RecordsReg::LocalLedger, 0) == 1;
    return s;
}

QStringList StationRecordsFiles(const QString& stationFolder)
{
    // This sets the program folder for the whole process, not only for this search.
    Platform::setProgramFolder(stationFolder);
    QStringList found;
    QDateTime newest;
    // Either edition's configurations: the lite edition's are ".inx" files.
    const QStringList configurations = Platform::listFiles(stationFolder, QStringLiteral("*.ini")) +
                                       Platform::listFiles(stationFolder, QStringLiteral("*.inx"));
    for (const QString& name : configurations) {
        const QString file = stationFolder + QLatin1Char('/') + name;
        const QString setting = Ini_ReadString(QStringLiteral("ProductionConfig"), QStringLiteral("log_folder"),
                                               QStringLiteral("\x01"), file);
        // A configuration without a log_folder key returns the marker passed as the default and is
        // skipped.
        if (setting == QLatin1String("\x01"))
            continue;  // not a production configuration
        const QString db = InitLogPath(setting) + QLatin1Char('/') + QLatin1String(RecordsDbFileName);
        const QFileInfo info(db);
        // Paths are compared after making them absolute, so two configurations sharing one log
        // folder count that file once.
        if (!info.isFile() || found.contains(info.absoluteFilePath()))
            continue;
        // Only the head is kept newest: modification times 10:00, 12:00, 11:00 give 10 first, then
        // 12 prepended, then 11 appended, so the list is [12:00, 10:00, 11:00].
        if (found.isEmpty() || info.lastModified() > newest) {
            found.prepend(info.absoluteFilePath());
            newest = info.lastModified();
        } else {
            found.append(info.absoluteFilePath());
        }
    }
    return found;
}

bool ReaderRecordsSettings(const QString& dbFile, const QString& stationFolder, RecordsSettings* settings,
                           QString* error)
{
    *settings = RecordsSettingsFromRegistry(QString());
    if (!dbFile.isEmpty()) {
        // Clearing the host forces SQLite even when the registry names a PostgreSQL server.
        settings->pgHost.clear();
        settings->sqliteFile = dbFile;
        // A reader never creates a database, so a missing file is an error rather than an empty
        // store.
        if (!QFileInfo(dbFile).isFile()) {
            *error = QStringLiteral("%1: no such file").arg(dbFile);
            return false;
        }
        return true;
    }
    // A registry PostgreSQL connection wins over searching the station folder for SQLite files.
    if (settings->postgres())
        return true;
    // An installed station folder keeps its configurations in its data folder.
    const StationLayout layout = StationLayout::of(stationFolder);
    layout.apply();
    const QStringList found = StationRecordsFiles(layout.programFolder);
    if (found.isEmpty()) {
        *error = QStringLiteral("no records database in the log folders of %1 (give --db FILE)").arg(layout.programFolder);
        return false;
    }
    // The first entry is the one with the newest modification time.
    settings->sqliteFile = found.first();
    return true;
}

QString ReadPasswordFile(const QString& path, QString* error)
{
    // Only a file of the station's own user that nobody else may read: a file another user owns
    // could be changed to hand the station a password of theirs, or read by them.
    QByteArray content;
    QString why;
    // At most 64 KiB is read; the reason a file is refused comes from readPrivateFile.
    if (!Platform::readPrivateFile(path, 64 * 1024, &content, &why)) {
        *error = QStringLiteral("password file not used: %1").arg(why);
        return QString();
    }
    // Content without a line break is taken whole. For "secret\r\nmore", the first line is
    // "secret\r", and the loop below chops it to "secret".
    QByteArray line = content.left(content.indexOf('\n') < 0 ? content.size() : content.indexOf('\n'));
    while (line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    // The byte buffers are overwritten once the QString is built; the returned string still holds
    // the password.
    content.fill('\0');
    line.fill('\0');
    return password;
}
