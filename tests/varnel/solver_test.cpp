// The sparse solver wrapper against dense solves: singular systems, bad arguments, result codes, failed allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api_output.h"
#include "dense.h"
#include "ge_memory.h"
#include "mydirectsolverwrapperSuperLU.h"
#include "host_output.h"
#include "host_memory.h"

using namespace densetest;
namespace mem = host::memory;
using host::output::Capture;
using host::output::Channel;

namespace
{
// A random non-symmetric, strictly diagonally dominant matrix.
Dense DiagonallyDominant(int n, double density, std::mt19937& rng)
{
  Dense d = RandomDense(n, n, density, rng);
  for (int i = 0; i < n; ++i)
  {
    double sum = 0.0;
    for (int j = 0; j < n; ++j)
      if (j != i)
        sum += std::fabs(d.at(i, j));
    d.at(i, i) = (i % 2 ? -1.0 : 1.0) * (sum + 0.5 + (i % 3));
  }
  return d;
}

std::vector<double> RandomVector(int n, std::mt19937& rng)
{
  std::uniform_real_distribution<double> value(-10.0, 10.0);
  std::vector<double> v(n);
  for (double& x : v)
    x = value(rng);
  return v;
}

// A random dominant system, its dense solution and its sparse matrix.
struct DominantSystem
{
  Dense a;
  std::vector<double> b, expected;
  SparseMatrix A;
  DominantSystem(int n, double density, std::mt19937& rng) : a(DiagonallyDominant(n, density, rng))
  {
    b = RandomVector(n, rng);
    EXPECT_TRUE(SolveDense(a, b, expected));
    EXPECT_TRUE(FromDense(a, A));
  }
};

// Solutions of the diagonally dominant systems here are of order one. Solves through kept factors equal the
// single solves to rounding, not to the bit: the factors lie in a work space of their own, and some BLAS
// kernels take another order of sums for arrays at other alignments.
const double kRoundingBound = 1e-12;

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
  double largest = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    largest = std::fmax(largest, std::fabs(a[i] - b[i]));
  return largest;
}
} // namespace

// An empty system counts as solved: with zero rows the call must succeed, leave x as it was and
// allocate nothing that stays behind.
TEST(SparseSolver, EmptySystemSucceedsAndTouchesNothing)
{
  mem::Watch watch;
  double x = 42.0;
  const double b = 1.0;
  // A size of zero lets every structure pointer be null, and a default-constructed matrix on the
  // next call is treated the same way.
  EXPECT_TRUE(SolveSparseSystem(0, 0, nullptr, nullptr, nullptr, &b, &x, TRUE));
  EXPECT_EQ(x, 42.0);
  SparseMatrix empty;
  EXPECT_TRUE(SolveSparseMatrix(empty, &b, &x, FALSE));
  EXPECT_EQ(x, 42.0);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

// The smallest real system: a single row spanning slot range [0, 1) with value 2, so 2x = 4 gives
// x = 2 exactly, and b must stay 4.
TEST(SparseSolver, OneByOneSystem)
{
  const LONG starts[2] = {0, 1};
  const LONG columns[1] = {0};
  const double values[1] = {2.0};
  const double b = 4.0;
  double x = 0.0;
  EXPECT_TRUE(SolveSparseSystem(1, 1, starts, columns, values, &b, &x, TRUE));
  EXPECT_EQ(x, 2.0);
  EXPECT_EQ(b, 4.0);
}

// Each case is solved once by the dense reference and once through the sparse wrapper, for both
// pivot settings.
TEST(SparseSolver, MatchesADenseSolveOnDiagonallyDominantSystems)
{
  std::mt19937 rng(21);
  struct Case
  {
    int n;
    double density;
  };
  // Density falls as n grows so that the larger matrices stay sparse, with roughly five entries
  // per row at n = 250.
  const Case cases[] = {{2, 1.0}, {5, 0.6}, {17, 0.3}, {60, 0.08}, {250, 0.02}};
  // The generator is shared across all ten runs, so every pivot setting meets freshly drawn
  // matrices and right-hand sides.
  for (Bool pivot : {TRUE, FALSE})
    for (const Case& c : cases)
    {
      Dense a = DiagonallyDominant(c.n, c.density, rng);
      std::vector<double> b = RandomVector(c.n, rng), bBefore = b, expected;
      ASSERT_TRUE(SolveDense(a, b, expected));
      SparseMatrix A;
      ASSERT_TRUE(FromDense(a, A, true)); // unsorted rows are fine for the solver
      // Filling x with -7 makes any entry the solver fails to write stand out against the expected
      // solution.
      std::vector<double> x(c.n, -7.0);
      // The watch starts only after the inputs are built, so only blocks from inside the solve are
      // counted as leaks.
      mem::Watch watch;
      ASSERT_TRUE(SolveSparseMatrix(A, b.data(), x.data(), pivot)) << "n " << c.n;
      EXPECT_EQ(watch.LeakedBlocks(), 0);
      EXPECT_LE(LargestDifference(x, expected), 1e-10) << "n " << c.n << " pivot " << pivot;
      // The right-hand side is passed as const and must come back bit for bit unchanged.
      EXPECT_EQ(b, bBefore);
    }
}

// With a null right-hand side, x carries b on entry and receives the solution in place.
TEST(SparseSolver, SolvesInPlaceWithoutRightHandSide)
{
  std::mt19937 rng(22);
  DominantSystem system(12, 0.3, rng);
  std::vector<double> x = system.b;
  ASSERT_TRUE(SolveSparseMatrix(system.A, nullptr, x.data(), TRUE));
  EXPECT_LE(LargestDifference(x, system.expected), 1e-10);
}

// Each case below is a 2x2 system in row-start, column and value arrays that must fail with the
// same single debug line, keep x and leak nothing.
TEST(SparseSolver, SingularMatrixIsReportedOnTheDebugOutputAndLeavesXUntouched)
{
  // Row 1 holds no entry at all: a zero row.
  struct Case
  {
    std::vector<LONG> starts;
    std::vector<LONG> columns;
    std::vector<double> values;
  };
  // Taking the first case: starts {0, 2, 2} give row 0 the slots [0, 2) and row 1 the empty range
  // [2, 2).
  const Case cases[] = {
    {{0, 2, 2}, {0, 1}, {1.0, 2.0}},
    {{0, 1, 2}, {0, 0}, {1.0, 2.0}},                 // a column without entries
    {{0, 2, 4}, {0, 1, 0, 1}, {1.0, 2.0, 2.0, 4.0}}, // dependent rows
    {{0, 1, 2}, {0, 1}, {3.0, 0.0}},                 // a stored zero pivot
  };
  for (const Case& c : cases)
  {
    const double b[2] = {1.0, 2.0};
    double x[2] = {5.0, 6.0};
    mem::Watch watch;
    Capture debug(Channel::Debug);
    // Pivoting is on, so none of these cases can be rescued by a row exchange.
    EXPECT_FALSE(SolveSparseSystem(2, 2, c.starts.data(), c.columns.data(), c.values.data(), b, x, TRUE));
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"SuperLU Error: Matrix is singular"});
    EXPECT_EQ(x[0], 5.0);
    EXPECT_EQ(x[1], 6.0);
    EXPECT_EQ(watch.LeakedBlocks(), 0);
  }
}

// Row 2 spans slots [2, 5) and reaches columns 0, 1 and 2; rows 0 and 1 compete for column 0
// alone.
TEST(SparseSolver, StructurallySingularMatricesNeverReachTheFactorisation)
{
  // Rows 0 and 1 both reach column 0 only: no pivot order can serve both.
  const LONG starts[4] = {0, 1, 2, 5};
  const LONG columns[5] = {0, 0, 0, 1, 2};
  const double values[5] = {1.0, 2.0, 3.0, 4.0, 5.0};
  const double b[3] = {1.0, 2.0, 3.0};
  double x[3] = {7.0, 8.0, 9.0};
  mem::Watch watch;
  Capture debug(Channel::Debug);
  EXPECT_FALSE(SolveSparseSystem(3, 3, starts, columns, values, b, x, TRUE));
  // The expected message is identical to the one for a numerically singular matrix.
  EXPECT_EQ(debug.Lines(), std::vector<std::string>{"SuperLU Error: Matrix is singular"});
  EXPECT_EQ(x[0], 7.0);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

// Taken from dominant, row i of a is row i + 1, and the last row wraps to row 0.
TEST(SparseSolver, PermutedSystemsWithoutStoredDiagonalsAreSolved)
{
  // Rows of a diagonally dominant matrix shuffled: no stored diagonal, every row still has a pivot.
  std::mt19937 rng(24);
  for (int n : {2, 3, 9, 40})
  {
    Dense dominant = DiagonallyDominant(n, 0.2, rng);
    std::vector<int> order(n);
    // A cyclic shift: for n = 3 the order is 1, 2, 0, so each dominant diagonal moves onto the
    // superdiagonal, or the corner for the last row.
    for (int i = 0; i < n; ++i)
      order[i] = (i + 1) % n;
    Dense a(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        a.at(i, j) = dominant.at(order[i], j);
    // Zeroing the new diagonal removes only off-diagonal values of the original matrix, and the
    // moved dominant entries stay in place.
    for (int i = 0; i < n; ++i)
      a.at(i, i) = 0.0;
    std::vector<double> b = RandomVector(n, rng), expected;
    // Removing those entries can make the dense reference fail; such a case is skipped rather than
    // counted.
    if (!SolveDense(a, b, expected))
      continue;
    SparseMatrix A;
    ASSERT_TRUE(FromDense(a, A));
    std::vector<double> x(n, 0.0);
    mem::Watch watch;
    ASSERT_TRUE(SolveSparseMatrix(A, b.data(), x.data(), TRUE)) << n;
    // The bound is looser than in the dominant cases because the row exchanges the solver needs
    // cost some accuracy.
    EXPECT_LE(LargestDifference(x, expected), 1e-9) << n;
    EXPECT_EQ(watch.LeakedBlocks(), 0);
  }
}

TEST(SparseSolver, IllegalArgumentsAreFailures)
{
  // A non-square system is refused by SuperLU itself (negative info), without factors to destroy.
  const LONG starts[3] = {0, 1, 2};
  const LONG columns[2] = {0, 2};
  const double values[2] = {1.0, 1.0};
  const double b[2] = {1.0, 1.0};
  double x[2] = {3.0, 4.0};
  mem::Watch watch;
  Capture debug(Channel::Debug);
  {
    Capture out(Channel::Stdout);
    // Here the system is two rows by three columns, so the wrapper passes it on and the library's
    // argument check prints to stdout rather than the debug channel.
    EXPECT_FALSE(SolveSparseSystem(2, 3, starts, columns, values, b, x, TRUE));
    ASSERT_EQ(out.Lines().size(), 1u); // SuperLU's own complaint about the argument
    EXPECT_NE(out.Lines()[0].find("dgssv"), std::string::npos);
  }
  EXPECT_EQ(x[0], 3.0);
  EXPECT_EQ(x[1], 4.0);

  // Structures SuperLU would index outside its arrays with never reach it.
  const LONG freeSlot[2] = {0, -1};
  const LONG tooLarge[2] = {0, 2};
  const LONG backwards[3] = {0, 2, 1};
  EXPECT_FALSE(SolveSparseSystem(2, 2, starts, freeSlot, values, b, x, TRUE));
  EXPECT_FALSE(SolveSparseSystem(2, 2, starts, tooLarge, values, b, x, TRUE));
  EXPECT_FALSE(SolveSparseSystem(2, 2, backwards, columns, values, b, x, TRUE));
  // A negative size and a null x are refused too, and nothing is printed to the debug channel.
  EXPECT_FALSE(SolveSparseSystem(-1, -1, starts, columns, values, b, x, TRUE));
  EXPECT_FALSE(SolveSparseSystem(2, 2, starts, columns, values, b, nullptr, TRUE));
  EXPECT_EQ(x[0], 3.0);
  EXPECT_TRUE(debug.Lines().empty());
  EXPECT_EQ(watch.LeakedBlocks(), 0);

  // A matrix still holding a free slot in a row (not every slot used) is not solvable.
  SparseMatrix A;
  // One row with two counted slots but only one entry added, so its second slot stays free with
  // column -1.
  ASSERT_TRUE(A.Reset(1, 1));
  A.CountSlot(0);
  A.CountSlot(0);
  ASSERT_TRUE(A.FinaliseRows());
  A.AddEntry(0, 0, 2.0);
  EXPECT_FALSE(SolveSparseMatrix(A, b, x, TRUE));
}

// The second argument is the system size, 5: zero is success, a negative code fails silently, 1 to
// 5 report singularity, and any larger code reports memory with the code itself printed as the
// byte count, so 1005 prints 1005 bytes.
TEST(SparseSolver, ResultCodesMapToMessages)
{
  struct Case
  {
    int info;
    Bool result;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
    {0, TRUE, {}},
    {-2, FALSE, {}},
    {1, FALSE, {"SuperLU Error: Matrix is singular"}},
    {5, FALSE, {"SuperLU Error: Matrix is singular"}},
    {6, FALSE, {"SuperLU Error: Out of Memory ( 6 bytes needed )"}},
    {1005, FALSE, {"SuperLU Error: Out of Memory ( 1005 bytes needed )"}},
  };
  for (const Case& c : cases)
  {
    Capture debug(Channel::Debug);
    EXPECT_EQ(ReportSolveResult(c.info, 5), c.result) << c.info;
    EXPECT_EQ(debug.Lines(), c.lines) << c.info;
  }
}

TEST(SparseSolver, HostAllocationFailuresAreReportedAndLeaveNothingBehind)
{
  std::mt19937 rng(23);
  DominantSystem system(8, 0.4, rng);
  const SparseMatrix& A = system.A;
  const std::vector<double>& b = system.b;
  // Entry k is the stderr text expected when the k-th allocation of the solve fails, in the order
  // the wrapper makes them.
  const char* const messages[] = {
    "Malloc fails for perm_r[]. at line 205 in file mydirectsolverwrapper\n",
    "Malloc fails for perm_c[]. at line 206 in file mydirectsolverwrapper\n",
    "Malloc fails for rhs[]. at line 207 in file mydirectsolverwrapper\n",
    "SUPERLU_MALLOC fails for A->Store at line 142 in file mydirectsolverwrapper\n",
    "SUPERLU_MALLOC fails for X->Store at line 176 in file mydirectsolverwrapper\n",
  };
  VLONG n = 1;
  for (; n <= 5; ++n)
  {
    std::vector<double> x(8, 9.0);
    mem::Watch watch;
    // The baseline of live blocks tagged with the wrapper must be matched again after every failed
    // solve.
    VLONG tagBlocks = mem::LiveBlocks("mydirectsolverwrapper");
    // Only the n-th allocation from here on fails; each earlier one succeeds, so the solve gets
    // exactly n - 1 blocks before it fails.
    mem::FailNthAllocation(n);
    testing::internal::CaptureStderr();
    Bool ok = SolveSparseMatrix(A, b.data(), x.data(), TRUE);
    std::string err = testing::internal::GetCapturedStderr();
    // Failures are cleared before the checks, so allocations made by the test framework itself are
    // never hit.
    mem::ClearFailures();
    EXPECT_FALSE(ok) << n;
    EXPECT_EQ(err, messages[n - 1]);
    // A failed solve must leave all eight entries of x at their prefilled 9.
    EXPECT_EQ(x, std::vector<double>(8, 9.0));
    EXPECT_EQ(watch.LeakedBlocks(), 0);
    EXPECT_EQ(mem::LiveBlocks("mydirectsolverwrapper"), tagBlocks);
  }
  // Five host blocks per solve, all tagged with the wrapper: with the sixth failing the solve succeeds.
  VLONG before = mem::Counters("mydirectsolverwrapper").totalAllocations;
  std::vector<double> x(8, 0.0);
  // A solve makes exactly five host allocations, so setting the sixth to fail is never reached and
  // the solve must succeed.
  mem::FailNthAllocation(6);
  EXPECT_TRUE(SolveSparseMatrix(A, b.data(), x.data(), TRUE));
  mem::ClearFailures();
  EXPECT_EQ(mem::Counters("mydirectsolverwrapper").totalAllocations - before, 5);
  EXPECT_LE(LargestDifference(x, system.expected), 1e-10);
}

// The copy drops free slots: three used slots out of A's storage remain, in row-compressed form.
TEST(SparseSolver, CopiedMatrixKeepsUsedSlotsOnlyAndIsReleasedWhole)
{
  SparseMatrix A;
  ASSERT_TRUE(MatrixWithFreeSlotInRow0(A, 2.0, 4.0, 0.0, 3.0));
  mem::Watch watch;
  SuperMatrix copy;
  ASSERT_TRUE(CopyCompRowMatrix(A, &copy));
  // In SuperLU's row-compressed store, rowptr holds rows + 1 offsets, colind the columns and nzval
  // the values.
  NRformat* store = (NRformat*)copy.Store;
  EXPECT_EQ(copy.Stype, SLU_NR);
  EXPECT_EQ(copy.Dtype, SLU_D);
  EXPECT_EQ(store->nnz, 3);
  EXPECT_EQ(std::vector<int>(store->rowptr, store->rowptr + 3), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(std::vector<int>(store->colind, store->colind + 3), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(std::vector<double>((double*)store->nzval, (double*)store->nzval + 3), (std::vector<double>{2, 4, 3}));
  // Its arrays solve the same system as the original would once compacted.
  const double b[2] = {8.0, 6.0};
  double x[2];
  // Row 0 reads 4x0 + 2x1 = 8 and row 1 reads 3x1 = 6, so x1 = 2 and then x0 = (8 - 4) / 4 = 1.
  ASSERT_TRUE(SolveSparseSystem(2, 2, store->rowptr, store->colind, (double*)store->nzval, b, x, TRUE));
  EXPECT_DOUBLE_EQ(x[1], 2.0);
  EXPECT_DOUBLE_EQ(x[0], 1.0);
  // Destroying frees the store, nulls the pointer so a second destroy has nothing to free, and
  // leaves no block behind.
  DestroyCompRowMatrixStore(&copy);
  EXPECT_EQ(copy.Store, nullptr);
  EXPECT_EQ(watch.LeakedBlocks(), 0);

  // Every allocation tagged with the wrapper now fails, so the very first one, the store record,
  // is refused.
  mem::FailTag("mydirectsolverwrapper");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CopyCompRowMatrix(A, &copy));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "SUPERLU_MALLOC fails for A->Store at line 112 in file mydirectsolverwrapper\n");
  mem::ClearFailures();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SparseSolver, DebugBreakIsRecorded)
{
  // Each call to SolverDebugBreak must raise the host's break counter by exactly one.
  VLONG before = mem::DebugBreakCount();
  SolverDebugBreak();
  EXPECT_EQ(mem::DebugBreakCount(), before + 1);
}

// Three right-hand sides are first solved one by one, then all together through a single kept
// factorisation.
TEST(SparseFactors, SeveralRightHandSidesGiveTheSingleSolves)
{
  std::mt19937 rng(31);
  for (Bool pivot : {TRUE, FALSE})
    for (int n : {1, 7, 60, 300})
    {
      // Small systems get density 0.5 so they hold any off-diagonal entries at all; large ones get
      // 0.03.
      DominantSystem system(n, n < 10 ? 0.5 : 0.03, rng);
      std::vector<double> columns;
      std::vector<double> single;
      for (int k = 0; k < 3; ++k)
      {
        std::vector<double> b = RandomVector(n, rng), x(n);
        ASSERT_TRUE(SolveSparseMatrix(system.A, b.data(), x.data(), pivot));
        // The right-hand sides are stored back to back, n values each, so column k starts at index
        // k * n.
        columns.insert(columns.end(), b.begin(), b.end());
        single.insert(single.end(), x.begin(), x.end());
      }
      mem::Watch watch;
      {
        SparseFactors factors;
        ASSERT_TRUE(factors.Factorise(system.A, pivot)) << n;
        std::vector<double> all = columns;
        // Solve overwrites all three columns in place with their solutions.
        ASSERT_TRUE(factors.Solve(all.data(), 3));
        EXPECT_LE(LargestDifference(all, single), kRoundingBound) << "n " << n << " pivot " << pivot;
        // The factors serve again, one column at a time.
        std::vector<double> again(columns.begin() + n, columns.begin() + 2 * n);
        ASSERT_TRUE(factors.Solve(again.data(), 1));
        EXPECT_LE(LargestDifference(again, std::vector<double>(single.begin() + n, single.begin() + 2 * n)),
                  kRoundingBound);
      }
      // The factors went out of scope above, so their release is included in this leak check.
      EXPECT_EQ(watch.LeakedBlocks(), 0);
    }
}

TEST(SparseFactors, UnsolvableSystemsHoldNoFactorsAndEmptyOnesSolveNothing)
{
  SparseMatrix empty, singular, wide;
  ASSERT_TRUE(empty.Reset(0, 0));
  Dense dependent(2, 2);
  dependent.at(0, 0) = 1.0;
  dependent.at(0, 1) = 2.0;
  dependent.at(1, 0) = 2.0;
  dependent.at(1, 1) = 4.0;
  ASSERT_TRUE(FromDense(dependent, singular));
  Dense twoByThree(2, 3);
  // Two rows by three columns with ones at (0, 0) and (1, 1): not square, so it cannot be
  // factorised.
  twoByThree.at(0, 0) = twoByThree.at(1, 1) = 1.0;
  ASSERT_TRUE(FromDense(twoByThree, wide));

  mem::Watch watch;
  SparseFactors factors;
  double x = 42.0;
  // An empty matrix factorises, and solving then changes nothing in x.
  EXPECT_TRUE(factors.Factorise(empty, TRUE));
  EXPECT_TRUE(factors.Solve(&x, 1));
  EXPECT_EQ(x, 42.0);

  Capture debug(Channel::Debug);
  // A failed factorisation leaves the object unfactorised, so a later Solve fails instead of using
  // stale factors.
  EXPECT_FALSE(factors.Factorise(singular, TRUE));
  EXPECT_EQ(debug.Lines(), std::vector<std::string>{"SuperLU Error: Matrix is singular"});
  EXPECT_FALSE(factors.IsFactorised());
  EXPECT_FALSE(factors.Solve(&x, 1));
  // The non-square matrix is refused as well, and the leak check covers all three attempts.
  EXPECT_FALSE(factors.Factorise(wide, TRUE));
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SparseFactors, HostAllocationFailuresLeaveNothingBehind)
{
  std::mt19937 rng(32);
  DominantSystem system(9, 0.4, rng);
  int failures = 0;
  // Fails the n-th allocation for n = 1, 2, ... until a factorisation makes fewer than n requests
  // and so never meets the failure.
  for (VLONG n = 1;; ++n)
  {
    mem::Watch watch;
    VLONG before = mem::AllocationCount();
    mem::FailNthAllocation(n);
    testing::internal::CaptureStderr();
    Bool ok;
    {
      SparseFactors factors;
      ok = factors.Factorise(system.A, TRUE);
      // Success and IsFactorised must agree after every attempt, including the failed ones.
      EXPECT_EQ(ok, factors.IsFactorised());
    }
    // The captured stderr is discarded; this test checks only results and leaks.
    testing::internal::GetCapturedStderr();
    mem::ClearFailures();
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
    // Fewer than n requests means the n-th failure was never hit: the run succeeded and the loop
    // ends.
    if (mem::AllocationCount() - before < n)
    {
      EXPECT_TRUE(ok);
      break;
    }
    EXPECT_FALSE(ok) << n;
    ++failures;
  }
  EXPECT_EQ(failures, 6); // the record, both permutations, the kept structure, the elimination tree, the work space
}

namespace
{
// B: A's structure with every off-diagonal value scaled by a factor from [0.5, 1].
void Rescale(const SparseMatrix& A, std::mt19937& rng, SparseMatrix& B)
{
  std::uniform_real_distribution<double> factor(0.5, 1.0);
  EXPECT_TRUE(B.Reset(A.GetRowCount(), A.columns));
  for (LONG r = 0; r < A.GetRowCount(); ++r)
    for (LONG k = A.rowStarts.data[r]; k < A.rowStarts.data[r + 1]; ++k)
      B.CountSlot(r);
  EXPECT_TRUE(B.FinaliseRows());
  for (LONG r = 0; r < A.GetRowCount(); ++r)
    for (LONG k = A.rowStarts.data[r]; k < A.rowStarts.data[r + 1]; ++k)
    {
      LONG c = A.columnIndices.data[k];
      // The diagonal value is copied unchanged; every other value is scaled by a fresh draw from
      // the generator.
      B.AddEntry(r, c, c == r ? A.values.data[k] : A.values.data[k] * factor(rng));
    }
  B.SortAllRows();
}

// The single solve through the one-shot wrapper is the reference that the kept factors must match
// within kRoundingBound.
std::vector<double> SingleSolve(const SparseMatrix& A, const std::vector<double>& b, Bool pivot)
{
  std::vector<double> x(b.size());
  EXPECT_TRUE(SolveSparseMatrix(A, b.data(), x.data(), pivot));
  return x;
}
} // namespace

TEST(SparseFactors, FactorisingAgainGivesTheSingleSolvesWhateverChanged)
{
  // One factors object through new values on the same structure (the kept ordering serves), a new
  // structure of the same size (a kept ordering would change the rounding), and a new size.
  std::mt19937 rng(33);
  for (Bool pivot : {TRUE, FALSE})
  {
    DominantSystem first(300, 0.03, rng), other(300, 0.03, rng), smaller(40, 0.2, rng);
    SparseMatrix sameStructure;
    Rescale(first.A, rng, sameStructure);
    // The order covers same structure, new structure, a return to the first, a smaller size, and
    // the rescaled matrix again after a size change.
    const SparseMatrix* sequence[] = {&first.A, &sameStructure, &other.A, &first.A, &smaller.A, &sameStructure};
    mem::Watch watch;
    {
      SparseFactors factors;
      int step = 0;
      for (const SparseMatrix* A : sequence)
      {
        // x starts as a copy of b and is solved in place.
        std::vector<double> b = RandomVector(A->GetRowCount(), rng), x = b;
        ASSERT_TRUE(factors.Factorise(*A, pivot)) << step;
        // The factors live in the wrapper's work space (SuperLU's estimate: twenty times the entries for
        // each factor), not in SuperLU's own memory.
        VLONG entries = A->rowStarts.data[A->GetRowCount()];
        EXPECT_GT(mem::Counters("mydirectsolverwrapper").liveBytes, 20 * entries * (VLONG)sizeof(double)) << step;
        ASSERT_TRUE(factors.Solve(x.data(), 1));
        EXPECT_LE(LargestDifference(x, SingleSolve(*A, b, pivot)), kRoundingBound)
          << "step " << step << " pivot " << pivot;
        ++step;
      }
    }
    EXPECT_EQ(watch.LeakedBlocks(), 0);
  }
}

TEST(SparseFactors, FailuresWhileFactorisingAgainLeaveNothingBehind)
{
  std::mt19937 rng(34);
  DominantSystem first(30, 0.2, rng), other(30, 0.2, rng);
  int failures = 0;
  for (VLONG n = 1;; ++n)
  {
    mem::Watch watch;
    Bool ok;
    VLONG requests;
    {
      SparseFactors factors;
      // The first factorisation runs without injected failures; only the allocations of the second
      // are counted and failed.
      ASSERT_TRUE(factors.Factorise(first.A, TRUE));
      VLONG before = mem::AllocationCount();
      mem::FailNthAllocation(n);
      testing::internal::CaptureStderr();
      ok = factors.Factorise(other.A, TRUE);
      testing::internal::GetCapturedStderr();
      mem::ClearFailures();
      // The allocation requests counted here include the one that was made to fail.
      requests = mem::AllocationCount() - before;
      EXPECT_EQ(ok, factors.IsFactorised());
    }
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
    if (requests < n)
    {
      EXPECT_TRUE(ok);
      break;
    }
    EXPECT_FALSE(ok) << n;
    ++failures;
  }
  EXPECT_EQ(failures, 3); // the new structure's copy, the elimination tree and a larger work space
}
