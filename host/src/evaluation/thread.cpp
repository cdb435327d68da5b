// The break test of host threads.
#include "c4d_thread.h"

Bool BaseThread::TestBreak()
{
  ++testCount_;
  if (breakAtCount_ > 0 && testCount_ >= breakAtCount_)
    breakRequested_ = TRUE;
  return breakRequested_;
}

void BaseThread::BreakAtTest(LONG n)
{
  breakAtCount_ = n > 0 ? testCount_ + n : 0;
  if (n <= 0)
    breakRequested_ = FALSE;
}
