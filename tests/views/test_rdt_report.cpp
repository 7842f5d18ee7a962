// The RDT result report, line by line, from hand-made records; and the file it is written to.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "records.h"
#include "reports/rdt_report.h"
#include "reports/rdt_rows.h"

namespace {

// The expected reports, laid out with the report's own printf formats.
const char* const kTamberReport[] = {
    "Result              : PASS",
    "Utility Version     : Zentrova_1.0.0.36",
    "FW State            : FTK",
    "FW Version          : 5.1.0.2",
    "MN                  : ZT",
    "SN                  : SN1",
    "",
    "TLC Loop            : 3",
    "TLC ECC TH          : 60",
    "SLC Loop            : 2",
    "SLC ECC TH          : 40",
    "Overall Fail TH     : 100",
    "RDT Run Time(H:M:S) : 25:01:01",
    "RDT Max Temperature : Soc:  72    |    Flash:  58",
    "RDT Erase Fail      : 5",
    "RDT Program Fail    : 10",
    "RDT Read Fail       : 15",
    "RDT Total Defect    : 30",
    "Factory Defect      : 2",
    "Overall Total Defect: 32",
    "",
    "",
    "OverAll Defect list",
    "Phy/CH  Phy/CE  LUN    Die_Bad       Factory_Die_Bad  Flash_Map",
    "  0       0     0      5             1                Die A",
    "  0       1     0      7             2                -",
    "----------------------------------- Data End -----------------------------------",
    "",
    "",
    "Factory Defect list",
    "Index  Phy/CH  Phy/CE  LUN    PLN    Bad_Block_Id  Flash_Map",
    "1        0       0     0      1      10             Die A",
    "2        0       1     0      0      20             -",
    "----------------------------------- Data End -----------------------------------",
    "",
    "",
    "RDT Defect list",
    "Index  Phy/CH  Phy/CE  LUN    PLN    Bad_Block_Id  Loop   Type        Flash_Map",
    "1        0       0     0      2      30            1      SLC Read     Die A",
    "2        0       1     1      3      40            4      TLC Read     -",
    "----------------------------------- Data End -----------------------------------",
};
// Differs from the Tamber report by the DDR count and result lines, plane columns, chip enables
// written as physical / logical, and the DDR information and report sections. A run time of 125 s
// reads 00:02:05 and the maximum temperature is a single value.
const char* const kCorvinReport[] = {
    "Result              : PASS",
    "Utility Version     : Zentrova_1.0.0.36",
    "FW State            : RDT",
    "FW Version          : 3.1.0.4",
    "MN                  : CV",
    "SN                  : SN2",
    "",
    "TLC Loop            : 1",
    "TLC ECC TH          : 60",
    "SLC Loop            : 0",
    "SLC ECC TH          : 40",
    "Overall Fail TH     : 100",
    "RDT Run Time(H:M:S) : 00:02:05",
    "RDT Max Temperature : 70",
    "RDT Erase Fail      : 0",
    "RDT Program Fail    : 0",
    "RDT Read Fail       : 0",
    "RDT Total Defect    : 0",
    "Factory Defect      : 0",
    "Overall Total Defect: 0",
    "DDR Fail Count      : 2",
    "DDR Test Result     : OK",
    "",
    "",
    "OverAll Defect list",
    "Phy/CH  Phy/CE  LUN    Die_Bad       Factory_Die_Bad  Plane_Bad     Factory_Plane_Bad  Flash_Map",
    "  0     1 / 0   0      4             1                40            10                 -",
    "  0     3 / 1   0      6             2                60            20                 Die 0-3",
    "  1     1 / 0   0      8             3                80            30                 -",
    "  1     3 / 1   0      9             4                90            40                 -",
    "----------------------------------- Data End -----------------------------------",
    "",
    "",
    "Factory Defect list",
    "Index  Phy/CH  Phy/CE  LUN    PLN    Bad_Block_Id  Flash_Map",
    "----------------------------------- Data End -----------------------------------",
    "",
    "",
    "RDT Defect list",
    "Index  Phy/CH  Phy/CE  LUN    PLN    Bad_Block_Id  Loop   Type        Flash_Map",
    "----------------------------------- Data End -----------------------------------",
    "",
    "",
    "DDR Information",
    "Type                : LPDDR4",
    "Speed               : 3200M",
    "Bank Bit Count      : 2",
    "Bus Width Bit Count : 16",
    "Column Bit Count    : 10",
    "Row Bit Count       : 16",
    "Bank Group Bit Count: 1",
    "CS Number           : 1",
    "DDR Size            : 2048",
    "Eye Height          : 30 31 ",
    "Eye Weight          : 300 301 ",
    "",
    "",
    "DDR Report list",
    "Index  Address               Expected      Actually",
    "0      0x0000000000001234    0xDEADBEEF    0xDEADBEEE    ",
    "1      0xFFFFFFFF00000000    0x00000001    0x00000000    ",
    "----------------------------------- Data End -----------------------------------",
};

// Splits the report into lines; since it must end with a line end, the last piece is empty and is
// dropped. The check is non-fatal, so the list is returned either way.
QStringList Lines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.last(), QString()) << "the report ends with a line end";
    lines.removeLast();
    return lines;
}

// The line count must match before any line is compared, so a short report fails once instead of
// reading past the list; mismatches name the line counted from 1.
template <size_t N>
void ExpectLines(const QString& text, const char* const (&expected)[N])
{
    const QStringList lines = Lines(text);
    ASSERT_EQ(size_t(lines.size()), N) << text.toStdString();
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(lines[int(i)].toStdString(), std::string(expected[i])) << "line " << i + 1;
}

// A Tamber disk: one channel of two chip enables, five loops (two SLC), two factory defects, one
// SRB entry and two RDT defects.
struct TamberDisk {
    // Each field is built by the records.h helpers; positions is filled in the constructor because
    // it needs the finished info record.
    std::unique_ptr<MIDMPINFO> info = FinishedRecord(1, 2);
    std::unique_ptr<DISKINFO> disk = Disk(FWBASE::FTK, "5.1.0.2", "ZT", "SN1");
    std::unique_ptr<DEFECTLIST> list = EmptyList();
    std::unique_ptr<RESULTDATA> positions;

    // aging_time 25·3600+61 = 90061 s reads 25:01:01. Three TLC loops plus two SLC loops give
    // five; their 1, 2 and 3 failures per loop sum to 5, 10 and 15, a total of 30, plus 2 factory
    // defects = 32. The list holds the two factory entries, then the SRB entry, then the two RDT
    // entries, so RDT rows start at 2+1 = 3. make's arguments are channel, chip enable, LUN,
    // plane, loop, block and type, as the expected rows show.
    TamberDisk()
    {
        MIDMPINFO& i = *info;
        i.aging_loop_init = 3;
        i.aging_ecc_threshold = 60;
        i.SLCLOOP = 2;
        i.SLCECC = 40;
        i.maxdefectsperdie = 100;
        i.aging_time = 25 * 3600 + 61;
        i.max_soc_temperature = 72;
        i.max_nand_temperature = 58;
        for (int l = 0; l < 5; ++l) {
            i.loopefc[l] = 1;
            i.looppfc[l] = 2;
            i.looprfc[l] = 3;
        }
        i.loopefc[5] = 1000;  // past the loops run: not counted
        i.factorybbc = 2;
        i.srbusedbc = 1;
        i.rdtfoundbc = 2;
        i.maxbblistc = 100;
        i.overall_DieBad[0][0][0] = 5;
        i.factory_DieBad[0][0][0] = 1;
        i.overall_DieBad[0][1][0] = 7;
        i.factory_DieBad[0][1][0] = 2;
        list->dft[0] = DEFECTINFO::make(0, 0, 0, 1, 0, 10, 0);
        list->dft[1] = DEFECTINFO::make(0, 1, 0, 0, 0, 20, 0);
        list->dft[2] = DEFECTINFO::make(0, 0, 0, 0, 0, 99, 0);  // the SRB's
        list->dft[3] = DEFECTINFO::make(0, 0, 0, 2, 1, 30, 5);
        list->dft[4] = DEFECTINFO::make(0, 1, 1, 3, 4, 40, 2);
        positions = PositionsOf(i, {{"CH0_CE0", "Die A"}, {"CH0_CE1", "-"}});
    }
    // The project defaults to Tamber so callers can vary only the disk fields.
    QString report(int project = PROJECT::Tamber) const
    {
        return ComposeRdtReport(*disk, *info, *list, *positions, project).text;
    }
};

// A Corvin disk whose chip enables 1 and 3 are populated in both channels: the chip-enable texts
// take the physical/logical form and the per-die counts come from the physical positions.
struct CorvinDisk {
    std::unique_ptr<MIDMPINFO> info = FinishedRecord(2, 2);
    std::unique_ptr<DISKINFO> disk = Disk(FWBASE::RDT, "3.1.0.4", "CV", "SN2");
    std::unique_ptr<DEFECTLIST> list = EmptyList();
    std::unique_ptr<RESULTDATA> positions;

    // The IDs are cleared and maxCE set to 4 so each channel has only chip enables 1 and 3
    // populated; logical chip enables 0 and 1 then map to physical 1 and 3, read "1 / 0" and "3 /
    // 1". Per-die counts are written at the physical indices, and the 999 at logical [0][0] must
    // not reach the report. A DDR result of 2 with two failures gives "OK" and two report rows,
    // the second with an actual value of 0.
    CorvinDisk()
    {
        MIDMPINFO& i = *info;
        std::memset(i.nand_devids, 0, sizeof(i.nand_devids));
        i.maxCE = 4;
        for (int c = 0; c < 2; ++c) {
            Populate(i, c, 1);
            Populate(i, c, 3);
        }
        i.aging_loop_init = 1;
        i.aging_ecc_threshold = 60;
        i.SLCECC = 40;
        i.maxdefectsperdie = 100;
        i.aging_time = 125;
        i.max_soc_temperature = 70;
        i.maxbblistc = 4096;
        const int counts[2][2][4] = {{{4, 1, 40, 10}, {6, 2, 60, 20}}, {{8, 3, 80, 30}, {9, 4, 90, 40}}};
        for (int c = 0; c < 2; ++c)
            for (int l = 0; l < 2; ++l) {
                const int e = l == 0 ? 1 : 3;
                i.overall_DieBad[c][e][0] = uint16_t(counts[c][l][0]);
                i.factory_DieBad[c][e][0] = uint16_t(counts[c][l][1]);
                i.overall_PlnBad[c][e][0] = uint16_t(counts[c][l][2]);
                i.factory_PlnBad[c][e][0] = uint16_t(counts[c][l][3]);
            }
        i.overall_DieBad[0][0][0] = 999;  // the logical position: not what the report reads
        i.ddr_result = 2;
        i.ddr_failed_cnt = 2;
        i.ddr_failed_addr[0] = 0x1234;
        i.ddr_exp_data[0] = 0xDEADBEEF;
        i.ddr_act_data[0] = 0xDEADBEEE;
        i.ddr_failed_addr[1] = 0xFFFFFFFF00000000ull;
        i.ddr_exp_data[1] = 1;
        i.ddrcfg_type = 1;
        i.ddrcfg_speed = 4;
        i.ddrcfg_bank = 2;
        i.ddrcfg_bus_width = 2;
        i.ddrcfg_col = 10;
        i.ddrcfg_row = 16;
        i.ddrcfg_bank_gp = 1;
        i.ddrcfg_cs = 1;
        i.ddrcfg_size = 3;
        i.ddr_train_num_byte = 2;
        i.ddr_train_eye_height[0] = 30;
        i.ddr_train_eye_height[1] = 31;
        i.ddr_train_eye_weight[0] = 300;
        i.ddr_train_eye_weight[1] = 301;
        positions = PositionsOf(i, {{"CH0_CE3", "Die 0-3"}});
    }
    QString report() const { return ComposeRdtReport(*disk, *info, *list, *positions, PROJECT::Corvin).text; }
};

// Splitting on '\n' keeps the empty piece after the last line end, which matches only an empty
// prefix.
int CountLinesStartingWith(const QString& text, const QString& prefix)
{
    int n = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        n += line.startsWith(prefix);
    return n;
}

// Looks for the title followed by a line end so that a longer line beginning with the title is not
// taken; returns everything from the title to the end of the text, later sections included, or an
// empty string when the title is absent.
QString SectionAfter(const QString& text, const QString& title)
{
    const int at = text.indexOf(title + QLatin1Char('\n'));
    if (at < 0)
        return QString();
    return text.mid(at);
}

}  // namespace

TEST(RdtReport, TamberReportLineByLine)
{
    TamberDisk d;
    ExpectLines(d.report(), kTamberReport);
}

TEST(RdtReport, CorvinReportLineByLineWithPhysicalPositionsAndDdrSections)
{
    CorvinDisk d;
    ExpectLines(d.report(), kCorvinReport);
}

// A full Corvin report logs steps 0 to 4 and then step 3 again; 100 DDR failures drop the final
// step, and a channel count of 0 stops after step 0.
TEST(RdtReport, ProgressStepsLoggedInOrder)
{
    CorvinDisk corvin;
    EXPECT_EQ(ComposeRdtReport(*corvin.disk, *corvin.info, *corvin.list, *corvin.positions, PROJECT::Corvin).steps,
              QStringList({"step0", "step1", "step2", "step3", "step4", "step3"}));
    corvin.info->ddr_failed_cnt = 100;
    EXPECT_EQ(ComposeRdtReport(*corvin.disk, *corvin.info, *corvin.list, *corvin.positions, PROJECT::Corvin).steps,
              QStringList({"step0", "step1", "step2", "step3", "step4"}));
    corvin.info->chcnts = 0;
    EXPECT_EQ(ComposeRdtReport(*corvin.disk, *corvin.info, *corvin.list, *corvin.positions, PROJECT::Corvin).steps,
              QStringList({"step0"}));
}

// A DDR result of 1 fails whatever the flags; with result 2 the report fails on error class 17 and
// passes otherwise. With result 0 and flags 1 the error class is ignored: an RDT firmware reads
// "RUNNING" and an FTK firmware "NO RDT"; flags 0 on ROM firmware also reads "NO RDT".
TEST(RdtReport, VerdictTable)
{
    struct Case {
        int ddrResult, flags, openCardErr, fwBase;
        const char* verdict;
    } cases[] = {
        {1, 0, 0, FWBASE::RDT, "FAIL"},      // a failed DRAM test fails the report before the RDT ends
        {1, 3, 0, FWBASE::FTK, "FAIL"},
        {2, 3, 17, FWBASE::FTK, "FAIL"},
        {2, 3, 0, FWBASE::FTK, "PASS"},
        {0, 1, 17, FWBASE::RDT, "RUNNING"},  // error class 17 counts only once the RDT has ended
        {0, 1, 0, FWBASE::FTK, "NO RDT"},
        {0, 0, 0, FWBASE::ROM, "NO RDT"},
    };
    for (const Case& c : cases) {
        MIDMPINFO info{};
        info.ddr_result = uint8_t(c.ddrResult);
        info.flags = uint8_t(c.flags);
        info.opencarderrcode = uint8_t(c.openCardErr);
        EXPECT_EQ(ReportVerdict(info, c.fwBase), QLatin1String(c.verdict)) << c.ddrResult << "/" << c.flags;
    }
}

// ROM firmware and the unknown base 7 leave the state text empty.
TEST(RdtReport, FirmwareStateAndDdrResultLines)
{
    TamberDisk d;
    struct Case {
        int fwBase;
        const char* line;
    } states[] = {{FWBASE::PROGRAMMER, "FW State            : PROGRAMMER"},
                  {FWBASE::RDT, "FW State            : RDT"},
                  {FWBASE::FTK, "FW State            : FTK"},
                  {FWBASE::ROM, "FW State            : "},
                  {7, "FW State            : "}};
    for (const Case& c : states) {
        d.disk->fw_base = int8_t(c.fwBase);
        EXPECT_TRUE(Lines(d.report()).contains(QLatin1String(c.line))) << c.line;
    }

    CorvinDisk corvin;
    // Results 1 and 2 show the fail count, read NG and OK; any other result shows a count of 0 and
    // reads "Unfinished".
    struct Ddr {
        int result;
        const char* count;
        const char* verdict;
    } ddr[] = {{1, "DDR Fail Count      : 2", "DDR Test Result     : NG"},
               {2, "DDR Fail Count      : 2", "DDR Test Result     : OK"},
               {0, "DDR Fail Count      : 0", "DDR Test Result     : Unfinished"},
               {5, "DDR Fail Count      : 0", "DDR Test Result     : Unfinished"}};
    for (const Ddr& c : ddr) {
        corvin.info->ddr_result = uint8_t(c.result);
        const QStringList lines = Lines(corvin.report());
        EXPECT_TRUE(lines.contains(QLatin1String(c.count))) << c.result;
        EXPECT_TRUE(lines.contains(QLatin1String(c.verdict))) << c.result;
    }
}

// 18 TLC and 4 SLC loops make 22, but only 20 are summed: 20 erase failures plus 2 factory defects
// give an overall total of 22.
TEST(RdtReport, LoopSumsStopAtTwentyLoops)
{
    TamberDisk d;
    d.info->aging_loop_init = 18;
    d.info->SLCLOOP = 4;
    for (int l = 0; l < 20; ++l) {
        d.info->loopefc[l] = 1;
        d.info->looppfc[l] = 0;
        d.info->looprfc[l] = 0;
    }
    const RdtFailureSums sums = RdtSums(*d.info);
    EXPECT_EQ(sums.loops, 20);
    EXPECT_EQ(sums.erase, 20);
    EXPECT_EQ(sums.overallTotal, 22);
    EXPECT_TRUE(Lines(d.report()).contains(QStringLiteral("RDT Erase Fail      : 20")));
}

// With no entries in the list but counts of 5, each section holds only its title, its header and,
// at index 2, the end line.
TEST(RdtReport, EmptyDefectListGivesHeadersAndEndLinesOnly)
{
    TamberDisk d;
    d.list = EmptyList();
    d.info->factorybbc = 5;
    d.info->rdtfoundbc = 5;
    const QString text = d.report();
    for (const char* title : {"Factory Defect list", "RDT Defect list"}) {
        const QStringList section = Lines(SectionAfter(text, QLatin1String(title)));
        ASSERT_GE(section.size(), 3) << title;
        EXPECT_TRUE(section[2].startsWith(QLatin1String("----------------------------------- Data End"))) << title;
    }
}

// RDT rows start after 100 factory entries and no SRB ones; of 200 list entries only 100 remain,
// so the 120 found are lowered to 100 and the last row is numbered 100.
TEST(RdtReport, RdtRowsLoweredToTheListSize)
{
    TamberDisk d;
    d.info->factorybbc = 100;
    d.info->srbusedbc = 0;
    d.info->rdtfoundbc = 120;
    d.info->maxbblistc = 200;
    for (int i = 0; i < 300; ++i)
        d.list->dft[i] = DEFECTINFO::make(0, 0, 0, 0, 1, i + 1, 2);
    const QString rdt = SectionAfter(d.report(), QStringLiteral("RDT Defect list"));
    EXPECT_EQ(CountLinesStartingWith(rdt, QStringLiteral("100    ")), 1);
    EXPECT_EQ(CountLinesStartingWith(rdt, QStringLiteral("101    ")), 0);
    EXPECT_EQ(RdtDefectRange(*d.info).first, 100);
    EXPECT_EQ(RdtDefectRange(*d.info).count, 100);
}

// Each of the LUN counts 0, 17 and 255 stops the report after its 20 summary lines, ending on the
// overall total.
TEST(RdtReport, GeometryOutOfRangeEndsAfterTheSummary)
{
    for (int bad : {0, 17, 255}) {
        TamberDisk d;
        d.info->luncnts = uint8_t(bad);
        const QStringList lines = Lines(d.report());
        EXPECT_EQ(lines.size(), 20) << bad;
        EXPECT_EQ(lines.last(), QStringLiteral("Overall Total Defect: 32"));
    }
}

// From 100 failures on, the DDR list keeps only its header, with no rows or end line, though the
// count line still shows the full count; 99 failures list rows up to index 98.
TEST(RdtReport, DdrListWithoutRowsOrEndLineFromOneHundredFailures)
{
    for (int count : {100, 101, 65535}) {
        CorvinDisk d;
        d.info->ddr_failed_cnt = uint16_t(count);
        const QStringList lines = Lines(d.report());
        EXPECT_EQ(lines.last(), QStringLiteral("Index  Address               Expected      Actually")) << count;
        EXPECT_TRUE(lines.contains(QStringLiteral("DDR Fail Count      : %1").arg(count)));
    }
    CorvinDisk d;
    d.info->ddr_failed_cnt = 99;
    EXPECT_EQ(CountLinesStartingWith(SectionAfter(d.report(), QStringLiteral("DDR Report list")), QStringLiteral("98     0x")), 1);
}

// Eye lines appear only for 1 to 8 lanes; eight lanes print the two set heights and six zeros,
// each followed by a space.
TEST(RdtReport, EyeLinesOnlyForOneToEightLanes)
{
    for (int lanes : {0, 9, 200}) {
        CorvinDisk d;
        d.info->ddr_train_num_byte = uint8_t(lanes);
        EXPECT_EQ(CountLinesStartingWith(d.report(), QStringLiteral("Eye ")), 0) << lanes;
    }
    CorvinDisk d;
    d.info->ddr_train_num_byte = 8;
    EXPECT_EQ(CountLinesStartingWith(d.report(), QStringLiteral("Eye Height          : 30 31 0 0 0 0 0 0 ")), 1);
}

// A factory count of 20000 stops rows at the list's 16384th entry.
TEST(RdtReport, HostileCountsStayInsideTheLists)
{
    // Factory count past the list: rows stop at its 16384 entries.
    TamberDisk d;
    d.info->factorybbc = 20000;
    d.info->maxbblistc = 16384;
    d.list->dft[0] = DEFECTINFO::make(7, 7, 3, 3, 0, 1, 0);
    QString factory = SectionAfter(d.report(), QStringLiteral("Factory Defect list"));
    EXPECT_EQ(CountLinesStartingWith(factory, QStringLiteral("16384  ")), 1);
    EXPECT_EQ(CountLinesStartingWith(factory, QStringLiteral("16385  ")), 0);

    // More factory defects than usable entries: no RDT rows.
    d.info->factorybbc = 300;
    d.info->maxbblistc = 200;
    d.info->rdtfoundbc = 10;
    EXPECT_EQ(RdtDefectRange(*d.info).count, 0);
    QStringList rdt = Lines(SectionAfter(d.report(), QStringLiteral("RDT Defect list")));
    EXPECT_TRUE(rdt[2].startsWith(QLatin1String("-----")));

    // RDT entries that would start past the list end: none.
    d.info->factorybbc = 16000;
    d.info->srbusedbc = 1000;
    d.info->maxbblistc = 60000;
    d.info->rdtfoundbc = 5000;
    EXPECT_EQ(RdtDefectRange(*d.info).count, 0);
    // ... or that would run past it: cut at its end.
    d.info->srbusedbc = 300;
    EXPECT_EQ(RdtDefectRange(*d.info).first, 16300);
    EXPECT_EQ(RdtDefectRange(*d.info).count, 84);
}

TEST(RdtReport, LogicalPositionWithoutPhysicalOneShowsDashes)
{
    TamberDisk d;
    d.info->chcnts = 2;  // only one channel is populated: logical channel 1 has no physical one
    const QString overall = SectionAfter(d.report(), QStringLiteral("OverAll Defect list"));
    const QStringList lines = Lines(overall);
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[4].toStdString(), "  255     0     0      -             -                -");
}

// The file goes in RDT_Result under the log folder and date, named RDT_SN plus the serial with
// "/", ":" and "*" turned into "_"; a failed run adds "_FAIL".
TEST(RdtReport, AutomaticFileName)
{
    EXPECT_EQ(AutoRdtReportPath(QStringLiteral("/logs"), QStringLiteral("20261216"), QStringLiteral("A/B:C*D"), false),
              QStringLiteral("/logs/RDT_Result/20261216/RDT_SNA_B_C_D.txt"));
    EXPECT_EQ(AutoRdtReportPath(QStringLiteral("/logs"), QStringLiteral("20261216"), QStringLiteral("SN1"), true),
              QStringLiteral("/logs/RDT_Result/20261216/RDT_SNSN1_FAIL.txt"));
}

// A 200000-byte file already at the path must be replaced entirely, not overwritten in part; equal
// counts of CRLF and LF show every line ends in CRLF, and with LF put back the bytes match the
// composed report.
TEST(RdtReportFile, WrittenWholeWithCrLfAndReplacingAnEarlierFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.txt"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'x'));
    }
    TamberDisk d;
    QString error;
    ASSERT_TRUE(result_save_RDTresult(0, *d.disk, *d.info, *d.list, file, *d.positions, PROJECT::Tamber, &error))
        << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("Result              : PASS\r\nUtility Version     : Zentrova_1.0.0.36\r\n"));
    EXPECT_TRUE(bytes.endsWith(" Data End -----------------------------------\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    EXPECT_EQ(QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), d.report());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"r.txt"}));
}

// An empty file name writes nothing and still returns true; a path in a folder that does not exist
// returns false, names the path in the error and creates no file.
TEST(RdtReportFile, EmptyNameWritesNothingAndAFailureIsReported)
{
    TamberDisk d;
    QString error;
    EXPECT_TRUE(result_save_RDTresult(0, *d.disk, *d.info, *d.list, QString(), *d.positions, PROJECT::Tamber, &error));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("missing/folder/r.txt"));
    EXPECT_FALSE(result_save_RDTresult(0, *d.disk, *d.info, *d.list, file, *d.positions, PROJECT::Tamber, &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}
