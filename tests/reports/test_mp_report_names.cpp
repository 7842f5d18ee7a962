// Report file names: the characters a file name cannot hold, the templates and their tokens, and
// the daily cycle counter that numbers the run tables of a day.
#include "report_support.h"

namespace {

// Each text regularized (serial numbers) and as a work order, which must not name a folder either.
TEST(FileNameRegularize, ReplacesEachForbiddenCharacter)
{
    const struct {
        const char* in;
        const char* out;
        const char* workOrder;
    } cases[] = {
        {"", "", ""},
        {"SN0001", "SN0001", "SN0001"},
        {"A/B:C", "A_B_C", "A_B_C"},
        {"\\/:?\"<>|*", "_________", "_________"},
        {"a b.c-d_e[f]", "a b.c-d_e[f]", "a b.c-d_e[f]"},
        {"..", "..", "__"},
        {".", ".", "_"},
        {"...", "...", "___"},
        // Without separators a dot run is part of one name and climbs nowhere.
        {"..\\..\\etc", ".._.._etc", ".._.._etc"},
        {"../..", ".._..", ".._.."},
        {"a..b", "a..b", "a..b"},
        {" ..", " ..", " .."},
        {"tab\there\x7f", "tab\there\x7f", "tab_here_"},
        {"x**y", "x__y", "x__y"},
    };
    // Each case gives the input, the FileNameRegularize result and the WorkOrderFileName result.
    // They differ in two ways: the work-order form also turns control characters such as tab and
    // 0x7f into '_', and it replaces names made only of dots, e.g. ".." becomes "__".
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameRegularize(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(WorkOrderFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.workOrder)) << c.in;
    }
    // Non-ASCII letters are kept. Only the forbidden '/' is replaced.
    EXPECT_EQ(FileNameRegularize(QStringLiteral("Zä/ö")), QStringLiteral("Zä_ö"));
}

TEST(MpReportTemplate, DefaultsByKind)
{
    // NO_OUTPUT and kind 3, which matches no writer, both have no template.
    EXPECT_EQ(MpReportDefaultTemplate(MPREPORT::NO_OUTPUT), QString());
    // [DAY] expands to yyyyMMdd and [TIME] to hhmmss of now. [sDAY] is the six-digit yyMMdd form.
    EXPECT_EQ(MpReportDefaultTemplate(MPREPORT::INI_1Drv_Format01), QStringLiteral("MP_Report\\MP[DAY][TIME]_SN[SN].ini"));
    EXPECT_EQ(MpReportDefaultTemplate(MPREPORT::TXT_1Drv_Format05),
              QStringLiteral("[MAC]-[WO]-[sDAY][INITTIME]\\[SN]-[sDAY][TIME].txt"));
    // Only the run-table template numbers its files with the daily counter.
    EXPECT_EQ(MpReportDefaultTemplate(MPREPORT::TXT_nDrv_Format10), QStringLiteral("MP_Report\\MP[DAY]_[DAILYCYC].txt"));
    EXPECT_EQ(MpReportDefaultTemplate(3), QString());
}

struct TemplateCase {
    const char* templ;
    bool perDisk;
    const char* sn;
    const char* workOrder;
    const char* expected;
    int counts;  // how often the counter is asked
};

TEST(MpReportTemplate, ExpandsTokensInOrder)
{
    // Each case gives the template, whether it names a per-disk report, the serial, the work
    // order, the expected name, and how often the counter is asked.
    const TemplateCase cases[] = {
        {"MP_Report\\MP[DAY][TIME]_SN[SN].ini", true, "S1", "WO", "MP_Report\\MP20261216090507_SNS1.ini", 0},
        {"[MAC]-[WO]-[sDAY][INITTIME]\\[SN]-[sDAY][TIME].txt", true, "S1", "WO42",
         "0A1B2C3D4E5F-WO42-261216081500\\S1-261216090507.txt", 0},
        {"MP_Report\\MP[DAY]_[DAILYCYC].txt", false, "S1", "WO", "MP_Report\\MP20261216_00007.txt", 1},
        // Per-disk names keep [DAILYCYC]; run names keep [SN].
        {"R[DAILYCYC]_[SN].ini", true, "S1", "WO", "R[DAILYCYC]_S1.ini", 0},
        {"R[DAILYCYC]_[SN].txt", false, "S1", "WO", "R00007_[SN].txt", 1},
        // Every occurrence, one count.
        {"[DAILYCYC][DAILYCYC][TIME][TIME]", false, "", "", "0000700007090507090507", 1},
        // The serial number and the work order are made fit for a file name.
        {"[SN].ini", true, "A/B:C", "", "A_B_C.ini", 0},
        {"[WO]\\x.txt", true, "", "L1\\B2", "L1_B2\\x.txt", 0},
        {"[WO]\\x.txt", true, "", "..", "__\\x.txt", 0},
        // Unknown bracketed text and lower-case tokens stay.
        {"[sn][Day][FOO][MAC", true, "S", "", "[sn][Day][FOO][MAC", 0},
        // Tokens are replaced in order: a work order holding a later token gets it replaced.
        {"[WO]", true, "", "[TIME]", "090507", 0},
        {"[SN]", true, "[MAC]", "", "[MAC]", 0},
        {"", true, "S", "W", "", 0},
    };
    for (const TemplateCase& c : cases) {
        MpReportTokens tokens;
        tokens.mac = QStringLiteral("0A1B2C3D4E5F");
        tokens.initTime = QStringLiteral("081500");
        tokens.workOrder = QString::fromUtf8(c.workOrder);
        tokens.hasSn = c.perDisk;
        tokens.sn = QString::fromUtf8(c.sn);
        tokens.now = FixedNow();
        // Per-disk names never expand [DAILYCYC] and run names never expand [SN], so each flag is
        // set from perDisk.
        tokens.hasDailyCycle = !c.perDisk;
        int counts = 0;
        // The stub counts its calls and always reports 00007.
        tokens.dailyCycle = [&](QString* cycle, QString*) {
            ++counts;
            *cycle = QStringLiteral("00007");
            return true;
        };
        QString name;
        QString error;
        ASSERT_TRUE(ExpandMpReportTemplate(QString::fromUtf8(c.templ), tokens, &name, &error)) << c.templ;
        EXPECT_EQ(name, QString::fromUtf8(c.expected)) << c.templ;
        // The counter is asked once for the whole template, however often [DAILYCYC] appears, and
        // never when it is not expanded.
        EXPECT_EQ(counts, c.counts) << c.templ;
    }
}

TEST(MpReportTemplate, CounterFailureFailsTheName)
{
    MpReportTokens tokens;
    tokens.now = FixedNow();
    tokens.hasDailyCycle = true;
    // A counter that fails and fills in its error text.
    tokens.dailyCycle = [](QString*, QString* error) {
        *error = QStringLiteral("broken");
        return false;
    };
    QString name;
    QString error;
    EXPECT_FALSE(ExpandMpReportTemplate(QStringLiteral("MP_[DAILYCYC].txt"), tokens, &name, &error));
    // The counter's own error text is passed on unchanged.
    EXPECT_EQ(error, QStringLiteral("broken"));
    // A template without [DAILYCYC] never calls the failing counter, so it still expands.
    EXPECT_TRUE(ExpandMpReportTemplate(QStringLiteral("MP.txt"), tokens, &name, &error));
}

TEST(MpReportSerial, GeneratedInFt1AndFt2DisksOwnInQcCheck)
{
    MpReportPort port;
    SetUtf16Field(port.DiskInfo.DrvSN, QStringLiteral("DISK-SN"));
    SetConfigText(port.Identity.sn_begin, QStringLiteral("NEW-SN"));
    // In FT1 (DoRDT) and FT2 (OpenCard), the serial is the generated one from sn_begin.
    EXPECT_EQ(MpReportSerial(STATE::DoRDT, port), QStringLiteral("NEW-SN"));
    EXPECT_EQ(MpReportSerial(STATE::OpenCard, port), QStringLiteral("NEW-SN"));
    // In QC check, the disk's own DrvSN is used.
    EXPECT_EQ(MpReportSerial(STATE::QCCheck, port), QStringLiteral("DISK-SN"));
}

// ---- the daily counter ----

struct CycleCase {
    const char* name;
    const char* file;      // nullptr: no file
    bool ok;
    const char* cycle;
    // The file's expected bytes after the call.
    const char* fileAfter;  // nullptr: the file is unchanged
};

using DailyCycle = ReportTest;

TEST_F(DailyCycle, CountsPerDay)
{
    // For example, "same day" with Id 41 yields 00041 and stores 42, and "new day" yields 00000
    // and stores 1 whatever Id held. "past 99999" keeps only the last five digits, so 123456 gives
    // 23456 and stores 123457. Rewrites use lower-case keys and CRLF and end in a blank line.
    // Every failing case leaves the file byte for byte as it was.
    const CycleCase cases[] = {
        {"missing file", nullptr, true, "00000", "[ReportID]\r\ndate = 20261216\r\nid = 1\r\n\r\n"},
        {"same day", "[ReportID]\r\nDate = 20261216\r\nId = 41\r\n", true, "00041",
         "[ReportID]\r\ndate = 20261216\r\nid = 42\r\n\r\n"},
        {"new day", "[ReportID]\r\nDate = 20261215\r\nId = 41\r\n", true, "00000",
         "[ReportID]\r\ndate = 20261216\r\nid = 1\r\n\r\n"},
        {"new day, garbled Id", "[ReportID]\r\nDate = 20261215\r\nId = x\r\n", true, "00000",
         "[ReportID]\r\ndate = 20261216\r\nid = 1\r\n\r\n"},
        {"past 99999", "[ReportID]\r\nDate = 20261216\r\nId = 123456\r\n", true, "23456",
         "[ReportID]\r\ndate = 20261216\r\nid = 123457\r\n\r\n"},
        {"missing Id", "[ReportID]\r\nDate = 20261216\r\n", true, "00000",
         "[ReportID]\r\ndate = 20261216\r\nid = 1\r\n\r\n"},
        {"other section kept", "[Other]\r\nk = v\r\n\r\n[ReportID]\r\nDate = 20261216\r\nId = 9\r\n", true, "00009",
         "[Other]\r\nk = v\r\n\r\n[ReportID]\r\ndate = 20261216\r\nid = 10\r\n\r\n"},
        {"Id not a number", "[ReportID]\r\nDate = 20261216\r\nId = 12a\r\n", false, "", nullptr},
        {"negative Id", "[ReportID]\r\nDate = 20261216\r\nId = -3\r\n", false, "", nullptr},
        {"empty Id", "[ReportID]\r\nDate = 20261216\r\nId =\r\n", false, "", nullptr},
        {"Id too large", "[ReportID]\r\nDate = 20261216\r\nId = 99999999999999999999\r\n", false, "", nullptr},
        {"unreadable file", "garbage without a section\r\n", false, "", nullptr},
        {"binary file", "\x01\x02\xff\xfe\r\n", false, "", nullptr},
    };
    for (const CycleCase& c : cases) {
        QFile::remove(cycleFile());
        // Clears the INI store's cache, so the bytes written below are what the counter reads.
        IniStore::clearCache();
        if (c.file)
            WriteBytes(cycleFile(), QByteArray(c.file));
        const QByteArray before = ReadBytes(cycleFile());
        QString cycle;
        QString error;
        // The folder is given with a backslash, as the station stores it, yet cycleFile() below
        // names the same counter file.
        EXPECT_EQ(GetDailyMpCycle(QStringLiteral("FW\\Pkg_A"), QDate(2026, 12, 16), &cycle, &error), c.ok) << c.name;
        EXPECT_EQ(cycle, QString::fromUtf8(c.cycle)) << c.name;
        EXPECT_EQ(ReadBytes(cycleFile()), c.fileAfter ? QByteArray(c.fileAfter) : before) << c.name;
        // The error text is filled exactly when the call fails.
        EXPECT_EQ(error.isEmpty(), c.ok) << c.name << " " << Str(error);
    }
}

TEST_F(DailyCycle, RunsOfADayCountUpThenANewDayRestarts)
{
    QString cycle;
    QString error;
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(GetDailyMpCycle(QStringLiteral("FW\\Pkg_A"), QDate(2026, 12, 16), &cycle, &error));
        seen << cycle;
    }
    // The next day restarts at 00000 and replaces the stored date.
    ASSERT_TRUE(GetDailyMpCycle(QStringLiteral("FW\\Pkg_A"), QDate(2026, 12, 17), &cycle, &error));
    seen << cycle;
    EXPECT_EQ(seen, QStringList({"00000", "00001", "00002", "00000"}));
    EXPECT_EQ(Ini_ReadString("ReportID", "Date", "", cycleFile()), QStringLiteral("20261217"));
    // After restarting, the stored next number is 1.
    EXPECT_EQ(Ini_ReadString("ReportID", "Id", "", cycleFile()), QStringLiteral("1"));
}

TEST_F(DailyCycle, FileFoundIgnoringCaseAndNoArgumentFormUsesTheLoadedFolder)
{
    // The counter file is stored under an upper-case name, and the call must still find it.
    WriteBytes(dir.filePath(QStringLiteral("FW/Pkg_A/MPREPORT.CYC")),
               "[ReportID]\r\nDate = " + QDate::currentDate().toString("yyyyMMdd").toLatin1() + "\r\nId = 5\r\n");
    ProgramInfo.FW_Folder = QStringLiteral("FW\\Pkg_A");
    // With no arguments, the folder comes from ProgramInfo.FW_Folder and the day is today, so the
    // stored Id 5 is returned.
    EXPECT_EQ(GetDailyMpCycle(), QStringLiteral("00005"));
    // No second counter file is made under the expected spelling.
    EXPECT_FALSE(QFile::exists(cycleFile()));
    // The upper-case file itself advances to 6.
    EXPECT_EQ(Ini_ReadString("ReportID", "Id", "", dir.filePath(QStringLiteral("FW/Pkg_A/MPREPORT.CYC"))),
              QStringLiteral("6"));
}

TEST_F(DailyCycle, NoArgumentFormLogsAFailureAndReturnsEmpty)
{
    WriteBytes(cycleFile(), "[ReportID]\r\nDate = " + QDate::currentDate().toString("yyyyMMdd").toLatin1() + "\r\nId = z\r\n");
    ProgramInfo.FW_Folder = QStringLiteral("FW\\Pkg_A");
    // With no error parameter, a failure gives an empty string and one logged error line.
    EXPECT_EQ(GetDailyMpCycle(), QString());
    EXPECT_TRUE(logLines().filter(QStringLiteral("GetDailyMpCycle ERROR")).size() == 1) << Str(logLines().join('\n'));
}

TEST_F(DailyCycle, EightThreadsGetEightDistinctNumbers)
{
    std::vector<std::thread> threads;
    QString cycles[8];
    bool ok[8] = {};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            QString error;
            // Eight concurrent calls on the same day and the same file.
            ok[t] = GetDailyMpCycle(QStringLiteral("FW\\Pkg_A"), QDate(2026, 12, 16), &cycles[t], &error);
        });
    for (auto& t : threads)
        t.join();
    QStringList all;
    for (int t = 0; t < 8; ++t) {
        EXPECT_TRUE(ok[t]);
        all << cycles[t];
    }
    all.sort();
    // Each number from 00000 to 00007 was handed out exactly once, so no two calls read the same
    // Id.
    EXPECT_EQ(all, QStringList({"00000", "00001", "00002", "00003", "00004", "00005", "00006", "00007"}));
    EXPECT_EQ(Ini_ReadString("ReportID", "Id", "", cycleFile()), QStringLiteral("8"));
}

}  // namespace

namespace {

TEST(MpReportInputOfStation, TakesTheStationsFoldersAndIdentity)
{
    // These globals feed the station input. They are reset right after the input is built, so no
    // later test sees them.
    ProgramInfo.Log_Folder = QStringLiteral("/tmp/logs");
    ProgramInfo.FW_Folder = QStringLiteral("FW\\Pkg");
    ProgramInfo.MAC = QStringLiteral("001122334455");
    ProgramInfo.InitTime = QStringLiteral("101010");
    PRODUCTIONCONFIG config{};
    config.autosave_mp_report = MPREPORT::TXT_1Drv_Format05;
    SetConfigText(config.work_order, QStringLiteral("W1"));
    const MpReportInput input = MpReportInputOfStation(4, STATE::DoRDT, config);
    ProgramInfo.reset();
    EXPECT_EQ(input.iIndex, 4);
    EXPECT_EQ(input.Thread_State, int(STATE::DoRDT));
    EXPECT_EQ(input.Config.autosave_mp_report, int(MPREPORT::TXT_1Drv_Format05));
    EXPECT_EQ(ConfigText(input.Config.work_order), QStringLiteral("W1"));
    EXPECT_EQ(input.Log_Folder, QStringLiteral("/tmp/logs"));
    EXPECT_EQ(input.FW_Folder, QStringLiteral("FW\\Pkg"));
    EXPECT_EQ(input.MAC, QStringLiteral("001122334455"));
    EXPECT_EQ(input.InitTime, QStringLiteral("101010"));
    // Every port starts as NO_ITEM, so nothing is reported until a slot is filled in.
    for (const MpReportPort& port : input.Ports)
        EXPECT_EQ(port.ThreadResult, int(MPSTATUS::NO_ITEM));
}

}  // namespace
