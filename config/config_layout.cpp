/*
 * Keeps the configuration editor's row table (CONFIGLAYOUT, built from a fixed layout) and a
 * parallel field table that maps each row index to a member of PRODUCTIONCONFIG by byte offset and
 * size. It converts between those raw members and text. Text members are fixed-size char arrays
 * holding 7-bit characters, with '?' for any other character; integer members are 32-bit values
 * parsed from decimal or hex. ConfigField_Load adds logging and a fallback to the row's DEFAULT on
 * top of ConfigField_FromText. The Parse functions split the LIMIT strings of combo, combo-edit,
 * combo-check and file-list rows into options.
 */
#include "config/config_layout.h"

#include <QRegularExpression>
#include <cstring>
#include <limits>

#include "device/middle_struct.h"
#include "util/tool.h"

namespace {

// The table as built. Rows marked "set per project" get their LIMIT from LoadProject_DefaultConfig
// before any editor is built; the Production State stub is always replaced.
const CONFIGITEM BuiltLayout[ConfigItemCount] = {
    {"Fixed Define", "Project SocID", SUPPORT::NoSupport, "FixLabel", "", "", QString(), "show", false, true, "Project SocID Code"},  // 0 SocID
    {"Fixed Define", "Project IC Code", SUPPORT::All, "FixCombo", "", "", QString(), "show", false, true, ""},  // 1 ProjectCode
    {"Fixed Define", "Fw Package Folder", SUPPORT::All, "FixLabel", "", "", QString(), "show", false, true, "Link FW Package Folder"},  // 2 fw_folder
    {"OEM Info", "Model Name", SUPPORT::All, "LineEdit", "[ -~]{40}", "ARVENTIX", QString(), "show", true, true, ""},  // 3 model_name
    {"OEM Info", "FW Version", SUPPORT::All, "LineEdit", "[0-9a-zA-Z_\\-. ]{8}", "", QString(), "show", true, true, ""},  // 4 fw_reversion
    {"OEM Info", "SN Feature", SUPPORT::All, "ComboBox", "Increase(DEC):0;Increase(HEX):1;No-increase:2;Keep Original:3;Random:4", "0", QString(), "show", false, true, ""},  // 5 sn_feature
    {"OEM Info", "SN Begin", SUPPORT::All, "LineEdit", "[!-~]{20}", "00000001", QString(), "show", true, true, ""},  // 6 sn_begin
    {"OEM Info", "SN End", SUPPORT::All, "LineEdit", "[!-~]{20}", "99999999", QString(), "show", false, true, ""},  // 7 sn_end
    {"OEM Info", "SN Mask", SUPPORT::All, "LineEdit", "[!-~]{20}", "########", QString(), "show", false, true, ""},  // 8 sn_mask
    {"OEM Info", "SN Auto Keep", SUPPORT::All, "CheckBox", "0:1", "1", QString(), "show", false, true, "Auto keep SN when it matchs SN mask"},  // 9 sn_autokeep
    {"OEM Info", "Barcode Mask", SUPPORT::All, "CombEdit", "[Auto]:#[!-~]{64}", "", QString(), "hide", false, false, "Support:[X],[SN],[EUI] use - to split"},  // 10 barcode_mask
    {"OEM Info", "Barcode Control", SUPPORT::All, "ComboBox", "[Control By UI]:-1;Disable:0;Enable:1", "-1", QString(), "hide", false, false, "Barcode Control Setting"},  // 11 barcode_control
    {"OEM Info", "PCI-VID", SUPPORT::All, "LineEdit", "[0-9a-fA-F]{4}", "", QString(), "show", true, true, ""},  // 12 pci_vid
    {"OEM Info", "PCI-SSVID", SUPPORT::All, "LineEdit", "[0-9a-fA-F]{4}", "", QString(), "show", true, true, ""},  // 13 pci_ssvid
    {"OEM Info", "PCI-DID", SUPPORT::All, "LineEdit", "[0-9a-fA-F]{4}", "", QString(), "show", true, true, ""},  // 14 pci_did
    {"OEM Info", "PCI-SSDID", SUPPORT::All, "LineEdit", "[0-9a-fA-F]{4}", "", QString(), "show", true, true, ""},  // 15 pci_ssdid
    {"OEM Info", "Disk Size(GB)", SUPPORT::All, "CombEdit", "[Auto]:#[0-9]{5}", "", QString(), "show", true, true, "Limit: minimum 16GB"},  // 16 disk_size
    {"OEM Info", "Order Number", SUPPORT::All, "LineEdit", "[ -~]{20}", "", QString(), "show", true, false, "Work Order Number"},  // 17 work_order
    {"OEM Info", "IEEE Identifier", SUPPORT::All, "LineEdit", "[0-9a-fA-F]{6}", "", QString(), "hide", true, true, ""},  // 18 ieee
    {"OEM Info", "OUI Extension ID", SUPPORT::All, "ComboBox", "AutoSync SN:0;Force HEX-SN:1;Random:2", "0", QString(), "hide", false, true, "EUI64 : IEEE & Extension ID"},  // 19 iouiext
    {"OEM Info", "Internal EUI64(Hide)", SUPPORT::NoSupport, "LineEdit", "[0-9a-fA-F]{16}", "", QString(), "hide", true, true, ""},  // 20 gen_eui64
    {"Extension Info", "PSID/MSID Feature", SUPPORT::xx_P1_P2_TB, "ComboBox", "Disable:0;OTP:1;MR:2", "0", QString(), "show", true, false, ""},  // 21 psid_msid_location
    {"Extension Info", "PSID", SUPPORT::xx_P1_P2_TB, "CombEdit", "[Auto]:#[0-9a-zA-Z]{32}", "", QString(), "show", true, false, ""},  // 22 psid
    {"Extension Info", "MSID", SUPPORT::xx_P1_P2_TB, "CombEdit", "[Auto]:#[0-9a-zA-Z]{32}", "", QString(), "show", true, false, ""},  // 23 msid
    {"FW File", "Programmer File", SUPPORT::All, "FileList", "", "(AutoSelect)", QString(), "show", false, false, "File naming: program"},  // 24 programmer_file
    {"FW File", "RDT FW File", SUPPORT::All, "FileList", "", "(AutoSelect)", QString(), "show", false, false, "File naming: rdt"},  // 25 rdt_fw_file
    {"FW File", "FTK FW File", SUPPORT::All, "FileList", "", "(AutoSelect)", QString(), "show", false, true, "File naming: cmfg"},  // 26 ftk_fw_file
    {"FTK Feature", "Security Mode", SUPPORT::xx_P1_P2_TB, "ComboBox", "AES:0;SM4:1", "0", QString(), "hide", true, false, ""},  // 27 securitymode
    {"FTK Feature", "NAND Work Mode", SUPPORT::All, "ComboBox", "Dynamic SLC:0;Pure XLC:3", "0", QString(), "show", true, false, ""},  // 28 nand_work_mode
    {"FTK Feature", "Disable HMB", SUPPORT::xx_P1_P2_TB, "CheckBox", "0:1", "0", QString(), "hide", true, false, ""},  // 29 disable_hmb
    {"FTK Feature", "CPU Clock", SUPPORT::NoSupport, "ComboBox", "Default:0;166M:1;333M:2;666M:3;800M:4", "0", QString(), "hide", true, false, ""},  // 30 cpu_clock
    {"FTK Feature", "DDR Clock", SUPPORT::CV_xx_xx_xx, "ComboBox", "Default:0;2400M:2;2666M:3;2933M:7;3200M:4", "0", QString(), "hide", true, false, ""},  // 31 ddr_clock
    {"FTK Feature", "NAND Clock", SUPPORT::All, "ComboBox", "Default:0;400M:3;533M:4;667M:5;800M:6;1066M:7;1200M:8;1600M:9", "0", QString(), "hide", true, false, ""},  // 32 flash_clock
    {"FTK Feature", "Auto Power State Trans(APST)", SUPPORT::CV_xx_xx_xx, "ComboBox", "Enable:0;Disable:1", "0", QString(), "hide", true, false, ""},  // 33 apsta_disable
    {"FTK Feature", "PCIe Link state L1", SUPPORT::CV_xx_xx_xx, "ComboBox", "Enable:0;Disable:1", "0", QString(), "hide", true, false, ""},  // 34 pcie_l1_disable
    {"FTK Feature", "PCIe Link state L1.2", SUPPORT::CV_xx_xx_xx, "ComboBox", "Enable:0;Disable:1", "0", QString(), "hide", true, false, ""},  // 35 L12_disable
    {"FTK Feature", "PMU Support", SUPPORT::CV_xx_xx_xx, "ComboBox", "Enable:0;Disable:1", "0", QString(), "hide", true, false, ""},  // 36 pmu_support
    {"FTK Feature", "PMU PS3/PS4", SUPPORT::CV_xx_xx_xx, "ComboBox", "Enable:0;Disable:1", "0", QString(), "hide", true, false, ""},  // 37 ps34_disable
    {"FTK Feature", "SLC P/E count", SUPPORT::CV_xx_xx_xx, "CombEdit", "[Auto]:#[0-9]{5}", "", QString(), "hide", true, false, ""},  // 38 slc_ep_extend
    {"FTK Feature", "XLC P/E count", SUPPORT::CV_xx_xx_xx, "CombEdit", "[Auto]:#[0-9]{5}", "", QString(), "hide", true, false, ""},  // 39 native_ep_extend
    {"FTK Feature", "Dynamic SLC P/E TH", SUPPORT::CV_xx_xx_xx, "LineEdit", "[0-9]{5}", "3000", QString(), "hide", true, false, "Recommended Value: 300~3000"},  // 40 dslc_switch_ep_thr
    {"FTK Feature", "LED Inverted", SUPPORT::CV_xx_xx_xx, "CheckBox", "0:1", "0", QString(), "hide", true, false, ""},  // 41 led_inverted
    {"FTK Feature", "Over Provisioning Limit", SUPPORT::CV_xx_xx_xx, "ComboBox", "", "75", QString(), "hide", true, false, "Over Provisioning Percentage(%)"},  // 42 ftk_op
    {"FTK Feature", "UART Log", SUPPORT::CV_xx_xx_xx, "CheckBox", "0:1", "0", QString(), "hide", true, false, "Force output uart log"},  // 43 uartlog
    {"FTK Feature", "Board Sensor Enable", SUPPORT::xx_P1_P2_xx, "CheckBox", "0:1", "0", QString(), "hide", false, false, ""},  // 44 int func_flag
    {"FTK Feature", "PCIE Link Patch", SUPPORT::xx_P1_P2_xx, "CheckBox", "0:1", "0", QString(), "hide", false, false, ""},  // 45 pcie_patch_en
    {"FTK Feature", "Write Protect GPIO No", SUPPORT::xx_P1_P2_xx, "ComboBox", "Default:0;GPIO-2:2;GPIO-6:6", "0", QString(), "hide", false, false, ""},  // 46 wp_gpio_id
    {"FTK Feature", "Write Protect Active pull", SUPPORT::xx_P1_P2_xx, "ComboBox", "Low:0;High:1", "0", QString(), "hide", false, false, ""},  // 47 wp_gpio_high
    {"Temperature", "Temperature Sensor", SUPPORT::All, "ComboBox", "NAND:0;Soc:1;Board:2", "0", QString(), "show", true, false, ""},  // 48 temperature_sensor
    {"Temperature", "SMART Max Temperature", SUPPORT::All, "ComboBox", "Default:0;50~120:50~120", "0", QString(), "show", true, false, ""},  // 49 smart_max_temp
    {"Temperature", "TMT 0", SUPPORT::All, "ComboBox", "Default:0;50~120:50~120", "0", QString(), "show", true, false, "Limit: TsC > TsW, TsC > Tmt2 > Tmt1 > Tmt0"},  // 50 tmt_0
    {"Temperature", "TMT 1", SUPPORT::All, "ComboBox", "Default:0;50~140:50~140", "0", QString(), "show", true, false, "Limit: TsC > TsW, TsC > Tmt2 > Tmt1 > Tmt0"},  // 51 tmt_1
    {"Temperature", "TMT 2", SUPPORT::All, "ComboBox", "Default:0;50~150:50~150", "0", QString(), "show", true, false, "Limit: TsC > TsW, TsC > Tmt2 > Tmt1 > Tmt0"},  // 52 tmt_2
    {"Temperature", "TS Warning(TsW)", SUPPORT::All, "ComboBox", "Default:0;50~140:50~140", "0", QString(), "show", true, false, "Limit: TsC > TsW, TsC > Tmt2 > Tmt1 > Tmt0"},  // 53 ts_warning
    {"Temperature", "TS Critical(TsC)", SUPPORT::All, "ComboBox", "Default:0;50~150:50~150", "0", QString(), "show", true, false, "Limit: TsC > TsW, TsC > Tmt2 > Tmt1 > Tmt0"},  // 54 ts_critical
    {"RDT Parameter", "TLC Loop", SUPPORT::All, "ComboBox", "1~20:1~20", "1", QString(), "show", true, false, ""},  // 55 rdt_tcl_loop
    {"RDT Parameter", "TLC ECC TH", SUPPORT::All, "ComboBox", "20~255:20~255", "60", QString(), "show", true, false, ""},  // 56 rdt_tcl_ecc_th
    {"RDT Parameter", "SLC Loop", SUPPORT::All, "ComboBox", "0~19:0~19", "1", QString(), "show", true, false, ""},  // 57 rdt_scl_loop
    {"RDT Parameter", "SLC ECC TH", SUPPORT::All, "ComboBox", "10~255:10~255", "20", QString(), "show", true, false, ""},  // 58 rdt_scl_ecc_th
    {"RDT Parameter", "Temperature TH", SUPPORT::All, "ComboBox", "Default:0;50:50;60:60;70:70;80:80;90:90", "0", QString(), "show", true, false, ""},  // 59 rdt_temp_th
    {"RDT Parameter", "Fail Block TH", SUPPORT::xx_P1_P2_TB, "ComboBox", "Default:0;1~255:1~255", "0", QString(), "show", true, false, ""},  // 60 rdt_fail_block_th
    {"RDT Parameter", "LED Source", SUPPORT::All, "ComboBox", "GPIO4:0;UART:1", "0", QString(), "hide", true, false, ""},  // 61 rdt_led_source
    {"RDT Parameter", "LED - RDT PASS", SUPPORT::All, "ComboBox", "On:1;Off:2;Fast:3;Slow:4", "1", QString(), "hide", true, false, ""},  // 62 rdt_led_rdt_pass
    {"RDT Parameter", "LED - RDT FAIL", SUPPORT::All, "ComboBox", "On:1;Off:2;Fast:3;Slow:4", "2", QString(), "hide", true, false, ""},  // 63 rdt_led_rdt_fail
    {"RDT Parameter", "LED - RDT Running", SUPPORT::All, "ComboBox", "On:1;Off:2;Fast:3;Slow:4", "4", QString(), "hide", true, false, ""},  // 64 rdt_led_rdt_running
    {"RDT Parameter", "Check CH Exist Map", SUPPORT::CV_xx_xx_xx, "ComboChk", "No Check:0;CH0:1;CH1:2;CH2:4;CH3:8;CH4:16;CH5:32;CH6:64;CH7:128", "0", QString(), "hide", true, false, "Check Flash Exist"},  // 65 ch_exist_bmp
    {"RDT Parameter", "NAND Performance Check", SUPPORT::CV_xx_xx_xx, "CheckBox", "0:1", "0", QString(), "hide", true, false, "Check Flash Speed"},  // 66 enable_performance_check
    {"RDT Parameter", "NAND ID Check Bytes", SUPPORT::xx_P1_P2_TB, "ComboBox", "6 Bytes:6;5 Bytes:5", "6", QString(), "hide", false, false, ""},  // 67 nand_id_checkmethod
    {"RDT Parameter", "NAND 1st Channel", SUPPORT::xx_P1_P2_TB, "ComboBox", "CH0:0;CH2:2", "0", QString(), "hide", false, false, ""},  // 68 nand_1st_channel
    {"RDT Parameter", "Dll Window TH", SUPPORT::CV_xx_xx_TB, "ComboBox", "Default:0;1~63:1~63", "0", QString(), "hide", true, false, ""},  // 69 dll_window_th
    {"RDT Parameter", "Storage Module", SUPPORT::xx_xx_xx_TB, "ComboBox", "Normal Module:0;PSSD Module:1;CFX Module:2", "0", QString(), "hide", false, false, ""},  // 70 storage_module
    {"RDT Parameter", "DDR Test Loop", SUPPORT::CV_xx_xx_xx, "ComboBox", "1~100:1~100", "1", QString(), "hide", true, false, ""},  // 71 ddr_test_loop
    {"RDT Parameter", "DDR Test Pattern1", SUPPORT::CV_xx_xx_xx, "CombEdit", "[Auto]:#[0-9a-fA-F]{4}", "", QString(), "hide", true, false, ""},  // 72 ddr_test_pattern1
    {"RDT Parameter", "DDR Test Pattern2", SUPPORT::CV_xx_xx_xx, "CombEdit", "[Auto]:#[0-9a-fA-F]{4}", "", QString(), "hide", true, false, ""},  // 73 ddr_test_pattern2
    {"RDT Parameter", "Special Debug", SUPPORT::All, "ComboBox", "Disable:0;1~99:1~99", "0", QString(), "hide", true, false, "Set for RD/FAE Debug"},  // 74 rdt_special_debug
    {"Zentrova", "Check RDT Result", SUPPORT::All, "CheckBox", "0:1", "0", QString(), "show", false, false, "Before Open_Card, check RDT result existed"},  // 75 check_rdt_result
    {"Zentrova", "USB-Bridge Power Reset", SUPPORT::All, "CheckBox", "0:1", "1", QString(), "show", false, false, "USB-Bridge Can Support Power Reset"},  // 76 usb_power_reset
    {"Zentrova", "Create Partition", SUPPORT::All, "CheckBox", "0:1", "0", QString(), "hide", false, false, "After Open_Card, create partition"},  // 77 create_partition
    {"Zentrova", "Partition Label", SUPPORT::All, "LineEdit", "[^\\\\?*|<>:/]{11}", "", QString(), "hide", false, false, "Partition Label"},  // 78 partition_label
    {"Zentrova", "Production State", SUPPORT::All, "ComboChk", "AutoSelect:0;FT1-Do RDT:1;FT2-FTK Open Card:2...", "3", QString(), "show", false, false, "Enable production state"},  // 79 op_fix_production
    {"Zentrova", "Show ToRecoveryMode", SUPPORT::All, "CheckBox", "0:1", "0", QString(), "show", false, false, "Operator user, support ToRecoveryMode"},  // 80 op_support_killfw
    {"Zentrova", "Auto Save MP-Log", SUPPORT::All, "ComboBox", "No-Report:0;INI Format:1;TXT Format:5;TXT multi-row Format:10", "1", QString(), "show", false, false, "Default Log Folder\\MP_Report"},  // 81 autosave_mp_report
    {"Zentrova", "Auto Save RDT Result", SUPPORT::All, "CheckBox", "0:1", "0", QString(), "show", false, false, "Default Log Folder\\RDT_Result"},  // 82 autosave_rdt_result
    {"Zentrova", "Auto Save Dbg Log", SUPPORT::All, "CheckBox", "0:1", "0", QString(), "show", false, false, "Default Log Folder\\Dbg_Log"},  // 83 autosave_dbg_log
    {"Zentrova", "Log Folder Base", SUPPORT::All, "CombEdit", "Fixed(C$\\Zentrova_Log):Fixed-Path;Current(.\\Zentrova_Log):Current-Path#[ -~]{60}", "Fixed-Path", QString(), "show", false, false, "Output Log Folder"},  // 84 log_folder
    {"Zentrova", "MP-Log FileName", SUPPORT::All, "CombEdit", "[Auto]:#^[^?*|<>:/]{60}", "", QString(), "show", false, false, "Support:[MAC],[WO],[SN],[DAY],[sDAY],[TIME],[INITTIME]"},  // 85 log_mpfilename
    {"Zentrova", "FW Commit Extra Delay", SUPPORT::All, "ComboBox", "0~120:0~120", "0", QString(), "show", false, false, "Delay (Sec) after fw committed"},  // 86 fwcommit_extradelay
    {"Zentrova", "Show Verdor SMART", SUPPORT::All, "CheckBox", "0:1", "0", QString(), "hide", false, false, ""},  // 87 show_verdor_smart
    {"Zentrova", "Title-Bar String", SUPPORT::All, "LineEdit", "[ -~]{60}", "", QString(), "show", false, false, ""},  // 88 titlebar_string
    {"Zentrova", "Display Font Size", SUPPORT::All, "ComboBox", "Normal:0;Large:1", "0", QString(), "show", false, true, ""},  // 89 display_font_size
    {"Zentrova", "Execute 3rd Command", SUPPORT::All, "LineEdit", "[ -~]{60}", "", QString(), "show", false, false, "After Open_Card, Execute 3rd Command"},  // 90 exec_3rd_app
    {"Zentrova", "Clean GrownDefect", SUPPORT::NoSupport, "CheckBox", "0:1", "0", QString(), "show", false, false, ""},  // 91 lbb_mask
};

// Each field entry records its key name, whether it is text, and where the member sits inside
// PRODUCTIONCONFIG by offsetof and sizeof, so the conversions below reach it through pointer
// arithmetic. CFG_INT entries are read and written as 4-byte int32_t; CFG_TEXT entries are char
// arrays whose full size bounds the stored bytes.
#define CFG_INT(member, name) CONFIGFIELD{name, false, offsetof(PRODUCTIONCONFIG, member), sizeof(PRODUCTIONCONFIG::member)}
#define CFG_TEXT(member, name) CONFIGFIELD{name, true, offsetof(PRODUCTIONCONFIG, member), sizeof(PRODUCTIONCONFIG::member)}

// Entry i is the member behind editor row i of BuiltLayout, so a row's index is also its field
// index for ConfigField and the conversions. Entry 44's key name differs from its member name, and
// ConfigFieldIndex matches only the key name.
const CONFIGFIELD Fields[ConfigFieldCount] = {
    CFG_INT(SocID, "SocID"),  // 0 @0
    CFG_INT(ProjectCode, "ProjectCode"),  // 1 @4
    CFG_TEXT(fw_folder, "fw_folder"),  // 2 @8 [64]
    CFG_TEXT(model_name, "model_name"),  // 3 @72 [64]
    CFG_TEXT(fw_reversion, "fw_reversion"),  // 4 @136 [64]
    CFG_INT(sn_feature, "sn_feature"),  // 5 @200
    CFG_TEXT(sn_begin, "sn_begin"),  // 6 @204 [64]
    CFG_TEXT(sn_end, "sn_end"),  // 7 @268 [64]
    CFG_TEXT(sn_mask, "sn_mask"),  // 8 @332 [64]
    CFG_INT(sn_autokeep, "sn_autokeep"),  // 9 @396
    CFG_TEXT(barcode_mask, "barcode_mask"),  // 10 @400 [64]
    CFG_INT(barcode_control, "barcode_control"),  // 11 @464
    CFG_TEXT(pci_vid, "pci_vid"),  // 12 @468 [64]
    CFG_TEXT(pci_ssvid, "pci_ssvid"),  // 13 @532 [64]
    CFG_TEXT(pci_did, "pci_did"),  // 14 @596 [64]
    CFG_TEXT(pci_ssdid, "pci_ssdid"),  // 15 @660 [64]
    CFG_INT(disk_size, "disk_size"),  // 16 @724
    CFG_TEXT(work_order, "work_order"),  // 17 @728 [64]
    CFG_TEXT(ieee, "ieee"),  // 18 @792 [64]
    CFG_INT(iouiext, "iouiext"),  // 19 @856
    CFG_TEXT(gen_eui64, "gen_eui64"),  // 20 @860 [64]
    CFG_INT(psid_msid_location, "psid_msid_location"),  // 21 @924
    CFG_TEXT(psid, "psid"),  // 22 @928 [64]
    CFG_TEXT(msid, "msid"),  // 23 @992 [64]
    CFG_TEXT(programmer_file, "programmer_file"),  // 24 @1056 [128]
    CFG_TEXT(rdt_fw_file, "rdt_fw_file"),  // 25 @1184 [128]
    CFG_TEXT(ftk_fw_file, "ftk_fw_file"),  // 26 @1312 [128]
    CFG_INT(securitymode, "securitymode"),  // 27 @1440
    CFG_INT(nand_work_mode, "nand_work_mode"),  // 28 @1444
    CFG_INT(disable_hmb, "disable_hmb"),  // 29 @1448
    CFG_INT(cpu_clock, "cpu_clock"),  // 30 @1452
    CFG_INT(ddr_clock, "ddr_clock"),  // 31 @1456
    CFG_INT(flash_clock, "flash_clock"),  // 32 @1460
    CFG_INT(apsta_disable, "apsta_disable"),  // 33 @1464
    CFG_INT(pcie_l1_disable, "pcie_l1_disable"),  // 34 @1468
    CFG_INT(L12_disable, "L12_disable"),  // 35 @1472
    CFG_INT(pmu_support, "pmu_support"),  // 36 @1476
    CFG_INT(ps34_disable, "ps34_disable"),  // 37 @1480
    CFG_INT(slc_ep_extend, "slc_ep_extend"),  // 38 @1484
    CFG_INT(native_ep_extend, "native_ep_extend"),  // 39 @1488
    CFG_INT(dslc_switch_ep_thr, "dslc_switch_ep_thr"),  // 40 @1492
    CFG_INT(led_inverted, "led_inverted"),  // 41 @1496
    CFG_INT(ftk_op, "ftk_op"),  // 42 @1500
    CFG_INT(uartlog, "uartlog"),  // 43 @1504
    CFG_INT(int_func_flag, "int func_flag"),  // 44 @1508
    CFG_INT(pcie_patch_en, "pcie_patch_en"),  // 45 @1512
    CFG_INT(wp_gpio_id, "wp_gpio_id"),  // 46 @1516
    CFG_INT(wp_gpio_high, "wp_gpio_high"),  // 47 @1520
    CFG_INT(temperature_sensor, "temperature_sensor"),  // 48 @1524
    CFG_INT(smart_max_temp, "smart_max_temp"),  // 49 @1528
    CFG_INT(tmt_0, "tmt_0"),  // 50 @1532
    CFG_INT(tmt_1, "tmt_1"),  // 51 @1536
    CFG_INT(tmt_2, "tmt_2"),  // 52 @1540
    CFG_INT(ts_warning, "ts_warning"),  // 53 @1544
    CFG_INT(ts_critical, "ts_critical"),  // 54 @1548
    CFG_INT(rdt_tcl_loop, "rdt_tcl_loop"),  // 55 @1552
    CFG_INT(rdt_tcl_ecc_th, "rdt_tcl_ecc_th"),  // 56 @1556
    CFG_INT(rdt_scl_loop, "rdt_scl_loop"),  // 57 @1560
    CFG_INT(rdt_scl_ecc_th, "rdt_scl_ecc_th"),  // 58 @1564
    CFG_INT(rdt_temp_th, "rdt_temp_th"),  // 59 @1568
    CFG_INT(rdt_fail_block_th, "rdt_fail_block_th"),  // 60 @1572
    CFG_INT(rdt_led_source, "rdt_led_source"),  // 61 @1576
    CFG_INT(rdt_led_rdt_pass, "rdt_led_rdt_pass"),  // 62 @1580
    CFG_INT(rdt_led_rdt_fail, "rdt_led_rdt_fail"),  // 63 @1584
    CFG_INT(rdt_led_rdt_running, "rdt_led_rdt_running"),  // 64 @1588
    CFG_INT(ch_exist_bmp, "ch_exist_bmp"),  // 65 @1592
    CFG_INT(enable_performance_check, "enable_performance_check"),  // 66 @1596
    CFG_INT(nand_id_checkmethod, "nand_id_checkmethod"),  // 67 @1600
    CFG_INT(nand_1st_channel, "nand_1st_channel"),  // 68 @1604
    CFG_INT(dll_window_th, "dll_window_th"),  // 69 @1608
    CFG_INT(storage_module, "storage_module"),  // 70 @1612
    CFG_INT(ddr_test_loop, "ddr_test_loop"),  // 71 @1616
    CFG_TEXT(ddr_test_pattern1, "ddr_test_pattern1"),  // 72 @1620 [64]
    CFG_TEXT(ddr_test_pattern2, "ddr_test_pattern2"),  // 73 @1684 [64]
    CFG_INT(rdt_special_debug, "rdt_special_debug"),  // 74 @1748
    CFG_INT(check_rdt_result, "check_rdt_result"),  // 75 @1752
    CFG_INT(usb_power_reset, "usb_power_reset"),  // 76 @1756
    CFG_INT(create_partition, "create_partition"),  // 77 @1760
    CFG_TEXT(partition_label, "partition_label"),  // 78 @1764 [16]
    CFG_INT(op_fix_production, "op_fix_production"),  // 79 @1780
    CFG_INT(op_support_killfw, "op_support_killfw"),  // 80 @1784
    CFG_INT(autosave_mp_report, "autosave_mp_report"),  // 81 @1788
    CFG_INT(autosave_rdt_result, "autosave_rdt_result"),  // 82 @1792
    CFG_INT(autosave_dbg_log, "autosave_dbg_log"),  // 83 @1796
    CFG_TEXT(log_folder, "log_folder"),  // 84 @1800 [64]
    CFG_TEXT(log_mpfilename, "log_mpfilename"),  // 85 @1864 [64]
    CFG_INT(fwcommit_extradelay, "fwcommit_extradelay"),  // 86 @1928
    CFG_INT(show_verdor_smart, "show_verdor_smart"),  // 87 @1932
    CFG_TEXT(titlebar_string, "titlebar_string"),  // 88 @1936 [64]
    CFG_INT(display_font_size, "display_font_size"),  // 89 @2000
    CFG_TEXT(exec_3rd_app, "exec_3rd_app"),  // 90 @2004 [64]
    CFG_INT(lbb_mask, "lbb_mask"),  // 91 @2068
};

#undef CFG_INT
#undef CFG_TEXT

// Copies the fixed layout into a new vector, so changes made to CONFIGLAYOUT at run time, such as
// per-project LIMIT values, never reach BuiltLayout and are undone by rebuilding.
QVector<CONFIGITEM> BuiltTable()
{
    QVector<CONFIGITEM> table;
    table.reserve(ConfigItemCount);
    for (const CONFIGITEM& item : BuiltLayout)
        table.append(item);
    return table;
}

// Address of the field's first byte inside config. It is valid because offset and size were taken
// with offsetof and sizeof on PRODUCTIONCONFIG itself.
char* FieldPtr(PRODUCTIONCONFIG& config, const CONFIGFIELD& f)
{
    return reinterpret_cast<char*>(&config) + f.offset;
}
// Const twin of the overload above, with the same arithmetic, for the read-only conversions.
const char* FieldPtr(const PRODUCTIONCONFIG& config, const CONFIGFIELD& f)
{
    return reinterpret_cast<const char*>(&config) + f.offset;
}

}  // namespace

// Built during static initialization from BuiltLayout, with ConfigItemCount rows in layout order.
QVector<CONFIGITEM> CONFIGLAYOUT = BuiltTable();

// Drops every change made to the rows since start-up or the last reset and restores the built
// values.
void ResetConfigLayout()
{
    CONFIGLAYOUT = BuiltTable();
}

// The range is checked only by Q_ASSERT, which only debug builds evaluate, so callers must pass 0
// to ConfigFieldCount - 1 themselves.
const CONFIGFIELD& ConfigField(int index)
{
    Q_ASSERT(index >= 0 && index < ConfigFieldCount);
    return Fields[index];
}

// Linear case-insensitive search over the key names, e.g. "SOCID" gives 0 and "TS_Critical" gives
// 54. An unknown name gives -1, and when names repeat the lowest index wins.
int ConfigFieldIndex(const QString& name)
{
    for (int i = 0; i < ConfigFieldCount; ++i)
        if (name.compare(QLatin1String(Fields[i].name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Trims the text, then picks one of three forms by its characters and writes *value only when
// parsing succeeds, e.g. " 42 " gives 42. value may be null to only validate the text.
bool ParseConfigInt(const QString& raw, int* value)
{
    const QString text = raw.trimmed();
    bool ok = false;
    int result = 0;
    // Any 'x' selects hex. An optional leading 0x is removed and 1 to 8 hex digits must remain, so
    // "0x7130" gives 28976, while "0x", "x12" and nine digits fail.
    if (text.contains(QLatin1Char('x'), Qt::CaseInsensitive)) {
        QString digits = text;
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            digits = digits.mid(2);
        static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{1,8}$"));
        if (hex.match(digits).hasMatch()) {
            // Up to 32 bits, taken as the signed value with the same bits ("0xFFFFFFFF" is -1).
            result = int(uint32_t(digits.toUInt(&ok, 16)));
        }
    } else if (text.contains(QLatin1Char('-'))) {
        // A '-' selects signed decimal. toInt needs the whole text to be one number, so "-5"
        // succeeds while "-" alone or "5-3" fails.
        result = text.toInt(&ok, 10);
    } else {
        static const QRegularExpression dec(QStringLiteral("^[0-9]*$"));
        // Otherwise only digits are allowed. The prepended '0' makes an empty or blank text read
        // as 0 instead of failing. "12a" fails, and "3000000000" fails because it does not fit in
        // an int.
        if (dec.match(text).hasMatch())
            result = (QLatin1Char('0') + text).toInt(&ok, 10);
    }
    if (ok && value)
        *value = result;
    return ok;
}

// Writes text into a char array of size bytes and returns true when bytes were dropped, e.g. a
// 20-character partition label in its 16-byte field keeps the first 16 and reports a cut. A text
// of exactly size bytes fills the field with no terminating NUL, and ConfigTextField reads it back
// by the size bound.
bool SetConfigTextField(char* field, size_t size, const QString& text)
{
    // A text ends at its first NUL, as the record's reader and the device library read it.
    const int nul = text.indexOf(QChar(0));
    QByteArray ascii;
    ascii.reserve(text.size());
    // toUcs4 joins surrogate pairs, so a character outside the basic plane becomes one '?', not
    // two; every code point above 0x7F becomes '?'.
    for (uint cp : (nul < 0 ? text : text.left(nul)).toUcs4())
        ascii.append(cp < 0x80 ? char(cp) : '?');
    const bool cut = size_t(ascii.size()) > size;
    const size_t n = cut ? size : size_t(ascii.size());
    // The whole field is zeroed first, so no bytes of an older, longer value remain after a
    // shorter one.
    std::memset(field, 0, size);
    std::memcpy(field, ascii.constData(), n);
    return cut;
}

// Reads up to size bytes or to the first NUL, whichever comes first, so a field with no NUL is
// read exactly to its end. Bytes 0x80 and above become '?', as on writing.
QString ConfigTextField(const char* field, size_t size)
{
    QString text;
    for (size_t i = 0; i < size && field[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        text.append(c < 0x80 ? QChar(c) : QChar('?'));
    }
    return text;
}

// Text fields come back through ConfigTextField. SocID (index 0) is shown as upper-case hex after
// 0x, e.g. 28976 gives "0x7130", and a negative value prints its bits, so -1 gives "0xFFFFFFFF",
// which ParseConfigInt reads back as -1. Other integers are shown in decimal.
QString ConfigField_ToText(const PRODUCTIONCONFIG& config, int index)
{
    const CONFIGFIELD& f = ConfigField(index);
    const char* p = FieldPtr(config, f);
    if (f.isText)
        return ConfigTextField(p, f.size);
    int32_t v = 0;
    // memcpy reads the four bytes without an unaligned or type-punned access through the raw byte
    // pointer.
    std::memcpy(&v, p, sizeof v);
    if (index == 0)  // SocID
        return QStringLiteral("0x") + QString::number(uint32_t(v), 16).toUpper();
    return QString::number(v);
}

// A text field is always stored and reports Cut when truncated. An integer text that does not
// parse leaves the member unchanged and returns NotNumber.
ConfigStore ConfigField_FromText(PRODUCTIONCONFIG& config, int index, const QString& text)
{
    const CONFIGFIELD& f = ConfigField(index);
    char* p = FieldPtr(config, f);
    if (f.isText)
        return SetConfigTextField(p, f.size, text) ? ConfigStore::Cut : ConfigStore::Stored;
    int32_t v = 0;
    if (!ParseConfigInt(text, &v))
        return ConfigStore::NotNumber;
    std::memcpy(p, &v, sizeof v);
    return ConfigStore::Stored;
}

// Stores text like ConfigField_FromText and logs a cut or a non-number, naming source as where the
// text came from. It returns the first conversion's result, so callers still see Cut or NotNumber
// after the fallback below.
ConfigStore ConfigField_Load(PRODUCTIONCONFIG& config, int index, const QString& text,
                             const QString& source)
{
    const ConfigStore result = ConfigField_FromText(config, index, text);
    const CONFIGFIELD& f = ConfigField(index);
    if (result == ConfigStore::Cut) {
        OutputLog(QStringLiteral("[TAB_Config] %1: %2 longer than %3 bytes, cut to the field")
                      .arg(source, QLatin1String(f.name))
                      .arg(f.size));
    } else if (result == ConfigStore::NotNumber) {
        // On NotNumber the row's DEFAULT is tried, e.g. sn_feature "abc" falls back to "0". If
        // that also fails, or index is beyond the layout, empty text is stored, which
        // ParseConfigInt reads as 0. The guard keeps an index past CONFIGLAYOUT from being read.
        const QString def = index < CONFIGLAYOUT.size() ? CONFIGLAYOUT[index].DEFAULT : QString();
        if (ConfigField_FromText(config, index, def) != ConfigStore::Stored)
            ConfigField_FromText(config, index, QString());
        OutputLog(QStringLiteral("[TAB_Config] %1: %2 value \"%3\" is not a number, default \"%4\" used")
                      .arg(source, QLatin1String(f.name), text, def));
    }
    return result;
}

// Splits limit on ';' into label:value entries. A label with '~' is a range:
// "Default:0;50~120:50~120" gives Default with 0, then 71 entries labelled 50 to 120. The value's
// start c shifts the run, so "1~3:10~" gives 1 with 10, 2 with 11 and 3 with 12.
QVector<LimitOption> ParseComboLimit(const QString& limit, bool textField)
{
    QVector<LimitOption> options;
    const QStringList entries = limit.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        const QString label = colon < 0 ? entry : entry.left(colon);
        const QString value = colon < 0 ? QString() : entry.mid(colon + 1);
        if (label.contains(QLatin1Char('~'))) {
            bool okA = false, okB = false, okC = false;
            const int a = label.section(QLatin1Char('~'), 0, 0).toInt(&okA);
            const int b = label.section(QLatin1Char('~'), 1, 1).toInt(&okB);
            const int c = value.section(QLatin1Char('~'), 0, 0).toInt(&okC);
            // A range of more entries than a list can show, or whose values leave the integer
            // range, is no range.
            constexpr qint64 MaxRangeEntries = 65536;
            // A range is skipped when a bound or the start value is not a number, when b is below
            // a, when it would have 65,536 entries or more, or when its last value would pass
            // INT_MAX. qint64 arithmetic keeps these checks from overflowing themselves.
            if (!okA || !okB || !okC || b < a || qint64(b) - a >= MaxRangeEntries ||
                qint64(c) + (qint64(b) - a) > std::numeric_limits<int>::max())
                continue;
            for (qint64 n = a; n <= b; ++n) {
                const int v = int(c + (n - a));
                // Range options of a text field carry the number as a string, so the option
                // matches the stored text.
                options.append({QString::number(n), textField ? QVariant(QString::number(v)) : QVariant(v)});
            }
            continue;
        }
        // ':' separates label from value, so '$' stands for ':' inside a label, and inside a text
        // field's value, and is turned back here.
        QString shown = label;
        shown.replace(QLatin1Char('$'), QLatin1Char(':'));
        if (textField) {
            QString v = value;
            v.replace(QLatin1Char('$'), QLatin1Char(':'));
            options.append({shown, v});
        } else {
            bool ok = false;
            // An integer entry whose value is not decimal, or that has no colon at all, is
            // dropped. A text field keeps any value, empty when there is no colon.
            const int v = value.trimmed().toInt(&ok, 10);
            if (ok)
                options.append({shown, v});
        }
    }
    return options;
}

// Splits at the first '#' into presets before it and the edit's pattern after it, e.g.
// "[Auto]:#[0-9]{5}" gives "[Auto]:" and "[0-9]{5}". With no '#' everything is presets and the
// pattern is empty; any later '#' stays in the pattern.
CombEditLimit SplitCombEditLimit(const QString& limit)
{
    const int hash = limit.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return {limit, QString()};
    return {limit.left(hash), limit.mid(hash + 1)};
}

// Each non-empty ';' entry splits at its first ':' into a label and a value, so "[Auto]:" gives
// label "[Auto]" with an empty value. An entry without ':' also gets an empty value. Unlike
// ParseComboLimit, '$' is left as it is.
QVector<QPair<QString, QString>> ParseCombEditPresets(const QString& presets)
{
    QVector<QPair<QString, QString>> list;
    for (const QString& entry : presets.split(QLatin1Char(';'))) {
        if (entry.isEmpty())
            continue;
        const int colon = entry.indexOf(QLatin1Char(':'));
        list.append(colon < 0 ? qMakePair(entry, QString()) : qMakePair(entry.left(colon), entry.mid(colon + 1)));
    }
    return list;
}

// Keeps only label:value entries whose value is a decimal integer, taken as written. For example,
// "No Check:0;CH0:1;CH7:128" gives three pairs ending with 128; entries without ':' or with a
// non-numeric value are dropped.
QVector<QPair<QString, int>> ParseComboChkLimit(const QString& limit)
{
    QVector<QPair<QString, int>> list;
    for (const QString& entry : limit.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        bool ok = false;
        const int v = entry.mid(colon + 1).trimmed().toInt(&ok, 10);
        if (ok)
            list.append({entry.left(colon), v});
    }
    return list;
}

// Splits limit on ':' into pattern, mode and exclude. QStringList::value gives an empty string for
// a missing part, so the empty LIMIT of the built FileList rows yields three empty parts; a fourth
// part or more is ignored.
FileListLimit ParseFileListLimit(const QString& limit)
{
    const QStringList parts = limit.split(QLatin1Char(':'));
    FileListLimit f;
    f.pattern = parts.value(0);
    f.mode = parts.value(1);
    f.exclude = parts.value(2);
    return f;
}
