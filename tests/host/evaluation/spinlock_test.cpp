// Spin locks on a word: exclusion between threads and detection of a thread taking its own lock again.
#include <gtest/gtest.h>

#include <thread>
#include <vector>
#include "api.h"
#include "host_memory.h"
#include "host_threads.h"

TEST(SpinLock, ExcludesOtherThreads)
{
  LONG word = 0;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i)
      {
        // Reading and writing counter are two separate steps. A thread running between them would
        // lose an increment, so the total of 80000 (4 threads × 20000) holds only if the lock
        // excludes the other threads.
        GeSpinLock(&word);
        long seen = counter;
        counter = seen + 1;
        GeSpinUnlock(&word);
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(counter, 80000);
  // Balanced lock and unlock pairs leave the word back at zero.
  EXPECT_EQ(word, 0);
}

TEST(SpinLock, ReentryIsCountedInsteadOfHanging)
{
  LONG word = 0;
  LONG before = host::threads::SpinLockReentries();
  VLONG stops = host::memory::DebugBreakCount();
  GeSpinLock(&word);
  EXPECT_NE(word, 0);
  // A second lock from the same thread is counted and raises a debug break instead of spinning
  // forever.
  GeSpinLock(&word);
  EXPECT_EQ(host::threads::SpinLockReentries(), before + 1);
  EXPECT_EQ(host::memory::DebugBreakCount(), stops + 1);
  // A single unlock clears the word even after the re-entry.
  GeSpinUnlock(&word);
  EXPECT_EQ(word, 0);
  GeSpinLock(&word);
  EXPECT_EQ(host::threads::SpinLockReentries(), before + 1) << "a fresh lock after the unlock is no re-entry";
  GeSpinUnlock(&word);
}

TEST(SpinLock, UnlockOfAWordHeldElsewhereIsCounted)
{
  LONG word = 0;
  // The other thread ends while still holding the lock, so the unlock below comes from a thread
  // that does not hold it. It is counted and still clears the word.
  std::thread other([&] { GeSpinLock(&word); });
  other.join();
  LONG before = host::threads::SpinLockForeignUnlocks();
  GeSpinUnlock(&word);
  EXPECT_EQ(host::threads::SpinLockForeignUnlocks(), before + 1);
  EXPECT_EQ(word, 0);
}
