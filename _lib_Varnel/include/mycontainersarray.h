// ContainerArray: a fixed-size array whose count is its size, on the host allocator.
// Elements are plain records, copied and zero-filled bytewise. A failed resize leaves the array invalid
// (no data with a non-zero count); callers test IsValid or the result before touching elements.
#pragma once
#include <cstring>
#include <type_traits>
#include <utility>
#include "ge_memory.h"
#include "ge_types.h"

namespace varnel
{
// Allocation tag of every ContainerArray buffer.
const char* const kContainerArrayTagFile = "mycontainersarray";
const LONG kContainerArrayTagLine = 24;
} // namespace varnel

template <class T>
class ContainerArray
{
  static_assert(std::is_trivially_copyable<T>::value, "ContainerArray copies its elements bytewise");

public:
  T* data;
  LONG count;

  ContainerArray() : data(nullptr), count(0) {}
  ~ContainerArray() { Free(); }

  ContainerArray(const ContainerArray&) = delete;
  ContainerArray& operator=(const ContainerArray&) = delete;
  ContainerArray(ContainerArray&& other) noexcept : data(other.data), count(other.count)
  {
    other.data = nullptr;
    other.count = 0;
  }
  ContainerArray& operator=(ContainerArray&& other) noexcept
  {
    if (this != &other)
    {
      Free();
      std::swap(data, other.data);
      std::swap(count, other.count);
    }
    return *this;
  }

  // Makes the array n elements long: kept elements copied, new ones all-zero bytes.
  // The old buffer is released whatever the outcome.
  Bool Resize(LONG n)
  {
    if (n == count)
      return TRUE;
    T* block = AllocateSlots(n);
    if (block && n > 0)
    {
      LONG keep = 0;
      if (data)
      {
        keep = count < n ? count : n;
        if (keep < 0)
          keep = 0;
        std::memcpy((void*)block, (const void*)data, (size_t)keep * sizeof(T));
      }
      std::memset((void*)(block + keep), 0, (size_t)(n - keep) * sizeof(T));
    }
    GeFree(data);
    data = block;
    count = n;
    return !(n != 0 && !block);
  }

  // The array becomes a copy of n elements of source (which may lie in this array).
  Bool Assign(const T* source, LONG n)
  {
    T* block = AllocateSlots(n);
    if (block && source && n > 0)
      std::memcpy((void*)block, (const void*)source, (size_t)n * sizeof(T));
    GeFree(data);
    data = block;
    count = n;
    return data != nullptr || n == 0;
  }

  void Fill(LONG first, LONG last, const T& value)
  {
    T copy = value; // value may be one of the elements being overwritten
    for (LONG i = first; i <= last; ++i)
      data[i] = copy;
  }

  Bool IsValid() const { return (data != nullptr && count > 0) || (data == nullptr && count == 0); }

  void Free()
  {
    GeFree(data);
    count = 0;
  }

  T& operator[](LONG i) { return data[i]; }
  const T& operator[](LONG i) const { return data[i]; }

private:
  // The request is made for every n (the host answers null for 0 bytes or below).
  static T* AllocateSlots(LONG n)
  {
    VLONG bytes = (VLONG)n * (VLONG)sizeof(T);
    return (T*)GeAllocNCTagged(bytes, varnel::kContainerArrayTagLine, varnel::kContainerArrayTagFile);
  }
};
