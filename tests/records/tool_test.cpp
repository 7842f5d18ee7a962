// The records tool as a user runs it: history, yield tables and CSV, JSON lines, the chart.
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "records_support.h"
#include "util/platform.h"
#include "util/tool.h"

namespace {

// exitCode stays -1 when the tool did not finish in time, so any test expecting a real exit code
// fails instead of passing on empty output.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the tool at the path compiled in as ZENTROVA_RECORDS_TOOL; the write channel is closed at
// once so a read from standard input ends instead of waiting.
ToolRun runTool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZENTROVA_RECORDS_TOOL), args);
    p.closeWriteChannel();
    ToolRun run;
    // After 30 seconds the process is killed and given 5 more to end; the run comes back with exit
    // code -1 and no output.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    run.exitCode = p.exitCode();
    // Both streams are decoded as UTF-8 and only read after the process has finished.
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// The database built here holds five runs of station St1; the expectations below read
// sampleRecord's defaults as Demo_Corvin.ini, TSB_BICS4, FT2 and a PASS, unless a code is given.
class RecordsTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = stationSettings(Backend::SQLite, dir.path(), QStringLiteral("St1"));
        RecordsDb db(settings);
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        // SN3 fails with 0x4001; SN4 has its own configuration and NAND type.
        QVector<RunRecord> batch{sampleRecord(QStringLiteral("SN1")), sampleRecord(QStringLiteral("SN2")),
                                 sampleRecord(QStringLiteral("SN3"), 0x4001),
                                 sampleRecord(QStringLiteral("SN4"), 0, QStringLiteral("Other.ini"), QStringLiteral("MICRON_B47R"))};
        // SN4 ends a day earlier, so it falls on yesterday's row and outside every --today query.
        batch[3].endedAt = batch[3].endedAt.addDays(-1);
        batch[1].state = QStringLiteral("FT1");  // SN2's second stage comes later
        // SN2's FT2 run is appended as a fifth record, giving SN2 two runs in all.
        batch << sampleRecord(QStringLiteral("SN2"));
        for (RunRecord& r : batch) {
            r.recordId = NewRecordId();
            r.station = settings.station;
            r.targetModel = QStringLiteral("ZV-512 Pro");
        }
        // Only SN2's FT1 run lacks a target model, which the target grouping shows as an empty
        // first column.
        batch[1].targetModel.clear();  // recorded before the target model was
        // Runs ending in the same millisecond come in record-id order.
        batch[1].recordId.prepend(QLatin1Char('0'));
        batch.last().recordId.prepend(QLatin1Char('1'));
        ASSERT_TRUE(db.insert(batch, &error)) << error.toStdString();
        // Dates are written as yyyy-MM-dd, the form the --from and --to arguments take and the Day
        // column shows.
        today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    QTemporaryDir dir;
    RecordsSettings settings;
    QString today, yesterday;
};

}  // namespace

TEST_F(RecordsTool, YieldTablesByEveryGrouping)
{
    // Each case is a grouping and the whole CSV the tool must print for it, header included.
    struct Case {
        QStringList args;
        QString csv;
    } cases[] = {
        // A list without the state gets it: FT1 and FT2 runs are never counted together.
        {{QStringLiteral("--by"), QStringLiteral("config,nand")},
         QStringLiteral("Configuration,NAND Type,State,Runs,PASS,NG,Yield\n"
                        "Demo_Corvin.ini,TSB_BICS4,FT1,1,1,0,100.0%\n"
                        "Demo_Corvin.ini,TSB_BICS4,FT2,3,2,1,66.7%\n"
                        "Other.ini,MICRON_B47R,FT2,1,1,0,100.0%\n")},
        {{QStringLiteral("--by"), QStringLiteral("day"), QStringLiteral("--from"), yesterday},
         QStringLiteral("Day,State,Runs,PASS,NG,Yield\n%1,FT2,1,1,0,100.0%\n%2,FT1,1,1,0,100.0%\n%2,FT2,3,2,1,66.7%\n")
             .arg(yesterday, today)},
        {{QStringLiteral("--by"), QStringLiteral("code"), QStringLiteral("--today")},
         QStringLiteral("Error Code,State,Runs,PASS,NG,Yield\n0x0000 Success,FT1,1,1,0,100.0%\n"
                        "0x0000 Success,FT2,2,2,0,100.0%\n0x4001 Download fail,FT2,1,0,1,0.0%\n")},
        {{QStringLiteral("--by"), QStringLiteral("state"), QStringLiteral("--to"), yesterday},
         QStringLiteral("State,Runs,PASS,NG,Yield\nFT2,1,1,0,100.0%\n")},
        {{QStringLiteral("--by"), QStringLiteral("target,state"), QStringLiteral("--today")},
         QStringLiteral("Target Model,State,Runs,PASS,NG,Yield\n,FT1,1,1,0,100.0%\nZV-512 Pro,FT2,3,2,1,66.7%\n")},
    };
    // Every case runs "yield --csv" on the fixture's database; a wrong output prints its
    // arguments, a wrong exit code prints stderr.
    for (const Case& c : cases) {
        const ToolRun run = runTool(QStringList{QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("yield"),
                                                QStringLiteral("--csv")} + c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.csv.toStdString()) << c.args.join(QLatin1Char(' ')).toStdString();
    }
    // Without --csv or --by the tool prints an aligned table grouped by day, state, configuration
    // and NAND type.
    const ToolRun table = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("yield")});
    EXPECT_TRUE(table.out.startsWith(QStringLiteral("Day         State  Configuration    NAND Type    Runs  PASS  NG  Yield\n")))
        << table.out.toStdString();

    // Nothing found answers 1, for the table and the chart alike, and writes no chart.
    const QString chart = dir.filePath(QStringLiteral("none.svg"));
    // A range with no runs must give exit code 1, name the range on stderr and print nothing on
    // stdout, for both commands.
    for (const QString& command : {QStringLiteral("yield"), QStringLiteral("chart")}) {
        const ToolRun none = runTool({QStringLiteral("--db"), settings.sqliteFile, command, QStringLiteral("--from"),
                                      QStringLiteral("2001-01-01"), QStringLiteral("--to"), QStringLiteral("2001-01-02"),
                                      QStringLiteral("--out"), chart});
        EXPECT_EQ(none.exitCode, 1) << command.toStdString();
        EXPECT_TRUE(none.err.contains(QStringLiteral("no runs from 2001-01-01 to 2001-01-02"))) << none.err.toStdString();
        EXPECT_TRUE(none.out.isEmpty()) << none.out.toStdString();
    }
    // The chart command was also given --out, yet no file may appear.
    EXPECT_FALSE(QFileInfo::exists(chart));
}

TEST_F(RecordsTool, AGroupingOutsideTheListIsRefusedAndTouchesNothing)
{
    // A --by value carrying extra text outside the known groupings is refused with exit code 2.
    const ToolRun run = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("yield"), QStringLiteral("--by"),
                                 QStringLiteral("day;DROP TABLE run_records")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("unknown grouping"))) << run.err.toStdString();
    DbReader reader(settings);
    // All five fixture records must still be there after the refused run.
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records")), 5);
    const ToolRun badDay = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("yield"),
                                    QStringLiteral("--from"), QStringLiteral("2026-13-01' OR 1=1")});
    EXPECT_EQ(badDay.exitCode, 2);
}

TEST_F(RecordsTool, HistoryOfASerialNumberOldestFirst)
{
    // SN2 has two runs, so the CSV holds a header and two rows, oldest first.
    const ToolRun run = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("history"), QStringLiteral("SN2"),
                                 QStringLiteral("--csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Start,End,Seconds,Station,Configuration,Work Order,State,Port,Port ID,Result")));
    // The first row is SN2's FT1 run with the fixture's station and sampleRecord's work order,
    // port, port ID, result and EUI-64.
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",St1,Demo_Corvin.ini,WO-7,FT1,3,11,PASS,Success,1A2B3C0000000123,")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",FT2,"))) << lines[2].toStdString();

    // An unknown serial gives exit code 1 and says so on stderr.
    const ToolRun none = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("history"), QStringLiteral("SN9")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no records of serial number SN9")));
}

TEST_F(RecordsTool, ExportGivesOneJsonRecordPerLine)
{
    const QString file = dir.filePath(QStringLiteral("today.jsonl"));
    // --today leaves out SN4's run, so four records are written.
    const ToolRun run = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("export"), QStringLiteral("--today"),
                                 QStringLiteral("--out"), file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QByteArray data;
    // At most 1 MiB is read, far more than four records need.
    ASSERT_TRUE(Platform::readFile(file, 1 << 20, &data));
    const QList<QByteArray> lines = data.split('\n');
    // Splitting on '\n' yields five parts because the text ends with a line break, leaving an
    // empty last part.
    ASSERT_EQ(lines.size(), 5);  // four records and the final line break
    for (int i = 0; i < 4; ++i) {
        const auto object = nlohmann::json::parse(lines[i].toStdString());
        EXPECT_EQ(object["station"], "St1");
        // Each record is expected to carry two firmware images from sampleRecord.
        EXPECT_EQ(object["fw_images"].size(), 2u);
    }
}

TEST_F(RecordsTool, TodaysYieldChartAsPngAndSvg)
{
    // With no --by the chart is of today's runs; the file's extension picks PNG or SVG.
    for (const char* name : {"yield.png", "yield.svg"}) {
        const QString file = dir.filePath(QLatin1String(name));
        const ToolRun run = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("chart"), QStringLiteral("--out"), file});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // 66.7% is SN1 and the FT2 run of SN2 passing out of three FT2 runs today; SN3 failed.
        EXPECT_TRUE(run.out.startsWith(
            QStringLiteral("Yield %1: FT1 100.0% (1 of 1 runs PASS), FT2 66.7% (2 of 3 runs PASS)").arg(today)))
            << run.out.toStdString();
        QByteArray data;
        ASSERT_TRUE(Platform::readFile(file, 1 << 24, &data));
        // The PNG is checked by its file signature, the SVG by its root tag and a configuration
        // name drawn in it.
        if (file.endsWith(QLatin1String(".png")))
            EXPECT_TRUE(data.startsWith("\x89PNG"));
        else
            EXPECT_TRUE(data.contains("<svg") && data.contains("Demo_Corvin.ini"));
    }
    // An extension other than .png or .svg gives exit code 1.
    const ToolRun wrongKind = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("chart"), QStringLiteral("--out"),
                                       dir.filePath(QStringLiteral("yield.gif"))});
    EXPECT_EQ(wrongKind.exitCode, 1);
}

namespace {

// A drawn text and where it starts, in the coordinates of the whole picture.
struct SvgText {
    QString text;
    double x = 0, y = 0;
};

// An SVG "matrix(a,b,c,d,e,f)": x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    // The defaults make the identity, which leaves any point where it is.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    QPointF map(const QPointF& p) const { return {a * p.x() + c * p.y() + e, b * p.x() + d * p.y() + f}; }
    // This one applied first, then outer.
    Affine then(const Affine& o) const
    {
        // Composes two transforms into one: with this a translation by e = 10 and o a scale a = d
        // = 2, the result has a = 2 and e = 10*2 = 20, so x goes to 2x + 20, the same as adding 10
        // and then doubling.
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d, e * o.a + f * o.c + o.e,
                e * o.b + f * o.d + o.f};
    }
};

// Every text the SVG draws, with where it starts in the picture (the groups' transforms applied).
QVector<SvgText> svgTexts(const QByteArray& svg)
{
    QVector<SvgText> texts;
    // The stack starts with the identity, so a text outside any group keeps its own x and y.
    QVector<Affine> stack{Affine()};
    QXmlStreamReader xml(svg);
    // Each <g> pushes its transform, composed with the enclosing one, and each </g> pops it, so
    // the top of the stack always holds the transform in force at the current element.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("g")) {
            // A group with no transform, or one not written as matrix(...), inherits its parent's
            // transform unchanged.
            Affine t = stack.last();
            const QString m = xml.attributes().value(QLatin1String("transform")).toString();
            if (m.startsWith(QLatin1String("matrix("))) {
                // mid(7, size - 8) drops the leading "matrix(" and the closing ")"; only a list of
                // exactly six comma-separated values is used, otherwise the parent's transform
                // stays.
                const QStringList v = m.mid(7, m.size() - 8).split(QLatin1Char(','));
                if (v.size() == 6)
                    t = Affine{v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble(),
                               v[5].toDouble()}
                            .then(t);
            }
            stack << t;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
            stack.removeLast();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("text")) {
            // A missing x or y attribute reads as 0.
            const QPointF at = stack.last().map(QPointF(xml.attributes().value(QLatin1String("x")).toDouble(),
                                                        xml.attributes().value(QLatin1String("y")).toDouble()));
            // Reading the element text also takes the text of nested elements and moves the reader
            // past </text>; texts that are empty after trimming are not kept.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (!text.isEmpty())
                texts << SvgText{text, at.x(), at.y()};
        }
    }
    return texts;
}

// Keeps the texts the pattern matches and sorts them by x, so index i is the i-th such label from
// the left.
QVector<SvgText> matching(const QVector<SvgText>& texts, const QRegularExpression& re)
{
    QVector<SvgText> found;
    for (const SvgText& t : texts)
        if (re.match(t.text).hasMatch())
            found << t;
    std::sort(found.begin(), found.end(), [](const SvgText& a, const SvgText& b) { return a.x < b.x; });
    return found;
}

}  // namespace

// A day of FT1 and FT2 runs, as the chart draws it: the labels read back from the SVG against the
// records they come from.
TEST(RecordsToolChart, ADayOfFt1AndFt2ReadsRightAtAGlance)
{
    QTemporaryDir dir;
    const RecordsSettings s = stationSettings(Backend::SQLite, dir.path(), QStringLiteral("St1"));
    const QString longName = QStringLiteral("Demo_Corvin_Line2_NightShift_Long.ini");
    // One entry per bar: its state, configuration and NAND type, the PASS and total runs to
    // record, and the yield text the chart must show; 1 of 3 gives 33.3%.
    struct Group {
        const char* state;
        QString config;
        QString nand;
        int passed, total;
        const char* yield;
    } groups[] = {
        {"FT1-Do RDT", QStringLiteral("Demo_Corvin.ini"), QStringLiteral("Micron-B27B"), 8, 8, "100.0%"},
        {"FT2-FTK Open Card", QStringLiteral("Demo_Corvin.ini"), QStringLiteral("Micron-B27B"), 7, 8, "87.5%"},
        {"FT2-FTK Open Card", longName, QString(), 1, 3, "33.3%"},  // the NAND was never read
    };
    {
        // The database object lives only inside this block, so its life has ended before the tool
        // is run.
        RecordsDb db(s);
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        QVector<RunRecord> batch;
        int n = 0;
        // Serials run SN1 to SN19 across all groups; in each group the first `passed` runs get
        // code 0 and the rest 0x4001.
        for (const Group& g : groups)
            for (int i = 0; i < g.total; ++i) {
                RunRecord r = sampleRecord(QStringLiteral("SN%1").arg(++n), i < g.passed ? 0 : 0x4001, g.config, g.nand);
                r.state = QLatin1String(g.state);
                r.recordId = NewRecordId();
                r.station = s.station;
                batch << r;
            }
        ASSERT_TRUE(db.insert(batch, &error)) << error.toStdString();
    }
    const QString file = dir.filePath(QStringLiteral("day.svg"));
    const ToolRun run = runTool({QStringLiteral("--db"), s.sqliteFile, QStringLiteral("chart"), QStringLiteral("--by"),
                                 QStringLiteral("state,config,nand"), QStringLiteral("--out"), file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // One yield per state, never the two mixed.
    EXPECT_TRUE(run.out.contains(QStringLiteral(
        ": FT1-Do RDT 100.0% (8 of 8 runs PASS), FT2-FTK Open Card 72.7% (8 of 11 runs PASS)")))
        << run.out.toStdString();

    QByteArray svg;
    ASSERT_TRUE(Platform::readFile(file, 1 << 24, &svg));
    const QVector<SvgText> texts = svgTexts(svg);
    QStringList all;
    for (const SvgText& t : texts)
        all << t.text;
    // Every text drawn, joined, so a failed expectation shows the whole picture's labels.
    const std::string seen = all.join(QStringLiteral(" | ")).toStdString();

    // Under each bar its counts; on each bar its yield; left to right in the records' order.
    const QVector<SvgText> counts = matching(texts, QRegularExpression(QStringLiteral("^\\d+/\\d+ PASS$")));
    const QVector<SvgText> yields = matching(texts, QRegularExpression(QStringLiteral("^\\d+\\.\\d%$")));
    ASSERT_EQ(counts.size(), 3) << seen;
    ASSERT_EQ(yields.size(), 3) << seen;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(counts[i].text, QStringLiteral("%1/%2 PASS").arg(groups[i].passed).arg(groups[i].total)) << seen;
        EXPECT_EQ(yields[i].text, QLatin1String(groups[i].yield)) << seen;
        // The yield stands on its own bar: above the counts under it, nearer to them than to any other bar's.
        EXPECT_LT(yields[i].y, counts[i].y);
        for (int j = 0; j < 3; ++j)
            if (j != i) {
                // For each bar the yield's x must be nearer its own counts than any other bar's
                // counts.
                EXPECT_LT(qAbs(yields[i].x - counts[i].x), qAbs(yields[i].x - counts[j].x)) << i << " " << j;
            }
    }

    // The run axis counts whole runs only.
    const QVector<SvgText> ticks = matching(texts, QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)?$")));
    ASSERT_FALSE(ticks.isEmpty()) << seen;
    QStringList tickTexts;
    for (const SvgText& t : ticks)
        tickTexts << t.text;
    // All expected ticks are single digits, so sorting them as text gives numeric order.
    tickTexts.sort();
    EXPECT_EQ(tickTexts, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8"})) << seen;

    // The run without a NAND type is "(none)"; the long name is cut under its bar and whole in the legend.
    EXPECT_TRUE(all.contains(QStringLiteral("(none)"))) << seen;
    EXPECT_TRUE(all.contains(QStringLiteral("[1] ") + longName)) << seen;
    // The cut label is "[1] " plus part of the name and an ellipsis (U+2026).
    const QVector<SvgText> cut = matching(texts, QRegularExpression(QStringLiteral("^\\[1\\] .*\u2026$")));
    ASSERT_EQ(cut.size(), 1) << seen;
    // mid(4) drops "[1] " and chopped(1) drops the ellipsis; what remains must begin the full
    // name.
    EXPECT_TRUE(longName.startsWith(cut[0].text.mid(4).chopped(1))) << seen;
    EXPECT_LT(cut[0].text.size(), longName.size());
    // The cut label sits nearer the third bar, the long name's, than the second.
    EXPECT_LT(qAbs(cut[0].x - counts[2].x), qAbs(cut[0].x - counts[1].x));
}

TEST(RecordsToolStation, WithNoSetUpTheToolFindsTheLogFolderOfTheStationsConfigurations)
{
    QTemporaryDir station;
    // Line.ini names its log folder with a backslash; notes.ini has no ProductionConfig section
    // and so points at no folder.
    ASSERT_TRUE(Platform::writeFileAtomic(station.filePath(QStringLiteral("Line.ini")),
                                          "[ProductionConfig]\r\nlog_folder = Logs\\Line1\r\n"));
    ASSERT_TRUE(Platform::writeFileAtomic(station.filePath(QStringLiteral("notes.ini")), "[Other]\r\na = 1\r\n"));
    // The database is put where Line.ini's log folder leads, below the station folder.
    const RecordsSettings s = stationSettings(Backend::SQLite, station.filePath(QStringLiteral("Logs/Line1")), QStringLiteral("St1"));
    {
        RecordsDb db(s);
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        RunRecord r = sampleRecord(QStringLiteral("SN77"));
        r.recordId = NewRecordId();
        ASSERT_TRUE(db.insert({r}, &error));
    }
    const ToolRun where = runTool({QStringLiteral("--station"), station.path(), QStringLiteral("where")});
    // "where" prints the backend and the database's absolute path found from the station's
    // configurations.
    EXPECT_EQ(where.out.trimmed(), QStringLiteral("SQLite ") + QFileInfo(s.sqliteFile).absoluteFilePath());
    const ToolRun history = runTool({QStringLiteral("--station"), station.path(), QStringLiteral("history"), QStringLiteral("SN77")});
    EXPECT_EQ(history.exitCode, 0) << history.err.toStdString();
    const ToolRun chart = runTool({QStringLiteral("--station"), station.path(), QStringLiteral("chart"), QStringLiteral("--out"),
                                   station.filePath(QStringLiteral("today.png"))});
    EXPECT_EQ(chart.exitCode, 0) << chart.err.toStdString();
    EXPECT_TRUE(QFileInfo(station.filePath(QStringLiteral("today.png"))).size() > 0);

    QTemporaryDir empty;
    // A folder with no configuration leads to no database: exit code 1 and a message on stderr.
    const ToolRun none = runTool({QStringLiteral("--station"), empty.path(), QStringLiteral("yield")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no records database"))) << none.err.toStdString();
}

TEST(RecordsToolPostgres, ThePasswordIsNeverShown)
{
    QTemporaryDir dir;
    RecordsSettings s;
    RECORDS_SETTINGS_OR_SKIP(Backend::PostgreSQL, dir.path(), QStringLiteral("St1"), s);
    const QString pwFile = dir.filePath(QStringLiteral("pw"));
    // The password is only in this file, written with mode 0600, and the registry names the file
    // rather than the password.
    ASSERT_TRUE(Platform::writeFileAtomic(pwFile, "Hidden-Pw-42\n", 0600));
    // Its destructor removes the registry file when the test ends, also when an ASSERT returns
    // early.
    struct Registry {
        ~Registry() { QFile::remove(Platform::registryFile()); }
    } cleanup;
    Reg_SetItem(RegKey, RecordsReg::PgHost, s.pgHost);
    Reg_SetItem(RegKey, RecordsReg::PgPort, s.pgPort);
    Reg_SetItem(RegKey, RecordsReg::PgDatabase, s.pgDatabase);
    Reg_SetItem(RegKey, RecordsReg::PgUser, s.pgUser);
    Reg_SetItem(RegKey, RecordsReg::PgPasswordFile, pwFile);
    {
        RecordsDb db(s);
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        // The lambda builds the single record with a new record id in place.
        ASSERT_TRUE(db.insert({[] { RunRecord r = sampleRecord(QStringLiteral("SN1")); r.recordId = NewRecordId(); return r; }()}, &error));
    }
    // With neither --db nor --station the tool takes its connection from the registry.
    const ToolRun where = runTool({QStringLiteral("where")});
    // The connection is shown as user, host, port and database, without the password.
    EXPECT_EQ(where.out.trimmed(), QStringLiteral("PostgreSQL zentrova@127.0.0.1:%1/%2").arg(s.pgPort).arg(s.pgDatabase));
    const ToolRun yield = runTool({QStringLiteral("yield"), QStringLiteral("--by"), QStringLiteral("config"), QStringLiteral("--csv")});
    EXPECT_EQ(yield.exitCode, 0) << yield.err.toStdString();
    EXPECT_TRUE(yield.out.contains(QStringLiteral("Demo_Corvin.ini,FT2,1,1,0,100.0%"))) << yield.out.toStdString();
    Reg_SetItem(RegKey, RecordsReg::PgPort, 1);  // nobody listens: the error must not show it either
    const ToolRun down = runTool({QStringLiteral("yield")});
    EXPECT_NE(down.exitCode, 0);
    // No output of any of the three runs, on either stream, may contain the password.
    for (const ToolRun& run : {where, yield, down})
        EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("Hidden-Pw-42")));
}
