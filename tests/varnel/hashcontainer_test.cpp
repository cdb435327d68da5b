// HashKey and HashContainer: keys as little-endian bytes, bucket counts, walks across rehashes, failed allocations.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ge_memory.h"
#include "hashkey.h"
#include "mycontainersmem.h"
#include "host_memory.h"

namespace mem = host::memory;

namespace
{
// Clears injected allocation failures on scope exit, so a failing assertion cannot leave them
// active for later tests.
struct FailureGuard
{
  ~FailureGuard() { mem::ClearFailures(); }
};

// A value that owns memory, as the island map's does.
struct IslandValue
{
  void* object = nullptr;
  DynamicArray<LONG> islands;

  // The object pointer is shared but the island array is copied. The result is false when that
  // copy cannot be allocated.
  Bool CopyFrom(const IslandValue& other)
  {
    object = other.object;
    return islands.Assign(other.islands.data, other.islands.count);
  }
};
} // namespace

// Values from a separate implementation of the published lookup2 (written apart from the library's).
TEST(HashKey, MatchesIndependentlyComputedVectors)
{
  struct Case
  {
    std::string bytes;
    ULONG initval;
    ULONG expected;
  };
  // 24 bytes fill two whole 12-byte blocks of lookup2, while 23 bytes leave an 11-byte tail and
  // exercise the tail handling.
  std::string ramp24, ramp23;
  for (int i = 0; i < 24; ++i)
    ramp24.push_back(static_cast<char>(i));
  ramp23 = ramp24.substr(0, 23);
  const Case cases[] = {
    {"", 0, 0xbd49d10du},
    {"", 0x12345678u, 0x3df641a9u},
    {"a", 0, 0x29eec818u},
    {"abc", 0, 0x251e4793u},
    {"abcd", 0, 0x5ae61fa5u},
    {std::string("\x01\x00\x00\x00", 4), 0, 0xfa8bd2a8u},
    {"12345678", 0, 0x37209781u},
    {"123456789", 0, 0x4bf83526u},
    {"123456789", 0x12345678u, 0xb8894b35u},
    {"Hello, world", 0, 0xfa60f0e7u},
    {"The quick brown fox jumps over the lazy dog", 0, 0xfc1558deu},
    {ramp24, 0, 0x76783385u},
    {ramp23, 0, 0x9f8adb7eu},
    {ramp23, 0x12345678u, 0x66db9d7fu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HashKey(c.bytes.data(), static_cast<ULONG>(c.bytes.size()), c.initval), c.expected)
      << "length " << c.bytes.size();
}

TEST(HashKey, ReadsKeysAsLittleEndianBytes)
{
  const LONG value = 1;
  const unsigned char bytes[4] = {1, 0, 0, 0};
  EXPECT_EQ(HashKeyOf(value), HashKey(bytes, 4, 0));
  // This is the same value as the four-byte case among the vectors above.
  EXPECT_EQ(HashKeyOf(value), 0xfa8bd2a8u);
}

TEST(HashContainer, BucketCountFromTheWantedSize)
{
  // The bucket count is the smallest power of two at least the wanted size, but never below 32. A
  // negative size behaves like zero.
  const std::pair<LONG, LONG> cases[] = {{0, 32},    {1, 32},    {32, 32},   {33, 64},
                                         {100, 128}, {128, 128}, {129, 256}, {-5, 32}};
  for (const auto& c : cases)
  {
    // The inner scope destroys the container before the watch is asked about leaked blocks.
    mem::Watch watch;
    {
      HashContainer<LONG, LONG> h(c.first);
      EXPECT_EQ(h.BucketCount(), c.second) << "wanted " << c.first;
    }
    EXPECT_EQ(watch.LeakedBlocks(), 0);
  }
}

TEST(HashContainer, InsertFindAndDuplicates)
{
  mem::Watch watch;
  {
    HashContainer<LONG, LONG> h(128);
    // Counted after the bucket array exists, so the difference below comes only from the two
    // inserted nodes.
    VLONG nodesBefore = mem::LiveBlocks("mycontainersmem");
    HashPosition<LONG, LONG> pos;
    ASSERT_TRUE(h.Insert(5, 50, pos));
    // The bucket is the key's hash modulo the 128 buckets. previous is null because the new node
    // is first in its chain.
    EXPECT_EQ(pos.bucket, static_cast<LONG>(HashKeyOf(static_cast<LONG>(5)) % 128u));
    EXPECT_EQ(pos.previous, nullptr);
    // An equal key is added as a second node and does not replace the first: count 2 and two new
    // node blocks.
    ASSERT_TRUE(h.Insert(5, 51));
    EXPECT_EQ(h.count, 2);
    EXPECT_EQ(mem::LiveBlocks("mycontainersmem"), nodesBefore + 2);

    ASSERT_TRUE(h.Find(5, pos));
    // The later node is found first and has no predecessor, so inserts go to the head of the
    // chain.
    EXPECT_EQ(pos.node->value, 51); // the last inserted of equal keys
    EXPECT_EQ(pos.previous, nullptr);

    // Absent key in a chain: no node, the chain's last node as previous.
    LONG absent = 6;
    // Search upward for a key that lands in the same bucket as 5.
    while (HashKeyOf(absent) % 128u != HashKeyOf(static_cast<LONG>(5)) % 128u)
      ++absent;
    EXPECT_FALSE(h.Find(absent, pos));
    EXPECT_EQ(pos.node, nullptr);
    ASSERT_NE(pos.previous, nullptr);
    // Find walks the whole chain, so previous ends at the tail, which is the older node holding
    // 50.
    EXPECT_EQ(pos.previous->value, 50);
    EXPECT_EQ(pos.previous->next, nullptr);

    // Absent key in an empty bucket.
    LONG lonely = absent + 1;
    // Any other bucket is empty, since only the bucket of 5 has been used.
    while (HashKeyOf(lonely) % 128u == HashKeyOf(static_cast<LONG>(5)) % 128u)
      ++lonely;
    EXPECT_FALSE(h.Find(lonely, pos));
    EXPECT_EQ(pos.previous, nullptr);
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(HashContainer, WalkVisitsEveryNodeBucketByBucketAndSurvivesRehash)
{
  mem::Watch watch;
  {
    HashContainer<LONG, LONG> h(32);
    // 300 keys in 32 buckets give chains of about nine nodes on average.
    for (LONG k = 0; k < 300; ++k)
      ASSERT_TRUE(h.Insert(k * 13, k));

    auto walk = [&h]() {
      std::vector<std::pair<LONG, LONG>> visited; // (bucket, key)
      for (HashIterator<LONG, LONG> it = h.Begin(); !it.AtEnd(); it.Next())
        visited.push_back({static_cast<LONG>(it.node->hash % static_cast<ULONG>(h.BucketCount())), it.node->key});
      return visited;
    };

    std::vector<std::pair<LONG, LONG>> visited = walk();
    ASSERT_EQ(visited.size(), 300u);
    std::set<LONG> keys;
    for (size_t i = 0; i < visited.size(); ++i)
    {
      keys.insert(visited[i].second);
      if (i > 0)
      {
        // Buckets must be visited in nondecreasing order.
        EXPECT_LE(visited[i - 1].first, visited[i].first);
      }
    }
    EXPECT_EQ(keys.size(), 300u);

    // After the rehash every node must sit in bucket hash % 256, and every key must still be found
    // with its value.
    ASSERT_TRUE(h.Rehash(256));
    EXPECT_EQ(h.count, 300);
    EXPECT_EQ(h.BucketCount(), 256);
    for (LONG b = 0; b < h.BucketCount(); ++b)
      for (HashNode<LONG, LONG>* n = h.buckets.data[b]; n; n = n->next)
        EXPECT_EQ(n->hash % 256u, static_cast<ULONG>(b));
    for (LONG k = 0; k < 300; ++k)
    {
      HashPosition<LONG, LONG> pos;
      ASSERT_TRUE(h.Find(k * 13, pos));
      EXPECT_EQ(pos.node->value, k);
    }
    EXPECT_EQ(walk().size(), 300u);

    h.Clear();
    EXPECT_EQ(h.count, 0);
    EXPECT_TRUE(h.Begin().AtEnd());
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(HashContainer, NodesOwningArraysReleaseThem)
{
  mem::Watch watch;
  {
    HashContainer<void*, IslandValue> h(32);
    IslandValue v;
    for (LONG i = 0; i < 10; ++i)
      v.islands.Append(i);
    // The baseline already includes v's own array, so only the blocks the container allocates are
    // compared later.
    const VLONG setUp = mem::TotalLiveBlocks();
    int objects[3];
    for (int& o : objects)
    {
      v.object = &o;
      HashIterator<void*, IslandValue> it = h.InsertAndIterate(&o, v);
      ASSERT_FALSE(it.AtEnd());
      // Each node holds its own copy of the array, made through CopyFrom.
      EXPECT_NE(it.node->value.islands.data, v.islands.data); // a copy of its own
      EXPECT_EQ(it.node->value.islands.count, 10);
    }
    // Three node copies plus v's own array make at least four array blocks.
    EXPECT_EQ(mem::LiveBlocks("dynamicArray") >= 4, true);
    h.Clear();
    EXPECT_EQ(mem::TotalLiveBlocks(), setUp); // nodes and their arrays are gone
    // Left in the container, so that its destructor must free the node and the node's array.
    h.InsertAndIterate(&objects[0], v);       // released by the destructor
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(HashContainer, AllocationFailuresAreReportedAndLeakNothing)
{
  FailureGuard guard;
  mem::Watch watch;
  {
    HashContainer<void*, IslandValue> h(32);
    IslandValue v;
    v.islands.Append(1);
    int key = 0;
    // Node allocation, then the node's own array.
    for (VLONG n : {1, 2})
    {
      mem::FailNthAllocation(n);
      HashPosition<void*, IslandValue> pos;
      EXPECT_FALSE(h.Insert(&key, v, pos)) << "failing request " << n;
      EXPECT_EQ(pos.node, nullptr);
      EXPECT_EQ(h.count, 0);
      mem::FailNthAllocation(n);
      EXPECT_TRUE(h.InsertAndIterate(&key, v).AtEnd());
    }
    mem::ClearFailures();
    ASSERT_TRUE(h.Insert(&key, v));
    // With the bucket array's tag failing, Rehash fails and the old 32 buckets stay in use; the
    // key is still found.
    mem::FailTag("mycontainersarray");
    EXPECT_FALSE(h.Rehash(64));
    mem::ClearFailures();
    EXPECT_EQ(h.BucketCount(), 32);
    HashPosition<void*, IslandValue> pos;
    EXPECT_TRUE(h.Find(&key, pos));
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(HashContainer, WithoutBucketsEveryOperationFailsCleanly)
{
  FailureGuard guard;
  mem::Watch watch;
  {
    // Building the container while its bucket allocation fails leaves it with zero buckets.
    mem::FailTag("mycontainersarray");
    HashContainer<LONG, LONG> h(10);
    mem::ClearFailures();
    EXPECT_EQ(h.BucketCount(), 0);
    HashPosition<LONG, LONG> pos;
    EXPECT_FALSE(h.Insert(1, 2, pos));
    EXPECT_FALSE(h.Find(1, pos));
    EXPECT_EQ(pos.node, nullptr);
    EXPECT_TRUE(h.Begin().AtEnd());
    EXPECT_EQ(h.count, 0);
    // Rehash(0) still fails, but Rehash(32) supplies buckets later and inserting then works.
    EXPECT_FALSE(h.Rehash(0));
    EXPECT_TRUE(h.Rehash(32)); // buckets can still be given later
    EXPECT_TRUE(h.Insert(1, 2));
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
