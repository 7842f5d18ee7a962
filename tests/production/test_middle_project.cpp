// Firmware choice, NAND identification and production identity, over plain records.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <vector>

#include "config/config_layout.h"
#include "production/barcode_check.h"
#include "production/middle_project.h"
#include "production/port_run.h"
#include "production/run_start.h"
#include "util/platform.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace {

// Writes the given bytes from index 0 onward; every other ID byte stays zero.
DISKINFO DiskWithIds(std::initializer_list<int> ids)
{
    DISKINFO disk{};
    int i = 0;
    for (int b : ids)
        disk.nand_devids[i++] = uint8_t(b);
    return disk;
}

// ---- NAND identification ----

struct NandCase {
    std::vector<int> ids;
    int major;
    // The NAND_MINORID value expected, or 0 when only the maker is recognised.
    int minor;
    const char* name;
};

class NandTable : public ::testing::TestWithParam<NandCase> {};

TEST_P(NandTable, NamesTheNand)
{
    const NandCase& c = GetParam();
    uint8_t ids[6] = {};
    for (size_t i = 0; i < 6; ++i)
        ids[i] = uint8_t(c.ids[i]);
    NANDINFO nand;
    // Preset to a value no case expects, so a case expecting 0 shows that GetNandInfo writes the
    // field instead of leaving it.
    nand.MinorID = 99;
    GetNandInfo(ids, nand);
    EXPECT_EQ(nand.MajorID, c.major);
    EXPECT_EQ(nand.MinorID, c.minor);
    EXPECT_EQ(nand.Name, QString::fromLatin1(c.name));
}

// Two cases share their first five bytes and differ only in the sixth, one naming the part and the
// other only the maker, so a part match covers the sixth byte too; an unknown maker byte gives an
// empty name and minor 0.
INSTANTIATE_TEST_SUITE_P(
    Patterns, NandTable,
    ::testing::Values(
        NandCase{{0x2C, 0xC3, 0x08, 0x32, 0xEA, 0x00}, 0x2C, NAND_MINORID::Micron_B47R, "Micron-B47R"},
        NandCase{{0x2C, 0xC3, 0x08, 0x32, 0xE6, 0x00}, 0x2C, NAND_MINORID::Micron_B27B, "Micron-B27B"},
        NandCase{{0x2C, 0xC4, 0x18, 0x32, 0xA2, 0x00}, 0x2C, NAND_MINORID::Micron_B27A, "Micron-B27A"},
        NandCase{{0x98, 0x3C, 0x98, 0xB3, 0x76, 0xF2}, 0x98, NAND_MINORID::TSB_BiCS3, "TSB-BiCS3"},
        NandCase{{0x98, 0x3C, 0x98, 0xB3, 0x76, 0xE3}, 0x98, 0, "Toshiba"},
        NandCase{{0x98, 0x49, 0x9A, 0xB3, 0x7E, 0xE3}, 0x98, NAND_MINORID::TSB_BiCS4_800, "TSB-BiCS4 800"},
        NandCase{{0x45, 0x3C, 0x98, 0xB3, 0xF6, 0x63}, 0x45, NAND_MINORID::Sandisk_BiCS45, "Sandisk-BiCS4.5"},
        NandCase{{0xAD, 0x89, 0x28, 0x53, 0x00, 0xB0}, 0xAD, NAND_MINORID::Hynix_3DV6, "Hynix-3DV6"},
        NandCase{{0x9B, 0xC4, 0x28, 0x49, 0x20, 0x77}, 0x9B, NAND_MINORID::YMTC_X2_9060, "YMTC-X2-9060"},
        NandCase{{0x89, 0xD4, 0x89, 0x32, 0xA6, 0x00}, 0x89, NAND_MINORID::Intel_B17A, "Intel-B17A"},
        NandCase{{0xEC, 0x11, 0x22, 0x33, 0x44, 0x55}, 0xEC, 0, "Samsung"},
        NandCase{{0x12, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x12, 0, ""},
        // A ten-digit pattern found at the third digit names the part whatever the maker byte.
        NandCase{{0x00, 0x2C, 0xC3, 0x08, 0x32, 0xEA}, 0x00, NAND_MINORID::Micron_B47R, "Micron-B47R"}));

// ---- commit mode ----

TEST(FirmwareChoice, CommitModeByProjectAndRomVersion)
{
    struct Case {
        int project;
        int cmdType;
        const char* version;
        bool programmer;
        int expected;
    } cases[] = {
        {PROJECT::Tamber, CMDTYPE::USB_ASM, "1.0.0.9", false, 1},
        {PROJECT::Tamber, CMDTYPE::USB_ASM, "1.0.0.9", true, 1},
        {PROJECT::Tamber, CMDTYPE::NVM, "V1.0.0.d", true, 3},
        {PROJECT::TamberPlus1, CMDTYPE::USB_ASM, "1.0.0.9", true, 3},
        {PROJECT::TamberPlus2, CMDTYPE::USB_JMI, "1.0.0.f", true, 1},
        {PROJECT::TamberPlus1, CMDTYPE::NVM, "1.0.0.f", true, 3},
        {PROJECT::TamberPlus2, CMDTYPE::USB_ASM, "1.0.0.f", false, 1},
        {PROJECT::Corvin, CMDTYPE::USB_ASM, "1.0.0.d", true, 1},
    };
    for (const Case& c : cases) {
        DISKINFO disk{};
        disk.iCmdType = c.cmdType;
        // The ROM version goes into the record's UTF-16 version field.
        SetUtf16Field(disk.FWVersion, QString::fromLatin1(c.version));
        // The rows pin values per combination rather than show one rule: PROJECT::Tamber over
        // USB_ASM gives 1 with or without the programmer, while the same version on TamberPlus1
        // gives 3.
        EXPECT_EQ(GetCommit(disk, c.programmer, c.project), c.expected) << c.project << " " << c.version;
        // Every record built here gives 10.
        EXPECT_EQ(SetPowerOffOnSec(disk), 10);
    }
}

// ---- image choice, in a firmware folder of the program folder ----

class FirmwareFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous program folder is kept and restored in TearDown, so later suites get it
        // back.
        previous_ = Platform::programFolder();
        Platform::setProgramFolder(dir_.path());
        // The images live in FW below the temporary program folder, and Choice names that folder
        // relatively.
        QDir(dir_.path()).mkdir(QStringLiteral("FW"));
    }
    void TearDown() override { Platform::setProgramFolder(previous_); }
    // Writes a one-byte image by default; the version cases pass their own bytes.
    void AddImage(const QString& name, const QByteArray& bytes = QByteArray("x"))
    {
        QFile f(dir_.path() + QStringLiteral("/FW/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The absolute path that the choice functions are expected to return for an image in FW.
    QString Fw(const QString& name) const { return dir_.path() + QStringLiteral("/FW/") + name; }
    // Text containing "(AutoSelect)" asks for an automatic choice where the project has a rule;
    // PROJECT::Corvin has none for the programmer image, so there the text itself becomes the file
    // name.
    FwChoice Choice(int project, const char* prog, const char* rdt, const char* ftk) const
    {
        FwChoice c;
        c.project = project;
        c.fwFolder = QStringLiteral("FW");
        c.programmerFile = QString::fromLatin1(prog);
        c.rdtFile = QString::fromLatin1(rdt);
        c.ftkFile = QString::fromLatin1(ftk);
        return c;
    }
    QTemporaryDir dir_;
    QString previous_;
};

TEST_F(FirmwareFolder, ProgrammerImageByProjectAndRomVersion)
{
    AddImage(QStringLiteral("PROGRAMMER_TB_V1.fw"));
    struct Case {
        int project;
        const char* configured;
        const char* version;
        QString expected;
    } cases[] = {
        // A fixed name found ignoring case, as on the original file system.
        {PROJECT::Tamber, "x(AutoSelect)y", "1.0.0.d", Fw(QStringLiteral("PROGRAMMER_TB_V1.fw"))},
        {PROJECT::Tamber, "(AutoSelect)", "1.0.0.9", Fw(QStringLiteral("programmer_tb_v2.fw"))},
        {PROJECT::TamberPlus1, "(AutoSelect)", "1.0.0.f", Fw(QStringLiteral("programmer_tp_v1.fw"))},
        {PROJECT::TamberPlus2, "(AutoSelect)", "1.0.0.9", Fw(QStringLiteral("programmer_tp_v2.fw"))},
        {PROJECT::Corvin, "(AutoSelect)", "1.0.0.9", Fw(QStringLiteral("(AutoSelect)"))},
        {PROJECT::Tamber, "mine.fw", "1.0.0.d", Fw(QStringLiteral("mine.fw"))},
    };
    for (const Case& c : cases) {
        DISKINFO disk{};
        SetUtf16Field(disk.FWVersion, QString::fromLatin1(c.version));
        // Auto selection returns a path whether or not the file exists: programmer_tb_v2.fw is
        // absent yet still returned, while the one image present comes back in its own upper-case
        // spelling.
        EXPECT_EQ(GetProgrammerFile(Choice(c.project, c.configured, "", ""), disk), c.expected) << c.configured;
    }
}

// A configuration that names no image names no file: not the firmware folder itself, which the
// port's note would show as the image ("FW : FW").
TEST_F(FirmwareFolder, NoImageNamedIsNoPath)
{
    AddImage(QStringLiteral("programmer_cv.fw"));
    const DISKINFO disk{};
    // Blank and space-only names both count as naming nothing.
    for (const char* blank : {"", "  "}) {
        EXPECT_EQ(GetProgrammerFile(Choice(PROJECT::Corvin, blank, "", ""), disk), QString()) << '"' << blank << '"';
        EXPECT_EQ(GetRdtFwFile(Choice(PROJECT::Corvin, "", blank, ""), disk), QString());
        EXPECT_EQ(GetFtkFwFile(Choice(PROJECT::Corvin, "", "", blank), disk), QString());
        // FwImageExists reports false for the empty path.
        EXPECT_FALSE(FwImageExists(GetFtkFwFile(Choice(PROJECT::Corvin, "", "", blank), disk)));
    }
    // With an empty file name the note holds only the serial and NAND lines.
    EXPECT_EQ(UiControl_MakeOption(QStringLiteral("S1"), QStringLiteral("TSB"), QFileInfo(QString()).fileName()),
              QStringLiteral("Serial No : S1\nNand Type : TSB"));
}

TEST_F(FirmwareFolder, FtkImageOfTamberAndTamberPlusByNandAndLuns)
{
    struct Case {
        int project;
        std::vector<int> ids;
        int luns;
        const char* expected;
    } cases[] = {
        {PROJECT::Tamber, {0x98, 0, 0, 0, 0, 0}, 1, "ftkdisk_tb_tsb.fw"},
        {PROJECT::Tamber, {0x2C, 0xC4, 0x18, 0x32, 0xA2, 0}, 2, "ftkdisk_tb_mu_b27a.fw"},
        {PROJECT::Tamber, {0x2C, 0xC3, 0x08, 0x32, 0xE6, 0}, 1, "ftkdisk_tb_mu_b27b_1lun.fw"},
        {PROJECT::Tamber, {0x2C, 0xC3, 0x08, 0x32, 0xE6, 0}, 2, "ftkdisk_tb_mu_b27b_nlun.fw"},
        {PROJECT::Tamber, {0x2C, 0xC3, 0x08, 0x32, 0xEA, 0}, 1, "ftkdisk_tb_mu_1lun.fw"},
        {PROJECT::Tamber, {0x2C, 0, 0, 0, 0, 0}, 4, "ftkdisk_tb_mu_nlun.fw"},
        {PROJECT::Tamber, {0x89, 0, 0, 0, 0, 0}, 1, "ftkdisk_tb_mu_1lun.fw"},
        {PROJECT::Tamber, {0x45, 0, 0, 0, 0, 0}, 1, "ftkdisk_tb_sndk.fw"},
        {PROJECT::Tamber, {0xAD, 0, 0, 0, 0, 0}, 1, "ftkdisk_tb_hynx.fw"},
        {PROJECT::Tamber, {0x9B, 0, 0, 0, 0, 0}, 1, "ftkdisk_tb_ymtc.fw"},
        {PROJECT::Tamber, {0xEC, 0, 0, 0, 0, 0}, 1, nullptr},
        // Maker byte 0 with a Micron part found further in: not Micron, so no choice.
        {PROJECT::Tamber, {0x00, 0x2C, 0xC3, 0x08, 0x32, 0xEA}, 1, nullptr},
        {PROJECT::TamberPlus1, {0x98, 0, 0, 0, 0, 0}, 1, "ftkdisk_tp_tsb_cmfg.fw"},
        {PROJECT::TamberPlus2, {0x2C, 0xC3, 0x08, 0x32, 0xEA, 0}, 1, "ftkdisk_tp_mu_b47r_cmfg.fw"},
        {PROJECT::TamberPlus2, {0x2C, 0xC3, 0x08, 0x32, 0xE6, 0}, 1, "ftkdisk_tp_mu_cmfg.fw"},
        {PROJECT::TamberPlus1, {0x45, 0, 0, 0, 0, 0}, 1, "ftkdisk_tp_sndk_cmfg.fw"},
        {PROJECT::TamberPlus1, {0xAD, 0, 0, 0, 0, 0}, 1, "ftkdisk_tp_hynx_cmfg.fw"},
        {PROJECT::TamberPlus1, {0x9B, 0, 0, 0, 0, 0}, 1, "ftkdisk_tp_ymtc_cmfg.fw"},
        {PROJECT::TamberPlus1, {0x89, 0, 0, 0, 0, 0}, 1, nullptr},
    };
    for (const Case& c : cases) {
        DISKINFO disk{};
        for (size_t i = 0; i < 6; ++i)
            disk.nand_devids[i] = uint8_t(c.ids[i]);
        // The LUN count splits some parts into single- and multi-LUN images: the same ID bytes
        // give ftkdisk_tb_mu_b27b_1lun.fw with 1 LUN and ftkdisk_tb_mu_b27b_nlun.fw with 2.
        disk.MpInfo.luncnts = uint8_t(c.luns);
        // nullptr means the choice fails, and the function then returns the failure text in place
        // of a path.
        const QString expected = c.expected ? Fw(QString::fromLatin1(c.expected)) : QStringLiteral("Auto Select FTK FW Fail");
        EXPECT_EQ(GetFtkFwFile(Choice(c.project, "", "", "(AutoSelect)"), disk), expected) << c.expected;
    }
    DISKINFO disk = DiskWithIds({0x98, 0, 0, 0, 0, 0});
    EXPECT_EQ(GetRdtFwFile(Choice(PROJECT::Tamber, "", "(AutoSelect)", ""), disk), Fw(QStringLiteral("rdt_tb_tp.fw")));
    // A name other than "(AutoSelect)" is joined to the folder as given.
    EXPECT_EQ(GetRdtFwFile(Choice(PROJECT::Tamber, "", "own_rdt.fw", ""), disk), Fw(QStringLiteral("own_rdt.fw")));
}

TEST_F(FirmwareFolder, CorvinSearchesTheFolderByNandToken)
{
    // The names vary the case of the extension and of the "rdt" token, and one is a .txt file with
    // another prefix, to show which files the folder search takes.
    for (const char* name : {"cv_rdt_b27b_cmfg.fw", "cv_rdt_b47r_cmfg.fw", "cv_rdt_tsb_cmfg.fw", "cv_cdisk_tsb_cmfg.FW",
                             "cv_cdisk_b47r_cmfg.fw", "cv_RDT_ymtc_cmfg.fw", "a_cdisk_b27b_cmfg.txt"})
        AddImage(QString::fromLatin1(name));
    // nullptr: no image matches and the failure text is expected.
    struct Case {
        std::vector<int> ids;
        const char* rdt;
        const char* ftk;
    } cases[] = {
        {{0x2C, 0xC3, 0x08, 0x32, 0xE6, 0}, "cv_rdt_b27b_cmfg.fw", nullptr},
        {{0x2C, 0xC3, 0x08, 0x32, 0xEA, 0}, "cv_rdt_b47r_cmfg.fw", "cv_cdisk_b47r_cmfg.fw"},
        {{0x89, 0xD4, 0x89, 0x32, 0xA6, 0}, "cv_rdt_tsb_cmfg.fw", "cv_cdisk_tsb_cmfg.FW"},  // Intel keeps "tsb"
        {{0x9B, 0xC4, 0x28, 0x49, 0x20, 0}, nullptr, nullptr},  // "RDT" is not "rdt"
    };
    for (const Case& c : cases) {
        DISKINFO disk{};
        for (size_t i = 0; i < 6; ++i)
            disk.nand_devids[i] = uint8_t(c.ids[i]);
        // The search finds an image by the NAND token in its name: the b27b part has an RDT image,
        // but its only FTK candidate is the .txt file, so that choice fails, while an upper-case
        // ".FW" extension is still taken.
        const FwChoice choice = Choice(PROJECT::Corvin, "", "(AutoSelect)", "(AutoSelect)");
        EXPECT_EQ(GetRdtFwFile(choice, disk),
                  c.rdt ? Fw(QString::fromLatin1(c.rdt)) : QStringLiteral("Auto Select RDT FW Fail"));
        EXPECT_EQ(GetFtkFwFile(choice, disk),
                  c.ftk ? Fw(QString::fromLatin1(c.ftk)) : QStringLiteral("Auto Select FTK FW Fail"));
    }
    FwChoice missing = Choice(PROJECT::Corvin, "", "(AutoSelect)", "(AutoSelect)");
    // A folder that does not exist gives the failure text rather than a path.
    missing.fwFolder = QStringLiteral("NoSuchFolder");
    EXPECT_EQ(GetRdtFwFile(missing, DiskWithIds({0x98, 0, 0, 0, 0, 0})), QStringLiteral("Auto Select RDT FW Fail"));
}

TEST_F(FirmwareFolder, VersionInsideAnImageMustBeUnique)
{
    struct Case {
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {QByteArray("head\x01r1.0.3.7\xff tail"), "1.0.3.7"},
        {QByteArray("r1.0.3.7 and r1.0.3.7"), ""},
        {QByteArray("r1.0.3.7 rA.b.c.d"), ""},
        {QByteArray("no version here r12.0.3.7"), ""},  // the first field has one character
        {QByteArray("\r1.0.3.7"), "1.0.3.7"},            // a carriage return renders as "\r"
        {QByteArray("x\tr5.1_a.0.2\x80"), "5.1_a.0.2"},
        {QByteArray("r1..."), "1..."},
        {QByteArray("r1.2.3"), ""},
        {QByteArray("\\r1.0.0.1"), "1.0.0.1"},
        {QByteArray("\x7fr2.0.0.1\x00", 10), "2.0.0.1"},
    };
    // The version is the text after an "r" with four dot-separated fields, the first one character
    // long; later fields may be empty or hold letters and underscores, while two matches (even
    // equal ones) or only three fields give an empty result.
    for (const Case& c : cases) {
        // AddImage truncates, so each case replaces img.fw.
        AddImage(QStringLiteral("img.fw"), c.bytes);
        // The bytes are streamed up to their first NUL into the failure message.
        EXPECT_EQ(FindFWVersionFromFWBin(Fw(QStringLiteral("img.fw"))), QString::fromLatin1(c.expected)) << c.bytes.constData();
    }
    // A missing image gives a null string.
    EXPECT_EQ(FindFWVersionFromFWBin(Fw(QStringLiteral("missing.fw"))), QString());
}

// ---- barcode split ----

TEST(Identity, BarcodeMaskSplit)
{
    struct Case {
        const char* mask;
        const char* barcode;
        const char* serial;
        const char* eui;
    } cases[] = {
        {"", "LOT-123", "LOT-123", ""},
        {"[X]-[SN]-[EUI]", "A-123-0011223344556677", "123", "0011223344556677"},
        {"[X]-[SN]-[X]", "LOT7-SN0000012F-X", "SN0000012F", ""},
        {"[SN]-[EUI]", "ABC", "ABC", ""},
        {"[X]-[X]-[SN]", "A-B", "", ""},
        {"[SN][EUI]-[X]", "Q1-Z", "Q1", "Q1"},
    };
    // Fields are split at "-" and matched to the mask's tags: [X] fields are dropped, a missing
    // field leaves its part empty, and two tags in one mask field both take that field, so
    // "[SN][EUI]-[X]" reads Q1 as both. Without a mask the whole barcode is the serial.
    for (const Case& c : cases) {
        const BarcodeParts p = BarcodeMask_Parser(QString::fromLatin1(c.mask), QString::fromLatin1(c.barcode));
        EXPECT_EQ(p.serial, QString::fromLatin1(c.serial)) << c.mask << " " << c.barcode;
        EXPECT_EQ(p.eui64, QString::fromLatin1(c.eui)) << c.mask << " " << c.barcode;
    }
}

// ---- barcodes a disk can take ----

TEST(Identity, BarcodeRefusedWithoutSerialOrWithAnEuiThatIsNoEui64)
{
    struct Case {
        const char* mask;
        const char* ieee;
        int ouiExt;
        const char* barcode;
        bool refused;
    } cases[] = {
        {"", "", OUI_EXTID::SN_ID, "SN0001", false},
        {"[X]-[SN]", "", OUI_EXTID::SN_ID, "nodash", true},
        {"[X]-[SN]", "", OUI_EXTID::SN_ID, "A-", true},
        // The barcode's own EUI-64 is taken unchanged: 16 hexadecimal digits or nothing.
        {"[X]-[SN]-[EUI]", "", OUI_EXTID::SN_ID, "A-123-0011223344556677", false},
        {"[X]-[SN]-[EUI]", "", OUI_EXTID::SN_ID, "A-123-00112233aabbccdd", false},
        {"[X]-[SN]-[EUI]", "", OUI_EXTID::SN_ID, "A-123-001122334455667", true},
        {"[X]-[SN]-[EUI]", "", OUI_EXTID::SN_ID, "A-123-00112233445566778", true},
        {"[X]-[SN]-[EUI]", "", OUI_EXTID::SN_ID, "A-123-0011223344556G77", true},
        {"[X]-[SN]-[EUI]", "1A2B3C", OUI_EXTID::SN_ID, "A-123-XYZ", true},
        // No EUI-64 in the barcode: built from the OUI, padded and cut by the identity rules.
        {"[X]-[SN]-[EUI]", "", OUI_EXTID::SN_ID, "A-123", false},
        {"[X]-[SN]", "1A2B3C", OUI_EXTID::SN_ID, "A-SN0000012F", false},
        {"[X]-[SN]", "abc", OUI_EXTID::SN_FORCE_HEX, "A-12345", false},
        {"[X]-[SN]", "1A2B3C", OUI_EXTID::SN_RANDOM, "A-anything", false},
        {"[X]-[SN]", "OUI-XY", OUI_EXTID::SN_ID, "A-123", true},
        // A barcode character outside ASCII is no hexadecimal digit.
        {"[SN]-[EUI]", "", OUI_EXTID::SN_ID, "S-00112233445566\u00e97", true},
    };
    // A barcode is refused when the split gives no serial or an empty one, when its own EUI is not
    // exactly 16 hexadecimal digits, or when the configured OUI is not hexadecimal, as with
    // "OUI-XY"; "abc" passes under SN_FORCE_HEX.
    for (const Case& c : cases) {
        PRODUCTIONCONFIG config{};
        SetConfigText(config.barcode_mask, QString::fromLatin1(c.mask));
        SetConfigText(config.ieee, QString::fromLatin1(c.ieee));
        config.iouiext = c.ouiExt;
        // fromUtf8 keeps the non-ASCII character of the last case, which must not pass as a
        // hexadecimal digit.
        const QString refusal = BarcodeRefusal(config, QString::fromUtf8(c.barcode));
        // A non-empty refusal text is the refusal, and it is printed on failure.
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.mask << " " << c.barcode << ": " << qPrintable(refusal);
    }
}

TEST(Identity, BarcodeOwnerComparesSerialNumbers)
{
    // One barcode slot per port; empty slots belong to no disk.
    std::array<QString, MaxPorts> taken;
    taken[1] = QStringLiteral("LOT1-SN0001");
    taken[4] = QStringLiteral("LOT1-SN0002");
    taken[6] = QStringLiteral("LOT9-SN0002");
    // The owner is the port whose barcode carries the same serial once both are split with the
    // mask, or -1 when none does.
    EXPECT_EQ(BarcodeOwner("[X]-[SN]", "LOT1-SN0001", taken), 1);
    // Another lot, the same serial number: still one number for two disks.
    EXPECT_EQ(BarcodeOwner("[X]-[SN]", "LOT2-SN0002", taken), 4);
    EXPECT_EQ(BarcodeOwner("[X]-[SN]", "LOT1-SN0003", taken), -1);
    // A barcode that the mask cannot split yields no serial and so matches nothing.
    EXPECT_EQ(BarcodeOwner("[X]-[SN]", "nodash", taken), -1);
    // Without a mask the whole text is the serial number.
    EXPECT_EQ(BarcodeOwner("", "LOT1-SN0001", taken), 1);
    EXPECT_EQ(BarcodeOwner("", "SN0001", taken), -1);
    EXPECT_EQ(BarcodeOwner("", "SN0001", {}), -1);
}

// ---- identity from the configuration ----

PRODUCTIONCONFIG Config(int feature, const char* mask, const char* begin, const char* end)
{
    // Builds a configuration with only the serial fields set; everything else is zero or empty.
    PRODUCTIONCONFIG c{};
    c.sn_feature = feature;
    SetConfigText(c.sn_mask, QString::fromLatin1(mask));
    SetConfigText(c.sn_begin, QString::fromLatin1(begin));
    SetConfigText(c.sn_end, QString::fromLatin1(end));
    return c;
}

// A disk record with the given drive serial; fw_base defaults to FWBASE::FTK.
DISKINFO Disk(const char* serial, int base = FWBASE::FTK)
{
    DISKINFO d{};
    SetUtf16Field(d.DrvSN, QString::fromLatin1(serial));
    d.fw_base = int8_t(base);
    return d;
}

struct SerialCase {
    int feature;
    const char* mask;
    const char* begin;
    const char* end;
    // Whether the disk's own serial is kept when it has the mask's shape.
    int autokeep;
    const char* drvSn;
    int base;
    // Whether a number can be given at all; when false, nothing else is checked.
    bool ok;
    // The serial number expected in the identity's sn_begin.
    const char* serial;
    const char* next;  // nullptr: the range does not move
};

class SerialTable : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialTable, SerialNumberAndNextValue)
{
    const SerialCase& c = GetParam();
    PRODUCTIONCONFIG config = Config(c.feature, c.mask, c.begin, c.end);
    config.sn_autokeep = c.autokeep;
    PRODUCTIONCONFIG record{};
    // A constant seed keeps the RANDOM cases repeatable.
    QRandomGenerator rng(7);
    // The planned identity goes into record, and the plan reports success, whether the range moves
    // and its next begin.
    const IdentityPlan plan = PlanProductionInfo(record, config, Disk(c.drvSn, c.base), QString(), rng);
    ASSERT_EQ(plan.ok, c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(ConfigText(record.sn_begin), QString::fromLatin1(c.serial));
    EXPECT_EQ(plan.advance, c.next != nullptr);
    if (c.next) {
        EXPECT_EQ(plan.nextSerial, QString::fromLatin1(c.next));
    }
}

// The # run is the counter: decimal keeps its zero padding (SN0999 to SN1000), and hex counts in
// base 16 and prints upper case (Z0009T to Z000AT). The end is never handed out: a begin of
// SN00000003 with the same end fails, while SN00fe below SN00ff gives SN00fe. NO_INCREASE,
// KEEP_ORIGINAL, RANDOM and a kept disk serial leave the range where it is, and a kept serial
// needs no room left in the range.
INSTANTIATE_TEST_SUITE_P(
    Modes, SerialTable,
    ::testing::Values(
        SerialCase{SN_FEATURE::INCREASE_DEC, "SN########", "SN00000001", "SN00000003", 0, "x", 3, true, "SN00000001", "SN00000002"},
        SerialCase{SN_FEATURE::INCREASE_DEC, "SN########", "SN00000003", "SN00000003", 0, "x", 3, false, "", nullptr},
        SerialCase{SN_FEATURE::INCREASE_DEC, "SN####", "SN0999", "SN9999", 0, "x", 3, true, "SN0999", "SN1000"},
        SerialCase{SN_FEATURE::INCREASE_DEC, "##", "99", "999", 0, "x", 3, true, "99", "100"},
        SerialCase{SN_FEATURE::INCREASE_HEX, "Z####T", "Z0009T", "ZFFFFT", 0, "x", 3, true, "Z0009T", "Z000AT"},
        SerialCase{SN_FEATURE::INCREASE_HEX, "####", "FFFF", "FFFFF", 0, "x", 3, true, "FFFF", "10000"},
        SerialCase{SN_FEATURE::INCREASE_HEX, "####", "00ff", "FFFF", 0, "x", 3, true, "00ff", "0100"},
        // A number grown past the field keeps growing: it is never cut back to the field's width.
        SerialCase{SN_FEATURE::INCREASE_HEX, "Z####T", "Z10000T", "Z20000T", 0, "x", 3, true, "Z10000T", "Z10001T"},
        SerialCase{SN_FEATURE::INCREASE_DEC, "####", "10000", "99999", 0, "x", 3, true, "10000", "10001"},
        // The end is a number in the mask's base, whatever the case of its letters: SN00FF reaches
        // SN00ff, and a begin at or past the end is a used-up range.
        SerialCase{SN_FEATURE::INCREASE_HEX, "SN####", "SN00fe", "SN00ff", 0, "x", 3, true, "SN00fe", "SN00FF"},
        SerialCase{SN_FEATURE::INCREASE_HEX, "SN####", "SN00FF", "SN00ff", 0, "x", 3, false, "", nullptr},
        SerialCase{SN_FEATURE::INCREASE_HEX, "SN####", "SN0100", "SN00ff", 0, "x", 3, false, "", nullptr},
        SerialCase{SN_FEATURE::INCREASE_DEC, "SN####", "SN0010", "SN0005", 0, "x", 3, false, "", nullptr},
        SerialCase{SN_FEATURE::INCREASE_DEC, "SN####", "SN0004", "SN005", 0, "x", 3, true, "SN0004", "SN0005"},
        // A begin shorter than the field: the next value is padded to the field's width.
        SerialCase{SN_FEATURE::INCREASE_DEC, "SN####", "SN12", "SN9999", 0, "x", 3, true, "SN12", "SN0013"},
        SerialCase{SN_FEATURE::INCREASE_HEX, "SN####T", "SN9T", "SNFFFFT", 0, "x", 3, true, "SN9T", "SN000AT"},
        // An end that does not read as a number sets no end.
        SerialCase{SN_FEATURE::INCREASE_DEC, "SN####", "SN0004", "", 0, "x", 3, true, "SN0004", "SN0005"},
        // A field that does not read in its base, or a mask without "#": left out.
        SerialCase{SN_FEATURE::INCREASE_DEC, "SN####", "SN00A1", "SN9999", 0, "x", 3, false, "", nullptr},
        SerialCase{SN_FEATURE::INCREASE_DEC, "SN", "SN", "SX", 0, "x", 3, false, "", nullptr},
        // Auto keep: the disk keeps a serial number of the mask's shape; not in ROM, not X in it.
        SerialCase{SN_FEATURE::INCREASE_DEC, "AB####", "AB0001", "AB9999", 1, "AB0042", FWBASE::FTK, true, "AB0042", nullptr},
        SerialCase{SN_FEATURE::INCREASE_DEC, "AB####", "AB0001", "AB9999", 1, "AB0042", FWBASE::ROM, true, "AB0001", "AB0002"},
        SerialCase{SN_FEATURE::INCREASE_DEC, "AB####", "AB0001", "AB9999", 1, "AB00X2", FWBASE::FTK, true, "AB0001", "AB0002"},
        SerialCase{SN_FEATURE::INCREASE_DEC, "AB####", "AB0001", "AB9999", 0, "AB0042", FWBASE::FTK, true, "AB0001", "AB0002"},
        SerialCase{SN_FEATURE::INCREASE_DEC, "AB####", "AB0001", "AB0001", 1, "AB0042", FWBASE::RDT, true, "AB0042", nullptr},
        SerialCase{SN_FEATURE::NO_INCREASE, "SN####", "SN0001", "SN0001", 0, "x", 3, true, "SN0001", nullptr},
        SerialCase{SN_FEATURE::KEEP_ORIGINAL, "SN####", "SN0001", "SN0009", 0, "DISK 7", 3, true, "DISK 7", nullptr},
        SerialCase{SN_FEATURE::RANDOM, "R####", "R0005", "R0006", 0, "x", 3, true, "R0005", nullptr},
        SerialCase{SN_FEATURE::RANDOM, "R####", "R0006", "R0006", 0, "x", 3, false, "", nullptr}));

TEST(Identity, RandomSerialStaysInItsRange)
{
    // With begin R10-X and end R15-X the drawn number runs from 10 to 14, the end excluded, and
    // the text around the # field is kept.
    PRODUCTIONCONFIG config = Config(SN_FEATURE::RANDOM, "R##-X", "R10-X", "R15-X");
    QSet<QString> seen;
    QRandomGenerator rng(3);
    // 200 draws under a constant seed reach all five values.
    for (int i = 0; i < 200; ++i) {
        PRODUCTIONCONFIG record{};
        ASSERT_TRUE(PlanProductionInfo(record, config, Disk("x"), QString(), rng).ok);
        seen.insert(ConfigText(record.sn_begin));
    }
    EXPECT_EQ(seen, (QSet<QString>{"R10-X", "R11-X", "R12-X", "R13-X", "R14-X"}));
}

struct EuiCase {
    int feature;
    int ouiExt;
    const char* ieee;
    const char* mask;
    const char* begin;
    const char* barcodeMask;
    const char* barcode;
    const char* eui;
};

class EuiTable : public ::testing::TestWithParam<EuiCase> {};

TEST_P(EuiTable, Eui64FromOuiAndSerial)
{
    const EuiCase& c = GetParam();
    // The end is set high so that no case runs out of range.
    PRODUCTIONCONFIG config = Config(c.feature, c.mask, c.begin, "SN99999999");
    config.iouiext = c.ouiExt;
    SetConfigText(config.ieee, QString::fromLatin1(c.ieee));
    SetConfigText(config.barcode_mask, QString::fromLatin1(c.barcodeMask));
    // Preset so that cases which build no EUI-64 show the configured value kept.
    SetConfigText(config.gen_eui64, QStringLiteral("CFG"));
    PRODUCTIONCONFIG record{};
    QRandomGenerator rng(1);
    ASSERT_TRUE(PlanProductionInfo(record, config, Disk("DISKSN"), QString::fromLatin1(c.barcode), rng).ok);
    EXPECT_EQ(ConfigText(record.gen_eui64), QString::fromLatin1(c.eui));
}

// The EUI-64 is the six-digit OUI followed by ten hexadecimal digits from the serial: SN_ID copies
// the field's digits zero-padded ("0000000123"), and SN_FORCE_HEX reads a decimal field as a
// number and writes it in hex (123 gives 7B, 12345 gives 3039). A short OUI is padded on the left
// ("abc" to "000abc"). A barcode's serial takes the place of the range's, and a barcode's EUI is
// used unchanged. An empty OUI, KEEP_ORIGINAL and NO_INCREASE keep "CFG".
INSTANTIATE_TEST_SUITE_P(
    Rules, EuiTable,
    ::testing::Values(
        EuiCase{SN_FEATURE::INCREASE_DEC, OUI_EXTID::SN_ID, "1A2B3C", "SN########", "SN00000123", "", "", "1A2B3C0000000123"},
        EuiCase{SN_FEATURE::INCREASE_DEC, OUI_EXTID::SN_FORCE_HEX, "1A2B3C", "SN########", "SN00000123", "", "", "1A2B3C000000007B"},
        EuiCase{SN_FEATURE::INCREASE_HEX, OUI_EXTID::SN_FORCE_HEX, "1A2B3C", "SN########", "SN0000012F", "", "", "1A2B3C000000012F"},
        EuiCase{SN_FEATURE::INCREASE_DEC, OUI_EXTID::SN_ID, "abc", "SN########", "SN00000001", "", "", "000abc0000000001"},
        EuiCase{SN_FEATURE::INCREASE_DEC, OUI_EXTID::SN_ID, "", "SN########", "SN00000001", "", "", "CFG"},
        EuiCase{SN_FEATURE::KEEP_ORIGINAL, OUI_EXTID::SN_ID, "1A2B3C", "SN########", "SN00000001", "", "", "CFG"},
        EuiCase{SN_FEATURE::NO_INCREASE, OUI_EXTID::SN_ID, "1A2B3C", "SN########", "SN00000001", "", "", "CFG"},
        EuiCase{SN_FEATURE::INCREASE_DEC, OUI_EXTID::SN_ID, "1A2B3C", "SN########", "SN00000001", "[X]-[SN]-[X]",
                "LOT7-SN0000012F-X", "1A2B3C000000012F"},
        EuiCase{SN_FEATURE::INCREASE_DEC, OUI_EXTID::SN_FORCE_HEX, "1A2B3C", "SN########", "SN00000001", "", "12345",
                "1A2B3C0000003039"},
        EuiCase{SN_FEATURE::INCREASE_DEC, OUI_EXTID::SN_FORCE_HEX, "1A2B3C", "SN########", "SN00000001", "", "12X45",
                "1A2B3C0000000045"},
        EuiCase{SN_FEATURE::INCREASE_DEC, OUI_EXTID::SN_ID, "1A2B3C", "", "", "[X]-[SN]-[EUI]", "A-123-00112233aabbccdd",
                "00112233aabbccdd"},
        EuiCase{SN_FEATURE::INCREASE_DEC, OUI_EXTID::SN_ID, "", "", "", "[SN]-[EUI]", "ABC", "CFG"}));

TEST(Identity, RandomExtensionsAndIdsAreDrawnPerDisk)
{
    PRODUCTIONCONFIG config = Config(SN_FEATURE::INCREASE_DEC, "SN####", "SN0001", "SN9999");
    // SN_RANDOM draws the ten extension digits per disk instead of taking them from the serial.
    config.iouiext = OUI_EXTID::SN_RANDOM;
    // With the OTP location a PSID is drawn per disk, while the MSID is taken from the
    // configuration.
    config.psid_msid_location = PISD_MSID_LOCATION::OTP;
    SetConfigText(config.ieee, QStringLiteral("1A2B3C"));
    SetConfigText(config.msid, QStringLiteral("FIXEDMSID"));
    QSet<QString> psids, euis;
    for (int i = 0; i < 20; ++i) {
        PRODUCTIONCONFIG record{};
        // The system generator gives each run fresh values.
        ASSERT_TRUE(PlanProductionInfo(record, config, Disk("x"), QString(), *QRandomGenerator::system()).ok);
        const QString psid = ConfigText(record.psid);
        EXPECT_TRUE(QRegExp(QStringLiteral("[A-Z0-9]{32}")).exactMatch(psid)) << psid.toStdString();
        EXPECT_EQ(ConfigText(record.msid), QStringLiteral("FIXEDMSID"));
        const QString eui = ConfigText(record.gen_eui64);
        EXPECT_TRUE(QRegExp(QStringLiteral("1A2B3C[0-9A-F]{10}")).exactMatch(eui)) << eui.toStdString();
        EXPECT_NE(eui, QStringLiteral("1A2B3C0000000000"));
        psids.insert(psid);
        euis.insert(eui);
    }
    // All 20 PSIDs differ.
    EXPECT_EQ(psids.size(), 20);
    // One repeat of a drawn extension among 20 disks is tolerated.
    EXPECT_GE(euis.size(), 19);
    // DISABLE keeps the configured (empty) values.
    config.psid_msid_location = PISD_MSID_LOCATION::DISABLE;
    PRODUCTIONCONFIG record{};
    PlanProductionInfo(record, config, Disk("x"), QString(), *QRandomGenerator::system());
    // With DISABLE the PSID stays the configured empty text.
    EXPECT_EQ(ConfigText(record.psid), QString());
}

TEST(Identity, AFailedRecordingLeavesTheRangeAndTheDiskOut)
{
    PRODUCTIONCONFIG config = Config(SN_FEATURE::INCREASE_DEC, "SN####", "SN0001", "SN0003");
    PRODUCTIONCONFIG record{};
    QStringList recorded;
    bool writable = true;
    // The recorder receives the numbers used and the next begin, and its return value decides
    // whether the call succeeds.
    const SerialRecorder recorder = [&](const QStringList& numbers, const QString& next) {
        EXPECT_EQ(numbers.size(), 1);
        if (writable)
            recorded << next;
        return writable;
    };
    QRandomGenerator rng(1);
    EXPECT_TRUE(MakeProductionInfo(record, config, Disk("x"), QString(), recorder, rng));
    EXPECT_EQ(ConfigText(record.sn_begin), QStringLiteral("SN0001"));
    // Success gives the disk SN0001 and moves the configuration's begin to SN0002.
    EXPECT_EQ(ConfigText(config.sn_begin), QStringLiteral("SN0002"));
    writable = false;
    // When recording fails the call fails too, and the begin stays at SN0002, so the same number
    // is offered again.
    EXPECT_FALSE(MakeProductionInfo(record, config, Disk("x"), QString(), recorder, rng));
    EXPECT_EQ(ConfigText(config.sn_begin), QStringLiteral("SN0002"));
    writable = true;
    EXPECT_TRUE(MakeProductionInfo(record, config, Disk("x"), QString(), recorder, rng));
    EXPECT_EQ(ConfigText(record.sn_begin), QStringLiteral("SN0002"));
    // The begin SN0003 now equals the end, which is never handed out, so the call fails without
    // reaching the recorder; recorded therefore holds only the two successful writes.
    EXPECT_FALSE(MakeProductionInfo(record, config, Disk("x"), QString(), recorder, rng));  // used up
    EXPECT_EQ(recorded, (QStringList{"SN0002", "SN0003"}));
}

TEST(Identity, ReservationIsInTheFileOrRefusedWithALogLine)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Line1.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[ProductionConfig]\r\nsn_begin = SN0001\r\nsn_end = SN0009\r\n");
    f.close();
    // The new begin replaces sn_begin in the [ProductionConfig] section of the file.
    EXPECT_TRUE(ReserveSerialNumbers(file, {QStringLiteral("SN0001")}, QStringLiteral("SN0002")));
    EXPECT_EQ(Ini_ReadString(QStringLiteral("ProductionConfig"), QStringLiteral("sn_begin"), QString(), file),
              QStringLiteral("SN0002"));
    // A file the INI layer refuses to rewrite (a repeated key) keeps its text.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[ProductionConfig]\r\nsn_begin = SN0001\r\nsn_begin = SN0001\r\n");
    f.close();
    // A repeated key makes the reservation fail and leaves the file text exactly as it was.
    EXPECT_FALSE(ReserveSerialNumbers(file, {QStringLiteral("SN0001")}, QStringLiteral("SN0002")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[ProductionConfig]\r\nsn_begin = SN0001\r\nsn_begin = SN0001\r\n"));
}

// ---- the identities of one start, with the serial ledger ----

struct StartCase {
    // Names the instance through the generator closing the list, so it has to be a valid test
    // name.
    const char* name;
    const char* begin;
    const char* end;
    std::vector<const char*> held;  // numbers the ledger holds for another station
    const char* downAt;             // the number at which the ledger stops answering; nullptr: never
    bool writable;                  // the range's write-back succeeds
    std::vector<int> ports;         // the ports with a disk (port 5 has a barcode)
    // Per port in `ports`: the serial number given, or "-" plus the verdict letter (I invalid,
    // L ledger down, N not recorded).
    std::vector<const char*> expected;
    const char* next;               // the begin recorded; "" when nothing was recorded
    int asked;                      // numbers the ledger was asked for
};

class StartTable : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartTable, NumbersTheLedgerHoldsAreSkippedAndTheRangeMovesPastThem)
{
    const StartCase& c = GetParam();
    StartRequest request;
    request.config = Config(SN_FEATURE::INCREASE_DEC, "SN####", c.begin, c.end);
    for (int port : c.ports)
        request.wanted[size_t(port)] = true;
    // Port 5's barcode supplies its serial, so the ledger is never asked for it (BarcodePort:
    // three disks, two questions).
    request.barcodes[5] = QStringLiteral("BC0777");
    int asked = 0;
    // Answers as the ledger would: Unavailable at downAt, Taken for a held number, Given
    // otherwise, with every call counted as one question.
    const LedgerAsk ask = [&](int, const PRODUCTIONCONFIG&, const QString& serial) {
        ++asked;
        if (c.downAt && serial == QLatin1String(c.downAt))
            return LedgerAnswer::Unavailable;
        for (const char* held : c.held)
            if (serial == QLatin1String(held))
                return LedgerAnswer::Taken;
        return LedgerAnswer::Given;
    };
    QStringList recorded;
    // Records each write-back of the range's next begin and reports c.writable as its success.
    const RangeRecord record = [&](const QString& next) {
        recorded << next;
        return c.writable;
    };
    QRandomGenerator rng(3);
    const StartIdentities ids = AssignStartIdentities(request, ask, record, rng);
    ASSERT_EQ(c.ports.size(), c.expected.size());
    for (size_t i = 0; i < c.ports.size(); ++i) {
        const size_t port = size_t(c.ports[i]);
        const QString expected = QLatin1String(c.expected[i]);
        if (!expected.startsWith(QLatin1Char('-'))) {
            EXPECT_EQ(ids.verdict[port], StartIdentities::Given) << c.name << " port " << port;
            EXPECT_EQ(ConfigText(ids.identity[port].sn_begin), expected) << c.name << " port " << port;
            continue;
        }
        const StartIdentities::Verdict verdict = expected == QLatin1String("-I") ? StartIdentities::Invalid
                                                 : expected == QLatin1String("-L") ? StartIdentities::LedgerDown
                                                                                   : StartIdentities::NotRecorded;
        EXPECT_EQ(ids.verdict[port], verdict) << c.name << " port " << port;
    }
    // Ports without a disk must get no verdict at all.
    for (int port = 0; port < MaxPorts; ++port)
        if (!request.wanted[size_t(port)]) {
            EXPECT_EQ(ids.verdict[size_t(port)], StartIdentities::None);
        }
    // The range's next begin is recorded once, after the last number used or skipped.
    if (*c.next) {
        EXPECT_EQ(recorded, QStringList{QLatin1String(c.next)}) << c.name;
    } else {
        // With no next begin expected, at most one write-back may still have been tried.
        EXPECT_LE(recorded.size(), 1) << c.name;
    }
    // ids.next is set only when the write-back succeeded.
    EXPECT_EQ(ids.next, c.writable ? QLatin1String(c.next) : QString()) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
}

// HeldNumbersSkipped traced: SN0001 is given, 0002 and 0003 are taken, 0004 and 0005 are given,
// 0006 is taken and 0007 is given, so four disks take seven questions and the next begin is
// SN0008. In SkippedToTheEnd the end SN0004 is reached after three questions, so ports 1 and 2 are
// invalid. In NotRecorded the failed write-back withholds SN0001 and SN0003, while the barcode
// port keeps BC0777.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartTable,
    ::testing::Values(
        StartCase{"NoLedgerAnswerNeeded", "SN0001", "SN9999", {}, nullptr, true, {0, 1, 2},
                  {"SN0001", "SN0002", "SN0003"}, "SN0004", 3},
        // Another station loaded with the same range holds some of its numbers: they are skipped.
        StartCase{"HeldNumbersSkipped", "SN0001", "SN9999", {"SN0002", "SN0003", "SN0006"}, nullptr, true,
                  {0, 1, 2, 3}, {"SN0001", "SN0004", "SN0005", "SN0007"}, "SN0008", 7},
        // After a crash between the reservations and the write-back the station's own numbers
        // are held: the next start skips all of them and gives every disk a number.
        StartCase{"OwnNumbersOfACrashedStart", "SN0001", "SN9999", {"SN0001", "SN0002", "SN0003"}, nullptr, true,
                  {0, 1, 2, 3, 4, 6, 7}, {"SN0004", "SN0005", "SN0006", "SN0007", "SN0008", "SN0009", "SN0010"}, "SN0011",
                  10},
        // A barcode's number is the barcode's: the ledger is not asked for it.
        StartCase{"BarcodePort", "SN0001", "SN9999", {}, nullptr, true, {4, 5, 6}, {"SN0001", "BC0777", "SN0002"},
                  "SN0003", 2},
        // Skipping reaches the end of the range: the rest is a used-up range.
        StartCase{"SkippedToTheEnd", "SN0001", "SN0004", {"SN0002", "SN0003"}, nullptr, true, {0, 1, 2},
                  {"SN0001", "-I", "-I"}, "SN0004", 3},
        // A ledger that stops answering fails closed: nothing more is handed out or asked for; the
        // range moves past what was used or skipped before.
        StartCase{"LedgerDown", "SN0001", "SN9999", {"SN0002"}, "SN0003", true, {0, 1, 2, 3},
                  {"SN0001", "-L", "-L", "-L"}, "SN0003", 3},
        StartCase{"LedgerDownAtOnce", "SN0001", "SN9999", {}, "SN0001", true, {0, 1}, {"-L", "-L"}, "", 1},
        // A write-back that fails: no number taken from the range is handed out.
        StartCase{"NotRecorded", "SN0001", "SN9999", {"SN0002"}, nullptr, false, {0, 1, 5},
                  {"-N", "-N", "BC0777"}, "SN0004", 3}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
