// The platform's safeguards for what other users of the machine could reach: files in folders
// that others may share (log, report and record folders), files that hold secrets, and a bound
// on a socket whose peer stops answering.
#include "util/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Platform {

namespace {

// Whether a user other than the station's (or root) could change the folder's entries: the
// reason, or empty. A sticky folder lets nobody replace another's entries.
QString openToOthers(const struct stat& st)
{
    // The order of the tests matters. An owner other than the station's user or root is refused
    // even on a sticky folder, because that owner can change the folder's mode and entries anyway.
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return QStringLiteral("it belongs to user id %1").arg(st.st_uid);
    // Checked before the write bits, so a folder with mode 1777 (as /tmp usually has) passes.
    if (st.st_mode & S_ISVTX)
        return QString();
    if (st.st_mode & S_IWOTH)
        return QStringLiteral("any user may write in it and it has no sticky bit");
    // Group write counts only for a group other than root's or the station's effective group. For
    // example, mode 0775 passes with the station's own gid and is refused with any other gid.
    if ((st.st_mode & S_IWGRP) && st.st_gid != 0 && st.st_gid != ::getegid())
        return QStringLiteral("group id %1 may write in it and it has no sticky bit").arg(st.st_gid);
    return QString();
}

}  // namespace

// Only a path that stat resolves to a folder is judged; a missing path, or one naming a file,
// gives empty (no objection). stat follows links, so a link to a folder is judged by its target.
QString folderOpenToOthers(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QString();
    return openToOthers(st);
}

// The checks use fstat on the descriptor already open, so the file that is judged is the same file
// that is read, even if the path is renamed in between.
bool readPrivateFile(const QString& path, qint64 maxSize, QByteArray* data, QString* why)
{
    // Not blocking: a FIFO in the file's place must not hang the reader.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = QStringLiteral("%1 cannot be read (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    QString reason;
    // The checks run in order and the first failure sets the reason. For example, a station-owned
    // file of mode 0640 fails the 077 test because group read is set.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        reason = QStringLiteral("%1 is no regular file").arg(path);
    else if (st.st_uid != ::geteuid())
        reason = QStringLiteral("%1 belongs to user id %2, not to the station's user id %3").arg(path).arg(st.st_uid).arg(::geteuid());
    else if (st.st_mode & 077)
        reason = QStringLiteral("%1 may be read or written by others (chmod 600 it)").arg(path);
    else if (qint64(st.st_size) > maxSize)
        reason = QStringLiteral("%1 is too large").arg(path);
    QByteArray bytes;
    if (reason.isEmpty()) {
        // Reads up to the size fstat reported. A file that shrinks ends the loop at end of file,
        // and the buffer is trimmed to what was read; growth past that size is not read.
        bytes.resize(int(st.st_size));
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            // A read interrupted by a signal is retried; any other error, or end of file, stops
            // with what was read so far.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        bytes.resize(int(done));
    }
    ::close(fd);
    // The descriptor is closed on both paths before the result is reported, and data is written
    // only on success.
    if (!reason.isEmpty()) {
        *why = reason;
        return false;
    }
    *data = bytes;
    return true;
}

// Creates each ancestor in turn from the root with mode 0700 (less the umask), keeping existing
// folders and their modes untouched. Success is judged by whether the full path ends up a folder,
// so a file in the way fails at a later mkdir or at that final test.
bool makePrivateFolder(const QString& folder)
{
    const QString absolute = QDir(folder).absolutePath();
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(absolute).isDir();
}

// The base is created with default modes and must then pass the openness check. Below it, each
// part is created one level at a time and checked with lstat, so a link planted at any level is
// refused rather than followed.
bool makeFoldersBelow(const QString& base, const QString& relative, QString* why)
{
    if (!QDir().mkpath(base)) {
        *why = QStringLiteral("folder %1 cannot be created").arg(base);
        return false;
    }
    QString reason = folderOpenToOthers(base);
    if (!reason.isEmpty()) {
        *why = QStringLiteral("folder %1 is refused: %2").arg(base, reason);
        return false;
    }
    QString path = base;
    // Empty parts from doubled or trailing slashes are dropped by the split and "." adds nothing.
    // A ".." is refused before that level is made: "a/../b" creates a, then fails.
    const QStringList parts = toPath(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String("."))
            continue;
        path += QLatin1Char('/') + part;
        const QByteArray bytes = QFile::encodeName(path);
        if (part == QLatin1String("..")) {
            *why = QStringLiteral("%1 leaves the folder %2").arg(relative, base);
            return false;
        }
        // Mode 0777 is reduced by the process umask. An existing entry (EEXIST) is accepted here
        // and then judged by lstat below.
        if (::mkdir(bytes.constData(), 0777) != 0 && errno != EEXIST) {
            *why = QStringLiteral("cannot create folder %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        struct stat st {};
        if (::lstat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *why = S_ISLNK(st.st_mode) ? QStringLiteral("cannot create folder %1: a symbolic link is there, not followed").arg(path)
                                       : QStringLiteral("cannot create folder %1: it is no folder").arg(path);
            return false;
        }
        // Every level is checked, so a folder in the chain that others can write cannot have its
        // children swapped underneath it.
        reason = openToOthers(st);
        if (!reason.isEmpty()) {
            *why = QStringLiteral("folder %1 is refused: %2").arg(path, reason);
            return false;
        }
    }
    return true;
}

// Proves writability by creating a randomly named empty file with O_EXCL and O_NOFOLLOW, then
// removing it. A name clash or a planted link makes the open fail rather than touch an existing
// entry.
bool canCreateIn(const QString& folder, QString* why)
{
    const QString probe = folder + QStringLiteral("/.zentrova-probe-")
                          + QString::number(QRandomGenerator::global()->generate64(), 16);
    const QByteArray bytes = QFile::encodeName(probe);
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QStringLiteral("folder %1 cannot be written (%2)").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    ::unlink(bytes.constData());
    return true;
}

int openNoFollow(const QString& path, OpenFor purpose, QString* why)
{
    const QByteArray bytes = QFile::encodeName(path);
    // Append opens write-only with O_APPEND so every write lands at the end; otherwise the file
    // opens read-write. An existing file is not truncated, and a new one gets 0644 less the umask.
    const int access = purpose == OpenFor::Append ? (O_WRONLY | O_APPEND) : O_RDWR;
    // Not blocking on open: a FIFO put in the file's place must not hang the station.
    const int flags = access | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(bytes.constData(), flags, 0644);
    // O_EXCL on the retry makes the open fail if anything reappears at the path between the unlink
    // and the open. An EACCES that has no link behind it is reported as an error below.
    if (fd < 0 && (errno == ELOOP || errno == EACCES)) {
        // A link in the file's place is replaced by a new file, never written through (in a
        // sticky folder another user's link refuses the creating open with EACCES, not ELOOP).
        struct stat st {};
        if (::lstat(bytes.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(bytes.constData()) == 0)
            fd = ::open(bytes.constData(), flags | O_EXCL, 0644);
    }
    if (fd < 0) {
        *why = QStringLiteral("%1 cannot be opened (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    struct stat st {};
    // A folder, device or FIFO at the path is refused after opening. Non-blocking mode is cleared
    // only for a regular file, so later reads and writes block normally.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("%1 is no regular file").arg(path);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// True only when the path itself was a symbolic link and was unlinked. A missing path, or any
// other kind of entry, gives false and is left alone.
bool dropLink(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st {};
    return ::lstat(bytes.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(bytes.constData()) == 0;
}

namespace {

// One thread for every deadline of the process: it sleeps until the earliest one.
class DeadlineWatch {
public:
    // Runs at process exit for the static instance. stopping is set under the lock so the thread
    // cannot miss it between its check and its wait; the thread is then woken and joined.
    ~DeadlineWatch()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // The thread starts on the first deadline. Ids count up from 1, so 0 never names an entry.
    // Notifying lets the thread shorten its sleep when this deadline, for example now plus 500 ms,
    // comes before the one it waits for.
    quint64 add(int fd, int ms)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!thread.joinable())
            thread = std::thread([this] { run(); });
        const quint64 id = ++lastId;
        entries[id] = Entry{fd, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), false};
        wake.notify_all();
        return id;
    }

    // Erasing under the lock means that once remove returns, the thread will not shut down this
    // descriptor, so the caller may close it. An unknown id is ignored.
    void remove(quint64 id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.erase(id);
    }

    // False for an unknown or removed id, as well as for a deadline not yet reached.
    bool fired(quint64 id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = entries.find(id);
        return it != entries.end() && it->second.fired;
    }

private:
    // fired marks a deadline already acted on, so each descriptor is shut down once; the entry
    // stays until its owner removes it.
    struct Entry {
        int fd;
        std::chrono::steady_clock::time_point deadline;
        bool fired;
    };

    // Each pass shuts down every due entry and finds the earliest pending deadline to sleep until.
    // With none pending, it waits for add or the destructor to notify. An early or spurious wakeup
    // just repeats the scan.
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            const auto now = std::chrono::steady_clock::now();
            auto next = std::chrono::steady_clock::time_point::max();
            for (auto& [id, e] : entries) {
                if (e.fired)
                    continue;
                // Under the lock: the owner removes its entry before it may close the descriptor.
                if (e.deadline <= now) {
                    ::shutdown(e.fd, SHUT_RDWR);
                    e.fired = true;
                } else if (e.deadline < next) {
                    next = e.deadline;
                }
            }
            if (next == std::chrono::steady_clock::time_point::max())
                wake.wait(lock);
            else
                wake.wait_until(lock, next);
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::map<quint64, Entry> entries;
    quint64 lastId = 0;
    bool stopping = false;
    std::thread thread;
};

DeadlineWatch& deadlineWatch()
{
    // A function-local static is built on first use in a thread-safe way and destroyed at exit,
    // which joins the thread.
    static DeadlineWatch watch;
    return watch;
}

}  // namespace

// A negative descriptor registers nothing. A zero id makes the destructor and expired do nothing.
SocketDeadline::SocketDeadline(int fd, int ms)
{
    if (fd >= 0)
        id = deadlineWatch().add(fd, ms);
}

// Removing the entry before the owner closes the socket keeps the thread from shutting down a
// descriptor number the system may have reused.
SocketDeadline::~SocketDeadline()
{
    if (id)
        deadlineWatch().remove(id);
}

// Lets the caller tell a shutdown by the deadline apart from other failures of its socket calls.
bool SocketDeadline::expired() const
{
    return id && deadlineWatch().fired(id);
}

}  // namespace Platform
