#include "records/records_settings.h"

#include <QSysInfo>

#include "util/platform.h"
#include "util/tool.h"

QString RecordsSettings::describe() const
{
    if (postgres())
        return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(pgUser, pgHost).arg(pgPort).arg(pgDatabase);
    return QStringLiteral("SQLite %1").arg(sqliteFile);
}

bool RecordsSettings::operator==(const RecordsSettings& o) const
{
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
    if (s.station.isEmpty())
        s.station = QSysInfo::machineHostName();
    const QString folder = logFolder.isEmpty() ? QStringLiteral(".") : logFolder;
    s.sqliteFile = folder + QLatin1Char('/') + QLatin1String(RecordsDbFileName);
    s.journalFile = folder + QLatin1Char('/') + QLatin1String(RecordsJournalFileName);
    s.fallbackJournalFile = Platform::programFolder() + QLatin1Char('/') + QLatin1String(RecordsFallbackFolderName)
                            + QLatin1Char('/') + QLatin1String(RecordsJournalFileName);
    s.pgHost = Reg_ReadItem(RegKey, RecordsReg::PgHost, QString()).trimmed();
    s.pgPort = Reg_ReadItem(RegKey, RecordsReg::PgPort, 5432);
    const QString database = Reg_ReadItem(RegKey, RecordsReg::PgDatabase, QString()).trimmed();
    if (!database.isEmpty())
        s.pgDatabase = database;
    const QString user = Reg_ReadItem(RegKey, RecordsReg::PgUser, QString()).trimmed();
    if (!user.isEmpty())
        s.pgUser = user;
    s.pgPasswordFile = Reg_ReadItem(RegKey, RecordsReg::PgPasswordFile, QString()).trimmed();
    s.localLedger = Reg_ReadItem(RegKey, RecordsReg::LocalLedger, 0) == 1;
    return s;
}

QString ReadPasswordFile(const QString& path, QString* error)
{
    // Only a file of the station's own user that nobody else may read: a file another user owns
    // could be changed to hand the station a password of theirs, or read by them.
    QByteArray content;
    QString why;
    if (!Platform::readPrivateFile(path, 64 * 1024, &content, &why)) {
        *error = QStringLiteral("password file not used: %1").arg(why);
        return QString();
    }
    QByteArray line = content.left(content.indexOf('\n') < 0 ? content.size() : content.indexOf('\n'));
    while (line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    content.fill('\0');
    line.fill('\0');
    return password;
}
