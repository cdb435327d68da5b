// The bytes on the heap, counted by a replaced operator new, so that a benchmark can report a call's peak.
#pragma once
#include <cstddef>

// The bytes allocated through operator new and not yet freed.
size_t HeapNow();
// The most HeapNow has been since the last ResetHeapPeak.
size_t HeapPeak();
void ResetHeapPeak();
