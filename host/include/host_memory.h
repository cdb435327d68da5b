// The host's own side of memory: live-block counters per tag, failure injection, debug stops, and memory that ran
// out outside its allocator.
#pragma once
#include <cstddef>
#include <string>
#include "ge_memory.h"

namespace host
{
namespace memory
{
// Counters of one tag (a tag is the file name without its directories).
struct TagCounters
{
  VLONG liveBlocks = 0;
  VLONG liveBytes = 0;
  VLONG peakBytes = 0;
  VLONG totalAllocations = 0;
};

TagCounters Counters(const std::string& tag);
VLONG LiveBlocks(const std::string& tag);
VLONG TotalLiveBlocks();
VLONG TotalLiveBytes();
VLONG PeakBytes();
// Successful and failed allocation requests so far, of every tag.
VLONG AllocationCount();
// Requests for at least one byte that got null (memory ran out, or a failure was injected), so a caller can
// tell that some operation lost data even where its result looks whole.
VLONG RefusedAllocations();

// The nth allocation request from now on (1 = the next one) returns null.
void FailNthAllocation(VLONG n);
// Every allocation of this tag returns null until cleared.
void FailTag(const std::string& tag);
void ClearFailures();

// Number of debug stops seen.
VLONG DebugBreakCount();

// Counts blocks at construction; LeakedBlocks() tells how many more are live now.
class Watch
{
public:
  Watch() : start_(TotalLiveBlocks()) {}
  VLONG LeakedBlocks() const { return TotalLiveBlocks() - start_; }

private:
  VLONG start_;
};

// Counts memory that ran out outside the allocator (a standard container's std::bad_alloc) as a refused request
// (RefusedAllocations), so that it ends a run as every other lack of memory does.
void NoteRefusedAllocation();
// Asks for transparent huge pages in the whole huge pages inside a block of at least a few megabytes that is not
// touched yet (the host allocator does so for its own blocks): the first touch of each small page traps into the
// kernel, which costs far more than the touch itself on virtual machines. Contents and addresses stay as they are.
void AdviseHugePages(const void* block, size_t size);
} // namespace memory
} // namespace host
