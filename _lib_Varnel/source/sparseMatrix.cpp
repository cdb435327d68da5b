// Products and transpose of SparseMatrix, in two passes: exact row counts through a column marker,
// then the fill. Free slots (column -1) inside input rows are skipped, never used as an index.
#include "sparseMatrix.h"

#include <cmath>

#include "api_basebitmap.h"
#include "ge_string.h"
#include "mycontainersarray.h"

namespace
{
// One entry per column, -1 meaning "not yet counted for the current row".
Bool MakeMarker(ContainerArray<LONG>& marker, LONG columns)
{
  if (!marker.Resize(columns) || !marker.IsValid())
    return FALSE;
  marker.Fill(0, columns - 1, -1);
  return TRUE;
}

// Counts the distinct columns of the rows of B that the entries of A's row i reach, marking them for i.
template <class T>
void CountProductRow(const SparseMatrixOf<T>& A, const SparseMatrixOf<T>& B, LONG i, ContainerArray<LONG>& marker,
                     SparseMatrixOf<T>& C)
{
  for (LONG j = A.rowStarts.data[i]; j < A.rowStarts.data[i + 1]; ++j)
  {
    LONG k = A.columnIndices.data[j];
    if (k < 0)
      continue;
    for (LONG l = B.rowStarts.data[k]; l < B.rowStarts.data[k + 1]; ++l)
    {
      LONG c = B.columnIndices.data[l];
      if (c >= 0 && marker.data[c] != i)
      {
        marker.data[c] = i;
        C.CountSlot(i);
      }
    }
  }
}

// Adds row i of A x diag(w) x B to C (w null: no scaling, each product formed in double precision).
template <class T>
void AddProductRow(const SparseMatrixOf<T>& A, const T* w, const SparseMatrixOf<T>& B, LONG i, SparseMatrixOf<T>& C)
{
  for (LONG j = A.rowStarts.data[i]; j < A.rowStarts.data[i + 1]; ++j)
  {
    LONG k = A.columnIndices.data[j];
    if (k < 0)
      continue;
    T a = A.values.data[j];
    for (LONG l = B.rowStarts.data[k]; l < B.rowStarts.data[k + 1]; ++l)
    {
      LONG c = B.columnIndices.data[l];
      if (c < 0)
        continue;
      if (w)
        C.AddEntry(i, c, w[k] * a * B.values.data[l]);
      else
        C.AddEntry(i, c, (T)((double)a * (double)B.values.data[l]));
    }
  }
}

// Pattern image: magnitudes at or below this are drawn red, as stored zeros.
const double kImageZeroLimit = 1e-19;
const LONG kImageGrey = 128;
const LONG kImageFull = 255;

// Brightness channel of a stored value: bright for the smallest magnitude, dark for the largest.
LONG ImageShade(double magnitude, double logLow, double logHigh)
{
  double l = std::log10(magnitude);
  double t;
  if (logHigh == logLow)
    t = logLow > l ? 0.0 : 1.0;
  else
    t = std::fmin(1.0, std::fmax(0.0, (l - logLow) / (logHigh - logLow)));
  return (LONG)(kImageFull - kImageFull * t);
}

template <class T>
Bool IsSameMatrix(const SparseMatrixOf<T>& a, const SparseMatrixOf<T>& b)
{
  return &a == &b;
}
} // namespace

template <class T>
Bool SparseMatrixOf<T>::Multiply(const SparseMatrixOf& A, const SparseMatrixOf& B, SparseMatrixOf& C)
{
  if (IsSameMatrix(A, C) || IsSameMatrix(B, C) || A.columns != B.GetRowCount())
    return FALSE;
  ContainerArray<LONG> marker;
  if (!MakeMarker(marker, B.columns))
    return FALSE;
  if (!C.Reset(A.GetRowCount(), B.columns))
    return FALSE;
  for (LONG i = 0; i < A.GetRowCount(); ++i)
    CountProductRow(A, B, i, marker, C);
  marker.Free();
  if (!C.FinaliseRows())
    return FALSE;

  for (LONG i = 0; i < A.GetRowCount(); ++i)
    AddProductRow(A, (const T*)nullptr, B, i, C);
  return TRUE;
}

template <class T>
Bool SparseMatrixOf<T>::Transpose(const SparseMatrixOf& A, SparseMatrixOf& R)
{
  if (IsSameMatrix(A, R))
    return FALSE;
  LONG rows = A.GetRowCount();
  if (!R.Reset(A.columns, rows))
    return FALSE;
  for (LONG j = 0; j < (rows > 0 ? A.rowStarts.data[rows] : 0); ++j)
    if (A.columnIndices.data[j] >= 0)
      R.CountSlot(A.columnIndices.data[j]);
  if (!R.FinaliseRows())
    return FALSE;

  ContainerArray<LONG> cursor;
  if (!cursor.Assign(R.rowStarts.data, A.columns))
    return FALSE;
  for (LONG i = 0; i < rows; ++i)
  {
    for (LONG j = A.rowStarts.data[i]; j < A.rowStarts.data[i + 1]; ++j)
    {
      LONG c = A.columnIndices.data[j];
      if (c < 0)
        continue;
      LONG slot = cursor.data[c]++;
      R.columnIndices.data[slot] = i;
      R.values.data[slot] = A.values.data[j];
    }
  }
  return TRUE;
}

template <class T>
Bool SparseMatrixOf<T>::MultiplyScaledTranspose(const SparseMatrixOf& A, const T* w, const SparseMatrixOf& B, T s,
                                                const SparseMatrixOf* R, SparseMatrixOf& C)
{
  if (IsSameMatrix(A, C) || IsSameMatrix(B, C) || (R && IsSameMatrix(*R, C)) || A.columns != B.columns || !w)
    return FALSE;
  LONG rows = A.GetRowCount();
  // A NaN s counts as not 0.
  Bool addR = R && !(s == T(0));
  if (addR && (R->GetRowCount() != rows || R->columns != B.GetRowCount()))
    return FALSE;

  SparseMatrixOf transposedB;
  if (!Transpose(B, transposedB))
    return FALSE;
  ContainerArray<LONG> marker;
  if (!MakeMarker(marker, transposedB.columns))
    return FALSE;
  if (!C.Reset(rows, B.GetRowCount()))
    return FALSE;
  for (LONG i = 0; i < rows; ++i)
  {
    CountProductRow(A, transposedB, i, marker, C);
    if (!addR)
      continue;
    // R's own columns are not marked, so a column repeated in R's row is counted each time.
    for (LONG l = R->rowStarts.data[i]; l < R->rowStarts.data[i + 1]; ++l)
    {
      LONG c = R->columnIndices.data[l];
      if (c >= 0 && marker.data[c] != i)
        C.CountSlot(i);
    }
  }
  marker.Free();
  if (!C.FinaliseRows())
    return FALSE;

  for (LONG i = 0; i < rows; ++i)
  {
    AddProductRow(A, w, transposedB, i, C);
    if (addR)
      for (LONG l = R->rowStarts.data[i]; l < R->rowStarts.data[i + 1]; ++l)
        if (R->columnIndices.data[l] >= 0)
          C.AddEntry(i, R->columnIndices.data[l], s * R->values.data[l]);
  }
  return TRUE;
}

template <class T>
Bool SparseMatrixOf<T>::RenderImage(BaseBitmap* bitmap) const
{
  LONG rows = GetRowCount();
  if (!bitmap || rows <= 0 || columns <= 0 || bitmap->Init(columns, rows, 24) != IMAGERESULT_OK)
    return FALSE;
  bitmap->Clear(kImageGrey, kImageGrey, kImageGrey);
  double high = -1e308, low = 1e308;
  for (LONG slot = 0; slot < rowStarts.data[rows]; ++slot)
  {
    double magnitude = std::fabs((double)values.data[slot]);
    if (columnIndices.data[slot] >= 0 && magnitude > kImageZeroLimit)
    {
      high = std::fmax(high, magnitude);
      low = std::fmin(low, magnitude);
    }
  }
  double logHigh = std::log10(high), logLow = std::log10(low);
  for (LONG y = 0; y < rows; ++y)
    for (LONG slot = rowStarts.data[y]; slot < rowStarts.data[y + 1]; ++slot)
    {
      // A free slot has no column and no pixel.
      LONG x = columnIndices.data[slot];
      if (x < 0)
        continue;
      double value = (double)values.data[slot];
      double magnitude = std::fabs(value);
      if (magnitude <= kImageZeroLimit)
        bitmap->SetPixel(x, y, kImageFull, 0, 0);
      else if (value > 0.0)
        bitmap->SetPixel(x, y, 0, ImageShade(magnitude, logLow, logHigh), 0);
      else
        bitmap->SetPixel(x, y, 0, 0, ImageShade(magnitude, logLow, logHigh));
    }
  return TRUE;
}

template <class T>
Bool SparseMatrixOf<T>::SaveImage(const Filename& name) const
{
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!bitmap)
    return FALSE;
  Filename file = name;
  file.SetSuffix("tga");
  Bool saved = RenderImage(bitmap) && bitmap->Save(file, FILTER_TGA, nullptr, 0) == IMAGERESULT_OK;
  BaseBitmap::Free(bitmap);
  return saved;
}

template class SparseMatrixOf<Real>;
template class SparseMatrixOf<SReal>;
