// Reports the window thread hands over (the run's report, the QC check's reports, and what must
// follow them), written one after the other on a thread of their own: the window never waits for
// the report lock, a file or a flush.
#pragma once

#include <functional>

namespace MpReportQueue {

// Queues a job; jobs run in the order posted, each after the previous one has ended.
void Post(std::function<void()> job);

// Waits at most timeoutMs until every job posted so far has run; true when they all have.
bool WaitIdle(int timeoutMs);

// True when no job is queued or running.
bool Idle();

}  // namespace MpReportQueue
