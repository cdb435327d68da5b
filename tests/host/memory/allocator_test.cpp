// The host allocator: live blocks and bytes per tag, poisoned fresh blocks, requested failures, counted refusals.
#include <gtest/gtest.h>

#include "ge_memory.h"

namespace mem = host::memory;

TEST(Allocator, CountsLiveBlocksAndBytesPerTag)
{
  mem::Watch watch;
  mem::TagCounters before = mem::Counters("alloctest");
  void* a = GeAllocTagged(100, 10, "some/dir/alloctest");
  void* b = GeAllocNCTagged(28, 11, "alloctest");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  mem::TagCounters during = mem::Counters("alloctest");
  EXPECT_EQ(during.liveBlocks - before.liveBlocks, 2);
  EXPECT_EQ(during.liveBytes - before.liveBytes, 128);
  EXPECT_GE(during.peakBytes, 128);
  EXPECT_EQ(watch.LeakedBlocks(), 2);
  GeFree(a);
  GeFree(b);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(mem::Counters("alloctest").liveBlocks, before.liveBlocks);
  EXPECT_EQ(mem::Counters("alloctest").peakBytes, during.peakBytes);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(Allocator, ZeroAndNegativeRequestsGiveNull)
{
  mem::Watch watch;
  EXPECT_EQ(GeAllocTagged(0, 1, "zero"), nullptr);
  EXPECT_EQ(GeAllocNCTagged(-4, 1, "zero"), nullptr);
  void* none = nullptr;
  GeFree(none); // a null release is ignored
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

#ifndef NDEBUG
TEST(Allocator, FreshBlocksArePoisonedInDebugBuilds)
{
  unsigned char* p = (unsigned char*)GeAllocTagged(16, 1, "poison");
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(p[i], 0xCD);
  GeFree(p);
}
#endif

TEST(Allocator, FailsTheNthRequestOnce)
{
  mem::Watch watch;
  mem::FailNthAllocation(2);
  void* first = GeAlloc(8);
  void* second = GeAlloc(8);
  void* third = GeAlloc(8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  GeFree(first);
  GeFree(third);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(Allocator, FailsEveryRequestOfOneTagUntilCleared)
{
  mem::FailTag("failing");
  EXPECT_EQ(GeAllocTagged(8, 1, "failing"), nullptr);
  EXPECT_EQ(GeAllocTagged(8, 2, "/x/failing"), nullptr);
  void* other = GeAllocTagged(8, 1, "other");
  EXPECT_NE(other, nullptr);
  GeFree(other);
  mem::ClearFailures();
  void* again = GeAllocTagged(8, 1, "failing");
  EXPECT_NE(again, nullptr);
  GeFree(again);
}

TEST(Allocator, CountsRefusedRequestsSoARunCanTellItLostData)
{
  VLONG before = host::memory::RefusedAllocations();
  void* zero = GeAlloc(0);
  EXPECT_EQ(zero, nullptr);
  EXPECT_EQ(host::memory::RefusedAllocations(), before) << "an empty request is no lack of memory";
  host::memory::FailNthAllocation(2);
  void* first = GeAlloc(8);
  void* second = GeAlloc(8);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(host::memory::RefusedAllocations(), before + 1);
  host::memory::FailTag("allocator_test.cpp");
  EXPECT_EQ(GeAlloc(8), nullptr);
  host::memory::ClearFailures();
  EXPECT_EQ(host::memory::RefusedAllocations(), before + 2);
  GeFree(first);
}
