// The dashboard's connection to the records database, on a thread of its own: a connection serves
// only the thread that opened it, and one reader at a time is all a dashboard should ask of a
// line's database. Requests queue and wait a bounded time; a database that is away is reported,
// and the next request tries again.
#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "records/records_settings.h"

class RecordsDb;

class LineDatabase {
public:
    // Reads into *out; false with *error when a statement fails.
    using Job = std::function<bool(RecordsDb& db, nlohmann::json* out, QString* error)>;
    // Called on the database thread after each connection is opened (the benchmark counts statements).
    using OpenedHook = std::function<void(RecordsDb& db)>;

    struct Result {
        enum Outcome { Done, Unavailable, Busy };
        Outcome outcome = Unavailable;
        nlohmann::json value;
        QString error;  // Unavailable, Busy: why; never holds the password
    };

    explicit LineDatabase(const RecordsSettings& settings, OpenedHook opened = {});
    ~LineDatabase();
    LineDatabase(const LineDatabase&) = delete;
    LineDatabase& operator=(const LineDatabase&) = delete;

    // Runs job on the database thread with an open connection and waits at most timeoutMs.
    Result run(Job job, int timeoutMs);
    // Which database, for the page (never the password).
    QString describe() const { return settings.describe(); }

private:
    struct Task;
    void serve();
    Result execute(const Job& job);

    const RecordsSettings settings;
    const OpenedHook opened;
    std::unique_ptr<RecordsDb> db;  // the database thread's alone

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Task>> queue;
    bool stopping = false;
    std::thread thread;
};
