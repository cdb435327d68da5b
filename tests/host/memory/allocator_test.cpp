// The host allocator: live blocks and bytes per tag, poisoned fresh blocks, requested failures, counted refusals,
// huge pages for large blocks.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ge_memory.h"
#include "host_memory.h"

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

namespace
{
// The VmFlags line of the mapping that holds address, from /proc/self/smaps; empty when none is found.
std::string MappingFlags(uintptr_t address)
{
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line))
  {
    unsigned long long start = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (line.find(':') > line.find(' ') && (head >> std::hex >> start >> dash >> end) && dash == '-')
      inside = address >= start && address < end;
    else if (inside && line.rfind("VmFlags:", 0) == 0)
      return line;
  }
  return std::string();
}
} // namespace

TEST(Allocator, LargeBlocksAskForHugePagesAndKeepTheirContents)
{
  const size_t size = (size_t)16 << 20;
  unsigned char* block = (unsigned char*)GeAllocTagged((VLONG)size, 1, "hugepages");
  ASSERT_NE(block, nullptr);
  uintptr_t middle = ((uintptr_t)block + size / 2) & ~(uintptr_t)4095;
  std::string flags = MappingFlags(middle);
  ASSERT_FALSE(flags.empty());
  EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
  for (size_t i = 0; i < size; i += 4096)
    block[i] = (unsigned char)(i >> 12);
  for (size_t i = 0; i < size; i += 4096)
    ASSERT_EQ(block[i], (unsigned char)(i >> 12));
  GeFree(block);
}

#if !defined(__SANITIZE_ADDRESS__)
namespace
{
long MinorFaults()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The page faults of allocating bytes, writing all of them and freeing them.
long FaultsOfOneStep(size_t bytes)
{
  long before = MinorFaults();
  char* block = (char*)GeAllocTagged((VLONG)bytes, 1, "step");
  EXPECT_NE(block, nullptr);
  if (block)
    std::memset(block, 1, bytes);
  GeFree(block);
  return MinorFaults() - before;
}
} // namespace

// An interactive step frees and asks again for arrays of the same sizes: the second step finds the memory the
// first gave back instead of fresh pages from the kernel. (Address sanitizers hold freed memory back on purpose.)
TEST(Allocator, BlocksFreedByOneStepServeTheNextWithoutFreshPages)
{
  for (size_t megabytes : {1, 6, 24})
  {
    size_t bytes = megabytes << 20;
    FaultsOfOneStep(bytes);
    EXPECT_LE(FaultsOfOneStep(bytes), 2) << megabytes << " MB";
  }
}
#endif
