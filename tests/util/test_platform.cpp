// The platform module and the path helpers built on it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "test_support.h"

namespace {

using PlatformTest = StationFolder;

// The fixture is expected to make dir.path() both the program folder and the process working
// directory. Getfullpath joins a folder and a file below that base and turns backslashes into
// slashes, so "FW\\TB" with "a.fw" gives dir/FW/TB/a.fw. An empty part is left out: ("Logs", "")
// gives dir/Logs with no trailing slash, and ("", "") gives dir itself.
TEST_F(PlatformTest, ProgramFolderIsTheWorkingDirectory)
{
    EXPECT_EQ(Platform::programFolder(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(str(Getfullpath(QString(), QString())), str(dir.path()));
    EXPECT_EQ(str(Getfullpath(QStringLiteral("FW\\TB"), QStringLiteral("a.fw"))), str(dir.path() + "/FW/TB/a.fw"));
    EXPECT_EQ(str(Getfullpath(QString(), QStringLiteral("Auto.dat"))), str(dir.path() + "/Auto.dat"));
    EXPECT_EQ(str(Getfullpath(QStringLiteral("Logs"), QString())), str(dir.path() + "/Logs"));
}

TEST_F(PlatformTest, ResourceFilesFollowTheBaseAndIgnoreCase)
{
    // With no base set, ResourceFile resolves below dir/Resource even though no such file exists
    // yet.
    EXPECT_EQ(str(ResourceFile(QStringLiteral("ErrCodeList.ini"))), str(dir.path() + "/Resource/ErrCodeList.ini"));
    QDir(dir.path()).mkpath(QStringLiteral("other/Resource"));
    writeBytes(path(QStringLiteral("other/Resource/errcodelist.INI")), "[ErrorCodeString]\n");
    // After SetResourceBase, the lookup moves below the new base and returns the name as it is
    // spelled on disk, so a request for "ErrCodeList.ini" yields "errcodelist.INI".
    SetResourceBase(path(QStringLiteral("other")));
    EXPECT_EQ(str(ResourceFile(QStringLiteral("ErrCodeList.ini"))), str(dir.path() + "/other/Resource/errcodelist.INI"));
}

// toPath changes only the separators and leaves brackets alone. Only a path that starts with a
// slash counts as absolute, so a drive path such as "D:\\Logs" is treated as relative.
TEST_F(PlatformTest, PathTexts)
{
    EXPECT_EQ(str(Platform::toPath(QStringLiteral("MP_Report\\MP[DAY]\\a.ini"))), "MP_Report/MP[DAY]/a.ini");
    EXPECT_TRUE(Platform::isAbsolutePath(QStringLiteral("/var/log")));
    EXPECT_FALSE(Platform::isAbsolutePath(QStringLiteral("D:\\Logs")));
    EXPECT_FALSE(Platform::isAbsolutePath(QStringLiteral("Logs")));
}

TEST_F(PlatformTest, FilesAreFoundIgnoringCase)
{
    writeBytes(path(QStringLiteral("Programmer_TB_V1.FW")), "x");
    writeBytes(path(QStringLiteral("b.ini")), "x");
    writeBytes(path(QStringLiteral("A.INI")), "x");
    writeBytes(path(QStringLiteral("c.Ini")), "x");
    writeBytes(path(QStringLiteral("notes.txt")), "x");
    // d.ini is made as a folder, not a file, so the "*.ini" listing below shows that listFiles
    // returns files only.
    QDir(dir.path()).mkdir(QStringLiteral("d.ini"));

    // When one entry matches ignoring case, findFileCaseInsensitive returns that entry's real
    // spelling.
    EXPECT_EQ(str(Platform::findFileCaseInsensitive(path(QStringLiteral("programmer_tb_v1.fw")))),
              str(path(QStringLiteral("Programmer_TB_V1.FW"))));
    EXPECT_EQ(str(Platform::findFileCaseInsensitive(path(QStringLiteral("b.ini")))), str(path(QStringLiteral("b.ini"))));
    // A name with no match comes back exactly as asked, so the caller can still create a file
    // under that path.
    EXPECT_EQ(str(Platform::findFileCaseInsensitive(path(QStringLiteral("none.fw")))), str(path(QStringLiteral("none.fw"))));
    // Folders on the way are found the same way.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("FW/Sub")));
    writeBytes(path(QStringLiteral("FW/Sub/Prog.fw")), "x");
    // Folder names are matched the same way, and each part of a deeper path is matched in turn.
    EXPECT_EQ(str(Platform::findFileCaseInsensitive(path(QStringLiteral("fw")))), str(path(QStringLiteral("FW"))));
    EXPECT_EQ(str(Platform::findFileCaseInsensitive(path(QStringLiteral("fw/sub/PROG.FW")))),
              str(path(QStringLiteral("FW/Sub/Prog.fw"))));
    // If any part is missing, the whole asked path is returned unchanged, including the "fw" part
    // that does exist as "FW".
    EXPECT_EQ(str(Platform::findFileCaseInsensitive(path(QStringLiteral("fw/none.fw")))), str(path(QStringLiteral("fw/none.fw"))));
    // The patterns also match ignoring case: "*PROG*.fw" finds "Programmer_TB_V1.FW", and
    // notes.txt and the d.ini folder are left out.
    EXPECT_EQ(Platform::listFiles(dir.path(), QStringLiteral("*.ini")),
              (QStringList{QStringLiteral("A.INI"), QStringLiteral("b.ini"), QStringLiteral("c.Ini")}));
    EXPECT_EQ(Platform::listFiles(dir.path(), QStringLiteral("*PROG*.fw")), QStringList{QStringLiteral("Programmer_TB_V1.FW")});
}

// A writer killed between creating and renaming its temporary file leaves it behind: the next
// write of the same target removes it, but never a file another writer is still writing.
TEST_F(PlatformTest, AtomicWriteRemovesStaleTemporaryFilesOfItsTarget)
{
    // Only hidden temporaries of this exact target whose suffix is a run of hex digits, in either
    // case, count as stale. The kept names test each limit: a non-hex suffix ("busy", "xyz"),
    // another target (.b.ini), no leading dot, and an empty suffix.
    const QStringList stale = {".a.ini.tmp-1f2e3d", ".a.ini.tmp-ABC0"};
    const QStringList kept = {".a.ini.tmp-busy", ".b.ini.tmp-12", ".a.ini.tmp-xyz", "a.ini.tmp-12", ".a.ini.tmp-"};
    for (const QString& name : stale + kept)
        writeBytes(path(name), "partial");
    // A live writer's file: held open and locked.
    const QString busy = path(QStringLiteral(".a.ini.tmp-5eed"));
    writeBytes(busy, "partial");
    // The exclusive flock marks this temporary as in use. Its hex suffix looks stale, so only the
    // lock can keep writeFileAtomic from removing it.
    const int fd = ::open(QFile::encodeName(busy).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    // The write runs while the lock is still held. The descriptor is closed only afterwards.
    ASSERT_TRUE(Platform::writeFileAtomic(path(QStringLiteral("a.ini")), "new"));
    ::close(fd);
    QStringList expected = kept;
    expected << QStringLiteral(".a.ini.tmp-5eed") << QStringLiteral("a.ini");
    expected.sort();
    // QDir::Hidden is needed because dot files are otherwise left out. Without it the temporaries
    // would never appear and the comparison would pass no matter what.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readBytes(path(QStringLiteral("a.ini"))), QByteArray("new"));
}

// The mode argument applies only when the target is created. A rewrite keeps the existing file's
// mode, so a file changed to 0644 stays 0644 even though 0600 is asked for again.
TEST_F(PlatformTest, AtomicWriteModes)
{
    const QString fresh = path(QStringLiteral("fresh.bin"));
    ASSERT_TRUE(Platform::writeFileAtomic(fresh, "abc", 0600));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0644), 0);
    ASSERT_TRUE(Platform::writeFileAtomic(fresh, "defg", 0600));
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readBytes(fresh), QByteArray("defg"));
    // writeFileAtomic returns false when the parent folder is missing.
    EXPECT_FALSE(Platform::writeFileAtomic(path(QStringLiteral("no/such/folder/x")), "abc"));
    EXPECT_FALSE(Platform::writeFileAtomic(dir.path(), "abc"));  // never replaces a folder
}

TEST_F(PlatformTest, ProcessScan)
{
    // The test binary's own file name must be reported as running.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(Platform::isProcessRunning(self));
    EXPECT_TRUE(CheckTaskRunning(self));
    // CheckTaskRunning compares names case-sensitively. An unknown name and an empty name are
    // never found.
    EXPECT_FALSE(CheckTaskRunning(self.toUpper()));
    EXPECT_FALSE(CheckTaskRunning(QStringLiteral("no_such_program_zq.exe")));
    EXPECT_FALSE(CheckTaskRunning(QString()));
}

TEST_F(PlatformTest, MacAddressAndAdmin)
{
    // The MAC address is expected as exactly twelve upper-case hex digits with no separators.
    // IsAdmin is true only when the effective user id is root's.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{12}$")).match(Platform::macAddress()).hasMatch());
    EXPECT_EQ(IsAdmin(), ::geteuid() == 0);
}

TEST_F(PlatformTest, OutsideCommandsRunWithoutAShell)
{
    // The drive name is one argument, whatever it holds; the program comes from the program folder.
    const QString script = path(QStringLiteral("record.sh"));
    // The script writes each argument it receives in angle brackets, one per line, into args.txt.
    // It then appends "eof" if its standard input is already at end of file, or "input" if a line
    // arrived.
    writeBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done > args.txt\n"
                       "if read line; then echo input >> args.txt; else echo eof >> args.txt; fi\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The command names the script by its bare name, so it is found in the program folder. Its
    // quotes split it into "first arg" and "second". The drive text follows as one more argument,
    // with ";" and "$(id)" kept literally.
    ASSERT_TRUE(Platform::startDetached(QStringLiteral("record.sh \"first arg\" second"),
                                        QStringLiteral("/dev/x; touch pwned $(id)")));
    const QString out = path(QStringLiteral("args.txt"));
    QElapsedTimer timer;
    timer.start();
    // startDetached returns before the script finishes. The loop polls every 20 ms, for up to 5 s,
    // until either final word appears.
    while (!readBytes(out).contains("eof") && !readBytes(out).contains("input") && timer.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_EQ(readBytes(out).toStdString(), "<first arg>\n<second>\n</dev/x; touch pwned $(id)>\neof\n");
    // The missing "pwned" file shows that no shell ever interpreted the drive text.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("pwned"))));
    // startDetached returns false for an empty command and for a program that is not in the
    // program folder.
    EXPECT_FALSE(Platform::startDetached(QString(), QStringLiteral("x")));
    EXPECT_FALSE(Platform::startDetached(QStringLiteral("no_such_tool_zq"), QStringLiteral("x")));
}

// A link made by another user (only root can give one away).
void ForeignLink(const QString& target, const QString& link)
{
    ASSERT_TRUE(QFile::link(target, link));
    // lchown changes the owner of the link itself, not of its target. Giving a file away like this
    // needs root.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
}

// Log, report and record folders may be shared with other users of the machine: whatever they
// put there, the station never writes through it, and a folder they could change is refused.
TEST_F(PlatformTest, FilesInSharedFoldersNeverLeadElsewhere)
{
    // Without root the foreign links and folders cannot be made, so the test is skipped rather
    // than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make links and folders of another user";
    QTemporaryDir victims;
    const QString victim = victims.filePath(QStringLiteral("victim"));
    writeBytes(victim, "precious");
    const QString shared = path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // A world-writable folder with the sticky bit is accepted, because the sticky bit stops other
    // users from removing or renaming entries they do not own.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);  // like /tmp
    EXPECT_TRUE(Platform::folderOpenToOthers(shared).isEmpty());

    // A file rewritten whole: the link is replaced, its target untouched.
    ASSERT_NO_FATAL_FAILURE(ForeignLink(victim, shared + QStringLiteral("/report.txt")));
    // The foreign link is replaced by a regular file holding the new bytes. The victim keeps its
    // content, which is checked at the end.
    ASSERT_TRUE(Platform::writeFileAtomic(shared + QStringLiteral("/report.txt"), "report"));
    EXPECT_FALSE(QFileInfo(shared + QStringLiteral("/report.txt")).isSymLink());
    EXPECT_EQ(readBytes(shared + QStringLiteral("/report.txt")), QByteArray("report"));

    // Files appended to or rewritten in place: the same, and no FIFO blocks the opener.
    for (const auto purpose : {Platform::OpenFor::Append, Platform::OpenFor::ReadWrite}) {
        const QString file = shared + QStringLiteral("/day.log");
        // The file is removed first so that each pass starts again from a foreign link.
        QFile::remove(file);
        ASSERT_NO_FATAL_FAILURE(ForeignLink(victim, file));
        QString why;
        const int fd = Platform::openNoFollow(file, purpose, &why);
        // The reason text is printed only when the open fails.
        ASSERT_GE(fd, 0) << str(why);
        ASSERT_EQ(::write(fd, "line\n", 5), 5);
        ::close(fd);
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        EXPECT_EQ(readBytes(file), QByteArray("line\n"));
    }
    const QString fifo = shared + QStringLiteral("/fifo.log");
    // A FIFO is created in the shared folder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    QString why;
    for (const auto purpose : {Platform::OpenFor::Append, Platform::OpenFor::ReadWrite}) {
        // Each purpose must be refused with -1, and the reason must name the FIFO's path.
        EXPECT_EQ(Platform::openNoFollow(fifo, purpose, &why), -1);  // at once, not when a reader comes
        EXPECT_TRUE(why.contains(fifo)) << str(why);
    }
    // The victim's unchanged content shows that none of the opens or writes above went through a
    // link.
    EXPECT_EQ(readBytes(victim), QByteArray("precious"));

    // Folders below a shared one: never through a link, never one another user could change.
    ASSERT_NO_FATAL_FAILURE(ForeignLink(victims.path(), shared + QStringLiteral("/MP_Report")));
    // The relative folder uses a backslash, which is taken as a separator. Because MP_Report is
    // another user's link, the request is refused and nothing is created at the link's target.
    EXPECT_FALSE(Platform::makeFoldersBelow(shared, QStringLiteral("MP_Report\\sub"), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("symbolic link"))) << str(why);
    EXPECT_FALSE(QFileInfo::exists(victims.filePath(QStringLiteral("sub"))));
    ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/theirs")));
    // This is a real folder, not a link, but it is owned by user id 65534 rather than by the root
    // running the test. That ownership alone is enough for a refusal.
    ASSERT_EQ(::chown(QFile::encodeName(shared + QStringLiteral("/theirs")).constData(), 65534, 65534), 0);
    EXPECT_FALSE(Platform::makeFoldersBelow(shared, QStringLiteral("theirs/sub"), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("belongs to user id 65534"))) << str(why);
    // A path that does not exist yet is created in full below the sticky shared folder.
    EXPECT_TRUE(Platform::makeFoldersBelow(shared, QStringLiteral("ours/sub"), &why)) << str(why);
    EXPECT_TRUE(Platform::canCreateIn(shared + QStringLiteral("/ours/sub"), &why)) << str(why);
    // The new folder must be empty even with hidden entries listed, so canCreateIn left nothing
    // behind while checking.
    EXPECT_EQ(QDir(shared + QStringLiteral("/ours/sub")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());

    // A folder anybody may write in without the sticky bit is refused, named in the reason.
    const QString open = path(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    // Mode 0777 without the sticky bit lets any user replace entries in the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    EXPECT_FALSE(Platform::makeFoldersBelow(open, QStringLiteral("Dbg_Log"), &why));
    EXPECT_TRUE(why.contains(open) && why.contains(QStringLiteral("no sticky bit"))) << str(why);
    // The refusal happens before anything is made.
    EXPECT_FALSE(QFileInfo::exists(open + QStringLiteral("/Dbg_Log")));

    // The station's own link in its own folder (a configuration kept elsewhere) is followed.
    const QString real = path(QStringLiteral("real.ini"));
    writeBytes(real, "old");
    ASSERT_TRUE(QFile::link(real, path(QStringLiteral("link.ini"))));
    // A link owned by the station inside its own folder is written through: real.ini gets the new
    // bytes and the link itself survives.
    ASSERT_TRUE(Platform::writeFileAtomic(path(QStringLiteral("link.ini")), "new"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link.ini"))).isSymLink());
    EXPECT_EQ(readBytes(real), QByteArray("new"));
    EXPECT_EQ(readBytes(victim), QByteArray("precious"));
}

// Whoever may edit a configuration must not run any program with the station's rights: only a
// program inside the station folder runs, once links and ".." are resolved.
TEST_F(PlatformTest, OnlyAProgramOfTheStationFolderRuns)
{
    QTemporaryDir elsewhere;
    const QString marker = elsewhere.filePath(QStringLiteral("ran"));
    // Every script, wherever it lives, touches the same marker. The marker's presence is how each
    // case tells whether a program really ran.
    const QByteArray script = "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n";
    const QString outside = elsewhere.filePath(QStringLiteral("outside.sh"));
    writeBytes(outside, script);
    writeBytes(path(QStringLiteral("inside.sh")), script);
    for (const QString& file : {outside, path(QStringLiteral("inside.sh"))})
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // link.sh lies inside the station folder but points outside it. It must be judged by its
    // resolved target.
    ASSERT_TRUE(QFile::link(outside, path(QStringLiteral("link.sh"))));
    writeBytes(path(QStringLiteral("notes.txt")), script);
    // This path climbs out of the station folder with "..".
    const QString up = QDir(dir.path()).relativeFilePath(outside);  // "../<folder>/outside.sh"
    ASSERT_TRUE(up.startsWith(QStringLiteral("../")));
    // A folder beside the station folder whose name begins with the station folder's name.
    const QString sibling = QDir(dir.path()).canonicalPath() + QStringLiteral("-other");
    ASSERT_TRUE(QDir().mkpath(sibling));
    // The unique_ptr with a custom deleter removes the sibling folder whenever the test leaves,
    // including the early return of a failed ASSERT. It holds `this` only because a deleter never
    // runs for a null pointer.
    const std::unique_ptr<void, std::function<void(void*)>> removeSibling(
        this, [sibling](void*) { QDir(sibling).removeRecursively(); });
    const QString besides = sibling + QStringLiteral("/beside.sh");
    writeBytes(besides, script);
    ASSERT_TRUE(QFile::setPermissions(besides, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    struct Case {
        QString command;
        const char* why;  // empty: it runs
    };
    // A bare "touch" is refused although it would be found on the usual search path, so bare names
    // are looked up only in the station folder. notes.txt holds a valid script but has no execute
    // permission.
    const Case cases[] = {
        {QStringLiteral("inside.sh"), ""},
        {path(QStringLiteral("inside.sh")), ""},
        {outside, "outside the station folder"},
        {up, "outside the station folder"},
        {besides, "outside the station folder"},
        {QStringLiteral("link.sh"), "outside the station folder"},
        {QStringLiteral("/bin/sh -c 'touch %1'").arg(marker), "outside the station folder"},
        {QStringLiteral("touch %1").arg(marker), "not found in the station folder"},
        {QStringLiteral("notes.txt"), "no executable file"},
    };
    for (const Case& c : cases) {
        // The marker is cleared before each case so that a leftover from an earlier run cannot
        // count.
        QFile::remove(marker);
        Platform::OutsideCommand command;
        const bool started = command.start(c.command, QString());
        // Testing the first character checks whether the expected reason is empty, which marks a
        // case that must run.
        if (!*c.why) {
            ASSERT_TRUE(started) << str(c.command) << ": " << str(command.error());
            EXPECT_TRUE(command.waitForExit(10000));
            EXPECT_EQ(command.exitCode(), 0) << str(c.command);
            EXPECT_TRUE(QFileInfo::exists(marker)) << str(c.command);
            continue;
        }
        EXPECT_FALSE(started) << str(c.command);
        EXPECT_TRUE(command.error().contains(QLatin1String(c.why))) << str(c.command) << ": " << str(command.error());
        QString why;
        // startDetached must refuse the same commands and give the same reason text as
        // OutsideCommand::start.
        EXPECT_FALSE(Platform::startDetached(c.command, QStringLiteral("x"), &why)) << str(c.command);
        EXPECT_EQ(why, command.error());
        // This 50 ms pause gives a program that was wrongly started time to create the marker
        // before the check.
        QThread::msleep(50);
        EXPECT_FALSE(QFileInfo::exists(marker)) << str(c.command) << " ran";
    }
}

TEST_F(PlatformTest, OutsideCommandsGiveTheirExitCode)
{
    const QString script = path(QStringLiteral("tool dir/check.sh"));
    QDir(dir.path()).mkpath(QStringLiteral("tool dir"));
    // The script exits with 3 only when it receives exactly "-v" followed by "/dev/a b", and with
    // 9 otherwise. An exit code of 3 therefore proves both the argument order and that the drive
    // text was kept as one argument.
    writeBytes(script, "#!/bin/sh\n[ \"$1\" = \"-v\" ] && [ \"$2\" = \"/dev/a b\" ] && exit 3\nexit 9\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    Platform::OutsideCommand command;
    // exitCode is -1 before anything has been started.
    EXPECT_EQ(command.exitCode(), -1);
    // The program path is quoted because it contains a space, and it uses a backslash as its
    // separator.
    ASSERT_TRUE(command.start(QStringLiteral("\"tool dir\\check.sh\" -v"), QStringLiteral("/dev/a b")));
    EXPECT_TRUE(command.waitForExit(10000));
    EXPECT_EQ(command.exitCode(), 3);

    const QString sleeper = path(QStringLiteral("sleep.sh"));
    writeBytes(sleeper, "#!/bin/sh\nexec sleep 30\n");
    ASSERT_TRUE(QFile::setPermissions(sleeper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Platform::OutsideCommand slow;
    ASSERT_TRUE(slow.start(QStringLiteral("sleep.sh"), QString()));
    // A 50 ms wait ends with false while sleep.sh is still running.
    EXPECT_FALSE(slow.waitForExit(50));
    EXPECT_EQ(slow.exitCode(), -1);  // still running; ended when it goes out of scope

    Platform::OutsideCommand missing;
    // When the start fails, waitForExit returns true at once because there is nothing to wait for,
    // and exitCode stays -1.
    EXPECT_FALSE(missing.start(QStringLiteral("missing_tool.exe"), QStringLiteral("x")));
    EXPECT_TRUE(missing.waitForExit(10));
    EXPECT_EQ(missing.exitCode(), -1);
}

}  // namespace
