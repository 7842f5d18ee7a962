// Trace lines, the daily debug log and the log folder.
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

// Collects what is written to standard error while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        file.open();
        // Flushing before the redirect sends text already buffered to the real standard error, not
        // into the capture.
        fflush(stderr);
        // A duplicate of the original descriptor is kept so that restore() can put it back after
        // dup2 replaces descriptor 2.
        saved = ::dup(STDERR_FILENO);
        ::dup2(file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    // restore() runs first, so the last buffered bytes reach the file and capturing stops before
    // the file is read.
    QByteArray text()
    {
        restore();
        return readBytes(file.fileName());
    }

private:
    // Only the first call does anything, because saved drops to -1. That lets both text() and the
    // destructor call it.
    void restore()
    {
        if (saved >= 0) {
            fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            saved = -1;
        }
    }
    QTemporaryFile file;
    int saved = -1;
};

class LogTest : public StationFolder {
protected:
    // The day's file is <folder>/Dbg_Log/ followed by a two-digit year, month and day, then
    // ".log".
    QString todaysLog(const QString& folder) const
    {
        return folder + QStringLiteral("/Dbg_Log/") + QDate::currentDate().toString(QStringLiteral("yyMMdd"))
               + QStringLiteral(".log");
    }
};

// Four digits, an underscore and hh:mm:ss, then a space. The rest of the line is captured. A later
// check shows the four digits are month and day.
const QRegularExpression LinePattern(QStringLiteral("^\\d{4}_\\d{2}:\\d{2}:\\d{2} (.*)$"));

TEST_F(LogTest, ResolvesTheLogFolder)
{
    const QString pf = dir.path();
    // An empty setting gives the program folder itself, and "Current-Path" adds Zentrova_Log to
    // it. Relative settings are placed under the program folder, with backslashes turned into
    // slashes.
    const struct {
        const char* setting;
        QString expected;
    } cases[] = {
        {"", pf},
        {"Current-Path", pf + QStringLiteral("/Zentrova_Log")},
        {"Fixed-Path", QStringLiteral("/var/log/Zentrova_Log")},
        {"/srv/logs", QStringLiteral("/srv/logs")},
        {"Logs\\Line1", pf + QStringLiteral("/Logs/Line1")},
        {"Logs/Line2", pf + QStringLiteral("/Logs/Line2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        bool ok = false;
        EXPECT_EQ(str(InitLogPath(QString::fromUtf8(c.setting), &ok)), str(c.expected));
        EXPECT_TRUE(ok);
    }
    // Without the debug log nothing is created.
    EXPECT_FALSE(QFileInfo::exists(pf + QStringLiteral("/Zentrova_Log")));
}

TEST_F(LogTest, OpensTheDaysFileWithTheBanner)
{
    EXPECT_EQ(str(DebugLogBanner()),
              "=================================================Zentrova_1.0.0.36-218-Mode:0"
              "===================================================");
    // The banner has 49 '=' before "Zentrova".
    EXPECT_EQ(DebugLogBanner().indexOf(QStringLiteral("Zentrova")), 49);
    // indexOf points at ':', so skipping 2 lands on the first trailing '='. What remains is 51 '='
    // after "Mode:0".
    EXPECT_EQ(DebugLogBanner().size() - DebugLogBanner().indexOf(QStringLiteral(":0=")) - 2, 51);

    // The flag is set before InitLogPath, so the configuration load opens the day's file and
    // writes the banner.
    ProgramInfo.SaveDbgLog = 1;
    bool ok = false;
    const QString folder = InitLogPath(QStringLiteral("Current-Path"), &ok);
    ASSERT_TRUE(ok);
    OutputLog(QStringLiteral("[0] midGetDiskInfo=0x0000 \u53F0"));
    const QByteArray bytes = readBytes(todaysLog(folder));
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting on '\n' gives three pieces: the banner, the one line, and the empty piece after
    // the final CR LF.
    ASSERT_EQ(lines.size(), 3) << bytes.toStdString();
    EXPECT_TRUE(lines[2].isEmpty());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r'));
    // chopped(1) drops the '\r', so the captured text can equal the banner exactly.
    const auto banner = LinePattern.match(QString::fromUtf8(lines[0].chopped(1)));
    ASSERT_TRUE(banner.hasMatch());
    EXPECT_EQ(banner.captured(1), DebugLogBanner());
    const auto line = LinePattern.match(QString::fromUtf8(lines[1].chopped(1)));
    ASSERT_TRUE(line.hasMatch());
    EXPECT_EQ(str(line.captured(1)), str(QStringLiteral("[0] midGetDiskInfo=0x0000 \u53F0")));
    EXPECT_TRUE(lines[1].startsWith(QDate::currentDate().toString(QStringLiteral("MMdd")).toLatin1() + "_"));

    // A second configuration load opens the log again: a second banner.
    InitLogPath(QStringLiteral("Current-Path"), &ok);
    EXPECT_EQ(readBytes(todaysLog(folder)).count(DebugLogBanner().toLatin1()), 2);
}

TEST_F(LogTest, LinesBeforeTheLogIsOpenedReachOnlyTheDebuggerOutput)
{
    // With DbgView on, a line goes to standard error with a "[QV] " prefix. No log is open yet, so
    // nothing is written in the folder even with SaveDbgLog on.
    ProgramInfo.DbgView = 1;
    ProgramInfo.SaveDbgLog = 1;
    StderrCapture capture;
    OutputLog(QStringLiteral("early line"));
    const QByteArray err = capture.text();
    EXPECT_EQ(err.toStdString(), "[QV] early line\n");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    ProgramInfo.DbgView = 0;
    StderrCapture quiet;
    OutputLog(QStringLiteral("not traced"));
    EXPECT_TRUE(quiet.text().isEmpty());
}

TEST_F(LogTest, SwitchingTheLogOffStopsFileLinesAtOnce)
{
    ProgramInfo.SaveDbgLog = 1;
    const QString folder = InitLogPath(QStringLiteral("Current-Path"));
    OutputLog(QStringLiteral("one"));
    // Clearing the flag drops "two" at once.
    ProgramInfo.SaveDbgLog = 0;
    OutputLog(QStringLiteral("two"));
    // Reloading with the flag off closes the file. "three" is then lost even after the flag is
    // turned back on, because writing to the file needs both the flag and an open log.
    InitLogPath(QStringLiteral("Current-Path"));  // a configuration without the debug log
    ProgramInfo.SaveDbgLog = 1;
    OutputLog(QStringLiteral("three"));
    const QByteArray bytes = readBytes(todaysLog(folder));
    EXPECT_TRUE(bytes.contains(" one\r\n"));
    EXPECT_FALSE(bytes.contains("two"));
    EXPECT_FALSE(bytes.contains("three"));
}

TEST_F(LogTest, FailureToOpenTheLogIsReported)
{
    // A plain file with the folder's name makes creating the folder fail. The resolved path is
    // still returned, with ok false.
    writeBytes(path(QStringLiteral("blocker")), "a file where a folder should be");
    ProgramInfo.SaveDbgLog = 1;
    bool ok = true;
    const QString folder = InitLogPath(QStringLiteral("blocker"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(folder, path(QStringLiteral("blocker")));
    OutputLog(QStringLiteral("goes nowhere"));  // no file, no crash
}

// The log folder may be shared with other users: their link in place of the day's file is
// replaced, never appended through, and a folder anybody may change is not written at all.
TEST_F(LogTest, TheLogIsNeverWrittenThroughAnotherUsersLink)
{
    // Only root can give the link to another owner with lchown.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make another user's link";
    QTemporaryDir victims;
    const QString victim = victims.filePath(QStringLiteral("victim"));
    writeBytes(victim, "precious");
    const QString folder = path(QStringLiteral("Logs"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Dbg_Log")));
    // 01777 is world-writable with the sticky bit, the mode that is accepted.
    for (const QString& f : {folder, folder + QStringLiteral("/Dbg_Log")})
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(victim, todaysLog(folder)));
    // The link at the day's file now belongs to uid 65534, not to this process.
    ASSERT_EQ(::lchown(QFile::encodeName(todaysLog(folder)).constData(), 65534, 65534), 0);
    ProgramInfo.SaveDbgLog = 1;
    bool ok = false;
    QString why;
    InitLogPath(folder, &ok, &why);
    ASSERT_TRUE(ok) << str(why);
    OutputLog(QStringLiteral("a line"));
    // The file is closed before the checks read it.
    CloseDebugLog();
    EXPECT_EQ(readBytes(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(todaysLog(folder)).isSymLink());
    EXPECT_TRUE(readBytes(todaysLog(folder)).contains(" a line\r\n"));

    // Without the sticky bit the folder is still world-writable, so InitLogPath refuses it and
    // names the folder and the reason.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    InitLogPath(folder, &ok, &why);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(why.contains(folder) && why.contains(QStringLiteral("no sticky bit"))) << str(why);
    OutputLog(QStringLiteral("goes nowhere"));
    EXPECT_FALSE(readBytes(todaysLog(folder)).contains("goes nowhere"));
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole)
{
    ProgramInfo.SaveDbgLog = 1;
    const QString folder = InitLogPath(QStringLiteral("Current-Path"));
    // 8 threads of 300 lines give 2400 lines. With the banner and the empty piece after the last
    // CR LF, that makes 2402 pieces.
    constexpr int Threads = 8;
    constexpr int Lines = 300;
    // The 200-character padding makes each line long, so writes from two threads that interleave
    // would fail the pattern below.
    const QString padding(200, QLatin1Char('x'));
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < Lines; ++i)
                OutputLog(QStringLiteral("[%1] line %2 %3 end").arg(t).arg(i).arg(padding));
        });
    for (auto& w : workers)
        w.join();

    const QList<QByteArray> lines = readBytes(todaysLog(folder)).split('\n');
    ASSERT_EQ(lines.size(), Threads * Lines + 2);  // banner, the lines, nothing after the last CR LF
    const QRegularExpression whole(QStringLiteral("^\\d{4}_\\d{2}:\\d{2}:\\d{2} \\[(\\d)\\] line (\\d+) x{200} end\\r$"));
    // next[t] is the index expected from thread t. Lines of different threads may mix, but each
    // thread's own lines must come in order.
    std::vector<int> next(Threads, 0);
    // The loop starts at 1 to skip the banner and stops before the empty last piece.
    for (int i = 1; i < lines.size() - 1; ++i) {
        const auto m = whole.match(QString::fromUtf8(lines[i]));
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        const int t = m.captured(1).toInt();
        EXPECT_EQ(m.captured(2).toInt(), next[t]++);  // each thread's lines in its order
    }
}

}  // namespace
