// The host side of threads: counts of misused spin locks.
#pragma once
#include "api_thread.h"

namespace host
{
namespace threads
{
// Re-entries (a thread taking a word it holds) and unlocks of words the thread did not hold, so far.
LONG SpinLockReentries();
LONG SpinLockForeignUnlocks();
} // namespace threads
} // namespace host
