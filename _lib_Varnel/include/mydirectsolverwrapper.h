// Direct solve of one sparse system A x = b through SuperLU's simple driver (sequential, double).
// The wrapper's own blocks (matrix store records, permutations, SparseFactors' work space) come from the
// host allocator through SolverMalloc/SolverFree; the work memory and factors of SolveSparseSystem stay
// with SuperLU's allocator, and each block goes back to the allocator that made it.
#pragma once
#include "ge_types.h"
#include "sparseMatrix.h"

// Solves the compressed-row system; b is copied into x, which receives the solution.
// TRUE when solved or when the system is empty (0 rows and 0 columns; x untouched). On failure x may
// hold the right-hand side; callers keep their old values.
Bool SolveSparseSystem(LONG rows, LONG columns, const LONG* rowStarts, const LONG* columnIndices, const Real* values,
                       const Real* b, Real* x, Bool pivotFlag);
Bool SolveSparseMatrix(const SparseMatrix& matrix, const Real* b, Real* x, Bool pivotFlag);

struct SparseFactorsStore;

// LU factors of one square compressed-row system, made by the same driver steps and options as
// SolveSparseSystem and kept to solve several right-hand sides, or later systems with the same matrix,
// without factorising again. Each column solved gives what SolveSparseSystem gives for it alone.
// Factorising again keeps the work space (with the factors in it) when the size is the same, and the
// column ordering when the structure is the same too.
class SparseFactors
{
public:
  SparseFactors() = default;
  ~SparseFactors() { Release(); }
  SparseFactors(const SparseFactors&) = delete;
  SparseFactors& operator=(const SparseFactors&) = delete;

  // Drops any earlier factors, then factorises the matrix (every slot a used one). FALSE, holding no
  // factors, when the structure is unsound, the matrix singular or memory runs out; an empty system
  // (0 rows and 0 columns) factorises trivially.
  Bool Factorise(const SparseMatrix& matrix, Bool pivotFlag);
  // Solves columns right-hand sides, rows values each one after another in x, in place.
  Bool Solve(Real* x, LONG columns);
  Bool IsFactorised() const { return store != nullptr; }
  void Release();

private:
  SparseFactorsStore* store = nullptr;
};

// Host allocator binding of the wrapper's blocks.
void* SolverMalloc(VLONG size);
void SolverFree(void* block);

// The host's debug stop, named with the wrapper's file.
void SolverDebugBreak();
