// The registry of the station is a file store (Platform::registryFile) in the station's own INI
// dialect: one section per sub-key path as written, values "dword:<decimal>" or "sz:<text>".
// Reads never fail and writes fail silently, as registry access does for the station.
#include "util/tool.h"

#include <QFile>
#include <QFileInfo>

#include "util/ini_store.h"
#include "util/platform.h"

namespace {

const QLatin1String DwordPrefix("dword:");
const QLatin1String StringPrefix("sz:");

// The stored text of a value, or false on any problem.
bool readStored(const QString& subkey, const QString& name, QString* text)
{
    const IniStore::Snapshot snap = IniStore::load(Platform::registryFile());
    if (snap.status != IniStore::Snapshot::Readable)
        return false;
    const IniFormat::Section* sec = snap.doc->section(subkey);
    if (!sec)
        return false;
    const QString* stored = sec->stored(IniFormat::normalizeKey(name));
    if (!stored || !IniFormat::unescapeValue(*stored, text))
        return false;
    *text = IniFormat::readableValue(*text);
    return true;
}

void writeStored(const QString& subkey, const QString& name, const QString& text)
{
    const QString key = IniFormat::normalizeKey(name);
    if (!IniFormat::isWritableSection(subkey) || !IniFormat::isWritableKey(key) || !IniFormat::isWritableValue(text))
        return;
    const QString file = Platform::registryFile();
    const QString folder = QFileInfo(file).absolutePath();
    // The store may hold password hashes: it, every temporary copy of it and a folder the station
    // makes for it are for their owner only. A store left readable by others is closed first, so
    // that its rewrite does not copy that.
    if (!QFileInfo::exists(folder))
        Platform::makePrivateFolder(folder);
    const QFileInfo existing(file);
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther;
    if (existing.isFile() && !existing.isSymLink() && (existing.permissions() & others))
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const QString stored = IniFormat::escapeValue(text);
    IniStore::modify(file, [&](IniFormat::Document& doc) {
        doc.set(subkey, key, stored);
        return true;
    }, 0600);
}

}  // namespace

int Reg_ReadItem(const QString& subkey, const QString& name, int def)
{
    QString text;
    if (!readStored(subkey, name, &text) || !text.startsWith(DwordPrefix))
        return def;
    const QString digits = text.mid(DwordPrefix.size());
    if (digits.isEmpty())
        return def;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return def;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFULL)
        return def;
    // A DWORD reads back as the 32-bit integer it holds.
    return int(quint32(value));
}

QString Reg_ReadItem(const QString& subkey, const QString& name, const QString& def)
{
    QString text;
    if (!readStored(subkey, name, &text) || !text.startsWith(StringPrefix))
        return def;
    // Blanks at the end of a string are not kept: the dialect trims values.
    return text.mid(StringPrefix.size());
}

void Reg_SetItem(const QString& subkey, const QString& name, int value)
{
    if (value < 0)
        return;  // a DWORD cannot hold it
    writeStored(subkey, name, DwordPrefix + QString::number(value));
}

void Reg_SetItem(const QString& subkey, const QString& name, bool value)
{
    writeStored(subkey, name, DwordPrefix + QString::number(value ? 1 : 0));
}

void Reg_SetItem(const QString& subkey, const QString& name, const QString& value)
{
    writeStored(subkey, name, StringPrefix + value);
}

void Reg_SetItem(const QString& subkey, const QString& name, const char* value)
{
    Reg_SetItem(subkey, name, QString::fromUtf8(value));
}
