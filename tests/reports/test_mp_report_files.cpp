// The three report kinds byte for byte, with their log lines; when nothing is written; failures
// that end one report with one log line; and reports written from several threads at once.
#include <QFileInfo>
#include <QTextCodec>
#include <sys/stat.h>
#include <unistd.h>

#include "report_support.h"
#include "reports/mp_report_queue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using MpReport = ReportTest;

// Encodes through the locale's codec, the same encoding the text report is expected to use, so the
// expected bytes match on a UTF-8 locale and on a single-byte code page alike.
QByteArray Local(const QString& text)
{
    return QTextCodec::codecForLocale()->fromUnicode(text);
}

// Two FT2 disks: slot 3 passed, slot 5 failed with FW_FILE_LOST; slot 4 was not in the run.
MpReportInput WithDisks(MpReportInput input)
{
    // In each SetDisk call, the fifth text is the disk's own serial and the last is the generated
    // one. FT1 and FT2 reports show the generated serial (ZT0003 here), while QC check shows the
    // disk's own serial.
    SetDisk(input, 3, MPSTATUS::SUCCESS, QStringLiteral("QV7130 SSD 512GB"), QStringLiteral("F1.2"),
                        QStringLiteral("OLD3"), QStringLiteral("ZT0003"));
    SetDisk(input, 5, 0x4001, QStringLiteral("QV7130 SSD 1TB"), QStringLiteral("F1.2"),
                        QStringLiteral("OLD5"), QStringLiteral("ZT0005"));
    // NO_ITEM keeps slot 4 out of every report, so the run table has rows for slots 3 and 5 only.
    SetDisk(input, 4, MPSTATUS::NO_ITEM, QStringLiteral("Idle"), QStringLiteral("F0"),
                        QStringLiteral("OLD4"), QStringLiteral("ZT0004"));
    return input;
}

TEST_F(MpReport, IniReportPerDisk)
{
    // Index 5 selects the failing disk. The default INI template takes the day and time from the
    // fixed clock and the serial from the generated number, which gives the name checked below.
    AutoSave_MP_Report(WithDisks(Input(MPREPORT::INI_1Drv_Format01, STATE::OpenCard, 5)));
    const QString rel = QStringLiteral("MP_Report/MP20261216090507_SNZT0005.ini");
    ASSERT_EQ(reportFiles(), QStringList{rel});
    // Keys are lower case, joined to values by " = ", each line ends in CRLF, and the section ends
    // with a blank line. errcode is the status as four hex digits, so 0x4001 stays 0x4001 and
    // success reads 0x0000.
    EXPECT_EQ(ReadBytes(logFolder() + "/" + rel),
              QByteArray("[MPreport]\r\nport = 5\r\nmodel = QV7130 SSD 1TB\r\nsn = ZT0005\r\nfwver = F1.2\r\n"
                         "datetime = 2026-12-16 09:05:07\r\nstate = FT2-FTK Open Card\r\nerrcode = 0x4001\r\n"
                         "result = FAIL\r\n\r\n"));
    // Each log line starts with the port in brackets. The values follow the INI file's order, so
    // ErrCode comes before Result here, while the text report's log puts Result first.
    EXPECT_EQ(logLines(), QStringList({
                              "[5] MP_Report : " + logFolder() + "/" + rel,
                              "[5] Model     : QV7130 SSD 1TB",
                              "[5] SN        : ZT0005",
                              "[5] FWVer     : F1.2",
                              "[5] DateTime  : 2026-12-16 09:05:07",
                              "[5] State     : FT2-FTK Open Card",
                              "[5] ErrCode   : 0x4001",
                              "[5] Result    : FAIL",
                          }));
}

TEST_F(MpReport, WorkOrderNeverLeavesTheLogFolder)
{
    // The default text template puts the work order into a folder name.
    for (const char* order : {"../../escape", "..", "A/B"}) {
        // Adds the work order to any failure message, because all three orders share one loop.
        SCOPED_TRACE(order);
        MpReportInput input = WithDisks(Input(MPREPORT::TXT_1Drv_Format05, STATE::OpenCard, 3));
        SetConfigText(input.Config.work_order, QString::fromLatin1(order));
        AutoSave_MP_Report(input);
    }
    // Each work order becomes exactly one folder name. '/' becomes '_' and a name made only of
    // dots becomes underscores, e.g. ".." gives "__". Dot runs joined to replaced separators stay
    // inside one name, so "../../escape" gives ".._.._escape". All three runs write the same file
    // name in different folders.
    EXPECT_EQ(reportFiles(), QStringList({"0A1B2C3D4E5F-.._.._escape-261216081500/ZT0003-261216090507.txt",
                                          "0A1B2C3D4E5F-A_B-261216081500/ZT0003-261216090507.txt",
                                          "0A1B2C3D4E5F-__-261216081500/ZT0003-261216090507.txt"}));

    // A work order alone as a folder of the template.
    MpReportInput input = WithDisks(Input(MPREPORT::INI_1Drv_Format01, STATE::OpenCard, 3, "[WO]\\[SN].ini"));
    // A lone ".." as the template's [WO] folder would name the log folder's parent, so it must
    // turn into "__".
    SetConfigText(input.Config.work_order, QStringLiteral(".."));
    AutoSave_MP_Report(input);
    EXPECT_TRUE(QFileInfo::exists(logFolder() + "/__/ZT0003.ini"));
    // Checks that nothing landed in the test's base folder, where an unreplaced ".." would have
    // put the report.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("ZT0003.ini")));
}

TEST_F(MpReport, IniReportKeepsOtherKeysAndSectionsOfAnExistingFile)
{
    const QString file = logFolder() + "/same.ini";
    QDir().mkpath(logFolder());
    // This file holds a [Line] section and an Operator key that the report never writes, plus a
    // Result key spelled with a capital letter.
    WriteBytes(file, "[Line]\r\nStation = 7\r\n\r\n[MPreport]\r\nOperator = Ann\r\nResult = PASS\r\n");
    AutoSave_MP_Report(WithDisks(Input(MPREPORT::INI_1Drv_Format01, STATE::DoRDT, 5, "same.ini")));
    EXPECT_EQ(Ini_ReadString("Line", "Station", "", file), QStringLiteral("7"));
    EXPECT_EQ(Ini_ReadString("MPreport", "Operator", "", file), QStringLiteral("Ann"));
    // The report writes lower-case keys while these reads use capitalized ones. The checks pass
    // only because keys match without regard to case, and Result is replaced in place rather than
    // duplicated.
    EXPECT_EQ(Ini_ReadString("MPreport", "Result", "", file), QStringLiteral("FAIL"));
    // The DoRDT state is written with its FT1 label, while the other tests' OpenCard state shows
    // FT2.
    EXPECT_EQ(Ini_ReadString("MPreport", "State", "", file), QStringLiteral("FT1-Do RDT"));
}

TEST_F(MpReport, TextReportPerDisk)
{
    // Index 3 selects the passing disk. The default text template puts the report under a folder
    // named from [MAC], [WO] and the init time.
    AutoSave_MP_Report(WithDisks(Input(MPREPORT::TXT_1Drv_Format05, STATE::OpenCard, 3)));
    const QString rel = QStringLiteral("0A1B2C3D4E5F-WO42-261216081500/ZT0003-261216090507.txt");
    ASSERT_EQ(reportFiles(), QStringList{rel});
    // Labels are padded to one fixed column. The order differs from the INI report: SN comes
    // first, and Result and ErrCode come before Port.
    EXPECT_EQ(ReadBytes(logFolder() + "/" + rel),
              QByteArray("SN:                     ZT0003\r\n"
                         "Result:                 PASS\r\n"
                         "ErrCode:                0x0000\r\n"
                         "Port:                   3\r\n"
                         "Model:                  QV7130 SSD 512GB\r\n"
                         "FWver:                  F1.2\r\n"
                         "DateTime:               2026-12-16 09:05:07\r\n"
                         "State:                  FT2-FTK Open Card\r\n"));
    // In this log, Result precedes ErrCode, which is the reverse of the INI report's log.
    EXPECT_EQ(logLines(), QStringList({
                              "[3] MP_Report : " + logFolder() + "/" + rel,
                              "[3] Model     : QV7130 SSD 512GB",
                              "[3] SN        : ZT0003",
                              "[3] FWVer     : F1.2",
                              "[3] DateTime  : 2026-12-16 09:05:07",
                              "[3] State     : FT2-FTK Open Card",
                              "[3] Result    : PASS",
                              "[3] ErrCode   : 0x0000",
                          }));
}

TEST_F(MpReport, TextReportInTheLocaleEncoding)
{
    // In QCCheck state the serial comes from the disk itself, not from the generated number.
    MpReportInput input = WithDisks(Input(MPREPORT::TXT_1Drv_Format05, STATE::QCCheck, 3, "r.txt"));
    // A non-ASCII model checks that text is encoded with the locale's codec rather than written as
    // raw UTF-16 or always as UTF-8.
    SetUtf16Field(input.Ports[3].DiskInfo.ModelName, QStringLiteral("Zentrová Ü"));
    SetUtf16Field(input.Ports[3].DiskInfo.DrvSN, QStringLiteral("QC:SN/1"));
    AutoSave_MP_Report(input);
    const QByteArray text = ReadBytes(logFolder() + "/r.txt");
    EXPECT_TRUE(text.contains("\r\nModel:                  " + Local(QStringLiteral("Zentrová Ü")) + "\r\n"));
    // QC check reports the disk's own serial number, unchanged in the report.
    EXPECT_TRUE(text.startsWith("SN:                     QC:SN/1\r\n")) << text.toStdString();
    // The text report ends with the State line and its CRLF, with no trailing blank line.
    EXPECT_TRUE(text.endsWith("State:                  QC Check\r\n"));
}

TEST_F(MpReport, RunTableListsThePortsOfTheRun)
{
    // NoPort as the index asks for the run table of all ports, not one disk's report.
    AutoSave_MP_Report(WithDisks(Input(MPREPORT::TXT_nDrv_Format10, STATE::OpenCard, NoPort)));
    // With no counter file, [DAILYCYC] starts at 00000.
    const QString rel = QStringLiteral("MP_Report/MP20261216_00000.txt");
    ASSERT_EQ(reportFiles(), QStringList{rel});
    // The table has a header and then one row per slot in the run, in slot order. Each column is
    // padded to a fixed width and followed by ", ". Slot 4 (NO_ITEM) has no row.
    const QByteArray expected =
        "Port, Model                                   , SN                  , FWver   , DateTime              "
        ", State                    , ErrCode , Result\r\n"
        "3   , QV7130 SSD 512GB                        , ZT0003              , F1.2    , 2026-12-16 09:05:07   "
        ", FT2-FTK Open Card        , 0x0000  , PASS\r\n"
        "5   , QV7130 SSD 1TB                          , ZT0005              , F1.2    , 2026-12-16 09:05:07   "
        ", FT2-FTK Open Card        , 0x4001  , FAIL\r\n";
    EXPECT_EQ(ReadBytes(logFolder() + "/" + rel), expected);
    // Unlike per-disk reports, the run table adds no log lines.
    EXPECT_EQ(logLines(), QStringList());
}

TEST_F(MpReport, RunTableWritesLongValuesWholeAndTakesEachRowsOwnTime)
{
    MpReportInput input = WithDisks(Input(MPREPORT::TXT_nDrv_Format10, STATE::DoRDT, NoPort, "t.txt"));
    // Forty-five characters, longer than the Model column's padding.
    const QString longModel(45, QLatin1Char('M'));
    SetUtf16Field(input.Ports[3].DiskInfo.ModelName, longModel);
    int calls = 0;
    // Each call returns one second later than the previous one, so the test can see which call
    // each row's DateTime came from.
    input.Clock = [&] { return FixedNow().addSecs(calls++); };
    AutoSave_MP_Report(input);
    const QList<QByteArray> lines = ReadBytes(logFolder() + "/t.txt").split('\n');
    // The header, two rows, and the empty piece after the final newline make four parts.
    ASSERT_EQ(lines.size(), 4);
    // A value longer than its column is written whole and followed directly by ", ", with no
    // truncation and no padding.
    EXPECT_TRUE(lines[1].startsWith("3   , " + longModel.toLatin1() + ", ZT0003              , ")) << lines[1].toStdString();
    // Call 0 names the file; the rows take the next two instants.
    EXPECT_TRUE(lines[1].contains(", 2026-12-16 09:05:08   , FT1-Do RDT")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(", 2026-12-16 09:05:09   , FT1-Do RDT")) << lines[2].toStdString();
}

TEST_F(MpReport, EachRunTableOfADayGetsTheNextCycleAndAFixedNameIsReplaced)
{
    // Three runs on one day take cycles 0, 1 and 2, so each gets its own file.
    for (int run = 0; run < 3; ++run)
        AutoSave_MP_Report(WithDisks(Input(MPREPORT::TXT_nDrv_Format10, STATE::OpenCard, NoPort)));
    EXPECT_EQ(reportFiles(), QStringList({"MP_Report/MP20261216_00000.txt", "MP_Report/MP20261216_00001.txt",
                                          "MP_Report/MP20261216_00002.txt"}));
    // The counter stores the next number, so after three runs Id is 3.
    EXPECT_EQ(Ini_ReadString("ReportID", "Id", "", cycleFile()), QStringLiteral("3"));

    MpReportInput one = Input(MPREPORT::TXT_nDrv_Format10, STATE::OpenCard, NoPort, "Runs\\Last.txt");
    SetDisk(one, 0, MPSTATUS::SUCCESS, "A", "F", "S", "G0");
    // Writes the two-row table to a fixed name that has no [DAILYCYC].
    AutoSave_MP_Report(WithDisks(Input(MPREPORT::TXT_nDrv_Format10, STATE::OpenCard, NoPort, "Runs\\Last.txt")));
    // Slot 0 is this input's only disk, so its table has a header and one row.
    AutoSave_MP_Report(one);
    const QByteArray last = ReadBytes(logFolder() + "/Runs/Last.txt");
    // Two lines means the second run replaced the file instead of appending to it.
    EXPECT_EQ(last.count('\n'), 2);
    EXPECT_TRUE(last.contains(", G0 ")) << last.toStdString();
    // Templates without [DAILYCYC] never ask the counter, so Id stays at 3.
    EXPECT_EQ(Ini_ReadString("ReportID", "Id", "", cycleFile()), QStringLiteral("3"));
}

struct NothingCase {
    const char* name;
    int kind;
    int state;
    int index;
    const char* templ;
    // An empty list means either no log folder exists or it has no subfolders.
    QStringList folders;  // what exists below the log folder afterwards
    // Whether the counter file exists afterwards. Every case here expects it not to.
    bool counted;
};

TEST_F(MpReport, CallsThatWriteNoReport)
{
    // Each case writes nothing for one of these reasons: the kind is NO_OUTPUT; the state is one
    // that is never reported (disk clean, pre-test, OEM info, recovery); or the kind does not fit
    // the call, as with a run kind given a port, a disk kind given NoPort, or kind 2, which
    // matches no writer. The second case shows that [DAILYCYC] does not reach the counter when no
    // report is due.
    const NothingCase cases[] = {
        {"no report", MPREPORT::NO_OUTPUT, STATE::OpenCard, 3, "", {}, false},
        {"no report, run", MPREPORT::NO_OUTPUT, STATE::OpenCard, NoPort, "X\\[DAILYCYC].txt", {}, false},
        {"disk clean", MPREPORT::INI_1Drv_Format01, STATE::DiskClean, 3, "", {}, false},
        {"pre-test run", MPREPORT::TXT_nDrv_Format10, STATE::PreTest, NoPort, "", {}, false},
        {"set OEM info", MPREPORT::TXT_1Drv_Format05, STATE::SetOEMInfo, 3, "", {}, false},
        {"recovery", MPREPORT::TXT_1Drv_Format05, STATE::ToRecovery, 3, "", {}, false},
        // The folder is made before the kind is looked at.
        {"run kind, disk call", MPREPORT::TXT_nDrv_Format10, STATE::OpenCard, 3, "", {"MP_Report"}, false},
        {"disk kind, run call", MPREPORT::INI_1Drv_Format01, STATE::OpenCard, NoPort, "", {"MP_Report"}, false},
        {"unknown kind", 2, STATE::OpenCard, 3, "Odd\\[SN].x", {"Odd"}, false},
    };
    for (const NothingCase& c : cases) {
        // Each case starts with no log folder, no counter file, and an empty debug log for today,
        // so no earlier case can make a check here pass or fail.
        QDir(logFolder()).removeRecursively();
        QFile::remove(cycleFile());
        WriteBytes(dir.filePath("Dbg/Dbg_Log/") + QDate::currentDate().toString("yyMMdd") + ".log", "");
        AutoSave_MP_Report(WithDisks(Input(c.kind, c.state, c.index, QString::fromUtf8(c.templ))));
        EXPECT_EQ(reportFiles(), QStringList()) << c.name;
        QStringList folders;
        // The folder may not exist at all, and entryList of a missing folder must not be confused
        // with an empty one.
        if (QDir(logFolder()).exists())
            folders = QDir(logFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(folders, c.folders) << c.name;
        EXPECT_EQ(QFile::exists(cycleFile()), c.counted) << c.name;
        EXPECT_EQ(logLines(), QStringList()) << c.name;
    }
    // No folder at all when nothing is reported.
    QDir(logFolder()).removeRecursively();
    // NO_OUTPUT returns before the log folder is made, unlike the mismatched kinds above.
    AutoSave_MP_Report(WithDisks(Input(MPREPORT::NO_OUTPUT, STATE::OpenCard, 3)));
    EXPECT_FALSE(QDir(logFolder()).exists());
}

TEST_F(MpReport, PerDiskNameKeepsDailyCycleTextAndRegularizesTheSerial)
{
    // A per-disk template that also holds [DAILYCYC], which only run tables expand.
    MpReportInput input = WithDisks(Input(MPREPORT::TXT_1Drv_Format05, STATE::OpenCard, 3, "D\\[SN]_[DAILYCYC].txt"));
    SetConfigText(input.Ports[3].Identity.sn_begin, QStringLiteral("AB/12:34"));
    AutoSave_MP_Report(input);
    // '/' and ':' in the serial become '_' in the name. [DAILYCYC] stays as literal text.
    EXPECT_EQ(reportFiles(), QStringList{"D/AB_12_34_[DAILYCYC].txt"});
    // The report's SN line keeps the serial as it was given, separators and all.
    EXPECT_TRUE(ReadBytes(logFolder() + "/D/AB_12_34_[DAILYCYC].txt").startsWith("SN:                     AB/12:34\r\n"));
    // The literal [DAILYCYC] never caused a counter call.
    EXPECT_FALSE(QFile::exists(cycleFile()));
}

TEST_F(MpReport, WithoutALogFolderTheReportGoesToTheProgramFolder)
{
    MpReportInput input = WithDisks(Input(MPREPORT::TXT_1Drv_Format05, STATE::OpenCard, 3, "R\\[SN].txt"));
    // With an empty log folder, the template is resolved against the base folder instead, as the
    // next check expects.
    input.Log_Folder.clear();
    AutoSave_MP_Report(input);
    EXPECT_TRUE(QFile::exists(dir.filePath("R/ZT0003.txt")));
}

struct FailureCase {
    const char* name;
    int kind;
    int index;
    const char* templ;
    // This substring must appear in the single error line.
    const char* error;  // what the log line's failure text holds
};

TEST_F(MpReport, AFailureEndsThatReportWithOneLogLine)
{
    // Root may write anywhere: a path below a regular file fails for everybody.
    WriteBytes(dir.filePath("plain"), "x");
    // Each case forces exactly one failure: a folder that must be made below a regular file, a
    // report path that is already a folder, or a counter Id "7x" that is not a number. Only the
    // run table's default template reads the counter.
    const FailureCase cases[] = {
        {"folder below a file", MPREPORT::TXT_1Drv_Format05, 3, "plain\\sub\\r.txt", "cannot create folder"},
        {"text file is a folder", MPREPORT::TXT_1Drv_Format05, 3, "adir", "cannot write"},
        {"INI file is a folder", MPREPORT::INI_1Drv_Format01, 5, "adir", "cannot write"},
        {"run table is a folder", MPREPORT::TXT_nDrv_Format10, NoPort, "adir", "cannot write"},
        {"garbled counter", MPREPORT::TXT_nDrv_Format10, NoPort, "", "is not a number"},
    };
    for (const FailureCase& c : cases) {
        QDir(logFolder()).removeRecursively();
        QDir().mkpath(logFolder() + "/adir");
        // The link makes "plain\sub" in a template need a folder below a regular file.
        QFile::link(dir.filePath("plain"), logFolder() + "/plain");
        // The same garbled counter is written for every case, but only the case that expands
        // [DAILYCYC] reads it.
        WriteBytes(cycleFile(), "[ReportID]\r\nDate = 20261216\r\nId = 7x\r\n");
        WriteBytes(dir.filePath("Dbg/Dbg_Log/") + QDate::currentDate().toString("yyMMdd") + ".log", "");
        AutoSave_MP_Report(WithDisks(Input(c.kind, STATE::OpenCard, c.index, QString::fromUtf8(c.templ))));
        const QStringList errors = logLines().filter(QStringLiteral("AutoSave_MP_Report ERROR"));
        // A failure must produce exactly one error line, not one per step that was skipped.
        ASSERT_EQ(errors.size(), 1) << c.name << "\n" << Str(logLines().join('\n'));
        // Error lines carry the tab tag and the call's index in brackets. A run-table failure
        // shows NoPort's value there.
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("[TAB_MP] [%1] AutoSave_MP_Report ERROR ").arg(c.index)))
            << Str(errors[0]);
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.error))) << c.name << " " << Str(errors[0]);
        // After a failure nothing is left behind except the link that the test made.
        EXPECT_EQ(reportFiles(), QStringList{"plain"}) << c.name;  // the link to the regular file
        // A failed report never advances or rewrites the counter.
        EXPECT_EQ(ReadBytes(cycleFile()), QByteArray("[ReportID]\r\nDate = 20261216\r\nId = 7x\r\n")) << c.name;
    }
}

// Another user's link in the place of a report (the log folder may be shared, sticky like /tmp)
// is replaced by the report; what it points to is never written.
TEST_F(MpReport, AReportReplacesAnotherUsersLinkAndNeverWritesThroughIt)
{
    // Giving the link another owner needs lchown, which only root may do.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make another user's link";
    const QString victim = dir.filePath("victim.ini");
    const struct {
        int kind;
        int index;
        const char* name;
    } cases[] = {
        {MPREPORT::INI_1Drv_Format01, 3, "r.ini"},
        {MPREPORT::TXT_1Drv_Format05, 3, "r.txt"},
        {MPREPORT::TXT_nDrv_Format10, NoPort, "t.txt"},
    };
    for (const auto& c : cases) {
        WriteBytes(victim, "[Victim]\r\nkey = precious\r\n");
        QDir(logFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(logFolder()));
        // Mode 01777 makes the folder writable by all with the sticky bit set.
        ASSERT_EQ(::chmod(QFile::encodeName(logFolder()).constData(), 01777), 0);
        const QString file = logFolder() + "/" + QLatin1String(c.name);
        ASSERT_TRUE(QFile::link(victim, file));
        // Changes the owner of the link itself, not of the file it points to.
        ASSERT_EQ(::lchown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        // Replacing the link counts as success, so the call returns true.
        EXPECT_TRUE(AutoSave_MP_Report(WithDisks(Input(c.kind, STATE::OpenCard, c.index, QLatin1String(c.name))))) << c.name;
        EXPECT_EQ(ReadBytes(victim), QByteArray("[Victim]\r\nkey = precious\r\n")) << c.name;
        // The path now holds the report as a regular file rather than a link.
        EXPECT_FALSE(QFileInfo(file).isSymLink()) << c.name;
        EXPECT_TRUE(ReadBytes(file).contains("ZT0003")) << c.name;
        // Checks that the INI writer did not start from the target's content and merge the new
        // keys into it.
        EXPECT_FALSE(ReadBytes(file).contains("precious")) << c.name << ": the linked file was copied";
    }
}

TEST_F(MpReport, ATextTheEncodingCannotHoldFailsTheReport)
{
    // A lone surrogate has no encoding in any code page.
    MpReportInput input = WithDisks(Input(MPREPORT::TXT_1Drv_Format05, STATE::OpenCard, 3, "r.txt"));
    // 0xD800 is a high surrogate with no low surrogate after it, so no encoding can represent it.
    const QChar lone[] = {QChar(0xD800)};
    SetUtf16Field(input.Ports[3].DiskInfo.ModelName, QString(lone, 1));
    AutoSave_MP_Report(input);
    // When encoding fails, no text file is created at all, not even an empty or partial one.
    EXPECT_FALSE(QFile::exists(logFolder() + "/r.txt"));
    EXPECT_EQ(logLines().filter(QStringLiteral("[TAB_MP] [3] AutoSave_MP_Report ERROR")).size(), 1);

    // The same bad model is reused with the INI kind, so this failure comes from the INI writer.
    input.Config.autosave_mp_report = MPREPORT::INI_1Drv_Format01;
    SetConfigText(input.Config.log_mpfilename, QStringLiteral("r.ini"));
    AutoSave_MP_Report(input);
    EXPECT_EQ(logLines().filter(QStringLiteral("[TAB_MP] [3] AutoSave_MP_Report ERROR")).size(), 2);
    // The keys are written together: none of them, and an existing file stays as it was.
    EXPECT_FALSE(QFile::exists(logFolder() + "/r.ini"));
    // An existing file must survive a failed INI report unchanged: no key is written when any one
    // of them fails.
    WriteBytes(logFolder() + "/r.ini", "[MPreport]\r\nport = 9\r\n\r\n");
    AutoSave_MP_Report(input);
    EXPECT_EQ(logLines().filter(QStringLiteral("[TAB_MP] [3] AutoSave_MP_Report ERROR")).size(), 3);
    EXPECT_EQ(ReadBytes(logFolder() + "/r.ini"), QByteArray("[MPreport]\r\nport = 9\r\n\r\n"));
}

TEST_F(MpReport, EightThreadsWriteRunTablesUnderTheLock)
{
    // The threads share this input only by reading it.
    const MpReportInput input = WithDisks(Input(MPREPORT::TXT_nDrv_Format10, STATE::OpenCard, NoPort));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] { AutoSave_MP_Report(input); });
    for (auto& t : threads)
        t.join();
    QStringList expected;
    for (int i = 0; i < 8; ++i)
        expected << QStringLiteral("MP_Report/MP20261216_0000%1.txt").arg(i);
    // Eight concurrent runs got eight distinct cycles, 0 to 7, so none overwrote another's file.
    ASSERT_EQ(reportFiles(), expected);
    const QByteArray first = ReadBytes(logFolder() + "/" + expected[0]);
    // Each table has a header and two rows, which shows no thread's rows were mixed into
    // another's.
    EXPECT_EQ(first.count('\n'), 3);
    for (const QString& f : expected)
        EXPECT_EQ(ReadBytes(logFolder() + "/" + f), first) << Str(f);
    // Eight counter calls leave the next Id at 8.
    EXPECT_EQ(Ini_ReadString("ReportID", "Id", "", cycleFile()), QStringLiteral("8"));
}

TEST_F(MpReport, DisksWhoseReportNamesCoincideWriteOneAfterTheOther)
{
    // Eight disks, one file name: each report is whole, none is interleaved with another.
    MpReportInput base = Input(MPREPORT::INI_1Drv_Format01, STATE::OpenCard, 0, "same.ini");
    // The status equals the slot number, so slot n's ErrCode reads 0x000n. The model and serial
    // also carry n.
    for (int slot = 0; slot < 8; ++slot)
        SetDisk(base, slot, slot, QStringLiteral("Model%1").arg(slot), "F", "D", QStringLiteral("SN%1").arg(slot));
    std::vector<std::thread> threads;
    for (int slot = 0; slot < 8; ++slot)
        threads.emplace_back([base, slot] {
            MpReportInput input = base;
            input.iIndex = slot;
            input.Config.autosave_mp_report = MPREPORT::INI_1Drv_Format01;
            AutoSave_MP_Report(input);
            // After its INI report, each thread writes a text report to one shared name as well.
            input.Config.autosave_mp_report = MPREPORT::TXT_1Drv_Format05;
            SetConfigText(input.Config.log_mpfilename, QStringLiteral("same.txt"));
            AutoSave_MP_Report(input);
        });
    for (auto& t : threads)
        t.join();
    const QString ini = logFolder() + "/same.ini";
    // Whichever report wrote last owns the file. Every other key must name that same port, or two
    // reports were interleaved.
    const QString port = Ini_ReadString("MPreport", "Port", "", ini);
    EXPECT_EQ(Ini_ReadString("MPreport", "Model", "", ini), "Model" + port);
    EXPECT_EQ(Ini_ReadString("MPreport", "SN", "", ini), "SN" + port);
    EXPECT_EQ(Ini_ReadString("MPreport", "ErrCode", "", ini), "0x000" + port);
    const QString text = QString::fromUtf8(ReadBytes(logFolder() + "/same.txt"));
    const QString textPort = text.section(QStringLiteral("Port:"), 1).section(QStringLiteral("\r\n"), 0, 0).trimmed();
    EXPECT_TRUE(text.startsWith("SN:                     SN" + textPort + "\r\n")) << Str(text);
    EXPECT_TRUE(text.contains("Model:                  Model" + textPort + "\r\n")) << Str(text);
    // One whole text report has exactly eight CRLF lines. More would mean two reports in one file.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 8);
    // Writing one after another to the same name is not a failure, so no error is logged.
    EXPECT_EQ(logLines().filter(QStringLiteral("ERROR")), QStringList());
}

// The window hands reports to a thread of their own: in the order posted, never on the caller's
// thread, a failing job ending only itself, and a wait that sees a job still running.
TEST(MpReportQueue, RunsJobsInOrderOnItsOwnThread)
{
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    // This first job blocks until open is set, so the 50 jobs posted after it all wait behind it.
    MpReportQueue::Post([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
    });
    for (int i = 0; i < 50; ++i) {
        // Each job records its index and its thread. Job 10 throws in order to show that a failing
        // job ends only itself.
        MpReportQueue::Post([&, i] {
            std::lock_guard<std::mutex> lock(m);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            if (i == 10)
                throw std::runtime_error("one report fails");
        });
    }
    // The blocked first job keeps the queue busy.
    EXPECT_FALSE(MpReportQueue::Idle());
    // A 50 ms wait times out and returns false while a job is still running.
    EXPECT_FALSE(MpReportQueue::WaitIdle(50));
    {
        std::lock_guard<std::mutex> lock(m);
        // Set under the lock that the waiting job's predicate reads, so the notification cannot be
        // missed.
        open = true;
    }
    cv.notify_all();
    ASSERT_TRUE(MpReportQueue::WaitIdle(30000));
    EXPECT_TRUE(MpReportQueue::Idle());
    // All 50 indices ran, including the ones after job 10, so the exception did not stop the
    // queue.
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    // No job ran on the thread that posted it.
    for (const std::thread::id& id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

}  // namespace
