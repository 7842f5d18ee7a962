// The RDT results tab's summary, verdict and tables from hand-made records.
#include <gtest/gtest.h>

#include "records.h"
#include "views/result_rows.h"

namespace {

QString ValueOf(const RdtSummaryTexts& s, const char* label)
{
    for (const auto& v : s.values)
        if (v.first == QLatin1String(label))
            return v.second;
    return QStringLiteral("<none>");
}

}  // namespace

TEST(ResultSummary, VerdictAndStyle)
{
    // The verdict comes from flags, ddr_result, opencarderrcode and the firmware base together. In
    // these cases, ddr_result 1 on a finished run fails, and an open-card error code fails even
    // with ddr_result 2. ddr_result 2 with no error passes, and flags 0 gives NO RDT.
    struct Case {
        int flags, ddrResult, openCardErr, fwBase;
        const char *verdict, *style;
    } cases[] = {
        {3, 1, 0, FWBASE::FTK, "FAIL", "font:bold 28px Arial;color:red;"},
        {3, 2, 17, FWBASE::FTK, "FAIL", "font:bold 28px Arial;color:red;"},
        {3, 2, 0, FWBASE::FTK, "PASS", "font:bold 28px Arial;color:green;"},
        // A failed DRAM test before the RDT ended: the tab goes by the firmware (the report says FAIL).
        {1, 1, 0, FWBASE::RDT, "RUNNING", "font:bold 28px Arial;color:rgb(5, 184, 204);"},
        {0, 1, 0, FWBASE::FTK, "NO RDT", "font:bold 28px Arial;color:gray;"},
    };
    for (const Case& c : cases) {
        auto info = FinishedRecord(1, 1);
        info->flags = uint8_t(c.flags);
        info->ddr_result = uint8_t(c.ddrResult);
        info->opencarderrcode = uint8_t(c.openCardErr);
        const RdtSummaryTexts s = SummaryRDT(c.fwBase, *info);
        // The flags and DDR result are streamed so that a failing case can be told from the
        // others.
        EXPECT_EQ(s.verdict, QLatin1String(c.verdict)) << c.flags << "/" << c.ddrResult;
        EXPECT_EQ(s.verdictStyle, QLatin1String(c.style));
    }
}

TEST(ResultSummary, Values)
{
    auto info = FinishedRecord(1, 1);
    // 3 TLC loops plus 2 SLC loops make 5 run loops, at indices 0..4. So looppfc[4] counts, but
    // looprfc[5] does not: the read-fail total stays 0 and the RDT total is 1 + 2 + 0 = 3.
    info->aging_loop_init = 3;
    info->SLCLOOP = 2;
    info->aging_ecc_threshold = 60;
    info->SLCECC = 40;
    // 3725 s is 1 h, 2 min and 5 s, shown as "01:02:05".
    info->aging_time = 3725;
    info->max_soc_temperature = 72;
    info->max_nand_temperature = 5;
    info->loopefc[0] = 1;
    info->looppfc[4] = 2;
    info->looprfc[5] = 50;  // the sixth loop was not run
    info->factorybbc = 10;
    info->tldfcnt = 13;
    info->maxdefectsperdie = 90;
    info->ddr_failed_cnt = 4;
    info->ddr_result = 2;
    RdtSummaryTexts s = SummaryRDT(FWBASE::FTK, *info);
    ASSERT_TRUE(s.filled);
    EXPECT_EQ(ValueOf(s, "result_tlc_loop"), QStringLiteral("3"));
    // The SLC threshold reads SLCECC, 40, and not the TLC threshold of 60.
    EXPECT_EQ(ValueOf(s, "result_slc_th"), QStringLiteral("40"));
    EXPECT_EQ(ValueOf(s, "result_rdt_runtime"), QStringLiteral("01:02:05"));
    // Each temperature is padded to three characters, so 5 reads "  5".
    EXPECT_EQ(ValueOf(s, "result_rdt_maxtemp"), QStringLiteral("Soc:  72 | Flash:   5"));
    EXPECT_EQ(ValueOf(s, "result_rdt_erasefail"), QStringLiteral("1"));
    EXPECT_EQ(ValueOf(s, "result_rdt_progfail"), QStringLiteral("2"));
    EXPECT_EQ(ValueOf(s, "result_rdt_readfail"), QStringLiteral("0"));
    EXPECT_EQ(ValueOf(s, "result_rdt_totaldefect"), QStringLiteral("3"));
    EXPECT_EQ(ValueOf(s, "result_factorydefect"), QStringLiteral("10"));
    // The overall total 13 is factory 10 plus the RDT total 3. That matches tldfcnt 13, so
    // totalDiffers stays false.
    EXPECT_EQ(ValueOf(s, "result_overall_totaldefect"), QStringLiteral("13"));
    EXPECT_EQ(ValueOf(s, "result_failblockth"), QStringLiteral("90"));
    EXPECT_EQ(ValueOf(s, "result_overall_ddrfail"), QStringLiteral("4"));
    EXPECT_EQ(ValueOf(s, "result_overall_ddrresult"), QStringLiteral("OK"));
    EXPECT_FALSE(s.totalDiffers);

    // The device's own total disagrees: the computed totals are still shown.
    info->tldfcnt = 99;
    s = SummaryRDT(FWBASE::FTK, *info);
    EXPECT_TRUE(s.totalDiffers);
    EXPECT_EQ(ValueOf(s, "result_overall_totaldefect"), QStringLiteral("13"));

    info->max_nand_temperature = 0;
    // A flash temperature of 0 drops the "Soc | Flash" form and shows only the SoC value.
    EXPECT_EQ(ValueOf(SummaryRDT(FWBASE::FTK, *info), "result_rdt_maxtemp"), QStringLiteral("72"));

    // A chip-enable count of 17 is out of range, so no summary is built at all: no values and no
    // verdict.
    info->cecnts = 17;
    s = SummaryRDT(FWBASE::FTK, *info);
    EXPECT_FALSE(s.filled);
    EXPECT_TRUE(s.values.isEmpty());
    EXPECT_TRUE(s.verdict.isEmpty());
}

TEST(ResultCycle, SlcLoopsFirstEachNumberedFromOne)
{
    auto info = FinishedRecord(1, 1);
    // 2 SLC and 3 TLC loops give 5 rows, read in order from loopec. SLC rows come first, and each
    // kind is numbered from 1.
    info->SLCLOOP = 2;
    info->aging_loop_init = 3;
    for (int i = 0; i < 20; ++i)
        info->loopec[i] = uint16_t(10 + i);
    const TableRows rows = CycleRows(*info);
    ASSERT_EQ(rows.size(), 5);
    const QStringList expected[] = {{"SLC", "1", "10"}, {"SLC", "2", "11"}, {"TLC", "1", "12"},
                                    {"TLC", "2", "13"}, {"TLC", "3", "14"}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].cells, expected[i]);
    // 250 TLC loops yield only 20 rows.
    info->aging_loop_init = 250;
    EXPECT_EQ(CycleRows(*info).size(), 20);
}

TEST(ResultTables, FactoryAndRdtRules)
{
    auto info = FinishedRecord(2, 2);
    auto map = PositionsOf(*info);
    auto list = EmptyList();
    // The RDT rows start after the 3 factory entries and the 1 entry counted by srbusedbc. So the
    // first RDT row is list entry 4, the one holding 104, and rdtfoundbc 2 takes entries 4 and 5.
    info->factorybbc = 3;
    info->srbusedbc = 1;
    info->rdtfoundbc = 2;
    info->maxbblistc = 100;
    for (int i = 0; i < 6; ++i)
        list->dft[i] = DEFECTINFO::make(i % 2, 1, 0, 0, i % 3, 100 + i, 4);
    EXPECT_EQ(ResultFactoryRows(*map, *info, *list).size(), 3);
    const TableRows rdt = ResultRdtRows(*map, *info, *list);
    ASSERT_EQ(rdt.size(), 2);
    // Its last cell is "-" because the map from PositionsOf(*info) names no position for this die.
    EXPECT_EQ(rdt[0].cells, QStringList({"1", "  0  ", "  1  ", "0", "0", "104", "1", "TLC Erase", "-"}));

    // An entry outside the controller empties its table only.
    list->dft[1] = DEFECTINFO::make(5, 0, 0, 0, 0, 1, 0);
    EXPECT_TRUE(ResultFactoryRows(*map, *info, *list).isEmpty());
    EXPECT_EQ(ResultRdtRows(*map, *info, *list).size(), 2);

    // Impossible list sizes leave the RDT table empty.
    info->maxbblistc = 20000;
    EXPECT_TRUE(ResultRdtRows(*map, *info, *list).isEmpty());
    info->maxbblistc = 2;
    EXPECT_TRUE(ResultRdtRows(*map, *info, *list).isEmpty());

    // Geometry out of range: every table empty.
    info->maxbblistc = 100;
    // A channel count of 0 empties all four tables, the DDR and cycle tables included.
    info->chcnts = 0;
    EXPECT_TRUE(ResultOverallRows(*map, *info).isEmpty());
    EXPECT_TRUE(ResultRdtRows(*map, *info, *list).isEmpty());
    EXPECT_TRUE(ResultDdrRows(*info).isEmpty());
    EXPECT_TRUE(CycleRows(*info).isEmpty());
}

TEST(ResultTables, OverallCountsSitOnTheRowOfTheirDie)
{
    // Physical channel 0 empty, channels 1 and 2 with chip enables 1 and 3: every logical position
    // differs from its physical one.
    auto info = FinishedRecord(2, 2, 2);
    std::memset(info->nand_devids, 0, sizeof(info->nand_devids));
    info->maxCH = 3;
    info->maxCE = 4;
    for (int c : {1, 2})
        for (int e : {1, 3})
            Populate(*info, c, e);
    // Each die's counts name its physical position; a logical index would read another die's.
    for (int c = 0; c < 8; ++c)
        for (int e = 0; e < 8; ++e)
            for (int lun = 0; lun < 4; ++lun) {
                // The value encodes the physical position in its digits: channel in the hundreds,
                // CE in the tens, LUN in the ones. The offsets 1000, 2000 and 3000 tell the four
                // arrays apart.
                const int at = 100 * c + 10 * e + lun;
                info->overall_DieBad[c][e][lun] = uint16_t(at);
                info->factory_DieBad[c][e][lun] = uint16_t(1000 + at);
                info->overall_PlnBad[c][e][lun] = uint16_t(2000 + at);
                info->factory_PlnBad[c][e][lun] = uint16_t(3000 + at);
            }
    auto map = PositionsOf(*info, {{"CH2_CE3", "Last"}});

    const TableRows rows = ResultOverallRows(*map, *info);
    // For example, the first row is physical channel 1, CE 1, LUN 0, so its counts are 110, 1110,
    // 2110 and 3110.
    const QStringList expected[] = {
        {"1 / 0", "1 / 0", "0", "110", "1110", "2110", "3110", "-"},
        {"1 / 0", "1 / 0", "1", "111", "1111", "2111", "3111", "-"},
        {"1 / 0", "3 / 1", "0", "130", "1130", "2130", "3130", "-"},
        {"1 / 0", "3 / 1", "1", "131", "1131", "2131", "3131", "-"},
        {"2 / 1", "1 / 0", "0", "210", "1210", "2210", "3210", "-"},
        {"2 / 1", "1 / 0", "1", "211", "1211", "2211", "3211", "-"},
        {"2 / 1", "3 / 1", "0", "230", "1230", "2230", "3230", "Last"},
        {"2 / 1", "3 / 1", "1", "231", "1231", "2231", "3231", "Last"},
    };
    ASSERT_EQ(rows.size(), 8);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].cells, expected[i]) << i;
}

TEST(ResultTables, DdrRowsFromOneAtMostOneHundred)
{
    auto info = FinishedRecord(1, 1);
    // ddr_failed_cnt 1000 still gives at most 100 rows, and on the tab they are numbered from 1.
    info->ddr_failed_cnt = 1000;
    const TableRows rows = ResultDdrRows(*info);
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows[0].cells[0], QStringLiteral("1"));
    EXPECT_EQ(rows[99].cells[0], QStringLiteral("100"));
}

TEST(ResultTables, PlaneColumnsOnlyForCorvin)
{
    // With false, columns 5 and 6 (Plane Bad and Factory Plane Bad) are hidden; with true, they
    // are shown.
    EXPECT_FALSE(OverallLayout(true)[5].hidden);
    EXPECT_FALSE(OverallLayout(true)[6].hidden);
    EXPECT_TRUE(OverallLayout(false)[5].hidden);
    EXPECT_TRUE(OverallLayout(false)[6].hidden);
}
