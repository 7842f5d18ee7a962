// zentrova-records: what the station's run records say. A serial number's history, yields by day,
// configuration, NAND type and error code, an export as JSON lines and a yield chart.
#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "records/records_db.h"
#include "records/records_settings.h"
#include "records/tool/records_chart.h"
#include "util/tool_cmdline.h"

namespace {

// Printed under the parser's description, after a missing command and after an unknown command, so
// each of those shows the same list of commands.
const char* const Usage =
    "Commands:\n"
    "  history SERIAL          every run of a serial number, oldest first\n"
    "  yield                   runs, PASS, NG and yield per group and state (--by, --from, --to, --today, --csv)\n"
    "  export                  records as JSON lines (--from, --to, --today, --out FILE)\n"
    "  chart --out FILE        yield chart as PNG or SVG (--by, --from, --to; default today by state and configuration)\n"
    "  where                   which database the tool reads\n";

QTextStream& out()
{
    // One stream over stdout serves every command's output, so that fail() can flush whatever is
    // still buffered in it.
    static QTextStream stream(stdout);
    return stream;
}

// Returns the exit code so that callers can end with return fail(...). The default is 1; callers
// pass 2 for a missing or unknown command, bad arguments or days, a missing --out, and a failing
// yield query.
int fail(const QString& text, int code = 1)
{
    // Flushing first keeps the table lines already written ahead of the error text when both
    // streams go to one terminal or file.
    out().flush();
    std::fprintf(stderr, "zentrova-records: %s\n", text.toLocal8Bit().constData());
    return code;
}

// CSV field: quoted when it holds a separator, a quote or a line break.
QString csvField(const QString& field)
{
    // A plain field is returned unchanged. Otherwise inner quotes are doubled and the whole is
    // quoted: a,b becomes "a,b" and say "hi" becomes "say ""hi""".
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// With csv, headers and rows are written as comma-joined lines. Otherwise the rows become an
// aligned table with a dashed rule under the headers and two spaces between columns.
void printTable(const QStringList& headers, const QVector<QStringList>& rows, bool csv)
{
    if (csv) {
        QStringList line;
        for (const QString& h : headers)
            line << csvField(h);
        out() << line.join(QLatin1Char(',')) << '\n';
        for (const QStringList& row : rows) {
            line.clear();
            for (const QString& f : row)
                line << csvField(f);
            out() << line.join(QLatin1Char(',')) << '\n';
        }
        return;
    }
    QVector<int> widths;
    for (const QString& h : headers)
        widths << int(h.size());
    // Only columns that have a header are widened, each to its longest cell.
    for (const QStringList& row : rows)
        for (int i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], int(row[i].size()));
    auto print = [&](const QStringList& fields) {
        QStringList padded;
        for (int i = 0; i < fields.size(); ++i)
            padded << (i + 1 < fields.size() ? fields[i].leftJustified(widths[i]) : fields[i]);
        out() << padded.join(QStringLiteral("  ")) << '\n';
    };
    print(headers);
    // Each dash run is as wide as its column and is printed through the same lambda, so it lines
    // up under the headers.
    QStringList rule;
    for (int w : widths)
        rule << QString(w, QLatin1Char('-'));
    print(rule);
    for (const QStringList& row : rows)
        print(row);
}

QString codeText(int code)
{
    // Zero is PASS. Any other code is shown in at least four upper-case hex digits: 26 gives "NG
    // 0x001A".
    return code == 0 ? QStringLiteral("PASS") : QString::asprintf("NG 0x%04X", unsigned(code));
}

// An empty end means no bound on that side. Both ends are handed to the database query as they
// are.
struct Range {
    QString from, to;
};

// --today sets both ends to today and overrides --from and --to. With todayByDefault, giving
// neither end also means today, but giving only one end leaves the other open. A day that does not
// parse as yyyy-MM-dd or does not exist (2026-02-30) is an error.
bool readRange(const QCommandLineParser& p, bool todayByDefault, Range* range, QString* error)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    range->from = p.value(QStringLiteral("from"));
    range->to = p.value(QStringLiteral("to"));
    if (p.isSet(QStringLiteral("today")) || (todayByDefault && range->from.isEmpty() && range->to.isEmpty()))
        range->from = range->to = today;
    for (const QString& day : {range->from, range->to})
        if (!day.isEmpty() && !QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid()) {
            *error = QStringLiteral("\"%1\" is no day (yyyy-MM-dd)").arg(day);
            return false;
        }
    return true;
}

// The headings follow the --by order and then Runs, PASS, NG and Yield, the same order in which
// yieldFields lays out each row.
QStringList yieldHeaders(const QStringList& by)
{
    QStringList headers;
    for (const QString& d : by)
        headers << YieldDimensionHeading(d);
    headers << QStringLiteral("Runs") << QStringLiteral("PASS") << QStringLiteral("NG") << QStringLiteral("Yield");
    return headers;
}

// NG is not stored; it is total minus passed, so 8 runs with 7 passed give "8", "7", "1". The
// yield is printed with one decimal and a % sign.
QStringList yieldFields(const YieldRow& row)
{
    return row.keys + QStringList{QString::number(row.total), QString::number(row.passed),
                                  QString::number(row.total - row.passed),
                                  QString::number(row.yieldPercent(), 'f', 1) + QLatin1Char('%')};
}

// The groups of a yield or chart: --by, or the command's default. Runs of different states are
// never counted together (an FT1 PASS and an FT2 PASS of one disk are not two finished disks), so
// the state is added to a list that lacks it.
QStringList yieldGroups(const QCommandLineParser& p, bool chart)
{
    // SkipEmptyParts drops empty entries, so "day,,state" gives two groups. A given --by replaces
    // the default list entirely.
    QStringList by = p.isSet(QStringLiteral("by")) ? p.value(QStringLiteral("by")).split(QLatin1Char(','), Qt::SkipEmptyParts)
                     : chart                        ? QStringList{QStringLiteral("state"), QStringLiteral("config")}
                                                    : QStringList{QStringLiteral("day"), QStringLiteral("state"),
                                                                  QStringLiteral("config"), QStringLiteral("nand")};
    // Trimming and lowering the names lets " State" match, so the state is not appended a second
    // time.
    for (QString& d : by)
        d = d.trimmed().toLower();
    // Appended last: --by config yields the groups config, state.
    if (!by.contains(QStringLiteral("state")))
        by << QStringLiteral("state");
    return by;
}

// "2026-05-04", "2026-05-04 to 2026-05-06", "from 2026-05-04", ...; with inSentence "on ..." etc.
QString daysText(const Range& range, bool inSentence)
{
    // In a sentence the text completes "no runs ...", as in "no runs recorded" or "no runs on
    // <day>". Otherwise it follows "Yield " in the chart title. "from" and "up to" read the same
    // in both uses.
    if (range.from.isEmpty() && range.to.isEmpty())
        return inSentence ? QStringLiteral("recorded") : QStringLiteral("all days");
    if (range.from == range.to)
        return inSentence ? QStringLiteral("on ") + range.from : range.from;
    if (range.to.isEmpty())
        return QStringLiteral("from ") + range.from;
    if (range.from.isEmpty())
        return QStringLiteral("up to ") + range.to;
    return (inSentence ? QStringLiteral("from %1 to %2") : QStringLiteral("%1 to %2")).arg(range.from, range.to);
}

// "Yield 2026-05-04", then "FT1 100.0% (8 of 8 runs PASS)", "FT2 87.5% (7 of 8 runs PASS)": one
// figure per state, in the order the states first appear.
QStringList chartTitle(const QString& days, const QVector<YieldRow>& rows, int stateColumn)
{
    // Runs are summed per state across all the other keys. An index outside a row's keys counts
    // the row under the empty state, which is shown as "(none)".
    QStringList states;
    QHash<QString, YieldRow> byState;
    for (const YieldRow& row : rows) {
        const QString state = stateColumn >= 0 && stateColumn < row.keys.size() ? row.keys[stateColumn] : QString();
        // The states list keeps the order of first appearance, because iterating the QHash would
        // give an arbitrary order.
        if (!byState.contains(state))
            states << state;
        byState[state].total += row.total;
        byState[state].passed += row.passed;
    }
    QStringList parts;
    for (const QString& state : states) {
        const YieldRow& all = byState[state];
        parts << QStringLiteral("%1 %2% (%3 of %4 runs PASS)")
                     .arg(state.isEmpty() ? QStringLiteral("(none)") : state)
                     .arg(all.yieldPercent(), 0, 'f', 1)
                     .arg(all.passed)
                     .arg(all.total);
    }
    // main prints the first line followed by the state figures joined with ", ".
    return QStringList{QStringLiteral("Yield ") + days} + parts;
}

}  // namespace

int main(int argc, char** argv)
{
    // The chart is drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // This must be a QApplication and not a QCoreApplication, because the chart writer needs one.
    // The platform variable above has to be set before it is constructed.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentrova-records"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("The station's run records.\n\n") + QLatin1String(Usage));
    p.addOptions({
        {QStringLiteral("db"), QStringLiteral("SQLite records file to read."), QStringLiteral("file")},
        {QStringLiteral("station"), QStringLiteral("Station folder whose configurations name the log folders (default: the tool's folder)."),
         QStringLiteral("folder")},
        {QStringLiteral("by"), QStringLiteral("Groups, comma-separated: ") + YieldDimensions().join(QStringLiteral(", ")),
         QStringLiteral("list")},
        {QStringLiteral("from"), QStringLiteral("First day (yyyy-MM-dd)."), QStringLiteral("day")},
        {QStringLiteral("to"), QStringLiteral("Last day (yyyy-MM-dd)."), QStringLiteral("day")},
        {QStringLiteral("today"), QStringLiteral("Today only.")},
        {QStringLiteral("csv"), QStringLiteral("CSV instead of a table.")},
        {QStringLiteral("out"), QStringLiteral("Output file (export, chart)."), QStringLiteral("file")},
    });
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("history, yield, export, chart or where"));
    // A result of zero or more is an exit code to return at once, without running a command.
    const int ended = ToolCommandLine::Parse(p, QCoreApplication::arguments());
    if (ended >= 0)
        return ended;
    const QStringList args = p.positionalArguments();
    // No command is a usage error (exit 2) and prints the command list.
    if (args.isEmpty())
        return fail(QStringLiteral("no command\n") + QLatin1String(Usage), 2);
    const QString command = args.first();

    // Which database: --db, else the registry store's PostgreSQL, else the station folder's SQLite.
    RecordsSettings settings;
    QString error;
    // A relative --station is made absolute. Without --station, the executable's folder is used.
    const QString station = p.isSet(QStringLiteral("station")) ? QFileInfo(p.value(QStringLiteral("station"))).absoluteFilePath()
                                                               : QCoreApplication::applicationDirPath();
    // The database is chosen before the command is handled, so "where" reports the same choice the
    // other commands use without opening the database.
    if (!ReaderRecordsSettings(p.value(QStringLiteral("db")), station, &settings, &error))
        return fail(error);
    if (command == QLatin1String("where")) {
        out() << settings.describe() << '\n';
        return 0;
    }

    RecordsDb db(settings);
    if (!db.open(&error))
        return fail(QStringLiteral("%1: %2").arg(settings.describe(), error));

    // The range is filled only by the yield, chart and export commands; history ignores --from and
    // --to.
    Range range;
    if (command == QLatin1String("history")) {
        // Exactly one serial number is accepted; extra arguments are rejected.
        if (args.size() != 2)
            return fail(QStringLiteral("history needs one serial number"), 2);
        QVector<RunRecord> records;
        if (!db.history(args[1], &records, &error))
            return fail(error);
        // A serial number with no runs ends with exit 1, not with an empty table.
        if (records.isEmpty())
            return fail(QStringLiteral("no records of serial number %1").arg(args[1]));
        QVector<QStringList> rows;
        // The fields follow the header order below. The firmware images are joined with ";" so
        // that the list stays in one cell.
        for (const RunRecord& r : records)
            rows << QStringList{RecordTimeText(r.startedAt), RecordTimeText(r.endedAt), QString::number(r.elapsedSeconds),
                                r.station, r.configFile, r.workOrder, r.state,
                                QString::number(r.port), QString::number(r.portId), codeText(r.resultCode),
                                r.resultText, r.eui64, r.model, r.fwVersion, r.targetModel, r.fwImages.join(QLatin1Char(';')),
                                r.nandType, r.barcode};
        printTable({QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Seconds"), QStringLiteral("Station"),
                    QStringLiteral("Configuration"), QStringLiteral("Work Order"), QStringLiteral("State"),
                    QStringLiteral("Port"), QStringLiteral("Port ID"), QStringLiteral("Result"),
                    QStringLiteral("Result Text"), QStringLiteral("EUI-64"), QStringLiteral("Model"),
                    QStringLiteral("FW Version"), QStringLiteral("Target Model"), QStringLiteral("FW Images"),
                    QStringLiteral("NAND Type"),
                    QStringLiteral("Barcode")},
                   rows, p.isSet(QStringLiteral("csv")));
        return 0;
    }
    if (command == QLatin1String("yield") || command == QLatin1String("chart")) {
        const bool chart = command == QLatin1String("chart");
        // A chart with no range defaults to today. A yield table with no range covers every day.
        if (!readRange(p, chart, &range, &error))
            return fail(error, 2);
        const QStringList by = yieldGroups(p, chart);
        QVector<YieldRow> rows;
        if (!db.yield(by, range.from, range.to, &rows, &error))
            return fail(error, 2);
        // An empty result is a failure, such as "no runs on <day>", and no empty table or chart is
        // written.
        if (rows.isEmpty())
            return fail(QStringLiteral("no runs %1").arg(daysText(range, true)));
        if (!chart) {
            QVector<QStringList> table;
            for (const YieldRow& row : rows)
                table << yieldFields(row);
            printTable(yieldHeaders(by), table, p.isSet(QStringLiteral("csv")));
            return 0;
        }
        // --out is checked only after the query, so a bad day or an empty result is reported
        // first.
        const QString file = p.value(QStringLiteral("out"));
        if (file.isEmpty())
            return fail(QStringLiteral("chart needs --out FILE.png or FILE.svg"), 2);
        // The index of "state" within the groups is also its position in each row's keys.
        // yieldGroups always adds "state", so the index is found.
        const QStringList title = chartTitle(daysText(range, false), rows, int(by.indexOf(QStringLiteral("state"))));
        if (!WriteYieldChart(file, title, rows, &error))
            return fail(error);
        // This prints, for example, "Yield <day>: FT1 100.0% (8 of 8 runs PASS), FT2 87.5% (7 of 8
        // runs PASS)" and then the file path.
        out() << title.first() << ": " << title.mid(1).join(QStringLiteral(", ")) << '\n' << file << '\n';
        return 0;
    }
    if (command == QLatin1String("export")) {
        // Export has no default range: without --from, --to or --today, every record is written.
        if (!readRange(p, false, &range, &error))
            return fail(error, 2);
        QFile file;
        const QString path = p.value(QStringLiteral("out"));
        // Without --out, the QFile wraps stdout. With --out, the comma expression sets the name
        // and then truncates the file while opening it.
        bool opened = path.isEmpty() ? file.open(stdout, QIODevice::WriteOnly)
                                     : (file.setFileName(path), file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!opened)
            return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
        bool written = true;
        // Once a write fails, written stays false, and the && skips every later write while
        // forEach keeps going. The query error is still reported first.
        if (!db.forEach(range.from, range.to, [&](const RunRecord& r) {
                written = written && file.write(RunRecordToJson(r) + '\n') >= 0;
            }, &error))
            return fail(error);
        file.close();
        // A write failure exits with 1. The path in the message is empty when the output was
        // stdout.
        return written ? 0 : fail(QStringLiteral("%1: cannot be written").arg(path));
    }
    // Any other word is a usage error (exit 2), shown with the command list.
    return fail(QStringLiteral("unknown command \"%1\"\n").arg(command) + QLatin1String(Usage), 2);
}
