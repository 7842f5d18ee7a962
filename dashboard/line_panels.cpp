/*
 * Turns the records database's grouped counts and run records into the JSON of each dashboard
 * panel. Each LinePanels function derives a date range from request.now, makes one RecordsDb call,
 * and on failure returns false with the database's error unchanged. Grouped rows are folded either
 * into flat lists keyed by columns (countsBy) or into per-state series over fixed time buckets
 * (series). Pareto sorts its counts by error code itself.
 */
#include "dashboard/line_panels.h"

#include <QMap>
#include <cmath>

#include "device/middle_struct.h"
#include "records/records_db.h"

using nlohmann::json;

namespace {

// The series functions find rows by exact text through indexOf, so a bucket label in a different
// format from the database's key text drops that row.
const char* const DayFormat = "yyyy-MM-dd";
const char* const HourFormat = "yyyy-MM-dd'T'HH";

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString dayText(const QDate& day)
{
    return day.toString(QLatin1String(DayFormat));
}

// Each YieldRow is already a grouped count, so add sums its total and passed rather than counting
// rows.
struct Count {
    qint64 runs = 0;
    qint64 passed = 0;
    void add(const YieldRow& row)
    {
        runs += row.total;
        passed += row.passed;
    }
};

json countJson(const Count& c)
{
    // ng is derived rather than read: 40 runs with 37 passed give ng 3 and yield 92.5.
    return {{"runs", c.runs}, {"pass", c.passed}, {"ng", c.runs - c.passed},
            {"yield", LinePanels::YieldPercent(c.runs, c.passed)}};
}

// Rows keyed by the given key columns, in key order, one JSON object each.
json countsBy(const QVector<YieldRow>& rows, const std::vector<std::pair<const char*, int>>& keys)
{
    // Rows with equal keys merge, and QMap orders the output by the first key column, then the
    // next; a key column the row lacks reads as an empty string.
    QMap<QStringList, Count> counts;
    for (const YieldRow& row : rows) {
        QStringList key;
        for (const auto& k : keys)
            key << row.keys.value(k.second);
        counts[key].add(row);
    }
    json list = json::array();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        json item = countJson(it.value());
        // Key position i names the JSON field keys[i].first, so the key text lines up with the
        // column it came from.
        for (size_t i = 0; i < keys.size(); ++i)
            item[keys[i].first] = utf8(it.key().value(int(i)));
        list.push_back(item);
    }
    return list;
}

// Per state, the runs and passes of each bucket, in bucket order; rows hold (bucket, state).
json series(const QStringList& buckets, const QVector<YieldRow>& rows)
{
    // Each state's vector is sized to the bucket count, so a bucket with no rows still gives 0 at
    // its position; resizing again keeps counts already added.
    QMap<QString, QVector<Count>> byState;
    for (const YieldRow& row : rows) {
        // hourly reads whole days, so rows for hours before the first bucket land here and are
        // skipped.
        const int at = buckets.indexOf(row.keys.value(0));
        if (at < 0)
            continue;
        QVector<Count>& counts = byState[row.keys.value(1)];
        counts.resize(buckets.size());
        counts[at].add(row);
    }
    json list = json::array();
    for (auto it = byState.cbegin(); it != byState.cend(); ++it) {
        json runs = json::array(), passed = json::array();
        for (const Count& c : it.value()) {
            runs.push_back(c.runs);
            passed.push_back(c.passed);
        }
        list.push_back({{"state", utf8(it.key())}, {"runs", runs}, {"pass", passed}});
    }
    json names = json::array();
    for (const QString& b : buckets)
        names.push_back(utf8(b));
    return {{"buckets", names}, {"series", list}};
}

json recordsJson(const QVector<RunRecord>& records)
{
    json list = json::array();
    for (const RunRecord& r : records)
        list.push_back(json::parse(RunRecordToJson(r).toStdString()));
    return list;
}

QDate today(const PanelRequest& request)
{
    // Every panel counts "today" from the request's clock, not from the machine's.
    return request.now.date();
}

}  // namespace

namespace LinePanels {

double YieldPercent(qint64 runs, qint64 passed)
{
    // Rounds to one decimal by scaling to tenths: 37/40 gives 925 then 92.5, and 2/3 gives 666.67,
    // then 667, then 66.7.
    return runs > 0 ? std::round(1000.0 * double(passed) / double(runs)) / 10.0 : 0.0;
}

bool summary(RecordsDb& db, const PanelRequest& request, json* out, QString* error)
{
    const QString day = dayText(today(request));
    QVector<YieldRow> rows;
    // The order of the grouping columns fixes the key positions used below: state is 0, station 1,
    // config 2.
    if (!db.yield({QStringLiteral("state"), QStringLiteral("station"), QStringLiteral("config")}, day, day, &rows, error))
        return false;
    *out = {{"day", utf8(day)},
            {"states", countsBy(rows, {{"state", 0}})},
            {"stations", countsBy(rows, {{"station", 1}, {"state", 0}})},
            {"configs", countsBy(rows, {{"config", 2}, {"state", 0}})}};
    return true;
}

bool hourly(RecordsDb& db, const PanelRequest& request, json* out, QString* error)
{
    QStringList buckets;
    // The first bucket is hours-1 hours back, so hours 24 gives the current hour and the 23 before
    // it.
    const QDateTime first = request.now.addSecs(-3600LL * (request.hours - 1));
    for (int i = 0; i < request.hours; ++i)
        buckets << first.addSecs(3600LL * i).toString(QLatin1String(HourFormat));
    QVector<YieldRow> rows;
    // The database is asked for whole days from the first bucket's date to today; series then
    // keeps only the hour buckets.
    if (!db.yield({QStringLiteral("hour"), QStringLiteral("state")}, dayText(first.date()), dayText(today(request)), &rows,
                  error))
        return false;
    *out = series(buckets, rows);
    return true;
}

bool daily(RecordsDb& db, const PanelRequest& request, json* out, QString* error)
{
    QStringList buckets;
    // days 14 gives today minus 13 as the first bucket; buckets.first() and last() need days of at
    // least 1.
    const QDate first = today(request).addDays(1 - request.days);
    for (int i = 0; i < request.days; ++i)
        buckets << dayText(first.addDays(i));
    QVector<YieldRow> rows;
    if (!db.yield({QStringLiteral("day"), QStringLiteral("state")}, buckets.first(), buckets.last(), &rows, error))
        return false;
    *out = series(buckets, rows);
    return true;
}

bool pareto(RecordsDb& db, const PanelRequest& request, json* out, QString* error)
{
    // paretoDays 1 makes from and to the same day, today.
    const QString from = dayText(today(request).addDays(1 - request.paretoDays));
    const QString to = dayText(today(request));
    QVector<YieldRow> rows;
    // Without the records' texts: one statement, and the texts come from ErrCodeList.ini.
    if (!db.yield({QStringLiteral("code"), QStringLiteral("state")}, from, to, &rows, error, false))
        return false;
    struct Code {
        int code = 0;
        qint64 ng = 0;
        QMap<QString, qint64> states;
    };
    QMap<int, Code> codes;
    // runs counts every row, while ng and the codes take only rows with a parsable nonzero code.
    qint64 runs = 0, ng = 0;
    for (const YieldRow& row : rows) {
        runs += row.total;
        bool ok = false;
        // Base 0 lets Qt take the prefix, so "0x000C" reads as 12.
        const int code = int(row.keys.value(0).toUInt(&ok, 0));  // "0x000C"
        if (!ok || code == 0)
            continue;
        Code& c = codes[code];
        c.code = code;
        c.ng += row.total;
        c.states[row.keys.value(1)] += row.total;
        ng += row.total;
    }
    QVector<Code> sorted;
    for (const Code& c : codes)
        sorted << c;
    // A stable sort keeps codes with equal ng counts in ascending code order, as the QMap gave
    // them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Code& a, const Code& b) { return a.ng > b.ng; });
    json list = json::array();
    qint64 running = 0;
    for (const Code& c : sorted) {
        // With ng counts 6, 3 and 1 (ng 10), share is 60, 30, 10 and cumulative is 60, 90, 100.
        // The loop runs only when a code was counted, so ng is above 0 in the divisions.
        running += c.ng;
        json states = json::array();
        for (auto it = c.states.cbegin(); it != c.states.cend(); ++it)
            states.push_back({{"state", utf8(it.key())}, {"ng", it.value()}});
        list.push_back({{"code", c.code},
                        {"hex", utf8(StatusHex(c.code))},
                        {"text", utf8(GetErrorCodeString(c.code))},
                        {"ng", c.ng},
                        {"share", std::round(1000.0 * double(c.ng) / double(ng)) / 10.0},
                        {"cumulative", std::round(1000.0 * double(running) / double(ng)) / 10.0},
                        {"states", states}});
    }
    *out = {{"from", utf8(from)}, {"to", utf8(to)}, {"runs", runs}, {"ng", ng}, {"codes", list}};
    return true;
}

bool latest(RecordsDb& db, const PanelRequest& request, json* out, QString* error)
{
    QVector<RunRecord> records;
    if (!db.latest(request.limit, &records, error))
        return false;
    *out = {{"runs", recordsJson(records)}};
    return true;
}

bool history(RecordsDb& db, const PanelRequest& request, json* out, QString* error)
{
    QVector<RunRecord> records;
    if (!db.history(request.serial, &records, error))
        return false;
    *out = {{"serial", utf8(request.serial)}, {"runs", recordsJson(records)}};
    return true;
}

}  // namespace LinePanels
