// The bin-level and QC pages: loading, the bin check inside the configuration check, saving and
// defaults.
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "app/dlg_main_ctl.h"
#include "config/config_rules.h"
#include "config/middle_uiobj.h"
#include "config/tab_config.h"
#include "config_helpers.h"
#include "device/middle_struct.h"
#include "util/program_info.h"

namespace {

using Pages = ConfigGuiTest;

// Returns the widget in column 2 of a bin row, the column holding the limit edit. qobject_cast
// gives nullptr if that cell holds no QLineEdit.
QLineEdit* BinEdit(MainWindow* w, int row)
{
    return qobject_cast<QLineEdit*>(w->widget<QTableWidget>("bin_tablewidget")->cellWidget(row, 2));
}

// Returns column 2 of a QC row, where a QCOMBOEDIT holds either a preset entry or typed text.
// Whatever it shows is what a save writes.
QCOMBOEDIT* QcBox(MainWindow* w, int row)
{
    return qobject_cast<QCOMBOEDIT*>(w->widget<QTableWidget>("dlg_qcsetting_table")->cellWidget(row, 2));
}

}  // namespace

// The file has no [BinLevel] section. The test then changes the group size, runs the strictly
// rising bin check, saves three bins and presses the default button, all on one window.
TEST_F(Pages, BinLevelsLoadCheckAndSave)
{
    // The image must exist so the configuration check passes its programmer-file step and reaches
    // the bin check.
    station.addFile("FW/p_prog.fw", "x");
    const QString file = WriteConfig(station, "Line1.ini", PROJECT::Corvin,
                                     {{"op_fix_production", "127"}, {"programmer_file", "p_prog.fw"}});
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();
    auto* groups = w->widget<QComboBox>("bin_combogroup");
    auto* table = w->widget<QTableWidget>("bin_tablewidget");
    // No [BinLevel]: built-in defaults.
    EXPECT_EQ(ProgramInfo.iBinGroup, 4);
    EXPECT_EQ(groups->currentText(), "4");
    EXPECT_EQ(ProgramInfo.vBinValue[3], 2000);
    EXPECT_EQ(table->item(0, 0)->text(), "Bin1");
    EXPECT_EQ(table->item(0, 1)->text(), "<=");
    EXPECT_FALSE(table->isRowHidden(3));
    EXPECT_TRUE(table->isRowHidden(4));

    // Five bins: Bin5 shows 0 and the check refuses it until a larger limit is typed.
    groups->setCurrentIndex(4);
    EXPECT_TRUE(ProgramInfo.cfg_changed);
    EXPECT_FALSE(table->isRowHidden(4));
    EXPECT_EQ(BinEdit(w, 4)->text(), "0");
    station.clearBoxes();
    // Bin5 = 0 is not above Bin4 = 2000, so the check fails. It raises exactly one message box,
    // naming the bin and the bound it must pass.
    EXPECT_FALSE(TAB_Config::CheckLimit(*w));
    EXPECT_EQ(BoxTexts(station), QStringList({"Bin5 value must > 2000"}));
    BinEdit(w, 4)->setText("2500");
    EXPECT_TRUE(TAB_Config::CheckLimit(*w));

    // Three bins are saved as three keys; a reload shows the rest as 0.
    groups->setCurrentIndex(2);
    ASSERT_TRUE(TAB_Config::SaveConfig(*w, file));
    EXPECT_EQ(ReadKey(file, "BinLevel", "bingroup"), "3");
    EXPECT_EQ(ReadKey(file, "BinLevel", "bin3"), "1500");
    EXPECT_EQ(ReadKey(file, "BinLevel", "bin4"), "<missing>");
    EXPECT_EQ(ProgramInfo.iBinGroup, 3);
    EXPECT_EQ(BinEdit(w, 3)->text(), "0");
    EXPECT_TRUE(table->isRowHidden(3));

    // Bin1 is compared against 0, so a limit of 0 fails even though the other bins still rise.
    BinEdit(w, 0)->setText("0");
    station.clearBoxes();
    EXPECT_FALSE(TAB_Config::CheckLimit(*w));
    EXPECT_EQ(BoxTexts(station), QStringList({"Bin1 value must > 0"}));

    // The default button goes back to four groups with Bin1 = 500. Rows past the defaults, such as
    // row 7, show 0.
    TAB_Config::cfg_btndefault_clicked(*w);
    EXPECT_EQ(groups->currentText(), "4");
    EXPECT_EQ(BinEdit(w, 0)->text(), "500");
    EXPECT_EQ(BinEdit(w, 7)->text(), "0");
}

// A_Line has no QC section and B_Line has a partial one with SMART limits. Switching between them
// shows how the page loads values and recomputes CheckSmart.
TEST_F(Pages, QcItemsFirstLoadAndCheckSmart)
{
    const QString file = WriteConfig(station, "A_Line.ini", PROJECT::Corvin, {{"op_fix_production", "63"}});
    WriteConfig(station, "B_Line.ini", PROJECT::Corvin);
    SetKeys(station.path("B_Line.ini"), "QCSetting",
            {{"ModelName", "ARVENTIX"}, {"FWVersion", ""}, {"MediaErrors", "0"}, {"PowerCycle", "500"}});
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();

    // The first load completes the section with the defaults.
    EXPECT_EQ(ReadKey(file, "QCSetting", "modelname"), "[Auto]");
    EXPECT_EQ(ReadKey(file, "QCSetting", "errorinfologentrycount"), "");
    EXPECT_EQ(QcBox(w, 0)->currentText(), "[Follow Production Setting]");
    EXPECT_EQ(QcBox(w, 5)->currentText(), "[Disable]");
    auto* table = w->widget<QTableWidget>("dlg_qcsetting_table");
    // Every built QC item gets a row. Identity rows such as the model compare with "=", and limit
    // rows such as Smart Temperature compare with "<=".
    EXPECT_EQ(table->rowCount(), 19);
    EXPECT_EQ(table->item(0, 1)->text(), "=");
    EXPECT_EQ(table->item(5, 1)->text(), "<=");
    EXPECT_EQ(QCSetting::CheckSmart, 0);

    // Index 1 loads B_Line. "ARVENTIX" matches no preset, so it appears as typed text, and an
    // empty FWVersion shows as Disable. PowerCycle 500 makes CheckSmart 1; MediaErrors 0 alone
    // would not (see the rules test).
    w->widget<QComboBox>("cfg_comboconfig")->setCurrentIndex(1);
    EXPECT_TRUE(QcBox(w, 0)->isCustomized());
    EXPECT_EQ(QcBox(w, 0)->comboeditText(), "ARVENTIX");
    EXPECT_EQ(QcBox(w, 1)->currentText(), "[Disable]");
    EXPECT_EQ(QCSetting::CheckSmart, 1);
    EXPECT_EQ(QCSetting::Find("MediaErrors")->DATA, "0");

    // Back to a configuration without SMART limits.
    w->widget<QComboBox>("cfg_comboconfig")->setCurrentIndex(0);
    EXPECT_EQ(QCSetting::CheckSmart, 0);

    // Saving writes each box's value; the default button restores the presets.
    QcBox(w, 6)->setComboeditText("  42 ");
    ASSERT_TRUE(TAB_Config::SaveConfig(*w, file));
    EXPECT_EQ(ReadKey(file, "QCSetting", "availablespare"), "42");
    EXPECT_EQ(QCSetting::CheckSmart, 1);
    // Only the boxes return to their presets here; this call does not write to the file.
    TAB_Config::cfg_btndefault_clicked(*w);
    EXPECT_EQ(QcBox(w, 6)->currentText(), "[Disable]");
    EXPECT_EQ(QcBox(w, 2)->currentText(), "[Follow Production Setting]");
}
