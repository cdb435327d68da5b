// The host's own account of memory that ran out outside its allocator.
#pragma once

namespace host
{
namespace memory
{
// Counts memory that ran out outside the allocator (a standard container's std::bad_alloc) as a refused request
// (RefusedAllocations), so that it ends a run as every other lack of memory does.
void NoteRefusedAllocation();
} // namespace memory
} // namespace host
