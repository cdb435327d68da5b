// ProbingHashMap: finding and inserting, growth, removal, the zero-hash stand-in and failed allocations.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

#include "ge_memory.h"
#include "hashkey.h"
#include "edge_keys.h"
#include "meshes.h"
#include "probinghashmap.h"
#include "host_memory.h"

namespace mem = host::memory;

namespace
{
// Clears injected allocation failures on scope exit, even when an assertion returns early.
struct FailureGuard
{
  ~FailureGuard() { mem::ClearFailures(); }
};

using meshtest::EdgeKey;
using meshtest::EdgeValue;

// A 12-byte key, so its hash is exactly one full lookup2 block plus the final mix.
struct Key3
{
  ULONG w[3];
  bool operator==(const Key3& o) const { return w[0] == o.w[0] && w[1] == o.w[1] && w[2] == o.w[2]; }
};

typedef ProbingHashMap<EdgeKey, EdgeValue> EdgeMap;

// One step of the lookup2 mix undone: x was changed as x = x - y - z, x ^= shift(z).
void UndoStep(ULONG& x, ULONG y, ULONG z, int shift, bool left)
{
  // The forward step subtracts and then XORs, so its inverse XORs first and then adds y and z
  // back.
  x ^= left ? (z << shift) : (z >> shift);
  x = x + y + z;
}

void UnMix(ULONG& a, ULONG& b, ULONG& c)
{
  // The nine mix steps undone in reverse order, each with the shift amount and direction of its
  // forward step.
  UndoStep(c, a, b, 15, false);
  UndoStep(b, c, a, 10, true);
  UndoStep(a, b, c, 3, false);
  UndoStep(c, a, b, 5, false);
  UndoStep(b, c, a, 16, true);
  UndoStep(a, b, c, 12, false);
  UndoStep(c, a, b, 13, false);
  UndoStep(b, c, a, 8, true);
  UndoStep(a, b, c, 13, false);
}

// A 12-byte key whose lookup2 hash (initval 0) is 0, found by running the two mixes backwards.
Key3 KeyHashingToZero()
{
  // a and b are arbitrary final register values. Setting c to 0 fixes the resulting hash.
  ULONG a = 0x01234567u, b = 0x89abcdefu, c = 0; // registers after the final mix; c is the hash
  UnMix(a, b, c);
  // The forward hash adds the length 12 to c between the two mixes, so it is taken off here.
  c -= 12; // the length added before the final mix
  UnMix(a, b, c);
  Key3 key;
  // The forward hash starts a and b at the constant 0x9e3779b9 before adding the key words, and c
  // at the initval 0. Taking the constant off gives the key words, and c maps to w[2] directly.
  key.w[0] = a - 0x9e3779b9u;
  key.w[1] = b - 0x9e3779b9u;
  key.w[2] = c;
  return key;
}

LONG SlotOf(const EdgeMap& map, const EdgeMap::Entry* entry)
{
  // Index of the entry within the slot array.
  return static_cast<LONG>(entry - map.slots.data);
}
} // namespace

TEST(ProbingHashMap, CapacityFromTheWantedSize)
{
  // Capacity is the smallest power of two at least the wanted size, with a minimum of 4.
  const std::pair<LONG, LONG> cases[] = {{-7, 4}, {0, 4},       {3, 4},       {4, 4},
                                         {5, 8},  {1000, 1024}, {1024, 1024}, {1025, 2048}};
  for (const auto& c : cases)
  {
    EdgeMap map(c.first);
    EXPECT_EQ(map.Capacity(), c.second) << "wanted " << c.first;
    EXPECT_EQ(map.count, 0);
  }
}

TEST(ProbingHashMap, DoublesBeforeTheInsertThatWouldPassHalf)
{
  EdgeMap map(4);
  // The table doubles before an insert that would take the count past half. The 3rd insert moves 4
  // to 8, the 5th moves 8 to 16, and the 9th moves 16 to 32.
  const LONG expected[] = {4, 4, 8, 8, 16, 16, 16, 16, 32};
  for (LONG i = 0; i < 9; ++i)
  {
    LONG found = -5;
    // found starts at -5 to show that an insertion overwrites it with 0.
    EdgeMap::Entry* e = map.FindOrInsert(EdgeKey{i, i + 1}, found);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(found, 0);
    // Fresh entries carry the default values edge -1 and uses 0.
    EXPECT_EQ(e->value.edge, -1);
    EXPECT_EQ(e->value.uses, 0);
    EXPECT_EQ(map.Capacity(), expected[i]) << "after insert " << i + 1;
    e->value.edge = i;
  }
  EXPECT_EQ(map.count, 9);
}

TEST(ProbingHashMap, PresentKeysAreFoundNotInserted)
{
  EdgeMap map(16);
  EdgeMap::Entry* first = map.FindOrInsert(EdgeKey{3, 9});
  first->value.uses = 1;
  LONG found = 0;
  EdgeMap::Entry* again = map.FindOrInsert(EdgeKey{3, 9}, found);
  EXPECT_EQ(again, first);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(again->value.uses, 1);
  EXPECT_EQ(map.count, 1);
  // Key order matters: {9, 3} is a different key from {3, 9}.
  EXPECT_EQ(map.Find(EdgeKey{9, 3}), nullptr);
}

TEST(ProbingHashMap, AgreesWithAReferenceMapOverManyKeys)
{
  mem::Watch watch;
  {
    EdgeMap map(4);
    std::map<std::pair<LONG, LONG>, LONG> reference;
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i)
    {
      // Pairs from 300 x 300 values over 20000 draws, so many keys repeat and the found = 1 path
      // is exercised.
      EdgeKey k{static_cast<LONG>(random() % 300), static_cast<LONG>(random() % 300)};
      LONG found = 0;
      EdgeMap::Entry* e = map.FindOrInsert(k, found);
      ASSERT_NE(e, nullptr);
      auto it = reference.find({k.a, k.b});
      EXPECT_EQ(found, it != reference.end() ? 1 : 0);
      e->value.uses += 1;
      reference[{k.a, k.b}] += 1;
      // After every insert the table must still be at most half full.
      ASSERT_LE(map.count * 2, map.Capacity());
    }
    EXPECT_EQ(map.count, static_cast<LONG>(reference.size()));
    for (const auto& r : reference)
    {
      EdgeMap::Entry* e = map.Find(EdgeKey{r.first.first, r.first.second});
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->value.uses, r.second);
      // Each entry's stored hash must equal HashOf of its key.
      EXPECT_EQ(e->hash, EdgeMap::HashOf(e->key));
    }
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(ProbingHashMap, ProbeRunsIntoConsecutiveSlotsAndWrapsAtTheEnd)
{
  EdgeMap map(16);
  // Three keys that all start at the last slot.
  std::vector<EdgeKey> keys;
  for (LONG i = 0; keys.size() < 3; ++i)
  {
    EdgeKey k{i, 1000};
    // At capacity 16 the home slot is hash & 15, so these keys all start probing at slot 15.
    if ((EdgeMap::HashOf(k) & 15u) == 15u)
      keys.push_back(k);
  }
  // Linear probing fills slot 15, then wraps around to 0 and 1.
  const LONG expectedSlots[3] = {15, 0, 1};
  for (int i = 0; i < 3; ++i)
  {
    EdgeMap::Entry* e = map.FindOrInsert(keys[i]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(SlotOf(map, e), expectedSlots[i]);
  }
  for (int i = 0; i < 3; ++i)
  {
    LONG slot = SlotOf(map, map.Find(keys[i]));
    EXPECT_EQ(slot, expectedSlots[i]);
  }
  // Probe reports the slot where the key sits, here the second slot after the wrap.
  EXPECT_EQ(map.Probe(keys[2], EdgeMap::HashOf(keys[2])), 1);
}

TEST(ProbingHashMap, KeyHashingToZeroIsKeptUnderTheStandIn)
{
  const Key3 zeroKey = KeyHashingToZero();
  // Confirms the constructed key really hashes to 0 before it is used.
  ASSERT_EQ(HashKeyOf(zeroKey), 0u);
  ProbingHashMap<Key3, LONG> map(4);
  LONG found = 0;
  auto* e = map.FindOrInsert(zeroKey, found);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(found, 0);
  // The entry records 0xDEADBEEF as its hash, not 0, and sits in its home slot 0xDEADBEEF & 3 at
  // capacity 4.
  EXPECT_EQ(e->hash, 0xDEADBEEFu);
  EXPECT_EQ(e - map.slots.data, static_cast<long>(0xDEADBEEFu & 3u));
  e->value = 77;
  // Grow past it; the entry must keep its value and stand-in hash through the rehashes.
  for (ULONG i = 1; i <= 20; ++i)
    map.FindOrInsert(Key3{{i, i, i}});
  // 21 entries: the 17th insert takes the count past 16 and doubles the table from 32 to 64.
  EXPECT_EQ(map.Capacity(), 64);
  auto* again = map.Find(zeroKey);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->value, 77);
  EXPECT_EQ(again->hash, 0xDEADBEEFu);
  EXPECT_EQ(map.FindOrInsert(zeroKey, found), again);
  EXPECT_EQ(found, 1);
}

TEST(ProbingHashMap, ClearEmptiesAndKeepsStorage)
{
  EdgeMap map(8);
  for (LONG i = 0; i < 4; ++i)
    map.FindOrInsert(EdgeKey{i, 0});
  EdgeMap::Entry* storage = map.slots.data;
  map.Clear();
  EXPECT_EQ(map.count, 0);
  EXPECT_EQ(map.Capacity(), 8);
  // Clear keeps the same slot array and capacity, but no key is found afterwards.
  EXPECT_EQ(map.slots.data, storage);
  for (LONG i = 0; i < 4; ++i)
    EXPECT_EQ(map.Find(EdgeKey{i, 0}), nullptr);
}

TEST(ProbingHashMap, RehashKeepsEntriesAndCount)
{
  EdgeMap map(64);
  for (LONG i = 0; i < 20; ++i)
    map.FindOrInsert(EdgeKey{i, 2 * i})->value.edge = 100 + i;
  ASSERT_TRUE(map.Rehash(256));
  // Rehash needs a power of two above the count: 24 is not a power of two, and 16 is below the 20
  // entries.
  EXPECT_FALSE(map.Rehash(24)); // not a power of two
  EXPECT_FALSE(map.Rehash(16)); // not above the count
  EXPECT_EQ(map.count, 20);
  EXPECT_EQ(map.Capacity(), 256);
  for (LONG i = 0; i < 20; ++i)
  {
    EdgeMap::Entry* e = map.Find(EdgeKey{i, 2 * i});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value.edge, 100 + i);
    EXPECT_EQ(e->hash, EdgeMap::HashOf(EdgeKey{i, 2 * i}));
  }
}

TEST(ProbingHashMap, WithoutStorageItReportsFailure)
{
  FailureGuard guard;
  mem::Watch watch;
  {
    mem::FailTag("mycontainersarray");
    EdgeMap map(100);
    // While the tag fails, Reserve fails and the map stays without slots.
    EXPECT_FALSE(map.Reserve(100));
    mem::ClearFailures();
    EXPECT_EQ(map.Capacity(), 0);
    LONG found = 5;
    // With no slots, FindOrInsert returns null and resets found to 0.
    EXPECT_EQ(map.FindOrInsert(EdgeKey{1, 2}, found), nullptr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(map.Find(EdgeKey{1, 2}), nullptr);
    // With no slots, Probe reports -1.
    EXPECT_EQ(map.Probe(EdgeKey{1, 2}, 1), -1);
    EXPECT_EQ(map.count, 0);
    // Storage can still be reserved later, after which inserting works.
    EXPECT_TRUE(map.Reserve(2));
    EXPECT_NE(map.FindOrInsert(EdgeKey{1, 2}), nullptr);
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(ProbingHashMap, FailedDoublingGoesOnInTheOldTableUntilItIsFull)
{
  FailureGuard guard;
  mem::Watch watch;
  {
    EdgeMap map(4);
    // Doubling fails from the 3rd insert on, yet inserts continue in the original 4 slots.
    mem::FailTag("mycontainersarray");
    for (LONG i = 0; i < 4; ++i)
    {
      EdgeMap::Entry* e = map.FindOrInsert(EdgeKey{i, 7});
      ASSERT_NE(e, nullptr) << "insert " << i;
      e->value.edge = i;
    }
    EXPECT_EQ(map.Capacity(), 4);
    EXPECT_EQ(map.count, 4);
    // Full and unable to grow: the fifth key is refused instead of probing forever.
    EXPECT_EQ(map.FindOrInsert(EdgeKey{9, 9}), nullptr);
    // The refused key must not have been stored, and the four earlier entries keep their values.
    EXPECT_EQ(map.Find(EdgeKey{9, 9}), nullptr);
    for (LONG i = 0; i < 4; ++i)
      EXPECT_EQ(map.Find(EdgeKey{i, 7})->value.edge, i);
    mem::ClearFailures();
    // Once allocation works again, the table doubles to 8 and the key is taken.
    EdgeMap::Entry* e = map.FindOrInsert(EdgeKey{9, 9});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(map.Capacity(), 8);
    EXPECT_EQ(map.count, 5);
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(ProbingHashMap, EdgeTableSizedFromTheSidesTakesEveryEdgeWithoutDoubling)
{
  // Quad grids from tiny to a million quads, and a closed cube: the table keeps its first capacity, and that
  // is the smallest power of two that holds the edges without doubling.
  for (LONG side : {1, 3, 10, 100, 1000})
  {
    std::vector<CPolygon> quads = meshtest::GridQuads(side, side);
    // The table is sized from the number of quad sides, four per quad. Sides shared by two quads
    // become one entry.
    EdgeMap map(ProbingEdgeTableSize((LONG)quads.size() * 4));
    LONG capacity = map.Capacity();
    for (const CPolygon& q : quads)
      for (int s = 0; s < 4; ++s)
        ASSERT_NE(map.FindOrInsert(meshtest::SideKey(q, s)), nullptr);
    // A side x side grid has side * (side + 1) horizontal edges and as many vertical ones. For
    // side 3 that is 24.
    EXPECT_EQ(map.count, 2 * side * (side + 1)) << side;
    EXPECT_EQ(map.Capacity(), capacity) << side;
    if (side >= 100)
    {
      // For the larger grids, the first capacity stays under four times the number of edges.
      EXPECT_LT(capacity, 4 * map.count) << side;
    }
  }
  std::vector<CPolygon> cube = meshtest::CubeQuads();
  EdgeMap map(ProbingEdgeTableSize((LONG)cube.size() * 4));
  LONG capacity = map.Capacity();
  for (const CPolygon& q : cube)
    for (int s = 0; s < 4; ++s)
      map.FindOrInsert(meshtest::SideKey(q, s));
  // A cube has 24 quad sides, each shared by two faces, which gives 12 edges.
  EXPECT_EQ(map.count, 12);
  EXPECT_EQ(map.Capacity(), capacity);
}
