// Direct solve through SuperLU's dgssv on a compressed-row matrix used in place.
// SuperLU is Debian's prebuilt library, whose allocator is fixed when it is compiled: SuperLU's work
// memory, factors and statistics stay with SuperLU (and go back through SuperLU's own release), while
// the wrapper's blocks (store records, permutations) come from the host allocator.
#include "mydirectsolverwrapperSuperLU.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "api_output.h"
#include "ge_memory.h"

namespace
{
const char* const kSolverSourceFile = "mydirectsolverwrapper";
const LONG kSolverAllocLine = 88;
const LONG kSolverDebugBreakLine = 84;
const LONG kPermRLine = 205;
const LONG kPermCLine = 206;
const LONG kRowStoreLine = 142;
const LONG kDenseStoreLine = 176;
const LONG kCopyStoreLine = 112;
const LONG kWorkLine = 207;
const LONG kStructureLine = 208;

const double kPivotThreshold = 0.01;
const double kLoosePivotThreshold = 0.1;

// A failed allocation, reported as SuperLU reports its own.
void ReportAllocationFailure(const char* message, LONG line)
{
  std::fprintf(stderr, "%s at line %d in file %s\n", message, (int)line, kSolverSourceFile);
}

int* AllocateIntegers(LONG n)
{
  if (n <= 0)
    return nullptr;
  return (int*)SolverMalloc((VLONG)n * (VLONG)sizeof(int));
}

// SuperLU reads every slot up to rowStarts[rows] as a used entry: the structure must be sound before
// it is handed over, or SuperLU would index outside its work arrays.
Bool IsSolvableStructure(LONG rows, LONG columns, const LONG* rowStarts, const LONG* columnIndices, const Real* values)
{
  if (rows <= 0 || columns <= 0 || !rowStarts || rowStarts[0] != 0)
    return FALSE;
  for (LONG r = 0; r < rows; ++r)
    if (rowStarts[r + 1] < rowStarts[r])
      return FALSE;
  LONG nnz = rowStarts[rows];
  if (nnz > 0 && (!columnIndices || !values))
    return FALSE;
  for (LONG slot = 0; slot < nnz; ++slot)
    if (columnIndices[slot] < 0 || columnIndices[slot] >= columns)
      return FALSE;
  return TRUE;
}

Bool EveryRowHoldsItsDiagonal(LONG rows, const LONG* rowStarts, const LONG* columnIndices)
{
  for (LONG r = 0; r < rows; ++r)
  {
    Bool diagonal = FALSE;
    for (LONG slot = rowStarts[r]; slot < rowStarts[r + 1] && !diagonal; ++slot)
      diagonal = columnIndices[slot] == r;
    if (!diagonal)
      return FALSE;
  }
  return TRUE;
}

// Row of a square matrix that no pivot sequence can reach (a maximum matching of rows to their stored
// columns leaves it alone), or -1 when every row can be matched. SuperLU's pivot search reads outside
// its arrays on such a matrix instead of reporting it, so it must never see one. -2 when out of memory.
LONG FindStructurallySingularRow(LONG n, const LONG* rowStarts, const LONG* columnIndices)
{
  if (EveryRowHoldsItsDiagonal(n, rowStarts, columnIndices))
    return -1;
  int* block = (int*)SolverMalloc((VLONG)5 * (VLONG)n * (VLONG)sizeof(int));
  if (!block)
    return -2;
  int* rowOfColumn = block;
  int* visitedBy = block + n;
  int* pathRow = block + 2 * n;
  int* pathCursor = block + 3 * n;
  int* pathColumn = block + 4 * n;
  for (LONG c = 0; c < n; ++c)
    rowOfColumn[c] = visitedBy[c] = -1;
  LONG unmatched = -1;
  for (LONG r = 0; r < n && unmatched < 0; ++r)
  {
    // Depth-first search for an augmenting path from row r.
    LONG depth = 1;
    pathRow[0] = r;
    pathCursor[0] = rowStarts[r];
    Bool augmented = FALSE;
    while (depth > 0 && !augmented)
    {
      LONG d = depth - 1;
      LONG row = pathRow[d];
      if (pathCursor[d] >= rowStarts[row + 1])
      {
        --depth;
        continue;
      }
      LONG c = columnIndices[pathCursor[d]++];
      if (visitedBy[c] == r)
        continue;
      visitedBy[c] = r;
      pathColumn[d] = c;
      if (rowOfColumn[c] < 0)
      {
        for (LONG k = d; k >= 0; --k)
          rowOfColumn[pathColumn[k]] = pathRow[k];
        augmented = TRUE;
      }
      else
      {
        pathRow[depth] = rowOfColumn[c];
        pathCursor[depth] = rowStarts[rowOfColumn[c]];
        ++depth;
      }
    }
    if (!augmented)
      unmatched = r;
  }
  SolverFree(block);
  return unmatched;
}

void SetSolverOptions(superlu_options_t& options, Bool pivotFlag)
{
  set_default_options(&options);
  options.ColPerm = MMD_AT_PLUS_A;
  options.SymmetricMode = YES;
  options.DiagPivotThresh = pivotFlag ? kPivotThreshold : kLoosePivotThreshold;
}

// The factors exist only when the factorisation ran to its end; SuperLU leaves the headers alone otherwise.
void DestroyFactors(SuperMatrix& L, SuperMatrix& U)
{
  if (L.Store)
    Destroy_SuperNode_Matrix(&L);
  if (U.Store)
    Destroy_CompCol_Matrix(&U);
}
} // namespace

// info 0: solved. Below 0: SuperLU refused an argument. 1..columns: a zero pivot. Above: out of memory.
Bool ReportSolveResult(int info, LONG columns)
{
  if (info == 0)
    return TRUE;
  if (info > columns)
    GeDebugOut("SuperLU Error: Out of Memory ( %i bytes needed )", info);
  else if (info > 0)
    GeDebugOut("SuperLU Error: Matrix is singular");
  return FALSE;
}

void* SolverMalloc(VLONG size)
{
  return GeAllocTagged(size, kSolverAllocLine, kSolverSourceFile);
}

void SolverFree(void* block)
{
  GeFreeBlock(block);
}

void SolverDebugBreak()
{
  GeDebugBreak(kSolverDebugBreakLine, kSolverSourceFile);
}

Bool CreateCompRowMatrix(LONG rows, LONG columns, const LONG* rowStarts, const LONG* columnIndices, const Real* values,
                         SuperMatrix* A)
{
  A->Stype = SLU_NR;
  A->Dtype = SLU_D;
  A->Mtype = SLU_GE;
  A->nrow = rows;
  A->ncol = columns;
  NRformat* store = (NRformat*)SolverMalloc(sizeof(NRformat));
  A->Store = store;
  if (!store)
  {
    ReportAllocationFailure("SUPERLU_MALLOC fails for A->Store", kRowStoreLine);
    return FALSE;
  }
  // SuperLU only reads the matrix arrays; they stay the caller's.
  store->nnz = rowStarts[rows];
  store->nzval = (void*)values;
  store->colind = (int*)columnIndices;
  store->rowptr = (int*)rowStarts;
  return TRUE;
}

Bool CreateDenseMatrix(Real* x, LONG rows, SuperMatrix* B)
{
  B->Stype = SLU_DN;
  B->Dtype = SLU_D;
  B->Mtype = SLU_GE;
  B->nrow = rows;
  B->ncol = 1;
  DNformat* store = (DNformat*)SolverMalloc(sizeof(DNformat));
  B->Store = store;
  if (!store)
  {
    ReportAllocationFailure("SUPERLU_MALLOC fails for X->Store", kDenseStoreLine);
    return FALSE;
  }
  store->lda = rows;
  store->nzval = x;
  return TRUE;
}

Bool CopyCompRowMatrix(const SparseMatrix& matrix, SuperMatrix* A)
{
  A->Stype = SLU_NR;
  A->Dtype = SLU_D;
  A->Mtype = SLU_GE;
  LONG rows = matrix.GetRowCount();
  A->nrow = rows;
  A->ncol = matrix.columns;
  A->Store = nullptr;
  // The copy keeps used slots only, so free slots never reach SuperLU.
  LONG nnz = matrix.rowStarts.count > 0 ? matrix.rowStarts.data[rows] : 0;
  LONG used = 0;
  for (LONG slot = 0; slot < nnz; ++slot)
    if (matrix.columnIndices.data[slot] >= 0)
      ++used;
  NRformat* store = (NRformat*)SolverMalloc(sizeof(NRformat));
  if (!store)
  {
    ReportAllocationFailure("SUPERLU_MALLOC fails for A->Store", kCopyStoreLine);
    return FALSE;
  }
  store->nnz = used;
  store->nzval = SolverMalloc((VLONG)(used > 0 ? used : 1) * (VLONG)sizeof(double));
  store->colind = (int*)SolverMalloc((VLONG)(used > 0 ? used : 1) * (VLONG)sizeof(int));
  store->rowptr = (int*)SolverMalloc((VLONG)(rows + 1) * (VLONG)sizeof(int));
  A->Store = store;
  if (!store->nzval || !store->colind || !store->rowptr)
  {
    DestroyCompRowMatrixStore(A);
    return FALSE;
  }
  double* nzval = (double*)store->nzval;
  LONG next = 0;
  store->rowptr[0] = 0;
  for (LONG r = 0; r < rows; ++r)
  {
    for (LONG slot = matrix.rowStarts.data[r]; slot < matrix.rowStarts.data[r + 1]; ++slot)
    {
      if (matrix.columnIndices.data[slot] < 0)
        continue;
      store->colind[next] = matrix.columnIndices.data[slot];
      nzval[next] = matrix.values.data[slot];
      ++next;
    }
    store->rowptr[r + 1] = next;
  }
  return TRUE;
}

void DestroyMatrixStore(SuperMatrix* A)
{
  SolverFree(A->Store);
  A->Store = nullptr;
}

void DestroyCompRowMatrixStore(SuperMatrix* A)
{
  NRformat* store = (NRformat*)A->Store;
  if (store)
  {
    SolverFree(store->nzval);
    SolverFree(store->colind);
    SolverFree(store->rowptr);
  }
  DestroyMatrixStore(A);
}

void DestroyCompColMatrixStore(SuperMatrix* A)
{
  NCformat* store = (NCformat*)A->Store;
  if (store)
  {
    SolverFree(store->nzval);
    SolverFree(store->rowind);
    SolverFree(store->colptr);
  }
  DestroyMatrixStore(A);
}

namespace
{
// Everything one solve holds, released together at whatever stage the solve ends.
struct SolveResources
{
  int* permR = nullptr;
  int* permC = nullptr;
  Real* work = nullptr; // a copy of b, or null when the solve runs in x itself
  SuperMatrix A, B, L, U;
  SuperLUStat_t statistics;
  bool statisticsStarted = false;

  SolveResources()
  {
    std::memset(&A, 0, sizeof(A));
    std::memset(&B, 0, sizeof(B));
    std::memset(&L, 0, sizeof(L));
    std::memset(&U, 0, sizeof(U));
  }
  ~SolveResources()
  {
    SolverFree(work);
    SolverFree(permR);
    SolverFree(permC);
    DestroyMatrixStore(&A);
    DestroyMatrixStore(&B);
    DestroyFactors(L, U);
    if (statisticsStarted)
      StatFree(&statistics);
  }
  SolveResources(const SolveResources&) = delete;
  SolveResources& operator=(const SolveResources&) = delete;
};

// A square system whose structure leaves a row unreachable is refused before SuperLU sees it. TRUE when
// the solve may go on; otherwise FALSE with the solve's result in result.
Bool PassesStructuralSingularity(LONG rows, LONG columns, const LONG* rowStarts, const LONG* columnIndices,
                                 Bool& result)
{
  result = FALSE;
  if (rows != columns)
    return TRUE;
  LONG singularRow = FindStructurallySingularRow(rows, rowStarts, columnIndices);
  if (singularRow == -2)
  {
    ReportAllocationFailure("Malloc fails for structure[].", kStructureLine);
    return FALSE;
  }
  if (singularRow >= 0)
  {
    result = ReportSolveResult(singularRow + 1, columns);
    return FALSE;
  }
  return TRUE;
}

Bool AllocatePermutations(SolveResources& r, LONG rows, LONG columns)
{
  r.permR = AllocateIntegers(columns);
  if (!r.permR)
  {
    ReportAllocationFailure("Malloc fails for perm_r[].", kPermRLine);
    return FALSE;
  }
  r.permC = AllocateIntegers(rows);
  if (!r.permC)
  {
    ReportAllocationFailure("Malloc fails for perm_c[].", kPermCLine);
    return FALSE;
  }
  return TRUE;
}

// The solve runs in a copy of b, so that a failed solve leaves x as the caller had it. Without a separate b
// it runs in x, which holds the right-hand side.
Bool PrepareRightHandSide(SolveResources& r, const Real* b, const Real* x, LONG rows)
{
  if (!b || b == x)
    return TRUE;
  r.work = (Real*)SolverMalloc((VLONG)rows * (VLONG)sizeof(Real));
  if (!r.work)
  {
    ReportAllocationFailure("Malloc fails for rhs[].", kWorkLine);
    return FALSE;
  }
  std::memcpy(r.work, b, (size_t)rows * sizeof(Real));
  return TRUE;
}

// dgssv on headers over the caller's matrix and the right-hand side in place; TRUE when it solved.
Bool FactoriseAndSolve(SolveResources& r, LONG rows, LONG columns, const LONG* rowStarts, const LONG* columnIndices,
                       const Real* values, Real* rhs, Bool pivotFlag)
{
  superlu_options_t options;
  SetSolverOptions(options, pivotFlag);
  StatInit(&r.statistics);
  r.statisticsStarted = true;
  if (!CreateCompRowMatrix(rows, columns, rowStarts, columnIndices, values, &r.A) ||
      !CreateDenseMatrix(rhs, rows, &r.B))
    return FALSE;
  int info = 0;
  dgssv(&options, &r.A, r.permC, r.permR, &r.L, &r.U, &r.B, &r.statistics, &info);
  return ReportSolveResult(info, columns);
}
} // namespace

Bool SolveSparseSystem(LONG rows, LONG columns, const LONG* rowStarts, const LONG* columnIndices, const Real* values,
                       const Real* b, Real* x, Bool pivotFlag)
{
  if (rows == 0 && columns == 0)
    return TRUE;
  if (!x || !IsSolvableStructure(rows, columns, rowStarts, columnIndices, values))
    return FALSE;
  Bool refused = FALSE;
  if (!PassesStructuralSingularity(rows, columns, rowStarts, columnIndices, refused))
    return refused;

  SolveResources r;
  if (!AllocatePermutations(r, rows, columns) || !PrepareRightHandSide(r, b, x, rows))
    return FALSE;
  Real* rhs = r.work ? r.work : x;
  if (!FactoriseAndSolve(r, rows, columns, rowStarts, columnIndices, values, rhs, pivotFlag))
    return FALSE;
  if (rhs != x)
    std::memcpy(x, rhs, (size_t)rows * sizeof(Real));
  return TRUE;
}

Bool SolveSparseMatrix(const SparseMatrix& matrix, const Real* b, Real* x, Bool pivotFlag)
{
  return SolveSparseSystem(matrix.GetRowCount(), matrix.columns, matrix.rowStarts.data, matrix.columnIndices.data,
                           matrix.values.data, b, x, pivotFlag);
}

// The factors and what solving with them needs. The system is factorised as dgssv does it for a
// compressed-row matrix: the transposed compressed-column view, its column ordering, then dgstrf;
// solves run dgstrs on the transpose, one right-hand side after another. The factorisation runs in a
// work space from the host allocator, kept for the next one: the factors of a large system fill hundreds
// of megabytes, and memory touched for the first time costs more than the arithmetic on it. The column
// ordering depends on the structure alone and is kept with a copy of that structure.
struct SparseFactorsStore
{
  LONG rows = 0;
  int* permR = nullptr;
  int* permC = nullptr;
  LONG* orderedStarts = nullptr; // the structure permC was made for: row starts, then column indices
  LONG orderedSlots = 0;
  void* work = nullptr; // dgstrf's work space holding L and U; null while SuperLU keeps its own
  int workBytes = 0;
  bool factorsInWork = false;
  SuperMatrix L, U;
  SuperLUStat_t statistics;
  bool statisticsStarted = false;

  SparseFactorsStore()
  {
    std::memset(&L, 0, sizeof(L));
    std::memset(&U, 0, sizeof(U));
  }
  ~SparseFactorsStore()
  {
    ReleaseFactors();
    SolverFree(permR);
    SolverFree(permC);
    SolverFree(orderedStarts);
    SolverFree(work);
  }
  SparseFactorsStore(const SparseFactorsStore&) = delete;
  SparseFactorsStore& operator=(const SparseFactorsStore&) = delete;

  // Factors in the work space own only their headers' store records.
  void ReleaseFactors()
  {
    if (factorsInWork)
    {
      if (L.Store)
        Destroy_SuperMatrix_Store(&L);
      if (U.Store)
        Destroy_SuperMatrix_Store(&U);
    }
    else
      DestroyFactors(L, U);
    std::memset(&L, 0, sizeof(L));
    std::memset(&U, 0, sizeof(U));
    factorsInWork = false;
    if (statisticsStarted)
      StatFree(&statistics);
    statisticsStarted = false;
  }
};

namespace
{
const LONG kFactorsStoreLine = 214;
const LONG kEliminationTreeLine = 215;
const LONG kFactorWorkLine = 216;
const LONG kOrderingLine = 217;
// dgstrf takes the work space's size as an int; larger systems factorise in SuperLU's own memory.
const VLONG kLargestWorkBytes = 0x7ff00000;

// The transposed compressed-column header over the caller's compressed-row arrays.
void MakeTransposedColumnView(LONG rows, LONG columns, const LONG* rowStarts, const LONG* columnIndices,
                              const Real* values, NCformat& store, SuperMatrix& view)
{
  store.nnz = rowStarts[rows];
  store.nzval = (void*)values;
  store.rowind = (int*)columnIndices;
  store.colptr = (int*)rowStarts;
  view.Stype = SLU_NC;
  view.Dtype = SLU_D;
  view.Mtype = SLU_GE;
  view.nrow = columns;
  view.ncol = rows;
  view.Store = &store;
}

Bool HasOrderedStructure(const SparseFactorsStore& f, const SparseMatrix& matrix)
{
  LONG n = matrix.GetRowCount();
  if (!f.orderedStarts || f.rows != n || f.orderedSlots != matrix.rowStarts.data[n])
    return FALSE;
  return std::memcmp(f.orderedStarts, matrix.rowStarts.data, (size_t)(n + 1) * sizeof(LONG)) == 0 &&
         std::memcmp(f.orderedStarts + n + 1, matrix.columnIndices.data, (size_t)f.orderedSlots * sizeof(LONG)) == 0;
}

// The column ordering of the matrix's structure: the kept one when the structure is the one it was made
// for (the ordering depends on nothing else), otherwise a new one, with the structure kept beside it.
Bool OrderColumns(SparseFactorsStore& f, const SparseMatrix& matrix, const superlu_options_t& options,
                  SuperMatrix& view)
{
  if (HasOrderedStructure(f, matrix))
    return TRUE;
  SolverFree(f.orderedStarts);
  f.orderedStarts = nullptr;
  get_perm_c(options.ColPerm, &view, f.permC);
  LONG n = matrix.GetRowCount();
  LONG slots = matrix.rowStarts.data[n];
  f.orderedStarts = (LONG*)SolverMalloc(((VLONG)n + 1 + slots) * (VLONG)sizeof(LONG));
  if (!f.orderedStarts)
  {
    ReportAllocationFailure("Malloc fails for structure[].", kOrderingLine);
    return FALSE;
  }
  std::memcpy(f.orderedStarts, matrix.rowStarts.data, (size_t)(n + 1) * sizeof(LONG));
  std::memcpy(f.orderedStarts + n + 1, matrix.columnIndices.data, (size_t)slots * sizeof(LONG));
  f.orderedSlots = slots;
  return TRUE;
}

// dgstrf with SuperLU's own memory (lwork 0) or in the store's work space.
int RunFactorisation(SparseFactorsStore& f, superlu_options_t& options, SuperMatrix& permuted, int* eliminationTree,
                     int workBytes)
{
  GlobalLU_t globalLU;
  int info = 0;
  dgstrf(&options, &permuted, sp_ienv(2), sp_ienv(1), eliminationTree, workBytes > 0 ? f.work : nullptr, workBytes,
         f.permC, f.permR, &f.L, &f.U, &globalLU, &f.statistics, &info);
  return info;
}

// A work space of at least bytes, or none when the system is too large for one. FALSE when the host
// refused it.
Bool ProvideWork(SparseFactorsStore& f, VLONG bytes)
{
  if (bytes <= f.workBytes)
    return TRUE;
  SolverFree(f.work);
  f.work = nullptr;
  f.workBytes = 0;
  if (bytes <= 0 || bytes > kLargestWorkBytes)
    return TRUE;
  f.work = SolverMalloc(bytes);
  if (!f.work)
  {
    ReportAllocationFailure("Malloc fails for work[].", kFactorWorkLine);
    return FALSE;
  }
  f.workBytes = (int)bytes;
  return TRUE;
}

// Bytes of work space for SuperLU's first guess at the factors of an n x n matrix with the given entries: each
// factor's values and indices at the fill ratio times the entries, the integer arrays of the factors and the
// work vectors of a panel. SuperLU asked for this would allocate (and not release) a record of its own.
VLONG WorkBytesFor(LONG n, LONG entries)
{
  const VLONG integerBytes = (VLONG)sizeof(int), realBytes = (VLONG)sizeof(double);
  VLONG panel = sp_ienv(1), fill = sp_ienv(6), maxSuper = sp_ienv(3), rowBlock = sp_ienv(4);
  VLONG factorEntries = fill * (VLONG)entries;
  VLONG panelVectors = (2 * panel + 4 + 3) * n * integerBytes + (panel + 1) * n * realBytes;
  VLONG temporary = ((VLONG)n > (maxSuper + rowBlock) * panel ? (VLONG)n : (maxSuper + rowBlock) * panel) * realBytes;
  return (5 * (VLONG)n + 5) * integerBytes + panelVectors + temporary + 2 * factorEntries * (integerBytes + realBytes);
}

// Factorises in a work space of SuperLU's first guess (generous: the fill ratio is twenty), and in SuperLU's
// own memory when the system is too large for one or the guess fell short. info as dgstrf gives it; -1 when
// the host refused memory.
int FactoriseInWork(SparseFactorsStore& f, superlu_options_t& options, SuperMatrix& permuted, int* eliminationTree,
                    LONG columns, LONG entries)
{
  if (!ProvideWork(f, WorkBytesFor(columns, entries)))
    return -1;
  if (f.work)
  {
    int info = RunFactorisation(f, options, permuted, eliminationTree, f.workBytes);
    if (info <= columns)
    {
      f.factorsInWork = true;
      return info;
    }
    // Out of room: SuperLU made no factors.
    ProvideWork(f, kLargestWorkBytes + 1);
  }
  return RunFactorisation(f, options, permuted, eliminationTree, 0);
}

Bool FactoriseInto(SparseFactorsStore& f, const SparseMatrix& matrix, Bool pivotFlag)
{
  LONG n = matrix.GetRowCount();
  superlu_options_t options;
  SetSolverOptions(options, pivotFlag);
  StatInit(&f.statistics);
  f.statisticsStarted = true;
  NCformat store;
  SuperMatrix view;
  MakeTransposedColumnView(n, matrix.columns, matrix.rowStarts.data, matrix.columnIndices.data, matrix.values.data,
                           store, view);
  if (!OrderColumns(f, matrix, options, view))
    return FALSE;
  int* eliminationTree = AllocateIntegers(n);
  if (!eliminationTree)
  {
    ReportAllocationFailure("Malloc fails for etree[].", kEliminationTreeLine);
    return FALSE;
  }
  SuperMatrix permuted;
  sp_preorder(&options, &view, f.permC, eliminationTree, &permuted);
  int info = FactoriseInWork(f, options, permuted, eliminationTree, matrix.columns, matrix.rowStarts.data[n]);
  SolverFree(eliminationTree);
  Destroy_CompCol_Permuted(&permuted);
  return info >= 0 && ReportSolveResult(info, matrix.columns);
}

// The store for a factorisation of rows rows: the one held, its factors dropped, when it has that size
// (its ordering and work space serve again), otherwise a new one.
SparseFactorsStore* StoreForRows(SparseFactorsStore* held, LONG rows)
{
  if (held && held->rows == rows && held->permR && held->permC)
  {
    held->ReleaseFactors();
    return held;
  }
  if (held)
  {
    held->~SparseFactorsStore();
    SolverFree(held);
  }
  void* block = SolverMalloc(sizeof(SparseFactorsStore));
  if (!block)
  {
    ReportAllocationFailure("Malloc fails for factors.", kFactorsStoreLine);
    return nullptr;
  }
  SparseFactorsStore* store = new (block) SparseFactorsStore;
  store->rows = rows;
  return store;
}
} // namespace

Bool SparseFactors::Factorise(const SparseMatrix& matrix, Bool pivotFlag)
{
  LONG rows = matrix.GetRowCount();
  const LONG* rowStarts = matrix.rowStarts.data;
  const LONG* columnIndices = matrix.columnIndices.data;
  store = StoreForRows(store, rows);
  if (!store)
    return FALSE;
  if (rows == 0 && matrix.columns == 0)
    return TRUE;
  Bool factorised = FALSE;
  if (rows == matrix.columns &&
      IsSolvableStructure(rows, matrix.columns, rowStarts, columnIndices, matrix.values.data) &&
      PassesStructuralSingularity(rows, matrix.columns, rowStarts, columnIndices, factorised))
  {
    if (!store->permR)
      store->permR = AllocateIntegers(rows);
    if (store->permR && !store->permC)
      store->permC = AllocateIntegers(rows);
    if (!store->permR || !store->permC)
      ReportAllocationFailure(store->permR ? "Malloc fails for perm_c[]." : "Malloc fails for perm_r[].",
                              store->permR ? kPermCLine : kPermRLine);
    else
      factorised = FactoriseInto(*store, matrix, pivotFlag);
  }
  if (!factorised)
    Release();
  return factorised;
}

Bool SparseFactors::Solve(Real* x, LONG columns)
{
  if (!store || columns < 0 || (!x && columns > 0 && store->rows > 0))
    return FALSE;
  if (store->rows == 0 || columns == 0)
    return TRUE;
  DNformat dense;
  dense.lda = store->rows;
  dense.nzval = x;
  SuperMatrix B;
  B.Stype = SLU_DN;
  B.Dtype = SLU_D;
  B.Mtype = SLU_GE;
  B.nrow = store->rows;
  B.ncol = columns;
  B.Store = &dense;
  int info = 0;
  dgstrs(TRANS, &store->L, &store->U, store->permC, store->permR, &B, &store->statistics, &info);
  return info == 0;
}

void SparseFactors::Release()
{
  if (!store)
    return;
  store->~SparseFactorsStore();
  SolverFree(store);
  store = nullptr;
}
