// The disk information tab's rows from hand-made records.
#include <gtest/gtest.h>

#include "config/config_layout.h"
#include "records.h"
#include "views/diskinfo_rows.h"

namespace {

QStringList Column(const TableRows& rows, int column)
{
    QStringList texts;
    for (const TableRow& r : rows)
        texts << r.cells.value(column);
    return texts;
}

bool Marked(const TableRow& row)
{
    return row.background == MarkedBackground && row.text == MarkedText;
}

}  // namespace

// MaxLBA 1000215215 with 512-byte sectors is about 476.9 GiB, shown as 476 because the fraction is
// dropped; the vendor ID shows as four hex digits and the subsystem ID 5 as the two digits 0x05.
TEST(DiskInfoIdentity, Texts)
{
    auto disk = Disk(FWBASE::FTK, "5.1.0.2", "Zentrova NVMe SSD", "SN1");
    disk->iDiskSizeGB = 512;
    disk->iSectorSize = 512;
    disk->MaxLBA = 1000215215;  // 476.9 GiB
    disk->pci_vid = 0x1F3A;
    disk->pci_ssvid = 0x5;
    SetUtf16Field(disk->eui64, QStringLiteral("00A0B0C0D0E0F001"));
    IdentityTexts t = IdentityOf(*disk, true);
    EXPECT_EQ(t.model, QStringLiteral("Zentrova NVMe SSD"));
    EXPECT_EQ(t.fwVersion, QStringLiteral("5.1.0.2"));
    EXPECT_EQ(t.serial, QStringLiteral("SN1"));
    EXPECT_EQ(t.diskSize, QStringLiteral("512 GB  ( 476 GiB )"));
    EXPECT_EQ(t.maxLba, QStringLiteral("0x3B9E12AF"));
    EXPECT_EQ(t.pciVid, QStringLiteral("0x1F3A"));
    EXPECT_EQ(t.pciSsvid, QStringLiteral("0x05"));
    EXPECT_EQ(t.eui64, QStringLiteral("00A0B0C0D0E0F001"));
    EXPECT_TRUE(t.euiLabelShown);

    // The original firmware name is added in parentheses only when it differs from the running
    // version: the same name leaves the text alone.
    SetUtf16Field(disk->origin_fw_name, QStringLiteral("5.1.0.2"));
    EXPECT_EQ(IdentityOf(*disk, true).fwVersion, QStringLiteral("5.1.0.2"));
    SetUtf16Field(disk->origin_fw_name, QStringLiteral("5.0.0.9"));
    EXPECT_EQ(IdentityOf(*disk, true).fwVersion, QStringLiteral("5.1.0.2 ( 5.0.0.9 )"));

    // An EUI64 of all zero digits shows as an empty text and hides its label.
    SetUtf16Field(disk->eui64, QStringLiteral("0000000000000000"));
    t = IdentityOf(*disk, true);
    EXPECT_EQ(t.eui64, QString());
    EXPECT_FALSE(t.euiLabelShown);

    // A hostile size does not wrap.
    disk->MaxLBA = ~0ull;
    // With MaxLBA at its largest and 4096-byte sectors the GiB figure is (2^64−1)/2^18 rounded
    // down, 2^46−1 = 70368744177663, rather than a small wrapped number.
    disk->iSectorSize = 4096;
    EXPECT_EQ(IdentityOf(*disk, true).diskSize, QStringLiteral("512 GB  ( 70368744177663 GiB )"));

    // The model is blanked both when the second argument is false and when the physical drive name
    // is empty.
    EXPECT_EQ(IdentityOf(*disk, false).model, QString());
    disk->PhysicalDrvName[0] = 0;
    EXPECT_EQ(IdentityOf(*disk, true).model, QString());
}

// The table holds 48 entries whose offsets rise strictly, so its rows follow the field order of
// the health log; entry 29 is the label the base rows end on and entry 30 starts at offset 232.
TEST(DiskInfoSmart, DisplayTableCoversTheRecordInOrder)
{
    const QVector<SmartDisplay>& table = SmartDisplayTable();
    ASSERT_EQ(table.size(), 48);
    EXPECT_EQ(QLatin1String(table[29].label), QLatin1String("ThermalManagement T2 Total Time"));
    EXPECT_EQ(QLatin1String(table[30].label), QLatin1String("Defect Cnt"));
    EXPECT_EQ(table[30].offset, 232);
    EXPECT_EQ(table[18].offset, 200);
    EXPECT_EQ(table[25].offset, 214);
    for (int i = 1; i < table.size(); ++i)
        EXPECT_GT(table[i].offset, table[i - 1].offset) << i;
}

// Signed fields print in decimal and as a minus sign before the hex magnitude, so −1 gives
// "0x-0000001"; temperatures add Celsius by subtracting 273, so 318 K gives 45 C and −3 K gives
// −276 C; DataUnitRead shows only its low word, 0x123456789 = 4886718345.
TEST(DiskInfoSmart, RowsByKindWithSignedValues)
{
    NVME_HEALTH_INFO_LOG_QVU log{};
    log.CriticalWarning = -1;
    log.Temperature = 318;
    log.DataUnitRead[0] = 0x123456789LL;
    log.DataUnitRead[1] = 7;  // the high word is not shown
    log.MediaErrors[0] = -5;
    log.TemperatureSensor1 = -3;
    log.ps3_entry_cnt = 42;

    const TableRows base = SmartRows(log, false);
    ASSERT_EQ(base.size(), 29);
    EXPECT_EQ(base.last().cells[0], QStringLiteral("ThermalManagement T2 Total Time"));
    EXPECT_EQ(base[0].cells, QStringList({"Critical Warning", "-1", "0x-0000001"}));
    EXPECT_EQ(base[1].cells, QStringList({"Temperature", "318 K (45 C)", "0x0000013E"}));
    EXPECT_EQ(base[5].cells, QStringList({"DataUnit Read", "4886718345", "0x123456789"}));
    EXPECT_EQ(base[13].cells, QStringList({"MediaErrors", "-5", "0x-0000005"}));
    EXPECT_EQ(base[17].cells, QStringList({"TemperatureSensor 1", "-3 K (-276 C)", "0x-0000003"}));

    // The vendor flag extends the 29 base rows to 46, ending with the last vendor counter.
    const TableRows vendor = SmartRows(log, true);
    ASSERT_EQ(vendor.size(), 46);
    EXPECT_EQ(vendor.last().cells, QStringList({"Ps3 Entry Cnt", "42", "0x0000002A"}));
    // The smallest 64-bit value prints as the magnitude 0x8000000000000000 after the minus sign.
    EXPECT_EQ(SmartHex(INT64_MIN), QStringLiteral("0x-8000000000000000"));
}

// The layout is reset and every item's visibility set to its default, so visibility changed by
// another test cannot leak in.
TEST(DiskInfoConfig, ListedItemsValuesAndGroupHeads)
{
    ResetConfigLayout();
    for (CONFIGITEM& item : CONFIGLAYOUT)
        item.VISIBLE = item.DEF_VISIBLE;
    PRODUCTIONCONFIG config{};
    SetConfigText(config.model_name, QStringLiteral("Zentrova"));
    config.nand_work_mode = 3;           // ComboBox: "Pure XLC"
    config.disable_hmb = 1;              // CheckBox, hidden by default
    config.smart_max_temp = 70;          // ComboBox range, not expanded: the number stays
    config.temperature_sensor = 9999;    // ComboBox without a match: "-"
    config.disk_size = 0;                // CombEdit: "[Auto]"

    // Finds a row by its item name in column 1 and returns its value from column 2, or a marker
    // text when the item is not listed.
    auto valueOf = [&](const TableRows& rows, const char* item) {
        for (const TableRow& r : rows)
            if (r.cells[1] == QLatin1String(item))
                return r.cells[2];
        return QStringLiteral("<not listed>");
    };
    // An Operator sees only items visible by default; items shown only for another project, items
    // not shown for a disk and, in the lite edition, Order Number are left out for every user.
    const TableRows op = DiskConfigRows(config, PROJECT::Tamber, USER::Operator, false);
    EXPECT_EQ(valueOf(op, "Model Name"), QStringLiteral("Zentrova"));
    EXPECT_EQ(valueOf(op, "NAND Work Mode"), QStringLiteral("Pure XLC"));
    EXPECT_EQ(valueOf(op, "SMART Max Temperature"), QStringLiteral("70"));
    EXPECT_EQ(valueOf(op, "Temperature Sensor"), QStringLiteral("-"));
    EXPECT_EQ(valueOf(op, "Disk Size(GB)"), QStringLiteral("[Auto]"));
    EXPECT_EQ(valueOf(op, "Disable HMB"), QStringLiteral("<not listed>"));  // hidden for an Operator
    EXPECT_EQ(valueOf(op, "SN End"), QStringLiteral("<not listed>"));       // not shown for a disk
    EXPECT_EQ(valueOf(op, "DDR Clock"), QStringLiteral("<not listed>"));    // Corvin only

    // An Administrator also sees items hidden by default, so Disable HMB appears, its 1 shown as
    // "Yes".
    const TableRows admin = DiskConfigRows(config, PROJECT::Tamber, USER::Administrator, false);
    EXPECT_EQ(valueOf(admin, "Disable HMB"), QStringLiteral("Yes"));
    EXPECT_EQ(valueOf(admin, "Internal EUI64(Hide)"), QStringLiteral("<not listed>"));  // never supported
    EXPECT_EQ(valueOf(DiskConfigRows(config, PROJECT::Tamber, USER::Administrator, true), "Order Number"),
              QStringLiteral("<not listed>"));  // not in the lite edition

    // The group is written once per run of rows, on a grey row.
    ASSERT_FALSE(op.isEmpty());
    // Only the first row of each group carries the group name, on a grey background; the rows
    // after it have an empty first cell and no background, so the non-empty first cells count the
    // five groups.
    EXPECT_EQ(op[0].cells[0], QStringLiteral("OEM Info"));
    EXPECT_EQ(op[0].background, QColor(247, 247, 247));
    EXPECT_EQ(op[1].cells[0], QString());
    EXPECT_FALSE(op[1].background.isValid());
    int heads = 0;
    for (const TableRow& r : op)
        heads += !r.cells[0].isEmpty();
    EXPECT_EQ(heads, 5);  // OEM Info, Extension Info, FTK Feature, Temperature, RDT Parameter

    // Text bytes that are not ASCII show as an empty text.
    config.model_name[0] = char(0xC3);
    // A byte outside ASCII in the model name makes that item's value empty instead of a partly
    // decoded text.
    EXPECT_EQ(DiskConfigValue(config, 3), QString());
}

// Five grown defects of different types all in channel 1, each with origin 65535, which the test
// expects to leave the origin column reported as not shown.
TEST(DiskInfoGrown, MaskTypesAndHostileCount)
{
    auto info = FinishedRecord(2, 2);
    auto map = PositionsOf(*info, {{"CH1_CE0", "B"}});
    MPGROWNDEFECTLIST list{};
    list.Count = 5;
    const int types[] = {0, 37, 240, 242, 99};
    for (int i = 0; i < 5; ++i) {
        list.Item[i].iType = types[i];
        list.Item[i].spbid = 100 + i;
        list.Item[i].origin_spbid = 65535;
        list.Item[i].ch = 1;
        list.Item[i].blk = i;
    }
    EXPECT_FALSE(GrownOriginShown(list));
    // A start of 3 lists items 3 and 4 only; item 3's row shows its index, type name, spbid 103,
    // origin 65535, channel 1 and the flash-map name B of CH1_CE0. A start of 0 or a negative
    // start lists all five.
    TableRows rows = GrownDefectRows(*map, list, 3);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].cells, QStringList({"3", "OTHR_UNKN", "103", "65535", "  1  ", "  0  ", "0", "0", "3", "0", "0",
                                          "B", ""}));
    EXPECT_EQ(Column(GrownDefectRows(*map, list, 0), 1),
              QStringList({"ERASE", "READ_GC_XLC", "OTHR", "OTHR_UNKN", "OTHR_UNKN"}));
    EXPECT_EQ(GrownDefectRows(*map, list, -4).size(), 5);

    // The count is clamped: 100000 gives 256 rows and −1 gives none.
    list.Count = 100000;
    EXPECT_EQ(GrownDefectRows(*map, list, 0).size(), 256);
    list.Count = -1;
    EXPECT_TRUE(GrownDefectRows(*map, list, 0).isEmpty());
}

// The most frequent name wins; when the highest count is shared the result is a tie, a later
// higher count ends an earlier tie, and an empty list is no tie. The name is checked only when
// there is no tie.
TEST(DiskInfoFlash, MajorityRule)
{
    struct Case {
        QStringList names;
        const char* majority;
        bool tie;
    } cases[] = {
        {{"A", "A", "A", "B"}, "A", false},
        {{"A", "B", "B", "A"}, "", true},       // equal counts: no name matches
        {{"A", "B", "B", "C", "C", "C"}, "C", false},  // a higher count after a tie decides again
        {{"A", "A", "B", "B", "C"}, "", true},
        {{}, "", false},
    };
    for (const Case& c : cases) {
        const MajorityName m = MajorityOf(c.names);
        EXPECT_EQ(m.tie, c.tie) << c.names.join(',').toStdString();
        if (!c.tie) {
            EXPECT_EQ(m.name, QLatin1String(c.majority));
        }
    }
}

TEST(DiskInfoFlash, RowsMarkOddAndEmptyPositions)
{
    // One channel of four chip enables all with the same ID except position 2, which becomes the
    // odd one out and is marked.
    auto info = FinishedRecord(1, 4);
    const uint8_t bics4[6] = {0x98, 0x3E, 0x98, 0xB3, 0x76, 0xE3};
    Populate(*info, 0, 2, bics4);
    info->performance_by_ce[1] = 1234;
    auto map = PositionsOf(*info);
    TableRows rows = FlashIdRows(*map, *info);
    ASSERT_EQ(rows.size(), 4);
    // Row 1 shows its channel and chip enable, the six ID bytes, the ID's name, its performance
    // value and "-" for a flash map without names.
    EXPECT_EQ(rows[1].cells, QStringList({"  0  ", "  1  ", "0x2C", "0xC3", "0x08", "0x32", "0xE6", "0x00",
                                          "Micron-B27B", "1234", "-", ""}));
    EXPECT_FALSE(Marked(rows[0]));
    EXPECT_EQ(rows[2].cells[8], QStringLiteral("TSB-BiCS4"));
    EXPECT_TRUE(Marked(rows[2]));

    // Two vendors with equal counts: every row marked.
    Populate(*info, 0, 3, bics4);
    rows = FlashIdRows(*map, *info);
    for (const TableRow& r : rows)
        EXPECT_TRUE(Marked(r));

    // Hostile geometry: nothing; more positions than the ID table: the rows past it show no ID.
    info->chcnts = 0;
    EXPECT_TRUE(FlashIdRows(*map, *info).isEmpty());
    auto wide = FinishedRecord(16, 16);
    auto wideMap = PositionsOf(*wide);
    rows = FlashIdRows(*wideMap, *wide);
    ASSERT_EQ(rows.size(), 256);
    EXPECT_EQ(rows[63].cells[2], QStringLiteral("0x2C"));
    EXPECT_EQ(rows[64].cells[2], QStringLiteral("-"));
    EXPECT_TRUE(Marked(rows[64]));
}

// A flash clock of 665 is shown as 667 while 666 stays as it is; a CPU clock of 0 gives no rows at
// all.
TEST(DiskInfoClock, FlashClockOf665ShowsAs667)
{
    auto info = FinishedRecord(1, 1);
    info->cpuclkfreqin = 800;
    info->nandnffreqin = 665;
    TableRows rows = ClockRows(*info);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].cells, QStringList({"CPU", "800"}));
    EXPECT_EQ(rows[1].cells, QStringList({"Flash", "667"}));
    info->nandnffreqin = 666;
    EXPECT_EQ(ClockRows(*info)[1].cells[1], QStringLiteral("666"));
    info->cpuclkfreqin = 0;
    EXPECT_TRUE(ClockRows(*info).isEmpty());
}

// Row 0 has three DLL values of 40 and is unmarked; row 1, left at 0, is marked. wider stays false
// while only one position has values and becomes true once position 1 gets 30 and 31; after these
// calls columns 3 and 4 of the shared DllLayout are hidden.
TEST(DiskInfoDll, HiddenColumnsAndMarks)
{
    auto info = FinishedRecord(2, 1);
    auto map = PositionsOf(*info);
    info->nand_phy_dll_value[0][0][0] = 40;
    info->nand_phy_dll_value[0][0][1] = 40;
    info->nand_phy_dll_value[0][0][2] = 40;
    bool wider = true;
    TableRows rows = DllRows(*map, *info, &wider);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(wider);
    EXPECT_EQ(rows[0].cells, QStringList({"  0  ", "  0  ", "40", "40", "40", "-", ""}));
    EXPECT_FALSE(Marked(rows[0]));
    EXPECT_TRUE(Marked(rows[1]));  // DLL value 0
    info->nand_phy_dll_value[1][0][0] = 30;
    info->nand_phy_dll_value[1][0][2] = 31;
    DllRows(*map, *info, &wider);
    EXPECT_TRUE(wider);
    EXPECT_EQ(DllLayout[3].hidden, true);
    EXPECT_EQ(DllLayout[4].hidden, true);
}

// Strength rows follow the logical channel count, so a third logical channel without a physical
// one gets "-".
TEST(DiskInfoStrengthAndDdr, Rows)
{
    auto info = FinishedRecord(2, 2);
    info->drvstrengthcurv[0] = 4;
    info->drvstrengthcurv[1] = 6;
    auto map = PositionsOf(*info);
    EXPECT_EQ(Column(StrengthRows(*map, *info), 1), QStringList({"4", "6"}));
    info->chcnts = 3;  // a third logical channel without a physical one
    EXPECT_EQ(Column(StrengthRows(*map, *info), 1), QStringList({"4", "6", "-"}));

    // The DDR rows list nine fixed labels; speed code 7 shows as "2933M", and with one training
    // lane an Eye Weight row appears with each value followed by a space.
    ResetConfigLayout();
    info->ddrcfg_type = 1;
    info->ddrcfg_speed = 7;
    EXPECT_EQ(Column(DdrInfoRows(*info), 0),
              QStringList({"Type", "Speed", "Bank Bit Count", "Bus Width Bit Count", "Column Bit Count",
                           "Row Bit Count", "Bank Group Bit Count", "CS Number", "DDR Size"}));
    EXPECT_EQ(DdrInfoRows(*info)[1].cells[1], QStringLiteral("2933M"));
    info->ddr_train_num_byte = 1;
    info->ddr_train_eye_weight[0] = 1000;
    EXPECT_EQ(DdrInfoRows(*info).last().cells, QStringList({"Eye Weight", "1000 "}));
}
