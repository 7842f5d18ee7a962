#include "util/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QVector>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <dirent.h>
#include <sys/file.h>
#include <ctime>
#include <mutex>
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

std::mutex& folderMutex()
{
    static std::mutex m;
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
        std::lock_guard<std::mutex> lock(folderMutex());
        if (!folderValue().isEmpty())
            return folderValue();
    }
    return QDir::currentPath();
}

void setProgramFolder(const QString& folder)
{
    const QString absolute = QDir(folder).absolutePath();
    QDir::setCurrent(absolute);
    std::lock_guard<std::mutex> lock(folderMutex());
    folderValue() = absolute;
}

bool isAdmin()
{
    return ::geteuid() == 0;
}

void debugOutput(const QString& line)
{
    // One write per line so that lines of several threads never interleave.
    static std::mutex m;
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::lock_guard<std::mutex> lock(m);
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
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return path;
    // The folders on the way may be named in another case too.
    QString folder = slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    if (!folder.isEmpty())
        folder = findFileCaseInsensitive(folder);
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            if (folder.isEmpty())
                return entry;
            return folder.endsWith(QLatin1Char('/')) ? folder + entry : folder + QLatin1Char('/') + entry;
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

// The folder's path with every link resolved, ending in "/"; empty when it does not exist.
QString canonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return canonical;
    return canonical.endsWith(QLatin1Char('/')) ? canonical : canonical + QLatin1Char('/');
}

// Splits a configured command with shell-like quoting; the program must be a file inside the
// program folder once every link and ".." is resolved: a bare name is never looked up on PATH, and
// an absolute path or "../" that leads outside is refused, since whoever may edit a configuration
// would otherwise run any program with the station's rights. The extra argument, when there is
// one, stays one argument.
bool prepareCommand(QProcess& process, const QString& commandText, const QString& extraArg, QString* why)
{
    QStringList args = QProcess::splitCommand(commandText);
    if (args.isEmpty()) {
        *why = QStringLiteral("no program named");
        return false;
    }
    const QString written = toPath(args.takeFirst());
    const QString folder = programFolder();
    const QString station = canonicalFolder(folder);
    const QString named = isAbsolutePath(written) ? written : folder + QLatin1Char('/') + written;
    const QString program = QFileInfo(findFileCaseInsensitive(named)).canonicalFilePath();
    if (program.isEmpty()) {
        *why = QStringLiteral("program %1 not found in the station folder %2").arg(written, folder);
        return false;
    }
    if (station.isEmpty() || !program.startsWith(station)) {
        *why = QStringLiteral("program %1 (%2) is outside the station folder %3; not run").arg(written, program, folder);
        return false;
    }
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        *why = QStringLiteral("program %1 (%2) is no executable file; not run").arg(written, program);
        return false;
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

bool startDetached(const QString& commandText, const QString& extraArg, QString* why)
{
    QProcess process;
    QString reason;
    if (!prepareCommand(process, commandText, extraArg, &reason)) {
        if (why)
            *why = reason;
        return false;
    }
    if (!process.startDetached()) {
        if (why)
            *why = QStringLiteral("%1 cannot be started").arg(process.program());
        return false;
    }
    return true;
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
    failure.clear();
    if (!prepareCommand(running->process, commandText, extraArg, &failure)) {
        running.reset();
        return false;
    }
    running->process.start(QIODevice::NotOpen);
    if (!running->process.waitForStarted(30000)) {
        failure = QStringLiteral("%1 cannot be started: %2").arg(running->process.program(), running->process.errorString());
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

namespace {

// ".<name>.tmp-<hex>": the temporary files of target name.
bool isTemporaryOf(const char* entry, const QByteArray& prefix)
{
    if (std::strncmp(entry, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    const char* rest = entry + prefix.size();
    if (*rest == '\0')
        return false;
    for (; *rest; ++rest)
        if (!std::isxdigit(static_cast<unsigned char>(*rest)))
            return false;
    return true;
}

// Removes what writers killed between creating and renaming their temporary file left behind.
// A live writer holds a lock on its file, so only files nobody writes any more are removed.
void removeStaleTemporaries(const QString& folder, const QString& name)
{
    const QByteArray folderBytes = QFile::encodeName(folder);
    const QByteArray prefix = QFile::encodeName(QStringLiteral(".") + name + QStringLiteral(".tmp-"));
    DIR* dir = ::opendir(folderBytes.constData());
    if (!dir)
        return;
    QVector<QByteArray> stale;
    while (const dirent* e = ::readdir(dir))
        if (isTemporaryOf(e->d_name, prefix))
            stale.append(folderBytes + '/' + e->d_name);
    ::closedir(dir);
    for (const QByteArray& file : stale) {
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(file.constData());
        ::close(fd);
    }
}

QString folderOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
}

// A link that only the station's user or root can have made and that nobody else can swap:
// owned by one of them, in a folder that no other user may change.
bool trustedLink(const QString& path, const struct stat& link)
{
    return (link.st_uid == ::geteuid() || link.st_uid == 0) && folderOpenToOthers(folderOf(path)).isEmpty()
           && QFileInfo(folderOf(path)).isDir();
}

}  // namespace

bool isForeignLink(const QString& path)
{
    struct stat link {};
    return ::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode) && !trustedLink(path, link);
}

bool writeFileAtomic(const QString& path, const QByteArray& data, int createMode)
{
    if (path.isEmpty())
        return false;
    // Another user's link would make the station write wherever it points: such a link is
    // replaced by the new file, never written through.
    QString target = path;
    struct stat link {};
    if (::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode) && trustedLink(path, link)) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (!resolved.isEmpty())
            target = resolved;
    }

    const QByteArray targetBytes = QFile::encodeName(target);
    struct stat original {};
    bool existed = ::lstat(targetBytes.constData(), &original) == 0;
    if (existed && S_ISLNK(original.st_mode))
        existed = false;  // the link itself is replaced: nothing of it is kept
    else if (existed && !S_ISREG(original.st_mode))
        return false;
    // The temporary file never grants more than the finished one: a store of secrets is never
    // readable by others, not even for the moment between its creation and its chmod.
    const mode_t firstMode = existed ? (original.st_mode & 0777) : (createMode >= 0 ? mode_t(createMode) & 0777 : 0666);

    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : target.left(slash));
    const QString name = target.mid(slash + 1);

    removeStaleTemporaries(folder, name);

    QByteArray tempBytes;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 16);
        tempBytes = QFile::encodeName(folder + QStringLiteral("/.") + name + QStringLiteral(".tmp-") + suffix);
        fd = ::open(tempBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, firstMode);
        if (fd < 0 && errno != EEXIST)
            return false;
        if (fd < 0)
            continue;
        // Held until the file is renamed or removed, so that no other writer takes it for stale.
        // Another writer may have removed it between open and lock: then take a new name.
        struct stat st {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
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
    // Renamed while still open and locked; the data is on the disk already.
    if (ok)
        ok = ::rename(tempBytes.constData(), targetBytes.constData()) == 0;
    if (!ok)
        ::unlink(tempBytes.constData());
    ::close(fd);
    if (!ok)
        return false;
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
