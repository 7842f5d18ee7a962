// Station notices: conditions that change what a run does and that the operator must see without
// opening a log (a configuration value replaced by its default, a records database that is away,
// a report that could not be written, a refused serial number, ...).
//
// Any thread may raise or clear a notice; raising never waits on anything but a short in-memory
// lock. The window thread shows them: it is told through the change callback (which must only post
// to the window thread, never paint) and reads a snapshot.
#pragma once

#include <QString>
#include <QVector>
#include <functional>

namespace StationNotices {

struct Notice {
    QString key;   // what the notice is about, e.g. "records.away" or "port3.report"
    QString text;  // what the operator reads
};

// Raises the notice under key, or replaces its text; it keeps its place in the order raised.
void Raise(const QString& key, const QString& text);
// The cause is gone. Clearing a key that is not raised is no failure.
void Clear(const QString& key);
// Clears every notice whose key starts with prefix (all of one source at once).
void ClearPrefix(const QString& prefix);
// The notices raised now, in the order they were first raised.
QVector<Notice> Snapshot();
// Changes with every raise or clear that changed something.
quint64 Generation();
// Called, on the raising thread, after every change. Pass an empty function to stop.
void SetChangedCallback(std::function<void()> callback);
// Forget every notice (tests build several stations in one process).
void Reset();

}  // namespace StationNotices
