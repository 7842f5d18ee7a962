#include "util/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal's settings while echo is off, so that an interrupt at the prompt gives the user
// back an echoing terminal.
termios g_savedTerminal{};
std::atomic<bool> g_echoOff{false};  // lock-free, so safe in a signal handler
const int QuietSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreTerminalAndRaise(int signal)
{
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

namespace Platform {

namespace {

QMutex& folderMutex()
{
    static QMutex m;
    return m;
}

QString& folderValue()
{
    static QString folder;
    return folder;
}

// write(2) until everything is out; false on any error but EINTR.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

qint64 toNs(const struct timespec& ts)
{
    return qint64(ts.tv_sec) * 1000000000LL + qint64(ts.tv_nsec);
}

}  // namespace

QString programFolder()
{
    {
        QMutexLocker lock(&folderMutex());
        if (!folderValue().isEmpty())
            return folderValue();
    }
    return QDir::currentPath();
}

void setProgramFolder(const QString& folder)
{
    const QString absolute = QDir(folder).absolutePath();
    QDir::setCurrent(absolute);
    QMutexLocker lock(&folderMutex());
    folderValue() = absolute;
}

bool isAdmin()
{
    return ::geteuid() == 0;
}

void debugOutput(const QString& line)
{
    // One write per line so that lines of several threads never interleave.
    static QMutex m;
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    QMutexLocker lock(&m);
    writeAll(STDERR_FILENO, bytes.constData(), bytes.size());
}

bool isProcessRunning(const QString& image)
{
    if (image.isEmpty())
        return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString base = QStringLiteral("/proc/") + pid;
        QString exe = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
        if (!exe.isEmpty()) {
            // A replaced executable reads back as "<path> (deleted)".
            const QString deleted = QStringLiteral(" (deleted)");
            if (exe.endsWith(deleted) && !QFileInfo::exists(exe))
                exe.chop(deleted.size());
        } else {
            QFile cmdline(base + QStringLiteral("/cmdline"));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QByteArray args = cmdline.read(4096);
            exe = QString::fromLocal8Bit(args.left(args.indexOf('\0') < 0 ? args.size() : args.indexOf('\0')));
            const int blank = exe.indexOf(QLatin1Char(' '));
            if (blank >= 0)
                exe.truncate(blank);
        }
        if (exe.isEmpty())
            continue;
        const int slash = exe.lastIndexOf(QLatin1Char('/'));
        if (exe.mid(slash + 1) == image)
            return true;
    }
    return false;
}

QString macAddress()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        QString hex = nic.hardwareAddress();
        hex.remove(QLatin1Char(':'));
        hex.remove(QLatin1Char('-'));
        if (hex.size() != 12 || hex == QLatin1String("000000000000"))
            continue;
        return hex.toUpper();
    }
    const quint64 random = QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFULL;
    return QString::number(random, 16).toUpper().rightJustified(12, QLatin1Char('0'));
}

QString registryFile()
{
    const QByteArray env = qgetenv("ZENTROVA_REGISTRY");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral("/etc/zentrova/registry.ini");
}

QString toPath(const QString& text)
{
    QString path = text;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool isAbsolutePath(const QString& text)
{
    return text.startsWith(QLatin1Char('/'));
}

QString findFileCaseInsensitive(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty())
        return path;
    QDir folder = info.dir();
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                 QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            return slash < 0 ? entry : path.left(slash + 1) + entry;
        }
    }
    return path;
}

QStringList listFiles(const QString& folder, const QString& pattern)
{
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Name filters ignore case unless QDir::CaseSensitive is given.
    return dir.entryList(QStringList{pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

namespace {

// Splits a configured command with shell-like quoting; the program comes from the program folder.
// A bare name that is not there is looked up on PATH, as the command interpreter would; anything
// with a folder part is taken from the program folder. The extra argument, when there is one,
// stays one argument.
bool prepareCommand(QProcess& process, const QString& commandText, const QString& extraArg)
{
    QStringList args = QProcess::splitCommand(commandText);
    if (args.isEmpty())
        return false;
    QString program = toPath(args.takeFirst());
    const QString folder = programFolder();
    if (!isAbsolutePath(program)) {
        const QString local = findFileCaseInsensitive(folder + QLatin1Char('/') + program);
        if (QFileInfo::exists(local) || program.contains(QLatin1Char('/')))
            program = local;
    }
    if (!extraArg.isEmpty())
        args.append(extraArg);
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return true;
}

}  // namespace

bool startDetached(const QString& commandText, const QString& extraArg)
{
    QProcess process;
    return prepareCommand(process, commandText, extraArg) && process.startDetached();
}

struct OutsideCommand::Running {
    QProcess process;
};

OutsideCommand::OutsideCommand() = default;

OutsideCommand::~OutsideCommand()
{
    if (running && running->process.state() != QProcess::NotRunning) {
        running->process.kill();
        running->process.waitForFinished(5000);
    }
}

bool OutsideCommand::start(const QString& commandText, const QString& extraArg)
{
    running = std::make_unique<Running>();
    if (!prepareCommand(running->process, commandText, extraArg)) {
        running.reset();
        return false;
    }
    running->process.start(QIODevice::NotOpen);
    if (!running->process.waitForStarted(30000)) {
        running.reset();
        return false;
    }
    return true;
}

bool OutsideCommand::waitForExit(int ms)
{
    if (!running || running->process.state() == QProcess::NotRunning)
        return true;
    running->process.waitForFinished(ms);
    return running->process.state() == QProcess::NotRunning;
}

int OutsideCommand::exitCode() const
{
    if (!running || running->process.state() != QProcess::NotRunning
        || running->process.exitStatus() != QProcess::NormalExit)
        return -1;
    return running->process.exitCode();
}

bool writeFileAtomic(const QString& path, const QByteArray& data, int createMode)
{
    if (path.isEmpty())
        return false;
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();

    const QByteArray targetBytes = QFile::encodeName(target);
    struct stat original {};
    const bool existed = ::stat(targetBytes.constData(), &original) == 0;
    if (existed && !S_ISREG(original.st_mode))
        return false;

    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : target.left(slash));
    const QString name = target.mid(slash + 1);

    QByteArray tempBytes;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 16);
        tempBytes = QFile::encodeName(folder + QStringLiteral("/.") + name + QStringLiteral(".tmp-") + suffix);
        fd = ::open(tempBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = true;
    if (existed) {
        // Root rewriting somebody else's file gives it back to them; failures here are harmless.
        if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
        }
        ok = ::fchmod(fd, original.st_mode & 07777) == 0;
    } else if (createMode >= 0) {
        ok = ::fchmod(fd, mode_t(createMode) & 07777) == 0;
    }
    ok = ok && writeAll(fd, data.constData(), data.size());
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(tempBytes.constData(), targetBytes.constData()) == 0;
    if (!ok) {
        ::unlink(tempBytes.constData());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool readFile(const QString& path, qint64 maxSize, QByteArray* data)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && qint64(st.st_size) <= maxSize;
    QByteArray bytes;
    qint64 done = 0;
    // The size is a hint: the file may grow or shrink while it is read.
    if (ok)
        bytes.resize(int(qMin<qint64>(maxSize, qint64(st.st_size) + 1)));
    while (ok) {
        if (done == bytes.size()) {
            if (done >= maxSize) {
                char extra = 0;
                ssize_t n = 0;
                do
                    n = ::read(fd, &extra, 1);
                while (n < 0 && errno == EINTR);
                ok = n == 0;
                break;
            }
            bytes.resize(int(qMin<qint64>(maxSize, done + 65536)));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        done += n;
    }
    ::close(fd);
    if (!ok)
        return false;
    bytes.resize(int(done));
    *data = bytes;
    return true;
}

FileStamp fileStamp(const QString& path)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(st.st_size);
    stamp.mtimeNs = toNs(st.st_mtim);
    stamp.ctimeNs = toNs(st.st_ctim);
    stamp.inode = quint64(st.st_ino);
    stamp.device = quint64(st.st_dev);
    return stamp;
}

qint64 clockNs()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return toNs(ts);
}

// Reads one line from the terminal with echo off. Standard input that is not a terminal (a pipe in
// an installation script) is read as it is. Echo goes off before the prompt is shown, so nothing
// typed once the prompt is visible is echoed; neither change of the terminal discards input that
// was typed ahead (TCSAFLUSH would, and the command would then wait for a line already typed).
bool readSecretLine(const QString& prompt, QString* secret)
{
    termios saved{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        g_savedTerminal = saved;
        for (int s : QuietSignals)
            std::signal(s, RestoreTerminalAndRaise);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        g_echoOff = true;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    QByteArray line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.append(char(c));
    const bool ok = c == '\n' || !line.isEmpty();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
        g_echoOff = false;
        for (int s : QuietSignals)
            std::signal(s, SIG_DFL);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    *secret = QString::fromLocal8Bit(line);
    line.fill('\0');
    return ok;
}

bool syncFile(int fd)
{
    return fd >= 0 && ::fdatasync(fd) == 0;
}

}  // namespace Platform
