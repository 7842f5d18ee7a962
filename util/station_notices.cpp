/*
 * Keeps one process-wide board of notices guarded by a mutex. Each change edits the list under the
 * lock and copies the change callback. Only after the lock is released does it bump the generation
 * and run that copy, so a callback replaced in the meantime may still run once. A call that
 * changes nothing returns early and does neither.
 */
#include "station_notices.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace StationNotices {
namespace {

struct Board {
    std::mutex mutex;
    QVector<Notice> notices;
    std::function<void()> changed;
    // Atomic, so Generation can be read without taking the mutex.
    std::atomic<quint64> generation{0};
};

Board& board()
{
    static Board b;
    return b;
}

// The callback is called outside the lock, so that it may itself read a snapshot.
void notify(Board& b, std::function<void()> callback)
{
    // The acq_rel increment pairs with the acquire load in Generation.
    b.generation.fetch_add(1, std::memory_order_acq_rel);
    if (callback)
        callback();
}

}  // namespace

void Raise(const QString& key, const QString& text)
{
    Board& b = board();
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        bool found = false;
        for (Notice& n : b.notices) {
            if (n.key != key)
                continue;
            // Same key and same text means nothing changed, so there is no generation bump and no
            // callback.
            if (n.text == text)
                return;
            n.text = text;
            found = true;
            break;
        }
        if (!found)
            b.notices.push_back({key, text});
        callback = b.changed;
    }
    notify(b, std::move(callback));
}

void Clear(const QString& key)
{
    Board& b = board();
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        const int before = b.notices.size();
        b.notices.erase(std::remove_if(b.notices.begin(), b.notices.end(),
                                       [&](const Notice& n) { return n.key == key; }),
                        b.notices.end());
        // Comparing the count before and after tells whether any notice had the key.
        if (b.notices.size() == before)
            return;
        callback = b.changed;
    }
    notify(b, std::move(callback));
}

void ClearPrefix(const QString& prefix)
{
    Board& b = board();
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        const int before = b.notices.size();
        b.notices.erase(std::remove_if(b.notices.begin(), b.notices.end(),
                                       [&](const Notice& n) { return n.key.startsWith(prefix); }),
                        b.notices.end());
        if (b.notices.size() == before)
            return;
        callback = b.changed;
    }
    notify(b, std::move(callback));
}

QVector<Notice> Snapshot()
{
    Board& b = board();
    std::lock_guard<std::mutex> lock(b.mutex);
    // Returns a copy, so the caller reads the notices without holding the lock.
    return b.notices;
}

quint64 Generation()
{
    return board().generation.load(std::memory_order_acquire);
}

void SetChangedCallback(std::function<void()> callback)
{
    Board& b = board();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.changed = std::move(callback);
}

void Reset()
{
    Board& b = board();
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        if (b.notices.isEmpty())
            return;
        b.notices.clear();
        callback = b.changed;
    }
    notify(b, std::move(callback));
}

}  // namespace StationNotices
