#include "records/records_db.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <libpq-fe.h>
#include <mutex>

#include "util/platform.h"

namespace {

const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS run_records ("
    " record_id TEXT PRIMARY KEY, station TEXT NOT NULL, config_file TEXT NOT NULL,"
    " work_order TEXT NOT NULL, state TEXT NOT NULL, port INTEGER NOT NULL, port_id INTEGER NOT NULL,"
    " serial TEXT NOT NULL, eui64 TEXT NOT NULL, model TEXT NOT NULL, fw_version TEXT NOT NULL,"
    " fw_images TEXT NOT NULL, nand_type TEXT NOT NULL, result_code INTEGER NOT NULL,"
    " result_text TEXT NOT NULL, started_at TEXT NOT NULL, ended_at TEXT NOT NULL,"
    " elapsed_s BIGINT NOT NULL, barcode TEXT NOT NULL, day TEXT NOT NULL,"
    " target_model TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX IF NOT EXISTS run_records_serial ON run_records (serial)",
    // Covers the usual yield (by day, configuration and NAND type) without reading the records.
    "CREATE INDEX IF NOT EXISTS run_records_yield ON run_records (day, config_file, nand_type, result_code)",
    "CREATE INDEX IF NOT EXISTS run_records_code ON run_records (result_code)",
    // The line dashboard's panels: a day's yields by state, station and configuration, and the
    // hours of the last day, without reading the records; and the latest runs.
    "CREATE INDEX IF NOT EXISTS run_records_line ON run_records (day, state, station, config_file, result_code, ended_at)",
    "CREATE INDEX IF NOT EXISTS run_records_ended ON run_records (ended_at)",
    "CREATE TABLE IF NOT EXISTS serial_ranges ("
    " range_key TEXT PRIMARY KEY, last_serial TEXT NOT NULL, issued BIGINT NOT NULL, updated_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS issued_serials ("
    " serial TEXT PRIMARY KEY, range_key TEXT NOT NULL, station TEXT NOT NULL, issued_at TEXT NOT NULL)",
};

// Columns added after the first schema, with their definitions: a database made before them gains
// them when a station or the tool opens it (old rows read as empty), and an older station still
// inserts, since it names its columns and the new ones have defaults.
struct AddedColumn {
    const char* name;
    const char* definition;
};
const AddedColumn AddedColumns[] = {
    {"target_model", "TEXT NOT NULL DEFAULT ''"},
};

const char* const RecordColumns =
    "record_id, station, config_file, work_order, state, port, port_id, serial, eui64, model, fw_version,"
    " fw_images, nand_type, result_code, result_text, started_at, ended_at, elapsed_s, barcode, target_model";

// Dimension name, column, heading. Only these names ever reach an SQL text.
struct Dimension {
    const char* name;
    const char* column;
    const char* heading;
};
const Dimension Dimensions[] = {
    {"day", "day", "Day"},
    {"config", "config_file", "Configuration"},
    {"nand", "nand_type", "NAND Type"},
    {"code", "result_code", "Error Code"},
    {"state", "state", "State"},
    {"station", "station", "Station"},
    {"model", "model", "Model"},
    {"target", "target_model", "Target Model"},
    // The hour the run ended, in the station's local time ("yyyy-MM-ddTHH").
    {"hour", "substr(ended_at, 1, 13)", "Hour"},
};

const Dimension* findDimension(const QString& name)
{
    for (const Dimension& d : Dimensions)
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

// A null QString binds as SQL NULL; the schema wants texts.
QVariant text(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

QString errorText(const QSqlError& e)
{
    return e.text().trimmed();
}

QString now()
{
    return RecordTimeText(QDateTime::currentDateTime());
}

// How long a statement may wait for a lock, and run, on the server.
constexpr int LockTimeoutMs = 3000;
constexpr int StatementTimeoutMs = 5000;
// How long the client waits for any answer of the server before it gives the connection up: a
// stopped server enforces no time-out of its own, and its kernel keeps the connection alive.
constexpr int AnswerDeadlineMs = 6000;

PGconn* pgConnection(const QSqlDatabase& db)
{
    const QVariant handle = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(handle.data());
}

int pgSocket(const QSqlDatabase& db)
{
    PGconn* conn = pgConnection(db);
    return conn ? PQsocket(conn) : -1;
}

RunRecord recordFromQuery(const QSqlQuery& q)
{
    RunRecord r;
    r.recordId = q.value(0).toString();
    r.station = q.value(1).toString();
    r.configFile = q.value(2).toString();
    r.workOrder = q.value(3).toString();
    r.state = q.value(4).toString();
    r.port = q.value(5).toInt();
    r.portId = q.value(6).toInt();
    r.serial = q.value(7).toString();
    r.eui64 = q.value(8).toString();
    r.model = q.value(9).toString();
    r.fwVersion = q.value(10).toString();
    const QString images = q.value(11).toString();
    r.fwImages = images.isEmpty() ? QStringList() : images.split(QLatin1Char(';'));
    r.nandType = q.value(12).toString();
    r.resultCode = q.value(13).toInt();
    r.resultText = q.value(14).toString();
    r.startedAt = RecordTimeFromText(q.value(15).toString());
    r.endedAt = RecordTimeFromText(q.value(16).toString());
    r.elapsedSeconds = q.value(17).toLongLong();
    r.barcode = q.value(18).toString();
    r.targetModel = q.value(19).toString();
    return r;
}

// Adds "WHERE day >= ? AND day <= ?" for the given ends and returns their values in order.
QString dayFilter(const QString& from, const QString& to, QVariantList* values)
{
    QStringList parts;
    if (!from.isEmpty()) {
        parts << QStringLiteral("day >= ?");
        *values << from;
    }
    if (!to.isEmpty()) {
        parts << QStringLiteral("day <= ?");
        *values << to;
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

}  // namespace

QStringList YieldDimensions()
{
    QStringList names;
    for (const Dimension& d : Dimensions)
        names << QLatin1String(d.name);
    return names;
}

QString YieldDimensionHeading(const QString& dimension)
{
    const Dimension* d = findDimension(dimension);
    return d ? QLatin1String(d->heading) : dimension;
}

// Statements prepared once per connection (the serial reservation runs them thousands of times).
struct RecordsDb::Prepared {
    explicit Prepared(const QSqlDatabase& db) : insertRecord(db), lockRange(db), issue(db), issuer(db), advance(db) {}
    QSqlQuery insertRecord, lockRange, issue, issuer, advance;
    bool ready = false;
};

RecordsDb::RecordsDb(const RecordsSettings& s, Use u) : settings(s), use(u)
{
    static std::atomic<int> counter{0};
    connectionName = QStringLiteral("zentrova_records_%1").arg(++counter);
    selectColumns = QLatin1String(RecordColumns);
}

RecordsDb::~RecordsDb()
{
    close();
}

QSqlDatabase RecordsDb::database() const
{
    return QSqlDatabase::database(connectionName, false);
}

bool RecordsDb::connectionLost() const
{
    PGconn* conn = pgConnection(database());
    return !unanswered && conn && PQstatus(conn) == CONNECTION_BAD;
}

bool RecordsDb::isOpen() const
{
    // A connection serves only the thread that opened it.
    return owner == QThread::currentThread() && QSqlDatabase::contains(connectionName) && database().isOpen();
}

void RecordsDb::close()
{
    prepared.reset();
    owner = nullptr;
    // Removing the last handle closes the connection, from whichever thread ends it.
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
}

bool RecordsDb::exec(const QString& sql, QString* error)
{
    QSqlQuery q(database());
    if (q.exec(sql))
        return true;
    if (error)
        *error = errorText(q.lastError());
    return false;
}

bool RecordsDb::addMissingColumns(QString* error)
{
    // Looked at first, so that a reader without the right to alter the table (the records tool
    // under another database user) still opens a database that is up to date.
    const QSqlRecord columns = database().record(QStringLiteral("run_records"));
    for (const AddedColumn& c : AddedColumns)
        if (!columns.contains(QLatin1String(c.name))
            && !exec(QStringLiteral("ALTER TABLE run_records ADD COLUMN %1 %2")
                         .arg(QLatin1String(c.name), QLatin1String(c.definition)),
                     error))
            return false;
    return true;
}

bool RecordsDb::rollback()
{
    return exec(QStringLiteral("ROLLBACK"), nullptr);
}

bool RecordsDb::open(QString* error)
{
    close();
    unanswered = false;
    const bool reader = use == Use::Reader;
    if (settings.postgres()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(settings.pgHost);
        db.setPort(settings.pgPort);
        db.setDatabaseName(settings.pgDatabase);
        db.setUserName(settings.pgUser);
        if (!settings.pgPasswordFile.isEmpty()) {
            QString why;
            const QString password = ReadPasswordFile(settings.pgPasswordFile, &why);
            if (!why.isEmpty()) {
                *error = why;
                close();
                return false;
            }
            db.setPassword(password);
        }
        // A server that vanishes mid-statement is noticed within seconds, not after TCP's minutes;
        // a row lock another connection holds, or a statement the server does not finish, ends
        // the statement with an error within seconds (the ledger then refuses the number).
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives_idle=5;keepalives_interval=2;"
                                            "keepalives_count=2;application_name=%2;options='-c client_min_messages=warning%3'")
                                 .arg(settings.connectTimeoutSeconds)
                                 .arg(reader ? QStringLiteral("zentrova-reader") : QStringLiteral("zentrova"),
                                      (reader ? QStringLiteral(" -c default_transaction_read_only=on") : QString())
                                          + QStringLiteral(" -c lock_timeout=%1 -c statement_timeout=%2")
                                                .arg(LockTimeoutMs)
                                                .arg(StatementTimeoutMs)));
    } else {
        // The file lives in the log folder, which other users may share: SQLite follows links, so
        // none may stand in the place of the database or its companions.
        if (!reader) {
            QString why;
            if (!Platform::makeFoldersBelow(QFileInfo(settings.sqliteFile).absolutePath(), QString(), &why)) {
                *error = why;
                return false;
            }
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                Platform::dropLink(settings.sqliteFile + QLatin1String(suffix));
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(settings.sqliteFile);
        // A reader never creates the file and waits less: a page that waits half a minute is
        // broken. The ledger's reservation must answer within seconds; a record may wait longer.
        db.setConnectOptions(reader ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(use == Use::Ledger ? LockTimeoutMs : 30000));
    }
    QSqlDatabase db = database();
    if (!db.isValid()) {
        *error = QStringLiteral("the Qt SQL driver for %1 is not installed")
                     .arg(settings.postgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
        db = QSqlDatabase();  // the last handle goes with the connection (else Qt warns it is in use)
        close();
        return false;
    }
    if (!db.open()) {
        *error = errorText(db.lastError());
        db = QSqlDatabase();
        close();
        return false;
    }
    selectColumns = QLatin1String(RecordColumns);
    if (reader) {
        const QSqlRecord columns = db.record(QStringLiteral("run_records"));
        for (const AddedColumn& c : AddedColumns)
            if (!columns.contains(QLatin1String(c.name)))
                selectColumns.replace(QStringLiteral(", ") + QLatin1String(c.name),
                                      QStringLiteral(", '' AS ") + QLatin1String(c.name));
        owner = QThread::currentThread();
        return true;
    }
    const Platform::SocketDeadline deadline(pgSocket(db), AnswerDeadlineMs);
    bool ok = true;
    if (!settings.postgres()) {
        // WAL lets the records tool read while the station writes.
        ok = exec(QStringLiteral("PRAGMA journal_mode=WAL"), error)
             && exec(use == Use::Ledger ? QStringLiteral("PRAGMA synchronous=NORMAL")
                                        : QStringLiteral("PRAGMA synchronous=FULL"),
                     error);
        ok = ok && exec(QStringLiteral("BEGIN IMMEDIATE"), error);
    } else {
        // Stations starting together would race on CREATE ... IF NOT EXISTS; one at a time.
        ok = exec(QStringLiteral("BEGIN"), error)
             && exec(QStringLiteral("SELECT pg_advisory_xact_lock(7310214)"), error);
    }
    for (const char* statement : Schema)
        ok = ok && exec(QLatin1String(statement), error);
    ok = ok && addMissingColumns(error);
    ok = ok && exec(QStringLiteral("COMMIT"), error);
    if (!ok) {
        rollback();
        db = QSqlDatabase();
        close();
        return false;
    }
    owner = QThread::currentThread();
    prepared = std::make_unique<Prepared>(db);
    prepared->ready =
        prepared->insertRecord.prepare(QStringLiteral("INSERT INTO run_records (%1, day) VALUES "
                                                      "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                                      "ON CONFLICT (record_id) DO NOTHING")
                                           .arg(QLatin1String(RecordColumns)))
        && prepared->lockRange.prepare(QStringLiteral(
            "INSERT INTO serial_ranges (range_key, last_serial, issued, updated_at) VALUES (?, '', 0, ?) "
            "ON CONFLICT (range_key) DO UPDATE SET updated_at = excluded.updated_at"))
        && prepared->issue.prepare(QStringLiteral("INSERT INTO issued_serials (serial, range_key, station, issued_at) "
                                                  "VALUES (?, ?, ?, ?) ON CONFLICT (serial) DO NOTHING"))
        && prepared->issuer.prepare(QStringLiteral("SELECT station, issued_at FROM issued_serials WHERE serial = ?"))
        && prepared->advance.prepare(QStringLiteral(
            "UPDATE serial_ranges SET last_serial = ?, issued = issued + 1, updated_at = ? WHERE range_key = ?"));
    if (!prepared->ready) {
        *error = QStringLiteral("statements could not be prepared");
        db = QSqlDatabase();
        close();
        return false;
    }
    return true;
}

bool RecordsDb::insert(const QVector<RunRecord>& records, QString* error)
{
    if (!isOpen() || !prepared) {
        *error = use == Use::Reader ? QStringLiteral("read-only connection") : QStringLiteral("not connected");
        return false;
    }
    const Platform::SocketDeadline deadline(pgSocket(database()), AnswerDeadlineMs);
    if (!exec(settings.postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    QSqlQuery& q = prepared->insertRecord;
    for (const RunRecord& r : records) {
        const QVariant values[] = {text(r.recordId), text(r.station), text(r.configFile), text(r.workOrder),
                                   text(r.state), r.port, r.portId, text(r.serial), text(r.eui64), text(r.model),
                                   text(r.fwVersion), text(r.fwImages.join(QLatin1Char(';'))), text(r.nandType),
                                   r.resultCode, text(r.resultText), text(RecordTimeText(r.startedAt)),
                                   text(RecordTimeText(r.endedAt)), r.elapsedSeconds, text(r.barcode),
                                   text(r.targetModel), text(r.day())};
        for (int i = 0; i < int(std::size(values)); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec()) {
            *error = errorText(q.lastError());
            rollback();
            return false;
        }
    }
    if (!exec(QStringLiteral("COMMIT"), error)) {
        rollback();
        return false;
    }
    return true;
}

SerialReservation RecordsDb::reserve(const QString& rangeKey, const QString& serial, const QString& station)
{
    SerialReservation result;
    if (!isOpen() || !prepared) {
        result.error = use == Use::Reader ? QStringLiteral("read-only connection") : QStringLiteral("not connected");
        return result;
    }
    // SQLite's own lock waits by sleeping; the station's threads queue on a mutex instead.
    static std::mutex sqliteReservations;
    std::unique_lock<std::mutex> queue(sqliteReservations, std::defer_lock);
    if (!settings.postgres())
        queue.lock();
    const Platform::SocketDeadline deadline(pgSocket(database()), AnswerDeadlineMs);
    // The range row is taken first by every reservation, so they queue on one lock and never deadlock.
    if (!exec(settings.postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), &result.error)) {
        unanswered = deadline.expired();
        return result;
    }
    const QString stamp = now();
    auto fail = [&](const QSqlQuery& q) {
        result.outcome = SerialReservation::Failed;
        result.error = errorText(q.lastError());
        if (deadline.expired()) {
            unanswered = true;
            result.error = QStringLiteral("the server did not answer within %1 s").arg(AnswerDeadlineMs / 1000);
        }
        rollback();
        return result;
    };
    QSqlQuery& lock = prepared->lockRange;
    lock.bindValue(0, text(rangeKey));
    lock.bindValue(1, stamp);
    if (!lock.exec())
        return fail(lock);
    QSqlQuery& issue = prepared->issue;
    issue.bindValue(0, text(serial));
    issue.bindValue(1, text(rangeKey));
    issue.bindValue(2, text(station));
    issue.bindValue(3, stamp);
    if (!issue.exec())
        return fail(issue);
    if (issue.numRowsAffected() != 1) {
        QSqlQuery& issuer = prepared->issuer;
        issuer.bindValue(0, text(serial));
        if (!issuer.exec())
            return fail(issuer);
        if (issuer.next()) {
            result.issuer = issuer.value(0).toString();
            result.issuedAt = issuer.value(1).toString();
        }
        issuer.finish();
        rollback();
        result.outcome = SerialReservation::Refused;
        return result;
    }
    QSqlQuery& advance = prepared->advance;
    advance.bindValue(0, text(serial));
    advance.bindValue(1, stamp);
    advance.bindValue(2, text(rangeKey));
    if (!advance.exec())
        return fail(advance);
    if (!exec(QStringLiteral("COMMIT"), &result.error)) {
        unanswered = deadline.expired();
        rollback();
        return result;
    }
    result.outcome = SerialReservation::Reserved;
    return result;
}

bool RecordsDb::history(const QString& serial, QVector<RunRecord>* records, QString* error)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM run_records WHERE serial = ? ORDER BY ended_at, record_id").arg(selectColumns));
    q.addBindValue(text(serial));
    if (!q.exec()) {
        *error = errorText(q.lastError());
        return false;
    }
    while (q.next())
        records->append(recordFromQuery(q));
    return true;
}

bool RecordsDb::yield(const QStringList& dimensions, const QString& from, const QString& to,
                      QVector<YieldRow>* rows, QString* error, bool codeTexts)
{
    QStringList columns;
    for (const QString& name : dimensions) {
        const Dimension* d = findDimension(name);
        if (!d) {
            *error = QStringLiteral("unknown grouping \"%1\" (one of %2)")
                         .arg(name, YieldDimensions().join(QStringLiteral(", ")));
            return false;
        }
        columns << QLatin1String(d->column);
    }
    const bool byCode = codeTexts && dimensions.contains(QStringLiteral("code"));
    QVariantList values;
    const QString where = dayFilter(from, to, &values);
    const QString keys = columns.join(QStringLiteral(", "));
    QString sql = QStringLiteral("SELECT ");
    if (!keys.isEmpty())
        sql += keys + QStringLiteral(", ");
    sql += QStringLiteral("COUNT(*), SUM(CASE WHEN result_code = 0 THEN 1 ELSE 0 END)");
    sql += QStringLiteral(" FROM run_records") + where;
    if (!keys.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + keys + QStringLiteral(" ORDER BY ") + keys;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = errorText(q.lastError());
        return false;
    }
    const int n = int(columns.size());
    QHash<int, QString> texts;
    QSqlQuery codeText(database());
    if (byCode)
        codeText.prepare(QStringLiteral("SELECT result_text FROM run_records WHERE result_code = ? LIMIT 1"));
    while (q.next()) {
        YieldRow row;
        for (int i = 0; i < n; ++i) {
            if (dimensions[i] != QLatin1String("code")) {
                row.keys << q.value(i).toString();
                continue;
            }
            // The code's text is looked up once per code: grouping by it would read every record.
            const int code = q.value(i).toInt();
            if (!byCode) {
                row.keys << QString::asprintf("0x%04X", unsigned(code));
                continue;
            }
            if (!texts.contains(code)) {
                codeText.bindValue(0, code);
                texts[code] = codeText.exec() && codeText.next() ? codeText.value(0).toString() : QString();
                codeText.finish();
            }
            row.keys << QString::asprintf("0x%04X ", unsigned(code)) + texts[code];
        }
        row.total = q.value(n).toLongLong();
        row.passed = q.value(n + 1).toLongLong();
        if (row.total > 0)
            rows->append(row);
    }
    return true;
}

bool RecordsDb::latest(int limit, QVector<RunRecord>* records, QString* error)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM run_records ORDER BY ended_at DESC, record_id DESC LIMIT ?").arg(selectColumns));
    q.addBindValue(qMax(0, limit));
    if (!q.exec()) {
        *error = errorText(q.lastError());
        return false;
    }
    while (q.next())
        records->append(recordFromQuery(q));
    return true;
}

bool RecordsDb::forEach(const QString& from, const QString& to, const std::function<void(const RunRecord&)>& each,
                        QString* error)
{
    QVariantList values;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM run_records%2 ORDER BY ended_at, record_id")
                  .arg(selectColumns, dayFilter(from, to, &values)));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = errorText(q.lastError());
        return false;
    }
    while (q.next())
        each(recordFromQuery(q));
    return true;
}
