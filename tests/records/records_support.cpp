/*
 * Helpers shared by the records tests. They build settings for a station (SQLite file and journal
 * in its folder, or a new database on the shared PostgreSQL server), a fixed sample record, and a
 * DbReader that checks query results as test expectations. They also hold the child entry point
 * used by the kill test: it reads a counter file, reserves the serial, appends a record, prints
 * COMMITTED and writes the counter back, and the parent test reads those lines from its stdout.
 */
#include "records_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QThread>
#include <cstdio>

#include "records/run_records.h"
#include "records/serial_ledger.h"
#include "util/platform.h"

// For PostgreSQL each call adds a new database on the shared server; the SQLite file and the
// journal path are set for both backends.
RecordsSettings stationSettings(Backend backend, const QString& folder, const QString& station)
{
    RecordsSettings s;
    if (backend == Backend::PostgreSQL)
        s = PgServer::shared()->newDatabase(station, QString());
    s.station = station;
    s.sqliteFile = folder + QLatin1Char('/') + QLatin1String(RecordsDbFileName);
    s.journalFile = folder + QLatin1Char('/') + QLatin1String(RecordsJournalFileName);
    return s;
}

// The copy keeps the database settings, so both stations share one ledger; only the station name
// and the journal differ.
RecordsSettings otherStation(const RecordsSettings& s, const QString& folder, const QString& station)
{
    RecordsSettings o = s;
    o.station = station;
    o.journalFile = folder + QLatin1Char('/') + QLatin1String(RecordsJournalFileName);
    return o;
}

// resultCode 0 gives "Success" and any other value "Download fail". startedAt is 75 s before
// endedAt, matching elapsedSeconds.
RunRecord sampleRecord(const QString& serial, int resultCode, const QString& config, const QString& nand)
{
    RunRecord r;
    r.configFile = config;
    r.workOrder = QStringLiteral("WO-7");
    r.state = QStringLiteral("FT2");
    r.port = 3;
    r.portId = 11;
    r.serial = serial;
    r.eui64 = QStringLiteral("1A2B3C0000000123");
    r.model = QStringLiteral("ZV-512");
    r.fwVersion = QStringLiteral("R0315A0");
    r.fwImages = QStringList{QStringLiteral("programmer_tb_v1.fw"), QStringLiteral("FTK_tsb.fw")};
    r.nandType = nand;
    r.resultCode = resultCode;
    r.resultText = resultCode ? QStringLiteral("Download fail") : QStringLiteral("Success");
    r.endedAt = QDateTime::currentDateTime();
    r.startedAt = r.endedAt.addSecs(-75);
    r.elapsedSeconds = 75;
    r.barcode = QStringLiteral("LOT7-") + serial;
    return r;
}

// A database that will not open fails the test but still yields a reader; ok keeps the result.
DbReader::DbReader(const RecordsSettings& s) : db(s)
{
    QString error;
    ok = db.open(&error);
    EXPECT_TRUE(ok) << error.toStdString();
}

// Values bind positionally to the ? marks; the answer is the first column of the first row, or -1
// when the query gives no row.
qint64 DbReader::count(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db.database());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    return q.next() ? q.value(0).toLongLong() : -1;
}

QStringList DbReader::column(const QString& sql)
{
    QSqlQuery q(db.database());
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

// Arguments: --records-child FOLDER STATION (sqlite | pg PORT DATABASE) [--drain]
int RecordingChildMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() holds the program, "--records-child", the folder, the station and the backend;
    // fewer than five ends the child with code 2.
    if (args.size() < 5)
        return 2;
    const QString folder = args[2];
    RecordsSettings s;
    s.station = args[3];
    s.sqliteFile = folder + QLatin1Char('/') + QLatin1String(RecordsDbFileName);
    s.journalFile = folder + QLatin1Char('/') + QLatin1String(RecordsJournalFileName);
    if (args[4] == QLatin1String("pg")) {
        s.pgHost = QStringLiteral("127.0.0.1");
        s.pgPort = args.value(5).toInt();
        s.pgDatabase = args.value(6);
        s.pgUser = QStringLiteral("zentrova");
    }
    RunRecords& records = RunRecords::instance();
    records.configure(s);
    // Drain mode appends nothing: it only waits up to 30 s for the journal to reach the database,
    // and its exit code says whether that happened.
    if (args.contains(QStringLiteral("--drain"))) {
        const bool done = records.waitDelivered(30000);
        records.stop();
        return done ? 0 : 1;
    }
    // The station's range, written back after every disk as the configuration file is.
    const QString counterFile = folder + QStringLiteral("/sn_begin.txt");
    SerialLedger ledger(s);
    while (true) {
        QByteArray text;
        // A missing counter file starts at 1; a file holding 42 gives SN00000042.
        const qint64 next = Platform::readFile(counterFile, 64, &text) ? text.toLongLong() : 1;
        const QString serial = QStringLiteral("SN%1").arg(next, 8, 10, QLatin1Char('0'));
        const SerialReservation answer = ledger.reserve(QStringLiteral("SN########"), serial);
        // On failure the same serial is retried after 10 ms, without moving the counter.
        if (answer.outcome == SerialReservation::Failed) {
            QThread::msleep(10);
            continue;
        }
        // Refused: an earlier run of this station reserved it and died before the write-back.
        if (answer.ok()) {
            if (!records.append(sampleRecord(serial)))
                return 3;
            // The flush puts the line in the pipe at once, so a kill right after the commit cannot
            // lose it.
            std::printf("COMMITTED %s\n", qPrintable(serial));
            std::fflush(stdout);
        }
        // The counter moves only after the record is appended; a failed write-back ends the child
        // with code 4.
        if (!Platform::writeFileAtomic(counterFile, QByteArray::number(next + 1)))
            return 4;
    }
}
