// The auto-mode hand-over file `Auto.dat` with an outside controller: an INI file of the station's
// dialect with [AutoMode] Status and [Barcode] Port0 ... Port7. The controller may leave it
// half-written, empty, binary or huge: all of that reads as an empty Status, never as a failure.
// The station rewrites the whole file atomically, so a controller never reads a torn file.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace AutoFile {

constexpr int Ports = 8;
// A controller's file is at most this large; a larger one is not read at all.
constexpr qint64 MaxFileSize = 64 * 1024;

extern const char* const FileName;        // "Auto.dat"
extern const char* const StatusSection;   // "AutoMode"
extern const char* const StatusKey;       // "Status"
extern const char* const BarcodeSection;  // "Barcode"
extern const char* const Running;         // "RUNNING"
extern const char* const End;             // "END"

// The file in the program folder (the working folder): `AutoModeIni`.
QString AutoModeIni();
// "Port0" ... "Port7".
QString BarcodeKey(int port);

// What a file holds. Anything unreadable (not the dialect, undecodable bytes, a value with a lone
// '%', too large) gives empty texts.
struct Contents {
    QString status;
    std::array<QString, Ports> barcodes;
};
Contents Parse(const QByteArray& raw);

// A controller asks for a cycle with any Status containing "start" in any case.
bool IsStart(const QString& status);

// What the station changes in the file. Every other section and key is kept as it was; a file
// that cannot be read is replaced by one holding only the changes.
struct Change {
    bool setStatus = false;
    QString status;
    bool clearBarcodes = false;  // write Port0 ... Port7 back empty
};
// The new file content for raw; false when a value cannot be written in the dialect or the
// locale encoding (a line break, an unencodable character).
bool Compose(const QByteArray& raw, const Change& change, QByteArray* result);

// ---- the file ----

// The file as it is now; a missing, unreadable or too large file reads as empty Contents.
Contents Read(const QString& path);
// Applies a change through a temporary file, flushed and renamed over the file. False when the
// file cannot be written (it is then left as it was).
bool Write(const QString& path, const Change& change);
// Status only.
bool WriteStatus(const QString& path, const QString& status);
// Set-up: Status "END" and, when barcodes come from the controller, empty Port0 ... Port7.
bool Init(const QString& path, bool withBarcodes);
// Reads the eight barcodes and writes the keys back empty in one rewrite. The barcodes are
// returned even when the rewrite fails (the return value tells).
bool TakeBarcodes(const QString& path, std::array<QString, Ports>* barcodes);
// Deletes the file (the window closes in auto mode); true when it is gone.
bool Remove(const QString& path);

}  // namespace AutoFile
