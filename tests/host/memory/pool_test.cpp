// MemoryPool: cleared blocks handed out from large blocks, oversized requests and failed allocations.
#include <gtest/gtest.h>

#include <cstring>

#include "ge_memory.h"
#include "host_memory.h"

namespace mem = host::memory;

TEST(MemoryPool, HandsOutClearedBlocksFromLargeBlocks)
{
  mem::Watch watch;
  MemoryPool* pool = MemoryPool::Alloc();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->BlockSize(), 0x80000);
  unsigned char* a = (unsigned char*)pool->Allocate(24);
  unsigned char* b = (unsigned char*)pool->Allocate(24);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_GE(b - a, 24);
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(a[i], 0);
  EXPECT_EQ(pool->BlockCount(), 1);
  // Enough small records to need a second block.
  for (int i = 0; i < 0x80000 / 32; ++i)
    ASSERT_NE(pool->Allocate(32), nullptr);
  EXPECT_EQ(pool->BlockCount(), 2);
  MemoryPool::Free(pool);
  EXPECT_EQ(pool, nullptr);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(MemoryPool, OversizedRequestsAndFailures)
{
  mem::Watch watch;
  MemoryPool* pool = MemoryPool::Alloc(256);
  ASSERT_NE(pool, nullptr);
  void* big = pool->Allocate(1000);
  ASSERT_NE(big, nullptr);
  std::memset(big, 1, 1000);
  mem::FailNthAllocation(1);
  EXPECT_EQ(pool->Allocate(16), nullptr); // the first small block cannot be made
  EXPECT_NE(pool->Allocate(16), nullptr);
  pool->FreeAll();
  EXPECT_EQ(pool->BlockCount(), 0);
  MemoryPool::Free(pool);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
  mem::FailNthAllocation(1);
  EXPECT_EQ(MemoryPool::Alloc(), nullptr);
}
