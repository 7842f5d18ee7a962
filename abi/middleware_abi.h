// The binary interface of the device library (Resource/libmiddleware.so).
//
// This is the one header that the station and the simulated library share. Every record is laid
// out byte for byte as the library expects it (little-endian, natural alignment, 8 for 64-bit
// fields); every function returns int32_t; texts are NUL-terminated UTF-16LE (char16_t, never
// wchar_t, which is 32-bit on Linux); records are passed by pointer and owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Status codes and the enumerations that cross the library boundary.
// Each is a struct of named integer constants, so code reads MPSTATUS::RUNNING.
// ---------------------------------------------------------------------------------------------

struct MPSTATUS {
    enum : int32_t {
        SUCCESS = 0,
        WRONG_NAND_IO = 1,
        WRONG_PROGRAMMER = 2,
        WRONG_DIE = 3,
        FLASHID_NOT_SAME = 4,
        DIFFERENT_CE = 5,
        LOST_NAND_AT_CH0 = 6,
        NAND_DETECT_ERROR = 7,
        NAND_DLL_NO_WINDOW = 8,
        SO_MANY_DEFECTS = 12,
        RDT_PARAMETER_ERROR = 13,
        SET_RDT_FAIL = 14,
        DDR_TRAINING_FAIL = 15,
        DDR_CYCLE_CHECK_ERROR = 16,
        USB_RELINK_FAIL = 17,
        MID_GETMPINFO = 24,
        MID_GETEVENTLOG = 25,
        OPERATION_TIMEOUT = 35,
        LOST_NAND_CHANNEL = 38,
        SRAM_DETECT_ERROR = 40,
        MPIFNO_STRUCT_ERROR = 41,
        DDR_TRAINING_TEST_FAIL = 42,
        DDR_DETECT_TYPE_FAIL = 43,
        DDR_DETECT_SIZE_FAIL = 44,
        NO_FOUND_NAND = 45,
        WRONG_PARAMETER_PAGE = 46,
        LOAD_PROGRAMMER_CONFIG_FAIL = 47,
        CHANNEL_CHECK_FAIL = 48,
        FTK_ERR_NO_ENOUGH_BLOCK_FOR_SRB = 0x1201,
        FTK_ERR_SRB_VERIFY_FAIL = 0x1202,
        FTK_ERR_LOAD_MP_BLOCK_FAIL = 0x1203,
        FTK_ERR_RE_TRAIN_DDR_FAIL = 0x1204,
        RDT_ERR_OVER_TEMPERATURE = 0x1501,
        MID_OPEN = 0x3001,
        MID_CMDTYPE_ERR = 0x3002,
        MID_DOWNLOAD = 0x3003,
        MID_COMMIT = 0x3004,
        MID_GETFWCONFIG = 0x3005,
        MID_SETFWCONFIG = 0x3006,
        MID_CREATE_PARTITION = 0x3007,
        MID_FTLVIRGIN = 0x3008,
        MID_SMARTCLEAN = 0x3009,
        MID_TORECOVERYMODE = 0x300A,
        MID_SECURE_ERASE = 0x300B,
        MID_SMART = 0x300C,
        MID_DISKLOST = 0x300D,
        MID_IDENTIFY = 0x300E,
        MID_GETGROWNDEFECT = 0x300F,
        MID_CHECKRDTRESULTFAIL = 0x3010,
        MID_BRANDNEW = 0x3011,
        MID_DISK_IN_USE = 0x3012,        // the system uses the disk: the library does not write to it
        FW_FILE_LOST = 0x4001,
        DISKSIZE_NOTMATCH = 0x4002,
        FWVERSION_NOTMATCH = 0x4003,
        QC_CHECK_ERR = 0x4004,
        CONFIG_OVERNANDSIZE = 0x4005,
        MODULE_NO_MATCH = 0x4412,
        NOT_SUPPORT_SNDK = 0x4460,
        NOT_SUPPORT_TSB = 0x4463,
        NOT_SUPPORT_NAND = 0x4464,
        NO_FOUND_ONFI_REVISION = 0x4465,
        CHECK_YMTC_ADD_WHITELIST = 0x4466,
        DU_SIZE_ERROR = 0x4467,
        FINST_ID_NOT_MATCH = 0x4468,
        NOT_SUPPORT_BICSX_TSB = 0x4469,
        NO_FOUND_SPEED_GRADE = 0x446A,
        NOT_SUPPORT_META_BUFFER = 0x446B,
        UD_NAND_DETECT_ERROR = 0x44A0,
        UD_ECCU_DU_INIT_ERROR = 0x44A1,
        EXT3RDCMD_ERR = 0xEE01,
        STATE_ERR = 0xEE02,
        BADBLOCK_OVER_TH = 0xEE03,
        RUNNING = 0xF000,
        NO_ITEM = 0xF001,
    };
};

// Firmware a disk runs (DISKINFO::fw_base).
struct FWBASE {
    enum : int32_t { ROM = 0, PROGRAMMER = 1, RDT = 2, FTK = 3 };
};

// Command path to a disk (DISKINFO::iCmdType).
struct CMDTYPE {
    enum : int32_t { USB_ASM = 0, USB_JMI = 1, NVM = 2, ERR = 255 };
};

// Port mapping mode of a scan.
struct FIXPORT {
    enum : int32_t { AUTOMAP = 0, USERMAP = 1, SCANALL = 2 };
};

// Kind of disk as the library reports it and expects it back (DISKINFO::ArventixDisk).
struct ARVENTIXDISK {
    enum : int32_t {
        DRV_NOT_ARVENTI_XDISK = 0,
        DRV_ROM_DISK = 1,
        DRV_MPINFO_DISK = 2,
        DRV_FWCFG_DISK = 3,
    };
};

// Kind of power action of MID_PowerCtrl.
struct POWER_CTRL {
    enum : int32_t { POWER_OFFON = 0, POWER_RELINK = 1 };
};

// Kind of a grown defect (MPGROWNDEFECT::iType).
struct GRWN_DEF {
    enum : int32_t {
        GRWN_DEF_TYPE_ERASE = 0,
        GRWN_DEF_TYPE_ERASE_SLC = 1,
        GRWN_DEF_TYPE_ERASE_XLC = 2,
        GRWN_DEF_TYPE_PROG = 16,
        GRWN_DEF_TYPE_PROG_SLC = 17,
        GRWN_DEF_TYPE_PROG_XLC = 18,
        GRWN_DEF_TYPE_READ = 32,
        GRWN_DEF_TYPE_READ_GC = 33,
        GRWN_DEF_TYPE_READ_SLC = 34,
        GRWN_DEF_TYPE_READ_XLC = 35,
        GRWN_DEF_TYPE_READ_GC_SLC = 36,
        GRWN_DEF_TYPE_READ_GC_XLC = 37,
        GRWN_DEF_TYPE_OTHR = 240,
        GRWN_DEF_TYPE_OTHR_MANUL = 241,
        GRWN_DEF_TYPE_OTHR_UNKN = 242,
    };
};

// Controller IDs (DISKINFO::SocID, PRODUCTIONCONFIG::SocID).
constexpr int32_t SOCID_TAMBER = 0x7110;       // QV7110
constexpr int32_t SOCID_TAMBER_PLUS = 0x7120;  // QV7120, Tamber Plus and Tamber Plus-V2
constexpr int32_t SOCID_CORVIN = 0x7130;       // QV7130

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

// Mass-production information of a disk (4640 bytes, alignment 8).
struct MIDMPINFO {
    uint8_t signature;               // 0x5A in a valid record
    uint8_t aging_loop_init;         // RDT TLC loop count
    uint8_t aging_ecc_threshold;     // RDT TLC ECC threshold
    uint8_t pad0;
    uint16_t disk_sizeTH;            // suggested disk size, written by the plan check
    uint16_t overall_BadTH;          // bad-block threshold, written by the plan check
    uint16_t overall_maxBad;
    uint16_t overall_DieBad[8][8][4];  // [channel][CE][LUN]
    uint16_t overall_PlnBad[8][8][4];
    uint16_t factory_DieBad[8][8][4];
    uint16_t factory_PlnBad[8][8][4];
    uint8_t pad1[2];
    uint32_t aging_time;             // RDT run time, seconds
    uint16_t maxdefectsperdie;       // RDT overall fail threshold
    uint16_t rddfcnt;
    uint16_t pdtrsize;
    uint16_t tldfcnt;                // total defect count (bin levels)
    uint16_t spbcnts;                // super blocks
    uint16_t pgcnts;                 // pages per block
    uint8_t opencarderrcode;         // error class of the last firmware stage
    uint8_t opencardstage;
    uint8_t aging_err_code;          // error detail within the class
    uint8_t chcnts;
    uint8_t cecnts;
    uint8_t luncnts;
    uint8_t plncnts;
    uint8_t pad2;
    uint32_t fullcap_ssdsize;        // largest disk size the NAND allows
    uint8_t maxCH;                   // physical channels of the flash map
    uint8_t maxCE;                   // physical CEs per channel of the flash map
    uint8_t max_soc_temperature;
    uint8_t max_nand_temperature;
    uint8_t flags;                   // RDT progress; 3 = finished
    uint8_t RDTstages;
    uint16_t loopec[20];             // defects per RDT loop, SLC loops first
    uint16_t loopefc[20];            // erase failures per loop
    uint16_t looppfc[20];            // program failures per loop
    uint16_t looprfc[20];            // read failures per loop
    uint16_t factorybbc;
    uint16_t srbusedbc;
    uint16_t rdtfoundbc;
    uint16_t maxbblistc;             // usable defect-list entries (at most 16384)
    uint16_t curmaxbblistc;
    // 64 groups of 6 ID bytes; the group of physical channel c and CE e is maxCE * c + e.
    uint8_t nand_devids[64 * 6];
    uint16_t performance_by_ce[64];
    uint16_t nandnffreqin;           // flash interface clock, MHz
    uint16_t cpuclkfreqin;           // controller clock, MHz
    uint16_t nanddllnowind;          // 1 when the NAND DLL found no window
    uint8_t performance_check;
    uint8_t existchmap;
    uint8_t SLCLOOP;
    uint8_t SLCECC;
    uint8_t nand_phy_dll_value[8][8][3];  // [channel][CE] value, minimum, maximum
    uint8_t drvstrengthcurv[8];
    uint8_t ddr_result;              // 0 unfinished, 1 failed, 2 passed
    uint8_t pad3;
    uint16_t ddr_failed_cnt;
    uint8_t pad4[2];
    uint64_t ddr_failed_addr[100];
    uint32_t ddr_exp_data[100];
    uint32_t ddr_act_data[100];
    uint8_t ddrcfg_type;             // 0 DDR4, 1 LPDDR4
    uint8_t ddrcfg_vendor;
    uint8_t ddrcfg_training_done;
    uint8_t ddrcfg_bkup_fwconfig_done;
    uint8_t ddrcfg_ecc;
    uint8_t ddrcfg_speed;
    uint8_t ddrcfg_cs;
    uint8_t ddrcfg_bank;
    uint8_t ddrcfg_bank_gp;
    uint8_t ddrcfg_row;
    uint8_t ddrcfg_col;
    uint8_t ddrcfg_bus_width;        // width in bits = 4 << code
    uint8_t ddrcfg_size;             // 0..5 = 256..8192
    uint8_t ddr_train_num_byte;      // 1..8 valid
    uint8_t ddr_train_eye_height[9];
    uint8_t pad5;
    uint16_t ddr_train_eye_weight[9];
    uint8_t pad6[6];
};

// One disk as found by a scan (5648 bytes, alignment 8).
struct DISKINFO {
    char16_t PhysicalDrvName[64];    // empty when the port holds no disk
    int32_t iCmdType;
    uint8_t pad0[4];
    uint64_t iPort;                  // port ID the library reports
    uint32_t iDiskSizeGB;
    uint32_t iSectorSize;
    uint64_t MaxLBA;
    char16_t ModelName[64];
    char16_t FWVersion[64];
    char16_t DrvSN[64];
    char16_t VolumeName[64];
    uint32_t iDeviceIndex;
    int8_t bRAWMode;
    int8_t bMasterDisk;
    int8_t ArventixDisk;             // ARVENTIXDISK, handed back unchanged
    uint8_t pad1;
    uint32_t pci_vid;
    uint32_t pci_ssvid;
    uint32_t SocID;
    int8_t fw_base;                  // FWBASE
    uint8_t nand_devids[16];         // the first 6 identify the NAND
    uint8_t pad2;
    char16_t origin_fw_name[64];
    char16_t eui64[64];              // 16 hex digits; sixteen '0' mean none
    char16_t soc_ver[16];
    uint8_t pad3[2];
    int32_t ddr_type;
    int32_t ddr_size;
    MIDMPINFO MpInfo;
};

constexpr int DISKLIST_ENTRIES = 26;

// The result of a scan (146848 bytes); entries 0 to 7 are ports 0 to 7.
struct DISKLIST {
    DISKINFO DiskInfo[DISKLIST_ENTRIES];
};

// One grown defect, or the geometry of a grown-defect request (40 bytes).
struct MPGROWNDEFECT {
    int32_t iType;        // GRWN_DEF; 0 in a request
    int32_t spbid;
    int32_t origin_spbid; // 65535 in the first entry: the list carries none
    int32_t ch;           // request: chcnts
    int32_t ce;           // request: cecnts
    int32_t lun;          // request: luncnts
    int32_t pln;          // request: plncnts
    int32_t blk;          // request: spbcnts
    int32_t pages;        // request: pgcnts
    int32_t erase;
};

constexpr int MPGROWNDEFECT_MAX = 256;

struct MPGROWNDEFECTLIST {
    int32_t Count;
    MPGROWNDEFECT Item[MPGROWNDEFECT_MAX];
};

// One defect-list entry: two little-endian 16-bit words with bit fields, read through accessors
// so that the layout never depends on how a compiler orders bit fields.
struct DEFECTINFO {
    uint16_t word0;  // pln 0-1, lun 2-3, ce 4-6, ch 7-9, rdtloop 10-15
    uint16_t word1;  // blkno 0-12, dfecttype 13-15

    int pln() const { return word0 & 0x3; }
    int lun() const { return (word0 >> 2) & 0x3; }
    int ce() const { return (word0 >> 4) & 0x7; }
    int ch() const { return (word0 >> 7) & 0x7; }
    int rdtloop() const { return (word0 >> 10) & 0x3F; }
    int blkno() const { return word1 & 0x1FFF; }
    int dfecttype() const { return (word1 >> 13) & 0x7; }

    static DEFECTINFO make(int ch, int ce, int lun, int pln, int rdtloop, int blkno, int type)
    {
        DEFECTINFO d;
        d.word0 = uint16_t((pln & 0x3) | ((lun & 0x3) << 2) | ((ce & 0x7) << 4) | ((ch & 0x7) << 7)
                           | ((rdtloop & 0x3F) << 10));
        d.word1 = uint16_t((blkno & 0x1FFF) | ((type & 0x7) << 13));
        return d;
    }
};

constexpr int DEFECTLIST_ENTRIES = 16384;

struct DEFECTLIST {
    DEFECTINFO dft[DEFECTLIST_ENTRIES];
};

#pragma pack(push, 1)
// NVMe SMART / health information log page with the maker's extension (512 bytes, packed).
// 16-byte counters are two int64 halves, low half first.
struct NVME_HEALTH_INFO_LOG_QVU {
    int8_t CriticalWarning;
    int16_t Temperature;
    int8_t AvailableSpare;
    int8_t AvailableSpareThreshold;
    int8_t PercentageUsed;
    char Reserved0[26];
    int64_t DataUnitRead[2];
    int64_t DataUnitWritten[2];
    int64_t HostReadCommands[2];
    int64_t HostWrittenCommands[2];
    int64_t ControllerBusyTime[2];
    int64_t PowerCycle[2];
    int64_t PowerOnHours[2];
    int64_t UnsafeShutdowns[2];
    int64_t MediaErrors[2];
    int64_t ErrorInfoLogEntryCount[2];
    int32_t WarningCompositeTemperatureTime;
    int32_t CriticalCompositeTemperatureTime;
    int16_t TemperatureSensor1;
    int16_t TemperatureSensor2;
    int16_t TemperatureSensor3;
    int16_t TemperatureSensor4;
    int16_t TemperatureSensor5;
    int16_t TemperatureSensor6;
    int16_t TemperatureSensor7;
    int16_t TemperatureSensor8;
    int32_t ThermalManagementT1TransCount;
    int32_t ThermalManagementT2TransCount;
    int32_t ThermalManagementT1TotalTime;
    int32_t ThermalManagementT2TotalTime;
    // maker's extension
    int16_t defect_cnt;
    int16_t slc_spb_cnt;
    int32_t slc_total_ec_cnt;
    int32_t slc_max_ec_cnt;
    int32_t slc_min_ec_cnt;
    int32_t slc_avg_ec_cnt;
    int32_t total_ec_cnt;
    int32_t max_ec_cnt;
    int32_t min_ec_cnt;
    int32_t avg_ec_cnt;
    int32_t mrd_rr_good_cnt;
    int32_t ard_rr_good_cnt;
    int32_t preset_cnt;
    int32_t nvme_reset_cnt;
    int32_t low_pwr_cnt;
    int32_t wa;
    int32_t ps3_entry_cnt;
    char Reserved2[216];
};
#pragma pack(pop)

// The production configuration record (2072 bytes). Field i is row i of the configuration item
// table; text fields are ASCII, NUL-terminated unless they fill the field.
struct PRODUCTIONCONFIG {
    int32_t SocID;
    int32_t ProjectCode;
    char fw_folder[64];
    char model_name[64];
    char fw_reversion[64];
    int32_t sn_feature;
    char sn_begin[64];
    char sn_end[64];
    char sn_mask[64];
    int32_t sn_autokeep;
    char barcode_mask[64];
    int32_t barcode_control;
    char pci_vid[64];
    char pci_ssvid[64];
    char pci_did[64];
    char pci_ssdid[64];
    int32_t disk_size;
    char work_order[64];
    char ieee[64];
    int32_t iouiext;
    char gen_eui64[64];
    int32_t psid_msid_location;
    char psid[64];
    char msid[64];
    char programmer_file[128];
    char rdt_fw_file[128];
    char ftk_fw_file[128];
    int32_t securitymode;
    int32_t nand_work_mode;
    int32_t disable_hmb;
    int32_t cpu_clock;
    int32_t ddr_clock;
    int32_t flash_clock;
    int32_t apsta_disable;
    int32_t pcie_l1_disable;
    int32_t L12_disable;
    int32_t pmu_support;
    int32_t ps34_disable;
    int32_t slc_ep_extend;
    int32_t native_ep_extend;
    int32_t dslc_switch_ep_thr;
    int32_t led_inverted;
    int32_t ftk_op;                  // tenths of a percent
    int32_t uartlog;
    int32_t int_func_flag;           // stored in files under the key "int func_flag"
    int32_t pcie_patch_en;
    int32_t wp_gpio_id;
    int32_t wp_gpio_high;
    int32_t temperature_sensor;
    int32_t smart_max_temp;
    int32_t tmt_0;
    int32_t tmt_1;
    int32_t tmt_2;
    int32_t ts_warning;
    int32_t ts_critical;
    int32_t rdt_tcl_loop;
    int32_t rdt_tcl_ecc_th;
    int32_t rdt_scl_loop;
    int32_t rdt_scl_ecc_th;
    int32_t rdt_temp_th;
    int32_t rdt_fail_block_th;
    int32_t rdt_led_source;
    int32_t rdt_led_rdt_pass;
    int32_t rdt_led_rdt_fail;
    int32_t rdt_led_rdt_running;
    int32_t ch_exist_bmp;
    int32_t enable_performance_check;
    int32_t nand_id_checkmethod;
    int32_t nand_1st_channel;
    int32_t dll_window_th;
    int32_t storage_module;
    int32_t ddr_test_loop;
    char ddr_test_pattern1[64];
    char ddr_test_pattern2[64];
    int32_t rdt_special_debug;
    int32_t check_rdt_result;
    int32_t usb_power_reset;
    int32_t create_partition;
    char partition_label[16];
    int32_t op_fix_production;
    int32_t op_support_killfw;
    int32_t autosave_mp_report;
    int32_t autosave_rdt_result;
    int32_t autosave_dbg_log;
    char log_folder[64];
    char log_mpfilename[64];
    int32_t fwcommit_extradelay;
    int32_t show_verdor_smart;
    char titlebar_string[64];
    int32_t display_font_size;
    char exec_3rd_app[64];
    int32_t lbb_mask;
};

// ---------------------------------------------------------------------------------------------
// Layout checks: sizes and the offsets other code and the library rely on.
// ---------------------------------------------------------------------------------------------

static_assert(sizeof(char16_t) == 2, "UTF-16 units are 2 bytes");

static_assert(sizeof(MIDMPINFO) == 4640 && alignof(MIDMPINFO) == 8, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, disk_sizeTH) == 4, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, overall_maxBad) == 8, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, overall_DieBad) == 10, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, overall_PlnBad) == 522, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, factory_DieBad) == 1034, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, factory_PlnBad) == 1546, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, aging_time) == 2060, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, maxdefectsperdie) == 2064, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, tldfcnt) == 2070, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, spbcnts) == 2072, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, opencarderrcode) == 2076, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, aging_err_code) == 2078, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, chcnts) == 2079, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, plncnts) == 2082, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, fullcap_ssdsize) == 2084, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, maxCH) == 2088, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, flags) == 2092, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, loopec) == 2094, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, loopefc) == 2134, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, looppfc) == 2174, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, looprfc) == 2214, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, factorybbc) == 2254, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, maxbblistc) == 2260, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, nand_devids) == 2264, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, performance_by_ce) == 2648, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, nandnffreqin) == 2776, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, nanddllnowind) == 2780, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, SLCLOOP) == 2784, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, nand_phy_dll_value) == 2786, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, drvstrengthcurv) == 2978, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddr_result) == 2986, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddr_failed_cnt) == 2988, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddr_failed_addr) == 2992, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddr_exp_data) == 3792, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddr_act_data) == 4192, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddrcfg_type) == 4592, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddrcfg_size) == 4604, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddr_train_num_byte) == 4605, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddr_train_eye_height) == 4606, "MIDMPINFO layout");
static_assert(offsetof(MIDMPINFO, ddr_train_eye_weight) == 4616, "MIDMPINFO layout");

static_assert(sizeof(DISKINFO) == 5648 && alignof(DISKINFO) == 8, "DISKINFO layout");
static_assert(offsetof(DISKINFO, iCmdType) == 128, "DISKINFO layout");
static_assert(offsetof(DISKINFO, iPort) == 136, "DISKINFO layout");
static_assert(offsetof(DISKINFO, iDiskSizeGB) == 144, "DISKINFO layout");
static_assert(offsetof(DISKINFO, MaxLBA) == 152, "DISKINFO layout");
static_assert(offsetof(DISKINFO, ModelName) == 160, "DISKINFO layout");
static_assert(offsetof(DISKINFO, FWVersion) == 288, "DISKINFO layout");
static_assert(offsetof(DISKINFO, DrvSN) == 416, "DISKINFO layout");
static_assert(offsetof(DISKINFO, VolumeName) == 544, "DISKINFO layout");
static_assert(offsetof(DISKINFO, iDeviceIndex) == 672, "DISKINFO layout");
static_assert(offsetof(DISKINFO, ArventixDisk) == 678, "DISKINFO layout");
static_assert(offsetof(DISKINFO, pci_vid) == 680, "DISKINFO layout");
static_assert(offsetof(DISKINFO, SocID) == 688, "DISKINFO layout");
static_assert(offsetof(DISKINFO, fw_base) == 692, "DISKINFO layout");
static_assert(offsetof(DISKINFO, nand_devids) == 693, "DISKINFO layout");
static_assert(offsetof(DISKINFO, origin_fw_name) == 710, "DISKINFO layout");
static_assert(offsetof(DISKINFO, eui64) == 838, "DISKINFO layout");
static_assert(offsetof(DISKINFO, soc_ver) == 966, "DISKINFO layout");
static_assert(offsetof(DISKINFO, ddr_type) == 1000, "DISKINFO layout");
static_assert(offsetof(DISKINFO, MpInfo) == 1008, "DISKINFO layout");

static_assert(sizeof(DISKLIST) == 146848, "DISKLIST layout");
static_assert(sizeof(MPGROWNDEFECT) == 40, "MPGROWNDEFECT layout");
static_assert(sizeof(MPGROWNDEFECTLIST) == 10244 && offsetof(MPGROWNDEFECTLIST, Item) == 4,
              "MPGROWNDEFECTLIST layout");
static_assert(sizeof(DEFECTINFO) == 4 && alignof(DEFECTINFO) == 2, "DEFECTINFO layout");
static_assert(sizeof(DEFECTLIST) == 65536, "DEFECTLIST layout");

static_assert(sizeof(NVME_HEALTH_INFO_LOG_QVU) == 512, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, Temperature) == 1, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, DataUnitRead) == 32, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, ErrorInfoLogEntryCount) == 176, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, WarningCompositeTemperatureTime) == 192, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, TemperatureSensor1) == 200, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, TemperatureSensor8) == 214, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, ThermalManagementT1TransCount) == 216, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, defect_cnt) == 232, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, slc_total_ec_cnt) == 236, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, ps3_entry_cnt) == 292, "health log layout");
static_assert(offsetof(NVME_HEALTH_INFO_LOG_QVU, Reserved2) == 296, "health log layout");

static_assert(sizeof(PRODUCTIONCONFIG) == 2072, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, fw_folder) == 8, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, model_name) == 72, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, sn_feature) == 200, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, sn_begin) == 204, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, barcode_control) == 464, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, disk_size) == 724, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, gen_eui64) == 860, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, programmer_file) == 1056, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, ftk_fw_file) == 1312, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, securitymode) == 1440, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, ftk_op) == 1500, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, int_func_flag) == 1508, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, rdt_tcl_loop) == 1552, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, ddr_test_pattern1) == 1620, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, rdt_special_debug) == 1748, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, partition_label) == 1764, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, op_fix_production) == 1780, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, log_folder) == 1800, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, log_mpfilename) == 1864, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, fwcommit_extradelay) == 1928, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, titlebar_string) == 1936, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, display_font_size) == 2000, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, exec_3rd_app) == 2004, "PRODUCTIONCONFIG layout");
static_assert(offsetof(PRODUCTIONCONFIG, lbb_mask) == 2068, "PRODUCTIONCONFIG layout");

// ---------------------------------------------------------------------------------------------
// Functions the library exports (C linkage). The station loads them at run time through the
// function-pointer types below; the simulated library defines them.
// ---------------------------------------------------------------------------------------------

#define ZENTROVA_MID_FUNCTIONS(X)                                                                  \
    X(MID_LoadConfigToDLL, (PRODUCTIONCONFIG * config))                                            \
    X(MID_DiskScan_SortPort, (DISKLIST * list, int32_t count, int32_t socId, int32_t fixPort))     \
    X(MID_UpdateFW, (int32_t port, const char16_t* name, const char16_t* imagePath,                \
                     int32_t commitMode, int32_t powerOffOnSec, int32_t powerOffOn,               \
                     PRODUCTIONCONFIG* config))                                                    \
    X(MID_BrandNew, (int32_t port, const char16_t* name, int32_t kind))                            \
    X(MID_SmartClean, (int32_t port, const char16_t* name))                                        \
    X(MID_CleanGrownDefect, (int32_t port, const char16_t* name, int32_t kind, int32_t mask))      \
    X(MID_ToRecoveryMode, (int32_t port, const char16_t* name, int32_t seconds))                   \
    X(MID_GetDiskInfoByPortID, (int32_t port, DISKINFO * disk, int32_t seconds))                   \
    X(MID_GetDiskInfoByPhysicalDrvName, (int32_t port, const char16_t* name, DISKINFO* disk))      \
    X(MID_CreatePartition, (int32_t port, const char16_t* name))                                   \
    X(MID_DeletePartition, (int32_t port, const char16_t* name))                                   \
    X(MID_GetLogPage_SMART, (int32_t port, const char16_t* name, NVME_HEALTH_INFO_LOG_QVU* log))   \
    X(MID_SetFWconfig, (int32_t port, const char16_t* name, int32_t kind, PRODUCTIONCONFIG* config)) \
    X(MID_GetFWconfig, (int32_t port, const char16_t* name, int32_t kind, PRODUCTIONCONFIG* config)) \
    X(MID_GetMpInfo, (int32_t port, const char16_t* name, int32_t project, MIDMPINFO* mpinfo,      \
                      DEFECTLIST* defects))                                                        \
    X(MID_SaveMpInfoRAW, (int32_t port, const char16_t* name, int32_t project,                     \
                          const char16_t* filePath))                                               \
    X(MID_GetGrownDefect, (int32_t port, const char16_t* name, MPGROWNDEFECT* request,             \
                           MPGROWNDEFECTLIST* list))                                               \
    X(MID_MemoryClean, (void* record, int32_t size))                                               \
    X(MID_PowerCtrl, (int32_t port, const char16_t* name, int32_t kind))                           \
    X(MID_PowerKeep, (int32_t port, const char16_t* name))                                         \
    X(MID_GetBadBlockTH, (int32_t diskSize, int32_t overProvisioning, MIDMPINFO* mpinfo,           \
                          int32_t reservedBlocks))                                                 \
    X(MID_GetMaxDiskSize, (int32_t overProvisioning, MIDMPINFO* mpinfo, int32_t reservedBlocks))   \
    X(MID_TraceEnable, ())                                                                         \
    X(MID_DebugMPinfoHex, (const char16_t* filePath))

#define ZENTROVA_MID_TYPEDEF(name, args) typedef int32_t(*name##_fn) args;
ZENTROVA_MID_FUNCTIONS(ZENTROVA_MID_TYPEDEF)
#undef ZENTROVA_MID_TYPEDEF

#ifdef ZENTROVA_MIDDLEWARE_EXPORTS
#define ZENTROVA_MID_DECLARE(name, args) extern "C" __attribute__((visibility("default"))) int32_t name args;
ZENTROVA_MID_FUNCTIONS(ZENTROVA_MID_DECLARE)
#undef ZENTROVA_MID_DECLARE
#endif

// The file name of the library inside the Resource folder.
#define ZENTROVA_MIDDLEWARE_FILE "libmiddleware.so"
