// The fixed permutation of 0..1023 that hashes grid cells into seeds and identities, shared by the cellular
// shaders and the things-on-surface shader so that both scatter the same way.
#pragma once
#include "ge_math.h"

const LONG kCellPermutationSize = 1024;
// A permutation of 0..1023; hashes wrapped cell coordinates into generator seeds and point identities.
extern const LONG cellPermutation[kCellPermutationSize];
