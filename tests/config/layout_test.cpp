// The item table, the record's field descriptors, the text <-> field rules and the LIMIT syntaxes.
#include <gtest/gtest.h>

#include <cstring>

#include "config/config_layout.h"
#include "config/project_defaults.h"
#include "device/middle_struct.h"

namespace {

// One expected layout row: the field's name in the table, whether it is a character array (text)
// or a 4-byte integer, and its byte offset and size inside PRODUCTIONCONFIG.
struct ExpectedField {
    const char* name;
    // True for the fixed-size character fields (16, 64 or 128 bytes); every false row has size 4.
    bool text;
    size_t offset;
    size_t size;
};

// Binary layout handed to the device library: every field's name, kind, offset and size.
const ExpectedField kFields[ConfigFieldCount] = {
    {"SocID", false, 0, 4},
    {"ProjectCode", false, 4, 4},
    {"fw_folder", true, 8, 64},
    {"model_name", true, 72, 64},
    {"fw_reversion", true, 136, 64},
    {"sn_feature", false, 200, 4},
    {"sn_begin", true, 204, 64},
    {"sn_end", true, 268, 64},
    {"sn_mask", true, 332, 64},
    {"sn_autokeep", false, 396, 4},
    {"barcode_mask", true, 400, 64},
    {"barcode_control", false, 464, 4},
    {"pci_vid", true, 468, 64},
    {"pci_ssvid", true, 532, 64},
    {"pci_did", true, 596, 64},
    {"pci_ssdid", true, 660, 64},
    {"disk_size", false, 724, 4},
    {"work_order", true, 728, 64},
    {"ieee", true, 792, 64},
    {"iouiext", false, 856, 4},
    {"gen_eui64", true, 860, 64},
    {"psid_msid_location", false, 924, 4},
    {"psid", true, 928, 64},
    {"msid", true, 992, 64},
    {"programmer_file", true, 1056, 128},
    {"rdt_fw_file", true, 1184, 128},
    {"ftk_fw_file", true, 1312, 128},
    {"securitymode", false, 1440, 4},
    {"nand_work_mode", false, 1444, 4},
    {"disable_hmb", false, 1448, 4},
    {"cpu_clock", false, 1452, 4},
    {"ddr_clock", false, 1456, 4},
    {"flash_clock", false, 1460, 4},
    {"apsta_disable", false, 1464, 4},
    {"pcie_l1_disable", false, 1468, 4},
    {"L12_disable", false, 1472, 4},
    {"pmu_support", false, 1476, 4},
    {"ps34_disable", false, 1480, 4},
    {"slc_ep_extend", false, 1484, 4},
    {"native_ep_extend", false, 1488, 4},
    {"dslc_switch_ep_thr", false, 1492, 4},
    {"led_inverted", false, 1496, 4},
    {"ftk_op", false, 1500, 4},
    {"uartlog", false, 1504, 4},
    {"int func_flag", false, 1508, 4},
    {"pcie_patch_en", false, 1512, 4},
    {"wp_gpio_id", false, 1516, 4},
    {"wp_gpio_high", false, 1520, 4},
    {"temperature_sensor", false, 1524, 4},
    {"smart_max_temp", false, 1528, 4},
    {"tmt_0", false, 1532, 4},
    {"tmt_1", false, 1536, 4},
    {"tmt_2", false, 1540, 4},
    {"ts_warning", false, 1544, 4},
    {"ts_critical", false, 1548, 4},
    {"rdt_tcl_loop", false, 1552, 4},
    {"rdt_tcl_ecc_th", false, 1556, 4},
    {"rdt_scl_loop", false, 1560, 4},
    {"rdt_scl_ecc_th", false, 1564, 4},
    {"rdt_temp_th", false, 1568, 4},
    {"rdt_fail_block_th", false, 1572, 4},
    {"rdt_led_source", false, 1576, 4},
    {"rdt_led_rdt_pass", false, 1580, 4},
    {"rdt_led_rdt_fail", false, 1584, 4},
    {"rdt_led_rdt_running", false, 1588, 4},
    {"ch_exist_bmp", false, 1592, 4},
    {"enable_performance_check", false, 1596, 4},
    {"nand_id_checkmethod", false, 1600, 4},
    {"nand_1st_channel", false, 1604, 4},
    {"dll_window_th", false, 1608, 4},
    {"storage_module", false, 1612, 4},
    {"ddr_test_loop", false, 1616, 4},
    {"ddr_test_pattern1", true, 1620, 64},
    {"ddr_test_pattern2", true, 1684, 64},
    {"rdt_special_debug", false, 1748, 4},
    {"check_rdt_result", false, 1752, 4},
    {"usb_power_reset", false, 1756, 4},
    {"create_partition", false, 1760, 4},
    {"partition_label", true, 1764, 16},
    {"op_fix_production", false, 1780, 4},
    {"op_support_killfw", false, 1784, 4},
    {"autosave_mp_report", false, 1788, 4},
    {"autosave_rdt_result", false, 1792, 4},
    {"autosave_dbg_log", false, 1796, 4},
    {"log_folder", true, 1800, 64},
    {"log_mpfilename", true, 1864, 64},
    {"fwcommit_extradelay", false, 1928, 4},
    {"show_verdor_smart", false, 1932, 4},
    {"titlebar_string", true, 1936, 64},
    {"display_font_size", false, 2000, 4},
    {"exec_3rd_app", true, 2004, 64},
    {"lbb_mask", false, 2068, 4},
};

// Resetting in both SetUp and TearDown means each test here starts and ends with the table as
// ResetConfigLayout builds it, so per-item state such as VISIBLE set in one test cannot reach the
// next.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ResetConfigLayout(); }
    void TearDown() override { ResetConfigLayout(); }
};

}  // namespace

TEST_F(LayoutTest, RecordAndTableWalkInStep)
{
    // 2072 is the offset of the last field, lbb_mask at 2068, plus its 4 bytes, so the record has
    // no trailing padding.
    EXPECT_EQ(sizeof(PRODUCTIONCONFIG), 2072u);
    // The item table and the field descriptors share one index, so both must hold exactly
    // ConfigFieldCount entries.
    ASSERT_EQ(CONFIGLAYOUT.size(), ConfigFieldCount);
    for (int i = 0; i < ConfigFieldCount; ++i) {
        SCOPED_TRACE(i);
        const CONFIGFIELD& f = ConfigField(i);
        EXPECT_STREQ(f.name, kFields[i].name);
        EXPECT_EQ(f.isText, kFields[i].text);
        EXPECT_EQ(f.offset, kFields[i].offset);
        EXPECT_EQ(f.size, kFields[i].size);
        // The upper-cased name still resolves to i (for example "SOCID" gives 0), so the lookup
        // does not depend on the case of the name as written in the descriptors.
        EXPECT_EQ(ConfigFieldIndex(QString::fromLatin1(f.name).toUpper()), i);
        // After a reset no item carries its own visibility; only DEF_VISIBLE holds a value, and it
        // is always "show" or "hide".
        EXPECT_TRUE(CONFIGLAYOUT[i].VISIBLE.isEmpty());
        EXPECT_TRUE(CONFIGLAYOUT[i].DEF_VISIBLE == "show" || CONFIGLAYOUT[i].DEF_VISIBLE == "hide");
    }
    // An unknown name yields -1 rather than any valid index.
    EXPECT_EQ(ConfigFieldIndex("no_such_field"), -1);
}

TEST_F(LayoutTest, SelectedRowsAsBuilt)
{
    // One spot-checked item: its table index followed by every column it is expected to carry,
    // with support holding a SUPPORT value.
    struct Row {
        int i;
        const char* group;
        const char* name;
        int support;
        const char* edit;
        const char* limit;
        const char* def;
        const char* vis;
        bool disk;
        bool lite;
        const char* note;
    };
    const Row rows[] = {
        {0, "Fixed Define", "Project SocID", SUPPORT::NoSupport, "FixLabel", "", "", "show", false, true, "Project SocID Code"},
        {10, "OEM Info", "Barcode Mask", SUPPORT::All, "CombEdit", "[Auto]:#[!-~]{64}", "", "hide", false, false,
         "Support:[X],[SN],[EUI] use - to split"},
        {44, "FTK Feature", "Board Sensor Enable", SUPPORT::xx_P1_P2_xx, "CheckBox", "0:1", "0", "hide", false, false, ""},
        {52, "Temperature", "TMT 2", SUPPORT::All, "ComboBox", "Default:0;50~150:50~150", "0", "show", true, false,
         "Limit: TsC > TsW, TsC > Tmt2 > Tmt1 > Tmt0"},
        {65, "RDT Parameter", "Check CH Exist Map", SUPPORT::CV_xx_xx_xx, "ComboChk",
         "No Check:0;CH0:1;CH1:2;CH2:4;CH3:8;CH4:16;CH5:32;CH6:64;CH7:128", "0", "hide", true, false, "Check Flash Exist"},
        {78, "Zentrova", "Partition Label", SUPPORT::All, "LineEdit", "[^\\\\?*|<>:/]{11}", "", "hide", false, false,
         "Partition Label"},
        {84, "Zentrova", "Log Folder Base", SUPPORT::All, "CombEdit",
         "Fixed(C$\\Zentrova_Log):Fixed-Path;Current(.\\Zentrova_Log):Current-Path#[ -~]{60}", "Fixed-Path", "show",
         false, false, "Output Log Folder"},
        {85, "Zentrova", "MP-Log FileName", SUPPORT::All, "CombEdit", "[Auto]:#^[^?*|<>:/]{60}", "", "show", false,
         false, "Support:[MAC],[WO],[SN],[DAY],[sDAY],[TIME],[INITTIME]"},
        {91, "Zentrova", "Clean GrownDefect", SUPPORT::NoSupport, "CheckBox", "0:1", "0", "show", false, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.i);
        // The index addresses the same slot as kFields, so row 10 is barcode_mask, 65 is
        // ch_exist_bmp and 84 is log_folder.
        const CONFIGITEM& it = CONFIGLAYOUT[r.i];
        EXPECT_EQ(it.GROUP, r.group);
        EXPECT_EQ(it.ITEM_NAME, r.name);
        EXPECT_EQ(it.SUPPORT_MASK, r.support);
        EXPECT_EQ(it.EDIT_TYPE, r.edit);
        EXPECT_EQ(it.LIMIT, r.limit);
        EXPECT_EQ(it.DEFAULT, r.def);
        EXPECT_EQ(it.DEF_VISIBLE, r.vis);
        EXPECT_EQ(it.DISK_SHOW, r.disk);
        EXPECT_EQ(it.LITE_SHOW, r.lite);
        EXPECT_EQ(it.NOTE, r.note);
    }
}

// Accepted forms are decimal with an optional single sign, hex with "0x", surrounding spaces and
// the empty text (read as 0); "0xFFFFFFFF" keeps its 32-bit pattern and reads as -1, while
// "99999999999" does not fit and is refused.
TEST(ConfigInt, StoredTexts)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"0x7110", true, 28944}, {"7110x", false, 0},  {"-1", true, -1},      {"", true, 0},
        {"75", true, 75},        {"0xFFFFFFFF", true, -1}, {"abc", false, 0}, {"12a", false, 0},
        {"0x", false, 0},        {"99999999999", false, 0}, {"--1", false, 0}, {" 5 ", true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The value starts at 12345 so a case that reports success without writing would show up;
        // it is only compared when parsing succeeds.
        int v = 12345;
        EXPECT_EQ(ParseConfigInt(c.text, &v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(ConfigText, FieldsNeverOverflow)
{
    // Guard bytes on both sides of the 16-byte label catch any write beyond the field.
    PRODUCTIONCONFIG cfg;
    // Every byte starts as 0xAB, so any write beyond a field's bounds would change a neighbouring
    // integer away from 0xABABABAB.
    std::memset(&cfg, 0xAB, sizeof cfg);
    // partition_label is 16 bytes at 1764, between create_partition (ending at 1764) and
    // op_fix_production (starting at 1780).
    const int label = ConfigFieldIndex("partition_label");
    // Eleven characters leave room for a terminator, so byte 11 becomes zero and the result is
    // Stored.
    EXPECT_EQ(ConfigField_FromText(cfg, label, "ELEVENCHARS"), ConfigStore::Stored);
    EXPECT_EQ(ConfigField_ToText(cfg, label), "ELEVENCHARS");
    EXPECT_EQ(cfg.partition_label[11], '\0');

    // Twenty characters are cut to the field's 16 bytes and the call reports Cut; the stored text
    // then fills the field with no terminator.
    EXPECT_EQ(ConfigField_FromText(cfg, label, "0123456789ABCDEFGHIJ"), ConfigStore::Cut);
    EXPECT_EQ(ConfigField_ToText(cfg, label), "0123456789ABCDEF");
    // Both neighbours still hold the fill pattern, so neither the cut write nor the terminator
    // went past the field.
    EXPECT_EQ(cfg.create_partition, int32_t(0xABABABAB));
    EXPECT_EQ(cfg.op_fix_production, int32_t(0xABABABAB));

    // A full field has no terminator and still reads back whole.
    const QString mask64 = QString(64, 'M');
    // 64 characters fill barcode_mask (offset 400, size 64) exactly, and the integer
    // barcode_control right after it at 464 stays untouched.
    EXPECT_EQ(ConfigField_FromText(cfg, ConfigFieldIndex("barcode_mask"), mask64), ConfigStore::Stored);
    // ConfigText stops at the array's size when no terminator is found, so the full 64 characters
    // come back.
    EXPECT_EQ(ConfigText(cfg.barcode_mask), mask64);
    EXPECT_EQ(cfg.barcode_control, int32_t(0xABABABAB));

    // Non-ASCII characters become "?", one per character.
    SetConfigText(cfg.model_name, QString::fromUtf8("Disk\xC3\xA9\xF0\x9F\x98\x80X"));
    // The é and the emoji each become a single "?", even though the emoji takes two UTF-16 units
    // inside a QString.
    EXPECT_EQ(ConfigText(cfg.model_name), "Disk??X");

    // The last field ends the record.
    EXPECT_EQ(ConfigField_FromText(cfg, 91, "7"), ConfigStore::Stored);
    EXPECT_EQ(cfg.lbb_mask, 7);
}

TEST(ConfigText, IntegersWrittenBack)
{
    PRODUCTIONCONFIG cfg{};
    ConfigField_FromText(cfg, 0, "0x7130");
    EXPECT_EQ(cfg.SocID, 0x7130);
    // SocID reads back in hex, while barcode_control at index 11 reads back in decimal as "-1", so
    // the text form depends on the field.
    EXPECT_EQ(ConfigField_ToText(cfg, 0), "0x7130");
    ConfigField_FromText(cfg, 11, "-1");
    EXPECT_EQ(ConfigField_ToText(cfg, 11), "-1");
    // The descriptor name contains a space, while the struct member it reaches is int_func_flag.
    ConfigField_FromText(cfg, ConfigFieldIndex("int func_flag"), "1");
    EXPECT_EQ(cfg.int_func_flag, 1);

    // A non-number leaves the field alone; a load puts the item's default instead.
    cfg.rdt_tcl_loop = 9;
    // Index 55 is rdt_tcl_loop; a plain FromText refuses "many" and keeps the 9 already stored.
    EXPECT_EQ(ConfigField_FromText(cfg, 55, "many"), ConfigStore::NotNumber);
    EXPECT_EQ(cfg.rdt_tcl_loop, 9);
    // Load reports the same NotNumber but writes the item's default, which is 1 for this item.
    EXPECT_EQ(ConfigField_Load(cfg, 55, "many", "test.ini"), ConfigStore::NotNumber);
    EXPECT_EQ(cfg.rdt_tcl_loop, 1);
    // disk_size's default is empty: 0.
    cfg.disk_size = 5;
    // Index 16 is disk_size; an empty default is read as 0 when a load falls back to it.
    ConfigField_Load(cfg, 16, "big", "test.ini");
    EXPECT_EQ(cfg.disk_size, 0);
}

TEST(LimitSyntax, ComboLists)
{
    // "Default:0" gives one option, and the range "1~255:1~255" expands to 255 more with label n
    // paired with value n, so there are 256 in all.
    auto opts = ParseComboLimit("Default:0;1~255:1~255", false);
    ASSERT_EQ(opts.size(), 256);
    EXPECT_EQ(opts[0].label, "Default");
    EXPECT_EQ(opts[0].value.toInt(), 0);
    EXPECT_EQ(opts[1].label, "1");
    EXPECT_EQ(opts[255].label, "255");
    EXPECT_EQ(opts[255].value.toInt(), 255);

    // Only the first number of a value range counts.
    opts = ParseComboLimit("10~12:50~99", false);
    ASSERT_EQ(opts.size(), 3);
    EXPECT_EQ(opts[2].label, "12");
    EXPECT_EQ(opts[2].value.toInt(), 52);

    // Ranges that would never end or leave the integer range are no ranges.
    EXPECT_TRUE(ParseComboLimit("0~2147483647:0", false).isEmpty());
    // The first entry gives labels 2147483646 and 2147483647 with values 0 and 1, and the reversed
    // "5~4" adds nothing, which makes two options.
    EXPECT_TRUE(ParseComboLimit("2147483646~2147483647:0;5~4:1", false).size() == 2);
    // The values would run from 2147483647 to 2147483648, past the int range, so nothing is
    // returned.
    EXPECT_TRUE(ParseComboLimit("1~2:2147483647", false).isEmpty());
    EXPECT_TRUE(ParseComboLimit("5~4:1", false).isEmpty());

    // Trailing ";" adds nothing; negative values; "$" is ":" in labels and text values.
    opts = ParseComboLimit("[Control By UI]:-1;Disable:0;", false);
    ASSERT_EQ(opts.size(), 2);
    EXPECT_EQ(opts[0].value.toInt(), -1);
    // With the second argument true, values stay text; "$" turns into ":" in the label and in the
    // value alike.
    opts = ParseComboLimit("C$ drive:C$\\x", true);
    ASSERT_EQ(opts.size(), 1);
    EXPECT_EQ(opts[0].label, "C: drive");
    EXPECT_EQ(opts[0].value.toString(), "C:\\x");
    EXPECT_EQ(opts[0].value.type(), QVariant::String);
}

TEST(LimitSyntax, CombEditChkAndFileList)
{
    // The limit splits at "#": the presets come before it and the edit's regex after it.
    const CombEditLimit ce = SplitCombEditLimit(CONFIGLAYOUT[84].LIMIT);
    EXPECT_EQ(ce.regex, "[ -~]{60}");
    // Presets split on ";" and then on ":"; unlike ParseComboLimit, the label keeps its "$" as
    // written.
    const auto presets = ParseCombEditPresets(ce.presets);
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets[0].first, "Fixed(C$\\Zentrova_Log)");
    EXPECT_EQ(presets[0].second, "Fixed-Path");
    // "[Auto]:" produces a preset whose value is empty.
    const auto autoOnly = ParseCombEditPresets(SplitCombEditLimit("[Auto]:#^[^?*|<>:/]{60}").presets);
    ASSERT_EQ(autoOnly.size(), 1);
    EXPECT_EQ(autoOnly[0].first, "[Auto]");
    EXPECT_TRUE(autoOnly[0].second.isEmpty());
    // The regex keeps its leading "^" exactly as written after "#".
    EXPECT_EQ(SplitCombEditLimit("[Auto]:#^[^?*|<>:/]{60}").regex, "^[^?*|<>:/]{60}");

    // Row 65 gives nine label/value pairs, from "No Check" with 0 to "CH7" with 128.
    const auto chk = ParseComboChkLimit(CONFIGLAYOUT[65].LIMIT);
    ASSERT_EQ(chk.size(), 9);
    EXPECT_EQ(chk[0].first, "No Check");
    EXPECT_EQ(chk[8].second, 128);

    // The file-list limit reads as pattern, mode and exclude, separated by ":".
    const FileListLimit fl = ParseFileListLimit("*prog*.fw:Manual:rdt");
    EXPECT_EQ(fl.pattern, "*prog*.fw");
    EXPECT_EQ(fl.mode, "Manual");
    EXPECT_EQ(fl.exclude, "rdt");
    // A trailing ":" leaves the exclude part empty.
    EXPECT_TRUE(ParseFileListLimit("*rdt*.fw:Auto:").exclude.isEmpty());
}
