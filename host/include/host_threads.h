// The host side of threads: counts of misused spin locks, the workers of short parallel steps.
#pragma once
#include <functional>

#include "api_thread.h"

namespace host
{
// Scripted breaks, as tests and the host drive a thread.
struct ThreadAccess
{
  // The nth call of TestBreak from now on (1 = the next one) and every later call answer TRUE; 0 or less removes
  // the script.
  static void BreakAtTest(BaseThread& thread, LONG n) { thread.BreakAtTest(n); }
  // Requests a break at once, as a user's escape would.
  static void RequestBreak(BaseThread& thread) { thread.RequestBreak(); }
  // Number of TestBreak calls so far.
  static LONG GetTestCount(const BaseThread& thread) { return thread.GetTestCount(); }
};

namespace threads
{
// Re-entries (a thread taking a word it holds) and unlocks of words the thread did not hold, so far.
LONG SpinLockReentries();
LONG SpinLockForeignUnlocks();

// Runs work(0) .. work(count - 1), each once, on the calling thread and kept workers, and returns when all are
// done, rethrowing the first exception one threw. Called from a worker, or while another step runs, it runs
// them all on the calling thread in order: work must not depend on which thread runs an index.
void RunOnWorkers(int count, const std::function<void(int)>& work);
// At most this many workers (0 to 15, 15 at start) help the calling thread from the next step on, so tests can
// run a step on a given number of threads.
void SetWorkerLimit(int workers);
} // namespace threads
} // namespace host
