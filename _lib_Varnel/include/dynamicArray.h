// DynamicArray: a growable array with a count and a separate capacity, on the host allocator.
// The array owns its buffer exactly while capacity > 0; a buffer set in with capacity <= 0 is borrowed
// and never released here. Failures are reported by return values and leave the array as it was.
#pragma once
#include <new>
#include <utility>
#include "ge_memory.h"
#include "ge_types.h"

namespace varnel
{
// Allocation tag of every DynamicArray buffer.
const char* const kDynamicArrayTagFile = "dynamicArray";
const LONG kDynamicArrayTagLine = 33;
} // namespace varnel

template <class T>
class DynamicArray
{
public:
  T* data;
  LONG count;
  LONG capacity;

  DynamicArray() : data(nullptr), count(0), capacity(0) {}
  ~DynamicArray() { Free(); }

  DynamicArray(const DynamicArray&) = delete;
  DynamicArray& operator=(const DynamicArray&) = delete;
  DynamicArray(DynamicArray&& other) noexcept : data(other.data), count(other.count), capacity(other.capacity)
  {
    other.data = nullptr;
    other.count = 0;
    other.capacity = 0;
  }
  DynamicArray& operator=(DynamicArray&& other) noexcept
  {
    if (this != &other)
    {
      Free();
      std::swap(data, other.data);
      std::swap(count, other.count);
      std::swap(capacity, other.capacity);
    }
    return *this;
  }

  Bool OwnsBuffer() const { return capacity > 0; }

  // Replaces the buffer by one of exactly newCapacity slots holding copies of the first keep elements.
  // count is not changed. A capacity of 0 needs no block: the array is freed.
  Bool SetCapacity(const LONG& keep, const LONG& newCapacity)
  {
    if (newCapacity == capacity)
      return TRUE;
    if (newCapacity < 0)
      return FALSE;
    if (newCapacity == 0)
    {
      Free();
      return TRUE;
    }
    T* buffer = NewBufferWithCopies(keep, newCapacity);
    if (!buffer)
      return FALSE;
    AdoptBuffer(buffer, newCapacity);
    return TRUE;
  }

  // Index of the new element, or -1 when growing fails. The element may live in this array.
  LONG Append(const T& element)
  {
    if (count < capacity)
    {
      new (data + count) T(element);
      return count++;
    }
    LONG newCapacity = GrownCapacity(count);
    if (newCapacity <= count)
      return -1;
    T* buffer = NewBufferWithCopies(count, newCapacity);
    if (!buffer)
      return -1;
    // Construct before the old buffer goes: element may be one of its slots.
    new (buffer + count) T(element);
    LONG index = count;
    AdoptBuffer(buffer, newCapacity);
    count = index + 1;
    return index;
  }

  // Makes the array hold n elements, new ones copies of fill (which may live in this array).
  Bool SetCount(LONG n, const T& fill, Bool exactFit)
  {
    if (n < 0)
      return FALSE;
    if (count == n && capacity >= 1)
      return TRUE;
    if (exactFit || count < n)
    {
      LONG keep = count < n ? count : n;
      if (n == 0)
      {
        Free();
        return TRUE;
      }
      if (n != capacity || !OwnsBuffer())
      {
        T* buffer = NewBufferWithCopies(keep, n);
        if (!buffer)
          return FALSE;
        for (LONG i = keep; i < n; ++i)
          new (buffer + i) T(fill);
        AdoptBuffer(buffer, n);
      }
      else
      {
        // Same owned buffer: count is below n here, so only new slots are constructed.
        for (LONG i = count; i < n; ++i)
          new (data + i) T(fill);
      }
    }
    else
    {
      // Shrinking without exact fit only lowers count.
      for (LONG i = n; i < count; ++i)
        data[i].~T();
    }
    count = n;
    return TRUE;
  }

  // Makes the array a copy of n elements read from source (which may lie in this array).
  Bool Assign(const T* source, LONG n)
  {
    if (source && n > 0 && OwnsBuffer() && source < data + capacity && source + n > data)
      return AssignFromOwnBuffer(source, n);
    Clear();
    if (!source || n <= 0)
      return TRUE;
    if (!SetCapacity(0, n))
      return FALSE;
    CopyRange(data, n, source);
    count = n;
    return TRUE;
  }

  // No elements; an owned buffer and its capacity stay, a borrowed one is forgotten.
  void Clear()
  {
    if (OwnsBuffer())
      ReleaseAll();
    else
    {
      data = nullptr;
      capacity = 0;
    }
    count = 0;
  }

  // No elements, no buffer.
  void Free()
  {
    ReleaseBuffer();
    data = nullptr;
    count = 0;
    capacity = 0;
  }

  void Fill(LONG first, LONG last, const T& value)
  {
    for (LONG i = first; i <= last; ++i)
      data[i] = value;
  }

  // Copy-constructs n consecutive elements from source into raw storage at destination.
  static void CopyRange(T* destination, LONG n, const T* source)
  {
    for (LONG i = 0; i < n; ++i)
      new (destination + i) T(source[i]);
  }

  // Destroys the count elements of an owned buffer in index order.
  void ReleaseAll()
  {
    if (!OwnsBuffer())
      return;
    LONG live = count < capacity ? count : capacity;
    for (LONG i = 0; i < live; ++i)
      data[i].~T();
  }

  T& operator[](LONG i) { return data[i]; }
  const T& operator[](LONG i) const { return data[i]; }

  // Growth of a full array: int((count + 1) * 1.5) in single precision, bounded by the largest count.
  static LONG GrownCapacity(LONG currentCount)
  {
    if (currentCount >= MAXLONGl)
      return currentCount;
    float grown = (float)(currentCount + 1) * 1.5f;
    if (grown >= 2147483647.0f)
      return MAXLONGl;
    return (LONG)grown;
  }

private:
  static T* AllocateSlots(LONG slots)
  {
    VLONG bytes = (VLONG)slots * (VLONG)sizeof(T);
    return (T*)GeAllocTagged(bytes, varnel::kDynamicArrayTagLine, varnel::kDynamicArrayTagFile);
  }

  // A fresh buffer of newCapacity slots with copies of elements 0..keep-1; null when allocation fails.
  T* NewBufferWithCopies(LONG keep, LONG newCapacity)
  {
    T* buffer = AllocateSlots(newCapacity);
    if (!buffer)
      return nullptr;
    if (keep > newCapacity)
      keep = newCapacity;
    if (keep > 0 && data)
      CopyRange(buffer, keep, data);
    return buffer;
  }

  // Releases the current buffer (when owned) and takes buffer as the owned one.
  void AdoptBuffer(T* buffer, LONG newCapacity)
  {
    ReleaseBuffer();
    data = buffer;
    capacity = newCapacity;
  }

  void ReleaseBuffer()
  {
    if (OwnsBuffer())
    {
      ReleaseAll();
      GeFree(data);
    }
    data = nullptr;
    capacity = 0;
  }

  Bool AssignFromOwnBuffer(const T* source, LONG n)
  {
    T* buffer = AllocateSlots(n);
    if (!buffer)
    {
      Clear();
      return FALSE;
    }
    CopyRange(buffer, n, source);
    AdoptBuffer(buffer, n);
    count = n;
    return TRUE;
  }
};
