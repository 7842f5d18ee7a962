// The station's run records: append() writes a record to the local journal and returns; a sender
// thread delivers the journal to the records database, retrying while the database is away. A
// database that fails never stops or slows production; no record is lost or stored twice.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "records/records_settings.h"
#include "records/run_record.h"

class RunJournal;

class RunRecords {
public:
    // The station's recorder. Until configure() is called it follows the registry store and the
    // loaded configuration's log folder (ProgramInfo.Log_Folder) at each append.
    static RunRecords& instance();

    RunRecords();
    ~RunRecords();
    RunRecords(const RunRecords&) = delete;
    RunRecords& operator=(const RunRecords&) = delete;

    // Uses these settings from now on (the sender restarts when they differ).
    void configure(const RecordsSettings& settings);
    // Callable from any thread; returns once the record is safe in the journal (false, with a log
    // line, when the journal cannot be written). A record without an id or station gets them here.
    bool append(const RunRecord& record);
    // Waits at most timeoutMs until the database has every appended record.
    bool waitDelivered(int timeoutMs);
    // Ends the sender; undelivered records stay in the journal for the next start.
    void stop();

    RecordsSettings settings() const;
    qint64 pendingBytes() const;
    // The last delivery error ("" while the database answers); never holds the password.
    QString lastError() const;

private:
    void start(const RecordsSettings& s);
    void stopSender();
    void send();
    void followRegistry();

    // Held by append, configure and stop: one journal object per file at any time, and appends
    // never overlap a restart.
    std::mutex configMutex;

    mutable std::mutex mutex;  // guards the members below and the sender's start and stop
    std::condition_variable wake;
    std::condition_variable delivered;
    RecordsSettings current;
    bool explicitSettings = false;
    bool running = false;
    bool stopping = false;
    QString followedLogFolder;
    QString error;
    std::shared_ptr<RunJournal> journal;
    std::thread sender;
};
