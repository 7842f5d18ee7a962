// The INI functions of the Tool module. Keys are matched without surrounding blanks and in lower
// case; in files whose name contains ".inx" keys and values are stored encoded (sections stay
// plain); Ini_ListItem and Ini_DelSection work on the file as stored. A failed write returns
// false and logs one line; the caller decides whether the user is told.
#include "util/tool.h"

#include "util/ini_store.h"

namespace {

void logWriteFailure(const char* what, const QString& section, const QString& file)
{
    OutputLog(QStringLiteral("[Tool] %1 Fail [%2] %3").arg(QLatin1String(what), section, file));
}

// The key as it is stored in this file.
QString storedKey(const QString& key, bool encoded)
{
    const QString k = IniFormat::normalizeKey(key);
    return encoded ? IniFormat::encodeKey(k).toLower() : k;
}

// Sets the keys in order with one rewrite of the file.
bool setKeys(const QString& section, const IniItems& items, const QString& file, const char* what)
{
    const bool encoded = IniFormat::isEncodedFile(file);
    // Refuse what would not read back as written, or would add lines of its own.
    bool ok = IniFormat::isWritableSection(section);
    IniItems stored;
    for (const auto& item : items) {
        const QString k = storedKey(item.first, encoded);
        const QString v = encoded ? IniFormat::encodeValue(item.second) : item.second;
        ok = ok && IniFormat::isWritableKey(k) && IniFormat::isWritableValue(v);
        stored.append(qMakePair(k, IniFormat::escapeValue(v)));
    }
    if (ok) {
        ok = IniStore::modify(file, [&](IniFormat::Document& doc) {
            for (int i = 0; i < stored.size(); ++i) {
                doc.set(section, stored[i].first, stored[i].second);
                // Keys written one at a time would read the file back before the next one, which
                // drops the blanks around the values; the file must end the same.
                IniFormat::Document reread;
                if (i + 1 < stored.size() && IniFormat::parse(IniFormat::serialize(doc), &reread))
                    doc = reread;
            }
            return true;
        });
    }
    if (!ok)
        logWriteFailure(what, section, file);
    return ok;
}

}  // namespace

QString Ini_ReadString(const QString& section, const QString& key, const QString& def, const QString& file)
{
    const IniStore::Snapshot snap = IniStore::load(file);
    if (snap.status != IniStore::Snapshot::Readable)
        return def;
    const IniFormat::Section* sec = snap.doc->section(section);
    if (!sec)
        return def;
    const bool encoded = IniFormat::isEncodedFile(file);
    const QString* stored = sec->stored(storedKey(key, encoded));
    if (!stored)
        return def;
    QString plain;
    if (!IniFormat::unescapeValue(*stored, &plain))
        return def;
    if (!encoded)
        return IniFormat::readableValue(plain);
    QString value;
    return IniFormat::decodeValue(plain, &value) ? IniFormat::readableValue(value) : def;
}

bool Ini_SetString(const QString& section, const QString& key, const QString& value, const QString& file)
{
    return setKeys(section, IniItems{qMakePair(key, value)}, file, "Ini_SetString");
}

bool Ini_SetStrings(const QString& section, const IniItems& items, const QString& file)
{
    return items.isEmpty() || setKeys(section, items, file, "Ini_SetStrings");
}

bool Ini_DelSection(const QString& section, const QString& file)
{
    const bool ok = IniStore::modify(file, [&](IniFormat::Document& doc) { return doc.removeSection(section); });
    if (!ok)
        logWriteFailure("Ini_DelSection", section, file);
    return ok;
}

bool Ini_ListItem(const QString& section, const QString& file, IniItems* items)
{
    IniItems result;
    const IniStore::Snapshot snap = IniStore::load(file);
    const IniFormat::Section* sec = snap.status == IniStore::Snapshot::Readable ? snap.doc->section(section) : nullptr;
    if (sec) {
        result.reserve(sec->items.size());
        for (const auto& item : sec->items) {
            QString value;
            // A value with a lone '%' cannot be read: it is left out like a missing key.
            if (IniFormat::unescapeValue(item.second, &value))
                result.append(qMakePair(IniFormat::readableValue(item.first), IniFormat::readableValue(value)));
        }
    }
    if (items)
        *items = result;
    return sec != nullptr;
}
