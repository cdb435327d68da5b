// The process-wide stop request, below every area that tests it (spline lines, threads, renders, actions).
#include "host_stop.h"

#include <csignal>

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
