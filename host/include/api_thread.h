// Host threads as the plug-ins see them: the break test, spin locks and the host's workers for parallel steps.
#pragma once
#include "ge_types.h"

namespace host
{
// The host's way to a thread's scripted breaks (host_threads.h).
struct ThreadAccess;
} // namespace host

// The thread a host operation runs on. Plug-ins only ask it whether to stop.
// The host's own threads never break on their own; tests script a break at the Nth test.
class BaseThread
{
public:
  BaseThread() = default;

  // TRUE once a break was requested, the scripted test count is reached or the process was asked to stop
  // (host_stop.h).
  Bool TestBreak();
  // A null thread never breaks on its own, so callers pass what they were given.
  static Bool TestBreak(BaseThread* thread) { return thread ? thread->TestBreak() : FALSE; }

private:
  friend struct host::ThreadAccess;
  // Scripting: the nth call of TestBreak from now on (1 = the next one) and every later call answer TRUE;
  // 0 or less removes the script.
  void BreakAtTest(LONG n);
  // Requests a break at once, as a user's escape would.
  void RequestBreak() { breakRequested_ = TRUE; }
  // Number of TestBreak calls so far.
  LONG GetTestCount() const { return testCount_; }

  LONG testCount_ = 0;
  LONG breakAtCount_ = 0;
  Bool breakRequested_ = FALSE;
};

// A lock on one 32-bit word that holds 0 while free. GeSpinLock waits until the word is free and takes it;
// GeSpinUnlock frees it. Taking a word that the calling thread already holds would wait for ever: the
// host counts that re-entry, records a debug stop and returns at once, leaving the word held.
void GeSpinLock(LONG* word);
void GeSpinUnlock(LONG* word);

// Runs work(data, 0) .. work(data, count - 1), each once, on the calling thread and the host's kept workers, and
// returns when all are done. Indices run several at once and in no set order: what an index computes must not
// depend on which thread runs it or on the other indices. Called from inside such work, it runs every index on
// the calling thread in order.
typedef void (*GeWorkerFunction)(void* data, LONG index);
void GeRunOnWorkers(LONG count, GeWorkerFunction work, void* data);

// The same for a callable that takes the index.
template <class Work>
void GeRunOnWorkers(LONG count, Work& work)
{
  GeRunOnWorkers(
    count, [](void* data, LONG index) { (*static_cast<Work*>(data))(index); }, &work);
}
