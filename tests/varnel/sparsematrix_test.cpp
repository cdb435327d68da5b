// The sparse matrix: row layout with free slots, entry accumulation, row sorting and products.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "api_basebitmap.h"
#include "dense.h"
#include "ge_string.h"
#include "ge_memory.h"
#include "sparseMatrix.h"
#include "host_memory.h"

using namespace densetest;
namespace mem = host::memory;

namespace
{
// Copies all rowStarts values, rows + 1 offsets, into a vector for comparison.
template <class T>
std::vector<LONG> RowStarts(const SparseMatrixOf<T>& m)
{
  return std::vector<LONG>(m.rowStarts.data, m.rowStarts.data + m.rowStarts.count);
}

template <class T>
std::vector<LONG> Columns(const SparseMatrixOf<T>& m)
{
  // Copies every column index, free slots and the trailing spare slot included.
  return std::vector<LONG>(m.columnIndices.data, m.columnIndices.data + m.columnIndices.count);
}

// Every row is exactly full (no free slot inside it) and holds each column once.
template <class T>
void ExpectRowsExactlyFull(const SparseMatrixOf<T>& m)
{
  for (LONG r = 0; r < m.GetRowCount(); ++r)
  {
    // One flag per column, so a column seen twice in the same row is caught.
    std::vector<bool> seen(m.columns, false);
    for (LONG s = m.rowStarts.data[r]; s < m.rowStarts.data[r + 1]; ++s)
    {
      LONG c = m.columnIndices.data[s];
      ASSERT_GE(c, 0) << "free slot in row " << r;
      ASSERT_LT(c, m.columns);
      EXPECT_FALSE(seen[c]) << "column " << c << " twice in row " << r;
      seen[c] = true;
    }
  }
}

template <class T>
void ExpectRowsSorted(const SparseMatrixOf<T>& m)
{
  // Requires strictly increasing columns within each row, which also rules out duplicates.
  for (LONG r = 0; r < m.GetRowCount(); ++r)
    for (LONG s = m.rowStarts.data[r] + 1; s < m.rowStarts.data[r + 1]; ++s)
      EXPECT_LT(m.columnIndices.data[s - 1], m.columnIndices.data[s]) << "row " << r;
}

// Runs op with the nth allocation failing for n = 1, 2, ... until op no longer meets the failure:
// every failing run reports FALSE and, once its matrices are gone, leaves no block behind.
void ExpectEveryAllocationFailureReported(const std::function<Bool()>& op)
{
  for (VLONG n = 1;; ++n)
  {
    mem::Watch watch;
    VLONG before = mem::AllocationCount();
    mem::FailNthAllocation(n);
    Bool ok = op();
    // Counts every request op made, including the one that was made to fail.
    VLONG requests = mem::AllocationCount() - before;
    mem::ClearFailures();
    EXPECT_EQ(watch.LeakedBlocks(), 0) << "failing allocation " << n;
    if (requests < n)
    {
      EXPECT_TRUE(ok);
      // The op must allocate at least once; otherwise the first run would succeed and no failure
      // would ever be tested.
      EXPECT_GT(n, 1);
      return;
    }
    EXPECT_FALSE(ok) << "failing allocation " << n;
  }
}
} // namespace

// Slot counts per row become prefix offsets, for example {2, 1, 0} becoming {0, 2, 3, 3}, and the
// storage gets one slot beyond the last offset.
TEST(SparseMatrixLayout, CountsBecomeOffsetsWithOneSpareFreeSlot)
{
  struct Case
  {
    std::vector<LONG> counts;
    std::vector<LONG> starts;
  };
  const Case cases[] = {
    {{0, 0, 0}, {0, 0, 0, 0}},
    {{2, 1, 0}, {0, 2, 3, 3}},
    {{0, 3, 0, 1}, {0, 0, 3, 3, 4}},
    {{}, {0}},
  };
  for (const Case& c : cases)
  {
    SparseMatrix m;
    ASSERT_TRUE(m.Reset((LONG)c.counts.size(), 3));
    for (size_t r = 0; r < c.counts.size(); ++r)
      for (LONG k = 0; k < c.counts[r]; ++k)
        m.CountSlot((LONG)r);
    ASSERT_TRUE(m.FinaliseRows());
    EXPECT_EQ(RowStarts(m), c.starts);
    // The last offset plus one: {0, 2, 3, 3} gives four slots, the fourth being the spare.
    LONG total = c.starts.back() + 1;
    EXPECT_EQ(m.columnIndices.count, total);
    EXPECT_EQ(m.values.count, total);
    // After FinaliseRows every slot is free, with column -1 and value 0.
    EXPECT_EQ(Columns(m), std::vector<LONG>(total, -1));
    for (LONG s = 0; s < total; ++s)
      EXPECT_EQ(m.values.data[s], 0.0);
  }
}

TEST(SparseMatrixLayout, ResetDiscardsEntriesAndRefusesNegativeSizes)
{
  mem::Watch watch;
  {
    SparseMatrix m;
    ASSERT_TRUE(m.Reset(2, 2));
    m.CountSlot(0);
    ASSERT_TRUE(m.FinaliseRows());
    m.AddEntry(0, 1, 5.0);
    // Resetting to 1x4 drops the earlier entry: no values remain and the only row spans the empty
    // range [0, 0).
    ASSERT_TRUE(m.Reset(1, 4));
    EXPECT_EQ(m.GetRowCount(), 1);
    EXPECT_EQ(m.columns, 4);
    EXPECT_EQ(m.values.count, 0);
    EXPECT_EQ(m.rowStarts.data[1], 0);
    // A negative row or column count is refused.
    EXPECT_FALSE(m.Reset(-1, 2));
    EXPECT_FALSE(m.Reset(2, -1));
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SparseMatrixLayout, AddEntryAccumulatesTakesFreeSlotsAndDropsWhatDoesNotFit)
{
  SparseMatrix m;
  ASSERT_TRUE(m.Reset(2, 3));
  m.CountSlot(0);
  m.CountSlot(0);
  m.CountSlot(1);
  // Row 0 gets slots 0 and 1, row 1 gets slot 2, and slot 3 is the spare.
  ASSERT_TRUE(m.FinaliseRows());

  m.AddEntry(0, 2, 1.5);
  m.AddEntry(0, 2, 2.0); // same column: accumulates
  m.AddEntry(0, 0, -1.0);
  m.AddEntry(0, 1, 9.0); // row 0 full with other columns: dropped
  m.AddEntry(1, 1, 4.0);
  m.AddEntry(2, 0, 7.0);  // no such row
  m.AddEntry(1, 3, 7.0);  // no such column
  m.AddEntry(-1, 0, 7.0); // no such row
  // Row 0 takes its columns in the order of first arrival, 2 then 0; column 1 found no free slot,
  // and every out-of-range call changed nothing.
  EXPECT_EQ(Columns(m), (std::vector<LONG>{2, 0, 1, -1}));
  // The two additions to column 2 sum: 1.5 + 2.0 = 3.5.
  EXPECT_EQ(m.values.data[0], 3.5);
  EXPECT_EQ(m.values.data[1], -1.0);
  EXPECT_EQ(m.values.data[2], 4.0);
  EXPECT_EQ(m.values.data[3], 0.0); // the spare slot is untouched
}

TEST(SparseMatrixLayout, SortRowOrdersByColumnStablyWithFreeSlotsFirst)
{
  struct Case
  {
    std::vector<LONG> columns;
    std::vector<double> values;
    std::vector<LONG> sortedColumns;
    std::vector<double> sortedValues;
  };
  // The free slot -1 sorts first; equal columns keep their order, so {3, 1, 3, 1} with values {1,
  // 2, 3, 4} becomes columns {1, 1, 3, 3} with values {2, 4, 1, 3}.
  const Case cases[] = {
    {{5, -1, 2}, {1, 0, 3}, {-1, 2, 5}, {0, 3, 1}},
    {{3, 1, 3, 1}, {1, 2, 3, 4}, {1, 1, 3, 3}, {2, 4, 1, 3}},
    {{4}, {8}, {4}, {8}},
    {{2, 1, 0}, {1, 2, 3}, {0, 1, 2}, {3, 2, 1}},
  };
  for (const Case& c : cases)
  {
    SparseMatrix m;
    LONG n = (LONG)c.columns.size();
    ASSERT_TRUE(m.Reset(1, 8));
    for (LONG k = 0; k < n; ++k)
      m.CountSlot(0);
    ASSERT_TRUE(m.FinaliseRows());
    for (LONG k = 0; k < n; ++k)
    {
      // Columns and values are written straight into the arrays, bypassing AddEntry, so duplicates
      // and free slots can be placed where the case needs them.
      m.columnIndices.data[k] = c.columns[k];
      m.values.data[k] = c.values[k];
    }
    m.SortRow(0, n - 1);
    EXPECT_EQ(std::vector<LONG>(m.columnIndices.data, m.columnIndices.data + n), c.sortedColumns);
    EXPECT_EQ(std::vector<double>(m.values.data, m.values.data + n), c.sortedValues);
  }
}

// Each product test below runs once for Real and once for SReal.
template <class T>
class SparseMatrixProducts : public ::testing::Test
{
};
typedef ::testing::Types<Real, SReal> Precisions;
TYPED_TEST_SUITE(SparseMatrixProducts, Precisions);

namespace
{
struct Shape
{
  int m, k, n;
  double density;
};
// The shapes include a product with an empty pattern (density 0) and one with zero rows.
const Shape kShapes[] = {
  {1, 1, 1, 1.0},    {2, 2, 2, 1.0},     {5, 7, 3, 0.4}, {3, 1, 4, 0.8},
  {30, 30, 30, 0.1}, {40, 25, 17, 0.05}, {6, 6, 6, 0.0}, {0, 3, 2, 0.5},
};

template <class T>
double Tolerance()
{
  // Types the size of float get 1e-4, all others 1e-12; callers multiply it by the number of terms
  // in each sum.
  return sizeof(T) == sizeof(float) ? 1e-4 : 1e-12;
}
} // namespace

TYPED_TEST(SparseMatrixProducts, MultiplyMatchesTheDenseProduct)
{
  std::mt19937 rng(11);
  for (const Shape& s : kShapes)
  {
    // A is built with unsorted rows and B with sorted rows, so Multiply must not depend on row
    // order.
    Dense a = RandomDense(s.m, s.k, s.density, rng), b = RandomDense(s.k, s.n, s.density, rng);
    SparseMatrixOf<TypeParam> A, B, C;
    ASSERT_TRUE(FromDense(a, A, true));
    ASSERT_TRUE(FromDense(b, B));
    ASSERT_TRUE(SparseMatrixOf<TypeParam>::Multiply(A, B, C));
    EXPECT_EQ(C.GetRowCount(), s.m);
    EXPECT_EQ(C.columns, s.n);
    // Each entry of C sums up to k products, so the allowed error grows with k.
    EXPECT_LE(LargestDifference(ToDense(C), Multiply(a, b)), Tolerance<TypeParam>() * s.k)
      << s.m << "x" << s.k << "x" << s.n;
    ExpectRowsExactlyFull(C);
  }
}

TYPED_TEST(SparseMatrixProducts, IdentityTimesBIsB)
{
  Dense identity(2, 2), b(2, 2);
  identity.at(0, 0) = identity.at(1, 1) = 1.0;
  b.at(0, 0) = 3.0;
  b.at(0, 1) = -2.0;
  b.at(1, 1) = 0.5;
  SparseMatrixOf<TypeParam> I, B, C;
  ASSERT_TRUE(FromDense(identity, I));
  ASSERT_TRUE(FromDense(b, B));
  ASSERT_TRUE(SparseMatrixOf<TypeParam>::Multiply(I, B, C));
  EXPECT_EQ(LargestDifference(ToDense(C), b), 0.0);
  // Row 0 of b holds two entries and row 1 only one, so C stores no slot for the zero at (1, 0).
  EXPECT_EQ(C.rowStarts.data[1], 2);
  EXPECT_EQ(C.rowStarts.data[2], 3);
  ExpectRowsExactlyFull(C);
}

TYPED_TEST(SparseMatrixProducts, TransposeMatchesTheDenseTransposeWithSortedRows)
{
  std::mt19937 rng(12);
  for (const Shape& s : kShapes)
  {
    Dense a = RandomDense(s.m, s.k, s.density, rng);
    SparseMatrixOf<TypeParam> A, T;
    ASSERT_TRUE(FromDense(a, A, true));
    ASSERT_TRUE(SparseMatrixOf<TypeParam>::Transpose(A, T));
    EXPECT_EQ(T.GetRowCount(), s.k);
    EXPECT_EQ(T.columns, s.m);
    // A transpose does no arithmetic, so it must match the dense transpose exactly.
    EXPECT_EQ(LargestDifference(ToDense(T), Transposed(ToDense(A))), 0.0);
    ExpectRowsExactlyFull(T);
    ExpectRowsSorted(T);
  }
}

TYPED_TEST(SparseMatrixProducts, MultiplyScaledTransposeMatchesTheDenseFormula)
{
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> weight(-1.5, 1.5);
  for (const Shape& s : kShapes)
  {
    // C = A diag(w) B^T + s R, A m x k, B n x k, R m x n.
    Dense a = RandomDense(s.m, s.k, s.density, rng), b = RandomDense(s.n, s.k, s.density, rng);
    Dense r = RandomDense(s.m, s.n, s.density, rng);
    std::vector<TypeParam> w(s.k);
    Dense wd(s.k, s.k);
    for (int i = 0; i < s.k; ++i)
      wd.at(i, i) = w[i] = (TypeParam)weight(rng);
    const TypeParam scale = (TypeParam)0.75;
    Dense expected = Multiply(Multiply(a, wd), Transposed(b));
    for (int i = 0; i < s.m; ++i)
      for (int j = 0; j < s.n; ++j)
        expected.at(i, j) += scale * r.at(i, j);

    SparseMatrixOf<TypeParam> A, B, R, C;
    ASSERT_TRUE(FromDense(a, A));
    ASSERT_TRUE(FromDense(b, B, true));
    ASSERT_TRUE(FromDense(r, R));
    ASSERT_TRUE(SparseMatrixOf<TypeParam>::MultiplyScaledTranspose(A, w.data(), B, scale, &R, C));
    EXPECT_EQ(C.GetRowCount(), s.m);
    EXPECT_EQ(C.columns, s.n);
    // Each entry sums k weighted products plus the R term, hence k + 1.
    EXPECT_LE(LargestDifference(ToDense(C), expected), Tolerance<TypeParam>() * (s.k + 1));
    ExpectRowsExactlyFull(C);
  }
}

TYPED_TEST(SparseMatrixProducts, MultiplyScaledTransposeWithUnitWeightsAndNoREqualsMultiplyByTranspose)
{
  std::mt19937 rng(14);
  Dense a = RandomDense(9, 6, 0.3, rng), b = RandomDense(7, 6, 0.3, rng);
  SparseMatrixOf<TypeParam> A, B, BT, viaTranspose, direct, withZeroScale;
  ASSERT_TRUE(FromDense(a, A));
  ASSERT_TRUE(FromDense(b, B));
  std::vector<TypeParam> ones(6, (TypeParam)1);
  ASSERT_TRUE(SparseMatrixOf<TypeParam>::Transpose(B, BT));
  ASSERT_TRUE(SparseMatrixOf<TypeParam>::Multiply(A, BT, viaTranspose));
  // With a null R the scale of 3 has nothing to act on, and the result must equal A times the
  // explicit transpose.
  ASSERT_TRUE(SparseMatrixOf<TypeParam>::MultiplyScaledTranspose(A, ones.data(), B, (TypeParam)3, nullptr, direct));
  EXPECT_LE(LargestDifference(ToDense(direct), ToDense(viaTranspose)), Tolerance<TypeParam>());
  // With s = 0 a given R is ignored altogether, its pattern included.
  Dense r(9, 7);
  for (int i = 0; i < 9; ++i)
    r.at(i, i % 7) = 5.0;
  SparseMatrixOf<TypeParam> R;
  ASSERT_TRUE(FromDense(r, R));
  ASSERT_TRUE(SparseMatrixOf<TypeParam>::MultiplyScaledTranspose(A, ones.data(), B, (TypeParam)0, &R, withZeroScale));
  // Equal row starts show that R's pattern added no slots to the result.
  EXPECT_EQ(RowStarts(withZeroScale), RowStarts(direct));
  EXPECT_LE(LargestDifference(ToDense(withZeroScale), ToDense(viaTranspose)), Tolerance<TypeParam>());
}

TEST(SparseMatrixProducts, NotANumberScaleStillAddsR)
{
  Dense zero(2, 2), identity(2, 2);
  identity.at(0, 0) = identity.at(1, 1) = 1.0;
  SparseMatrix A, B, R, C;
  // A and B are zero, so the product part is empty and every stored value of C comes from R.
  ASSERT_TRUE(FromDense(zero, A));
  ASSERT_TRUE(FromDense(zero, B));
  ASSERT_TRUE(FromDense(identity, R));
  const Real w[2] = {1.0, 1.0};
  ASSERT_TRUE(SparseMatrix::MultiplyScaledTranspose(A, w, B, std::numeric_limits<Real>::quiet_NaN(), &R, C));
  // With a NaN scale R is not dropped as it is for a scale of 0: its one slot per row is kept, and
  // the diagonal value NaN times 1 is NaN.
  EXPECT_EQ(RowStarts(C), (std::vector<LONG>{0, 1, 2}));
  EXPECT_TRUE(std::isnan(C.values.data[0]));
}

TEST(SparseMatrixProducts, FreeSlotsInInputRowsAreSkipped)
{
  // Row 0 of A holds a free slot between its entries; it must not be read as column -1.
  SparseMatrix A, B, C, T;
  ASSERT_TRUE(MatrixWithFreeSlotInRow0(A, 2.0, 0.0, 3.0, 0.0));
  Dense b(2, 2);
  b.at(0, 0) = 1.0;
  b.at(1, 1) = 4.0;
  ASSERT_TRUE(FromDense(b, B));
  ASSERT_TRUE(SparseMatrix::Multiply(A, B, C));
  Dense expected(2, 2);
  // B = diag(1, 4), so A's (0, 1) value 2 times 4 gives 8 and its (1, 0) value 3 times 1 gives 3.
  expected.at(0, 1) = 8.0;
  expected.at(1, 0) = 3.0;
  EXPECT_EQ(LargestDifference(ToDense(C), expected), 0.0);
  ASSERT_TRUE(SparseMatrix::Transpose(A, T));
  EXPECT_EQ(LargestDifference(ToDense(T), Transposed(ToDense(A))), 0.0);
  ExpectRowsExactlyFull(T);
}

TEST(SparseMatrixProducts, MismatchedShapesAndAliasedResultsAreRefused)
{
  std::mt19937 rng(15);
  SparseMatrix A, B, R, C;
  ASSERT_TRUE(FromDense(RandomDense(3, 4, 0.5, rng), A));
  ASSERT_TRUE(FromDense(RandomDense(3, 4, 0.5, rng), B));
  ASSERT_TRUE(FromDense(RandomDense(2, 3, 0.5, rng), R));
  const Real w[4] = {1, 1, 1, 1};
  // Inner dimensions 4 and 3 do not match.
  EXPECT_FALSE(SparseMatrix::Multiply(A, B, C));                            // 3x4 by 3x4
  EXPECT_FALSE(SparseMatrix::MultiplyScaledTranspose(A, w, B, 1.0, &R, C)); // R is not 3x3
  // A result that is also an input is refused, and the test checks that the refused call leaves
  // that matrix as it was.
  EXPECT_FALSE(SparseMatrix::Transpose(A, A));
  SparseMatrix square;
  ASSERT_TRUE(FromDense(RandomDense(3, 3, 0.5, rng), square));
  EXPECT_FALSE(SparseMatrix::Multiply(square, square, square));
  EXPECT_EQ(square.GetRowCount(), 3); // left as it was
}

TEST(SparseMatrixProducts, EveryAllocationFailureIsReportedWithoutLeaks)
{
  std::mt19937 rng(16);
  Dense a = RandomDense(8, 6, 0.4, rng), b = RandomDense(6, 5, 0.4, rng), bt = RandomDense(5, 6, 0.4, rng);
  Dense r = RandomDense(8, 5, 0.4, rng);
  SparseMatrix A, B, BT, R;
  ASSERT_TRUE(FromDense(a, A));
  ASSERT_TRUE(FromDense(b, B));
  ASSERT_TRUE(FromDense(bt, BT));
  ASSERT_TRUE(FromDense(r, R));
  const Real w[6] = {1, 2, 3, 4, 5, 6};
  // Each lambda builds its result inside itself, so the result is gone before the helper's leak
  // check runs.
  ExpectEveryAllocationFailureReported([&] {
    SparseMatrix C;
    return SparseMatrix::Multiply(A, B, C);
  });
  ExpectEveryAllocationFailureReported([&] {
    SparseMatrix T;
    return SparseMatrix::Transpose(A, T);
  });
  ExpectEveryAllocationFailureReported([&] {
    SparseMatrix C;
    // BT is 5x6, so A diag(w) BT transposed is 8x5, the shape of R.
    return SparseMatrix::MultiplyScaledTranspose(A, w, BT, 2.0, &R, C);
  });
}

TEST(SparseMatrixImage, PatternShowsSignAndLogMagnitude)
{
  struct Pixel
  {
    LONG x, y;
    UWORD r, g, b;
  };
  struct Case
  {
    std::vector<std::vector<double>> dense;
    std::vector<Pixel> pixels;
  };
  // Magnitudes 1 .. 100 span two decades: 10 sits halfway (255 - 127.5 truncated).
  const Case cases[] = {
    {{{1.0, 0.0, -100.0}, {0.0, 10.0, 0.0}},
     {{0, 0, 0, 255, 0}, {2, 0, 0, 0, 0}, {1, 1, 0, 127, 0}, {1, 0, 128, 128, 128}, {0, 1, 128, 128, 128}}},
    // One magnitude only: every value counts as the largest.
    {{{5.0, -5.0}}, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}},
    // Below the zero limit: red, and ignored for the scale.
    {{{1e-20, 2.0, 20.0}}, {{0, 0, 255, 0, 0}, {1, 0, 0, 255, 0}, {2, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases)
  {
    // Pixel x is the column and y the row, so the bitmap is one pixel per entry.
    Dense d((int)c.dense.size(), (int)c.dense[0].size());
    for (int i = 0; i < d.rows; ++i)
      for (int j = 0; j < d.columns; ++j)
        d.at(i, j) = c.dense[i][j];
    SparseMatrix m;
    ASSERT_TRUE(FromDense(d, m));
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    ASSERT_NE(bitmap, nullptr);
    // Magnitudes map to intensity on a log scale: the smallest is 255 and the largest 0, positive
    // values show in the green channel and zero slots as grey 128.
    ASSERT_TRUE(m.RenderImage(bitmap));
    EXPECT_EQ(bitmap->GetBw(), d.columns);
    EXPECT_EQ(bitmap->GetBh(), d.rows);
    for (const Pixel& p : c.pixels)
    {
      UWORD r, g, b;
      bitmap->GetPixel(p.x, p.y, &r, &g, &b);
      EXPECT_EQ(r, p.r) << p.x << "," << p.y;
      EXPECT_EQ(g, p.g) << p.x << "," << p.y;
      EXPECT_EQ(b, p.b) << p.x << "," << p.y;
    }
    BaseBitmap::Free(bitmap);
  }
  SparseMatrix empty;
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  // Rendering fails for an empty matrix and for a null bitmap.
  EXPECT_FALSE(empty.RenderImage(bitmap));
  EXPECT_FALSE(empty.RenderImage(nullptr));
  BaseBitmap::Free(bitmap);
}

TEST(SparseMatrixImage, SavedAsTgaUnderTheCallersName)
{
  Dense d(2, 3);
  d.at(0, 0) = 1.0;
  d.at(1, 2) = -4.0;
  SparseMatrix m;
  ASSERT_TRUE(FromDense(d, m));
  std::string base = std::string(PLUGHOST_BINARY_DIR) + "/sparse_pattern";
  // Any earlier file is removed first, so a successful open proves this save wrote it.
  std::remove((base + ".tga").c_str());
  mem::Watch watch;
  // The name is given with .png, but the file is looked for under the same base with .tga.
  ASSERT_TRUE(m.SaveImage(Filename((base + ".png").c_str())));
  EXPECT_EQ(watch.LeakedBlocks(), 0);
  FILE* f = std::fopen((base + ".tga").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char header[18 + 3];
  ASSERT_EQ(std::fread(header, 1, sizeof(header), f), sizeof(header));
  std::fclose(f);
  // In the TGA header, byte 12 begins the width and byte 14 the height, both little-endian.
  EXPECT_EQ(header[12], 3);       // one pixel per column
  EXPECT_EQ(header[14], 2);       // one per row
  EXPECT_EQ(header[18 + 1], 255); // (0, 0) positive and alone at its magnitude: bright green
  std::remove((base + ".tga").c_str());
  // Saving an empty matrix fails, and so does saving into a directory that does not exist.
  EXPECT_FALSE(SparseMatrix().SaveImage(Filename((base + ".png").c_str())));
  EXPECT_FALSE(m.SaveImage(Filename("/nonexistent-dir/pattern")));
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
