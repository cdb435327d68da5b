// Host memory: tagged allocation entries, live-block counters per tag, failure injection, pools.
#pragma once
#include <string>
#include "ge_types.h"

// First allocation entry: a block of at least size bytes, or null (also for size 0).
void* GeAllocTagged(VLONG size, LONG line, const char* file);
// Second allocation entry: the same contract.
void* GeAllocNCTagged(VLONG size, LONG line, const char* file);
// Release of a block from either entry; null is ignored.
void GeFreeBlock(void* block);

template <class T>
inline void GeFree(T*& block)
{
  GeFreeBlock((void*)block);
  block = nullptr;
}

#define GeAlloc(size) GeAllocTagged((VLONG)(size), __LINE__, __FILE__)
#define GeAllocNC(size) GeAllocNCTagged((VLONG)(size), __LINE__, __FILE__)

// The host's debug stop: recorded, never halts the process.
void GeDebugBreak(LONG line, const char* file);

// A pool that hands out small blocks from large blocks of a fixed size and frees them all at once.
class MemoryPool
{
public:
  static const VLONG kDefaultBlockSize = 0x80000;

  static MemoryPool* Alloc(VLONG blockSize = kDefaultBlockSize);
  static void Free(MemoryPool*& pool);

  // A cleared block of size bytes, or null.
  void* Allocate(VLONG size);
  void FreeAll();
  VLONG BlockSize() const { return blockSize_; }
  LONG BlockCount() const;

  struct Block;

private:
  explicit MemoryPool(VLONG blockSize) : blockSize_(blockSize) {}
  ~MemoryPool();
  VLONG blockSize_;
  Block* blocks_ = nullptr;
  Block* large_ = nullptr;
  VLONG used_ = 0;
};
