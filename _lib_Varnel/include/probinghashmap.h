// ProbingHashMap: open addressing with linear probing in one power-of-two slot array.
// A slot is empty exactly when its hash is 0, so a key hashing to 0 is kept under 0xDEADBEEF.
// The map doubles before an insert when twice the count reaches the capacity. A map without storage,
// or one left full by a failed doubling, reports failure (null / -1) instead of probing forever.
#pragma once
#include "ge_types.h"
#include "hashkey.h"
#include "mycontainersarray.h"

namespace varnel
{
const ULONG kProbingZeroHashStandIn = 0xDEADBEEFu;
const LONG kProbingMinimumCapacity = 4;
// Largest capacity the map grows to (a LONG must hold it and its double must not overflow).
const ULONG kProbingMaximumCapacity = 0x40000000u;
} // namespace varnel

template <class K, class V>
struct ProbingEntry
{
  K key;
  V value;
  ULONG hash;
};

// Reserve size for a map that takes count entries without doubling (it doubles at half full).
inline LONG ProbingSizeHolding(LONG count)
{
  if (count <= 0)
    return 0;
  return count >= 0x20000000 ? (LONG)varnel::kProbingMaximumCapacity : 2 * count + 1;
}

// Reserve size for the edge table of polygons with the given number of sides: an inner edge is met by two
// sides, and a sixty-fourth more (at least 16) leaves room for the border edges, met by one. More room would
// only cross the next power of two and double the table's memory for nothing.
inline LONG ProbingEdgeTableSize(LONG sides)
{
  return ProbingSizeHolding(sides / 2 + sides / 64 + 16);
}

// V's default value is the instance's initial value on insert.
template <class K, class V>
class ProbingHashMap
{
public:
  typedef ProbingEntry<K, V> Entry;

  ContainerArray<Entry> slots;
  LONG count = 0;

  explicit ProbingHashMap(LONG wantedSize = 0) { Reserve(wantedSize); }
  ~ProbingHashMap() { Destroy(); }

  ProbingHashMap(const ProbingHashMap&) = delete;
  ProbingHashMap& operator=(const ProbingHashMap&) = delete;

  LONG Capacity() const { return slots.data ? slots.count : 0; }
  Bool HasStorage() const { return Capacity() > 0; }
  Bool IsOccupied(LONG slot) const { return slots.data[slot].hash != 0; }

  static ULONG HashOf(const K& key)
  {
    ULONG h = HashKeyOf(key);
    return h == 0 ? varnel::kProbingZeroHashStandIn : h;
  }

  // Capacity for a wanted size: 4 up to 3, else the smallest power of two not below it.
  static LONG CapacityFor(LONG wantedSize)
  {
    if (wantedSize <= 3)
      return varnel::kProbingMinimumCapacity;
    ULONG capacity = 1;
    while (capacity < (ULONG)wantedSize && capacity < varnel::kProbingMaximumCapacity)
      capacity <<= 1;
    return capacity < (ULONG)wantedSize ? -1 : (LONG)capacity;
  }

  // Empties the map and gives it a fresh slot array sized from n.
  Bool Reserve(LONG n)
  {
    Clear();
    slots.Free();
    LONG capacity = CapacityFor(n);
    if (capacity <= 0)
      return FALSE;
    slots.Resize(capacity);
    return slots.IsValid();
  }

  // The slot holding key, or the empty slot where the probe stopped; -1 without storage or when every
  // slot is taken by other keys.
  LONG Probe(const K& key, ULONG hash) const
  {
    LONG capacity = Capacity();
    if (capacity <= 0)
      return -1;
    ULONG mask = (ULONG)capacity - 1;
    ULONG slot = hash & mask;
    for (LONG steps = 0; steps < capacity; ++steps)
    {
      const Entry& entry = slots.data[slot];
      if (entry.hash == 0 || (entry.hash == hash && entry.key == key))
        return (LONG)slot;
      slot = (slot + 1) & mask;
    }
    return -1;
  }

  // The entry of key, inserted with V's initial value when absent; found tells which. Null when the map
  // has no storage or no free slot.
  Entry* FindOrInsert(const K& key, LONG& found)
  {
    found = 0;
    ULONG hash = HashOf(key);
    LONG slot = Probe(key, hash);
    if (slot >= 0 && slots.data[slot].hash != 0)
    {
      found = 1;
      return &slots.data[slot];
    }
    if (!HasStorage())
      return nullptr;
    if ((ULONG)count * 2u >= (ULONG)Capacity() && (ULONG)Capacity() < varnel::kProbingMaximumCapacity)
    {
      // A failed doubling is not fatal: the insert goes on in the old table while it has room.
      Rehash(Capacity() * 2);
      slot = Probe(key, hash);
    }
    if (slot < 0)
      return nullptr;
    Entry& entry = slots.data[slot];
    entry.key = key;
    entry.value = V();
    entry.hash = hash;
    ++count;
    return &entry;
  }

  Entry* FindOrInsert(const K& key)
  {
    LONG found;
    return FindOrInsert(key, found);
  }

  Entry* Find(const K& key)
  {
    LONG slot = Probe(key, HashOf(key));
    if (slot < 0 || slots.data[slot].hash == 0)
      return nullptr;
    return &slots.data[slot];
  }

  // Moves every entry into a new array of n slots (a power of two above count), reusing stored hashes.
  Bool Rehash(LONG n)
  {
    if (n <= 0 || (n & (n - 1)) != 0 || n <= count)
      return FALSE;
    ContainerArray<Entry> fresh;
    if (!fresh.Resize(n) || !fresh.IsValid())
      return FALSE;
    ULONG mask = (ULONG)n - 1;
    for (LONG i = 0; i < Capacity(); ++i)
    {
      const Entry& old = slots.data[i];
      if (old.hash == 0)
        continue;
      ULONG slot = old.hash & mask;
      while (fresh.data[slot].hash != 0)
        slot = (slot + 1) & mask;
      fresh.data[slot] = old;
    }
    slots = static_cast<ContainerArray<Entry>&&>(fresh);
    return TRUE;
  }

  // Every slot empty, storage kept.
  void Clear()
  {
    if (count > 0)
    {
      for (LONG i = 0; i < Capacity(); ++i)
        slots.data[i].hash = 0;
      count = 0;
    }
  }

  void Destroy()
  {
    Clear();
    slots.Free();
  }
};
