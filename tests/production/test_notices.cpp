// What the station knows, shown in its window: the notices under the port panel (a configuration
// value replaced by its default, a file that cannot be read, a records database that is away, a
// Start that did nothing or left disks out) and the run summary, through the real main window on
// the station folder as built; and the summary's text as a rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "app/dlg_main_ctl.h"
#include "app/fitted_label.h"
#include "built_station.h"
#include "production/run_summary.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
#include "reports/mp_report_queue.h"
#include "records/run_records.h"

namespace {

class Notices : public StationAsBuilt {
protected:
    void runToEnd()
    {
        ASSERT_TRUE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
        w->on_mp_btnstart_clicked();
        ASSERT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 60000));
        ASSERT_TRUE(MpReportQueue::WaitIdle(30000));  // the run's report, written on its own thread
    }
    // The whole summary (the line itself is cut to the strip's width).
    QString summary() const { return w->findChild<QLabel*>(QStringLiteral("mp_summary"))->toolTip(); }
};

TEST_F(Notices, AGarbageValueAndAnUnreadableFileAreShownUntilMended)
{
    configure("rdt_tcl_loop", "lots");
    configure("dslc_switch_ep_thr", "3k");
    station.addConfigFile("Broken.ini", "[ProductionConfig]\r\nProjectCode = 4\r\n[ProductionConfig]\r\n");
    open();
    const QString defaults = notice("config.defaults");
    EXPECT_TRUE(defaults.startsWith(QStringLiteral("Demo_Corvin.ini: not a number, default used: "))) << qPrintable(defaults);
    for (const char* item : {"TLC Loop (rdt_tcl_loop = \"lots\")", "Dynamic SLC P/E TH (dslc_switch_ep_thr = \"3k\")"})
        EXPECT_TRUE(defaults.contains(QLatin1String(item))) << item << ": " << qPrintable(defaults);
    EXPECT_TRUE(stripShows(defaults)) << qPrintable(stripText());
    EXPECT_TRUE(stripShows(QStringLiteral("Not listed, cannot be read (a repeated key or section, or a stray line): Broken.ini")))
        << qPrintable(stripText());
    // Values replaced on load are what the run uses: the configuration's default loops.
    EXPECT_EQ(w->ProductConfig.rdt_tcl_loop, 1);

    // Mended and loaded again: the notice goes.
    configure("rdt_tcl_loop", "2");
    configure("dslc_switch_ep_thr", "3000");
    w->on_cfg_comboconfig_currentIndexChanged(w->widget<QComboBox>("cfg_comboconfig")->currentIndex());
    EXPECT_EQ(notice("config.defaults"), QString());
    EXPECT_TRUE(StationFixture::waitFor([&] { return !stripText().contains(QStringLiteral("default used")); }))
        << qPrintable(stripText());
    EXPECT_EQ(w->ProductConfig.rdt_tcl_loop, 2);
}

TEST_F(Notices, AStoppedRecordsDatabaseIsShownWithTheRecordsWaiting)
{
    keepDisks(3);
    // The SQLite file's name is taken by a folder: every open fails, as with a server that is down.
    ASSERT_TRUE(QDir().mkpath(station.path("Logs/Zentrova_Records.db")));
    open();
    runToEnd();
    EXPECT_TRUE(stripShows(QStringLiteral("3 record(s) wait in"))) << qPrintable(stripText());
    const QString away = notice("records.away");
    EXPECT_TRUE(away.startsWith(QStringLiteral("Run records: SQLite "))) << qPrintable(away);
    EXPECT_TRUE(away.contains(QStringLiteral("unavailable"))) << qPrintable(away);

    // Back again: the records go in and the notice goes.
    ASSERT_TRUE(QDir(station.path("Logs/Zentrova_Records.db")).removeRecursively());
    ASSERT_TRUE(RunRecords::instance().waitDelivered(20000)) << qPrintable(RunRecords::instance().lastError());
    EXPECT_TRUE(StationFixture::waitFor([&] { return notice("records.away").isEmpty() && stripText().isEmpty(); }, 10000))
        << qPrintable(stripText());
}

TEST_F(Notices, AStartThatDidNothingSaysWhy)
{
    keepDisks(2);
    open();
    auto* force = w->widget<QCheckBox>("mp_checkBox_ForceBarcode");
    force->click();
    auto scanBarcode = [&](const QString& barcode) {
        w->widget<QLineEdit>("mp_lineEdit_Barcode")->setText(barcode);
        w->on_mp_lineEdit_Barcode_returnPressed();
    };
    // One barcode scanned, the second left out.
    ASSERT_EQ(w->BarcodeIndex, 0);
    scanBarcode(QStringLiteral("SN1"));
    w->on_mp_btnstart_clicked();
    EXPECT_FALSE(ProgramInfo.Thread_Running.load());
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(notice("start"), QStringLiteral("Start did nothing: disk 2: no barcode"));
    EXPECT_TRUE(stripShows(QStringLiteral("Start did nothing: disk 2: no barcode"))) << qPrintable(stripText());

    // The missing barcode scanned: the cause is gone.
    ASSERT_EQ(w->BarcodeIndex, 1);
    scanBarcode(QStringLiteral("SN2"));
    EXPECT_EQ(notice("start"), QString());
    EXPECT_TRUE(StationFixture::waitFor([&] { return stripText().isEmpty(); })) << qPrintable(stripText());
}

TEST_F(Notices, DisksLeftOutOfARunAreNamedWithTheReason)
{
    configure("sn_end", "00000003");
    keepDisks(4);
    open();
    runToEnd();
    EXPECT_EQ(notice("start"), QStringLiteral("Serial No is invalid, left out of the run: disk 3, 4: serial range used up"));
    EXPECT_TRUE(stripShows(QStringLiteral("disk 3, 4: serial range used up"))) << qPrintable(stripText());
    // The run itself is summed up over the disks that ran.
    EXPECT_TRUE(summary().startsWith(QStringLiteral("Last run FT1-Do RDT: 2 PASS, 0 NG, yield 100.0%, cycle "))) << qPrintable(summary());
}

// The run summary against the run reports: the last run's PASS and NG are the run table's rows, the
// shift's totals the per-disk reports of every run since the station started.
TEST_F(Notices, TheSummaryCountsMatchTheReports)
{
    configure("autosave_mp_report", "10");  // one run table per run
    bench({"fault", "3", "fail=SmartClean"});  // FT2 only
    open();
    EXPECT_EQ(summary(), QStringLiteral("No run yet")) << qPrintable(summary());
    runToEnd();
    ASSERT_TRUE(TAB_Mp::mp_btnscan_clicked(*w));
    runToEnd();

    const QStringList tables = reports("*.txt");
    ASSERT_EQ(tables.size(), 2) << qPrintable(tables.join(' '));
    const QString ft2 = QString::fromLocal8Bit(station.readFile("Logs/MP_Report/" + tables.last()));
    const int pass = int(ft2.count(QRegularExpression(QStringLiteral(", PASS\r\n"))));
    const int fail = int(ft2.count(QRegularExpression(QStringLiteral(", FAIL\r\n"))));
    EXPECT_EQ(pass, 7);
    EXPECT_EQ(fail, 1);
    const QRegularExpression shape(QStringLiteral(
        "^Last run FT2-FTK Open Card: (\\d+) PASS, (\\d+) NG, yield 87\\.5%, cycle \\d\\d:\\d\\d \\| Shift since "
        "\\d\\d:\\d\\d:\\d\\d: FT1-Do RDT 8 PASS, 0 NG \\(100\\.0%\\); FT2-FTK Open Card 7 PASS, 1 NG \\(87\\.5%\\)$"));
    // The shift's totals follow the run records, which the last worker may write just after the end.
    ASSERT_TRUE(StationFixture::waitFor([&] { return shape.match(summary()).hasMatch(); }, 5000)) << qPrintable(summary());
    const QRegularExpressionMatch m = shape.match(summary());
    EXPECT_EQ(m.captured(1).toInt(), pass);
    EXPECT_EQ(m.captured(2).toInt(), fail);
}

// Everything the production tab says fits at the window's least size, 1024 by 700: each text is
// whole, or cut with the whole of it shown when pointed at. A lost disk's instruction (0x300D)
// after FT1 and FT2, and the shift's totals in the strip, are the long ones.
TEST_F(Notices, EveryTextFitsAtTheLeastWindowSize)
{
    bench({"fault", "3", "vanish=UpdateFW", "image=rdt"});
    open();
    w->resize(1024, 700);
    QApplication::processEvents();
    ASSERT_EQ(w->size(), QSize(1024, 700));
    runToEnd();
    QApplication::processEvents();

    // The lost disk's row: NG 0x300D with the whole instruction, cut or not.
    int lost = -1;
    for (int port = 0; port < MaxPorts; ++port)
        if (label("mp_status_", port)->text() == QStringLiteral("NG 0x300D"))
            lost = port;
    ASSERT_GE(lost, 0);
    auto* note = dynamic_cast<FittedLabel*>(label("mp_option_", lost));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->wholeText().endsWith(QStringLiteral("Reconnect the disk, scan again and retry."))) << qPrintable(note->wholeText());
    if (note->isCut()) {
        EXPECT_TRUE(note->shownText().endsWith(QChar(0x2026))) << qPrintable(note->shownText());
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), note->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(note, &help);
        EXPECT_EQ(QToolTip::text(), note->wholeText());
        QToolTip::hideText();
    }

    ASSERT_TRUE(TAB_Mp::mp_btnscan_clicked(*w));
    runToEnd();
    ASSERT_TRUE(StationFixture::waitFor([this] { return summary().contains(QStringLiteral("FT2-FTK Open Card 7 PASS")); }, 5000))
        << qPrintable(summary());
    TAB_Mp::UiControl_ShowRunSummary(*w);
    QApplication::processEvents();

    // The strip shows the shift's totals, not only its tooltip.
    auto* line = w->findChild<QLabel*>(QStringLiteral("mp_summary"));
    EXPECT_TRUE(line->text().contains(QStringLiteral("Shift since"))) << qPrintable(line->text());
    EXPECT_FALSE(line->text().contains(QChar(0x2026))) << qPrintable(line->text());
    EXPECT_TRUE(line->text() == summary() || line->text().endsWith(QStringLiteral(": 14 PASS, 1 NG (93.3%)")))
        << qPrintable(line->text());

    // Every other text of the tab fits where it is drawn, or is cut with the whole in its tooltip.
    for (QLabel* l : w->widget<QWidget>("tab_mp")->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || dynamic_cast<FittedLabel*>(l))
            continue;
        SCOPED_TRACE(l->objectName().toStdString());
        const QRect room = l->contentsRect();
        if (l->text().contains(QChar(0x2026))) {
            EXPECT_GT(l->toolTip().size(), l->text().size() - 1) << qPrintable(l->text());
            continue;
        }
        if (l->wordWrap()) {
            EXPECT_LE(l->heightForWidth(room.width()), room.height()) << qPrintable(l->text());
        } else if (!l->text().contains(QLatin1Char('\n'))) {
            // One line: its ink, not the font's whole line height (a verdict's large letters).
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), room.width()) << qPrintable(l->text());
            EXPECT_LE(l->fontMetrics().tightBoundingRect(l->text()).height(), room.height()) << qPrintable(l->text());
        } else {
            const QRect need = l->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), int(l->alignment()), l->text());
            EXPECT_LE(need.width(), room.width()) << qPrintable(l->text());
            EXPECT_LE(need.height(), room.height()) << qPrintable(l->text());
        }
    }
}

}  // namespace

TEST(RunSummaryText, LastRunAndShiftTotals)
{
    const QVector<StateTally> shift{{QStringLiteral("FT1-Do RDT"), 8, 0}, {QStringLiteral("FT2-FTK Open Card"), 7, 1}};
    struct Case {
        std::optional<RunTally> last;
        QVector<StateTally> shift;
        const char* text;
    } cases[] = {
        {std::nullopt, {}, "No run yet"},
        {RunTally{QStringLiteral("FT2-FTK Open Card"), 7, 1, 65}, shift,
         "Last run FT2-FTK Open Card: 7 PASS, 1 NG, yield 87.5%, cycle 01:05 | Shift since 08:02:11: "
         "FT1-Do RDT 8 PASS, 0 NG (100.0%); FT2-FTK Open Card 7 PASS, 1 NG (87.5%)"},
        // Every disk left out: nothing ran, nothing is counted.
        {RunTally{QStringLiteral("FT1-Do RDT"), 0, 0, 1}, {}, "Last run FT1-Do RDT: no disk ran, cycle 00:01"},
        {RunTally{QStringLiteral("To Recovery Mode"), 0, 2, 6001}, {{QStringLiteral("To Recovery Mode"), 0, 2}},
         "Last run To Recovery Mode: 0 PASS, 2 NG, yield 0.0%, cycle 100:01 | Shift since 08:02:11: "
         "To Recovery Mode 0 PASS, 2 NG (0.0%)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunSummaryText(c.last, c.shift, QStringLiteral("08:02:11")), QLatin1String(c.text));

    // The line for a narrow strip: shorter words, and the shift's totals over all states.
    EXPECT_EQ(RunSummaryShortText(RunTally{QStringLiteral("FT2-FTK Open Card"), 7, 1, 65}, shift, QStringLiteral("08:02:11")),
              QStringLiteral("Last run FT2-FTK Open Card: 7 PASS, 1 NG (87.5%) in 01:05 | Shift since 08:02:11: "
                             "15 PASS, 1 NG (93.8%)"));
    EXPECT_EQ(RunSummaryShortText(RunTally{QStringLiteral("To Recovery Mode"), 0, 2, 6001},
                                  {{QStringLiteral("To Recovery Mode"), 0, 2}}, QStringLiteral("08:02:11")),
              QStringLiteral("Last run To Recovery Mode: 0 PASS, 2 NG (0.0%) in 100:01 | Shift since 08:02:11: "
                             "0 PASS, 2 NG (0.0%)"));
    EXPECT_EQ(RunSummaryShortText(RunTally{QStringLiteral("FT1-Do RDT"), 0, 0, 1}, {}, QStringLiteral("08:02:11")),
              QStringLiteral("Last run FT1-Do RDT: no disk ran, cycle 00:01"));
    EXPECT_EQ(RunSummaryShortText(std::nullopt, {}, QStringLiteral("08:02:11")), QStringLiteral("No run yet"));
}
