// A writer of a 200-key file killed at random instants, over and over: every read afterwards
// finds the old or the new file whole, and at most the killed writer's temporary file beside it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"
#include "util/ini_format.h"

constexpr int CrashKeys = 200;

namespace {

QString CrashKey(int k)
{
    return QStringLiteral("key%1").arg(k, 3, 10, QLatin1Char('0'));
}

// Every key of generation g holds "g-k" and some text, so that keys of two generations never mix
// unseen.
QString CrashValue(int generation, int k)
{
    return QStringLiteral("%1-%2 the quick brown fox jumps over the lazy dog").arg(generation).arg(k);
}

bool WriteGeneration(const QString& file, int generation)
{
    return IniStore::modify(file, [generation](IniFormat::Document& doc) {
        for (int k = 0; k < CrashKeys; ++k)
            doc.set(QStringLiteral("s"), CrashKey(k), CrashValue(generation, k));
        return true;
    });
}

}  // namespace

namespace {

constexpr int ReadyFd = 3;
const char* const WriterFileVariable = "ZENTROVA_INI_CRASH_WRITER";

using IniCrash = StationFolder;

// The helper process: this executable started on the disabled test below with the file named in
// ZENTROVA_INI_CRASH_WRITER. Says it is ready on descriptor 3, then rewrites the file with one
// generation after the other until it is killed.
TEST(IniCrashWriter, DISABLED_RewritesUntilKilled)
{
    const QString file = qEnvironmentVariable(WriterFileVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "the crash test's helper only";
    int generation =
        Ini_ReadString(QStringLiteral("s"), CrashKey(0), QStringLiteral("0"), file).section('-', 0, 0).toInt();
    ASSERT_EQ(::write(ReadyFd, "R", 1), 1);
    for (;;)
        ASSERT_TRUE(WriteGeneration(file, ++generation));
}


// The generation the file holds when it is whole, else -1 (with the reason in *why).
int WholeGeneration(const QString& file, std::string* why)
{
    QByteArray raw;
    IniFormat::Document doc;
    if (!Platform::readFile(file, 1 << 20, &raw) || !IniFormat::parse(QString::fromUtf8(raw), &doc)) {
        *why = "unreadable: " + raw.right(200).toStdString();
        return -1;
    }
    const IniFormat::Section* sec = doc.section(QStringLiteral("s"));
    if (!sec || sec->items.size() != CrashKeys) {
        *why = "keys missing: " + std::to_string(sec ? sec->items.size() : 0);
        return -1;
    }
    const int generation = sec->items.front().second.section('-', 0, 0).toInt();
    for (int k = 0; k < CrashKeys; ++k) {
        const QString* v = sec->stored(CrashKey(k));
        if (!v || *v != CrashValue(generation, k)) {
            *why = "key " + std::to_string(k) + " of another generation";
            return -1;
        }
    }
    return generation;
}

TEST_F(IniCrash, KilledWritersLeaveTheOldOrTheNewFileWhole)
{
    const QString file = path(QStringLiteral("crash.ini"));
    ASSERT_TRUE(WriteGeneration(file, 0));
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray target = QFile::encodeName(file);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    // The helper's environment, made before any fork (a forked child of this threaded process
    // may only call async-signal-safe functions).
    // A helper killed with -9 leaves its temporary folders behind: it makes them in this test's.
    const QString helperTmp = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(helperTmp));
    std::vector<std::string> variables = {std::string(WriterFileVariable) + "=" + target.toStdString(),
                                          "TMPDIR=" + QFile::encodeName(helperTmp).toStdString()};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, WriterFileVariable, std::strlen(WriterFileVariable)) != 0
            && std::strncmp(*e, "TMPDIR=", 7) != 0)
            variables.emplace_back(*e);
    std::vector<char*> environment;
    for (std::string& v : variables)
        environment.push_back(v.data());
    environment.push_back(nullptr);

    constexpr int Kills = 120;
    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    int last = 0;
    while (kills < Kills && clock.elapsed() < 60000) {
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(ready[1], ReadyFd);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execle(self.constData(), self.constData(), "--gtest_filter=IniCrashWriter.DISABLED_RewritesUntilKilled",
                     "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr), environment.data());
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        ::close(ready[1]);
        pollfd p{ready[0], POLLIN, 0};
        char byte = 0;
        const bool started = ::poll(&p, 1, 20000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (started)
            ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 20000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);  // prompt after SIGKILL
        ASSERT_TRUE(started) << "the writer did not start";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        ++kills;

        std::string why;
        const int generation = WholeGeneration(file, &why);
        ASSERT_GE(generation, last) << "after kill " << kills << ": " << why;
        last = generation;
        const QStringList temporaries =
            QDir(dir.path()).entryList({QStringLiteral(".crash.ini.tmp-*")}, QDir::Files | QDir::Hidden);
        ASSERT_LE(temporaries.size(), 1) << "after kill " << kills << ": " << temporaries.join(' ').toStdString();
    }
    EXPECT_GE(kills, 20) << "too few kills within the time bound";
    EXPECT_GT(last, 0) << "no write ever finished";
}

}  // namespace
