/*
 * Reserves serial numbers through one database connection per calling thread, kept in a map keyed
 * by thread id under one mutex. Settings come from configure(), or until then from the registry
 * store for the loaded configuration's log folder, read again whenever that folder changes. A
 * change of settings bumps a generation number, and each thread's connection is rebuilt at its
 * next call. reserve() opens the connection on demand and remembers a failed open for
 * RetryAfterMs. It retries once on a fresh connection when the server dropped the old one.
 */
#include "records/serial_ledger.h"

#include <QCoreApplication>

#include "util/program_info.h"

namespace {

void closeStationLedger()
{
    SerialLedger::station().closeConnections();
}

}  // namespace

// The lambda runs once, at the first call, and registers the post routine only if a
// QCoreApplication exists by then.
SerialLedger& SerialLedger::station()
{
    static SerialLedger ledger;
    // Connections end with the application, while Qt's SQL module is still there.
    static const bool closesWithApplication = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(closeStationLedger);
        return true;
    }();
    (void)closesWithApplication;
    return ledger;
}

SerialLedger::SerialLedger() = default;

SerialLedger::SerialLedger(const RecordsSettings& settings)
{
    configure(settings);
}

SerialLedger::~SerialLedger()
{
    closeConnections();
}

void SerialLedger::closeConnections()
{
    std::lock_guard<std::mutex> lock(mutex);
    connections.clear();
}

void SerialLedger::closeThisThread()
{
    // Declared outside the locked block so the connection is destroyed after the mutex is
    // released, and closing it holds no other thread up.
    std::unique_ptr<RecordsDb> db;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = connections.find(std::this_thread::get_id());
        if (it == connections.end())
            return;
        db = std::move(it->second.db);
        connections.erase(it);
    }
}

void SerialLedger::configure(const RecordsSettings& settings)
{
    std::lock_guard<std::mutex> lock(mutex);
    explicitSettings = true;
    // Equal settings keep the generation, so threads keep their connections. Clearing
    // unreachableSince lets the next reservation try the new server at once instead of returning
    // the old error.
    if (settings != current) {
        current = settings;
        ++generation;
        unreachableSince.invalidate();
    }
}

RecordsSettings SerialLedger::settings() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void SerialLedger::followRegistry()
{
    // Once configure() has run, the registry is never read again. Otherwise it is read on the
    // first call and then only when Log_Folder differs from the folder last read, not on every
    // reservation.
    if (explicitSettings || (followed && ProgramInfo.Log_Folder == followedLogFolder))
        return;
    followed = true;
    followedLogFolder = ProgramInfo.Log_Folder;
    const RecordsSettings fromRegistry = RecordsSettingsFromRegistry(followedLogFolder);
    if (fromRegistry != current) {
        current = fromRegistry;
        ++generation;
        unreachableSince.invalidate();
    }
}

bool SerialLedger::active()
{
    std::lock_guard<std::mutex> lock(mutex);
    followRegistry();
    return current.ledgerActive();
}

RecordsDb* SerialLedger::connectionForThisThread(RecordsSettings* s)
{
    std::lock_guard<std::mutex> lock(mutex);
    followRegistry();
    *s = current;
    // A thread's first call creates an entry with a null db, which the check below fills in.
    Connection& c = connections[std::this_thread::get_id()];
    if (!c.db || c.generation != generation) {
        c.db = std::make_unique<RecordsDb>(current, RecordsDb::Use::Ledger);
        c.generation = generation;
    }
    return c.db.get();
}

SerialReservation SerialLedger::reserve(const QString& rangeKey, const QString& serial)
{
    RecordsSettings s;
    RecordsDb* db = connectionForThisThread(&s);
    SerialReservation answer;
    // One retry on a fresh connection: a server restarted since the last reservation drops the
    // old one. A statement the server refused (a lock held too long) is not tried again: the
    // caller is waiting.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Within RetryAfterMs of a failed open, every thread gets the stored error without trying.
        // For example, a failed open at 0 s makes a call at 3 s fail at once, while a call at 6 s
        // tries again.
        if (!db->isOpen()) {
            // A server that did not answer a moment ago is not waited for again for every disk.
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (unreachableSince.isValid() && unreachableSince.elapsed() < RetryAfterMs) {
                    answer.error = unreachableError;
                    return answer;
                }
            }
            QString why;
            const bool opened = db->open(&why);
            std::lock_guard<std::mutex> lock(mutex);
            if (!opened) {
                unreachableSince.start();
                unreachableError = why;
                answer.error = why;
                return answer;
            }
            unreachableSince.invalidate();
        }
        answer = db->reserve(rangeKey, serial, s.station);
        if (answer.outcome != SerialReservation::Failed)
            return answer;
        // Only the first attempt, and only a lost connection, leads to a retry. close() makes the
        // second attempt reopen, subject to the wait above.
        const bool lost = attempt == 0 && db->connectionLost();
        db->close();
        if (!lost)
            break;
    }
    return answer;
}

QString SerialLedger::refusalLogText(const QString& serial, const SerialReservation& answer)
{
    if (answer.outcome == SerialReservation::Refused)
        return QStringLiteral("Serial No %1 was issued by station %2 at %3")
            .arg(serial, answer.issuer.isEmpty() ? QStringLiteral("?") : answer.issuer, answer.issuedAt);
    return QStringLiteral("Serial No %1 not reserved: serial ledger unavailable (%2)").arg(serial, answer.error);
}
