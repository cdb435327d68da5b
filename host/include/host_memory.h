// The host's own account of memory that ran out outside its allocator.
#pragma once
#include <cstddef>

namespace host
{
namespace memory
{
// Counts memory that ran out outside the allocator (a standard container's std::bad_alloc) as a refused request
// (RefusedAllocations), so that it ends a run as every other lack of memory does.
void NoteRefusedAllocation();
// Asks for transparent huge pages in the whole huge pages inside a block of at least a few megabytes that is not
// touched yet (the host allocator does so for its own blocks): the first touch of each small page traps into the
// kernel, which costs far more than the touch itself on virtual machines. Contents and addresses stay as they are.
void AdviseHugePages(const void* block, size_t size);
} // namespace memory
} // namespace host
