#include "reports/mp_report_queue.h"

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace MpReportQueue {

namespace {

class Writer {
public:
    ~Writer() { stop(); }

    void post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) {
            stopping_ = false;
            thread_ = std::thread([this] { run(); });
        }
        jobs_.push_back(std::move(job));
        wake_.notify_all();
    }

    bool waitIdle(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return jobs_.empty() && !busy_; });
    }

    bool idle()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return jobs_.empty() && !busy_;
    }

    // Runs what is queued, then ends the thread; a later post starts it again.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
        // A job posted while the thread was on its way out.
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (jobs_.empty())
                    break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            runOne(job);
        }
    }

private:
    // A job that fails ends itself only; the report writers log their own failures.
    static void runOne(const std::function<void()>& job)
    {
        try {
            job();
        } catch (...) {
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            runOne(job);
            lock.lock();
            busy_ = false;
            if (jobs_.empty())
                idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

void StopWriter();

Writer& TheWriter()
{
    static Writer writer;
    // The last reports are written while the application, and with it the log, is still there.
    static const bool stopsWithApplication = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(StopWriter);
        return true;
    }();
    (void)stopsWithApplication;
    return writer;
}

void StopWriter()
{
    TheWriter().stop();
}

}  // namespace

void Post(std::function<void()> job)
{
    TheWriter().post(std::move(job));
}

bool WaitIdle(int timeoutMs)
{
    return TheWriter().waitIdle(timeoutMs);
}

bool Idle()
{
    return TheWriter().idle();
}

}  // namespace MpReportQueue
