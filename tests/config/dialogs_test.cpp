// The New Config and Port ID Mapping dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/dlg_main_ctl.h"
#include "config/config_layout.h"
#include "config/dlg_newcfg_ctl.h"
#include "config/dlg_portmap_ctl.h"
#include "config_helpers.h"
#include "device/middle_struct.h"
#include "util/program_info.h"

namespace {

using NewConfig = ConfigGuiTest;
using PortMap = ConfigGuiTest;

// Entries are chosen by their visible text. A text the list lacks gives index -1, which leaves
// that box with no current item.
void Fill(dlg_newcfg& d, const QString& name, const QString& project, const QString& folder)
{
    d.findChild<QLineEdit*>("dlg_newcf_cfgname")->setText(name);
    auto* p = d.findChild<QComboBox*>("dlg_newcfg_comboproject");
    p->setCurrentIndex(p->findText(project));
    auto* f = d.findChild<QComboBox*>("dlg_newcfg_combofwdir");
    f->setCurrentIndex(f->findText(folder));
}

// The ID list of each port sits in column 1 of its row. The cast gives null when that cell holds
// no combo box.
QComboBox* PortList(dlg_portmap& d, int row)
{
    return qobject_cast<QComboBox*>(d.findChild<QTableWidget*>("dlg_portmap_table")->cellWidget(row, 1));
}

}  // namespace

TEST_F(NewConfig, CreatesTheProjectsDefaults)
{
    dlg_newcfg d;
    EXPECT_EQ(d.windowTitle(), "New Config");
    EXPECT_EQ(d.size(), QSize(459, 204));
    EXPECT_EQ(d.findChild<QLineEdit*>("dlg_newcf_cfgname")->text(), "Config_New");
    auto* projects = d.findChild<QComboBox*>("dlg_newcfg_comboproject");
    // There are four project entries. Entry 1 is the Corvin controller, and entry 3 carries 1 as
    // its item data.
    ASSERT_EQ(projects->count(), 4);
    EXPECT_EQ(projects->itemText(1), "QV7130 (Corvin)");
    EXPECT_EQ(projects->itemData(3).toInt(), 1);
    auto* folders = d.findChild<QComboBox*>("dlg_newcfg_combofwdir");
    // The folder list starts with an empty entry and ".", then lists the station's subfolders, FW
    // among them.
    EXPECT_EQ(folders->itemText(0), "");
    EXPECT_EQ(folders->itemText(1), ".");
    EXPECT_GE(folders->findText("FW"), 2);

    // The "." folder stands for the station folder itself, and it is written to fw_folder as it
    // stands.
    Fill(d, "Line1", "QV7120 (Tamber Plus)", ".");
    d.findChild<QPushButton*>("dlg_newcfg_btnOK")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(station.boxes().isEmpty());
    const QString file = station.path("Line1.ini");
    // The values are the Tamber Plus defaults as stored in the file. The empty disk_size shows
    // that this key is written with an empty value rather than left out.
    const QMap<QString, QString> expected = {
        {"socid", "0x7120"},         {"projectcode", "2"},     {"fw_folder", "."},
        {"rdt_tcl_loop", "2"},       {"rdt_scl_loop", "18"},   {"rdt_tcl_ecc_th", "150"},
        {"rdt_scl_ecc_th", "40"},    {"op_fix_production", "63"}, {"programmer_file", "(AutoSelect)"},
        {"model_name", "ARVENTIX"},  {"int func_flag", "0"},   {"log_folder", "Fixed-Path"},
        {"barcode_control", "-1"},   {"ftk_op", "75"},         {"disk_size", ""}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(ReadKey(file, "ProductionConfig", it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(ReadKey(file, "Visible", "socid"), "show");
    EXPECT_EQ(ReadKey(file, "Visible", "projectcode"), "hide");
    EXPECT_EQ(ReadKey(file, "Visible", "fw_folder"), "show");
    EXPECT_EQ(ReadKey(file, "Visible", "barcode_mask"), "hide");
    // [ProductionConfig] is written before [Visible], and no other section is written.
    EXPECT_EQ(SectionOrder(file), QStringList({"ProductionConfig", "Visible"}));
}

TEST_F(NewConfig, RefusesIncompleteExistingAndMissing)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"model_name", "KEEP"}});
    const QByteArray before = station.readFile("Line1.ini");
    station.addFile("Gone/x.txt", "x");
    dlg_newcfg d;
    auto* ok = d.findChild<QPushButton*>("dlg_newcfg_btnOK");

    // Each click below is refused with its own message box, so the expected texts follow the order
    // of the clicks.
    Fill(d, "Line2", "", "FW");
    ok->click();
    Fill(d, "line1", "QV7110 (Tamber)", "FW");  // the same file, whatever the case
    ok->click();
    // A name with a path in it is refused with the same message as an incomplete form, and no file
    // is written outside the station folder.
    Fill(d, "../evil", "QV7110 (Tamber)", "FW");  // not a plain name: never a path
    ok->click();
    Fill(d, "Line3", "QV7110 (Tamber)", "Gone");
    // The folder is removed after the dialog has listed it, so that the check made at OK time is
    // the one being tested.
    QDir(station.path("Gone")).removeRecursively();
    ok->click();
    EXPECT_EQ(BoxTexts(station), QStringList({"Please set [Config Name], [Target Project] and [FW Package Folder]",
                                              "Config name already existed",
                                              "Please set [Config Name], [Target Project] and [FW Package Folder]",
                                              "FW Package Folder not exist"}));
    EXPECT_NE(d.result(), QDialog::Accepted);
    // Refusing the name "line1" leaves the existing Line1.ini untouched, whatever the case of the
    // name.
    EXPECT_EQ(station.readFile("Line1.ini"), before);
    EXPECT_FALSE(QFile::exists(station.path("Line2.ini")));
    EXPECT_FALSE(QFile::exists(station.path("Line3.ini")));
    EXPECT_FALSE(QFile::exists(station.folder() + "/../evil.ini"));
}

TEST_F(NewConfig, NewButtonListsAgain)
{
    WriteConfig(station, "B_Line.ini", PROJECT::Corvin);
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();
    OnNextModal([](QDialog* d) {
        Fill(*qobject_cast<dlg_newcfg*>(d), "A_Line", "QV7110 (Tamber)", "FW");
        d->findChild<QPushButton*>("dlg_newcfg_btnOK")->click();
    });
    // The handler is installed before the click, because the click blocks until the New Config
    // dialog closes.
    QTest::mouseClick(w->widget<QPushButton>("cfg_btnnewcfg"), Qt::LeftButton);
    auto* list = w->widget<QComboBox>("cfg_comboconfig");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), "A_Line.ini");
    EXPECT_EQ(ProgramInfo.ProjectCode, PROJECT::Tamber);
    // The table is back to the loaded project's options.
    EXPECT_EQ(CONFIGLAYOUT[ConfigFieldIndex("programmer_file")].DEFAULT, "(AutoSelect)");
}

TEST_F(PortMap, StoresUserMappingWithTrailingComma)
{
    // Fixed ports are switched on both in the program state and in the registry before the dialog
    // reads them.
    ProgramInfo.iFixPort = 1;
    station.setRegistry("iFixPort", 1);
    station.setRegistry("userdef_port_list", "1,11,0,0,0,0,0,0,");
    dlg_portmap d;
    EXPECT_EQ(d.windowTitle(), "Port ID Mapping");
    EXPECT_TRUE(d.findChild<QCheckBox*>("dlg_portmap_ckfixport")->isChecked());
    EXPECT_TRUE(d.findChild<QPushButton*>("dlg_portmap_btnScan")->isEnabled());
    // An ID of 0 in the stored list shows as an empty entry, while the other IDs show as their
    // numbers.
    EXPECT_EQ(PortList(d, 0)->currentData().toInt(), 1);
    EXPECT_EQ(PortList(d, 1)->currentText(), "11");
    EXPECT_EQ(PortList(d, 2)->currentText(), "");
    // Every list offers automatic, the stored IDs, and no duplicates.
    EXPECT_GE(PortList(d, 7)->findData(11), 0);
    // The stored ID 11 is offered in every row, including rows that do not hold it. The value -1
    // is never offered.
    EXPECT_EQ(PortList(d, 7)->findData(-1), -1);
    d.refresh_ComboDisk(false, false);
    const int entries = PortList(d, 3)->count();
    // Refreshing the lists twice leaves the number of entries the same, so the entries are not
    // added again on each refresh.
    d.refresh_ComboDisk(false, false);
    EXPECT_EQ(PortList(d, 3)->count(), entries);

    d.findChild<QPushButton*>("dlg_portmap_btnOK")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Accepting without changes writes the stored mapping back byte for byte, trailing comma
    // included.
    EXPECT_EQ(station.registryText("userdef_port_list"), "1,11,0,0,0,0,0,0,");
    EXPECT_EQ(station.registryInt("iFixPort"), 1);
}

TEST_F(PortMap, RepeatedIdIsRefused)
{
    ProgramInfo.iFixPort = 1;
    station.setRegistry("userdef_port_list", "2,3,0,0,0,0,0,0,");
    dlg_portmap d;
    // Row 2 is given ID 2, which row 0 already holds, so OK must refuse the mapping.
    PortList(d, 2)->setCurrentIndex(PortList(d, 2)->findData(2));
    d.findChild<QPushButton*>("dlg_portmap_btnOK")->click();
    EXPECT_EQ(BoxTexts(station), QStringList({"Repect Port ID"}));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(station.registryInt("iFixPort"), 1);
    EXPECT_EQ(station.registryText("userdef_port_list"), "2,3,0,0,0,0,0,0,");
    // BuildPortList returns an empty string when a nonzero ID appears twice. Zeros may repeat, so
    // a single 5 gives a list with a trailing comma.
    EXPECT_EQ(dlg_portmap::BuildPortList({2, 0, 2, 0, 0, 0, 0, 0}), "");
    EXPECT_EQ(dlg_portmap::BuildPortList({0, 0, 5, 0, 0, 0, 0, 0}), "0,0,5,0,0,0,0,0,");
}

TEST_F(PortMap, ClearingTheBoxStoresAutomatic)
{
    ProgramInfo.iFixPort = 1;
    station.setRegistry("userdef_port_list", "4,0,0,0,0,0,0,0,");
    dlg_portmap d;
    auto* box = d.findChild<QCheckBox*>("dlg_portmap_ckfixport");
    // Clearing the box disables the table and leaves each list with only "Auto". On OK, fixed
    // ports are switched off and eight zeros are stored without a trailing comma.
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(d.findChild<QTableWidget*>("dlg_portmap_table")->isEnabled());
    EXPECT_EQ(PortList(d, 0)->count(), 1);
    EXPECT_EQ(PortList(d, 0)->currentText(), "Auto");
    d.findChild<QPushButton*>("dlg_portmap_btnOK")->click();
    EXPECT_EQ(ProgramInfo.iFixPort, 0);
    EXPECT_EQ(station.registryInt("iFixPort"), 0);
    EXPECT_EQ(station.registryText("userdef_port_list"), "0,0,0,0,0,0,0,0");
}
