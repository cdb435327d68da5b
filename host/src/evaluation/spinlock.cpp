// Spin locks on 32-bit words: the word holds the owning thread's number, so re-entry can be told apart.
#include <atomic>
#include <thread>
#include "api_thread.h"
#include "ge_memory.h"
#include "host_threads.h"

namespace
{
std::atomic<LONG> gNextThreadNumber{1};
std::atomic<LONG> gReentries{0};
std::atomic<LONG> gForeignUnlocks{0};

// A number above 0 for the calling thread, the same for its whole life.
LONG ThreadNumber()
{
  thread_local LONG number = gNextThreadNumber.fetch_add(1);
  return number;
}
} // namespace

void GeSpinLock(LONG* word)
{
  if (!word)
    return;
  LONG self = ThreadNumber();
  for (;;)
  {
    LONG expected = 0;
    if (__atomic_compare_exchange_n(word, &expected, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
      return;
    if (expected == self)
    {
      ++gReentries;
      GeDebugBreak(__LINE__, __FILE__);
      return;
    }
    std::this_thread::yield();
  }
}

void GeSpinUnlock(LONG* word)
{
  if (!word)
    return;
  if (__atomic_load_n(word, __ATOMIC_RELAXED) != ThreadNumber())
    ++gForeignUnlocks;
  __atomic_store_n(word, 0, __ATOMIC_RELEASE);
}

namespace host
{
namespace threads
{
LONG SpinLockReentries()
{
  return gReentries.load();
}
LONG SpinLockForeignUnlocks()
{
  return gForeignUnlocks.load();
}
} // namespace threads
} // namespace host
