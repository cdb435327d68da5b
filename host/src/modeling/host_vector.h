// Vectors in host memory for the modelling kernel, so the allocator counts them and failure injection reaches them.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

#include "ge_memory.h"

namespace host
{
namespace modeling
{
// Throws std::bad_alloc when the host allocator refuses; the kernel's entry points catch it and report failure.
template <class T>
struct HostMemory
{
  typedef T value_type;
  HostMemory() = default;
  template <class U>
  HostMemory(const HostMemory<U>&)
  {
  }
  T* allocate(size_t n)
  {
    void* block = n ? GeAllocNCTagged((VLONG)(n * sizeof(T)), __LINE__, "modeling_kernel") : nullptr;
    if (n && !block)
      throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { GeFreeBlock(block); }
  template <class U>
  friend bool operator==(const HostMemory&, const HostMemory<U>&)
  {
    return true;
  }
  template <class U>
  friend bool operator!=(const HostMemory&, const HostMemory<U>&)
  {
    return false;
  }
};

template <class T>
using HostVector = std::vector<T, HostMemory<T>>;
} // namespace modeling
} // namespace host
