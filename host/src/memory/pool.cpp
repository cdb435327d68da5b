// MemoryPool: small cleared blocks handed out from large blocks and freed all at once.
#include "ge_memory.h"

#include <cstring>
#include <new>

// Header at the front of every chunk the pool takes from the host allocator; the chunk's payload
// begins right after it, at Payload().
struct MemoryPool::Block
{
  Block* next;
  // Payload bytes of this chunk, not counting the header; Allocate compares its bump offset
  // against this.
  VLONG size;
  // payload follows
  unsigned char* Payload() { return (unsigned char*)(this + 1); }
};

namespace
{
const VLONG kAlignment = 16;

VLONG RoundUp(VLONG size)
{
  // Rounds up to a multiple of 16 so every offset into a payload stays a multiple of 16, e.g. 20
  // becomes (20 + 15) & ~15 = 32.
  return (size + kAlignment - 1) & ~(kAlignment - 1);
}

MemoryPool::Block* NewBlock(VLONG payload);
} // namespace

MemoryPool* MemoryPool::Alloc(VLONG blockSize)
{
  void* mem = GeAllocTagged(sizeof(MemoryPool), __LINE__, __FILE__);
  if (!mem)
    return nullptr;
  // A block size of zero or less selects kDefaultBlockSize.
  return new (mem) MemoryPool(blockSize > 0 ? blockSize : kDefaultBlockSize);
}

void MemoryPool::Free(MemoryPool*& pool)
{
  if (!pool)
    return;
  // The destructor releases every chunk before the pool's own host block goes, and the caller's
  // pointer is then nulled so it cannot be freed twice.
  pool->~MemoryPool();
  GeFreeBlock(pool);
  pool = nullptr;
}

MemoryPool::~MemoryPool()
{
  FreeAll();
}

namespace
{
MemoryPool::Block* NewBlock(VLONG payload)
{
  void* mem = GeAllocTagged((VLONG)sizeof(MemoryPool::Block) + payload, __LINE__, __FILE__);
  if (!mem)
    return nullptr;
  MemoryPool::Block* block = (MemoryPool::Block*)mem;
  block->next = nullptr;
  block->size = payload;
  return block;
}
} // namespace

void* MemoryPool::Allocate(VLONG size)
{
  if (size <= 0)
    return nullptr;
  VLONG need = RoundUp(size);
  if (need > blockSize_)
  {
    // Oversized requests get a block of their own, still released with the pool.
    Block* big = NewBlock(need);
    if (!big)
      return nullptr;
    big->next = large_;
    large_ = big;
    std::memset(big->Payload(), 0, (size_t)need);
    return big->Payload();
  }
  // Only the newest chunk is bumped: when a request does not fit, whatever is left at the end of
  // the old chunk is never handed out.
  if (!blocks_ || used_ + need > blocks_->size)
  {
    Block* block = NewBlock(blockSize_);
    if (!block)
      return nullptr;
    block->next = blocks_;
    blocks_ = block;
    used_ = 0;
  }
  // used_ counts bytes taken from the head chunk only and restarts at 0 with each new chunk.
  unsigned char* p = blocks_->Payload() + used_;
  used_ += need;
  std::memset(p, 0, (size_t)need);
  return p;
}

void MemoryPool::FreeAll()
{
  for (Block** list : {&blocks_, &large_})
  {
    while (*list)
    {
      Block* next = (*list)->next;
      GeFreeBlock(*list);
      *list = next;
    }
  }
  // With both lists empty, the next Allocate starts a fresh chunk at offset 0.
  used_ = 0;
}

LONG MemoryPool::BlockCount() const
{
  LONG n = 0;
  for (Block* b = blocks_; b; b = b->next)
    ++n;
  for (Block* b = large_; b; b = b->next)
    ++n;
  return n;
}
