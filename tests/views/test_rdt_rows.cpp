// Rows and texts the RDT results tab and the RDT report share.
#include <gtest/gtest.h>

#include "config/config_layout.h"
#include "records.h"
#include "reports/rdt_rows.h"

TEST(RdtRows, RunTimeKeepsWholeHours)
{
    // RunTimeText turns a count of seconds into hours:minutes:seconds, and the hours never roll
    // over into days. For example, 25 * 3600 + 61 is 25 h, 1 min and 1 s, so it reads "25:01:01".
    // Hours also grow past two digits, as the 100-hour case shows.
    EXPECT_EQ(RunTimeText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(RunTimeText(25 * 3600 + 61), QStringLiteral("25:01:01"));
    EXPECT_EQ(RunTimeText(100 * 3600 + 59 * 60 + 59), QStringLiteral("100:59:59"));
    // The largest 32-bit count still formats: 4294967295 s is 1193046 h with 1695 s left over,
    // which is 28 min and 15 s.
    EXPECT_EQ(RunTimeText(0xFFFFFFFFu), QStringLiteral("1193046:28:15"));
}

TEST(RdtRows, DefectTypeTexts)
{
    // Only indices 2..7 have a text. Indices 0, 1 and 8 sit on both sides of that range and must
    // give an empty text.
    const char* expected[] = {"", "", "TLC Read", "TLC Write", "TLC Erase", "SLC Read", "SLC Write", "SLC Erase", ""};
    for (int t = 0; t <= 8; ++t)
        EXPECT_EQ(DefectTypeText(t), QLatin1String(expected[t])) << t;
}

TEST(RdtRows, DdrValueTables)
{
    // The layout is reset before the DDR text tables are read, so a layout changed by an earlier
    // test cannot alter the expected texts.
    ResetConfigLayout();
    struct Case {
        int value;
        const char *type, *speed, *width, *size;
    } cases[] = {
        {0, "DDR4", "Default", "4", "256"}, {1, "LPDDR4", "", "8", "512"},  {2, "", "2400M", "16", "1024"},
        {3, "", "2666M", "32", "2048"},     {4, "", "3200M", "64", "4096"}, {5, "", "", "128", "8192"},
        {6, "", "", "256", ""},             {7, "", "2933M", "512", ""},    {255, "", "", "", ""},
    };
    // Each value goes through all four tables at once. Value 255 lies outside every table and must
    // give an empty text from each of them.
    for (const Case& c : cases) {
        EXPECT_EQ(DdrTypeText(c.value), QLatin1String(c.type)) << c.value;
        EXPECT_EQ(DdrSpeedText(c.value), QLatin1String(c.speed)) << c.value;
        EXPECT_EQ(DdrBusWidthText(c.value), QLatin1String(c.width)) << c.value;
        EXPECT_EQ(DdrSizeText(c.value), QLatin1String(c.size)) << c.value;
    }
}

TEST(RdtRows, OverallCountsAtThePhysicalPosition)
{
    // Chip enables 1 and 3 populated: logical CE 1 is physical CE 3.
    auto info = FinishedRecord(1, 2);
    // With the device ids cleared, only the two Populate calls mark dies. Channel 0 then has CEs 1
    // and 3, so logical CEs 0 and 1 stand for physical CEs 1 and 3.
    std::memset(info->nand_devids, 0, sizeof(info->nand_devids));
    info->maxCE = 4;
    Populate(*info, 0, 1);
    Populate(*info, 0, 3);
    info->overall_DieBad[0][1][0] = 11;  // logical CE 1
    info->overall_DieBad[0][3][0] = 33;  // physical CE 3
    auto map = PositionsOf(*info, {{"CH0_CE3", "Top"}});

    // One row is expected per populated die. The second row must show "3 / 1" and take its Die Bad
    // count 33 from physical index 3, not the 11 stored at logical index 1. Its last cell comes
    // from the map's CH0_CE3 entry.
    const TableRows rows = OverallDefectRows(*map, *info);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].cells, QStringList({"  0  ", "3 / 1", "0", "33", "0", "0", "0", "Top"}));
}

TEST(RdtRows, OverallCountsOutsideTheArraysShowDashes)
{
    // Sixteen logical channels and LUNs: the arrays hold 8 channels, 8 chip enables and 4 LUNs.
    auto info = FinishedRecord(16, 4, 16);
    auto map = PositionsOf(*info);
    const TableRows rows = OverallDefectRows(*map, *info);
    // 16 channels × 4 CEs × 16 LUNs gives 1024 rows, ordered by channel, then CE, then LUN. So
    // rows[8 * 4 * 16] = rows[512] is the first row of channel 8.
    ASSERT_EQ(rows.size(), 16 * 4 * 16);
    EXPECT_EQ(rows[3].cells[3], QStringLiteral("0"));        // channel 0, CE 0, LUN 3
    EXPECT_EQ(rows[4].cells[3], QStringLiteral("-"));        // LUN 4
    EXPECT_EQ(rows[8 * 4 * 16].cells[3], QStringLiteral("-"));  // channel 8
    // Each of the three count fields is set in turn to 0 and then to 17. Either value must leave
    // the whole table empty instead of producing rows with dashes.
    for (int bad : {0, 17})
        for (auto field : {&MIDMPINFO::chcnts, &MIDMPINFO::cecnts, &MIDMPINFO::luncnts}) {
            // A fresh record is made for each case, so only one count is out of range at a time.
            // The map built from the 16-channel record is reused.
            auto copy = FinishedRecord(2, 2);
            (*copy).*field = uint8_t(bad);
            EXPECT_TRUE(OverallDefectRows(*map, *copy).isEmpty());
        }
}

TEST(RdtRows, DefectEntriesOutsideTheController)
{
    auto info = FinishedRecord(2, 2);
    auto list = EmptyList();
    // factorybbc 2 makes FactoryDefectRange cover list entries 0 and 1. Their first two fields
    // must stay within 0..1 for the two-by-two record, and a 2 in either field puts the entry
    // outside the controller.
    info->factorybbc = 2;
    list->dft[0] = DEFECTINFO::make(1, 1, 0, 0, 0, 5, 0);
    list->dft[1] = DEFECTINFO::make(1, 1, 0, 0, 0, 6, 0);
    EXPECT_FALSE(DefectRangeOutsideController(*info, *list, FactoryDefectRange(*info)));
    list->dft[1] = DEFECTINFO::make(2, 0, 0, 0, 0, 6, 0);
    EXPECT_TRUE(DefectRangeOutsideController(*info, *list, FactoryDefectRange(*info)));
    list->dft[1] = DEFECTINFO::make(0, 2, 0, 0, 0, 6, 0);
    EXPECT_TRUE(DefectRangeOutsideController(*info, *list, FactoryDefectRange(*info)));
}

TEST(RdtRows, DdrFailureRowsNumberedFromTheGivenIndexAndCappedAtOneHundred)
{
    auto info = FinishedRecord(1, 1);
    info->ddr_failed_addr[99] = 0xABCDEF;
    info->ddr_exp_data[99] = 0xA;
    info->ddr_act_data[99] = 0xFFFFFFFF;
    // Row numbers start at the given index 1, and the count of 500 is capped at 100 rows, so row
    // 99 is numbered "100". The address is printed as 16 hex digits and both data values as 8.
    const TableRows rows = DdrFailureRows(*info, 1, 500);
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows[99].cells, QStringList({"100", "0x0000000000ABCDEF", "0x0000000A", "0xFFFFFFFF"}));
    // With a first index of 0, numbering starts at 0. A count of 1 still yields a row even though
    // entry 0 holds only zeros.
    EXPECT_EQ(DdrFailureRows(*info, 0, 1)[0].cells[0], QStringLiteral("0"));
}
