// Host objects live in host memory, so the allocator's counters and failure injection see them.
#pragma once
#include <cstddef>
#include "ge_memory.h"

// Base of every class the host or a plug-in creates with gNew: new returns null when the allocator fails.
class HostAllocated
{
public:
  static void* operator new(size_t size) noexcept { return GeAllocNCTagged((VLONG)size, __LINE__, __FILE__); }
  static void* operator new(size_t size, LONG line, const char* file) noexcept
  {
    return GeAllocNCTagged((VLONG)size, line, file);
  }
  static void operator delete(void* block) { GeFreeBlock(block); }
  static void operator delete(void* block, LONG, const char*) { GeFreeBlock(block); }
};

// Tagged creation and release of host-allocated classes, as plug-ins write them.
#define gNew new (__LINE__, __FILE__)
#define gDelete(p) \
  do \
  { \
    delete (p); \
    (p) = nullptr; \
  } while (0)
