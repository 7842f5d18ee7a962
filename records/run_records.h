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
    // Where an appended record went.
    enum class Kept {
        Journal,   // in the journal of the log folder
        Waiting,   // that journal cannot be written: in the fallback journal of the station folder
        Lost,      // neither journal could be written
    };
    // Callable from any thread; returns once the record is safe in a journal (with a log line and
    // a station notice when that is not the log folder's). A record without an id or station gets
    // them here.
    Kept appendRecord(const RunRecord& record);
    // True unless the record was lost.
    bool append(const RunRecord& record) { return appendRecord(record) != Kept::Lost; }
    // Starts the sender (following the registry store and the log folder) when a journal holds
    // records from an earlier run, so that they are sent without waiting for the next record.
    void resumePending();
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
    std::shared_ptr<RunJournal> fallbackJournal(QString* why);
    // Moves records waiting in the fallback journal into the journal of the log folder.
    void moveWaiting(RunJournal& to);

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
    std::shared_ptr<RunJournal> journal;   // null while the log folder's journal cannot be opened
    std::shared_ptr<RunJournal> fallback;  // opened when first needed
    std::thread sender;
};
