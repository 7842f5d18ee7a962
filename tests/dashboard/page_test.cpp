// The dashboard page in a real browser: headless Chromium loads it from zentrova-dashboard (the
// program of the station folder) over a fixture line, and the test reads the rendered figures and
// rows from the DOM; then records are appended, the database goes away and comes back, and the
// page follows each change without being reloaded. Screenshots are kept in the build folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "dashboard_process.h"
#include "device/middle_struct.h"
#include "line_fixture.h"
#include "records/records_settings.h"
#include "util/platform.h"
#include "webdriver.h"

using nlohmann::json;

namespace {

// Everything the checks need from the page, as the user sees it.
const char* const ReadPage = R"JS(
const rows = (id) => Array.from(document.querySelectorAll('#' + id + ' tbody tr'))
  .map((tr) => Array.from(tr.cells).map((td) => td.textContent));
const text = (root, selector) => root.querySelector(selector).textContent;
const banner = document.getElementById('banner');
return {
  status: document.body.dataset.status,
  marker: window.zentrovaTestMarker || 0,
  tiles: Array.from(document.querySelectorAll('#states .tile')).map((t) =>
    [t.dataset.state, text(t, '.yield'), text(t, '.runs'), text(t, '.pass'), text(t, '.ng')]),
  stations: rows('stations'),
  configs: rows('configs'),
  pareto: rows('pareto'),
  latest: rows('latest'),
  history: document.getElementById('history').hidden ? [] : rows('history'),
  banner: banner.hidden ? '' : banner.textContent,
  bars: document.querySelectorAll('#hourly-chart rect').length + document.querySelectorAll('#daily-chart rect').length,
  paretoBars: document.querySelectorAll('#pareto-chart rect').length,
};
)JS";

using Rows = std::vector<std::vector<std::string>>;

Rows rowsOf(const json& page, const char* table)
{
    return page[table].get<Rows>();
}

// Cells 1.. of the latest runs' first row (cell 0 is the time).
std::vector<std::string> newestRun(const json& page)
{
    const Rows latest = rowsOf(page, "latest");
    return latest.empty() ? std::vector<std::string>() : std::vector<std::string>(latest[0].begin() + 1, latest[0].end());
}

void keepScreenshot(WebDriver& browser, const char* name)
{
    const QByteArray png = browser.screenshot();
    EXPECT_TRUE(png.startsWith("\x89PNG")) << name;
    QDir().mkpath(QStringLiteral(ZENTROVA_TEST_ARTEFACTS));
    QFile file(QStringLiteral(ZENTROVA_TEST_ARTEFACTS "/%1").arg(QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(png) == png.size()) << name;
}

}  // namespace

TEST(DashboardPage, ShowsTheLineAndFollowsItLiveWithoutAReload)
{
    if (!WebDriver::whyAbsent().isEmpty())
        GTEST_SKIP() << WebDriver::whyAbsent().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordsSettings s;
    s.station = QStringLiteral("St1");
    s.sqliteFile = dir.filePath(QLatin1String(RecordsDbFileName));
    const QDateTime now = QDateTime::currentDateTime();
    QString error;
    ASSERT_TRUE(InsertRecords(s, LineFixture(now), &error)) << error.toStdString();

    DashboardProcess program;
    ASSERT_TRUE(program.start({QStringLiteral("--db"), s.sqliteFile})) << program.output();
    std::unique_ptr<WebDriver> browser = WebDriver::start(&error);
    ASSERT_TRUE(browser) << error.toStdString();
    std::string why;
    ASSERT_TRUE(browser->navigate(program.url(), &why)) << why;
    ASSERT_TRUE(browser->waitUntil("return document.body.dataset.status === 'ok';", 30000)) << browser->execute(ReadPage).dump();
    browser->execute("window.zentrovaTestMarker = 4711; return true;");

    // The figures of the fixture, with the station folder's own error texts.
    Platform::setProgramFolder(QStringLiteral(ZENTROVA_STATION_DIR));
    const std::string defects = GetErrorCodeString(0x000C).toStdString(), timeout = GetErrorCodeString(0x0023).toStdString();
    json page = browser->execute(ReadPage);
    EXPECT_EQ(page["tiles"], json::parse(R"([["FT1-Do RDT","75.0%","4","3","1"],["FT2-FTK Open Card","60.0%","5","3","2"]])"));
    EXPECT_EQ(rowsOf(page, "stations"), (Rows{{"St1", LineFt1, "4", "3", "1", "75.0%"},
                                              {"St1", LineFt2, "3", "2", "1", "66.7%"},
                                              {"St2", LineFt2, "2", "1", "1", "50.0%"}}));
    EXPECT_EQ(rowsOf(page, "configs"), (Rows{{"Demo_Corvin.ini", LineFt1, "4", "3", "1", "75.0%"},
                                             {"Demo_Corvin.ini", LineFt2, "3", "2", "1", "66.7%"},
                                             {"Other.ini", LineFt2, "2", "1", "1", "50.0%"}}));
    EXPECT_EQ(rowsOf(page, "pareto"),
              (Rows{{"0x000C", defects, "FT1-Do RDT 1, FT2-FTK Open Card 1", "2", "66.7%", "66.7%"},
                    {"0x0023", timeout, "FT2-FTK Open Card 1", "1", "33.3%", "100.0%"}}));
    EXPECT_EQ(rowsOf(page, "latest").size(), 11u);
    EXPECT_EQ(newestRun(page), (std::vector<std::string>{"St2", LineFt2, "1", "L-009", "Other.ini", "NG 0x000C", "failed"}));
    EXPECT_GE(page["bars"].get<int>(), 4);
    EXPECT_EQ(page["paretoBars"], 2);

    // A station stores two more results: the page shows them within a few seconds.
    ASSERT_TRUE(InsertRecords(s, {LineRecord(QStringLiteral("St3"), QStringLiteral("Demo_Corvin.ini"), LineFt2, QStringLiteral("N-100"), 0, now),
                                  LineRecord(QStringLiteral("St3"), QStringLiteral("Demo_Corvin.ini"), LineFt2, QStringLiteral("N-101"), 0x0023, now.addSecs(1))},
                              &error))
        << error.toStdString();
    ASSERT_TRUE(browser->waitUntil("const r = document.querySelector('#latest tbody tr');"
                                   "return !!r && r.dataset.serial === 'N-101';",
                                   20000))
        << browser->execute(ReadPage).dump();
    page = browser->execute(ReadPage);
    EXPECT_EQ(page["marker"], 4711);  // the same page, not a reloaded one
    EXPECT_EQ(page["tiles"][1], json::parse(R"(["FT2-FTK Open Card","57.1%","7","4","3"])"));
    EXPECT_EQ(rowsOf(page, "stations").back(), (std::vector<std::string>{"St3", LineFt2, "2", "1", "1", "50.0%"}));
    EXPECT_EQ(rowsOf(page, "pareto")[1], (std::vector<std::string>{"0x0023", timeout, "FT2-FTK Open Card 2", "2", "50.0%", "100.0%"}));
    EXPECT_EQ(newestRun(page), (std::vector<std::string>{"St3", LineFt2, "1", "N-101", "Demo_Corvin.ini", "NG 0x0023", "failed"}));

    // A serial number's history: both of its states, oldest first.
    browser->execute("document.getElementById('serial').value = arguments[0];"
                     "document.getElementById('search').requestSubmit(); return true;",
                     json::array({"L-001"}));
    ASSERT_TRUE(browser->waitUntil("return document.querySelectorAll('#history tbody tr').length === 2;", 10000));
    page = browser->execute(ReadPage);
    ASSERT_EQ(rowsOf(page, "history").size(), 2u);
    EXPECT_EQ(rowsOf(page, "history")[0][5], LineFt1);
    EXPECT_EQ(rowsOf(page, "history")[1][5], LineFt2);
    EXPECT_EQ(rowsOf(page, "history")[1][7], "PASS");

    // The database goes away: the page says so, keeps its last figures, and recovers by itself.
    const QString moved = s.sqliteFile + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(s.sqliteFile, moved));
    const bool sawAway = browser->waitUntil("return document.body.dataset.status === 'unavailable';", 20000);
    page = browser->execute(ReadPage);
    if (sawAway)
        keepScreenshot(*browser, "dashboard_unavailable.png");
    EXPECT_TRUE(QFile::rename(moved, s.sqliteFile));
    ASSERT_TRUE(sawAway) << page.dump();
    EXPECT_NE(page["banner"].get<std::string>().find("database unavailable"), std::string::npos) << page.dump();
    EXPECT_EQ(rowsOf(page, "latest").size(), 13u);
    ASSERT_TRUE(browser->waitUntil("return document.body.dataset.status === 'ok';", 20000)) << browser->execute(ReadPage).dump();
    page = browser->execute(ReadPage);
    EXPECT_EQ(page["banner"], "");
    EXPECT_EQ(page["marker"], 4711);
    keepScreenshot(*browser, "dashboard_page.png");
}
