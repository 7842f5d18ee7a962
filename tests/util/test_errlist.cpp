// The Error List dialog.
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include "device/dlg_errlist_ctl.h"
#include "test_support.h"

namespace {

// Each test gets its own temporary folder from StationFolder, and the dialog reads
// Resource/ErrCodeList.ini from there.
class ErrListTest : public StationFolder {
protected:
    void writeErrCodeList(const QByteArray& text)
    {
        // Resource is created first so the file can be written into a fresh folder.
        QDir(dir.path()).mkpath(QStringLiteral("Resource"));
        writeBytes(path(QStringLiteral("Resource/ErrCodeList.ini")), text);
    }
    static QTableWidget* table(dlg_errlist& dialog)
    {
        // Found by object name, so renaming the table's objectName breaks every test here.
        return dialog.findChild<QTableWidget*>(QStringLiteral("dlg_errlist_table"));
    }
};

TEST_F(ErrListTest, ShowsEveryCodeInFileOrder)
{
    // Keys are read as hexadecimal with or without 0x and shown as 0x plus upper-case digits,
    // keeping their width. 4005 becomes 0x4005, 0x000c becomes 0x000C, 0X3011 becomes 0x3011, and
    // 0x12345 keeps its five digits. not-hex is left out. Rows follow file order, not numeric
    // order.
    writeErrCodeList("[ErrorCodeString]\r\n4005 = Size over NAND _NANDSIZE\r\n0x000c = Defects\r\n"
                     "not-hex = skipped\r\n0X3011 = Clean failed\r\n0x12345 = Wide\r\n");
    dlg_errlist dialog;
    EXPECT_EQ(str(dialog.windowTitle()), "Error List");
    EXPECT_EQ(dialog.minimumSize(), QSize(594, 547));
    EXPECT_EQ(dialog.maximumSize(), QSize(594, 547));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);

    QTableWidget* t = table(dialog);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->geometry(), QRect(10, 10, 571, 521));
    ASSERT_EQ(t->columnCount(), 2);
    EXPECT_EQ(str(t->horizontalHeaderItem(0)->text()), "ErrCode");
    EXPECT_EQ(str(t->horizontalHeaderItem(1)->text()), "Description");
    EXPECT_EQ(t->columnWidth(0), 80);
    EXPECT_TRUE(t->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(t->verticalHeader()->isVisibleTo(&dialog));
    EXPECT_EQ(t->verticalHeader()->defaultSectionSize(), 24);
    EXPECT_EQ(t->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_TRUE(t->alternatingRowColors());
    EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(t->styleSheet().contains(QLatin1String("Microsoft JhengHei")));
    EXPECT_TRUE(t->styleSheet().contains(QLatin1String("12px")));
    EXPECT_TRUE(t->styleSheet().contains(QLatin1String("rgb(50, 50, 50)")));

    // Four rows from five lines: only the line that is not hexadecimal is dropped.
    const char* expected[][2] = {
        {"0x4005", "Size over NAND _NANDSIZE"},
        {"0x000C", "Defects"},
        {"0x3011", "Clean failed"},
        {"0x12345", "Wide"},
    };
    ASSERT_EQ(t->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(str(t->item(row, 0)->text()), expected[row][0]);
        EXPECT_EQ(str(t->item(row, 1)->text()), expected[row][1]);
        EXPECT_EQ(str(t->item(row, 1)->toolTip()), expected[row][1]);
        EXPECT_EQ(t->item(row, 0)->textAlignment(), int(Qt::AlignCenter));
        EXPECT_FALSE(t->item(row, 1)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(t->rowHeight(row), 24);
    }
}

TEST_F(ErrListTest, LongDescriptionsReadInFullAsToolTips)
{
    const QByteArray text = "Disk size _CFG_DISKSIZE GB is over the NAND size _NANDSIZE GB; lower the configured "
                            "size or use the suggested size _DISKSIZETH GB of the bad-block plan check";
    writeErrCodeList("[ErrorCodeString]\r\n0x4005 = " + text + "\r\n");
    dlg_errlist dialog;
    // Shown so the table has its real layout and column widths before the width comparison.
    dialog.show();
    QTableWidget* t = table(dialog);
    ASSERT_EQ(t->rowCount(), 1);
    // Wider than its column: the tool tip is the only way to read all of it.
    EXPECT_GT(t->fontMetrics().horizontalAdvance(QString::fromLatin1(text)), t->columnWidth(1));
    EXPECT_EQ(t->item(0, 1)->toolTip(), QString::fromLatin1(text));
}

// The first dialog is scoped so it is gone before the file is written. The first check has no file
// at all; the second has a file with only another section. Both give zero rows.
TEST_F(ErrListTest, OpensEmptyWithoutTheFileOrSection)
{
    {
        dlg_errlist dialog;
        EXPECT_EQ(table(dialog)->rowCount(), 0);
    }
    writeErrCodeList("[Other]\r\n0x0001 = x\r\n");
    dlg_errlist dialog;
    EXPECT_EQ(table(dialog)->rowCount(), 0);
}

}  // namespace
