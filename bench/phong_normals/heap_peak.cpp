// The replaced global operator new and delete that count the heap's bytes (by the blocks' usable sizes), in a file
// of their own so that no call site sees both the allocation and the free inlined.
#include "heap_peak.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
size_t heapNow = 0, heapPeak = 0; // the benchmarks run on one thread
} // namespace

size_t HeapNow()
{
  return heapNow;
}

size_t HeapPeak()
{
  return heapPeak;
}

void ResetHeapPeak()
{
  heapPeak = heapNow;
}

void* operator new(size_t size)
{
  void* block = std::malloc(size ? size : 1);
  if (!block)
    throw std::bad_alloc();
  heapNow += malloc_usable_size(block);
  heapPeak = std::max(heapPeak, heapNow);
  return block;
}

void operator delete(void* block) noexcept
{
  if (block)
    heapNow -= malloc_usable_size(block);
  std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
  operator delete(block);
}
