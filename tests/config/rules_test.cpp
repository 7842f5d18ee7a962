// The configuration check in its order, the bin check, QC defaults and the production-state list.
#include <gtest/gtest.h>

#include "config/config_layout.h"
#include "config/config_rules.h"

namespace {

// Values of a fresh Corvin-like configuration with a programmer image picked.
QVector<QString> Passing()
{
    // Starts every item at its layout default. Index 24 is then set to an image name, because "-"
    // there is refused with the programmer-file message (see case 2 below).
    QVector<QString> v(ConfigItemCount);
    for (int i = 0; i < ConfigItemCount; ++i)
        v[i] = CONFIGLAYOUT[i].DEFAULT;
    v[24] = "a_prog.fw";
    return v;
}

}  // namespace

// CheckConfigValues returns the message of the first rule that fails, or "" if none fails. Each
// case starts from Passing() and overrides a few indices, so the cases also pin down rule order.
TEST(CheckConfig, MessagesInOrder)
{
    struct Case {
        QVector<QPair<int, QString>> set;
        const char* message;
    };
    // Loop sums: 20 + 19 = 39 is over 20 but still yields the programmer message, since that rule
    // comes first. 20 + 1 = 21 fails, and 1 + 19 = 20 passes. An empty disk size skips the 16GB
    // minimum.
    const Case cases[] = {
        {{}, ""},
        {{{24, "-"}, {55, "20"}, {57, "19"}}, "FW - Programmer File no defined"},
        {{{55, "20"}, {57, "1"}}, "RDT Parameter Limit: SLC + TLC Loop  must 1 ~ 20"},
        {{{55, "1"}, {57, "19"}}, ""},
        {{{16, "15"}}, "Disk Size Limit: minimum 16GB"},
        {{{16, ""}}, ""},
        {{{53, "80"}, {54, "90"}}, ""},
        {{{53, "90"}, {54, "90"}}, "Temperature Limit: TsC > TsW"},
        {{{53, "0"}, {54, "90"}}, "Temperature Limit: TsC > TsW"},
        {{{52, "70"}}, "Temperature Limit: TsC > Tmt2 > Tmt1 > Tmt0"},
        {{{53, "80"}, {54, "100"}, {50, "60"}, {51, "70"}, {52, "90"}}, ""},
        {{{53, "80"}, {54, "100"}, {50, "0"}, {51, "70"}, {52, "90"}}, "Temperature Limit: TsC > Tmt2 > Tmt1 > Tmt0"},
        {{{8, "AB####"}, {6, "AB0001"}, {7, "AB0001"}}, "SN range incorrect"},
        {{{8, "AB####"}, {6, "AB0001"}, {7, "AB01"}}, "SN End length no match SN Mask length"},
        {{{8, "AB####"}, {6, "AB01"}, {7, "AB01"}}, "SN Begin length no match SN Mask length"},
        {{{8, "AB####"}, {6, "XY0001"}, {7, "AB0009"}}, "SN Begin no match SN Mask format"},
        {{{8, "AB####Z"}, {6, "AB0001Z"}, {7, "AB0009Y"}}, "SN End no match SN Mask format"},
        {{{8, "A#B#"}, {6, "A1B2"}, {7, "A3B4"}}, "SN Begin/End format incorrect"},
        {{{8, "SN####"}, {6, "SN00AF"}, {7, "SN0100"}, {5, "1"}}, ""},
        {{{8, "SN####"}, {6, "SN00AF"}, {7, "SN0100"}, {5, "0"}}, "SN Begin/End format incorrect"},
        {{{8, "SN####"}, {6, "SN0100"}, {7, "SN00af"}, {5, "1"}}, "SN range incorrect"},
        {{{8, "########"}, {6, "00000001"}, {7, "99999999"}}, ""},
        {{{8, "NOMASK"}, {6, "x"}, {7, "y"}}, ""},  // no "#": no serial checks
        // 20-digit counters compare without overflow.
        {{{8, "####################"}, {6, "09999999999999999999"}, {7, "10000000000000000000"}}, ""},
    };
    // Each case copies a fresh Passing() vector, so overrides never carry into the next case.
    for (const Case& c : cases) {
        QVector<QString> v = Passing();
        for (const auto& s : c.set)
            v[s.first] = s.second;
        // Streaming the expected message labels the failing case, since the cases have no names.
        EXPECT_EQ(CheckConfigValues(v), c.message) << c.message;
    }
    // Items not shown count as empty: a hidden programmer file passes.
    QVector<QString> hidden(ConfigItemCount);
    // An all-empty vector passes, so every rule treats an empty value as "not set" rather than as
    // 0.
    EXPECT_EQ(CheckConfigValues(hidden), "");
}

TEST(CheckBins, StrictlyRising)
{
    // CheckBinLimits checks only the first count entries. Each must be greater than the one
    // before, and the first must be greater than 0.
    EXPECT_EQ(CheckBinLimits({"500", "1000", "1500", "2000"}, 4), "");
    EXPECT_EQ(CheckBinLimits({"500", "1000", "1500", "2000", "0"}, 5), "Bin5 value must > 2000");
    EXPECT_EQ(CheckBinLimits({"0"}, 1), "Bin1 value must > 0");
    EXPECT_EQ(CheckBinLimits({"500", "1000", "1000"}, 3), "Bin3 value must > 1000");
    // An empty Bin1 reads as 0, so it fails the "> 0" rule even though Bin2 = 5 would rise.
    EXPECT_EQ(CheckBinLimits({"", "5"}, 2), "Bin1 value must > 0");
    // Digits beyond the integer range are refused as such, not read as 0.
    EXPECT_EQ(CheckBinLimits({"99999999999"}, 1), "Bin1 value must <= 2147483647");
    // 2147483648 is one past the int maximum, so Bin2 is refused by the range rule before the
    // rising rule is applied.
    EXPECT_EQ(CheckBinLimits({"500", "2147483648", "1500"}, 3), "Bin2 value must <= 2147483647");
    // The int maximum itself is accepted.
    EXPECT_EQ(CheckBinLimits({"500", "2147483647"}, 2), "");
    // Bins beyond the selected count are not looked at.
    EXPECT_EQ(CheckBinLimits({"500", "1000", "0"}, 2), "");
}

TEST(QCItems, TableAndCheckSmart)
{
    // BuiltItems returns a fresh copy of the 19 items in table order. The find lambda below edits
    // that copy without touching the QCSetting statics.
    auto items = QCSetting::BuiltItems();
    ASSERT_EQ(items.size(), 19);
    EXPECT_EQ(items[0].key, "ModelName");
    EXPECT_EQ(items[0].DATA, "[Auto]");
    EXPECT_EQ(items[2].SHOW_NAME, "Disk Size(GB)");
    EXPECT_EQ(items[5].SHOW_NAME, "Smart Temperature");
    EXPECT_EQ(items[18].key, "ErrorInfoLogEntryCount");
    EXPECT_EQ(items[18].SMART_ITME, 1);
    EXPECT_TRUE(items[18].DATA.isEmpty());
    // No built item carries a SMART limit by default, so the result starts at 0.
    EXPECT_EQ(QCSetting::ComputeCheckSmart(items), 0);

    auto find = [&](const char* key) -> QCITEM& {
        for (QCITEM& i : items)
            if (i.key == key)
                return i;
        // Throwing makes an unknown key fail the test at once, instead of leaving the lambda with
        // nothing to return.
        throw std::runtime_error(key);
    };
    find("MediaErrors").DATA = "0";
    EXPECT_EQ(QCSetting::ComputeCheckSmart(items), 0);
    find("PowerCycle").DATA = "500";
    // MediaErrors "0" leaves CheckSmart at 0, but PowerCycle "500" sets it to 1.
    EXPECT_EQ(QCSetting::ComputeCheckSmart(items), 1);
    // An identity item never turns SMART checking on.
    auto ids = QCSetting::BuiltItems();
    // Index 2 is the disk-size identity row, so giving it a value does not turn SMART checking on.
    ids[2].DATA = "512";
    EXPECT_EQ(QCSetting::ComputeCheckSmart(ids), 0);
}

TEST(ProductionStates, FromMask)
{
    // Joins the entry texts with '|' so a whole list can be compared as one string.
    auto texts = [](int op) {
        QStringList t;
        for (const auto& e : ProductionStateEntries(op, false))
            t << e.first;
        return t.join('|');
    };
    // Mask 0 still offers AutoSelect as its only entry.
    EXPECT_EQ(texts(0), "AutoSelect");
    EXPECT_EQ(texts(6), "FT2-FTK Open Card|FT3-Disk Clean");
    // Mask 6 gives two entries and no AutoSelect, while mask 63 gives AutoSelect plus six entries
    // in bit order.
    EXPECT_EQ(texts(63), "AutoSelect|FT1-Do RDT|FT2-FTK Open Card|FT3-Disk Clean|Option - Set OEM Info|"
                         "Option - Update FTK Only|Option - QC Check");
    // All eight bits give nine entries, which means eight separators.
    EXPECT_EQ(texts(255).count('|'), 8);
    // An entry's second member holds the bit value, which is how the window's state list finds a
    // state by data.
    EXPECT_EQ(ProductionStateEntries(128, false).value(0).second, 128);
}
