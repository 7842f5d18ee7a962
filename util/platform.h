// The one place that talks to the operating system. Everything else goes through here, so that
// another platform's source file can be added beside platform_posix.cpp without touching callers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

namespace Platform {

// The program folder: the executable's folder, made the working directory at start-up.
// Tests point it at a fixture folder through setProgramFolder (which also changes directory).
// Until it is set, the working directory is the program folder.
QString programFolder();
void setProgramFolder(const QString& folder);

// Administrator rights: effective user id 0.
bool isAdmin();

// Debugger output: one line on standard error.
void debugOutput(const QString& line);

// True when a running process's executable file name equals image (case-sensitive).
bool isProcessRunning(const QString& image);

// Hardware address of the first up, non-loopback interface with an address, as 12 upper-case hex
// digits; a random 48-bit value when there is none.
QString macAddress();

// The registry store file: $ZENTROVA_REGISTRY, or /etc/zentrova/registry.ini.
QString registryFile();

// Texts written with "\" (configuration values, templates) become paths with "/".
QString toPath(const QString& text);

// A path that begins with "/" is absolute.
bool isAbsolutePath(const QString& text);

// A named file: as written when it exists, otherwise the first entry of the same folder whose
// name equals it ignoring case; the path as written when neither exists.
QString findFileCaseInsensitive(const QString& path);

// Names (not paths) of the files in folder matching a wildcard pattern ("*.ini", "*prog*.fw"),
// ignoring case, sorted by name ignoring case.
QStringList listFiles(const QString& folder, const QString& pattern);

// Runs a configured outside command without a shell: the text is split with shell-like quoting,
// the program resolved in the program folder, extraArg (when not empty) appended as one argument; input closed,
// output discarded. Returns false when it could not be started. Does not wait.
bool startDetached(const QString& commandText, const QString& extraArg);

// The same outside command, for a caller that waits for its exit code (a production worker
// polling once a second). Lives on the thread that starts it; destroying it ends the command.
class OutsideCommand {
public:
    OutsideCommand();
    ~OutsideCommand();
    OutsideCommand(const OutsideCommand&) = delete;
    OutsideCommand& operator=(const OutsideCommand&) = delete;

    // False when the command could not be started.
    bool start(const QString& commandText, const QString& extraArg);
    // Waits at most ms milliseconds; true once the command has exited (or was never started).
    bool waitForExit(int ms);
    // The exit code; -1 when it crashed, was not started or is still running.
    int exitCode() const;

private:
    struct Running;
    std::unique_ptr<Running> running;
};

// Replaces path's content so that a crash at any instant leaves either the old file or the new
// one, never a torn one: the data goes to a temporary file in the same folder, is flushed to the
// disk and renamed over path. An existing file keeps its permissions (and its owner where that
// is allowed); a new file gets createMode, or 0666 less the umask when createMode is negative.
// A symbolic link is followed: its target is replaced. On failure path is left untouched and
// false is returned.
bool writeFileAtomic(const QString& path, const QByteArray& data, int createMode = -1);

// Reads a whole regular file of at most maxSize bytes. False when it cannot be opened or read,
// is not a regular file, or is larger.
bool readFile(const QString& path, qint64 maxSize, QByteArray* data);

// What identifies one version of a file cheaply: a file rewritten through writeFileAtomic always
// gets a new inode; one edited in place changes its size or times.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs
               && inode == o.inode && device == o.device;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp fileStamp(const QString& path);

// Wall-clock time in nanoseconds since the epoch, comparable with FileStamp times.
qint64 clockNs();

// Reads one line from standard input with echo off when it is a terminal (an interrupt gives the
// terminal its echo back); a pipe is read as it is. The prompt goes to standard error.
bool readSecretLine(const QString& prompt, QString* secret);

// Flushes an open file's data to the disk (an append that must survive a crash or a power cut).
bool syncFile(int fd);

}  // namespace Platform
