// HashContainer: a chained hash map with a fixed power-of-two bucket count and nodes from the host.
// Inserting adds at the bucket head without a duplicate check and without growing; a look-up finds the
// node inserted last among equal keys. A container without buckets reports failure, never divides by 0.
#pragma once
#include <new>
#include <type_traits>
#include "dynamicArray.h"
#include "ge_memory.h"
#include "ge_types.h"
#include "hashkey.h"
#include "mycontainersarray.h"

namespace varnel
{
// Allocation tag of every HashContainer node.
const char* const kHashNodeTagFile = "mycontainersmem";
const LONG kHashNodeTagLine = 128;
const LONG kHashMinimumBuckets = 32;
// Largest bucket count the sizing rule goes to (a LONG must hold it).
const ULONG kHashMaximumBuckets = 0x40000000u;

template <class V, class = void>
struct HasCopyFrom : std::false_type
{
};
template <class V>
struct HasCopyFrom<V, std::void_t<decltype(std::declval<V&>().CopyFrom(std::declval<const V&>()))>> : std::true_type
{
};
} // namespace varnel

// How a node takes its value: plain values are assigned; a value that owns memory offers
// Bool CopyFrom(const V&), which can fail; a DynamicArray is copied with Assign.
template <class V>
struct HashValueCopy
{
  static Bool Into(V& destination, const V& source)
  {
    if constexpr (varnel::HasCopyFrom<V>::value)
      return destination.CopyFrom(source);
    else
    {
      destination = source;
      return TRUE;
    }
  }
};

template <class E>
struct HashValueCopy<DynamicArray<E>>
{
  static Bool Into(DynamicArray<E>& destination, const DynamicArray<E>& source)
  {
    return destination.Assign(source.data, source.count);
  }
};

template <class K, class V>
struct HashNode
{
  HashNode* next = nullptr;
  K key{};
  V value{};
  ULONG hash = 0;
};

template <class K, class V>
struct HashPosition
{
  LONG bucket = -1;
  HashNode<K, V>* node = nullptr;
  HashNode<K, V>* previous = nullptr;
};

template <class K, class V>
class HashContainer;

template <class K, class V>
struct HashIterator
{
  const HashContainer<K, V>* container = nullptr;
  HashNode<K, V>* node = nullptr;

  Bool AtEnd() const { return node == nullptr; }
  void Next() { node = container ? container->Next(node) : nullptr; }
};

template <class K, class V>
class HashContainer
{
public:
  typedef HashNode<K, V> Node;

  ContainerArray<Node*> buckets;
  LONG count = 0;

  explicit HashContainer(LONG wantedSize) { Rehash(BucketCountFor(wantedSize)); }
  ~HashContainer()
  {
    Clear();
    buckets.Free();
  }

  HashContainer(const HashContainer&) = delete;
  HashContainer& operator=(const HashContainer&) = delete;

  // 32 doubled while below the wanted size; a negative wanted size counts as 0.
  static LONG BucketCountFor(LONG wantedSize)
  {
    ULONG wanted = wantedSize < 0 ? 0u : (ULONG)wantedSize;
    ULONG n = (ULONG)varnel::kHashMinimumBuckets;
    while (n < wanted && n < varnel::kHashMaximumBuckets)
      n <<= 1;
    return (LONG)n;
  }

  LONG BucketCount() const { return buckets.data ? buckets.count : 0; }

  Bool Find(const K& key, HashPosition<K, V>& position) const
  {
    position = HashPosition<K, V>();
    if (BucketCount() <= 0)
      return FALSE;
    position.bucket = BucketOf(HashKeyOf(key));
    for (Node* node = buckets.data[position.bucket]; node; node = node->next)
    {
      if (node->key == key)
      {
        position.node = node;
        return TRUE;
      }
      position.previous = node;
    }
    return FALSE;
  }

  Bool Insert(const K& key, const V& value, HashPosition<K, V>& position)
  {
    position = HashPosition<K, V>();
    if (BucketCount() <= 0)
      return FALSE;
    ULONG hash = HashKeyOf(key);
    position.bucket = BucketOf(hash);
    Node* node = NewNode(key, value);
    if (!node)
      return FALSE;
    node->hash = hash;
    node->next = buckets.data[position.bucket];
    buckets.data[position.bucket] = node;
    ++count;
    position.node = node;
    return TRUE;
  }

  Bool Insert(const K& key, const V& value)
  {
    HashPosition<K, V> position;
    return Insert(key, value, position);
  }

  // The iterator-returning form: no node when the insert failed.
  HashIterator<K, V> InsertAndIterate(const K& key, const V& value)
  {
    HashPosition<K, V> position;
    HashIterator<K, V> it;
    it.container = this;
    if (Insert(key, value, position))
      it.node = position.node;
    return it;
  }

  // Redistributes every node over n buckets; FALSE (and nothing changed) when they cannot be allocated.
  Bool Rehash(LONG n)
  {
    if (n <= 0)
      return FALSE;
    ContainerArray<Node*> fresh;
    if (!fresh.Resize(n) || !fresh.IsValid())
      return FALSE;
    for (LONG b = 0; b < BucketCount(); ++b)
    {
      Node* node = buckets.data[b];
      while (node)
      {
        Node* next = node->next;
        ULONG target = node->hash % (ULONG)n;
        node->next = fresh.data[target];
        fresh.data[target] = node;
        node = next;
      }
      buckets.data[b] = nullptr;
    }
    buckets = static_cast<ContainerArray<Node*>&&>(fresh);
    return TRUE;
  }

  HashIterator<K, V> Begin() const
  {
    HashIterator<K, V> it;
    it.container = this;
    it.node = FirstNodeFrom(0);
    return it;
  }

  Node* Next(const Node* node) const
  {
    if (!node)
      return nullptr;
    if (node->next)
      return node->next;
    if (BucketCount() <= 0)
      return nullptr;
    return FirstNodeFrom(BucketOf(node->hash) + 1);
  }

  void Clear()
  {
    for (LONG b = 0; b < BucketCount(); ++b)
      FreeChain(buckets.data[b]);
    count = 0;
  }

  void FreeChain(Node*& head)
  {
    Node* node = head;
    while (node)
    {
      Node* next = node->next;
      DestroyNode(node);
      --count;
      node = next;
    }
    head = nullptr;
  }

private:
  LONG BucketOf(ULONG hash) const { return (LONG)(hash % (ULONG)BucketCount()); }

  Node* FirstNodeFrom(LONG bucket) const
  {
    for (LONG b = bucket < 0 ? 0 : bucket; b < BucketCount(); ++b)
      if (buckets.data[b])
        return buckets.data[b];
    return nullptr;
  }

  static Node* NewNode(const K& key, const V& value)
  {
    void* block = GeAllocNCTagged((VLONG)sizeof(Node), varnel::kHashNodeTagLine, varnel::kHashNodeTagFile);
    if (!block)
      return nullptr;
    Node* node = new (block) Node();
    node->key = key;
    if (!HashValueCopy<V>::Into(node->value, value))
    {
      DestroyNode(node);
      return nullptr;
    }
    return node;
  }

  static void DestroyNode(Node* node)
  {
    node->~Node();
    GeFreeBlock(node);
  }
};
