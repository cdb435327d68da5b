// The break test of host threads.
#include "api_thread.h"

#include <csignal>

#include "host_stop.h"

namespace
{
volatile std::sig_atomic_t gStopRequested = 0;
} // namespace

namespace host
{
void RequestStop()
{
  gStopRequested = 1;
}

bool StopRequested()
{
  return gStopRequested != 0;
}
} // namespace host

Bool BaseThread::TestBreak()
{
  ++testCount_;
  if ((breakAtCount_ > 0 && testCount_ >= breakAtCount_) || host::StopRequested())
    breakRequested_ = TRUE;
  return breakRequested_;
}

void BaseThread::BreakAtTest(LONG n)
{
  breakAtCount_ = n > 0 ? testCount_ + n : 0;
  if (n <= 0)
    breakRequested_ = FALSE;
}
