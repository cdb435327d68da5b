// The break test of host threads.
#include "api_thread.h"

#include "host_stop.h"

// Counts every call; once a break is requested it stays set until BreakAtTest clears it.
Bool BaseThread::TestBreak()
{
  ++testCount_;
  if ((breakAtCount_ > 0 && testCount_ >= breakAtCount_) || host::StopRequested())
    breakRequested_ = TRUE;
  return breakRequested_;
}

void BaseThread::BreakAtTest(LONG n)
{
  // Counts from now: with 7 tests done and n 3, the third later call breaks; n at or below 0
  // disarms and clears.
  breakAtCount_ = n > 0 ? testCount_ + n : 0;
  if (n <= 0)
    breakRequested_ = FALSE;
}
