// The main window's start-up, registry settings, disk selection and tab rules, application
// timer, mouse, keys and close.
#include <QComboBox>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/dlg_main_ctl.h"
#include "app/dlg_wait_ctl.h"
#include "device/middle_io.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/utf16.h"

namespace {

// Fills the port's drive name, the field the window and KeepAlivePorts read to tell whether a disk
// is present.
void SetDisk(int port, const char* name)
{
    SetUtf16Field(ProgramInfo.DiskList.DiskInfo[port].PhysicalDrvName, QString::fromLatin1(name));
}

// Each test opens the window itself, so registry entries and files can be placed in the station
// before start-up.
class Window : public ::testing::Test {
protected:
    MainWindow* open()
    {
        w = station.makeWindow();
        EXPECT_FALSE(w->StartupEnded());
        // Wait dialogs close at the next tick; a short tick keeps the tests quick.
        w->AppRunTimer->setInterval(20);
        return w;
    }
    QTabWidget* tabs() { return w->widget<QTabWidget>("tabWidget"); }
    int indexOf(const char* page) { return tabs()->indexOf(w->widget<QWidget>(page)); }
    // The "sel" property of a port button is "1" for a selected or strong button and "0" for a
    // dimmed one.
    QString sel(int port) { return w->listdisk[port]->property("sel").toString(); }
    // The config items carry a lower-case file name as data and the state items carry the state
    // code. The signal blockers keep the window's index-change reactions from running while the
    // lists are rebuilt.
    void fillSelectors()
    {
        auto* configs = w->widget<QComboBox>("mp_comboconfig");
        auto* states = w->widget<QComboBox>("mp_combostate");
        const QSignalBlocker b1(configs), b2(states);
        configs->clear();
        configs->addItem("Line1.ini", "line1.ini");
        configs->addItem("Line2.ini", "line2.ini");
        states->clear();
        states->addItem("Auto Select", 0);
        states->addItem("Open Card", 2);
        states->addItem("Disk Clean", 4);
    }

    StationFixture station;
    MainWindow* w = nullptr;
};

}  // namespace

TEST_F(Window, FreshStationOpensAtDefaults)
{
    open();
    EXPECT_EQ(w->size(), QSize(1024, 700));
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(ProgramInfo.iUserLevel, 1);
    EXPECT_EQ(ProgramInfo.iFixPort, 0);
    EXPECT_EQ(ProgramInfo.currentTab, 0);
    // 255 stands for "no disk selected", the value on the production tab.
    EXPECT_EQ(ProgramInfo.iDiskId, 255);
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_TRUE(w->AppRunTimer->isActive());
    // Start-up may already have opened the disk-scan wait dialog, or the timer may have closed and
    // dropped it.
    EXPECT_EQ(w->waitdlg == nullptr || w->waitdlg->baseText() == "Wait Scan Disk ...", true);
    // The start time is six digits and the MAC is twelve upper-case hex digits, with no
    // separators.
    EXPECT_TRUE(QRegularExpression("^[0-9]{6}$").match(ProgramInfo.InitTime).hasMatch()) << ProgramInfo.InitTime.toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{12}$").match(ProgramInfo.MAC).hasMatch()) << ProgramInfo.MAC.toStdString();
    EXPECT_EQ(w->widget<QComboBox>("mp_comboconfig")->currentIndex(), 0);
    EXPECT_EQ(w->widget<QComboBox>("mp_combostate")->currentIndex(), 0);
    EXPECT_TRUE(station.boxes().isEmpty());
}

TEST_F(Window, StoredSelectionsAndTheConfigSwitch)
{
    // The station already holds Line1.ini, so the list has three entries, sorted by name.
    station.addConfigFile("Line2.ini", StationFixture::minimalConfig());
    station.addConfigFile("Line3.ini", StationFixture::minimalConfig());
    auto configIndex = [&] { return w->widget<QComboBox>("mp_comboconfig")->currentIndex(); };
    auto states = [&] { return w->widget<QComboBox>("mp_combostate"); };

    open();
    ASSERT_EQ(w->widget<QComboBox>("mp_comboconfig")->count(), 3);
    ASSERT_GE(states()->count(), 2) << "the minimal configuration offers several states";
    // The state code is read from a real list rather than hard-coded, so the cases fit whatever
    // states the minimal configuration offers.
    const int secondState = states()->itemData(1).toInt();
    station.closeWindow();

    struct Case {
        const char* name;
        int iConfig;
        const char* configFile;
        int iState;
        const char* autoCfg;
        int config;
        int state;
    };
    // Example: "the stored name wins" stores position 0 with name Line3.ini and expects index 2.
    // "Names compare exactly" stores line3.ini, which matches no item text, so position 1 stays.
    // An iConfig of 7 is past three entries and falls to 0, and state 0x5A5A is unknown, so it
    // gives index 0. The switch, given in lower case, matches line3.ini.
    const Case cases[] = {
        {"stored entries", 2, "", secondState, "", 2, 1},
        {"configuration beyond the list, unknown state", 7, "", 0x5A5A, "", 0, 0},
        {"the switch wins over the stored entry", 1, "", 0, "line3.ini", 2, 0},
        {"a switch naming no file selects the first", 2, "", 0, "line9.ini", 0, 0},
        {"the stored name wins over the position", 0, "Line3.ini", 0, "", 2, 0},
        {"names compare exactly", 1, "line3.ini", 0, "", 1, 0},
        {"a name whose file is gone leaves the position", 1, "Gone.ini", 0, "", 1, 0},
        {"the switch wins over the stored name", 0, "Line2.ini", 0, "line3.ini", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        station.setRegistry("iConfig", c.iConfig);
        station.setRegistry("ConfigFile", QString::fromLatin1(c.configFile));
        station.setRegistry("iState", c.iState);
        ProgramInfo.AutoCfg = QString::fromLatin1(c.autoCfg);
        open();
        EXPECT_EQ(configIndex(), c.config);
        EXPECT_EQ(states()->currentIndex(), c.state);
        // The switch is consumed at start-up, so it cannot steer the next open.
        EXPECT_TRUE(ProgramInfo.AutoCfg.isEmpty());
        station.closeWindow();
    }

    // A file added to the folder moves the stored one down the list: the next start still loads
    // the configuration that was selected.
    open();
    w->widget<QComboBox>("mp_comboconfig")->setCurrentIndex(2);
    const QString selected = w->widget<QComboBox>("mp_comboconfig")->currentText();
    station.closeWindow();
    EXPECT_EQ(station.registryInt("iConfig"), 2);
    EXPECT_EQ(station.registryText("ConfigFile"), selected);
    // Line0.ini sorts first, which moves the stored file from index 2 to 3. The restored selection
    // must therefore come from the stored name, not from iConfig.
    station.addConfigFile("Line0.ini", StationFixture::minimalConfig());
    open();
    EXPECT_NE(w->widget<QComboBox>("mp_comboconfig")->findText(selected), 2) << "the new file sorts before";
    EXPECT_EQ(w->widget<QComboBox>("mp_comboconfig")->currentText(), selected);
    EXPECT_EQ(QFileInfo(w->configurationFile()).fileName(), selected);
}

TEST_F(Window, RegistrySettingsAreRestored)
{
    station.setRegistry("iUserLevel", 11);
    station.setRegistry("iFixPort", 2);
    station.setRegistry("iWidth", 1200);
    station.setRegistry("iHeight", 800);
    open();
    EXPECT_EQ(ProgramInfo.iUserLevel, 11);
    EXPECT_EQ(ProgramInfo.iFixPort, 2);
    EXPECT_EQ(w->size(), QSize(1200, 800));
    // Too small a stored size still respects the minimum; a number that is no user level gives
    // an Operator.
    station.closeWindow();
    station.setRegistry("iWidth", 300);
    station.setRegistry("iHeight", 200);
    station.setRegistry("iUserLevel", 999);
    open();
    EXPECT_EQ(w->size(), QSize(1024, 700));
    // A user level of 999 is refused, while 11 above and 111 below are accepted as stored.
    EXPECT_EQ(ProgramInfo.iUserLevel, 1);
    station.closeWindow();
    station.setRegistry("iUserLevel", 111);
    open();
    EXPECT_EQ(ProgramInfo.iUserLevel, 111);
}

TEST_F(Window, CloseWritesTheRegistryInOrder)
{
    open();
    fillSelectors();
    w->widget<QComboBox>("mp_comboconfig")->setCurrentIndex(1);
    w->widget<QComboBox>("mp_combostate")->setCurrentIndex(2);
    w->widget<QCheckBox>("mp_checkBox_ForceBarcode")->setChecked(true);
    w->resize(1111, 777);
    station.closeWindow();
    // The names are read back lower-cased, in the order close writes them.
    EXPECT_EQ(station.registryNames(),
              (QStringList{"iconfig", "configfile", "istate", "bforcebarcode", "ismaximized", "iwidth", "iheight"}));
    EXPECT_EQ(station.registryInt("iConfig"), 1);
    EXPECT_EQ(station.registryText("ConfigFile"), QStringLiteral("Line2.ini"));
    // The stored state is the item's code, 4 for Disk Clean, not its list position 2.
    EXPECT_EQ(station.registryInt("iState"), 4);
    EXPECT_EQ(station.registryInt("bForceBarcode"), 1);
    EXPECT_EQ(station.registryInt("isMaximized"), 0);
    EXPECT_EQ(station.registryInt("iWidth"), 1111);
    EXPECT_EQ(station.registryInt("iHeight"), 777);
}

TEST_F(Window, MaximisedCloseKeepsTheLastNormalSize)
{
    station.setRegistry("iWidth", 1100);
    station.setRegistry("iHeight", 750);
    open();
    w->showMaximized();
    QApplication::processEvents();
    station.closeWindow();
    EXPECT_EQ(station.registryInt("isMaximized"), 1);
    // Maximised, the window keeps the normal size it had before maximising, so showNormal on the
    // next start returns to 1100×750.
    EXPECT_EQ(station.registryInt("iWidth"), 1100);
    EXPECT_EQ(station.registryInt("iHeight"), 750);

    open();
    EXPECT_TRUE(w->isMaximized());
    w->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(w->size(), QSize(1100, 750));
}

TEST_F(Window, NonAdministratorIsRefused)
{
    // Without administrator rights, start-up ends after one warning box with exit code 0, before
    // the timer exists. Closing afterwards writes no registry entry.
    station.setAdmin(false);
    w = station.makeWindow();
    EXPECT_TRUE(w->StartupEnded());
    EXPECT_EQ(w->StartupExitCode(), 0);
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(station.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(station.boxes()[0].title, QStringLiteral("Zentrova_1.0.0.36"));
    EXPECT_EQ(station.boxes()[0].text, QStringLiteral("Please run by administrator authority"));
    EXPECT_EQ(station.boxes()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(w->AppRunTimer, nullptr);  // nothing else was started
    station.closeWindow();
    EXPECT_TRUE(station.registryNames().isEmpty());
}

// The library is loaded once per process: this holds where the test runs in a process of its own
// (as CTest runs it).
TEST_F(Window, MissingDeviceLibraryEndsWithExitCodeOne)
{
    if (midLoaded())
        GTEST_SKIP() << "the device library is already loaded in this process";
    // With the device library gone, start-up ends with a critical box naming the file and exit
    // code 1, and the library stays unloaded.
    QFile::remove(station.path("Resource/libmiddleware.so"));
    w = station.makeWindow();
    EXPECT_TRUE(w->StartupEnded());
    EXPECT_EQ(w->StartupExitCode(), 1);
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(station.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(station.boxes()[0].text.contains("libmiddleware.so")) << station.boxes()[0].text.toStdString();
    EXPECT_FALSE(midLoaded());
}

TEST_F(Window, DiskTabsSelectAPortAndProductionClearsIt)
{
    open();
    // No disk at all: the Disk Info tab selects port 0.
    tabs()->setCurrentIndex(indexOf("tab_info"));
    EXPECT_EQ(ProgramInfo.iDiskId, 0);
    EXPECT_EQ(ProgramInfo.currentTab, indexOf("tab_info"));
    // With no disk present, port 0 is chosen; only the chosen button is strong, and the others are
    // dimmed.
    EXPECT_EQ(sel(0), "1");
    for (int port = 1; port < 8; ++port)
        EXPECT_EQ(sel(port), "0") << port;
    ASSERT_NE(w->waitdlg, nullptr);
    EXPECT_EQ(w->waitdlg->baseText(), QStringLiteral("Wait disk response data ..."));
    // Opening a disk tab runs the disk-response job in a wait dialog, and the 20 ms timer had
    // closed it before the call returned.
    EXPECT_FALSE(w->waitdlg->isVisible());  // closed by the timer

    // Back to production: no selection, every button strong again.
    tabs()->setCurrentIndex(0);
    EXPECT_EQ(ProgramInfo.iDiskId, 255);
    EXPECT_EQ(ProgramInfo.currentTab, 0);
    for (int port = 0; port < 8; ++port)
        EXPECT_EQ(sel(port), "1") << port;

    // Disks on ports 2 and 5: the RDT Result tab selects port 2.
    SetDisk(2, "/dev/nvme1n1");
    SetDisk(5, "/dev/nvme2n1");
    // FirstPresentPort picks the lowest port with a drive name, here 2 rather than 5.
    tabs()->setCurrentIndex(indexOf("tab_result"));
    EXPECT_EQ(ProgramInfo.iDiskId, 2);
    EXPECT_EQ(tabs()->currentIndex(), indexOf("tab_result"));
    EXPECT_EQ(ProgramInfo.currentTab, indexOf("tab_result"));

    // Moving between the two disk tabs keeps the selection.
    tabs()->setCurrentIndex(indexOf("tab_info"));
    EXPECT_EQ(ProgramInfo.iDiskId, 2);
}

TEST_F(Window, DiskButtonShowsDiskInfoAndSpaceDoesNotScanThere)
{
    open();
    // A left click selects the port and moves to the Disk Info tab. The response job runs to 100%
    // before click returns, and the tab-change guard is released again.
    w->listdisk[3]->click();
    EXPECT_EQ(ProgramInfo.iDiskId, 3);
    EXPECT_EQ(tabs()->currentIndex(), indexOf("tab_info"));
    EXPECT_EQ(ProgramInfo.currentTab, indexOf("tab_info"));
    EXPECT_EQ(sel(3), "1");
    EXPECT_EQ(sel(2), "0");
    EXPECT_FALSE(ProgramInfo.mutexChangeDiskTab);
    dlg_wait* last = w->waitdlg;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(dlg_wait::waitMsg(), QStringLiteral("Wait disk response data ... (100%)"));

    // Space on the Disk Info tab opens no scan dialog, so waitdlg still points at the last dialog.
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(w->waitdlg, last);  // no scan dialog
    EXPECT_EQ(ProgramInfo.iDiskId, 3);

    // A button clicked while on the RDT Result tab keeps that tab.
    tabs()->setCurrentIndex(indexOf("tab_result"));
    w->listdisk[6]->click();
    EXPECT_EQ(ProgramInfo.iDiskId, 6);
    EXPECT_EQ(tabs()->currentIndex(), indexOf("tab_result"));
}

TEST_F(Window, RunForcesTheProductionTab)
{
    station.setRegistry("iUserLevel", 11);
    open();
    // While a run is going, every tab change snaps back to production and disk buttons select
    // nothing.
    ProgramInfo.Thread_Running = true;
    tabs()->setCurrentIndex(indexOf("tab_info"));
    EXPECT_EQ(tabs()->currentIndex(), 0);
    w->listdisk[4]->click();
    EXPECT_EQ(ProgramInfo.iDiskId, 255);
    EXPECT_EQ(tabs()->currentIndex(), 0);

    // Right clicks do nothing during a run.
    StationFixture::closeNextModal(QDialog::Rejected, 300);
    QTest::mouseClick(w->listdisk[1], Qt::RightButton);
    QTest::mouseClick(w->widget<QLabel>("main_labelWO"), Qt::RightButton);
    QTest::qWait(350);
    EXPECT_TRUE(StationFixture::lastClosedDialog().isEmpty());
    EXPECT_EQ(tabs()->currentIndex(), 0);
    // ProgramInfo is global and outlives the window, so the running flag is reset for later tests.
    ProgramInfo.Thread_Running = false;
}

TEST_F(Window, RightClicksAboveOperator)
{
    station.setRegistry("iUserLevel", 11);
    open();
    // The right click on a disk opens the port map modally; this closes it so the click returns.
    StationFixture::closeNextModal();
    QTest::mouseClick(w->listdisk[2], Qt::RightButton);
    EXPECT_EQ(StationFixture::lastClosedDialog(), QStringLiteral("dlg_portmap"));
    EXPECT_EQ(ProgramInfo.iDiskId, 255);  // a right click selects nothing

    auto* table = w->widget<QTableWidget>("cfg_tablewidget");
    // Sixty rows make the table scroll. The editor goes into the first visible column, and the
    // table grows a column if none is visible.
    table->setRowCount(60);
    int column = 0;
    while (column < table->columnCount() && table->isColumnHidden(column))
        ++column;
    table->setColumnCount(std::max(table->columnCount(), column + 1));
    auto* editor = new QLineEdit("WO-2024-17");
    table->setCellWidget(1, column, editor);
    ProgramInfo.work_order_editbox = editor;
    // The operator had scrolled the editor away, then went back to production.
    tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    table->scrollToBottom();
    QApplication::processEvents();
    tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    ASSERT_GT(table->verticalScrollBar()->value(), 0);
    // Keyboard focus only reaches widgets of the active window, and the focus change may arrive
    // through later events, hence the polling wait.
    QApplication::setActiveWindow(w);
    QTest::mouseClick(w->widget<QLabel>("main_labelWO"), Qt::RightButton);
    // A right click on the work order label, above Operator level, opens the config tab, scrolls
    // the table to the top, and focuses the editor with its text selected.
    EXPECT_EQ(tabs()->currentIndex(), 1);
    EXPECT_EQ(ProgramInfo.currentTab, 1);
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(StationFixture::waitFor([&] { return editor->hasFocus(); }, 2000));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("WO-2024-17"));
    // The editor is owned by the table and dies with the window, so the global pointer is cleared.
    ProgramInfo.work_order_editbox = nullptr;
}

TEST_F(Window, RightClicksIgnoredForOperator)
{
    // At the default Operator level, both right clicks open nothing and the tab stays.
    open();
    StationFixture::closeNextModal(QDialog::Rejected, 300);
    QTest::mouseClick(w->listdisk[2], Qt::RightButton);
    QTest::mouseClick(w->widget<QLabel>("main_labelWO"), Qt::RightButton);
    QTest::qWait(350);
    EXPECT_TRUE(StationFixture::lastClosedDialog().isEmpty());
    EXPECT_EQ(tabs()->currentIndex(), 0);
}

TEST_F(Window, UnsavedConfigurationQuestion)
{
    station.setRegistry("iUserLevel", 11);
    open();
    ProgramInfo.cfg_changed = true;
    // The question is asked only when leaving the editor with unsaved changes, and only above
    // Operator level.
    tabs()->setCurrentIndex(1);  // into the editor: no question
    EXPECT_TRUE(station.boxes().isEmpty());

    station.scriptAnswers({QMessageBox::No});
    tabs()->setCurrentIndex(0);
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_EQ(station.boxes()[0].icon, QMessageBox::Question);
    EXPECT_EQ(station.boxes()[0].text, QStringLiteral("Config changed, do you want save it?"));
    EXPECT_EQ(station.boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // Answering No still moves to production.
    EXPECT_EQ(ProgramInfo.currentTab, 0);

    // An Operator is never asked.
    station.clearBoxes();
    ProgramInfo.iUserLevel = 1;
    ProgramInfo.cfg_changed = true;
    tabs()->setCurrentIndex(1);
    tabs()->setCurrentIndex(0);
    EXPECT_TRUE(station.boxes().isEmpty());
    ProgramInfo.cfg_changed = false;
}

// A save that fails after "Yes" keeps the user in the editor with the edits, like a refused check.
TEST_F(Window, FailedSaveAfterTheQuestionStaysInTheEditor)
{
    station.setRegistry("iUserLevel", 11);
    open();
    tabs()->setCurrentWidget(w->widget<QWidget>("tab_config"));
    ProgramInfo.cfg_changed = true;
    // The file turns into no INI file behind the station's back, so it cannot be rewritten.
    station.addConfigFile("Line1.ini", QString::fromUtf8(station.readFile("Line1.ini")) + "not a key line\r\n");
    station.clearBoxes();
    station.scriptAnswers({QMessageBox::Yes, QMessageBox::Ok});
    tabs()->setCurrentWidget(w->widget<QWidget>("tab_mp"));
    ASSERT_EQ(station.boxes().size(), 2);
    EXPECT_TRUE(station.boxes()[1].text.startsWith(QStringLiteral("Save Config fail:\n")));
    EXPECT_EQ(tabs()->currentWidget(), w->widget<QWidget>("tab_config"));
    EXPECT_TRUE(ProgramInfo.cfg_changed);
    ProgramInfo.cfg_changed = false;
}

TEST_F(Window, EscapeDoesNothing)
{
    open();
    QTest::keyClick(w, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(station.boxes().isEmpty());
}

TEST_F(Window, CloseInAutoModeDeletesAutoDat)
{
    open();
    // Auto.dat is deleted on close only in auto mode; mode 0 leaves it in place.
    ProgramInfo.AutoMode = 1;
    station.addFile("Auto.dat", "[AutoMode]\r\nstatus = END\r\n\r\n");
    station.closeWindow();
    EXPECT_FALSE(QFile::exists(station.path("Auto.dat")));

    // Reset before reopening, because the next window would otherwise start in auto mode too.
    ProgramInfo.AutoMode = 0;
    open();
    station.addFile("Auto.dat", "[AutoMode]\r\nstatus = END\r\n\r\n");
    station.closeWindow();
    EXPECT_TRUE(QFile::exists(station.path("Auto.dat")));
}

TEST_F(Window, TimerTickClosesTheFinishedWaitDialog)
{
    open();
    // The timer is stopped so each tick is driven by hand and counted exactly.
    w->AppRunTimer->stop();
    dlg_wait* dlg = w->CreateWaitDialog("Wait Scan Disk ...");
    EXPECT_EQ(w->waitdlg, dlg);
    dlg->show();
    const int before = ProgramInfo.iAppRunSec;

    // Each tick copies the shared message into the dialog, and the dialog stays open until the
    // flag is set.
    dlg_wait::setWaitMsg("half way");
    w->AppRunTimer_Tick();
    EXPECT_EQ(ProgramInfo.iAppRunSec, before + 1);
    EXPECT_EQ(dlg->message(), QStringLiteral("half way"));
    EXPECT_TRUE(dlg->isVisible());

    // The finished flag makes the tick close the dialog with result 1 and clear the flag.
    dlg_wait::finishjob = 1;
    w->AppRunTimer_Tick();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 1);
    EXPECT_EQ(dlg_wait::finishjob.load(), 0);
}

TEST_F(Window, TimerTickWithoutAnyWaitDialogStillCounts)
{
    // Ninety ticks reach the first keep-alive for the disk on port 0, with no wait dialog for the
    // tick to touch.
    ProgramInfo.AutoMode = 1;  // no start-up scan, so no wait dialog
    open();
    w->AppRunTimer->stop();
    if (w->waitdlg)
        GTEST_SKIP() << "start-up created a wait dialog";
    SetDisk(0, "/dev/nvme0n1");
    const int before = ProgramInfo.iAppRunSec;
    for (int i = 0; i < 90; ++i)
        w->AppRunTimer_Tick();
    EXPECT_EQ(ProgramInfo.iAppRunSec, before + 90);
    ProgramInfo.AutoMode = 0;
}

TEST_F(Window, TimerTickGrowsAWindowSmallerThanItsTabs)
{
    open();
    w->AppRunTimer->stop();
    auto* t = tabs();
    const QSize size = w->size();
    // Example: from 1024×700, tabs of 1034×710 make one tick grow the window to 1025×701. The
    // layout then fits the tabs to the window, so the second tick finds nothing larger and the
    // size stays.
    t->resize(size.width() + 10, size.height() + 10);
    w->AppRunTimer_Tick();
    QApplication::processEvents();
    EXPECT_EQ(w->size(), size + QSize(1, 1));
    EXPECT_EQ(t->size(), w->size());  // laid out again by the resize rules
    w->AppRunTimer_Tick();
    QApplication::processEvents();
    EXPECT_EQ(w->size(), size + QSize(1, 1));
}

TEST(KeepAlive, EveryNinetyTicksToPortsWithADiskInPortOrder)
{
    DISKLIST list{};
    SetUtf16Field(list.DiskInfo[4].PhysicalDrvName, QStringLiteral("/dev/nvme4n1"));
    SetUtf16Field(list.DiskInfo[0].PhysicalDrvName, QStringLiteral("/dev/nvme0n1"));
    struct Case {
        int tick;
        bool running;
        QVector<int> ports;
    };
    // Only multiples of 90 send, 89, 91 and 1 do not, and nothing is sent during a run. Ports come
    // out in ascending order although port 4 was filled first.
    const Case cases[] = {
        {90, false, {0, 4}}, {180, false, {0, 4}}, {89, false, {}}, {91, false, {}},
        {90, true, {}},      {1, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepAlivePorts(c.tick, c.running, list), c.ports) << c.tick << " " << c.running;
    EXPECT_TRUE(KeepAlivePorts(90, false, DISKLIST{}).isEmpty());
    // Entries past port 7 never count.
    DISKLIST far{};
    SetUtf16Field(far.DiskInfo[8].PhysicalDrvName, QStringLiteral("/dev/nvme8n1"));
    EXPECT_TRUE(KeepAlivePorts(90, false, far).isEmpty());
    // With no disk on ports 0 to 7, FirstPresentPort gives 0, the same answer as a disk on port 0.
    EXPECT_EQ(FirstPresentPort(far), 0);
    EXPECT_EQ(FirstPresentPort(list), 0);
    DISKLIST two{};
    SetUtf16Field(two.DiskInfo[5].PhysicalDrvName, QStringLiteral("b"));
    SetUtf16Field(two.DiskInfo[2].PhysicalDrvName, QStringLiteral("a"));
    EXPECT_EQ(FirstPresentPort(two), 2);
}

// Not a check: saves a picture of the window for a person to look at.
//   test_gui --gtest_also_run_disabled_tests --gtest_filter=*Screenshot*
TEST_F(Window, DISABLED_Screenshot)
{
    open();
    // The file name and its "-result" and "-wait" variants come from ZENTROVA_SCREENSHOT or the
    // /tmp default.
    const QString file = qEnvironmentVariable("ZENTROVA_SCREENSHOT", "/tmp/zentrova-window.png");
    ASSERT_TRUE(w->grab().save(file));
    tabs()->setCurrentIndex(indexOf("tab_result"));
    w->grab().save(QString(file).replace(".png", "-result.png"));
    dlg_wait* dlg = w->CreateWaitDialog("Wait disk response data ... ( 60%)");
    // The wait dialog is grabbed without being shown or run, so no job starts.
    dlg->grab().save(QString(file).replace(".png", "-wait.png"));
}
