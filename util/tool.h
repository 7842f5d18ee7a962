// Utility services used by every part of the station: trace and debug log, the INI dialect,
// the registry store, paths, and small helpers.
#pragma once

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstring>
#include <type_traits>

class QComboBox;

// ---- trace and debug log ----
// Sends a line to the debugger output (with "/debug") and to the daily debug log (when the loaded
// configuration enables it). Thread-safe; each line is written whole.
void OutputLog(const QString& message);
// A line about one port: "[port] text".
void PortLog(int port, const QString& text);
// Resolves the configuration's log-folder setting and (re)opens the daily debug log when enabled.
// On failure to create the folder or open the file, *ok is set to false and *why says why. No
// link below the log folder is followed, and a folder another user could change is refused.
QString InitLogPath(const QString& setting, bool* ok = nullptr, QString* why = nullptr);
// Closes the debug log file (tests, shutdown).
void CloseDebugLog();
// The line written each time the debug log is opened.
QString DebugLogBanner();

// ---- INI files ----
// Reads never fail: a missing or unreadable file, section, key or value gives the default. Keys
// match in any case and without surrounding blanks. Every write rewrites the whole file
// atomically and fails (returning false, file untouched) when the file exists but is unreadable,
// or when the section, key or value would not read back as written (line breaks, a key with '='
// or ':'). In files whose name contains ".inx" keys and values are stored encoded.
using IniItems = QVector<QPair<QString, QString>>;
QString Ini_ReadString(const QString& section, const QString& key, const QString& def,
                       const QString& file);
// Returns false when the file is unreadable or cannot be written. Writes are atomic: the old file
// or the new one, never a torn one.
bool Ini_SetString(const QString& section, const QString& key, const QString& value,
                   const QString& file);
// Sets several keys of one section in order with one rewrite of the file: the file ends as the
// same keys written one at a time would leave it. Nothing is written when any of them cannot be.
bool Ini_SetStrings(const QString& section, const IniItems& items, const QString& file);
// A missing section leaves the file untouched (and is no failure).
bool Ini_DelSection(const QString& section, const QString& file);
// Returns false (and an empty list) when the file is unreadable or the section is missing.
// Pairs come as stored (encoded in an ".inx" file); a value with a lone '%' is left out.
bool Ini_ListItem(const QString& section, const QString& file, IniItems* items);

// ---- registry store ----
// A file store (see util/platform.h). Reads give the default on any problem, a value of the
// other type included; writes fail silently (a negative DWORD is not stored).
constexpr const char* RegKey = "SOFTWARE\\Zentrova";
int Reg_ReadItem(const QString& subkey, const QString& name, int def);
QString Reg_ReadItem(const QString& subkey, const QString& name, const QString& def);
void Reg_SetItem(const QString& subkey, const QString& name, int value);
void Reg_SetItem(const QString& subkey, const QString& name, bool value);
void Reg_SetItem(const QString& subkey, const QString& name, const QString& value);
// A string literal is a string, not a truth value.
void Reg_SetItem(const QString& subkey, const QString& name, const char* value);

// ---- paths ----
// Program folder, then "/" folder (when not empty), then "/" file (when not empty).
QString Getfullpath(const QString& folder, const QString& file);
// The Resource folder's file: <resource base>/Resource/<name>.
QString ResourceFile(const QString& name);
// Tests may move the resource base away from the program folder.
void SetResourceBase(const QString& folder);

// ---- small helpers ----
bool IsAdmin();
bool CheckTaskRunning(const QString& image);
// Index of the first entry whose data equals data; 0 when none does.
int GetIndexByMediaData(QComboBox* combo, const QVariant& data);

template <typename T>
void Struct_Copy(T& destination, const T& source)
{
    static_assert(std::is_trivially_copyable<T>::value, "records only");
    std::memcpy(&destination, &source, sizeof(T));
}
