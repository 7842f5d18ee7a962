// Listing and loading configuration files, and hand-edited files that are wrong in every way a
// file can be: none may stop the program, lose the file or write beyond a record field.
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "app/dlg_main_ctl.h"
#include "app/dlg_passwd_ctl.h"
#include "config/config_layout.h"
#include "config/middle_uiobj.h"
#include "config/tab_config.h"
#include "config_helpers.h"
#include "device/middle_struct.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace {

using ConfigFiles = ConfigGuiTest;

// Every debug-log line written under the station folder.
QString DebugLog(const StationFixture& station)
{
    // Closes the debug log before the files are read, so that the text gathered here holds the
    // lines written up to this call.
    CloseDebugLog();
    QString text;
    // The search recurses because LogHere sends the log into a "logs" subfolder of the station.
    // The order of the files is not fixed, so callers only test whether the text contains a line.
    QDirIterator it(station.folder(), {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        f.open(QIODevice::ReadOnly);
        text += QString::fromUtf8(f.readAll());
    }
    return text;
}

QStringList Listed(MainWindow* w)
{
    QStringList names;
    // Item texts are taken in list order, so an expectation on the result checks both which files
    // are listed and their order.
    auto* list = w->widget<QComboBox>("cfg_comboconfig");
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    return names;
}

// Switches the debug log on and sends it into a subfolder, so that the tests reading DebugLog have
// messages to find.
const QMap<QString, QString> LogHere = {{"autosave_dbg_log", "1"}, {"log_folder", "logs"}};

}  // namespace

// Files are named A_ to F_ so that the expected list order follows from their names. Only A and
// the upgraded B may appear in the list. C has an unknown controller ID, D has no
// [ProductionConfig] section, and E and F name a firmware folder that is absent or empty.
TEST_F(ConfigFiles, ListingUpgradesOldFilesAndSkipsBadFolders)
{
    WriteConfig(station, "A_Good.ini", PROJECT::Corvin);
    // This old file has a socid but no projectcode. The listing writes projectcode 2 into it and
    // hides that item, as the checks below show.
    station.addConfigFile("B_Old.ini", "[ProductionConfig]\r\nsocid = 0x7120\r\nfw_folder = FW\r\n\r\n");
    station.addConfigFile("C_Other.ini", "[ProductionConfig]\r\nsocid = 0x9999\r\nfw_folder = FW\r\n\r\n");
    station.addConfigFile("D_Plain.ini", "[Something]\r\nkey = value\r\n\r\n");
    WriteConfig(station, "E_NoFolder.ini", PROJECT::Corvin, {{"fw_folder", "NoSuch"}});
    WriteConfig(station, "F_Empty.ini", PROJECT::Corvin, {{"fw_folder", ""}});
    MainWindow* w = station.makeWindow();

    EXPECT_EQ(Listed(w), QStringList({"A_Good.ini", "B_Old.ini"}));
    // The second list keeps each file's name in lower case as item data.
    EXPECT_EQ(w->widget<QComboBox>("mp_comboconfig")->itemData(1).toString(), "b_old.ini");
    EXPECT_EQ(ReadKey(station.path("B_Old.ini"), "ProductionConfig", "projectcode"), "2");
    EXPECT_EQ(ReadKey(station.path("B_Old.ini"), "Visible", "projectcode"), "hide");
    // The listing writes projectcode 0 into the unknown controller's file, yet leaves that file
    // out of the list.
    EXPECT_EQ(ReadKey(station.path("C_Other.ini"), "ProductionConfig", "projectcode"), "0");
    // Each configuration with a missing firmware folder raises one message box naming the file and
    // the folder. The empty folder name yields an empty text after the colon.
    EXPECT_EQ(BoxTexts(station), QStringList({" E_NoFolder.ini fw_folder\n not exist: NoSuch",
                                              " F_Empty.ini fw_folder\n not exist: "}));
    // The upgraded old file loads as Tamber Plus.
    w->widget<QComboBox>("cfg_comboconfig")->setCurrentIndex(1);
    EXPECT_EQ(ProgramInfo.ProjectCode, PROJECT::TamberPlus1);
    EXPECT_EQ(w->ProductConfig.SocID, 0x7120);
}

// Windows names ignore case: a configuration naming "fw" finds the package folder "FW" and its images.
TEST_F(ConfigFiles, FirmwareFolderNamedInAnotherCaseIsFound)
{
    station.addFile("FW/p_prog.fw", "x");
    WriteConfig(station, "A_Exact.ini", PROJECT::Corvin);
    // The folder is written as "fw" while the disk folder is "FW", and the programmer image is
    // picked from inside it.
    WriteConfig(station, "B_Lower.ini", PROJECT::Corvin, {{"programmer_file", "p_prog.fw"}}, "fw");
    station.setRegistry("iUserLevel", USER::Administrator);
    MainWindow* w = station.makeWindow();
    EXPECT_EQ(Listed(w), QStringList({"A_Exact.ini", "B_Lower.ini"}));
    EXPECT_TRUE(BoxTexts(station).isEmpty()) << BoxTexts(station).join(" | ").toStdString();
    w->widget<QComboBox>("cfg_comboconfig")->setCurrentIndex(1);
    // The cast gives null when the row is absent or holds another editor, and ASSERT stops the
    // test before the pointer is used.
    auto* list = qobject_cast<QFWLIST*>(EditorOf(w, "Programmer File"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "p_prog.fw");
}

// A key written twice makes the file unreadable. Such a file is left out of the list and kept byte
// for byte, and the reason goes to the debug log.
TEST_F(ConfigFiles, RepeatedKeyReadsAsDefaultsAndIsNeverDamaged)
{
    WriteConfig(station, "A_Good.ini", PROJECT::Corvin, LogHere);
    const QByteArray broken =
        "[ProductionConfig]\r\nsocid = 0x7130\r\nprojectcode = 4\r\nfw_folder = FW\r\nmodel_name = ONE\r\n"
        "model_name = TWO\r\n\r\n";
    station.addConfigFile("B_Broken.ini", QString::fromLatin1(broken));
    station.setRegistry("iUserLevel", USER::Administrator);
    MainWindow* w = station.makeWindow();
    EXPECT_EQ(Listed(w), QStringList({"A_Good.ini"}));
    EXPECT_EQ(station.readFile("B_Broken.ini"), broken);
    EXPECT_TRUE(DebugLog(station).contains("B_Broken.ini is not a readable INI file")) << DebugLog(station).toStdString();

    // The listed file is broken by hand while the station runs: the next load gives every default.
    const QByteArray good = station.readFile("A_Good.ini");
    QByteArray bad = good;
    // New Config already writes "socid = show" under [Visible], so this line repeats a key in that
    // section of a file that is already listed.
    bad.replace("[Visible]\r\n", "[Visible]\r\nsocid = show\r\n");
    station.addFile("A_Good.ini", bad);
    // Loading the now-broken file resets every item to its default. The project code becomes 0,
    // the model name ARVENTIX and op_fix_production 63.
    TAB_Config::LoadConfig(*w);
    EXPECT_EQ(ProgramInfo.ProjectCode, 0);
    EXPECT_EQ(ConfigText(w->ProductConfig.model_name), "ARVENTIX");
    EXPECT_EQ(w->ProductConfig.op_fix_production, 63);
    EXPECT_TRUE(DebugLog(station).contains("every item takes its default"));
    // Saving cannot repair what it cannot read: the file stays as it is and the user is told.
    station.clearBoxes();
    // Saving fails rather than overwriting the file, so the hand-broken bytes remain as they were.
    EXPECT_FALSE(TAB_Config::SaveConfig(*w, station.path("A_Good.ini")));
    EXPECT_EQ(station.readFile("A_Good.ini"), bad);
    ASSERT_EQ(station.boxes().size(), 1);
    EXPECT_TRUE(station.boxes()[0].text.startsWith("Save Config fail"));
}

// Each key covers a different case. There are texts longer than their record fields (100
// characters into 64, 20 into 16) and numbers written as words. There is also an empty numeric
// value.
TEST_F(ConfigFiles, LongTextsAreCutAndNonNumbersTakeTheDefault)
{
    QMap<QString, QString> keys = LogHere;
    keys.insert("model_name", QString(100, 'M'));
    keys.insert("fw_reversion", "R1");
    keys.insert("partition_label", "LABEL_LONGER_THAN_16");
    keys.insert("rdt_tcl_loop", "abc");
    keys.insert("ch_exist_bmp", "");
    keys.insert("sn_autokeep", "yes");
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, keys);
    station.setRegistry("iUserLevel", USER::Administrator);
    MainWindow* w = station.makeWindow();
    // The window must still be running for its record and editors to be checked.
    ASSERT_FALSE(w->StartupEnded());

    EXPECT_EQ(ConfigText(w->ProductConfig.model_name), QString(64, 'M'));
    EXPECT_EQ(ConfigText(w->ProductConfig.fw_reversion), "R1");
    // The 20-character label is cut to the field's 16 bytes, so "LABEL_LONGER_THAN_16" becomes
    // "LABEL_LONGER_THA".
    EXPECT_EQ(ConfigText(w->ProductConfig.partition_label), "LABEL_LONGER_THA");
    EXPECT_EQ(w->ProductConfig.create_partition, 0);
    EXPECT_EQ(w->ProductConfig.op_fix_production, 63);
    // "abc" is not a number, so rdt_tcl_loop takes its default of 1 both in the record and in the
    // editor shown below.
    EXPECT_EQ(w->ProductConfig.rdt_tcl_loop, 1);
    EXPECT_EQ(w->ProductConfig.sn_autokeep, 1);
    // An empty value reads as 0, which the CH Exist Map editor shows as "No Check".
    EXPECT_EQ(w->ProductConfig.ch_exist_bmp, 0);
    EXPECT_EQ(qobject_cast<QCOMBOBOX*>(EditorOf(w, "TLC Loop"))->valueText(), "1");
    EXPECT_EQ(qobject_cast<QCOMBOCHK*>(EditorOf(w, "Check CH Exist Map"))->currentText(), "No Check");
    const QString log = DebugLog(station);
    EXPECT_TRUE(log.contains("model_name longer than 64 bytes, cut to the field"));
    EXPECT_TRUE(log.contains("rdt_tcl_loop value \"abc\" is not a number, default \"1\" used"));
    EXPECT_TRUE(log.contains("sn_autokeep value \"yes\" is not a number"));
    // The file itself keeps what it held.
    EXPECT_EQ(ReadKey(station.path("Line1.ini"), "ProductionConfig", "rdt_tcl_loop"), "abc");
}

// A NUL typed into a file by hand: the record holds the text before it and nothing after it, and
// a save and a reload give the same record.
TEST_F(ConfigFiles, TextEndsAtItsFirstNulInTheRecordAndAfterASave)
{
    const QString file = WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"pci_ssdid", "ABCD"}});
    QByteArray bytes = station.readFile("Line1.ini");
    ASSERT_TRUE(bytes.contains("pci_ssdid = ABCD\r\n"));
    // The length is given explicitly because QByteArray built from a plain char pointer would stop
    // at the embedded NUL.
    bytes.replace("pci_ssdid = ABCD\r\n", QByteArray("pci_ssdid = a\0bc\r\n", 19));
    station.addFile("Line1.ini", bytes);
    station.setRegistry("iUserLevel", USER::Administrator);
    MainWindow* w = station.makeWindow();
    // The expected bytes are "a" followed by zeros to the end of the field. They are compared as
    // hex, so a stray NUL or leftover byte shows up in the failure text.
    const QByteArray expected = QByteArray("a") + QByteArray(sizeof w->ProductConfig.pci_ssdid - 1, '\0');
    EXPECT_EQ(QByteArray(w->ProductConfig.pci_ssdid, sizeof w->ProductConfig.pci_ssdid).toHex(), expected.toHex());

    station.clearBoxes();
    // The save writes only the text before the NUL, and reloading that text gives the same record
    // bytes.
    ASSERT_TRUE(TAB_Config::SaveConfig(*w, file));
    EXPECT_TRUE(station.readFile("Line1.ini").contains("pci_ssdid = a\r\n"));
    TAB_Config::LoadConfig(*w);
    EXPECT_EQ(QByteArray(w->ProductConfig.pci_ssdid, sizeof w->ProductConfig.pci_ssdid).toHex(), expected.toHex());

    // The record's text setter cuts the same way, whatever the text comes from.
    char field[8];
    // The field is filled with 'x' first, so any byte the setter leaves unwritten would show in
    // the comparison.
    std::memset(field, 'x', sizeof field);
    // The setter reports false for text that holds a NUL. It still stores "ab" and zeroes the
    // remaining six bytes.
    EXPECT_FALSE(SetConfigText(field, QString::fromLatin1("ab\0cd", 5)));
    EXPECT_EQ(QByteArray(field, sizeof field).toHex(), QByteArray("ab\0\0\0\0\0\0", 8).toHex());
}

TEST_F(ConfigFiles, MissingVisibleSectionUsesDefaultVisibility)
{
    // With [Visible] deleted, the engineer sees each item's default visibility. By that default,
    // Project IC Code and TLC Loop are shown and Barcode Mask and DDR Clock are not.
    const QString file = WriteConfig(station, "Line1.ini", PROJECT::Corvin);
    ASSERT_TRUE(Ini_DelSection("Visible", file));
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();
    const QStringList shown = ShownItems(w);
    EXPECT_TRUE(shown.contains("Project IC Code"));  // shown by default; New Config marks it hidden
    EXPECT_TRUE(shown.contains("TLC Loop"));
    EXPECT_FALSE(shown.contains("Barcode Mask"));
    EXPECT_FALSE(shown.contains("DDR Clock"));
    // A missing key takes the item's default; a key with an empty value stays empty.
    SetKeys(file, "ProductionConfig", {{"model_name", ""}});
    TAB_Config::LoadConfig(*w);
    EXPECT_EQ(ConfigText(w->ProductConfig.model_name), "");
}

TEST_F(ConfigFiles, MissingDebugLogKeyTurnsTheLogOn)
{
    // This file has no autosave_dbg_log key. The program then saves its debug log into the station
    // folder anyway, while the record still reads 0 and "Fixed-Path".
    station.addConfigFile("Line1.ini", "[ProductionConfig]\r\nsocid = 0x7130\r\nprojectcode = 4\r\nfw_folder = FW\r\n\r\n");
    MainWindow* w = station.makeWindow();
    ASSERT_FALSE(w->StartupEnded());
    EXPECT_EQ(ProgramInfo.SaveDbgLog, 1);
    EXPECT_EQ(w->ProductConfig.autosave_dbg_log, 0);
    EXPECT_EQ(QDir(ProgramInfo.Log_Folder).canonicalPath(), QDir(station.folder()).canonicalPath());
    EXPECT_EQ(ConfigText(w->ProductConfig.log_folder), "Fixed-Path");
    CloseDebugLog();
}

TEST_F(ConfigFiles, EmptyFolderOperatorWithoutLoginEnds)
{
    // The handler is installed before the window is made, because making the window blocks inside
    // the login dialog. The polling timer fires from that dialog's own event loop.
    OnNextModal([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "dlg_passwd");
        d->reject();
    });
    // The station fixture starts without any configuration, so the window asks for a login.
    // Rejecting it ends startup with exit code 0.
    MainWindow* w = station.makeWindow();
    EXPECT_TRUE(w->StartupEnded());
    EXPECT_EQ(w->StartupExitCode(), 0);
}

TEST_F(ConfigFiles, EmptyFolderLoginThenNewConfigCancelledEnds)
{
    ASSERT_TRUE(Passwd::Set(Passwd::Role::Engineer, "4711"));
    OnNextModal([](QDialog* d) {
        d->findChild<QLineEdit*>("dlg_passwd_password")->setText("4711");
        d->findChild<QPushButton*>("dlg_passwd_btnOK")->click();
        // The second handler is installed from within the first one, so it starts polling only
        // after the login has been accepted and looks for the New Config dialog that follows.
        OnNextModal([](QDialog* n) {
            EXPECT_EQ(n->objectName(), "dlg_newcfg");
            n->reject();
        });
    });
    MainWindow* w = station.makeWindow();
    EXPECT_TRUE(w->StartupEnded());
    EXPECT_EQ(w->StartupExitCode(), 0);
    EXPECT_EQ(ProgramInfo.iUserLevel, USER::Engineer);
}

TEST_F(ConfigFiles, EmptyFolderEngineerCreatesTheFirstConfiguration)
{
    // With Engineer stored as the user level, no login is asked for and the empty folder leads
    // straight to New Config.
    station.setRegistry("iUserLevel", USER::Engineer);
    OnNextModal([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "dlg_newcfg");
        d->findChild<QLineEdit*>("dlg_newcf_cfgname")->setText("First");
        auto* project = d->findChild<QComboBox*>("dlg_newcfg_comboproject");
        project->setCurrentIndex(project->findText("QV7130 (Corvin)"));
        auto* fw = d->findChild<QComboBox*>("dlg_newcfg_combofwdir");
        fw->setCurrentIndex(fw->findText("FW"));
        d->findChild<QPushButton*>("dlg_newcfg_btnOK")->click();
    });
    MainWindow* w = station.makeWindow();
    ASSERT_FALSE(w->StartupEnded());
    // The file just created becomes the only listed configuration, and it is loaded with its
    // project and firmware folder.
    EXPECT_EQ(Listed(w), QStringList({"First.ini"}));
    EXPECT_EQ(ProgramInfo.ProjectCode, PROJECT::Corvin);
    EXPECT_EQ(ProgramInfo.FW_Folder, "FW");
}
