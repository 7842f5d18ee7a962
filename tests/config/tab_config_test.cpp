// The configuration tab through the real main window: loading into the editor and the record,
// what the loaded configuration changes in the window, editing, saving and the editor's edge cases.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include "app/dlg_main_ctl.h"
#include "config/config_layout.h"
#include "config/middle_uiobj.h"
#include "config/project_defaults.h"
#include "config/tab_config.h"
#include "config/tab_config_pages.h"
#include "config_helpers.h"
#include "device/middle_struct.h"
#include "util/program_info.h"

namespace {

using TabConfig = ConfigGuiTest;

// Looks up the editor of the row with the given label and casts it to T. EXPECT_NE records a
// failure naming the label but still returns nullptr, so each caller decides whether to stop.
template <typename T>
T* Editor(MainWindow* w, const char* label)
{
    T* e = qobject_cast<T*>(EditorOf(w, QString::fromLatin1(label)));
    EXPECT_NE(e, nullptr) << label;
    return e;
}

}  // namespace

// An Engineer gets the configuration tab, with rows filtered by project and visibility. The test
// also checks what the first load sets in the window and in ProgramInfo.
TEST_F(TabConfig, EngineerSeesVisibleItemsOfTheProject)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"titlebar_string", "Line 1"}, {"work_order", "WO-77"}});
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();
    // Startup has not ended yet, so every check below sees the state left by the first load alone.
    ASSERT_FALSE(w->StartupEnded());

    auto* tabs = w->widget<QTabWidget>("tabWidget");
    EXPECT_EQ(tabs->indexOf(w->widget<QWidget>("tab_config")), 1);
    EXPECT_EQ(tabs->tabText(1), "Config Set");
    EXPECT_EQ(w->widget<QPushButton>("btnadmin")->text(), "Engineer");
    // The title joins the program text, the titlebar_string value and the bench name. With an
    // empty titlebar_string two blanks remain (see the Operator test).
    EXPECT_EQ(w->windowTitle(), "Zentrova_1.0.0.36 Line 1 - Simulated bench");
    EXPECT_EQ(w->widget<QLabel>("main_labelWO")->text(), "Order Number : WO-77");

    const QStringList shown = ShownItems(w);
    // Items hidden by default and items of other projects are not offered to an Engineer.
    EXPECT_TRUE(shown.contains("TLC Loop"));
    EXPECT_TRUE(shown.contains("Fw Package Folder"));
    EXPECT_FALSE(shown.contains("Barcode Mask"));
    EXPECT_FALSE(shown.contains("PSID/MSID Feature"));  // not a Corvin item
    EXPECT_FALSE(shown.contains("Project SocID"));      // never shown
    EXPECT_FALSE(shown.contains("Project IC Code"));    // "hide" in a new file
    // Column 1 holds the view checkboxes. It is hidden for an Engineer and shown for an
    // Administrator.
    EXPECT_TRUE(CfgTable(w)->isColumnHidden(1));
    // Group cells: name on the first row of a block only.
    QTableWidget* t = CfgTable(w);
    const int model = RowOf(w, "Model Name");
    EXPECT_EQ(t->item(model, 0)->text(), "OEM Info");
    EXPECT_EQ(t->item(model + 1, 0)->text(), "");
    // Editor cells of a group get a light grey background (247, 247, 247).
    EXPECT_EQ(t->item(model, 2)->background().color(), QColor(247, 247, 247));
    // The view boxes of an Engineer's rows are checked, so a save keeps them shown.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(ViewBoxOf(w, "TLC Loop"))->isChecked());
    // Loading fills the editors without marking the configuration as changed.
    EXPECT_FALSE(ProgramInfo.cfg_changed);
    EXPECT_EQ(ProgramInfo.ProjectCode, PROJECT::Corvin);
    EXPECT_EQ(w->ProductConfig.SocID, 0x7130);
    // ProgramInfo keeps pointers to these two editors. Whenever the rows are rebuilt the pointers
    // must be renewed, which the reload test checks after a user-level change.
    EXPECT_EQ(ProgramInfo.work_order_editbox, EditorOf(w, "Order Number"));
    EXPECT_EQ(ProgramInfo.sn_begin_editbox, EditorOf(w, "SN Begin"));
}

// An Administrator sees every item whose mask is All or covers the project, whatever its VISIBLE
// text says.
TEST_F(TabConfig, AdministratorSeesEveryItemOfTheProject)
{
    WriteConfig(station, "Line1.ini", PROJECT::TamberPlus2);
    station.setRegistry("iUserLevel", USER::Administrator);
    MainWindow* w = station.makeWindow();
    EXPECT_FALSE(CfgTable(w)->isColumnHidden(1));
    const QStringList shown = ShownItems(w);
    int expected = 0;
    for (int i = 0; i < ConfigItemCount; ++i) {
        const CONFIGITEM& it = CONFIGLAYOUT[i];
        // The expected count follows the same support rule ItemShow applies, so the test does not
        // depend on the table's size.
        if (it.SUPPORT_MASK == SUPPORT::All || FnSupport(it.SUPPORT_MASK, PROJECT::TamberPlus2))
            ++expected;
    }
    EXPECT_EQ(shown.size(), expected);
    EXPECT_TRUE(shown.contains("Barcode Mask"));
    EXPECT_TRUE(shown.contains("Board Sensor Enable"));  // bit 2: Tamber Plus-V2
    EXPECT_FALSE(shown.contains("Check CH Exist Map"));  // Corvin only
    auto* ic = Editor<QCOMBOBOX>(w, "Project IC Code");
    EXPECT_EQ(ic->currentText(), "QV7120 (Tamber Plus-V2)");
    // The project code appears but is disabled, so the project cannot be changed from the editor.
    EXPECT_FALSE(ic->isEnabled());
    // The TLC and SLC defaults of 2 and 18 come from this project's defaults (see project_test).
    EXPECT_EQ(Editor<QCOMBOBOX>(w, "TLC Loop")->valueText(), "2");
    EXPECT_EQ(Editor<QCOMBOBOX>(w, "SLC Loop")->valueText(), "18");
    // The hidden-by-default item's view box is cleared; a fixed label's box is disabled.
    EXPECT_FALSE(qobject_cast<QCheckBox*>(ViewBoxOf(w, "Barcode Mask"))->isChecked());
    EXPECT_FALSE(ViewBoxOf(w, "Fw Package Folder")->isEnabled());
}

TEST_F(TabConfig, OperatorHasNoConfigurationTab)
{
    // No iUserLevel is set in the registry, so the window starts as Operator. op_support_killfw 0
    // hides the recovery button.
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"op_support_killfw", "0"}});
    MainWindow* w = station.makeWindow();
    auto* tabs = w->widget<QTabWidget>("tabWidget");
    EXPECT_LT(tabs->indexOf(w->widget<QWidget>("tab_config")), 0);
    EXPECT_EQ(w->widget<QPushButton>("btnadmin")->text(), "Operator");
    EXPECT_TRUE(w->widget<QWidget>("mp_btnkillfw")->isHidden());
    // Without the configuration tab, the order label takes the width for three tabs.
    EXPECT_EQ(w->widget<QLabel>("main_labelWO")->width(), 360);  // three tabs at 1024 wide
    EXPECT_EQ(w->windowTitle(), "Zentrova_1.0.0.36  - Simulated bench");
}

// The state list and the QC and bin pages follow op_fix_production of the loaded file.
// barcode_control 1 checks the force-barcode box and disables it.
TEST_F(TabConfig, ProductionStatesPagesAndBarcodeBox)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"op_fix_production", "6"}, {"barcode_control", "1"}});
    WriteConfig(station, "Line2.ini", PROJECT::Corvin,
                {{"op_fix_production", "99"}, {"display_font_size", "1"}, {"op_support_killfw", "1"}});
    MainWindow* w = station.makeWindow();
    auto* states = w->widget<QComboBox>("mp_combostate");
    ASSERT_EQ(states->count(), 2);
    // Mask 6 gives the same two entries as ProductionStateEntries(6), with no AutoSelect.
    EXPECT_EQ(states->itemText(0), "FT2-FTK Open Card");
    EXPECT_EQ(states->itemText(1), "FT3-Disk Clean");
    auto* pages = w->widget<QTabWidget>("tabWidget_ProductConfig");
    EXPECT_LT(pages->indexOf(w->widget<QWidget>("tab_productconfig_qcset")), 0);
    EXPECT_LT(pages->indexOf(w->widget<QWidget>("tab_productconfig_binlevel")), 0);
    auto* force = w->widget<QCheckBox>("mp_checkBox_ForceBarcode");
    EXPECT_TRUE(force->isChecked());
    EXPECT_FALSE(force->isEnabled());
    EXPECT_TRUE(w->widget<QLabel>("mp_diskinfo_0")->styleSheet().contains("Microsoft JhengHei"));

    // Line2: FT1, FT2, QC and bin level; large font; recovery button for operators.
    states->setCurrentIndex(states->findData(STATE::DiskClean));
    w->widget<QComboBox>("cfg_comboconfig")->setCurrentIndex(1);
    ASSERT_EQ(states->count(), 5);
    EXPECT_EQ(states->itemText(0), "AutoSelect");
    EXPECT_EQ(states->currentIndex(), 0);  // the remembered state is not offered
    // The QC and bin pages are inserted at fixed positions 1 and 2, not appended to the end.
    EXPECT_EQ(pages->indexOf(w->widget<QWidget>("tab_productconfig_qcset")), 1);
    EXPECT_EQ(pages->tabText(1), "QC Setting");
    EXPECT_EQ(pages->indexOf(w->widget<QWidget>("tab_productconfig_binlevel")), 2);
    EXPECT_EQ(pages->tabText(2), "Bin Level Setting");
    EXPECT_TRUE(force->isEnabled());
    // display_font_size 1 switches the option and order labels to the 12px style shown here.
    EXPECT_EQ(w->widget<QLabel>("mp_option_7")->styleSheet(), "font:12px \"Arial Black\"; color: rgb(50, 50, 50);");
    EXPECT_EQ(w->widget<QLabel>("main_labelWO")->styleSheet(), "font:12px \"Arial Black\";");
    EXPECT_FALSE(w->widget<QWidget>("mp_btnkillfw")->isHidden());
    // Choosing a file in the configuration list moves the main page's list to the same index.
    EXPECT_EQ(w->widget<QComboBox>("mp_comboconfig")->currentIndex(), 1);
}

// The disk-info and result pages depend on the project. Switching from the first project's file to
// the second's inserts the DDR pages and hides the fail-block widgets.
TEST_F(TabConfig, ProjectPagesOfTheViews)
{
    WriteConfig(station, "A_Tamber.ini", PROJECT::Tamber);
    WriteConfig(station, "B_Corvin.ini", PROJECT::Corvin);
    MainWindow* w = station.makeWindow();
    auto* info = w->widget<QTabWidget>("tabWidget_DiskInfo");
    auto* result = w->widget<QTabWidget>("tabWidget_Result");
    EXPECT_LT(info->indexOf(w->widget<QWidget>("tab_diskinfo_ddrinfo")), 0);
    EXPECT_LT(result->indexOf(w->widget<QWidget>("tab_ddr_report")), 0);
    EXPECT_FALSE(w->widget<QWidget>("result_failblockth")->isHidden());
    EXPECT_TRUE(w->widget<QWidget>("result_overall_ddrfail")->isHidden());
    w->widget<QComboBox>("cfg_comboconfig")->setCurrentIndex(1);
    // The DDR page goes back to its fixed index 5 in the disk-info tabs and index 4 in the result
    // tabs.
    EXPECT_EQ(info->indexOf(w->widget<QWidget>("tab_diskinfo_ddrinfo")), 5);
    EXPECT_EQ(info->tabText(5), "DDR Info");
    EXPECT_EQ(result->indexOf(w->widget<QWidget>("tab_ddr_report")), 4);
    EXPECT_TRUE(w->widget<QWidget>("result_failblockth")->isHidden());
    EXPECT_TRUE(w->widget<QWidget>("diskinfo_tablestrength")->isHidden());
}

// Checks how editors show values that fit no entry, and what a save then writes back.
TEST_F(TabConfig, EditorEdgeCases)
{
    station.addFile("FW/a_prog.fw", "x");
    station.addFile("FW/a_prog_rdt.fw", "x");
    WriteConfig(station, "Line1.ini", PROJECT::Corvin,
                {{"temperature_sensor", "7"},
                 {"log_folder", "D:\\Logs"},
                 {"disk_size", ""},
                 {"ch_exist_bmp", "5"},
                 {"programmer_file", "a_prog.fw"},
                 {"autosave_dbg_log", "0"}});
    station.setRegistry("iUserLevel", USER::Administrator);
    MainWindow* w = station.makeWindow();

    auto* temp = Editor<QCOMBOBOX>(w, "Temperature Sensor");
    EXPECT_EQ(temp->currentText(), "NAND");
    // Sensor 7 has no entry, so the list shows its first entry while the record keeps 7 until a
    // save.
    EXPECT_EQ(w->ProductConfig.temperature_sensor, 7);
    auto* logs = Editor<QCOMBOEDIT>(w, "Log Folder Base");
    EXPECT_TRUE(logs->isCustomized());
    EXPECT_EQ(logs->comboeditText(), "D:\\Logs");
    auto* size = Editor<QCOMBOEDIT>(w, "Disk Size(GB)");
    EXPECT_EQ(size->currentText(), "[Auto]");
    auto* map = Editor<QCOMBOCHK>(w, "Check CH Exist Map");
    // ch_exist_bmp 5 is binary 101, so bits 0 and 2 are checked, giving "CH0,CH2,".
    EXPECT_EQ(map->currentText(), "CH0,CH2,");
    auto* prog = Editor<QFWLIST>(w, "Programmer File");
    // The list holds "-" first and then the matching images; a_prog_rdt.fw is not one of the two
    // entries.
    ASSERT_EQ(prog->count(), 2);
    EXPECT_EQ(prog->itemText(0), "-");
    EXPECT_EQ(prog->currentText(), "a_prog.fw");
    auto* states = Editor<QCOMBOCHK>(w, "Production State");
    // op_fix_production is not set in this file, so the editor holds the default mask 63.
    EXPECT_EQ(states->checkedValue(), 63);

    // Turning the wheel over a list scrolls the table, the value stays.
    const int before = temp->currentIndex();
    // −120 is one wheel notch. The list ignores it, so neither the index nor the changed flag
    // moves.
    QWheelEvent wheel(QPointF(5, 5), temp->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(temp, &wheel);
    EXPECT_EQ(temp->currentIndex(), before);
    EXPECT_FALSE(ProgramInfo.cfg_changed);

    // Saving writes what the editors hold: the unknown sensor becomes the shown default.
    station.scriptAnswers({QMessageBox::Ok});
    QTest::mouseClick(w->widget<QPushButton>("cfg_btnsave"), Qt::LeftButton);
    EXPECT_EQ(BoxTexts(station), QStringList({"Save Config finish"}));
    const QString file = station.path("Line1.ini");
    // The save takes the editor's shown entry, not the record's 7, and then updates the record to
    // 0.
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "temperature_sensor"), "0");
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "log_folder"), "D:\\Logs");
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "disk_size"), "");
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "ch_exist_bmp"), "5");
    // socid is written from the project's SocID in hex form, although no editor row shows it.
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "socid"), "0x7130");
    EXPECT_EQ(w->ProductConfig.temperature_sensor, 0);
}

TEST_F(TabConfig, MissingProgrammerFileFollowsVisibility)
{
    // gone.fw is not on disk, so the programmer list cannot select it.
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"programmer_file", "gone.fw"}, {"autosave_dbg_log", "0"}});
    // Shown (Engineer): the list's first entry replaces the missing file in editor and record.
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();
    EXPECT_EQ(Editor<QFWLIST>(w, "Programmer File")->currentText(), "-");
    EXPECT_EQ(ConfigText(w->ProductConfig.programmer_file), "-");
    station.destroyWindow();
    // Hidden: the stored name is kept.
    SetKeys(station.path("Line1.ini"), "Visible", {{"programmer_file", "hide"}});
    w = station.makeWindow();
    EXPECT_EQ(RowOf(w, "Programmer File"), -1);
    EXPECT_EQ(ConfigText(w->ProductConfig.programmer_file), "gone.fw");
}

// Edits mark the configuration as changed. The default button resets editors and view boxes to the
// layout defaults without writing the file.
TEST_F(TabConfig, ChangeTrackingAndDefaultButton)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin,
                {{"rdt_tcl_loop", "7"}, {"model_name", "OTHER"}, {"op_fix_production", "96"}});
    station.setRegistry("iUserLevel", USER::Administrator);
    MainWindow* w = station.makeWindow();
    EXPECT_FALSE(ProgramInfo.cfg_changed);
    auto* model = Editor<QLineEdit>(w, "Model Name");
    model->setText("CHANGED");
    EXPECT_TRUE(ProgramInfo.cfg_changed);
    qobject_cast<QCheckBox*>(ViewBoxOf(w, "Barcode Mask"))->setChecked(true);

    QTest::mouseClick(w->widget<QPushButton>("cfg_btndefault"), Qt::LeftButton);
    EXPECT_EQ(model->text(), "ARVENTIX");
    EXPECT_EQ(Editor<QCOMBOBOX>(w, "TLC Loop")->valueText(), "1");
    // The file's mask 96 is replaced by the default mask 63 in the editor.
    EXPECT_EQ(Editor<QCOMBOCHK>(w, "Production State")->checkedValue(), 63);
    EXPECT_FALSE(qobject_cast<QCheckBox*>(ViewBoxOf(w, "Barcode Mask"))->isChecked());
    // Nothing written: the file still holds the old values.
    EXPECT_EQ(ReadKey(station.path("Line1.ini"), "ProductionConfig", "model_name"), "OTHER");
}

// A refused save shows one message and leaves the file byte-for-byte unchanged. After a valid
// image is added, the temperature rule alone decides the result.
TEST_F(TabConfig, CheckLimitRefusesAndWritesNothing)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"programmer_file", "-"}});
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();
    const QByteArray before = station.readFile("Line1.ini");
    station.clearBoxes();
    QTest::mouseClick(w->widget<QPushButton>("cfg_btnsave"), Qt::LeftButton);
    EXPECT_EQ(BoxTexts(station), QStringList({"FW - Programmer File no defined"}));
    EXPECT_EQ(station.readFile("Line1.ini"), before);

    station.addFile("FW/p_prog.fw", "x");
    // Reloading after adding the image puts it in the list, where index 1 is the first image after
    // "-".
    w->widget<QComboBox>("cfg_comboconfig")->setCurrentIndex(0);
    TAB_Config::LoadConfig(*w);
    Editor<QFWLIST>(w, "Programmer File")->setCurrentIndex(1);
    // TsW 90 and TsC 90 break the strict TsC > TsW rule; lowering TsW to 80 passes with no box.
    Editor<QCOMBOBOX>(w, "TS Warning(TsW)")->selectValue("90");
    Editor<QCOMBOBOX>(w, "TS Critical(TsC)")->selectValue("90");
    station.clearBoxes();
    EXPECT_FALSE(TAB_Config::CheckLimit(*w));
    EXPECT_EQ(BoxTexts(station), QStringList({"Temperature Limit: TsC > TsW"}));
    Editor<QCOMBOBOX>(w, "TS Warning(TsW)")->selectValue("80");
    station.clearBoxes();
    EXPECT_TRUE(TAB_Config::CheckLimit(*w));
    EXPECT_TRUE(station.boxes().isEmpty());
}

// An Engineer's save writes the values of rows without editors (the hidden-by-default barcode
// mask, a "hide"-marked item, ieee and lbb_mask) from the record back to the file.
TEST_F(TabConfig, EngineerSaveKeepsHiddenValues)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin,
                {{"barcode_mask", "[SN]-[EUI]"}, {"ieee", "00A0B1"}, {"programmer_file", "-"}, {"lbb_mask", "3"}, {"int func_flag", "1"}});
    SetKeys(station.path("Line1.ini"), "Visible", {{"programmer_file", "hide"}});
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();
    Editor<QCOMBOBOX>(w, "TLC Loop")->selectValue("5");
    station.scriptAnswers({QMessageBox::Ok});
    TAB_Config::cfg_btnsave_clicked(*w);
    const QString file = station.path("Line1.ini");
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "rdt_tcl_loop"), "5");
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "barcode_mask"), "[SN]-[EUI]");
    // The hidden-by-default item keeps "hide" in Visible, while a shown row's checked view box
    // writes "show".
    EXPECT_EQ(ReadKey(file, "Visible", "barcode_mask"), "hide");
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "ieee"), "00A0B1");
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "lbb_mask"), "3");
    // The key with a blank in it is read and written under its full name.
    EXPECT_EQ(ReadKey(file, "ProductionConfig", "int func_flag"), "1");
    EXPECT_EQ(w->ProductConfig.int_func_flag, 1);
    EXPECT_EQ(ReadKey(file, "Visible", "rdt_tcl_loop"), "show");
    // A saved file's sections: the QC section first (updated in place), then the rewritten ones.
    EXPECT_EQ(SectionOrder(file), QStringList({"QCSetting", "ProductionConfig", "Visible", "BinLevel"}));
    EXPECT_EQ(w->ProductConfig.rdt_tcl_loop, 5);
    // A successful save stores the edited value in the record and clears the changed flag.
    EXPECT_FALSE(ProgramInfo.cfg_changed);
}

// Save As writes the editors to a path supplied by the replaceable asker. It then reads the file
// list again and loads the first entry.
TEST_F(TabConfig, SaveAsListsAgainAndLoadsTheFirst)
{
    WriteConfig(station, "B_Line.ini", PROJECT::Corvin, {{"programmer_file", "-"}});
    SetKeys(station.path("B_Line.ini"), "Visible", {{"programmer_file", "hide"}});
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();
    QString proposed;
    // Replaces the dialog. The proposed path is "as_" plus the current file name, and the lambda
    // returns the copy's path.
    TAB_Config_SetSaveAsAsker([&](ConfigHost&, const QString& p) {
        proposed = p;
        return station.path("C_Copy.ini");
    });
    station.scriptAnswers({QMessageBox::Ok});
    Editor<QCOMBOBOX>(w, "TLC Loop")->selectValue("9");
    TAB_Config::cfg_btnsaveas_clicked(*w);
    EXPECT_EQ(proposed, station.path("as_B_Line.ini"));
    auto* list = w->widget<QComboBox>("cfg_comboconfig");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), "B_Line.ini");  // the first listed, not the one just written
    EXPECT_EQ(ReadKey(station.path("C_Copy.ini"), "ProductionConfig", "rdt_tcl_loop"), "9");
    EXPECT_EQ(ReadKey(station.path("B_Line.ini"), "ProductionConfig", "rdt_tcl_loop"), "1");  // the original is untouched
    // The QC section comes last here, unlike a save over an existing file, where it stays first.
    EXPECT_EQ(SectionOrder(station.path("C_Copy.ini")),
              QStringList({"ProductionConfig", "Visible", "BinLevel", "QCSetting"}));
}

// Reloading with the same user level keeps the widgets and refills them. Loading another file
// takes that file's values and visibility marks.
TEST_F(TabConfig, ReloadKeepsTheRowsAndTakesTheFilesValues)
{
    WriteConfig(station, "A_Line.ini", PROJECT::Corvin, {{"model_name", "AAA"}, {"rdt_tcl_loop", "3"}});
    WriteConfig(station, "B_Line.ini", PROJECT::Corvin, {{"model_name", "BBB"}, {"ftk_op", "100"}});
    SetKeys(station.path("B_Line.ini"), "Visible", {{"ddr_clock", "show"}});
    station.setRegistry("iUserLevel", USER::Administrator);
    MainWindow* w = station.makeWindow();
    QWidget* modelEditor = EditorOf(w, "Model Name");
    auto* model = qobject_cast<QLineEdit*>(modelEditor);
    model->setText("EDITED");
    qobject_cast<QCOMBOBOX*>(EditorOf(w, "TLC Loop"))->selectValue("9");
    ASSERT_TRUE(ProgramInfo.cfg_changed);

    // Reloading discards the edits.
    TAB_Config::LoadConfig(*w);
    // The same editor pointer shows the rows were refilled, not rebuilt.
    EXPECT_EQ(EditorOf(w, "Model Name"), modelEditor);
    EXPECT_EQ(model->text(), "AAA");
    EXPECT_EQ(qobject_cast<QCOMBOBOX*>(EditorOf(w, "TLC Loop"))->valueText(), "3");
    EXPECT_FALSE(ProgramInfo.cfg_changed);
    EXPECT_FALSE(qobject_cast<QCheckBox*>(ViewBoxOf(w, "DDR Clock"))->isChecked());

    // Another file of the project: its values and its visibility marks; a new image is listed.
    station.addFile("FW/new_prog.fw", "x");
    w->widget<QComboBox>("cfg_comboconfig")->setCurrentIndex(1);
    EXPECT_EQ(qobject_cast<QLineEdit*>(EditorOf(w, "Model Name"))->text(), "BBB");
    // ftk_op 100 shows as "10.0", one tenth of the stored value (see OverProvisioningList).
    EXPECT_EQ(qobject_cast<QCOMBOBOX*>(EditorOf(w, "Over Provisioning Limit"))->currentText(), "10.0");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(ViewBoxOf(w, "DDR Clock"))->isChecked());
    EXPECT_GE(qobject_cast<QFWLIST*>(EditorOf(w, "Programmer File"))->findText("new_prog.fw"), 1);
    EXPECT_EQ(w->ProductConfig.ftk_op, 100);

    // A change of user level builds the rows again.
    ProgramInfo.iUserLevel = USER::Engineer;
    TAB_Config::LoadConfig(*w);
    EXPECT_TRUE(CfgTable(w)->isColumnHidden(1));
    EXPECT_GE(RowOf(w, "DDR Clock"), 0);  // marked "show" in B_Line
    EXPECT_EQ(RowOf(w, "Barcode Mask"), -1);
    EXPECT_EQ(ProgramInfo.work_order_editbox, EditorOf(w, "Order Number"));
}

// projectcode 7 matches no entry, so the box shows index −1. An Administrator's save must still
// write 7 rather than an empty value.
TEST_F(TabConfig, UnknownProjectCodeSurvivesAnAdministratorsSave)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"projectcode", "7"}, {"programmer_file", "-"}});
    SetKeys(station.path("Line1.ini"), "Visible", {{"programmer_file", "hide"}});
    station.setRegistry("iUserLevel", USER::Administrator);
    MainWindow* w = station.makeWindow();
    auto* ic = qobject_cast<QCOMBOBOX*>(EditorOf(w, "Project IC Code"));
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(ic->currentIndex(), -1);
    ASSERT_TRUE(TAB_Config::SaveConfig(*w, station.path("Line1.ini")));
    EXPECT_EQ(ReadKey(station.path("Line1.ini"), "ProductionConfig", "projectcode"), "7");
}

// With the lite flag, only the configuration and SMART pages stay in the disk-info tabs.
TEST_F(TabConfig, LiteEditionKeepsTwoDiskInfoPages)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin);
    MainWindow* w = station.makeWindow();
    ProjectUI_HideShow(*w, PROJECT::Corvin, true);
    auto* info = w->widget<QTabWidget>("tabWidget_DiskInfo");
    ASSERT_EQ(info->count(), 2);
    EXPECT_EQ(info->widget(0), w->widget<QWidget>("tab_diskinfo_config"));
    EXPECT_EQ(info->widget(1), w->widget<QWidget>("tab_diskinfo_smart"));
}

// With the table one item shorter than the record, LoadConfig returns without loading. The load
// count does not change, and the record keeps "FIRST" even though the file now says "SECOND".
TEST_F(TabConfig, TableAndRecordOutOfStepLoadNothing)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"model_name", "FIRST"}});
    MainWindow* w = station.makeWindow();
    SetKeys(station.path("Line1.ini"), "ProductionConfig", {{"model_name", "SECOND"}});
    const int loads = TAB_Config::LoadCount();
    CONFIGLAYOUT.removeLast();
    TAB_Config::LoadConfig(*w);
    // The layout is restored before the checks, so a failing expectation cannot leave the
    // shortened table to the fixture's teardown.
    ResetConfigLayout();
    EXPECT_EQ(TAB_Config::LoadCount(), loads);
    EXPECT_EQ(ConfigText(w->ProductConfig.model_name), "FIRST");
}
