// The service workers (recovery, disk clean, OEM information, FTK update) against the simulated
// library with no window: one disk, one bench fault per case; each case states the code and note
// the port ends with and a log line it leaves.
#include <gtest/gtest.h>

#include "production/service_workers.h"
#include "util/utf16.h"
#include "worker_fixture.h"

namespace {

using Body = void (*)(PortRunContext&);

// One row of the failure table: the worker to run, the disk and configuration it runs against, and
// what the port must end with; the instantiation names each generated test after `name`.
struct ServiceCase {
    const char* name;
    Body worker;
    const char* disk;    // extra keys of the bench's one disk
    const char* config;  // "key=value;..." over the demonstration configuration
    // The status the port must end with, compared both with the channel's code and with the value
    // the worker reports back through `reported`.
    int code;
    // An empty string is still checked, so "" demands an empty note, unlike nullptr.
    const char* note;    // nullptr: not checked
    const char* log;     // a line the debug log must hold
};

// Each worker is kept as a plain function pointer, so StateOf can tell them apart by address and a
// case needs to name only its worker.
const Body Recovery = Thread_ToRecoveryModeProcess;
const Body Clean = Thread_DiskCleanProcess;
const Body Oem = Thread_SetOEMInfoProcess;
const Body Ftk = Thread_UpdateFTKProcess;

// The note the recovery cases end with when the disk does not come back after the command, though
// their code stays SUCCESS.
const char* const MustPowerReset = "Must Power Reset Disk to back ROM Code.";

// Picks the state the bench runs a worker in by comparing its address with the three named bodies;
// any other body, Recovery included, falls through to ToRecovery.
int StateOf(Body body)
{
    if (body == Clean)
        return STATE::DiskClean;
    if (body == Oem)
        return STATE::SetOEMInfo;
    if (body == Ftk)
        return STATE::UpdateFTK;
    return STATE::ToRecovery;
}

// Fixture for one worker run on the bench: `channel` collects the port's code, result and
// published updates; `reported` starts at -1, so a worker that never reports a code fails the
// equality with any case's code.
class ServiceRun : public WorkerFixture::Bench {
protected:
    PortChannel channel;
    int reported = -1;

    // Hands the disk's extra keys and the configuration overrides to the bench, with the state
    // derived from the worker by StateOf.
    void run(Body body, const QString& disk, const QString& config)
    {
        runWorker(disk, QString(), StateOf(body), config, body, channel, &reported);
    }
    // The texts the worker published of one kind, in order.
    QStringList published(PortChannel::Kind kind)
    {
        // takeUpdates drains the channel, so a second call in the same run returns only updates
        // published after the first; filtering by kind keeps their order.
        QStringList texts;
        for (const PortChannel::Update& u : channel.takeUpdates())
            if (u.kind == kind)
                texts << u.text;
        return texts;
    }
};

// Joins the fixture with the table's parameter so each ServiceCase row runs in a fresh ServiceRun.
class ServiceTable : public ServiceRun, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceTable, EndsWithCodeNoteAndLogLine)
{
    const ServiceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(run(c.worker, QString::fromLatin1(c.disk), QString::fromLatin1(c.config)));
    // On a mismatch both codes are printed in hex, the form the log lines use.
    EXPECT_EQ(channel.code(), c.code) << qPrintable(StatusHex(channel.code())) << " expected " << qPrintable(StatusHex(c.code));
    EXPECT_EQ(reported, c.code);
    if (c.note) {
        EXPECT_EQ(channel.result().note.toStdString(), std::string(c.note));
    }
    // Every case, failing ones included, must log its own line and the worker's "[0] Thread End".
    const QString log = logText();
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.log))) << "missing log line: " << c.log;
    EXPECT_TRUE(log.contains(QStringLiteral("[0] Thread End")));
}

// The extra key that makes the bench's disk FTK-based; rows that also add faults repeat the key in
// their own JSON text.
const char* const FtkDisk = "\"fw_base\": \"FTK\"";

// Recovery, clean, OEM and FTK cases each inject one fault on the disk or in the configuration;
// faults marked "once" let a later repeat of the same command pass.
INSTANTIATE_TEST_SUITE_P(
    Failures, ServiceTable,
    ::testing::Values(
        // Recovery: a boot-ROM disk takes the programmer first.
        ServiceCase{"RecoveryOfARomDisk", Recovery, "", "", MPSTATUS::SUCCESS, "",
                    "[TAB_Mp] [0] Thread_ToRecoveryModeProcess Start"},
        ServiceCase{"RecoveryProgrammerLost", Recovery, "", "programmer_file=missing.fw", MPSTATUS::FW_FILE_LOST,
                    "FW : missing.fw", "missing.fw) = 0x4001 - "},
        ServiceCase{"RecoveryProgrammerDownloadFails", Recovery, "\"faults\": [{\"fail\": \"UpdateFW\", \"image\": \"programmer\"}]",
                    "", MPSTATUS::MID_DOWNLOAD, "FW : programmer_cv.fw", "[0] midUpdateFW Result = 0x"},
        ServiceCase{"RecoveryProgrammerDiskLost", Recovery, "\"faults\": [{\"vanish\": \"UpdateFW\"}]", "",
                    MPSTATUS::MID_DISKLOST, "FW : programmer_cv.fw", "[0] midGetDiskInfoByPortID Result = 0x"},
        ServiceCase{"RecoveryOfAnFtkDisk", Recovery, FtkDisk, "", MPSTATUS::SUCCESS, "", "[0] New Phy="},
        ServiceCase{"RecoveryCommandRefused", Recovery, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"ToRecoveryMode\"}]", "",
                    MPSTATUS::MID_TORECOVERYMODE, "", "[0] midToRecoveryMode Result = 0x"},
        ServiceCase{"RecoveryDiskDoesNotComeBack", Recovery, "\"fw_base\": \"FTK\", \"faults\": [{\"vanish\": \"ToRecoveryMode\"}]",
                    "", MPSTATUS::SUCCESS, MustPowerReset, "[0] midGetDiskInfoByPortID Result = 0x"},
        ServiceCase{"TamberFtkThroughTheProgrammer", Recovery, "\"fw_base\": \"FTK\", \"rom_version\": \"1.0.0.d\"",
                    "project=tamber", MPSTATUS::SUCCESS, "", "[0] 0x7110 FTK Need Update Programmer before ToRecoveryMode"},
        ServiceCase{"TamberFirstCommandRefused", Recovery,
                    "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"ToRecoveryMode\", \"when\": \"once\"}]", "project=tamber",
                    MPSTATUS::MID_TORECOVERYMODE, "", "[0] 0x7110 FTK Need Update Programmer before ToRecoveryMode"},
        ServiceCase{"TamberNotBackAfterTheFirstCommand", Recovery,
                    "\"fw_base\": \"FTK\", \"faults\": [{\"vanish\": \"ToRecoveryMode\", \"when\": \"once\"}]", "project=tamber",
                    MPSTATUS::SUCCESS, MustPowerReset, "[0] 0x7110 FTK Need Update Programmer before ToRecoveryMode"},
        // Disk clean.
        ServiceCase{"CleanPasses", Clean, "\"fw_base\": \"FTK\", \"grown_defects\": 3", "", MPSTATUS::SUCCESS, "",
                    "[0] midCleanGrownDefect"},
        ServiceCase{"CleanPartitionDeleteFails", Clean, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"DeletePartition\"}]", "",
                    MPSTATUS::MID_SECURE_ERASE, "", "[0] CleanUserData Result = 0x"},
        ServiceCase{"CleanBrandNewFails", Clean, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"BrandNew\"}]", "",
                    MPSTATUS::MID_BRANDNEW, "", "[0] midBrandNew Result = 0x"},
        ServiceCase{"CleanSmartCleanFails", Clean, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"SmartClean\"}]", "",
                    MPSTATUS::MID_SMARTCLEAN, "", "[0] midSmartClean Result = 0x"},
        ServiceCase{"CleanGrownDefectCleanNeverFails", Clean,
                    "\"fw_base\": \"FTK\", \"grown_defects\": 3, \"faults\": [{\"fail\": \"CleanGrownDefect\"}]", "",
                    MPSTATUS::SUCCESS, "", "[0] midCleanGrownDefect"},
        // OEM information.
        ServiceCase{"OemPasses", Oem, FtkDisk, "sn_begin=OEM00042", MPSTATUS::SUCCESS, "", "[0] New Phy="},
        ServiceCase{"OemConfigOverNand", Oem, "\"fw_base\": \"FTK\", \"capacity_gb\": 64", "disk_size=128",
                    MPSTATUS::CONFIG_OVERNANDSIZE, "", "[0] Config Size (128) Over NAND Size (64)"},
        ServiceCase{"OemBadBlockPlan", Oem, FtkDisk, "disk_size=512", MPSTATUS::BADBLOCK_OVER_TH, "",
                    "[0] midCheckPlanBadTH overall_maxBad="},
        ServiceCase{"OemConfigReadFails", Oem, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"GetFWconfig\"}]", "",
                    MPSTATUS::MID_GETFWCONFIG, "", "[0] midGetFWconfig Result = 0x"},
        ServiceCase{"OemConfigWriteFails", Oem, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"SetFWconfig\"}]", "",
                    MPSTATUS::MID_SETFWCONFIG, "", "[0] midSetFWconfig Result = 0x"},
        ServiceCase{"OemRereadFails", Oem, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"GetDiskInfoByPortID\"}]", "",
                    MPSTATUS::MID_DISKLOST, "", "[0] midGetDiskInfoByPortID Result = 0x"},
        ServiceCase{"OemSizeMismatch", Oem, "\"fw_base\": \"FTK\", \"faults\": [{\"report_size\": 240}]", "disk_size=256",
                    MPSTATUS::DISKSIZE_NOTMATCH, "", "[0] New Phy="},
        ServiceCase{"OemPowerCycleNeverFails", Oem, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"PowerCtrl\"}]",
                    "disk_size=256", MPSTATUS::SUCCESS, "", "[0] MID_PowerCtrl Result = 0x"},
        // FTK update.
        ServiceCase{"FtkPasses", Ftk, FtkDisk, "", MPSTATUS::SUCCESS, nullptr, "[0] Check FW Version Identify[5.1.0.2] vs Bin[5.1.0.2]"},
        ServiceCase{"FtkConfigReadFails", Ftk, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"GetFWconfig\"}]", "",
                    MPSTATUS::MID_GETFWCONFIG, "", "[0] midGetFWconfig Result = 0x"},
        ServiceCase{"FtkImageLost", Ftk, FtkDisk, "ftk_fw_file=missing.fw", MPSTATUS::FW_FILE_LOST, nullptr,
                    "missing.fw) = 0x4001 - "},
        ServiceCase{"FtkImageNamedEmpty", Ftk, FtkDisk, "ftk_fw_file=", MPSTATUS::FW_FILE_LOST, nullptr,
                    "[0] FW File Lost ("},
        ServiceCase{"FtkAutomaticChoiceFails", Ftk, "\"fw_base\": \"FTK\", \"nand\": \"samsung\"", "project=tamber", MPSTATUS::FW_FILE_LOST,
                    nullptr, "(Auto Select FTK FW Fail) = 0x4001 - "},
        ServiceCase{"FtkDownloadFails", Ftk, "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"UpdateFW\", \"image\": \"ftk\"}]", "",
                    MPSTATUS::MID_DOWNLOAD, nullptr, "[0] midUpdateFW Result = 0x"},
        ServiceCase{"FtkRereadFails", Ftk, "\"fw_base\": \"FTK\", \"faults\": [{\"vanish\": \"UpdateFW\"}]", "",
                    MPSTATUS::MID_DISKLOST, nullptr, "[0] midGetDiskInfoByPortID Result = 0x"},
        ServiceCase{"FtkVersionMismatch", Ftk, "\"fw_base\": \"FTK\", \"faults\": [{\"report_fw_version\": \"9.9.9.9\"}]", "",
                    MPSTATUS::FWVERSION_NOTMATCH, nullptr, "[0] Check FW Version Identify[9.9.9.9] vs Bin[5.1.0.2]"},
        ServiceCase{"FtkWithoutPowerResetSkipsTheVersion", Ftk,
                    "\"fw_base\": \"FTK\", \"faults\": [{\"report_fw_version\": \"9.9.9.9\"}]", "usb_power_reset=0",
                    MPSTATUS::SUCCESS, nullptr, "[0] New Phy="}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

// With no extra keys the bench's disk stays a boot-ROM disk of 2 GB; recovery must download the
// programmer, then send the command, published as two status texts in that order, with progress
// ending at 100.
TEST_F(ServiceRun, RecoveryOfARomDiskPublishesTheProgrammerAndTheBootRom)
{
    ASSERT_NO_FATAL_FAILURE(run(Recovery, QString(), QString()));
    EXPECT_EQ(channel.code(), MPSTATUS::SUCCESS);
    EXPECT_EQ(channel.result().disk.fw_base, FWBASE::ROM);
    EXPECT_EQ(channel.result().disk.iDiskSizeGB, 2u);
    EXPECT_EQ(lastMax_, 100);
    const QStringList status = published(PortChannel::Status);
    EXPECT_EQ(status, (QStringList{"Download Programmer", "To RecoveryMode"}));
}

// With the tamber project but power reset off, the programmer step before the command is skipped,
// so exactly one command result appears in the log.
TEST_F(ServiceRun, TamberWithoutPowerResetSendsOnlyTheMainCommand)
{
    ASSERT_NO_FATAL_FAILURE(run(Recovery, FtkDisk, QStringLiteral("project=tamber;usb_power_reset=0")));
    EXPECT_EQ(channel.code(), MPSTATUS::SUCCESS);
    const QString log = logText();
    EXPECT_FALSE(log.contains(QStringLiteral("Need Update Programmer")));
    EXPECT_EQ(log.count(QStringLiteral("[0] midToRecoveryMode Result")), 1);
}

// With power reset on, tamber sends the command twice with one programmer download between them,
// and publishes the tamber programmer image as an option text.
TEST_F(ServiceRun, TamberWithPowerResetSendsTwoCommandsAroundTheProgrammer)
{
    ASSERT_NO_FATAL_FAILURE(run(Recovery, FtkDisk, QStringLiteral("project=tamber")));
    EXPECT_EQ(channel.code(), MPSTATUS::SUCCESS);
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("[0] midToRecoveryMode Result")), 2);
    EXPECT_EQ(log.count(QStringLiteral("[0] midUpdateFW Result")), 1);
    EXPECT_TRUE(published(PortChannel::Option).contains(QStringLiteral("FW : programmer_tb_v2.fw")));
}

// A clean of an FTK disk publishes only the data clean and smart clean steps, and its progress
// ends at 95 rather than 100.
TEST_F(ServiceRun, CleanWindowsAndTexts)
{
    ASSERT_NO_FATAL_FAILURE(run(Clean, FtkDisk, QString()));
    EXPECT_EQ(channel.code(), MPSTATUS::SUCCESS);
    EXPECT_EQ(lastMax_, 95);
    EXPECT_EQ(published(PortChannel::Status), (QStringList{"Data Clean", "Smart Clean"}));
}

// The size line and the power cycle of the OEM information: the size is shown only after a power
// cycle, and tested only when one is configured.
TEST_F(ServiceRun, OemSizeLineAndPowerCycle)
{
    // Each row pairs a disk and configuration with the ending of the single DiskInfo text and
    // whether one power-cycle line must appear.
    const struct {
        const char* disk;
        const char* config;
        const char* sizeLine;
        bool powerCycle;
    } cases[] = {
        {FtkDisk, "usb_power_reset=0;disk_size=256", "\n--- GB", false},
        {"\"fw_base\": \"FTK\", \"faults\": [{\"report_size\": 240}]", "", "\n240GB", false},
        {FtkDisk, "disk_size=256", "\n256GB", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        // The channel is cleared between rows but the log is not, so power-cycle lines are counted
        // before the run and only the difference is checked.
        channel.reset();
        const int cyclesBefore = logText().count(QStringLiteral("[0] MID_PowerCtrl Result"));
        ASSERT_NO_FATAL_FAILURE(run(Oem, QString::fromLatin1(c.disk), QString::fromLatin1(c.config)));
        EXPECT_EQ(channel.code(), MPSTATUS::SUCCESS);
        const QStringList info = published(PortChannel::DiskInfo);
        ASSERT_EQ(info.size(), 1);
        EXPECT_TRUE(info[0].endsWith(QLatin1String(c.sizeLine))) << qPrintable(info[0]);
        EXPECT_EQ(logText().count(QStringLiteral("[0] MID_PowerCtrl Result")) - cyclesBefore, c.powerCycle ? 1 : 0);
        EXPECT_EQ(lastMax_, 100);
    }
}

// The OEM worker writes the serial and the EUI-64 from the configuration into the disk's firmware
// configuration, read back here with midGetFWconfig, but it does not take the configured PSID and
// MSID.
TEST_F(ServiceRun, OemWritesTheIdentityAndKeepsPsidAndMsid)
{
    ASSERT_NO_FATAL_FAILURE(
        run(Oem, FtkDisk, QStringLiteral("sn_begin=OEM00042;gen_eui64=0011223344556677;psid=IDENTITYPSID;msid=IDENTITYMSID")));
    ASSERT_EQ(channel.code(), MPSTATUS::SUCCESS);
    EXPECT_EQ(Utf16Field(channel.result().disk.DrvSN), QStringLiteral("OEM00042"));
    const DISKINFO disk = channel.result().disk;
    PRODUCTIONCONFIG first{};
    ASSERT_EQ(midGetFWconfig(0, Utf16Field(disk.PhysicalDrvName), disk.ArventixDisk, first), MPSTATUS::SUCCESS);
    EXPECT_EQ(ConfigText(first.sn_begin), QStringLiteral("OEM00042"));
    EXPECT_EQ(ConfigText(first.gen_eui64), QStringLiteral("0011223344556677"));
    // Not equal: the disk's own PSID and MSID were kept rather than replaced by the configured
    // ones.
    EXPECT_NE(ConfigText(first.psid), QStringLiteral("IDENTITYPSID"));
    EXPECT_NE(ConfigText(first.msid), QStringLiteral("IDENTITYMSID"));

    // Once more with other identifiers: the disk's PSID and MSID stay what they were.
    channel.reset();
    // A second run with other identifiers changes the serial to OEM00043 while PSID and MSID must
    // equal the first reread's values.
    ASSERT_NO_FATAL_FAILURE(run(Oem, FtkDisk, QStringLiteral("sn_begin=OEM00043;psid=OTHERPSID;msid=OTHERMSID")));
    ASSERT_EQ(channel.code(), MPSTATUS::SUCCESS);
    PRODUCTIONCONFIG second{};
    ASSERT_EQ(midGetFWconfig(0, Utf16Field(disk.PhysicalDrvName), disk.ArventixDisk, second), MPSTATUS::SUCCESS);
    EXPECT_EQ(ConfigText(second.sn_begin), QStringLiteral("OEM00043"));
    EXPECT_EQ(ConfigText(second.psid), ConfigText(first.psid));
    EXPECT_EQ(ConfigText(second.msid), ConfigText(first.msid));
}

// An FTK update after an OEM run must keep the serial the OEM run wrote and report the configured
// version instead of the image's own.
TEST_F(ServiceRun, FtkUpdateKeepsTheDisksSerialAndItsConfiguredVersion)
{
    // First give the disk a configured version and a serial of its own.
    ASSERT_NO_FATAL_FAILURE(run(Oem, FtkDisk, QStringLiteral("sn_begin=KEEP0001;fw_reversion=7.7.7.7")));
    // The OEM run must succeed first, or the update below would start from a disk without the
    // serial and version it checks.
    ASSERT_EQ(channel.code(), MPSTATUS::SUCCESS);
    channel.reset();
    // The update's image holds 5.1.0.2; the disk must report its configured 7.7.7.7.
    PortChannel second;
    int code = -1;
    // Runs the update straight in its state with no configuration overrides, so the serial and the
    // version can only come from the disk.
    runWorker(FtkDisk, QString(), STATE::UpdateFTK,
              QString(), Ftk, second, &code);
    EXPECT_EQ(second.code(), MPSTATUS::SUCCESS) << qPrintable(StatusHex(second.code()));
    // The note lists the kept serial, the disk's NAND type and the image that was downloaded, one
    // per line.
    EXPECT_EQ(second.result().note,
              QStringLiteral("Serial No : KEEP0001\nNand Type : Micron-B27B\nFW : cv_cdisk_b27b_cmfg.fw"));
    EXPECT_TRUE(logText().contains(QStringLiteral("[0] Config Have FWVersion. BinVersion=5.1.0.2 => 7.7.7.7")));
}

}  // namespace
