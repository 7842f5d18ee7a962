#include "records/run_journal.h"

#include <QFileInfo>

#include "util/platform.h"

namespace {

// Offset just after the last line break of the file, or 0.
qint64 endOfLastLine(QFile& f)
{
    const qint64 chunk = 64 * 1024;
    qint64 pos = f.size();
    while (pos > 0) {
        const qint64 start = qMax<qint64>(0, pos - chunk);
        if (!f.seek(start))
            return 0;
        const QByteArray data = f.read(pos - start);
        const int nl = data.lastIndexOf('\n');
        if (nl >= 0)
            return start + nl + 1;
        pos = start;
    }
    return 0;
}

}  // namespace

RunJournal::RunJournal(const QString& path) : journalPath(path) {}

bool RunJournal::open(QString* error)
{
    std::lock_guard<std::mutex> lock(mutex);
    file.close();
    // The journal lives in the log folder, which other users may share: it is never opened through
    // a link, in a folder that another user could change.
    QString why;
    const int fd = Platform::makeFoldersBelow(QFileInfo(journalPath).absolutePath(), QString(), &why)
                       ? Platform::openNoFollow(journalPath, Platform::OpenFor::ReadWrite, &why)
                       : -1;
    if (fd < 0 || !file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        *error = QStringLiteral("journal %1: %2").arg(journalPath, why.isEmpty() ? file.errorString() : why);
        return false;
    }
    // A record whose append did not finish was never reported as written: drop its torn line.
    const qint64 whole = endOfLastLine(file);
    if (whole != file.size() && !file.resize(whole)) {
        *error = QStringLiteral("journal %1: %2").arg(journalPath, file.errorString());
        return false;
    }
    size = whole;
    QByteArray mark;
    delivered = Platform::readFile(markPath(), 64, &mark) ? mark.trimmed().toLongLong() : 0;
    // The journal was emptied and the crash came before the mark followed: everything is new.
    if (delivered < 0 || delivered > size)
        delivered = 0;
    return file.seek(size);
}

bool RunJournal::append(const QByteArray& line, QString* error)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!file.isOpen()) {
        *error = QStringLiteral("journal not open");
        return false;
    }
    const QByteArray data = line + '\n';
    if (!file.seek(size) || file.write(data) != data.size() || !file.flush()
        || !Platform::syncFile(file.handle())) {
        *error = QStringLiteral("journal %1: %2").arg(journalPath, file.errorString());
        // Leave no half line for the next append to continue.
        file.resize(size);
        return false;
    }
    size += data.size();
    return true;
}

QVector<QByteArray> RunJournal::pending(int maxLines, qint64* end)
{
    qint64 from, to;
    {
        std::lock_guard<std::mutex> lock(mutex);
        from = delivered;
        to = size;
    }
    *end = from;
    QVector<QByteArray> lines;
    if (to <= from)
        return lines;
    QFile reader(journalPath);
    if (!reader.open(QIODevice::ReadOnly) || !reader.seek(from))
        return lines;
    const QByteArray data = reader.read(qMin<qint64>(to - from, 8 * 1024 * 1024));
    int pos = 0;
    while (lines.size() < maxLines) {
        const int nl = data.indexOf('\n', pos);
        if (nl < 0)
            break;
        lines.append(data.mid(pos, nl - pos));
        pos = nl + 1;
    }
    *end = from + pos;
    return lines;
}

bool RunJournal::markDelivered(qint64 end, QString* error)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (end <= delivered)
        return true;
    delivered = end;
    if (delivered == size) {
        // Everything is in the database: start the file again rather than let it grow forever.
        if (file.resize(0) && Platform::syncFile(file.handle())) {
            size = 0;
            delivered = 0;
        }
    }
    if (!Platform::writeFileAtomic(markPath(), QByteArray::number(delivered))) {
        *error = QStringLiteral("journal mark %1 cannot be written").arg(markPath());
        return false;
    }
    return true;
}

qint64 RunJournal::pendingBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return size - delivered;
}

bool RunJournal::pendingOnDisk(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() == 0)
        return false;
    QByteArray mark;
    const qint64 delivered =
        Platform::readFile(path + QStringLiteral(".sent"), 64, &mark) ? mark.trimmed().toLongLong() : 0;
    return delivered != info.size();  // a mark past the end: the journal started again, all is new
}

qint64 RunJournal::pendingRecords() const
{
    qint64 from, to;
    {
        std::lock_guard<std::mutex> lock(mutex);
        from = delivered;
        to = size;
    }
    QFile reader(journalPath);
    if (to <= from || !reader.open(QIODevice::ReadOnly) || !reader.seek(from))
        return 0;
    qint64 records = 0;
    for (qint64 left = to - from; left > 0;) {
        const QByteArray chunk = reader.read(qMin<qint64>(left, 1024 * 1024));
        if (chunk.isEmpty())
            break;
        records += chunk.count('\n');
        left -= chunk.size();
    }
    return records;
}
