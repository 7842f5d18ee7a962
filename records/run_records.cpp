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
    std::lock_guard<std::mutex> config(configMutex);
    {
        std::lock_guard<std::mutex> lock(mutex);
        explicitSettings = true;
        if (running && s == current)
            return;
    }
    stopSender();
    start(s);
}

void RunRecords::start(const RecordsSettings& s)
{
    auto j = std::make_shared<RunJournal>(s.journalFile);
    QString why;
    const bool opened = j->open(&why);
    std::lock_guard<std::mutex> lock(mutex);
    current = s;
    journal = opened ? j : nullptr;
    if (!opened) {
        error = why;
        OutputLog(QStringLiteral("[Records] %1; run records are not kept").arg(why));
        return;
    }
    stopping = false;
    running = true;
    sender = std::thread([this] { send(); });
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
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        running = false;
        ending = std::move(sender);
    }
    wake.notify_all();
    if (ending.joinable()) {
        ending.join();
        StationNotices::Clear(QLatin1String(AwayNotice));
    }
    std::lock_guard<std::mutex> lock(mutex);
    journal.reset();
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
        followedLogFolder = folder;
    }
    stopSender();
    start(RecordsSettingsFromRegistry(folder));
}

bool RunRecords::append(const RunRecord& record)
{
    std::lock_guard<std::mutex> config(configMutex);
    followRegistry();
    std::shared_ptr<RunJournal> j;
    RunRecord r = record;
    {
        std::lock_guard<std::mutex> lock(mutex);
        j = journal;
        if (r.station.isEmpty())
            r.station = current.station;
    }
    if (r.recordId.isEmpty())
        r.recordId = NewRecordId();
    QString why;
    if (!j || !j->append(RunRecordToJson(r), &why)) {
        OutputLog(QStringLiteral("[Records] record of %1 not kept: %2")
                      .arg(r.serial, why.isEmpty() ? QStringLiteral("no journal") : why));
        return false;
    }
    wake.notify_all();
    return true;
}

bool RunRecords::waitDelivered(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
        if (!journal)
            return false;
        if (journal->pendingBytes() == 0)
            return true;
        if (delivered.wait_until(lock, deadline) == std::cv_status::timeout)
            return journal && journal->pendingBytes() == 0;
    }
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
    RecordsDb db(s);
    int retryMs = 0;  // 0 while the database answers
    bool reported = false;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            const auto idle = std::chrono::milliseconds(retryMs ? retryMs : 1000);
            wake.wait_for(lock, idle, [&] { return stopping || (retryMs == 0 && j->pendingBytes() > 0); });
            if (stopping)
                return;
        }
        if (j->pendingBytes() == 0)
            continue;
        QString why;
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
            ok = batch.isEmpty() || db.insert(batch, &why);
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
            retryMs = retryMs ? qMin(retryMs * 2, LastRetryMs) : FirstRetryMs;
        }
    }
}
