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

// A named file or folder: as written when it exists, otherwise the path whose every part equals
// the written one ignoring case (the first such entry of each folder); the path as written when
// neither exists.
QString findFileCaseInsensitive(const QString& path);

// Names (not paths) of the files in folder matching a wildcard pattern ("*.ini", "*prog*.fw"),
// ignoring case, sorted by name ignoring case.
QStringList listFiles(const QString& folder, const QString& pattern);

// Runs a configured outside command without a shell: the text is split with shell-like quoting,
// the program resolved in the program folder, extraArg (when not empty) appended as one argument;
// input closed, output discarded. Only a program inside the program folder (once links and ".."
// are resolved) is run: a bare name is not looked up on PATH, an absolute path or "../" leading
// elsewhere is refused. Returns false (*why says why) when it was refused or could not be
// started. Does not wait.
bool startDetached(const QString& commandText, const QString& extraArg, QString* why = nullptr);

// The same outside command, for a caller that waits for its exit code (a production worker
// polling once a second). Lives on the thread that starts it; destroying it ends the command.
class OutsideCommand {
public:
    OutsideCommand();
    ~OutsideCommand();
    OutsideCommand(const OutsideCommand&) = delete;
    OutsideCommand& operator=(const OutsideCommand&) = delete;

    // False when the command was refused or could not be started (error() says why).
    bool start(const QString& commandText, const QString& extraArg);
    QString error() const { return failure; }
    // Waits at most ms milliseconds; true once the command has exited (or was never started).
    bool waitForExit(int ms);
    // The exit code; -1 when it crashed, was not started or is still running.
    int exitCode() const;

private:
    struct Running;
    std::unique_ptr<Running> running;
    QString failure;
};

// Replaces path's content so that a crash at any instant leaves either the old file or the new
// one, never a torn one: the data goes to a temporary file in the same folder, is flushed to the
// disk and renamed over path. An existing file keeps its permissions (and its owner where that
// is allowed); a new file gets createMode, or 0666 less the umask when createMode is negative.
// The temporary file is created with those permissions from its first byte. A symbolic link is
// followed (its target replaced) only when the station's user or root owns it and no other user
// may change its folder; any other link is replaced by the new file, never written through. On
// failure path is left untouched and false is returned. Temporary files of the same target that
// a killed writer left behind (no writer holds them) are removed first.
bool writeFileAtomic(const QString& path, const QByteArray& data, int createMode = -1);

// ---- files in folders that other users may share (log, report and record folders) ----

// Whether path is a symbolic link that writeFileAtomic replaces rather than follows (one that
// another user made, or could swap): what it leads to is none of the station's business.
bool isForeignLink(const QString& path);

// Why a user other than the station's or root could change what is in the folder (it belongs to
// another user, or group or others may write in it without the sticky bit); empty when nobody
// could, or when it is no folder.
QString folderOpenToOthers(const QString& folder);

// Creates base (with parents) and the folders of relative below it ("\" or "/" between them),
// never following a symbolic link below base, and refuses base or any of them when another user
// could change it (folderOpenToOthers). False with *why naming the folder.
bool makeFoldersBelow(const QString& base, const QString& relative, QString* why);

// Whether a file can be created in folder now: one is created and removed at once.
bool canCreateIn(const QString& folder, QString* why);

// Opens a file for appending, or for reading and writing, creating it (0644 less the umask)
// when missing, without following a symbolic link: a link in its place is replaced by a new
// file. Only a regular file is opened. The descriptor (close-on-exec), or -1 with *why.
enum class OpenFor { Append, ReadWrite };
int openNoFollow(const QString& path, OpenFor purpose, QString* why);

// Removes path when it is a symbolic link (a file another program opens by name, such as a
// database, must not lead elsewhere). True when a link was removed.
bool dropLink(const QString& path);

// While it lives, shuts the socket down once ms milliseconds have passed, so that a call blocked
// on a peer that never answers (a stopped server, whose kernel still acknowledges every packet)
// returns with an error instead of waiting for good. The descriptor must stay open while the
// guard lives. expired() tells whether it fired.
class SocketDeadline {
public:
    SocketDeadline(int fd, int ms);
    ~SocketDeadline();
    SocketDeadline(const SocketDeadline&) = delete;
    SocketDeadline& operator=(const SocketDeadline&) = delete;
    bool expired() const;

private:
    quint64 id = 0;
};

// ---- secrets ----

// Creates folder and its missing parents; every folder made here gets mode 0700.
bool makePrivateFolder(const QString& folder);

// Reads a whole file that holds a secret: only a regular file owned by the station's user that
// no other user may read or write, of at most maxSize bytes. False with *why otherwise.
bool readPrivateFile(const QString& path, qint64 maxSize, QByteArray* data, QString* why);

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
