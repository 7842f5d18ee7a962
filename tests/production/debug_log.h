// The debug log a test station wrote under its log folder, every day's file in order.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

inline QString DebugLogText(const QString& logFolder)
{
    QString text;
    QDir dir(logFolder + QStringLiteral("/Dbg_Log"));
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}
