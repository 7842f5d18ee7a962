/*
 * Collects section deletions and key writes for one INI file and applies them in a single
 * IniStore::modify pass, next to small read helpers: whether a file is unreadable, a section as a
 * key-to-value map, and the edition's file suffix. delSection and set only queue operations in
 * call order. commit replays that queue in order over the loaded document, so a set that follows a
 * delete of its section survives, while a delete that follows a set removes it.
 */
#include "config/config_file.h"

#include <QHash>

#include "util/ini_store.h"
#include "util/program_info.h"

IniBatch::IniBatch(const QString& file) : m_file(file) {}

void IniBatch::delSection(const QString& section)
{
    m_ops.append({true, section, QString(), QString()});
}

void IniBatch::set(const QString& section, const QString& key, const QString& value)
{
    m_ops.append({false, section, key, value});
}

bool IniBatch::commit()
{
    if (m_ops.isEmpty())
        return true;
    // Checked once before the edit, so every queued key and value is encoded the same way.
    const bool encoded = IniFormat::isEncodedFile(m_file);
    bool ok = IniStore::modify(m_file, [&](IniFormat::Document& doc) {
        bool changed = false;
        for (const Op& op : m_ops) {
            if (op.remove) {
                // removeSection is called first so it runs even when changed is already true.
                changed = doc.removeSection(op.section) || changed;
                continue;
            }
            const QString k0 = IniFormat::normalizeKey(op.key);
            // An encoded file gets the lower-cased encoded key; a plain file keeps the normalized
            // key.
            const QString k = encoded ? IniFormat::encodeKey(k0).toLower() : k0;
            const QString v = encoded ? IniFormat::encodeValue(op.value) : op.value;
            // What would not read back as written is left out, as a single key write would refuse it.
            if (!IniFormat::isWritableSection(op.section) || !IniFormat::isWritableKey(k) ||
                !IniFormat::isWritableValue(v)) {
                OutputLog(QStringLiteral("[TAB_Config] Ini write refused [%1] %2 %3").arg(op.section, op.key, m_file));
                continue;
            }
            doc.set(op.section, k, IniFormat::escapeValue(v).trimmed());
            changed = true;
        }
        return changed;
    });
    if (!ok)
        OutputLog(QStringLiteral("[TAB_Config] Ini write Fail %1").arg(m_file));
    // The queue is emptied even after a failure, so a later commit does not repeat these changes.
    m_ops.clear();
    return ok;
}

bool IniFileUnreadable(const QString& file)
{
    return IniStore::load(file).status == IniStore::Snapshot::Unreadable;
}

QHash<QString, QString> IniReadSection(const QString& section, const QString& file, const QStringList& keys)
{
    QHash<QString, QString> values;
    if (IniFormat::isEncodedFile(file)) {
        // Encoded keys are never decoded: look each wanted key up the way a single read does.
        static const QString missing = QStringLiteral("\x01missing");
        for (const QString& key : keys) {
            const QString v = Ini_ReadString(section, key, missing, file);
            if (v != missing)
                values.insert(key.toLower(), v);
        }
        return values;
    }
    IniItems items;
    if (Ini_ListItem(section, file, &items))
        for (const auto& item : items)
            values.insert(item.first, item.second);
    return values;
}

QString ConfigFileSuffix()
{
    return Quillet_Mode ? QStringLiteral("inx") : QStringLiteral("ini");
}
