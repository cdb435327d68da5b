// The wrapper's SuperLU-facing helpers: headers over caller arrays and the release of their stores.
// Kept apart from mydirectsolverwrapper.h so that only code that wants SuperLU's names sees them.
#pragma once
#include <slu_ddefs.h>
#include "mydirectsolverwrapper.h"

// Compressed-row header over the caller's arrays (not copied); the store record comes from SolverMalloc.
Bool CreateCompRowMatrix(LONG rows, LONG columns, const LONG* rowStarts, const LONG* columnIndices, const Real* values,
                         SuperMatrix* A);
// rows x 1 dense header over x (leading dimension rows); the store record comes from SolverMalloc.
Bool CreateDenseMatrix(Real* x, LONG rows, SuperMatrix* B);
// A compressed-row header with its own copies of the matrix's arrays, row starts recomputed from
// the row lengths (all blocks from SolverMalloc).
Bool CopyCompRowMatrix(const SparseMatrix& matrix, SuperMatrix* A);

// Releases a store record made above.
void DestroyMatrixStore(SuperMatrix* A);
// Releases the store record together with the values, column indices and row starts it points to.
void DestroyCompRowMatrixStore(SuperMatrix* A);
// The same for a compressed-column store (values, row indices and column starts).
void DestroyCompColMatrixStore(SuperMatrix* A);

// Turns dgssv's info into the result: 0 solved; below 0 an illegal argument (FALSE, SuperLU printed
// its own line); 1..columns singular and above columns out of memory, each reported on the debug output.
Bool ReportSolveResult(int info, LONG columns);
