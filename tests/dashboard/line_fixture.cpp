/*
 * Builds the run records the dashboard tests load, and writes them. LineRecord fills one record,
 * keeping the product fields constant and deriving the port from the serial's last character.
 * LineFixture places eleven runs relative to a given now: two on the previous day and nine spread
 * over today. InsertRecords stores a batch through RecordsDb, so a test calls LineFixture and then
 * InsertRecords before it starts the dashboard.
 */
#include "line_fixture.h"

#include "records/records_db.h"

const char* const LineFt1 = "FT1-Do RDT";
const char* const LineFt2 = "FT2-FTK Open Card";

RunRecord LineRecord(const QString& station, const QString& config, const QString& state, const QString& serial,
                     int code, const QDateTime& endedAt)
{
    RunRecord r;
    r.recordId = NewRecordId();
    r.station = station;
    r.configFile = config;
    r.workOrder = QStringLiteral("WO-7");
    r.state = state;
    // The port is the serial's last character modulo 8, and the port ID is that plus 10. For
    // example, "L-009" gives 9 % 8 = 1 and ID 11. A last character that is not a digit gives port
    // 0.
    r.port = serial.right(1).toInt() % 8;
    r.portId = r.port + 10;
    r.serial = serial;
    r.model = QStringLiteral("ZV-512");
    r.fwVersion = QStringLiteral("R0315A0");
    r.nandType = QStringLiteral("TSB_BICS4");
    r.resultCode = code;
    // Any nonzero code is a failed run; the dashboard shows it as NG with the code.
    r.resultText = code ? QStringLiteral("failed") : QStringLiteral("Success");
    r.endedAt = endedAt;
    // The run starts 75 s before it ends, so the start agrees with elapsedSeconds.
    r.startedAt = endedAt.addSecs(-75);
    r.elapsedSeconds = 75;
    return r;
}

QVector<RunRecord> LineFixture(const QDateTime& now)
{
    // Run i ends i twelfths of the way from three hours before now (or midnight) to a minute before now.
    QDateTime first = now.addSecs(-3 * 3600);
    // If going back three hours crosses midnight, today's runs start at 00:00:01 instead, so they
    // all keep today's date.
    if (first.date() != now.date())
        first = QDateTime(now.date(), QTime(0, 0, 1));
    // For example, with now at 14:00, first is 11:00 and span is 10740 s, so at(12) is 13:59. The
    // 60 s floor applies only in the first minute after midnight; those runs may end after now.
    const qint64 span = qMax<qint64>(60, first.secsTo(now) - 60);
    // The division is integer division; run i ends span*i/12 seconds after first, so a higher
    // index is a newer run.
    auto at = [&](int i) { return first.addSecs(span * i / 12); };
    const QString st1 = QStringLiteral("St1"), st2 = QStringLiteral("St2");
    const QString demo = QStringLiteral("Demo_Corvin.ini"), other = QStringLiteral("Other.ini");
    const QString ft1 = QLatin1String(LineFt1), ft2 = QLatin1String(LineFt2);
    // The two runs from yesterday end at 16:30 and 16:31 on the previous date, so today's figures
    // leave them out.
    const QDateTime yesterday(now.date().addDays(-1), QTime(16, 30));
    return {
        LineRecord(st2, other, ft1, QStringLiteral("Y-001"), 0, yesterday),
        LineRecord(st2, other, ft1, QStringLiteral("Y-002"), 0x0001, yesterday.addSecs(60)),
        LineRecord(st1, demo, ft1, QStringLiteral("L-001"), 0, at(1)),
        LineRecord(st1, demo, ft1, QStringLiteral("L-002"), 0, at(2)),
        LineRecord(st1, demo, ft1, QStringLiteral("L-003"), 0x000C, at(3)),
        LineRecord(st1, demo, ft1, QStringLiteral("L-004"), 0, at(4)),
        LineRecord(st1, demo, ft2, QStringLiteral("L-001"), 0, at(5)),
        LineRecord(st1, demo, ft2, QStringLiteral("L-005"), 0x0023, at(6)),
        LineRecord(st1, demo, ft2, QStringLiteral("L-006"), 0, at(7)),
        LineRecord(st2, other, ft2, QStringLiteral("L-007"), 0, at(8)),
        LineRecord(st2, other, ft2, QStringLiteral("L-009"), 0x000C, at(12)),
    };
}

bool InsertRecords(const RecordsSettings& settings, const QVector<RunRecord>& records, QString* error)
{
    RecordsDb db(settings);
    // If open fails, insert is not tried and error keeps the reason open gave.
    return db.open(error) && db.insert(records, error);
}
