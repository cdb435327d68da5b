// BaseThread's break test: never for null or unscripted threads, and scripted breaks from the nth call on.
#include <gtest/gtest.h>

#include "api_thread.h"
#include "host_threads.h"

TEST(BaseThread, NullAndUnscriptedThreadsNeverBreak)
{
  EXPECT_FALSE(BaseThread::TestBreak(nullptr));
  BaseThread thread;
  for (int i = 0; i < 100; ++i)
    EXPECT_FALSE(BaseThread::TestBreak(&thread));
  EXPECT_EQ(host::ThreadAccess::GetTestCount(thread), 100);
}

TEST(BaseThread, ScriptedBreakAnswersFromTheNthCallOn)
{
  struct Case
  {
    LONG callsBefore;
    LONG n;
    int firstTrue;
  };
  // firstTrue counts the calls made after scripting, from 1.
  const Case cases[] = {{0, 1, 1}, {0, 3, 3}, {5, 2, 2}, {2, 10, 10}};
  for (const Case& c : cases)
  {
    BaseThread thread;
    for (LONG i = 0; i < c.callsBefore; ++i)
      ASSERT_FALSE(thread.TestBreak());
    host::ThreadAccess::BreakAtTest(thread, c.n);
    for (int call = 1; call <= c.firstTrue + 2; ++call)
      EXPECT_EQ(thread.TestBreak() != FALSE, call >= c.firstTrue) << "n=" << c.n << " call " << call;
  }
}

TEST(BaseThread, RemovingTheScriptClearsThePendingBreak)
{
  BaseThread thread;
  host::ThreadAccess::BreakAtTest(thread, 1);
  EXPECT_TRUE(thread.TestBreak());
  host::ThreadAccess::BreakAtTest(thread, 0);
  EXPECT_FALSE(thread.TestBreak());
  host::ThreadAccess::RequestBreak(thread);
  EXPECT_TRUE(thread.TestBreak());
}
