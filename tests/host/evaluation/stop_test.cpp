// The process-wide stop request (SIGINT, SIGTERM in plughost): every break test answers it from then on. In
// its own program, since the request cannot be taken back.
#include <gtest/gtest.h>

#include <csignal>

#include "api_thread.h"
#include "host_stop.h"

TEST(Stop, ARequestFromASignalHandlerStopsEveryThread)
{
  BaseThread before;
  EXPECT_FALSE(before.TestBreak());
  std::signal(SIGUSR1, [](int) { host::RequestStop(); });
  std::raise(SIGUSR1);
  EXPECT_TRUE(host::StopRequested());
  EXPECT_TRUE(before.TestBreak());
  BaseThread after;
  EXPECT_TRUE(after.TestBreak());
  EXPECT_FALSE(BaseThread::TestBreak(nullptr)) << "a null thread still never breaks";
}
