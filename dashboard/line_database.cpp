#include "dashboard/line_database.h"

#include <chrono>
#include <future>

#include "records/records_db.h"

namespace {

// Requests beyond this many waiting are refused at once rather than piling up behind a slow database.
constexpr size_t MaxWaiting = 32;

}  // namespace

struct LineDatabase::Task {
    Job job;
    std::promise<Result> result;
};

LineDatabase::LineDatabase(const RecordsSettings& s, OpenedHook hook) : settings(s), opened(std::move(hook))
{
    thread = std::thread([this] { serve(); });
}

LineDatabase::~LineDatabase()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

LineDatabase::Result LineDatabase::run(Job job, int timeoutMs)
{
    auto task = std::make_shared<Task>();
    task->job = std::move(job);
    std::future<Result> answer = task->result.get_future();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping || queue.size() >= MaxWaiting) {
            Result busy;
            busy.outcome = Result::Busy;
            busy.error = QStringLiteral("too many requests waiting for the database");
            return busy;
        }
        queue.push_back(task);
    }
    wake.notify_one();
    if (answer.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        // The task keeps its own state; it finishes (or is dropped) without this caller.
        Result late;
        late.error = QStringLiteral("the database did not answer within %1 s").arg(timeoutMs / 1000.0);
        return late;
    }
    return answer.get();
}

void LineDatabase::serve()
{
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                break;
            task = queue.front();
            queue.pop_front();
        }
        task->result.set_value(execute(task->job));
    }
    db.reset();
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::shared_ptr<Task>& task : queue) {
        Result gone;
        gone.outcome = Result::Busy;
        gone.error = QStringLiteral("the dashboard is stopping");
        task->result.set_value(gone);
    }
    queue.clear();
}

LineDatabase::Result LineDatabase::execute(const Job& job)
{
    Result result;
    // An SQLite file is opened afresh for each request: one that is moved away or replaced is seen
    // at once, where a connection kept open would go on reading the old file. Opening it costs far
    // less than the statements.
    const bool reused = settings.postgres() && db && db->isOpen();
    for (int attempt = 0; attempt < (reused ? 2 : 1); ++attempt) {
        if (attempt > 0 || !settings.postgres() || !db || !db->isOpen()) {
            db = std::make_unique<RecordsDb>(settings, RecordsDb::Use::Reader);
            if (!db->open(&result.error)) {
                db.reset();
                return result;
            }
            if (opened)
                opened(*db);
        }
        result.value = nlohmann::json::object();
        if (job(*db, &result.value, &result.error)) {
            result.outcome = Result::Done;
            result.error.clear();
            if (!settings.postgres())
                db.reset();
            return result;
        }
        // A server that restarted since the last request fails the first statement on the old
        // connection: one more try on a new connection before the database counts as away.
        db.reset();
    }
    return result;
}
