// The host allocator: blocks with a header naming their tag, live counters per tag, failures on request.
#include "ge_memory.h"
#include "host_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace
{
const unsigned kMagic = 0x6d656d21u;
#ifndef NDEBUG
const unsigned char kPoisonByte = 0xCD;
#endif

// Blocks from this size on ask for transparent huge pages: the first touch of each small page traps into the
// kernel, which costs far more than the touch itself on virtual machines, and a solver's work or a large mesh
// touches hundreds of thousands of them.
const size_t kHugePageBlockBytes = (size_t)4 << 20;
const uintptr_t kHugePageBytes = (uintptr_t)2 << 20;

// Freed blocks below this size stay with the process for the next step instead of going back to the kernel: an
// interactive step (a weld, a picker rebuild) frees and asks again for arrays of the same sizes, and fresh pages
// cost a trap each. malloc's own adaptive thresholds settle differently with the history of sizes, so that one
// step could cost three times another of the same kind.
const int kKeptBlockBytes = 32 << 20;
const int kKeptFreeBytes = 512 << 20;

bool KeepFreedBlocks()
{
#ifdef M_MMAP_THRESHOLD
  return mallopt(M_MMAP_THRESHOLD, kKeptBlockBytes) == 1 && mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes) == 1;
#else
  return false;
#endif
}
const bool kFreedBlocksKept = KeepFreedBlocks();

// Sits in front of every block; 32 bytes keep the payload aligned for any scalar type.
struct alignas(16) BlockHeader
{
  unsigned magic;
  int tagIndex;
  VLONG size;
  VLONG reserved;
};

struct State
{
  std::mutex lock;
  std::map<std::string, int> tagIndex;
  std::vector<std::pair<std::string, host::memory::TagCounters>> tags;
  VLONG liveBlocks = 0;
  VLONG liveBytes = 0;
  VLONG peakBytes = 0;
  VLONG requests = 0;
  VLONG refused = 0; // requests for at least one byte that got null
  VLONG failAt = 0;  // absolute request number that fails, 0 for none
  std::string failTag;
  VLONG debugBreaks = 0;
};

State& GetState()
{
  static State* state = new State(); // never destroyed: plug-ins may free after static teardown
  return *state;
}

std::string TagOf(const char* file)
{
  if (!file)
    return std::string();
  const char* base = file;
  for (const char* c = file; *c; ++c)
    if (*c == '/' || *c == '\\')
      base = c + 1;
  return std::string(base);
}

int IndexOfTag(State& s, const std::string& tag)
{
  auto it = s.tagIndex.find(tag);
  if (it != s.tagIndex.end())
    return it->second;
  int index = (int)s.tags.size();
  s.tags.push_back({tag, host::memory::TagCounters()});
  s.tagIndex[tag] = index;
  return index;
}

void* Allocate(VLONG size, const char* file)
{
  State& s = GetState();
  std::string tag = TagOf(file);
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.requests;
  if (size <= 0)
    return nullptr;
  if (s.failAt != 0 && s.requests == s.failAt)
  {
    s.failAt = 0;
    ++s.refused;
    return nullptr;
  }
  bool refuse = (!s.failTag.empty() && s.failTag == tag) || (size_t)size > SIZE_MAX - sizeof(BlockHeader);
  BlockHeader* header = refuse ? nullptr : (BlockHeader*)std::malloc(sizeof(BlockHeader) + (size_t)size);
  if (!header)
  {
    ++s.refused;
    return nullptr;
  }
  int index = IndexOfTag(s, tag);
  header->magic = kMagic;
  header->tagIndex = index;
  header->size = size;
  header->reserved = 0;
  host::memory::TagCounters& c = s.tags[index].second;
  ++c.liveBlocks;
  ++c.totalAllocations;
  c.liveBytes += size;
  if (c.liveBytes > c.peakBytes)
    c.peakBytes = c.liveBytes;
  ++s.liveBlocks;
  s.liveBytes += size;
  if (s.liveBytes > s.peakBytes)
    s.peakBytes = s.liveBytes;
  void* block = header + 1;
  host::memory::AdviseHugePages(block, (size_t)size);
#ifndef NDEBUG
  std::memset(block, kPoisonByte, (size_t)size);
#endif
  return block;
}
} // namespace

void host::memory::AdviseHugePages(const void* block, size_t size)
{
#ifdef MADV_HUGEPAGE
  if (size < kHugePageBlockBytes)
    return;
  uintptr_t first = ((uintptr_t)block + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  uintptr_t end = ((uintptr_t)block + size) & ~(kHugePageBytes - 1);
  if (end > first)
    madvise((void*)first, end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

void* GeAllocTagged(VLONG size, LONG, const char* file)
{
  return Allocate(size, file);
}

void* GeAllocNCTagged(VLONG size, LONG, const char* file)
{
  return Allocate(size, file);
}

void GeFreeBlock(void* block)
{
  if (!block)
    return;
  BlockHeader* header = (BlockHeader*)block - 1;
  State& s = GetState();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (header->magic != kMagic)
    {
      ++s.debugBreaks; // not one of ours, or freed twice: leave it alone
      return;
    }
    host::memory::TagCounters& c = s.tags[header->tagIndex].second;
    --c.liveBlocks;
    c.liveBytes -= header->size;
    --s.liveBlocks;
    s.liveBytes -= header->size;
    header->magic = 0;
  }
  std::free(header);
}

void GeDebugBreak(LONG, const char*)
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.debugBreaks;
}

namespace host
{
namespace memory
{
TagCounters Counters(const std::string& tag)
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.tagIndex.find(tag);
  return it == s.tagIndex.end() ? TagCounters() : s.tags[it->second].second;
}

VLONG LiveBlocks(const std::string& tag)
{
  return Counters(tag).liveBlocks;
}

VLONG TotalLiveBlocks()
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.liveBlocks;
}

VLONG TotalLiveBytes()
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.liveBytes;
}

VLONG PeakBytes()
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.peakBytes;
}

VLONG AllocationCount()
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.requests;
}

VLONG RefusedAllocations()
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.refused;
}

void NoteRefusedAllocation()
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.refused;
}

void FailNthAllocation(VLONG n)
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failAt = n > 0 ? s.requests + n : 0;
}

void FailTag(const std::string& tag)
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failTag = tag;
}

void ClearFailures()
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failAt = 0;
  s.failTag.clear();
}

VLONG DebugBreakCount()
{
  State& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.debugBreaks;
}
} // namespace memory
} // namespace host
