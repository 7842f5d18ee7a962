/*
 * Runs the single process-wide sender that moves run records from the local journal into the
 * records database. appendRecord writes each record to the log folder's journal, or to a fallback
 * journal in the program folder when that fails, and wakes the sender thread. send moves waiting
 * fallback lines across, inserts pending lines in batches, marks them delivered and backs off
 * while the database is away. configure pins explicit settings; otherwise followRegistry and
 * resumePending restart the sender when the log folder changes. configMutex serialises starting
 * and stopping, while mutex guards the state the sender, appenders and waiters share.
 */
#include "records/run_records.h"

#include <QCoreApplication>
#include <QVector>
#include <chrono>

#include "records/records_db.h"
#include "records/run_journal.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"

namespace {

// Lines per insert transaction and per move from the fallback journal. The retry delay doubles
// from the first to the last value: 200, 400, 800, 1600, 3200, then 5000 ms onwards.
constexpr int BatchLines = 500;
constexpr int FirstRetryMs = 200;
constexpr int LastRetryMs = 5000;
// The station notice of a database that is away; a sender that ends takes its notice with it.
constexpr const char* AwayNotice = "records.away";

void stopStationRecords()
{
    RunRecords::instance().stop();
}

}  // namespace

RunRecords& RunRecords::instance()
{
    static RunRecords records;
    // The sender ends with the application, while the log and Qt's SQL module are still there.
    static const bool stopsWithApplication = [] {
        // The routine is registered once, on the first call, and only when an application object
        // exists by then.
        if (QCoreApplication::instance())
            qAddPostRoutine(stopStationRecords);
        return true;
    }();
    (void)stopsWithApplication;
    return records;
}

RunRecords::RunRecords() = default;

RunRecords::~RunRecords()
{
    stop();
}

RecordsSettings RunRecords::settings() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

QString RunRecords::lastError() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return error;
}

qint64 RunRecords::pendingBytes() const
{
    std::shared_ptr<RunJournal> j;
    {
        std::lock_guard<std::mutex> lock(mutex);
        j = journal;
    }
    return j ? j->pendingBytes() : 0;
}

void RunRecords::configure(const RecordsSettings& s)
{
    // Holding configMutex across stop and start keeps two callers from interleaving and leaving
    // two senders.
    std::lock_guard<std::mutex> config(configMutex);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Once set, followRegistry and resumePending no longer replace these settings.
        explicitSettings = true;
        // Equal settings on a running sender leave the sender and its connection as they are.
        if (running && s == current)
            return;
    }
    stopSender();
    start(s);
}

void RunRecords::start(const RecordsSettings& s)
{
    // The journal is opened before taking mutex, so file work does not block appenders or waiters.
    auto j = std::make_shared<RunJournal>(s.journalFile);
    QString why;
    const bool opened = j->open(&why);
    std::lock_guard<std::mutex> lock(mutex);
    current = s;
    journal = opened ? j : nullptr;
    fallback.reset();
    if (!opened) {
        error = why;
        OutputLog(QStringLiteral("[Records] %1; records wait in the station folder until it can be written").arg(why));
        StationNotices::Raise(QStringLiteral("record.journal"), QStringLiteral("Run records journal not written: %1").arg(why));
    } else {
        StationNotices::Clear(QStringLiteral("record.journal"));
    }
    // Also without a journal: the sender opens it once the log folder can be written again.
    stopping = false;
    running = true;
    // stopSender has always joined and moved out the previous thread first; assigning to a
    // joinable std::thread would terminate the program.
    sender = std::thread([this] { send(); });
}

void RunRecords::resumePending()
{
    std::lock_guard<std::mutex> config(configMutex);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Nothing is done when settings are pinned or the sender already follows this log folder.
        if (explicitSettings || (running && followedLogFolder == ProgramInfo.Log_Folder))
            return;
    }
    const RecordsSettings s = RecordsSettingsFromRegistry(ProgramInfo.Log_Folder);
    // The sender is only started here when a journal already holds undelivered records.
    if (RunJournal::pendingOnDisk(s.journalFile) || RunJournal::pendingOnDisk(s.fallbackJournalFile))
        followRegistry();
}

std::shared_ptr<RunJournal> RunRecords::fallbackJournal(QString* why)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A fallback at the journal's own path would write records back into the same file, so none is
    // made then.
    if (!fallback && !current.fallbackJournalFile.isEmpty() && current.fallbackJournalFile != current.journalFile) {
        auto f = std::make_shared<RunJournal>(current.fallbackJournalFile);
        if (f->open(why))
            fallback = f;
    }
    return fallback;
}

void RunRecords::moveWaiting(RunJournal& to)
{
    QString why;
    std::shared_ptr<RunJournal> from;
    QString path;
    {
        std::lock_guard<std::mutex> lock(mutex);
        from = fallback;
        path = current.fallbackJournalFile;
    }
    // Not created for nothing: only a fallback journal that holds records is opened here.
    if (!from && RunJournal::pendingOnDisk(path))
        from = fallbackJournal(&why);
    if (!from || from->pendingBytes() == 0)
        return;
    // A crash between the two journals' writes leaves a record in both: the database keeps one.
    qint64 end = 0;
    // At most one batch moves per call; the remainder moves on later passes of the sender loop.
    const QVector<QByteArray> lines = from->pending(BatchLines, &end);
    for (const QByteArray& line : lines)
        if (!to.append(line, &why))
            return;
    if (!from->markDelivered(end, &why))
        return;
    if (from->pendingBytes() == 0) {
        OutputLog(QStringLiteral("[Records] records that waited in %1 are back in %2").arg(from->path(), to.path()));
        StationNotices::Clear(QStringLiteral("record.waiting"));
    }
}

void RunRecords::stop()
{
    std::lock_guard<std::mutex> config(configMutex);
    stopSender();
}

void RunRecords::stopSender()
{
    std::thread ending;
    {
        // The thread is taken out under the lock but joined outside it, because send itself takes
        // mutex and could not finish otherwise.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        running = false;
        ending = std::move(sender);
    }
    wake.notify_all();
    if (ending.joinable()) {
        ending.join();
        // The away notice is cleared only when a sender thread actually ended.
        StationNotices::Clear(QLatin1String(AwayNotice));
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Journals are dropped only after the join, so the sender never sees them vanish; notifying
    // lets waitDelivered see running turned false.
    journal.reset();
    fallback.reset();
    delivered.notify_all();
}

void RunRecords::followRegistry()
{
    QString folder;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (explicitSettings)
            return;
        folder = ProgramInfo.Log_Folder;
        if (running && folder == followedLogFolder)
            return;
        // The folder is recorded before the restart, so the next call for the same folder returns
        // early.
        followedLogFolder = folder;
    }
    stopSender();
    start(RecordsSettingsFromRegistry(folder));
}

RunRecords::Kept RunRecords::appendRecord(const RunRecord& record)
{
    std::lock_guard<std::mutex> config(configMutex);
    // The journal is brought in line with the current log folder before the record is written.
    followRegistry();
    std::shared_ptr<RunJournal> j;
    RunRecord r = record;
    QString journalFile;
    {
        std::lock_guard<std::mutex> lock(mutex);
        j = journal;
        journalFile = current.journalFile;
        if (r.station.isEmpty())
            r.station = current.station;
    }
    // Records without an id get a fresh one here, so a later resend of this line is recognised.
    if (r.recordId.isEmpty())
        r.recordId = NewRecordId();
    const QByteArray line = RunRecordToJson(r);
    QString why;
    if (j && j->append(line, &why)) {
        wake.notify_all();
        StationNotices::Clear(QStringLiteral("record.lost"));
        return Kept::Journal;
    }
    // A missing journal produces no error text from append, so the reason is supplied here.
    if (why.isEmpty())
        why = QStringLiteral("journal %1 cannot be opened").arg(journalFile);
    QString fallbackWhy;
    std::shared_ptr<RunJournal> f = fallbackJournal(&fallbackWhy);
    // The fallback journal is opened lazily on first need and then kept until the sender stops.
    if (f && f->append(line, &fallbackWhy)) {
        OutputLog(QStringLiteral("[Records] record of %1 waits in %2: %3").arg(r.serial, f->path(), why));
        StationNotices::Raise(QStringLiteral("record.waiting"),
                              QStringLiteral("Run records wait in %1 until the log folder can be written (%2)")
                                  .arg(f->path(), why));
        wake.notify_all();
        return Kept::Waiting;
    }
    // Both reasons are logged when both journals failed; the notice shows only the first.
    OutputLog(QStringLiteral("[Records] record of %1 not kept: %2%3")
                  .arg(r.serial, why, fallbackWhy.isEmpty() ? QString() : QStringLiteral("; ") + fallbackWhy));
    StationNotices::Raise(QStringLiteral("record.lost"), QStringLiteral("Run record of %1 not kept: %2").arg(r.serial, why));
    return Kept::Lost;
}

bool RunRecords::waitDelivered(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex);
    // Done needs an open journal, so a sender still trying to open it keeps the caller waiting.
    const auto done = [this] {
        return journal && journal->pendingBytes() == 0 && !(fallback && fallback->pendingBytes() > 0);
    };
    while (!done()) {
        // Without a sender nothing changes; a journal the sender has yet to open is waited for.
        if (!running || std::chrono::steady_clock::now() >= deadline)
            return false;
        // Waking every 200 ms re-checks the counts, since appends notify wake and not delivered.
        delivered.wait_until(lock, qMin(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(200)));
    }
    return true;
}

void RunRecords::send()
{
    RecordsSettings s;
    std::shared_ptr<RunJournal> j;
    {
        std::lock_guard<std::mutex> lock(mutex);
        s = current;
        j = journal;
    }
    // The connection is made and used only on the sender thread, as a connection belongs to the
    // thread that opened it.
    RecordsDb db(s);
    int retryMs = 0;  // 0 while the database answers
    bool reported = false;
    bool first = true;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            const auto idle = std::chrono::milliseconds(retryMs ? retryMs : 1000);
            // The first pass does not wait, so records left from before go out at once. Later,
            // during a back-off only stopping cuts the wait short; new records wake the thread
            // only while the database answers.
            if (!first)
                wake.wait_for(lock, idle, [&] { return stopping || (retryMs == 0 && j && j->pendingBytes() > 0); });
            first = false;
            if (stopping)
                return;
        }
        if (!j) {
            // The log folder could not be written: its journal is opened once it can again.
            auto opened = std::make_shared<RunJournal>(s.journalFile);
            QString why;
            // A journal that still cannot be opened is tried again after the next idle wait.
            if (!opened->open(&why))
                continue;
            OutputLog(QStringLiteral("[Records] journal %1 can be written again").arg(s.journalFile));
            StationNotices::Clear(QStringLiteral("record.journal"));
            std::lock_guard<std::mutex> lock(mutex);
            journal = j = opened;
        }
        // Fallback lines move into the journal first, so they are sent through the same path.
        moveWaiting(*j);
        if (j->pendingBytes() == 0)
            continue;
        QString why;
        // The connection is reopened only after a failure closed it.
        bool ok = db.isOpen() || db.open(&why);
        qint64 end = 0;
        if (ok) {
            const QVector<QByteArray> lines = j->pending(BatchLines, &end);
            QVector<RunRecord> batch;
            for (const QByteArray& line : lines) {
                RunRecord r;
                if (RunRecordFromJson(line, &r))
                    batch.append(r);
                else
                    OutputLog(QStringLiteral("[Records] journal line that is no record skipped"));
            }
            // A batch of lines that are all unreadable still counts as sent, so the mark moves
            // past them.
            ok = batch.isEmpty() || db.insert(batch, &why);
            // The mark follows the commit; a crash between the two resends the batch, and the
            // database ignores it by id.
            ok = ok && j->markDelivered(end, &why);
            if (!ok)
                db.close();
        }
        if (ok && reported) {
            StationNotices::Clear(QLatin1String(AwayNotice));
        } else if (!ok) {
            // Raised again at every try, so the number waiting follows the runs.
            StationNotices::Raise(QLatin1String(AwayNotice),
                                  QStringLiteral("Run records: %1 unavailable (%2); %3 record(s) wait in %4")
                                      .arg(s.describe(), why)
                                      .arg(j->pendingRecords())
                                      .arg(j->path()));
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (ok) {
            if (reported)
                OutputLog(QStringLiteral("[Records] %1 answers again; journalled records sent").arg(s.describe()));
            reported = false;
            retryMs = 0;
            error.clear();
            delivered.notify_all();
        } else {
            if (!reported)
                OutputLog(QStringLiteral("[Records] %1 unavailable (%2); records wait in %3")
                              .arg(s.describe(), why, j->path()));
            reported = true;
            error = why;
            // Doubling from the first delay, capped at the last, spaces out tries while the
            // database stays away.
            retryMs = retryMs ? qMin(retryMs * 2, LastRetryMs) : FirstRetryMs;
        }
    }
}
