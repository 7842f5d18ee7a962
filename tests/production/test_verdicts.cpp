// The verdict rules: production information, bin level and QC, over plain records.
#include <gtest/gtest.h>

#include <cstring>

#include "device/middle_struct.h"
#include "production/verdicts.h"
#include "util/utf16.h"

namespace {

// Builds a record every error rule passes: the accepted signature, a DDR result of 2 (the table's
// fourth row shows 2 passes the DDR rule), zero DLL and stage fields, and flags 3, the finished
// state of an RDT disk. Tests overwrite only the fields they probe.
MIDMPINFO CleanInfo()
{
    MIDMPINFO info{};
    info.signature = 0x5A;
    info.ddr_result = 2;
    info.flags = 3;
    return info;
}

struct MpInfoCase {
    int signature;
    int ddrResult;
    int dllNoWindow;
    int openCardErr;
    int agingErr;
    int expected;
};

class MpInfoErrorTable : public ::testing::TestWithParam<MpInfoCase> {};

// CleanInfo leaves flags at 3, so the RDT base adds no RUNNING state and one expected value holds
// for all three bases, the success rows included.
TEST_P(MpInfoErrorTable, MapsErrorFieldsToStatus)
{
    const MpInfoCase& c = GetParam();
    MIDMPINFO info = CleanInfo();
    info.signature = uint8_t(c.signature);
    info.ddr_result = uint8_t(c.ddrResult);
    info.nanddllnowind = uint16_t(c.dllNoWindow);
    info.opencarderrcode = uint8_t(c.openCardErr);
    info.aging_err_code = uint8_t(c.agingErr);
    EXPECT_EQ(MpInfoErrorCode(info), c.expected);
    // The error wins over the RDT progress for every base.
    for (int base : {FWBASE::ROM, FWBASE::RDT, FWBASE::FTK})
        EXPECT_EQ(MpInfoVerdict(info, base), c.expected);
}

// The first rows show precedence: signature 0x00 with DDR, DLL and stage errors all set still
// yields MPIFNO_STRUCT_ERROR, and a good signature with DDR 1 yields the DDR error despite the
// rest. For stage 0x44 many details give the stage in the high byte and the detail in the low
// byte, e.g. detail 18 (0x12) gives 0x4412, while others map to small codes such as detail 6 to
// 0x0004. Stages 2 and 17 give one status whatever the detail; stages 0, 3 and 0x45 give SUCCESS.
INSTANTIATE_TEST_SUITE_P(
    Rules, MpInfoErrorTable,
    ::testing::Values(
        // Rule order: signature, then DDR, then DLL, then the stage tables.
        MpInfoCase{0x00, 1, 1, 0x44, 1, MPSTATUS::MPIFNO_STRUCT_ERROR},
        MpInfoCase{0x5B, 0, 0, 0, 0, 0x0029},
        MpInfoCase{0x5A, 1, 1, 0x44, 1, MPSTATUS::DDR_CYCLE_CHECK_ERROR},
        MpInfoCase{0x5A, 2, 1, 0x44, 1, MPSTATUS::NAND_DLL_NO_WINDOW},
        MpInfoCase{0x5A, 0, 2, 0, 0, MPSTATUS::SUCCESS},  // only the value 1 means no window
        MpInfoCase{0x5A, 0, 0, 0x44, 1, 0x0001}, MpInfoCase{0x5A, 0, 0, 0x44, 2, 0x0002},
        MpInfoCase{0x5A, 0, 0, 0x44, 3, 0x0003}, MpInfoCase{0x5A, 0, 0, 0x44, 6, 0x0004},
        MpInfoCase{0x5A, 0, 0, 0x44, 7, 0x0005}, MpInfoCase{0x5A, 0, 0, 0x44, 8, 0x0006},
        MpInfoCase{0x5A, 0, 0, 0x44, 9, 0x0028}, MpInfoCase{0x5A, 0, 0, 0x44, 11, 0x0026},
        MpInfoCase{0x5A, 0, 0, 0x44, 12, 0x000F}, MpInfoCase{0x5A, 0, 0, 0x44, 13, 0x002A},
        MpInfoCase{0x5A, 0, 0, 0x44, 14, 0x002B}, MpInfoCase{0x5A, 0, 0, 0x44, 15, 0x002C},
        MpInfoCase{0x5A, 0, 0, 0x44, 16, 0x002F}, MpInfoCase{0x5A, 0, 0, 0x44, 17, 0x0030},
        MpInfoCase{0x5A, 0, 0, 0x44, 18, 0x4412}, MpInfoCase{0x5A, 0, 0, 0x44, 34, 0x0007},
        MpInfoCase{0x5A, 0, 0, 0x44, 96, 0x4460}, MpInfoCase{0x5A, 0, 0, 0x44, 97, 0x002D},
        MpInfoCase{0x5A, 0, 0, 0x44, 98, 0x002E}, MpInfoCase{0x5A, 0, 0, 0x44, 99, 0x4463},
        MpInfoCase{0x5A, 0, 0, 0x44, 100, 0x4464}, MpInfoCase{0x5A, 0, 0, 0x44, 101, 0x4465},
        MpInfoCase{0x5A, 0, 0, 0x44, 102, 0x4466}, MpInfoCase{0x5A, 0, 0, 0x44, 103, 0x4467},
        MpInfoCase{0x5A, 0, 0, 0x44, 104, 0x4468}, MpInfoCase{0x5A, 0, 0, 0x44, 105, 0x4469},
        MpInfoCase{0x5A, 0, 0, 0x44, 106, 0x446A}, MpInfoCase{0x5A, 0, 0, 0x44, 107, 0x446B},
        MpInfoCase{0x5A, 0, 0, 0x44, 160, 0x44A0}, MpInfoCase{0x5A, 0, 0, 0x44, 161, 0x44A1},
        // Details missing from a stage's table are no error.
        MpInfoCase{0x5A, 0, 0, 0x44, 5, MPSTATUS::SUCCESS}, MpInfoCase{0x5A, 0, 0, 0x44, 0, MPSTATUS::SUCCESS},
        MpInfoCase{0x5A, 0, 0, 0x44, 255, MPSTATUS::SUCCESS},
        MpInfoCase{0x5A, 0, 0, 0x12, 1, 0x1201}, MpInfoCase{0x5A, 0, 0, 0x12, 2, 0x1202},
        MpInfoCase{0x5A, 0, 0, 0x12, 3, 0x1203}, MpInfoCase{0x5A, 0, 0, 0x12, 4, 0x1204},
        MpInfoCase{0x5A, 0, 0, 0x12, 5, MPSTATUS::SUCCESS},
        MpInfoCase{0x5A, 0, 0, 0x15, 1, 0x1501}, MpInfoCase{0x5A, 0, 0, 0x15, 2, MPSTATUS::SUCCESS},
        // Stages without a detail table; the detail does not matter.
        MpInfoCase{0x5A, 0, 0, 2, 0, MPSTATUS::RDT_PARAMETER_ERROR},
        MpInfoCase{0x5A, 0, 0, 2, 6, MPSTATUS::RDT_PARAMETER_ERROR},
        MpInfoCase{0x5A, 0, 0, 17, 0, MPSTATUS::SO_MANY_DEFECTS},
        MpInfoCase{0x5A, 0, 0, 17, 99, MPSTATUS::SO_MANY_DEFECTS},
        MpInfoCase{0x5A, 0, 0, 0, 6, MPSTATUS::SUCCESS}, MpInfoCase{0x5A, 0, 0, 3, 1, MPSTATUS::SUCCESS},
        MpInfoCase{0x5A, 0, 0, 0x45, 1, MPSTATUS::SUCCESS}),
    [](const ::testing::TestParamInfo<MpInfoCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names and rejects
        // duplicates, so the name carries all five inputs; QString::arg prints them in decimal, so
        // stage 0x44 appears as stage68.
        const MpInfoCase& c = info.param;
        return QStringLiteral("sig%1_ddr%2_dll%3_stage%4_detail%5")
            .arg(c.signature)
            .arg(c.ddrResult)
            .arg(c.dllNoWindow)
            .arg(c.openCardErr)
            .arg(c.agingErr)
            .toStdString();
    });

// Only the RDT base reads flags, and only the value 3 counts as done: 0, 1 and 7 all give RUNNING,
// and since 7 holds both bits of 3, a test of those two bits alone would not give the expected
// RUNNING. FTK, ROM, PROGRAMMER and the unknown bases 9 and -1 give SUCCESS whatever the flags.
TEST(MpInfoVerdict, RdtDiskRunsUntilFlagsThree)
{
    MIDMPINFO info = CleanInfo();
    struct {
        int base;
        int flags;
        int expected;
    } cases[] = {
        {FWBASE::RDT, 3, MPSTATUS::SUCCESS},   {FWBASE::RDT, 1, MPSTATUS::RUNNING},
        {FWBASE::RDT, 0, MPSTATUS::RUNNING},   {FWBASE::RDT, 7, MPSTATUS::RUNNING},
        {FWBASE::FTK, 1, MPSTATUS::SUCCESS},   {FWBASE::ROM, 0, MPSTATUS::SUCCESS},
        {FWBASE::PROGRAMMER, 2, MPSTATUS::SUCCESS}, {9, 1, MPSTATUS::SUCCESS},
        {-1, 0, MPSTATUS::SUCCESS},
    };
    for (const auto& c : cases) {
        info.flags = uint8_t(c.flags);
        EXPECT_EQ(MpInfoVerdict(info, c.base), c.expected) << "base " << c.base << " flags " << c.flags;
    }
    // An unknown detail of stage 0x44 on a finished RDT disk passes.
    info.flags = 3;
    info.opencarderrcode = 0x44;
    info.aging_err_code = 5;
    EXPECT_EQ(MpInfoVerdict(info, FWBASE::RDT), MPSTATUS::SUCCESS);
}

// A bin wins when the total is at most its limit, tried from Bin1 upward: 500 stays in Bin1 and
// 501 moves to Bin2. The note quotes the total and the chosen bin's limit; a total past the last
// bin in use gives "Bin OVER" with no limit named.
TEST(BinLevel, FirstBinHoldingTheTotalWins)
{
    const int limits[16] = {500, 1000, 1500, 2000};
    struct {
        int total;
        QString name;
        QString note;
    } cases[] = {
        {0, "Bin1", "Total Defect 0 <= 500"},
        {500, "Bin1", "Total Defect 500 <= 500"},
        {501, "Bin2", "Total Defect 501 <= 1000"},
        {1000, "Bin2", "Total Defect 1000 <= 1000"},
        {2000, "Bin4", "Total Defect 2000 <= 2000"},
        {2001, "Bin OVER", "Total Defect 2001 over bin level define limit"},
    };
    for (const auto& c : cases) {
        const BinVerdict v = BinLevelVerdict(c.total, 4, limits);
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(v.note, c.note);
    }
    // An over verdict is white, while a bin takes BinColour of its number: Bin2 gets hue 36, the
    // second entry of the hue table below.
    const BinVerdict over = BinLevelVerdict(2001, 4, limits);
    EXPECT_EQ(over.colour, QColor(255, 255, 255));
    EXPECT_EQ(BinLevelVerdict(1000, 4, limits).colour, QColor::fromHsl(36, 200, 200));
    // Fewer bins in use: the limits beyond them are not consulted.
    EXPECT_EQ(BinLevelVerdict(1200, 2, limits).name, "Bin OVER");
    // With two bins only 500 and 1000 count, so 1200 is over although the third limit is 1500;
    // with zero bins no limit counts and even a total of 0 is over.
    EXPECT_EQ(BinLevelVerdict(0, 0, limits).name, "Bin OVER");
}

// The expected hues equal (b - 1) * 255 / 7 in integer division, e.g. bin 5 gives 4 * 255 / 7 =
// 145, so the eight bins step evenly from hue 0 to 255.
TEST(BinLevel, ColoursSpreadHuesOverEightBins)
{
    const int hues[8] = {0, 36, 72, 109, 145, 182, 218, 255};
    for (int b = 1; b <= 8; ++b) {
        const QColor c = BinColour(b);
        EXPECT_EQ(c.hslHue(), hues[b - 1]) << "bin " << b;
        EXPECT_EQ(c.hslSaturation(), 200);
        EXPECT_EQ(c.lightness(), 200);
    }
}

TEST(BinLevel, GroupCountBeyondEightNeverReadsPastTheBins)
{
    // Only eight limits exist; a corrupt group count must not walk into the rest of the array.
    int limits[16] = {1, 2, 3, 4, 5, 6, 7, 8, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000};
    // Were slots past the eighth read, 50 would fall under a limit of 100000 instead of being
    // over; total 8 still meets the eighth limit and lands in Bin8, so a large count is cut to
    // eight bins, not rejected.
    EXPECT_EQ(BinLevelVerdict(50, 16, limits).name, "Bin OVER");
    EXPECT_EQ(BinLevelVerdict(50, 1000, limits).name, "Bin OVER");
    EXPECT_EQ(BinLevelVerdict(8, 1000, limits).name, "Bin8");
}

TEST(BinLevel, FailVerdictIsRed)
{
    // The fail verdict carries no total, only a note that it could not be read, and is red where
    // an over verdict is white.
    const BinVerdict v = BinLevelFailVerdict();
    EXPECT_EQ(v.name, "FAIL");
    EXPECT_EQ(v.colour, QColor(255, 0, 0));
    EXPECT_EQ(v.note, "Get Total Defect Fail");
}

// The grown count is added only when the second argument is true and the list is present, and a
// negative count adds nothing. The sum wraps at 16 bits: 65500 + 100 = 65600, which gives 64.
TEST(BinLevel, TotalAddsGrownDefectsOfFtkDisksIn16Bits)
{
    MIDMPINFO info = CleanInfo();
    info.tldfcnt = 900;
    MPGROWNDEFECTLIST grown{};
    grown.Count = 150;
    EXPECT_EQ(BinLevelTotal(info, true, &grown), 1050);
    EXPECT_EQ(BinLevelTotal(info, false, &grown), 900);
    EXPECT_EQ(BinLevelTotal(info, true, nullptr), 900);
    // A count past the list's 256 entries is still the disk's count of grown defects.
    grown.Count = 300;
    EXPECT_EQ(BinLevelTotal(info, true, &grown), 1200);
    grown.Count = -5;
    EXPECT_EQ(BinLevelTotal(info, true, &grown), 900);
    info.tldfcnt = 65500;
    grown.Count = 100;
    EXPECT_EQ(BinLevelTotal(info, true, &grown), (65500 + 100) % 65536);
}

// Each of chcnts, cecnts and luncnts must lie in 1..16: a 0 or 17 in any one field fails, as does
// 200.
TEST(BinLevel, GeometryMustBeOneToSixteen)
{
    MIDMPINFO info = CleanInfo();
    struct {
        int ch, ce, lun;
        bool valid;
    } cases[] = {{4, 4, 1, true}, {16, 16, 16, true}, {0, 4, 1, false}, {4, 0, 1, false},
                 {4, 4, 0, false}, {17, 4, 1, false}, {4, 200, 1, false}, {4, 4, 200, false}};
    for (const auto& c : cases) {
        info.chcnts = uint8_t(c.ch);
        info.cecnts = uint8_t(c.ce);
        info.luncnts = uint8_t(c.lun);
        EXPECT_EQ(MpInfoGeometryValid(info), c.valid) << c.ch << " " << c.ce << " " << c.lun;
    }
}

// Without a fourth argument, or with 0, the text says "not match"; 1 and 7 both give the ">" form.
// The '%' row expects each text copied as is, so a marker such as %2 inside one text is not
// replaced by another.
TEST(QcStrings, TwoForms)
{
    EXPECT_EQ(QCErrorStringMake("Model Name", "A", "B"), "Model Name(A) not match Config Setting(B)");
    EXPECT_EQ(QCErrorStringMake("Model Name", "A", "B", 0), "Model Name(A) not match Config Setting(B)");
    EXPECT_EQ(QCErrorStringMake("Smart MediaErrors", "1", "0", 1), "Smart MediaErrors(1) > Config Setting(0)");
    EXPECT_EQ(QCErrorStringMake("X", "1", "0", 7), "X(1) > Config Setting(0)");
    // Texts with '%' are inserted literally.
    EXPECT_EQ(QCErrorStringMake("%1", "%2", "%3"), "%1(%2) not match Config Setting(%3)");
}

// ---- QC check ----

QVector<QcItem> QcTable()
{
    // Each item holds key, label, a flag set only for SMART entries, and the configured data,
    // empty here; table order is the checking order.
    QVector<QcItem> items = {
        {"ModelName", "Model Name", false, ""},     {"FWVersion", "FW Version", false, ""},
        {"iDiskSizeGB", "Disk Size(GB)", false, ""}, {"VID", "PCI-VID", false, ""},
        {"SSVID", "PCI-SSVID", false, ""},
    };
    // Labels are "Smart " plus the key, as seen in "Smart MediaErrors(1) > Config Setting(0)";
    // keys must match SmartFieldValue's names exactly, since a lower-case key is refused there.
    for (const char* key : {"Temperature", "AvailableSpare", "AvailableSpareThreshold", "PercentageUsed",
                            "DataUnitRead", "DataUnitWritten", "HostReadCommands", "HostWrittenCommands",
                            "ControllerBusyTime", "PowerCycle", "PowerOnHours", "UnsafeShutdowns", "MediaErrors",
                            "ErrorInfoLogEntryCount"})
        items.push_back({key, QStringLiteral("Smart ") + key, true, ""});
    return items;
}

void SetData(QVector<QcItem>& items, const QString& key, const QString& data)
{
    for (auto& item : items)
        if (item.key == key)
            item.data = data;
}

// The disk's texts carry blanks and the configuration holds them bare, so a pass shows the disk
// side is trimmed; VID and SSVID are numbers on the disk and lower-case hex texts in the
// configuration, so a pass also shows hex read without regard to case.
struct QcFixture : ::testing::Test {
    DISKINFO disk{};
    PRODUCTIONCONFIG config{};
    NVME_HEALTH_INFO_LOG_QVU smart{};
    QVector<QcItem> items = QcTable();

    void SetUp() override
    {
        SetUtf16Field(disk.ModelName, "ZV-1000 ");
        SetUtf16Field(disk.FWVersion, " R1.0.2");
        SetUtf16Field(disk.DrvSN, " SN0001 ");
        disk.iDiskSizeGB = 512;
        disk.pci_vid = 0x1E4B;
        disk.pci_ssvid = 0x00AB;
        std::strcpy(config.model_name, "ZV-1000");
        std::strcpy(config.fw_reversion, "R1.0.2");
        std::strcpy(config.pci_vid, "1e4b");
        std::strcpy(config.pci_ssvid, "ab");
        config.disk_size = 512;
    }
    QcVerdict run(bool checkSmart, const QString& serial = QString())
    {
        return QcCheck(items, checkSmart, disk, config, serial, checkSmart ? &smart : nullptr);
    }
};

// Blanks around "[Auto]" are ignored, and each Auto item takes its expected value from the
// configuration, which SetUp made equal to the disk.
TEST_F(QcFixture, AutoItemsFollowTheConfiguration)
{
    for (const char* key : {"ModelName", "FWVersion", "iDiskSizeGB", "VID", "SSVID"})
        SetData(items, key, " [Auto] ");
    const QcVerdict v = run(false);
    EXPECT_EQ(v.code, MPSTATUS::SUCCESS);
    EXPECT_TRUE(v.qcResult.isEmpty());
}

// The trimmed disk serial matches "SN0001"; on a mismatch the text names "Barcode" in place of
// "Config Setting".
TEST_F(QcFixture, SerialNumberAgainstBarcode)
{
    EXPECT_EQ(run(false, "SN0001").code, MPSTATUS::SUCCESS);
    const QcVerdict v = run(false, "SN0002");
    EXPECT_EQ(v.code, MPSTATUS::QC_CHECK_ERR);
    EXPECT_EQ(v.qcResult, "Serial No(SN0001) not match Barcode(SN0002)");
}

// The rows show an explicit data text overrides the configuration and is trimmed ("  ZV-1000  "
// passes); sizes compare as numbers ("00512" passes, "abc" fails and is quoted as given); "[Auto]"
// with a configured size of 0 skips the size; PCI IDs compare as hex in either case, the disk's
// side printed as four upper-case digits (00AB).
TEST_F(QcFixture, IdentityMismatches)
{
    struct {
        const char* key;
        QString data;
        QString configModel;  // replaces the configuration's model name when set
        int configSize;
        QString expected;  // empty: pass
    } cases[] = {
        // The configuration's value is taken as stored: a trailing blank cannot match the trimmed disk.
        {"ModelName", "[Auto]", "ZV-1000 ", 512, "Model Name(ZV-1000) not match Config Setting(ZV-1000 )"},
        {"ModelName", "ZV-2000", "", 512, "Model Name(ZV-1000) not match Config Setting(ZV-2000)"},
        {"ModelName", "  ZV-1000  ", "", 512, ""},
        {"FWVersion", "R9", "", 512, "FW Version(R1.0.2) not match Config Setting(R9)"},
        {"iDiskSizeGB", "256", "", 512, "Disk Size(GB)(512) not match Config Setting(256)"},
        {"iDiskSizeGB", "00512", "", 512, ""},
        {"iDiskSizeGB", "[Auto]", "", 0, ""},  // size 0: not compared
        {"iDiskSizeGB", "[Auto]", "", 256, "Disk Size(GB)(512) not match Config Setting(256)"},
        {"iDiskSizeGB", "abc", "", 512, "Disk Size(GB)(512) not match Config Setting(abc)"},
        {"VID", "1e4b", "", 512, ""},
        {"VID", "1E4B", "", 512, ""},
        {"VID", "1e4c", "", 512, "PCI-VID(1E4B) not match Config Setting(1e4c)"},
        {"VID", "zz", "", 512, "PCI-VID(1E4B) not match Config Setting(zz)"},
        {"SSVID", "00ab", "", 512, ""},
        {"SSVID", "12", "", 512, "PCI-SSVID(00AB) not match Config Setting(12)"},
        {"SSVID", "", "", 512, ""},
    };
    // Each row starts from a fresh table so earlier data cannot leak in; the model field is zeroed
    // and the size reset because the fixture's configuration is shared by all rows.
    for (const auto& c : cases) {
        items = QcTable();
        SetData(items, c.key, c.data);
        std::memset(config.model_name, 0, sizeof(config.model_name));
        std::strcpy(config.model_name, c.configModel.isEmpty() ? "ZV-1000" : qPrintable(c.configModel));
        config.disk_size = c.configSize;
        const QcVerdict v = run(false);
        EXPECT_EQ(v.code, c.expected.isEmpty() ? int(MPSTATUS::SUCCESS) : int(MPSTATUS::QC_CHECK_ERR))
            << c.key << " " << qPrintable(c.data);
        EXPECT_EQ(v.qcResult, c.expected);
    }
}

// SSVID is set first, yet only the FW Version text is expected because FWVersion comes earlier in
// QcTable: checking stops at the first mismatch in table order.
TEST_F(QcFixture, FirstMismatchInTableOrderWins)
{
    SetData(items, "SSVID", "1234");
    SetData(items, "FWVersion", "X");
    EXPECT_EQ(run(false).qcResult, "FW Version(R1.0.2) not match Config Setting(X)");
}

// The 'M' bytes fill the field with no terminator; the expected text holds exactly 64 of them, so
// the name is read up to the field's size and no further.
TEST_F(QcFixture, ModelNameFillingTheWholeFieldIsRead)
{
    std::memset(config.model_name, 'M', sizeof(config.model_name));  // no terminator
    SetData(items, "ModelName", "[Auto]");
    const QcVerdict v = run(false);
    EXPECT_EQ(v.qcResult, QCErrorStringMake("Model Name", "ZV-1000", QString(64, 'M')));
}

// MediaErrors 1 over the limit 0 fails while PowerCycle, stored as 0, stays under 500; the text
// puts the disk value first and the limit second.
TEST_F(QcFixture, SmartLimits)
{
    int64_t one = 1;
    std::memcpy(reinterpret_cast<char*>(&smart) + offsetof(NVME_HEALTH_INFO_LOG_QVU, MediaErrors), &one, 8);
    SetData(items, "MediaErrors", "0");
    SetData(items, "PowerCycle", "500");
    const QcVerdict v = run(true);
    EXPECT_EQ(v.code, MPSTATUS::QC_CHECK_ERR);
    EXPECT_EQ(v.qcResult, "Smart MediaErrors(1) > Config Setting(0)");
    // With CheckSmart clear no SMART item is examined, not even one with the limit 0.
    EXPECT_EQ(run(false).code, MPSTATUS::SUCCESS);
    // At the limit passes.
    SetData(items, "MediaErrors", "1");
    EXPECT_EQ(run(true).code, MPSTATUS::SUCCESS);
}

TEST_F(QcFixture, SmartValuesAreSignedAsStored)
{
    // AvailableSpare is a signed byte: 200 reads as -56 and passes a limit of 0.
    reinterpret_cast<int8_t*>(&smart)[offsetof(NVME_HEALTH_INFO_LOG_QVU, AvailableSpare)] = int8_t(200);
    SetData(items, "AvailableSpare", "0");
    EXPECT_EQ(run(true).code, MPSTATUS::SUCCESS);
    SetData(items, "Temperature", "300");
    const int16_t temperature = 310;
    // Offset 1 holds Temperature as two bytes, as SmartFields lists; 310 over 300 fails while
    // AvailableSpare's -56 still passes.
    std::memcpy(reinterpret_cast<char*>(&smart) + 1, &temperature, 2);
    EXPECT_EQ(run(true).qcResult, "Smart Temperature(310) > Config Setting(300)");
}

// PowerCycle is stored as 0, so a limit read as 0 would pass; the expected failure quoting "many"
// shows a limit that is not a number fails the item.
TEST_F(QcFixture, NonNumericSmartLimitFails)
{
    SetData(items, "PowerCycle", "many");
    const QcVerdict v = run(true);
    EXPECT_EQ(v.code, MPSTATUS::QC_CHECK_ERR);
    EXPECT_EQ(v.qcResult, "Smart PowerCycle(0) > Config Setting(many)");
}

// Each field gets a distinct value 3, 6, ..., 42 written at its offset and width, and every 8-byte
// counter's upper 8 bytes hold 0x7F, so a reader using them would see a wrong value. An unlisted
// key and a lower-case one both return false.
TEST(SmartFields, EveryQcKeyReadsItsField)
{
    NVME_HEALTH_INFO_LOG_QVU log{};
    char* base = reinterpret_cast<char*>(&log);
    struct {
        const char* key;
        size_t offset;
        int size;
    } fields[] = {
        {"Temperature", 1, 2},        {"AvailableSpare", 3, 1},       {"AvailableSpareThreshold", 4, 1},
        {"PercentageUsed", 5, 1},     {"DataUnitRead", 32, 8},        {"DataUnitWritten", 48, 8},
        {"HostReadCommands", 64, 8},  {"HostWrittenCommands", 80, 8}, {"ControllerBusyTime", 96, 8},
        {"PowerCycle", 112, 8},       {"PowerOnHours", 128, 8},       {"UnsafeShutdowns", 144, 8},
        {"MediaErrors", 160, 8},      {"ErrorInfoLogEntryCount", 176, 8},
    };
    int n = 1;
    for (const auto& f : fields) {
        const int64_t v = n++ * 3;
        std::memcpy(base + f.offset, &v, size_t(f.size));
        // The second word of a two-word counter is not part of the value.
        if (f.size == 8)
            std::memset(base + f.offset + 8, 0x7F, 8);
    }
    n = 1;
    for (const auto& f : fields) {
        qint64 value = -1;
        ASSERT_TRUE(SmartFieldValue(log, f.key, &value)) << f.key;
        EXPECT_EQ(value, n++ * 3) << f.key;
    }
    qint64 value = 0;
    EXPECT_FALSE(SmartFieldValue(log, "CriticalWarning", &value));
    EXPECT_FALSE(SmartFieldValue(log, "mediaerrors", &value));
}

}  // namespace
