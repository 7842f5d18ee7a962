// Reading and writing INI files of the station's dialect, shared by the INI functions and the
// registry store. Parsed files are cached by path and file stamp, so that a configuration load
// that asks for its keys one by one parses the file once.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "util/ini_format.h"

namespace IniStore {

struct Snapshot {
    enum Status { Missing, Readable, Unreadable };
    Status status = Missing;
    // Set when Readable.
    std::shared_ptr<const IniFormat::Document> doc;
    // False when the file holds bytes that can be neither decoded in the locale encoding nor kept
    // as they are (see IniFormat::decodeText): readable, but a rewrite would damage them.
    bool cleanText = true;
};

// The file as it is now on disk.
Snapshot load(const QString& file);

// Read-modify-write under one process-wide lock, so two threads of the station never lose each
// other's writes. change() edits the document and returns whether the file must be written.
// Fails, leaving the file untouched, when it exists but is unreadable, holds bytes it cannot keep,
// or cannot be written. A new file gets createMode (see Platform::writeFileAtomic).
bool modify(const QString& file, const std::function<bool(IniFormat::Document&)>& change, int createMode = -1);

// Drops every cached file (tests).
void clearCache();

}  // namespace IniStore
