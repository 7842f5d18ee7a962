// The local journal that run records are written to first: one JSON line per record, appended and
// flushed to the disk before append returns, so a record survives a crash, a power cut or a
// database that is away. A mark file beside it ("<journal>.sent") holds how far the database has
// the records; a record sent twice (a crash between the commit and the mark) is ignored by its id.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>
#include <mutex>

class RunJournal {
public:
    explicit RunJournal(const QString& path);
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Opens (creating the folder and file), cuts a line torn by a crash, reads the mark.
    bool open(QString* error);
    // Appends one line (no line break inside) and flushes it to the disk. Thread-safe.
    bool append(const QByteArray& line, QString* error);
    // Up to maxLines complete lines after the mark; *end is the offset just after the last one.
    QVector<QByteArray> pending(int maxLines, qint64* end);
    // The lines up to end are in the database. Once everything is, the journal starts again empty.
    bool markDelivered(qint64 end, QString* error);
    // Bytes written and not yet delivered.
    qint64 pendingBytes() const;
    // Records (lines) written and not yet delivered; reads the file.
    qint64 pendingRecords() const;

    QString path() const { return journalPath; }
    // Whether the journal at path holds records the database does not have yet, without opening
    // or creating it.
    static bool pendingOnDisk(const QString& path);
    QString markPath() const { return journalPath + QStringLiteral(".sent"); }

private:
    QString journalPath;
    QFile file;
    mutable std::mutex mutex;
    qint64 size = 0;       // guarded by mutex
    qint64 delivered = 0;  // guarded by mutex
};
