// Several changes to one configuration file, written at once. The file ends exactly as if each
// change had been made in turn with Ini_DelSection and Ini_SetString, but is rewritten (atomically)
// only once, so a save of 200 keys costs one write.
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include "util/tool.h"

class IniBatch {
public:
    explicit IniBatch(const QString& file);
    void delSection(const QString& section);
    void set(const QString& section, const QString& key, const QString& value);
    bool empty() const { return m_ops.isEmpty(); }
    // Writes the changes. False (file untouched) when the file is unreadable or cannot be written.
    bool commit();

private:
    struct Op {
        bool remove;
        QString section;
        QString key;
        QString value;
    };
    QString m_file;
    QVector<Op> m_ops;
};

// The file name extension of this edition's configurations, without the dot: "ini", or "inx" (keys
// and values encoded) in the lite edition.
QString ConfigFileSuffix();

// Whether a file exists but cannot be read as a whole (a repeated key or section, a stray line):
// every read of it gives the defaults.
bool IniFileUnreadable(const QString& file);

// The items of a section as a key (lower case) -> value map, for reading a whole section at once.
// Works on plain and encoded (.inx) files alike. Empty when the section or file is missing.
QHash<QString, QString> IniReadSection(const QString& section, const QString& file, const QStringList& keys);
