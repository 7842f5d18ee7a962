#include "util/ini_store.h"

#include <QDir>
#include <QHash>
#include <QTextCodec>
#include <mutex>

#include "util/platform.h"

namespace IniStore {

namespace {

// Larger files are read but not kept in memory; far larger ones are not read at all.
constexpr qint64 CacheFileLimit = 4 * 1024 * 1024;
constexpr qint64 ReadFileLimit = 64 * 1024 * 1024;
constexpr int CacheEntries = 64;
// File times come from a coarse clock (a tick of up to 10 ms): a file changed in place twice
// within one tick keeps its stamp. A stamp is trusted only when the cached bytes were read this
// long after the file's last change, so that any later change shows in the stamp; until then
// the bytes are read again and compared.
constexpr qint64 SettleNs = 100000000LL;

struct Parsed {
    bool valid = false;
    bool cleanText = true;
    std::shared_ptr<const IniFormat::Document> doc;
};

struct Entry {
    Platform::FileStamp stamp;
    qint64 readNs = 0;  // the raw bytes were the file's content at this time or later
    QByteArray raw;
    Parsed parsed;
    quint64 lastUse = 0;
};

struct Cache {
    std::mutex mutex;
    QHash<QString, Entry> entries;
    quint64 clock = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

std::mutex& writeMutex()
{
    static std::mutex m;
    return m;
}

QTextCodec* fileCodec()
{
    static QTextCodec* codec = QTextCodec::codecForLocale();
    return codec;
}

QString cacheKey(const QString& file)
{
    return QDir::isAbsolutePath(file) ? QDir::cleanPath(file) : QDir::current().absoluteFilePath(file);
}

bool trusted(const Entry& entry, const Platform::FileStamp& stamp)
{
    return entry.stamp == stamp && qMax(stamp.mtimeNs, stamp.ctimeNs) + SettleNs < entry.readNs;
}

Parsed parseBytes(const QByteArray& raw)
{
    Parsed parsed;
    const QString text = IniFormat::decodeText(raw, fileCodec(), &parsed.cleanText);
    auto doc = std::make_shared<IniFormat::Document>();
    parsed.valid = IniFormat::parse(text, doc.get());
    if (parsed.valid)
        parsed.doc = std::move(doc);
    return parsed;
}

Snapshot toSnapshot(const Parsed& parsed)
{
    Snapshot snap;
    if (!parsed.valid) {
        snap.status = Snapshot::Unreadable;
        return snap;
    }
    snap.status = Snapshot::Readable;
    snap.doc = parsed.doc;
    snap.cleanText = parsed.cleanText;
    return snap;
}

void remember(const QString& key, const Platform::FileStamp& stamp, qint64 readNs, const QByteArray& raw,
              const Parsed& parsed)
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (raw.size() > CacheFileLimit || !stamp.exists) {
        c.entries.remove(key);
        return;
    }
    if (!c.entries.contains(key) && c.entries.size() >= CacheEntries) {
        auto oldest = c.entries.begin();
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        c.entries.erase(oldest);
    }
    Entry& e = c.entries[key];
    e.stamp = stamp;
    e.readNs = readNs;
    e.raw = raw;
    e.parsed = parsed;
    e.lastUse = ++c.clock;
}

}  // namespace

Snapshot load(const QString& file)
{
    Snapshot missing;
    if (file.isEmpty())
        return missing;
    const QString key = cacheKey(file);
    const Platform::FileStamp stamp = Platform::fileStamp(key);
    Cache& c = cache();
    if (!stamp.exists) {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.entries.remove(key);
        return missing;
    }
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.entries.find(key);
        if (it != c.entries.end() && trusted(*it, stamp)) {
            it->lastUse = ++c.clock;
            return toSnapshot(it->parsed);
        }
    }

    Snapshot unreadable;
    unreadable.status = Snapshot::Unreadable;
    const qint64 readNs = Platform::clockNs();
    QByteArray raw;
    if (!Platform::readFile(key, ReadFileLimit, &raw))
        return unreadable;

    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.entries.find(key);
        if (it != c.entries.end() && it->raw == raw) {
            it->stamp = stamp;
            it->readNs = readNs;
            it->lastUse = ++c.clock;
            return toSnapshot(it->parsed);
        }
    }
    const Parsed parsed = parseBytes(raw);
    remember(key, stamp, readNs, raw, parsed);
    return toSnapshot(parsed);
}

bool modify(const QString& file, const std::function<bool(IniFormat::Document&)>& change, int createMode)
{
    if (file.isEmpty())
        return false;
    std::lock_guard<std::mutex> writeLock(writeMutex());
    // Another user's link is replaced by the new file: what it leads to is never read into it.
    const Snapshot snap = Platform::isForeignLink(cacheKey(file)) ? Snapshot() : load(file);
    if (snap.status == Snapshot::Unreadable || !snap.cleanText)
        return false;
    IniFormat::Document doc;
    if (snap.status == Snapshot::Readable)
        doc = *snap.doc;
    if (!change(doc))
        return true;

    QByteArray raw;
    if (!IniFormat::encodeText(IniFormat::serialize(doc), fileCodec(), &raw))
        return false;
    const QString key = cacheKey(file);
    // Not trusted until read back: another writer may follow within the same clock tick.
    const qint64 writeNs = Platform::clockNs() - SettleNs;
    if (!Platform::writeFileAtomic(key, raw, createMode))
        return false;

    // Cached as a later read will see it (values trimmed, for one).
    remember(key, Platform::fileStamp(key), writeNs, raw, parseBytes(raw));
    return true;
}

void clearCache()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries.clear();
}

}  // namespace IniStore
