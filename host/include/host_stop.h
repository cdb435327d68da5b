// The process-wide stop request: a signal handler asks, and every break test of the host's threads answers it.
#pragma once

namespace host
{
// Async-signal-safe: sets a flag that every BaseThread::TestBreak sees from then on.
void RequestStop();
bool StopRequested();
} // namespace host
