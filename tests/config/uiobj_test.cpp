// The four editor widgets on their own.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "config/middle_uiobj.h"

// Exercises the four combo-box editors by themselves, each built straight from its constructor
// arguments. QCOMBOBOX picks an entry by its stored value. QCOMBOEDIT switches between fixed
// presets and an extra "Customize" entry whose line is checked against a pattern. QCOMBOCHK adds
// up the values of the checked entries. QFWLIST fills itself from a folder by a file pattern. The
// first three take a spec of label:value pairs joined by semicolons. The last test sends a wheel
// event to one of each kind and expects the selection to stay where it was.
TEST(EditorWidgets, ComboBoxByValue)
{
    QCOMBOBOX temp("NAND:0;Soc:1;Board:2", false);
    // Value 7 is not among 0, 1 and 2, so the second argument, 0, is used in its place and NAND is
    // shown.
    temp.setValueText("7", "0");
    EXPECT_EQ(temp.currentText(), "NAND");
    EXPECT_EQ(temp.valueText(), "0");
    temp.setValueText("2", "0");
    EXPECT_EQ(temp.currentText(), "Board");
    // When neither 7 nor 9 matches, no entry is selected and the value reads back empty.
    temp.setValueText("7", "9");
    EXPECT_EQ(temp.currentIndex(), -1);
    EXPECT_EQ(temp.valueText(), "");

    QCOMBOBOX barcode("[Control By UI]:-1;Disable:0;Enable:1", false);
    // Negative values are matched like any other, so -1 selects the caption entry rather than
    // falling back to 0.
    barcode.setValueText("-1", "0");
    EXPECT_EQ(barcode.currentText(), "[Control By UI]");
    EXPECT_EQ(barcode.valueText(), "-1");
}

TEST(EditorWidgets, ComboEditPresetsAndCustom)
{
    QCOMBOEDIT logs("Fixed(C$\\Zentrova_Log):Fixed-Path;Current(.\\Zentrova_Log):Current-Path", "[ -~]{60}");
    // Two presets come from the spec and a third entry, Customize, is appended after them.
    ASSERT_EQ(logs.count(), 3);
    EXPECT_EQ(logs.itemText(2), "Customize");
    // A value equal to a preset's value selects that preset and leaves the box read-only.
    logs.setComboeditText("Fixed-Path");
    EXPECT_EQ(logs.currentText(), "Fixed(C$\\Zentrova_Log)");
    EXPECT_FALSE(logs.isEditable());
    EXPECT_EQ(logs.comboeditText(), "Fixed-Path");
    // A value that matches no preset selects Customize, turns editing on and is kept exactly as
    // given.
    logs.setComboeditText("D:\\Logs");
    EXPECT_TRUE(logs.isEditable());
    EXPECT_TRUE(logs.isCustomized());
    EXPECT_EQ(logs.comboeditText(), "D:\\Logs");
    // Matching a preset again turns editing off.
    logs.setComboeditText("Current-Path");
    EXPECT_FALSE(logs.isEditable());
    EXPECT_EQ(logs.comboeditText(), "Current-Path");

    QCOMBOEDIT size("[Auto]:", "[0-9]{5}");
    // The empty string equals the empty value of "[Auto]", so that preset is chosen and no custom
    // line is opened.
    size.setComboeditText("");
    EXPECT_EQ(size.currentText(), "[Auto]");
    EXPECT_EQ(size.comboeditText(), "");
    // Picking "Customize" empties the line and allows at most five digits.
    size.setCurrentIndex(1);
    // setCurrentIndex does not emit activated in Qt, so the signal is emitted by hand to run the
    // widget's handler.
    emit size.activated(1);
    ASSERT_TRUE(size.isEditable());
    EXPECT_EQ(size.lineEdit()->text(), "");
    size.lineEdit()->setFocus();
    // The validator rejects the letter and any digit past the fifth: from 12a34567 only 1, 2, 3, 4
    // and 5 are accepted.
    QTest::keyClicks(size.lineEdit(), "12a34567");
    EXPECT_EQ(size.comboeditText(), "12345");
    // Back to the preset: not editable, empty value.
    size.setCurrentIndex(0);
    emit size.activated(0);
    EXPECT_FALSE(size.isEditable());
    EXPECT_EQ(size.comboeditText(), "");
}

TEST(EditorWidgets, ComboChkSum)
{
    QCOMBOCHK map("No Check:0;CH0:1;CH1:2;CH2:4;CH3:8;CH4:16;CH5:32;CH6:64;CH7:128");
    // The values are powers of two, so each entry is one bit: 5 = 1 + 4 checks CH0 and CH2, each
    // followed by a comma.
    map.setCheckItems(5);
    EXPECT_EQ(map.currentText(), "CH0,CH2,");
    EXPECT_EQ(map.checkedValue(), 5);
    EXPECT_EQ(map.toolTip(), "CH0,CH2,");
    // Zero checks nothing and shows the entry whose value is 0.
    map.setCheckItems(0);
    EXPECT_EQ(map.currentText(), "No Check");
    EXPECT_EQ(map.checkedValue(), 0);

    QCOMBOCHK states("AutoSelect:0;FT1-Do RDT:1;FT2-FTK Open Card:2;FT3-Disk Clean:4;Option - Set OEM Info:8;"
                     "Option - Update FTK Only:16;Option - QC Check:32;Option - Bin Level:64;Option - PreTest:128");
    // 63 = 1 + 2 + 4 + 8 + 16 + 32 checks the first six bit entries and leaves Bin Level (64) and
    // PreTest (128) unchecked.
    states.setCheckItems(63);
    EXPECT_EQ(states.currentText(), "FT1-Do RDT,FT2-FTK Open Card,FT3-Disk Clean,Option - Set OEM Info,"
                                    "Option - Update FTK Only,Option - QC Check,");
    EXPECT_EQ(states.checkedValue(), 63);
    // Pressing FT1 in the list toggles it; the box returns to its caption entry.
    const QModelIndex ft1 = states.model()->index(1, 0);
    emit states.view()->pressed(ft1);
    states.setCurrentIndex(1);
    EXPECT_EQ(states.currentIndex(), 0);
    // Unchecking FT1 removes its bit: 63 − 1 = 62.
    EXPECT_EQ(states.checkedValue(), 62);
    EXPECT_TRUE(states.currentText().startsWith("FT2-FTK Open Card,"));
}

TEST(EditorWidgets, FileListFiltersAndSelects)
{
    QTemporaryDir dir;
    // Six empty files; only their names matter to the list.
    for (const char* name : {"a_prog.fw", "a_prog_rdt.fw", "B_PROG.FW", "notes.txt", "x_rdt_cmfg.fw", "y_cmfg.fw"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFWLIST list;
    // Corvin programmer list: manual, no RDT images; names match ignoring case.
    EXPECT_EQ(list.LoadFileList(dir.path(), "*prog*.fw", "Manual", "rdt", "gone.fw"), "-");
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.itemText(i);
    EXPECT_EQ(texts, QStringList({"-", "a_prog.fw", "B_PROG.FW"}));
    // Each file entry carries its name as its tooltip.
    EXPECT_EQ(list.itemData(1, Qt::ToolTipRole).toString(), "a_prog.fw");

    // A last choice that is still listed is returned and becomes the box's own tooltip.
    EXPECT_EQ(list.LoadFileList(dir.path(), "*prog*.fw", "Manual", "rdt", "a_prog.fw"), "a_prog.fw");
    EXPECT_EQ(list.toolTip(), "a_prog.fw");
    // Only x_rdt_cmfg.fw matches, so the list holds "(AutoSelect)" and that file; "x" is not
    // listed, so the first entry is returned.
    EXPECT_EQ(list.LoadFileList(dir.path(), "*rdt*cmfg.fw", "Auto", "", "x"), "(AutoSelect)");
    EXPECT_EQ(list.count(), 2);
    // A missing folder lists the first entry only.
    EXPECT_EQ(list.LoadFileList(dir.filePath("nope"), "*.fw", "Auto", "", "a_prog.fw"), "(AutoSelect)");
    EXPECT_EQ(list.count(), 1);
}

TEST(EditorWidgets, WheelLeavesValues)
{
    QCOMBOBOX box("1~20:1~20", false);
    box.setValueText("5", "1");
    QCOMBOCHK chk("No Check:0;CH0:1");
    QCOMBOEDIT edit("[Auto]:", "[0-9]{5}");
    QFWLIST files;
    files.addItem("a");
    files.addItem("b");
    // All four are handled through their QComboBox base, so one loop covers every kind.
    for (QComboBox* c : std::initializer_list<QComboBox*>{&box, &chk, &edit, &files}) {
        const int before = c->currentIndex();
        // An angle delta of (0, -120) is one notch of the wheel toward the user.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(c, &wheel);
        EXPECT_EQ(c->currentIndex(), before) << c->metaObject()->className();
        // Left unaccepted, the event goes on to the parent widget in Qt, so a surrounding area can
        // still scroll.
        EXPECT_FALSE(wheel.isAccepted());
    }
}
