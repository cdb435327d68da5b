// Workers kept for the host's short parallel steps: starting and joining threads for each step costs about a
// millisecond on a virtual machine, more than a picker's whole pass over a million points on each of them.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host_threads.h"

namespace
{
const unsigned kMaxWorkers = 15;

std::atomic<int> gWorkerLimit(kMaxWorkers);

// Whether this thread runs a step's work: a worker always, a caller while its step runs or while it runs a step
// alone (one index, the pool busy). A step started from there runs on the thread alone, in order (the caller
// holds the pool, and a worker waiting for others could wait on itself).
thread_local bool tInStep = false;

// Marks this thread as running a step's work while it lives, however the work ends.
class InStep
{
public:
  InStep() : before_(tInStep) { tInStep = true; }
  ~InStep() { tInStep = before_; }

private:
  bool before_;
};

class WorkerPool
{
public:
  // Runs work(0) .. work(count - 1) on the calling thread and the workers; false when the pool is in use.
  bool TryRun(int count, const std::function<void(int)>& work)
  {
    std::unique_lock<std::mutex> use(use_, std::try_to_lock);
    if (!use.owns_lock())
      return false;
    int helpers = std::min(count - 1, gWorkerLimit.load());
    StartWorkers(helpers);
    {
      std::lock_guard<std::mutex> guard(lock_);
      helpers_ = helpers;
      work_ = &work;
      count_ = count;
      next_ = 0;
      unfinished_ = count;
      failure_ = nullptr;
      ++generation_;
    }
    wake_.notify_all();
    {
      InStep inStep;
      RunClaimed();
    }
    std::unique_lock<std::mutex> guard(lock_);
    done_.wait(guard, [this] { return unfinished_ == 0; });
    work_ = nullptr;
    if (failure_)
      std::rethrow_exception(failure_);
    return true;
  }

private:
  // Up to wanted workers (fewer when the system grants fewer).
  void StartWorkers(int wanted)
  {
    unsigned limit = std::min(kMaxWorkers, std::max(1u, std::thread::hardware_concurrency()) - 1);
    while ((int)workers_.size() < wanted && workers_.size() < limit)
    {
      try
      {
        const int index = (int)workers_.size();
        workers_.emplace_back([this, index] { Serve(index); });
      }
      catch (const std::system_error&)
      {
        return;
      }
    }
  }

  // Worker index takes part in the steps that ask for more than index helpers.
  void Serve(int index)
  {
    tInStep = true;
    unsigned long long seen = 0;
    for (;;)
    {
      bool wanted;
      {
        std::unique_lock<std::mutex> guard(lock_);
        wake_.wait(guard, [&] { return generation_ != seen; });
        seen = generation_;
        wanted = index < helpers_;
      }
      if (wanted)
        RunClaimed();
    }
  }

  // Claims indices until none is left; the last to finish tells the caller.
  void RunClaimed()
  {
    for (;;)
    {
      int index;
      const std::function<void(int)>* work;
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (!work_ || next_ >= count_)
          return;
        index = next_++;
        work = work_;
      }
      std::exception_ptr failure;
      try
      {
        (*work)(index);
      }
      catch (...)
      {
        failure = std::current_exception();
      }
      std::lock_guard<std::mutex> guard(lock_);
      if (failure && !failure_)
        failure_ = failure;
      if (--unfinished_ == 0)
        done_.notify_one();
    }
  }

  std::mutex use_; // one step at a time
  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  const std::function<void(int)>* work_ = nullptr;
  int count_ = 0, next_ = 0, unfinished_ = 0, helpers_ = 0;
  unsigned long long generation_ = 0;
  std::exception_ptr failure_;
};

WorkerPool& Pool()
{
  static WorkerPool* pool = new WorkerPool(); // never destroyed: its workers wait for the process to end
  return *pool;
}
} // namespace

void host::threads::RunOnWorkers(int count, const std::function<void(int)>& work)
{
  if (count <= 0)
    return;
  // One index, a call from a worker, or the pool busy with another step: all of it here, in order. The work then
  // runs as a step's work, so that steps it starts run here in order too.
  if (count == 1 || tInStep || !Pool().TryRun(count, work))
  {
    InStep inStep;
    for (int i = 0; i < count; ++i)
      work(i);
  }
}

void host::threads::SetWorkerLimit(int workers)
{
  gWorkerLimit = std::max(0, std::min(workers, (int)kMaxWorkers));
}

void GeRunOnWorkers(LONG count, GeWorkerFunction work, void* data)
{
  host::threads::RunOnWorkers((int)count, [&](int index) { work(data, (LONG)index); });
}
