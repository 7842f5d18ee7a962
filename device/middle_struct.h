// Records, status codes and enumerations of the device side, and the texts that name them.
#pragma once

#include <QString>

#include "device/middleware_abi.h"

// Production state of a run. All but Auto and ToRecovery are single bits, so a configuration can
// hold the set of allowed states as a mask.
struct STATE {
    enum : int32_t {
        Auto = 0,
        DoRDT = 1,
        OpenCard = 2,
        DiskClean = 4,
        SetOEMInfo = 8,
        UpdateFTK = 16,
        QCCheck = 32,
        BinLevel = 64,
        PreTest = 128,
        ToRecovery = 0x7EEE,
    };
};

struct PROJECT {
    enum : int32_t { None = 0, Tamber = 1, TamberPlus1 = 2, TamberPlus2 = 3, Corvin = 4 };
};

// Set of projects an item or rule applies to; names spell Corvin, Plus, Plus-V2, Tamber.
struct SUPPORT {
    enum : int32_t {
        NoSupport = 0,
        xx_xx_xx_TB = 1,
        xx_xx_P2_xx = 2,
        xx_xx_P2_TB = 3,
        xx_P1_xx_xx = 4,
        xx_P1_xx_TB = 5,
        xx_P1_P2_xx = 6,
        xx_P1_P2_TB = 7,
        CV_xx_xx_xx = 8,
        CV_xx_xx_TB = 9,
        CV_xx_P2_xx = 10,
        CV_xx_P2_TB = 11,
        CV_P1_xx_xx = 12,
        CV_P1_xx_TB = 13,
        CV_P1_P2_xx = 14,
        All = 0xFFFF,
    };
};

struct USER {
    enum : int32_t { Operator = 1, Engineer = 11, Administrator = 111 };
};

struct NAND_MAJORID {
    enum : int32_t {
        MICRON = 0x2C,
        SANDISK = 0x45,
        INTEL = 0x89,
        TOSHIBA = 0x98,
        YMTC = 0x9B,
        HYNIX = 0xAD,
        SAMSUNG = 0xEC,
    };
};

struct NAND_MINORID {
    enum : int32_t {
        Micron_B17A = 0x2C01,
        Micron_B27A = 0x2C02,
        Micron_B27B = 0x2C03,
        Micron_B47R = 0x2C04,
        Sandisk_BiCS4 = 0x4501,
        Sandisk_BiCS45 = 0x4502,
        Sandisk_BiCS3 = 0x4503,
        Intel_B17A = 0x8901,
        TSB_BiCS3 = 0x9801,
        TSB_BiCS4 = 0x9802,
        TSB_BiCS4_800 = 0x9802,  // same value as TSB_BiCS4
        YMTC_X1_9050 = 0x9B01,
        YMTC_X2_9060 = 0x9B02,
        Hynix_3DV6 = 0xAD01,
    };
};

struct SN_FEATURE {
    enum : int32_t { INCREASE_DEC = 0, INCREASE_HEX = 1, NO_INCREASE = 2, KEEP_ORIGINAL = 3, RANDOM = 4 };
};

struct OUI_EXTID {
    enum : int32_t { SN_ID = 0, SN_FORCE_HEX = 1, SN_RANDOM = 2 };
};

struct PISD_MSID_LOCATION {
    enum : int32_t { DISABLE = 0, OTP = 1, MR = 2 };
};

struct MPREPORT {
    enum : int32_t { NO_OUTPUT = 0, INI_1Drv_Format01 = 1, TXT_1Drv_Format05 = 5, TXT_nDrv_Format10 = 10 };
};

// Program-side identification of a NAND from its 6 ID bytes (never passed to the library).
struct NANDINFO {
    int MajorID = 0;
    int MinorID = 0;
    QString Name;
};

// ---- texts of codes and enumerations ----

// "0x%04X" of a status: at least four upper-case hex digits.
QString StatusHex(int32_t code);
// Text of a status code from ErrCodeList.ini; "ErrorCode" when there is none.
QString GetErrorCodeString(int32_t code);
// Firmware-base title of a disk ("Recovery Disk", "FTK Disk", ...).
QString GetFWBaseString(const DISKINFO& disk);
// A standard NVMe disk, as the NVMe device library reports every disk it finds (the simulated
// bench reports its disks as the maker's kinds): it has none of the maker's records, so the views
// show "-" where those would be.
bool IsStandardDisk(const DISKINFO& disk);
// A disk the system uses (its root or a mounted file system), which the device library lists but
// never writes to; its reason is in VolumeName.
bool IsSystemDisk(const DISKINFO& disk);
// State name of a STATE value; empty when it has none.
QString GetTheadStateString(int state);
int SocID_To_ProjectCode(int socId);
int ProjectCode_To_SocID(int project);
// True when the SUPPORT mask has the project's bit.
bool FnSupport(int mask, int project);
// Name of a grown-defect kind without "GRWN_DEF_TYPE_"; "OTHR_UNKN" for unknown values.
QString GrownDefectTypeName(int type);
