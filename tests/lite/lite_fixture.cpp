/*
 * Sets up and drives the lite edition's station for its table-driven GUI tests. addConfig writes
 * an encoded Corvin configuration that points at the "FW" folder, and addBench describes the
 * simulated disks in bench.json. open then starts the real main window at a given user level, and
 * runSelectedState presses Start and waits for both the run and its report. The bench makes
 * firmware updates instant, so TearDown must run afterwards to put the default delay back.
 */
#include "lite_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "reports/mp_report_queue.h"
#include "util/program_info.h"

void LiteStation::TearDown()
{
    // Puts the firmware-update delay back to 2000, so a bench's zero delay cannot carry into later
    // tests.
    midSetUpdateFWDelay(2000);
    ConfigGuiTest::TearDown();
}

QString LiteStation::addConfig(const QString& name, const QMap<QString, QString>& changes)
{
    // The folder must exist before WriteConfig writes a configuration that refers to it.
    QDir(station.folder()).mkpath(QStringLiteral("FW"));
    return WriteConfig(station, name, PROJECT::Corvin, changes, QStringLiteral("FW"));
}

void LiteStation::addBench(int count)
{
    QStringList disks;
    for (int id = 1; id <= count; ++id)
        disks << QStringLiteral("{\"port_id\": %1, \"serial\": \"SN%2\"}").arg(id).arg(id, 4, 10, QLatin1Char('0'));
    station.addResourceFile(QStringLiteral("bench.json"),
                            QStringLiteral("{\"time_scale\": 0, \"defaults\": {\"soc\": \"0x7130\", \"fw_base\": \"FTK\", "
                                           "\"model\": \"ARVENTIX\"}, \"disks\": [%1]}")
                                .arg(disks.join(QStringLiteral(", ")))
                                .toUtf8());
    // Makes every firmware update instant for the bench's runs; TearDown undoes it.
    midSetUpdateFWDelay(0);
}

void LiteStation::open(int userLevel)
{
    station.setRegistry(QStringLiteral("iUserLevel"), userLevel);
    w = station.makeWindow();
    // On failure, the message shows the texts of the boxes that start-up raised.
    ASSERT_FALSE(w->StartupEnded()) << qPrintable(BoxTexts(station).join('|'));
    w->AppRunTimer->setInterval(20);
}

QStringList LiteStation::comboTexts(const char* name) const
{
    QStringList texts;
    auto* combo = w->widget<QComboBox>(name);
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QStringList LiteStation::tabNames(const char* tabWidget) const
{
    QStringList names;
    auto* tabs = w->widget<QTabWidget>(tabWidget);
    for (int i = 0; i < tabs->count(); ++i)
        names << tabs->widget(i)->objectName();
    return names;
}

void LiteStation::runSelectedState()
{
    w->on_mp_btnstart_clicked();
    // A run may take up to 20 s; the report is written on its own thread, so it is awaited
    // separately.
    EXPECT_TRUE(StationFixture::waitFor([] { return !ProgramInfo.Thread_Running; }, 20000));
    EXPECT_TRUE(MpReportQueue::WaitIdle(30000));  // the run's report, written on its own thread
}
