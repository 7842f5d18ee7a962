// The one place that talks to the operating system. Everything else goes through here, so that
// another platform's source file can be added beside platform_posix.cpp without touching callers.
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// The program folder: the executable's folder, made the working directory at start-up.
// Tests point it at a fixture folder through setProgramFolder (which also changes directory).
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
// ignoring case, sorted by name.
QStringList listFiles(const QString& folder, const QString& pattern);

// Runs a configured outside command without a shell: the text is split with shell-like quoting,
// the program resolved in the program folder, extraArg appended as one argument; input closed,
// output discarded. Returns false when it could not be started. Does not wait.
bool startDetached(const QString& commandText, const QString& extraArg);

}  // namespace Platform
