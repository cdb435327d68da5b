// Direct solve of one sparse system A x = b through SuperLU's simple driver (sequential, double).
// The wrapper's own blocks (matrix store records, permutations) come from the host allocator through
// SolverMalloc/SolverFree; SuperLU's work memory and factors stay with SuperLU's allocator, and each
// block goes back to the allocator that made it.
#pragma once
#include "ge_types.h"
#include "sparseMatrix.h"

// Solves the compressed-row system; b is copied into x, which receives the solution.
// TRUE when solved or when the system is empty (0 rows and 0 columns; x untouched). On failure x may
// hold the right-hand side; callers keep their old values.
Bool SolveSparseSystem(LONG rows, LONG columns, const LONG* rowStarts, const LONG* columnIndices,
                       const Real* values, const Real* b, Real* x, Bool pivotFlag);
Bool SolveSparseMatrix(const SparseMatrix& matrix, const Real* b, Real* x, Bool pivotFlag);

// Host allocator binding of the wrapper's blocks.
void* SolverMalloc(VLONG size);
void SolverFree(void* block);

// The host's debug stop, named with the wrapper's file.
void SolverDebugBreak();
