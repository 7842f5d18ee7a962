// The configuration item table (CONFIGLAYOUT) and the production record's field descriptors.
// Row i of the table describes field i of PRODUCTIONCONFIG; files, editor, per-project defaults and
// the disk's configuration view all walk the two in step.
#pragma once

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstddef>

#include "device/middleware_abi.h"

constexpr int ConfigItemCount = 92;

// One item descriptor. Columns LIMIT, DEFAULT, DISK_SHOW and NOTE of some rows are rewritten for the
// project of the configuration loaded last; VISIBLE follows the file's [Visible] section.
struct CONFIGITEM {
    QString GROUP;
    QString ITEM_NAME;
    int SUPPORT_MASK = 0;
    QString EDIT_TYPE;
    QString LIMIT;
    QString DEFAULT;
    QString VISIBLE;
    QString DEF_VISIBLE;
    bool DISK_SHOW = false;
    bool LITE_SHOW = false;
    QString NOTE;
};

// The process-wide table, 92 rows.
extern QVector<CONFIGITEM> CONFIGLAYOUT;
// Puts the table back to its built state (before any project was installed).
void ResetConfigLayout();

// A field of PRODUCTIONCONFIG: its name (also the file key), kind, offset and size in bytes.
struct CONFIGFIELD {
    const char* name;
    bool isText;
    size_t offset;
    size_t size;
};
const CONFIGFIELD& ConfigField(int index);
constexpr int ConfigFieldCount = 92;
// Index of the field with that name (compared ignoring case); -1 when none has it.
int ConfigFieldIndex(const QString& name);

// ---- text <-> field ----

// The integer rule of stored texts: "x" anywhere means hexadecimal (a leading "0x" allowed, at most
// 32 bits), "-" a signed decimal, anything else a decimal with "0" put in front (so "" is 0).
// Returns false when the text is not such a number.
bool ParseConfigInt(const QString& text, int* value);

// Text fields hold ASCII (each other character as "?"), NUL-terminated when shorter than the field.
// A longer text is cut to the field; nothing beyond it is written. Returns true when it was cut.
bool SetConfigTextField(char* field, size_t size, const QString& text);
QString ConfigTextField(const char* field, size_t size);

template <size_t N>
QString ConfigText(const char (&field)[N])
{
    return ConfigTextField(field, N);
}
template <size_t N>
bool SetConfigText(char (&field)[N], const QString& text)
{
    return SetConfigTextField(field, N, text);
}

enum class ConfigStore { Stored, Cut, NotNumber };

// Field i as stored text: texts as they are, integers in decimal, SocID as "0x" + upper-case hex.
QString ConfigField_ToText(const PRODUCTIONCONFIG& config, int index);
// Stores text into field i. A text that is not a number leaves an integer field unchanged.
ConfigStore ConfigField_FromText(PRODUCTIONCONFIG& config, int index, const QString& text);
// As ConfigField_FromText, for loading: a non-numeric integer takes the item's DEFAULT (or 0), and a
// cut or a replaced value is logged with the origin named by source.
ConfigStore ConfigField_Load(PRODUCTIONCONFIG& config, int index, const QString& text,
                             const QString& source);

// ---- LIMIT syntaxes ----

struct LimitOption {
    QString label;
    QVariant value;  // int for integer fields, QString for text fields
};

// "ComboBox"/"FixCombo": "label:value;..." with "a~b:c~d" ranges and "$" standing for ":".
QVector<LimitOption> ParseComboLimit(const QString& limit, bool textField);

// "CombEdit": presets "label:value;..." (taken literally), then "#" and a regular expression.
struct CombEditLimit {
    QString presets;
    QString regex;
};
CombEditLimit SplitCombEditLimit(const QString& limit);
// Preset entries (label, value) of a CombEdit preset text; empty entries skipped.
QVector<QPair<QString, QString>> ParseCombEditPresets(const QString& presets);

// "ComboChk": "caption:0;label:bit;...". Entries whose value is not an integer are skipped.
QVector<QPair<QString, int>> ParseComboChkLimit(const QString& limit);

// "FileList": "pattern:Auto|Manual:excluded".
struct FileListLimit {
    QString pattern;
    QString mode;
    QString exclude;
};
FileListLimit ParseFileListLimit(const QString& limit);
