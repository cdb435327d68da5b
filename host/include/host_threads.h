// The host side of threads: counts of misused spin locks, the workers of short parallel steps.
#pragma once
#include <functional>

#include "api_thread.h"

namespace host
{
namespace threads
{
// Re-entries (a thread taking a word it holds) and unlocks of words the thread did not hold, so far.
LONG SpinLockReentries();
LONG SpinLockForeignUnlocks();

// Runs work(0) .. work(count - 1), each once, on the calling thread and kept workers, and returns when all are
// done, rethrowing the first exception one threw. Called from a worker, or while another step runs, it runs
// them all on the calling thread in order: work must not depend on which thread runs an index.
void RunOnWorkers(int count, const std::function<void(int)>& work);
} // namespace threads
} // namespace host
