// The records tool as a user runs it: history, yield tables and CSV, JSON lines, the chart.
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "records_support.h"
#include "util/platform.h"
#include "util/tool.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

ToolRun runTool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZENTROVA_RECORDS_TOOL), args);
    p.closeWriteChannel();
    ToolRun run;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

class RecordsTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = stationSettings(Backend::SQLite, dir.path(), QStringLiteral("St1"));
        RecordsDb db(settings);
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        QVector<RunRecord> batch{sampleRecord(QStringLiteral("SN1")), sampleRecord(QStringLiteral("SN2")),
                                 sampleRecord(QStringLiteral("SN3"), 0x4001),
                                 sampleRecord(QStringLiteral("SN4"), 0, QStringLiteral("Other.ini"), QStringLiteral("MICRON_B47R"))};
        batch[3].endedAt = batch[3].endedAt.addDays(-1);
        batch[1].state = QStringLiteral("FT1");  // SN2's second stage comes later
        batch << sampleRecord(QStringLiteral("SN2"));
        for (RunRecord& r : batch) {
            r.recordId = NewRecordId();
            r.station = settings.station;
        }
        // Runs ending in the same millisecond come in record-id order.
        batch[1].recordId.prepend(QLatin1Char('0'));
        batch.last().recordId.prepend(QLatin1Char('1'));
        ASSERT_TRUE(db.insert(batch, &error)) << error.toStdString();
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
    struct Case {
        QStringList args;
        QString csv;
    } cases[] = {
        {{QStringLiteral("--by"), QStringLiteral("config,nand")},
         QStringLiteral("Configuration,NAND Type,Runs,PASS,NG,Yield\n"
                        "Demo_Corvin.ini,TSB_BICS4,4,3,1,75.0%\n"
                        "Other.ini,MICRON_B47R,1,1,0,100.0%\n")},
        {{QStringLiteral("--by"), QStringLiteral("day"), QStringLiteral("--from"), yesterday},
         QStringLiteral("Day,Runs,PASS,NG,Yield\n%1,1,1,0,100.0%\n%2,4,3,1,75.0%\n").arg(yesterday, today)},
        {{QStringLiteral("--by"), QStringLiteral("code"), QStringLiteral("--today")},
         QStringLiteral("Error Code,Runs,PASS,NG,Yield\n0x0000 Success,3,3,0,100.0%\n0x4001 Download fail,1,0,1,0.0%\n")},
        {{QStringLiteral("--by"), QStringLiteral("state"), QStringLiteral("--to"), yesterday},
         QStringLiteral("State,Runs,PASS,NG,Yield\nFT2,1,1,0,100.0%\n")},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(QStringList{QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("yield"),
                                                QStringLiteral("--csv")} + c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.csv.toStdString()) << c.args.join(QLatin1Char(' ')).toStdString();
    }
    const ToolRun table = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("yield")});
    EXPECT_TRUE(table.out.startsWith(QStringLiteral("Day         Configuration    NAND Type    Runs  PASS  NG  Yield\n")))
        << table.out.toStdString();
}

TEST_F(RecordsTool, AGroupingOutsideTheListIsRefusedAndTouchesNothing)
{
    const ToolRun run = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("yield"), QStringLiteral("--by"),
                                 QStringLiteral("day;DROP TABLE run_records")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("unknown grouping"))) << run.err.toStdString();
    DbReader reader(settings);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records")), 5);
    const ToolRun badDay = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("yield"),
                                    QStringLiteral("--from"), QStringLiteral("2026-13-01' OR 1=1")});
    EXPECT_EQ(badDay.exitCode, 2);
}

TEST_F(RecordsTool, HistoryOfASerialNumberOldestFirst)
{
    const ToolRun run = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("history"), QStringLiteral("SN2"),
                                 QStringLiteral("--csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Start,End,Seconds,Station,Configuration,Work Order,State,Port,Port ID,Result")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",St1,Demo_Corvin.ini,WO-7,FT1,3,11,PASS,Success,1A2B3C0000000123,")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",FT2,"))) << lines[2].toStdString();

    const ToolRun none = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("history"), QStringLiteral("SN9")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no records of serial number SN9")));
}

TEST_F(RecordsTool, ExportGivesOneJsonRecordPerLine)
{
    const QString file = dir.filePath(QStringLiteral("today.jsonl"));
    const ToolRun run = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("export"), QStringLiteral("--today"),
                                 QStringLiteral("--out"), file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QByteArray data;
    ASSERT_TRUE(Platform::readFile(file, 1 << 20, &data));
    const QList<QByteArray> lines = data.split('\n');
    ASSERT_EQ(lines.size(), 5);  // four records and the final line break
    for (int i = 0; i < 4; ++i) {
        const auto object = nlohmann::json::parse(lines[i].toStdString());
        EXPECT_EQ(object["station"], "St1");
        EXPECT_EQ(object["fw_images"].size(), 2u);
    }
}

TEST_F(RecordsTool, TodaysYieldChartAsPngAndSvg)
{
    for (const char* name : {"yield.png", "yield.svg"}) {
        const QString file = dir.filePath(QLatin1String(name));
        const ToolRun run = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("chart"), QStringLiteral("--out"), file});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Yield %1: 75.0% (3 of 4 runs PASS)").arg(today))) << run.out.toStdString();
        QByteArray data;
        ASSERT_TRUE(Platform::readFile(file, 1 << 24, &data));
        if (file.endsWith(QLatin1String(".png")))
            EXPECT_TRUE(data.startsWith("\x89PNG"));
        else
            EXPECT_TRUE(data.contains("<svg") && data.contains("Demo_Corvin.ini"));
    }
    const ToolRun wrongKind = runTool({QStringLiteral("--db"), settings.sqliteFile, QStringLiteral("chart"), QStringLiteral("--out"),
                                       dir.filePath(QStringLiteral("yield.gif"))});
    EXPECT_EQ(wrongKind.exitCode, 1);
}

TEST(RecordsToolStation, WithNoSetUpTheToolFindsTheLogFolderOfTheStationsConfigurations)
{
    QTemporaryDir station;
    ASSERT_TRUE(Platform::writeFileAtomic(station.filePath(QStringLiteral("Line.ini")),
                                          "[ProductionConfig]\r\nlog_folder = Logs\\Line1\r\n"));
    ASSERT_TRUE(Platform::writeFileAtomic(station.filePath(QStringLiteral("notes.ini")), "[Other]\r\na = 1\r\n"));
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
    EXPECT_EQ(where.out.trimmed(), QStringLiteral("SQLite ") + QFileInfo(s.sqliteFile).absoluteFilePath());
    const ToolRun history = runTool({QStringLiteral("--station"), station.path(), QStringLiteral("history"), QStringLiteral("SN77")});
    EXPECT_EQ(history.exitCode, 0) << history.err.toStdString();
    const ToolRun chart = runTool({QStringLiteral("--station"), station.path(), QStringLiteral("chart"), QStringLiteral("--out"),
                                   station.filePath(QStringLiteral("today.png"))});
    EXPECT_EQ(chart.exitCode, 0) << chart.err.toStdString();
    EXPECT_TRUE(QFileInfo(station.filePath(QStringLiteral("today.png"))).size() > 0);

    QTemporaryDir empty;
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
    ASSERT_TRUE(Platform::writeFileAtomic(pwFile, "Hidden-Pw-42\n", 0600));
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
        ASSERT_TRUE(db.insert({[] { RunRecord r = sampleRecord(QStringLiteral("SN1")); r.recordId = NewRecordId(); return r; }()}, &error));
    }
    const ToolRun where = runTool({QStringLiteral("where")});
    EXPECT_EQ(where.out.trimmed(), QStringLiteral("PostgreSQL zentrova@127.0.0.1:%1/%2").arg(s.pgPort).arg(s.pgDatabase));
    const ToolRun yield = runTool({QStringLiteral("yield"), QStringLiteral("--by"), QStringLiteral("config"), QStringLiteral("--csv")});
    EXPECT_EQ(yield.exitCode, 0) << yield.err.toStdString();
    EXPECT_TRUE(yield.out.contains(QStringLiteral("Demo_Corvin.ini,1,1,0,100.0%")));
    Reg_SetItem(RegKey, RecordsReg::PgPort, 1);  // nobody listens: the error must not show it either
    const ToolRun down = runTool({QStringLiteral("yield")});
    EXPECT_NE(down.exitCode, 0);
    for (const ToolRun& run : {where, yield, down})
        EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("Hidden-Pw-42")));
}
