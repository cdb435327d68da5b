// The kept workers of short parallel steps: every index once per step, nested and concurrent steps, failures, the
// interface's form and the worker limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host_threads.h"

namespace
{
// How often each index of a step of count ran.
std::vector<int> RunsPerIndex(int count)
{
  std::vector<std::atomic<int>> runs((size_t)count);
  host::threads::RunOnWorkers(count, [&](int i) { runs[(size_t)i].fetch_add(1); });
  std::vector<int> plain;
  for (const std::atomic<int>& r : runs)
    plain.push_back(r.load());
  return plain;
}
} // namespace

TEST(WorkerPool, EveryIndexRunsOnceInStepsOfAnySize)
{
  for (int count : {0, 1, 2, 7, 8, 40, 3, 100})
    for (int repeat = 0; repeat < 20; ++repeat)
      ASSERT_EQ(RunsPerIndex(count), std::vector<int>((size_t)count, 1)) << count << " indices, step " << repeat;
}

// A step started from a worker, or from another thread while a step runs, still runs every index once.
TEST(WorkerPool, NestedAndConcurrentStepsRunEveryIndexOnce)
{
  const int kOuter = 8, kInner = 16;
  std::vector<std::atomic<int>> inner((size_t)(kOuter * kInner));
  auto nested = [&] {
    host::threads::RunOnWorkers(kOuter, [&](int o) {
      host::threads::RunOnWorkers(kInner, [&](int i) { inner[(size_t)(o * kInner + i)].fetch_add(1); });
    });
  };
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c)
    callers.emplace_back(nested);
  for (std::thread& t : callers)
    t.join();
  for (size_t k = 0; k < inner.size(); ++k)
    EXPECT_EQ(inner[k].load(), 4) << "index " << k;
}

// A step started inside a step's work runs all its indices on the thread that started it, in order, wherever the
// outer index runs: on a worker, on the caller during a step, or on the caller alone (a step of one index).
TEST(WorkerPool, AStepInsideAStepsWorkRunsOnItsThreadInOrder)
{
  const int kInner = 64;
  for (int outer : {1, 8})
  {
    std::vector<std::vector<int>> order((size_t)outer);
    std::vector<std::set<std::thread::id>> threads((size_t)outer);
    host::threads::RunOnWorkers(outer, [&](int o) {
      std::mutex lock;
      host::threads::RunOnWorkers(kInner, [&](int i) {
        std::lock_guard<std::mutex> guard(lock);
        order[(size_t)o].push_back(i);
        threads[(size_t)o].insert(std::this_thread::get_id());
        // A little work, so that workers taking part would have time to take an index.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      });
    });
    std::vector<int> inOrder;
    for (int i = 0; i < kInner; ++i)
      inOrder.push_back(i);
    for (int o = 0; o < outer; ++o)
    {
      EXPECT_EQ(order[(size_t)o], inOrder) << outer << " outer indices, index " << o;
      EXPECT_EQ(threads[(size_t)o].size(), 1u) << outer << " outer indices, index " << o;
    }
  }
}

TEST(WorkerPool, AThrownExceptionReachesTheCallerAfterTheOtherIndicesAndThePoolGoesOn)
{
  std::vector<std::atomic<int>> runs(40);
  EXPECT_THROW(host::threads::RunOnWorkers(40,
                                           [&](int i) {
                                             runs[(size_t)i].fetch_add(1);
                                             if (i == 5)
                                               throw std::runtime_error("refused");
                                           }),
               std::runtime_error);
  for (size_t k = 0; k < runs.size(); ++k)
    EXPECT_EQ(runs[k].load(), 1) << "index " << k;
  EXPECT_EQ(RunsPerIndex(40), std::vector<int>(40, 1));
}

// The interface's form runs every index once; a worker limit bounds the threads a step runs on. Each index waits a
// little, so that workers beyond the limit would have time to take one.
TEST(WorkerPool, TheInterfacesFormRunsEveryIndexOnceOnAtMostTheAllowedThreads)
{
  for (int workers : {0, 1, 3})
  {
    host::threads::SetWorkerLimit(workers);
    const int count = 64;
    std::vector<std::atomic<int>> runs((size_t)count);
    std::mutex lock;
    std::set<std::thread::id> threads;
    auto work = [&](LONG i) {
      runs[(size_t)i].fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard<std::mutex> guard(lock);
      threads.insert(std::this_thread::get_id());
    };
    GeRunOnWorkers(count, work);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(runs[(size_t)i].load(), 1) << i;
    EXPECT_LE(threads.size(), (size_t)workers + 1) << workers << " workers";
  }
  host::threads::SetWorkerLimit(15);
}
