// Status codes, their texts from ErrCodeList.ini, and the names of enumerations.
#include <QDir>

#include "device/middle_struct.h"
#include "test_support.h"

namespace {

// The helper writes Resource/ErrCodeList.ini in the station folder, the place ResourceFile looks
// when no other base is set.
class StatusTest : public StationFolder {
protected:
    void writeErrCodeList(const QByteArray& text)
    {
        QDir(dir.path()).mkpath(QStringLiteral("Resource"));
        writeBytes(path(QStringLiteral("Resource/ErrCodeList.ini")), text);
    }
};

TEST_F(StatusTest, CodesAreShownWithFourOrMoreUpperCaseDigits)
{
    // StatusHex writes "0x" and upper-case hex padded to at least four digits. A fifth digit, as
    // in 0x12345, is kept.
    EXPECT_EQ(str(StatusHex(0)), "0x0000");
    EXPECT_EQ(str(StatusHex(MPSTATUS::SO_MANY_DEFECTS)), "0x000C");
    EXPECT_EQ(str(StatusHex(MPSTATUS::MID_TORECOVERYMODE)), "0x300A");
    EXPECT_EQ(str(StatusHex(0x12345)), "0x12345");
}

TEST_F(StatusTest, ErrorTextsComeFromTheResourceFile)
{
    // With no resource file, every code reads as "ErrorCode".
    EXPECT_EQ(str(GetErrorCodeString(MPSTATUS::CONFIG_OVERNANDSIZE)), "ErrorCode");  // no file
    // Keys are matched as numbers, whatever the case of "0x" and of the hex digits. The decimal
    // 12305 is 0x3011, and "0x000c" serves SO_MANY_DEFECTS.
    writeErrCodeList("[ErrorCodeString]\r\n0X4005 = Size over NAND\r\n0x3011 = Clean failed\r\n0x000c = Defects\r\n");
    EXPECT_EQ(str(GetErrorCodeString(0x4005)), "Size over NAND");
    EXPECT_EQ(str(GetErrorCodeString(12305)), "Clean failed");
    EXPECT_EQ(str(GetErrorCodeString(MPSTATUS::SO_MANY_DEFECTS)), "Defects");
    // A code with no entry also gives "ErrorCode".
    EXPECT_EQ(str(GetErrorCodeString(MPSTATUS::NO_ITEM)), "ErrorCode");
    // A key listed twice makes that code read as missing, rather than giving either the first or
    // the last text.
    writeErrCodeList("[ErrorCodeString]\r\n0x4005 = a\r\n0x4005 = b\r\n");
    EXPECT_EQ(str(GetErrorCodeString(0x4005)), "ErrorCode");
}

TEST_F(StatusTest, ShippedListHasATextForEveryCode)
{
    const int codes[] = {
        MPSTATUS::SUCCESS, MPSTATUS::WRONG_NAND_IO, MPSTATUS::WRONG_PROGRAMMER, MPSTATUS::WRONG_DIE,
        MPSTATUS::FLASHID_NOT_SAME, MPSTATUS::DIFFERENT_CE, MPSTATUS::LOST_NAND_AT_CH0, MPSTATUS::NAND_DETECT_ERROR,
        MPSTATUS::NAND_DLL_NO_WINDOW, MPSTATUS::SO_MANY_DEFECTS, MPSTATUS::RDT_PARAMETER_ERROR, MPSTATUS::SET_RDT_FAIL,
        MPSTATUS::DDR_TRAINING_FAIL, MPSTATUS::DDR_CYCLE_CHECK_ERROR, MPSTATUS::USB_RELINK_FAIL, MPSTATUS::MID_GETMPINFO,
        MPSTATUS::MID_GETEVENTLOG, MPSTATUS::OPERATION_TIMEOUT, MPSTATUS::LOST_NAND_CHANNEL,
        MPSTATUS::SRAM_DETECT_ERROR, MPSTATUS::MPIFNO_STRUCT_ERROR, MPSTATUS::DDR_TRAINING_TEST_FAIL,
        MPSTATUS::DDR_DETECT_TYPE_FAIL, MPSTATUS::DDR_DETECT_SIZE_FAIL, MPSTATUS::NO_FOUND_NAND,
        MPSTATUS::WRONG_PARAMETER_PAGE, MPSTATUS::LOAD_PROGRAMMER_CONFIG_FAIL, MPSTATUS::CHANNEL_CHECK_FAIL,
        MPSTATUS::FTK_ERR_NO_ENOUGH_BLOCK_FOR_SRB, MPSTATUS::FTK_ERR_SRB_VERIFY_FAIL,
        MPSTATUS::FTK_ERR_LOAD_MP_BLOCK_FAIL, MPSTATUS::FTK_ERR_RE_TRAIN_DDR_FAIL, MPSTATUS::RDT_ERR_OVER_TEMPERATURE,
        MPSTATUS::MID_OPEN, MPSTATUS::MID_CMDTYPE_ERR, MPSTATUS::MID_DOWNLOAD, MPSTATUS::MID_COMMIT,
        MPSTATUS::MID_GETFWCONFIG, MPSTATUS::MID_SETFWCONFIG, MPSTATUS::MID_CREATE_PARTITION, MPSTATUS::MID_FTLVIRGIN,
        MPSTATUS::MID_SMARTCLEAN, MPSTATUS::MID_TORECOVERYMODE, MPSTATUS::MID_SECURE_ERASE, MPSTATUS::MID_SMART,
        MPSTATUS::MID_DISKLOST, MPSTATUS::MID_IDENTIFY, MPSTATUS::MID_GETGROWNDEFECT,
        MPSTATUS::MID_CHECKRDTRESULTFAIL, MPSTATUS::MID_BRANDNEW, MPSTATUS::MID_DISK_IN_USE, MPSTATUS::FW_FILE_LOST,
        MPSTATUS::DISKSIZE_NOTMATCH, MPSTATUS::FWVERSION_NOTMATCH, MPSTATUS::QC_CHECK_ERR,
        MPSTATUS::CONFIG_OVERNANDSIZE, MPSTATUS::MODULE_NO_MATCH, MPSTATUS::NOT_SUPPORT_SNDK,
        MPSTATUS::NOT_SUPPORT_TSB, MPSTATUS::NOT_SUPPORT_NAND, MPSTATUS::NO_FOUND_ONFI_REVISION,
        MPSTATUS::CHECK_YMTC_ADD_WHITELIST, MPSTATUS::DU_SIZE_ERROR, MPSTATUS::FINST_ID_NOT_MATCH,
        MPSTATUS::NOT_SUPPORT_BICSX_TSB, MPSTATUS::NO_FOUND_SPEED_GRADE, MPSTATUS::NOT_SUPPORT_META_BUFFER,
        MPSTATUS::UD_NAND_DETECT_ERROR, MPSTATUS::UD_ECCU_DU_INIT_ERROR, MPSTATUS::EXT3RDCMD_ERR,
        MPSTATUS::STATE_ERR, MPSTATUS::BADBLOCK_OVER_TH, MPSTATUS::RUNNING, MPSTATUS::NO_ITEM,
    };
    QDir(dir.path()).mkpath(QStringLiteral("Resource"));
    // The shipped list is copied into the test folder, where ResourceFile finds it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROVA_SHIPPED_ERRCODELIST), path(QStringLiteral("Resource/ErrCodeList.ini"))));
    IniItems items;
    ASSERT_TRUE(Ini_ListItem(QStringLiteral("ErrorCodeString"), ResourceFile(QStringLiteral("ErrCodeList.ini")), &items));
    // The item count must equal the number of codes, so the file can hold no entry beyond one per
    // code.
    EXPECT_EQ(items.size(), int(std::size(codes)));  // one text per code, nothing else
    for (int code : codes) {
        const QString text = GetErrorCodeString(code);
        EXPECT_NE(str(text), "ErrorCode") << str(StatusHex(code));
        EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    }
    // These texts must contain the named fields.
    const struct {
        int code;
        std::vector<const char*> fields;
    } filled[] = {
        {MPSTATUS::CONFIG_OVERNANDSIZE, {"_CFG_DISKSIZE", "_NANDSIZE"}},
        {MPSTATUS::BADBLOCK_OVER_TH, {"_OVERALL_BADTH", "_DISKSIZETH", "_CFG_FTKOP"}},
        {MPSTATUS::QC_CHECK_ERR, {"_QCResult"}},
        {MPSTATUS::MODULE_NO_MATCH, {"_CFG_STORAGE_MODULE"}},
    };
    for (const auto& f : filled)
        for (const char* field : f.fields)
            EXPECT_TRUE(GetErrorCodeString(f.code).contains(QLatin1String(field))) << field;
}

TEST(StatusNames, FirmwareBaseTitles)
{
    const struct {
        int base;
        uint32_t sizeGB;
        const char* title;
    } cases[] = {
        {FWBASE::ROM, 512, "OLD Base Disk"}, {FWBASE::ROM, 3, "OLD Base Disk"}, {FWBASE::ROM, 2, "Recovery Disk"},
        {FWBASE::ROM, 0, "Recovery Disk"},   {FWBASE::PROGRAMMER, 512, "Programmer Disk"},
        {FWBASE::RDT, 0, "RDT Disk"},        {FWBASE::FTK, 512, "FTK Disk"},
        {4, 0, ""},                          {-1, 512, ""},
    };
    // A ROM disk of 3 or 512 GB is titled "OLD Base Disk", and one of 2 or 0 GB "Recovery Disk".
    // The other bases ignore the size. Bases 4 and -1 give an empty title.
    for (const auto& c : cases) {
        DISKINFO disk{};
        // Storing through int8_t keeps -1 as a negative base.
        disk.fw_base = int8_t(c.base);
        disk.iDiskSizeGB = c.sizeGB;
        EXPECT_EQ(str(GetFWBaseString(disk)), c.title) << c.base << " " << c.sizeGB;
    }
}

TEST(StatusNames, StateNames)
{
    const struct {
        int state;
        const char* name;
    } cases[] = {
        {STATE::Auto, ""},          {STATE::DoRDT, "FT1-Do RDT"},         {STATE::OpenCard, "FT2-FTK Open Card"},
        {STATE::DiskClean, "FT3-Disk Clean"}, {STATE::SetOEMInfo, "Set OEM Info"}, {STATE::UpdateFTK, "Update FTK"},
        {STATE::QCCheck, "QC Check"}, {STATE::BinLevel, ""},             {STATE::PreTest, "PreTest"},
        {STATE::ToRecovery, "To Recovery Mode"}, {3, ""},                {256, ""},
    };
    // Auto and BinLevel have empty names, the same as the unknown values 3 and 256.
    for (const auto& c : cases)
        EXPECT_EQ(str(GetTheadStateString(c.state)), c.name) << c.state;
}

TEST(StatusNames, ProjectsAndControllers)
{
    // An unknown SoC id maps to project 0, and project 0 maps to SoC 0.
    EXPECT_EQ(SocID_To_ProjectCode(0x7110), PROJECT::Tamber);
    EXPECT_EQ(SocID_To_ProjectCode(0x7120), PROJECT::TamberPlus1);
    EXPECT_EQ(SocID_To_ProjectCode(0x7130), PROJECT::Corvin);
    EXPECT_EQ(SocID_To_ProjectCode(0x7140), 0);
    EXPECT_EQ(ProjectCode_To_SocID(PROJECT::Tamber), 0x7110);
    EXPECT_EQ(ProjectCode_To_SocID(PROJECT::TamberPlus1), 0x7120);
    EXPECT_EQ(ProjectCode_To_SocID(PROJECT::TamberPlus2), 0x7120);
    EXPECT_EQ(ProjectCode_To_SocID(PROJECT::Corvin), 0x7130);
    EXPECT_EQ(ProjectCode_To_SocID(0), 0);
    // TamberPlus1 and TamberPlus2 share SoC 0x7120. A round trip from TamberPlus2 therefore comes
    // back as TamberPlus1.
    EXPECT_EQ(SocID_To_ProjectCode(ProjectCode_To_SocID(PROJECT::TamberPlus2)), PROJECT::TamberPlus1);
}

TEST(StatusNames, SupportMasks)
{
    EXPECT_FALSE(FnSupport(SUPPORT::CV_xx_P2_TB, PROJECT::TamberPlus1));
    EXPECT_TRUE(FnSupport(SUPPORT::xx_P1_P2_xx, PROJECT::TamberPlus2));
    EXPECT_TRUE(FnSupport(SUPPORT::CV_xx_xx_xx, PROJECT::Corvin));
    EXPECT_TRUE(FnSupport(SUPPORT::xx_xx_xx_TB, PROJECT::Tamber));
    EXPECT_FALSE(FnSupport(SUPPORT::xx_xx_xx_TB, PROJECT::Corvin));
    // Project 0 is never supported, whatever the mask, even SUPPORT::All. Project 5 is not covered
    // by All either.
    for (int mask : {int(SUPPORT::All), int(SUPPORT::CV_P1_P2_xx), 1, 0})
        EXPECT_FALSE(FnSupport(mask, 0)) << mask;
    EXPECT_FALSE(FnSupport(SUPPORT::All, 5));
}

TEST(StatusNames, GrownDefectKinds)
{
    EXPECT_EQ(str(GrownDefectTypeName(GRWN_DEF::GRWN_DEF_TYPE_ERASE)), "ERASE");
    EXPECT_EQ(str(GrownDefectTypeName(GRWN_DEF::GRWN_DEF_TYPE_READ_GC_XLC)), "READ_GC_XLC");
    EXPECT_EQ(str(GrownDefectTypeName(GRWN_DEF::GRWN_DEF_TYPE_OTHR_MANUL)), "OTHR_MANUL");
    EXPECT_EQ(str(GrownDefectTypeName(GRWN_DEF::GRWN_DEF_TYPE_OTHR_UNKN)), "OTHR_UNKN");
    // A value with no name of its own, such as 3, is shown as "OTHR_UNKN".
    EXPECT_EQ(str(GrownDefectTypeName(3)), "OTHR_UNKN");
}

}  // namespace
