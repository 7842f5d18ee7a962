// The main worker against the simulated library with no window at all: one disk, one bench fault
// per case, the worker run on a thread of its own as a production run starts it; the case states
// the code, the note and a log line the port must end with.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <thread>

#include "config/config_layout.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "production/port_run.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"
#include "worker_fixture.h"

namespace {

// One row: the starting state, extra disk and configuration keys, and the expected end; a note of
// "" checks that the note is empty but skips the option comparison below.
struct WorkerCase {
    const char* name;
    const char* disk;    // extra keys of the bench's one disk (port ID 1)
    const char* timing;  // empty: everything instant
    int state;
    const char* config;  // "key=value;key=value" over the demonstration configuration
    int code;
    const char* note;    // nullptr: the option text of the run is not checked
    const char* log;     // a line the debug log must hold
};

// An RDT that runs for a day while every other operation is instant.
const char* const SlowRdt =
    "\"time_scale\": 1, \"timing\": {\"scan\": 0, \"download\": 0, \"reenumerate\": 0, \"power_cycle\": 0, "
    "\"recovery\": 0, \"command\": 0, \"read\": 0, \"rdt\": 86400}";

// Every case runs Thread_MpProcess through the bench's runWorker, the row's texts converted from
// Latin-1.
class WorkerRun : public WorkerFixture::Bench {
protected:
    void run(const WorkerCase& c, PortChannel& channel, int* reported)
    {
        runWorker(QString::fromLatin1(c.disk), QString::fromLatin1(c.timing), c.state, QString::fromLatin1(c.config),
                  Thread_MpProcess, channel, reported);
    }
};

class WorkerTable : public WorkerRun, public ::testing::WithParamInterface<WorkerCase> {};

// Besides the row's own log line, "[0] Thread End" must appear, so the port's log is closed on
// failures as well as passes.
TEST_P(WorkerTable, EndsWithCodeNoteAndLogLine)
{
    const WorkerCase& c = GetParam();
    PortChannel channel;
    int reported = -1;
    ASSERT_NO_FATAL_FAILURE(run(c, channel, &reported));
    // Codes are printed with StatusHex on failure, matching the hex form the table's log lines
    // quote.
    EXPECT_EQ(channel.code(), c.code) << StatusHex(channel.code()).toStdString() << " expected " << StatusHex(c.code).toStdString();
    // The code passed back through reported must equal the channel's code.
    EXPECT_EQ(reported, c.code);
    if (c.note) {
        EXPECT_EQ(channel.result().note.toStdString(), std::string(c.note));
    }
    const QString log = logText();
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.log))) << "missing log line: " << c.log;
    EXPECT_TRUE(log.contains(QStringLiteral("[0] Thread End")));
    // The texts published before the result: the option text last published is the note.
    QString lastOption;
    // takeUpdates drains the queued updates in publish order; Status texts are skipped and only
    // Option texts count.
    for (const PortChannel::Update& u : channel.takeUpdates())
        if (u.kind == PortChannel::Option)
            lastOption = u.text;
    if (c.note && *c.note) {
        EXPECT_EQ(lastOption.toStdString(), std::string(c.note));
    }
}

// args.sh writes its argument count and each argument followed by '|' to args.txt; the expected
// "2|two words|<drive>|" shows the quoted words stay one argument and the drive name is added as a
// second.
TEST_F(WorkerRun, OutsideCommandGetsTheDriveNameAsOneArgument)
{
    // The script changes to its own folder first, so args.txt lands in the station folder where
    // readFile looks.
    station.addFile("args.sh", "#!/bin/sh\ncd \"$(dirname \"$0\")\"\nprintf '%s|' \"$#\" \"$@\" > args.txt\n");
    // Owner read, write and execute only; without the execute bit the script could not be started.
    QFile::setPermissions(station.path("args.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PortChannel channel;
    int reported = -1;
    // A null note skips the note check, and an empty log line is contained in any log, so only the
    // code and the arguments are checked here.
    ASSERT_NO_FATAL_FAILURE(run({"Args", "", "", STATE::DoRDT, "exec_3rd_app=args.sh \"two words\"", 0, nullptr, ""},
                                channel, &reported));
    EXPECT_EQ(channel.code(), MPSTATUS::SUCCESS);
    // The drive name comes from the disk record stored with the result; an empty one would make
    // the expected text meaningless, hence the assertion.
    const QString drive = Utf16Field(channel.result().disk.PhysicalDrvName);
    ASSERT_FALSE(drive.isEmpty());
    EXPECT_EQ(QString::fromUtf8(station.readFile("args.txt")), QStringLiteral("2|two words|%1|").arg(drive));
}

// 200 rounds run the writer on its own thread to expose ordering races: the reader polls until the
// code leaves RUNNING, draining texts meanwhile, then drains once more, since texts published just
// before the result may still be queued; all 20 must arrive once each, in order.
TEST(PortChannelTest, TextsInOrderThenTheResultWithItsNote)
{
    for (int round = 0; round < 200; ++round) {
        PortChannel channel;
        DISKINFO disk{};
        // Each round stamps its number into the disk record and the note, so a result read early
        // or from a mixed state would show a different number.
        disk.iDiskSizeGB = uint32_t(round);
        PRODUCTIONCONFIG identity{};
        std::thread worker([&] {
            for (int i = 0; i < 20; ++i)
                channel.publish(PortChannel::Status, QString::number(i));
            channel.setResult(MPSTATUS::FW_FILE_LOST, QStringLiteral("note %1").arg(round), disk, identity);
        });
        QStringList texts;
        while (channel.code() == MPSTATUS::RUNNING)
            for (const PortChannel::Update& u : channel.takeUpdates())
                texts << u.text;
        // Whoever sees the code sees the note, the records and every text published before it.
        EXPECT_EQ(channel.result().note, QStringLiteral("note %1").arg(round));
        EXPECT_EQ(int(channel.result().disk.iDiskSizeGB), round);
        for (const PortChannel::Update& u : channel.takeUpdates())
            texts << u.text;
        // The worker publishes nothing after setResult, so joining here adds no texts beyond those
        // already drained.
        worker.join();
        ASSERT_EQ(texts.size(), 20);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(texts[i], QString::number(i));
    }
}

// The serial line always appears, even empty ("Serial No : "); the NAND and FW lines appear only
// when their texts are non-empty, in that order, joined by newlines with none trailing.
TEST(PortChannelTest, OptionText)
{
    EXPECT_EQ(UiControl_MakeOption("SN1", "", ""), QStringLiteral("Serial No : SN1"));
    EXPECT_EQ(UiControl_MakeOption("SN1", "Micron-B27B", ""), QStringLiteral("Serial No : SN1\nNand Type : Micron-B27B"));
    EXPECT_EQ(UiControl_MakeOption("", "", "a.fw"), QStringLiteral("Serial No : \nFW : a.fw"));
    EXPECT_EQ(UiControl_MakeOption("SN1", "YMTC", "a.fw"), QStringLiteral("Serial No : SN1\nNand Type : YMTC\nFW : a.fw"));
}

// Short names for the two starting states most rows use; rows needing another state, such as
// PreTest, name it directly.
const int FT1 = STATE::DoRDT;
const int FT2 = STATE::OpenCard;

// Some rows differ in one input: with SlowRdt the RDT stays at flag 1, so a start at FT1 passes by
// starting a new RDT while FT2 fails as unfinished. PreTestVerdict feeds stage 68 (0x44) with
// detail 6, which the verdict table maps to 0x0004, the code its log line shows. The
// outside-command rows show only programs from the station folder run. Row names become test
// names, so each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Failures, WorkerTable,
    ::testing::Values(
        WorkerCase{"Ft1Pass", "", "", FT1, "", MPSTATUS::SUCCESS,
                   "Serial No : 00000001\nNand Type : Micron-B27B\nFW : cv_rdt_b27b_cmfg.fw", "[0] PASS - "},
        WorkerCase{"ProgrammerLost", "", "", FT1, "programmer_file=missing.fw", MPSTATUS::FW_FILE_LOST,
                   "Serial No : 00000001\nFW : missing.fw", "missing.fw) = 0x4001 - "},
        // An empty image name names no image: the note shows none (not the firmware folder).
        WorkerCase{"ProgrammerNamedEmpty", "", "", FT1, "programmer_file=", MPSTATUS::FW_FILE_LOST,
                   "Serial No : 00000001", "[0] FW File Lost (no image named in the configuration)"},
        WorkerCase{"RdtImageNamedEmpty", "", "", FT1, "rdt_fw_file=", MPSTATUS::FW_FILE_LOST,
                   "Serial No : 00000001\nNand Type : Micron-B27B", "[0] FW File Lost (no image named in the configuration)"},
        WorkerCase{"ProgrammerDownloadFails", "\"faults\": [{\"fail\": \"UpdateFW\", \"image\": \"programmer\"}]", "", FT1, "",
                   MPSTATUS::MID_DOWNLOAD, "Serial No : 00000001\nFW : programmer_cv.fw", "[0] midUpdateFW Result = 0x"},
        WorkerCase{"StillInRom", "\"faults\": [{\"stay_rom\": \"programmer\"}]", "", FT1, "", MPSTATUS::USB_RELINK_FAIL,
                   "Serial No : 00000001\nFW : programmer_cv.fw", "[0] New Phy="},
        WorkerCase{"MpInfoReadFails", "\"faults\": [{\"fail\": \"GetMpInfo\"}]", "", FT1, "", MPSTATUS::MID_GETMPINFO,
                   nullptr, "[0] midGetMpInfo Result = 0x"},
        WorkerCase{"PreTestVerdict",
                   "\"faults\": [{\"mpinfo\": {\"opencarderrcode\": 68, \"aging_err_code\": 6}, \"base\": \"PROGRAMMER\"}]",
                   "", FT1, "", MPSTATUS::FLASHID_NOT_SAME, nullptr, "[0] Pre-Test Error = 0x0004 - "},
        WorkerCase{"PreTestPasses", "", "", STATE::PreTest, "", MPSTATUS::SUCCESS, nullptr, "[0] CheckMpInfoError PASS"},
        WorkerCase{"PreTestOfAnRdtDisk", "\"fw_base\": \"RDT\"", "", STATE::PreTest, "", MPSTATUS::STATE_ERR, nullptr,
                   "[0] CheckMpInfoError PASS"},
        WorkerCase{"ConfigOverNand", "\"capacity_gb\": 64", "", FT1, "disk_size=128", MPSTATUS::CONFIG_OVERNANDSIZE, nullptr,
                   "[0] Config Size (128) Over NAND Size (64)"},
        WorkerCase{"BadBlockPlan", "\"fw_base\": \"RDT\"", "", FT2, "disk_size=512", MPSTATUS::BADBLOCK_OVER_TH, nullptr,
                   "[0] midCheckPlanBadTH overall_maxBad="},
        WorkerCase{"RdtNotComplete", "\"fw_base\": \"RDT\"", SlowRdt, FT2, "check_rdt_result=1",
                   MPSTATUS::MID_CHECKRDTRESULTFAIL, nullptr, "[0] CheckMpInfoError PASS - flag 1"},
        WorkerCase{"RdtDownloadFails", "\"faults\": [{\"fail\": \"UpdateFW\", \"image\": \"rdt\"}]", "", FT1, "",
                   MPSTATUS::MID_DOWNLOAD, "Serial No : 00000001\nNand Type : Micron-B27B\nFW : cv_rdt_b27b_cmfg.fw",
                   "[0] NandType = Micron-B27B"},
        WorkerCase{"AfterDownloadVerdict",
                   "\"faults\": [{\"mpinfo\": {\"opencarderrcode\": 17}, \"base\": \"RDT\"}]", "", FT1, "",
                   MPSTATUS::SO_MANY_DEFECTS, nullptr, "[0] UpdateFW Commit Error = 0x000C - "},
        WorkerCase{"Ft1RerunOfARunningRdt", "\"fw_base\": \"RDT\"", SlowRdt, FT1, "", MPSTATUS::SUCCESS, nullptr,
                   "new RDT started (flag 1)"},
        WorkerCase{"Ft2OfARunningRdt", "\"fw_base\": \"RDT\"", SlowRdt, FT2, "", MPSTATUS::MID_CHECKRDTRESULTFAIL, nullptr,
                   "(RDT not finished)"},
        WorkerCase{"CommitStillRom", "\"fw_base\": \"RDT\", \"faults\": [{\"stay_rom\": \"ftk\"}]", "", FT2, "",
                   MPSTATUS::MID_COMMIT, nullptr, "[0] Power Off On still ROM code"},
        WorkerCase{"PreTestComesBackAsRdt", "\"faults\": [{\"come_back_as\": \"RDT\", \"image\": \"programmer\"}]", "",
                   STATE::PreTest, "", MPSTATUS::STATE_ERR, "Serial No : 00000001\nNand Type : Micron-B27B\nFW : programmer_cv.fw", "[0] New Phy="},
        WorkerCase{"ImageForAnotherNand", "\"nand\": \"intel-b17a\"", "", FT1, "", MPSTATUS::MID_DOWNLOAD,
                   "Serial No : 00000001\nNand Type : Intel-B17A\nFW : cv_rdt_tsb_cmfg.fw", "[0] NandType = Intel-B17A"},
        WorkerCase{"RenamedAfterTheDownload", "\"faults\": [{\"rename\": \"UpdateFW\", \"image\": \"rdt\"}]", "", FT1, "",
                   MPSTATUS::MID_DISKLOST, nullptr, "[0] midGetMpInfo Result = 0x"},
        WorkerCase{"Ft2Pass", "\"fw_base\": \"RDT\"", "", FT2, "", MPSTATUS::SUCCESS,
                   "Serial No : 00000001\nNand Type : Micron-B27B\nFW : cv_cdisk_b27b_cmfg.fw", "[0] PASS - "},
        WorkerCase{"SizeMismatch", "\"fw_base\": \"RDT\", \"faults\": [{\"report_size\": 240}]", "", FT2, "disk_size=256",
                   MPSTATUS::DISKSIZE_NOTMATCH, nullptr, "[0] Check Size 240, 256"},
        WorkerCase{"VersionMismatch", "\"fw_base\": \"FTK\", \"faults\": [{\"report_fw_version\": \"9.9.9.9\"}]", "", FT2, "",
                   MPSTATUS::FWVERSION_NOTMATCH, nullptr, "[0] Check FW Version Identify[9.9.9.9] vs Bin["},
        WorkerCase{"ConfiguredVersionWins", "\"fw_base\": \"FTK\", \"faults\": [{\"report_fw_version\": \"9.9.9.9\"}]", "",
                   FT2, "fw_reversion=9.9.9.9", MPSTATUS::SUCCESS, nullptr, "Config Have FWVersion. BinVersion="},
        WorkerCase{"DataCleanFails", "\"fw_base\": \"FTK\", \"faults\": [{\"fail\": \"BrandNew\"}]", "", FT2, "",
                   MPSTATUS::MID_BRANDNEW, "", "[0] midBrandNew Result = 0x"},
        WorkerCase{"SmartCleanFails", "\"fw_base\": \"RDT\", \"faults\": [{\"fail\": \"SmartClean\"}]", "", FT2, "",
                   MPSTATUS::MID_SMARTCLEAN, nullptr, "[0] midSmartClean Result = 0x"},
        WorkerCase{"PartitionOnASmallDisk", "\"capacity_gb\": 2", "", FT1, "create_partition=1",
                   MPSTATUS::MID_CREATE_PARTITION, nullptr, "[0] Need Create Partition but < 16G"},
        WorkerCase{"PartitionFails", "\"faults\": [{\"fail\": \"CreatePartition\", \"status\": \"MID_OPEN\"}]", "", FT1,
                   "create_partition=1", MPSTATUS::MID_OPEN, nullptr, "[0] Create Partition"},
        WorkerCase{"OutsideCommandFails", "", "", FT1, "exec_3rd_app=fail.sh", MPSTATUS::EXT3RDCMD_ERR, nullptr,
                   "[0] Exec 3rd APP"},
        // Only a program of the station folder runs: anything else ends the disk, named in the log.
        WorkerCase{"OutsideProgramByAbsolutePath", "", "", FT1, "exec_3rd_app=/bin/sh -c true", MPSTATUS::EXT3RDCMD_ERR,
                   nullptr, "[0] Exec 3rd APP refused: /bin/sh -c true (program /bin/sh"},
        WorkerCase{"OutsideProgramFromPath", "\"fw_base\": \"RDT\"", "", FT2, "exec_3rd_app=true", MPSTATUS::EXT3RDCMD_ERR, nullptr,
                   "[0] Exec 3rd APP refused: true (program true not found in the station folder"},
        WorkerCase{"DiskDoesNotComeBack", "\"faults\": [{\"vanish\": \"UpdateFW\"}]", "", FT1, "", MPSTATUS::MID_DISKLOST,
                   nullptr, "[0] midGetDiskInfoByPortID Result = 0x"}),
    [](const ::testing::TestParamInfo<WorkerCase>& info) { return std::string(info.param.name); });

}  // namespace
