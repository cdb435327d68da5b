// SparseMatrix: compressed-row sparse matrix laid out in two passes (count per row, then fill).
// Rows own the slots rowStarts[r] .. rowStarts[r + 1] - 1; a slot with column -1 is free.
// After FinaliseRows one spare free slot follows the last row and belongs to no row.
// Layout, reset, finalisation, insertion and sorting are inline; products, transpose and the
// pattern image live in mydirectsolverwrapper.cpp (instantiated for double and single precision).
#pragma once
#include "dynamicArray.h"
#include "ge_types.h"

class BaseBitmap;
class Filename;

template <class T>
class SparseMatrixOf
{
public:
  LONG columns;
  DynamicArray<T> values;
  DynamicArray<LONG> columnIndices;
  DynamicArray<LONG> rowStarts;

  SparseMatrixOf() : columns(0) {}
  SparseMatrixOf(const SparseMatrixOf&) = delete;
  SparseMatrixOf& operator=(const SparseMatrixOf&) = delete;

  LONG GetRowCount() const { return rowStarts.count > 0 ? rowStarts.count - 1 : 0; }

  // Discards every entry and makes rows + 1 zero row counts.
  Bool Reset(LONG rows, LONG newColumns)
  {
    values.Free();
    columnIndices.Free();
    rowStarts.Free();
    columns = 0;
    if (rows < 0 || rows >= MAXLONGl || newColumns < 0)
      return FALSE;
    columns = newColumns;
    return rowStarts.SetCount(rows + 1, 0, TRUE);
  }

  // First pass: one more slot for row, and the slots counted so far.
  void CountSlot(LONG row) { ++rowStarts.data[row + 1]; }
  LONG GetCountedSlots(LONG row) const { return rowStarts.data[row + 1]; }
  LONG GetSlotCount(LONG row) const { return rowStarts.data[row + 1] - rowStarts.data[row]; }

  // Turns the counts into offsets and makes every slot (and the spare one) free.
  Bool FinaliseRows()
  {
    if (rowStarts.count < 1)
      return FALSE;
    VLONG sum = rowStarts.data[0];
    for (LONG i = 1; i < rowStarts.count; ++i)
    {
      sum += rowStarts.data[i];
      if (sum >= MAXLONGl || rowStarts.data[i] < 0)
        return FALSE;
      rowStarts.data[i] = (LONG)sum;
    }
    LONG total = rowStarts.data[GetRowCount()] + 1;
    if (columnIndices.count != total || !columnIndices.OwnsBuffer())
    {
      if (!columnIndices.SetCount(total, -1, TRUE))
        return FALSE;
    }
    if (values.count != total || !values.OwnsBuffer())
    {
      if (!values.SetCount(total, T(0), TRUE))
        return FALSE;
    }
    columnIndices.Fill(0, total - 1, -1);
    values.Fill(0, total - 1, T(0));
    return TRUE;
  }

  // An existing entry of the column accumulates; else the row's first free slot takes it. An entry
  // that finds no slot, or lies outside the matrix, is dropped.
  void AddEntry(LONG row, LONG column, T value)
  {
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= columns)
      return;
    LONG end = rowStarts.data[row + 1];
    for (LONG slot = rowStarts.data[row]; slot < end; ++slot)
    {
      LONG c = columnIndices.data[slot];
      if (c == column)
      {
        values.data[slot] += value;
        return;
      }
      if (c < 0)
      {
        columnIndices.data[slot] = column;
        values.data[slot] = value;
        return;
      }
    }
  }

  // Insertion sort of the slots first..last (both included) by column; stable, free slots first.
  void SortRow(LONG first, LONG last)
  {
    LONG* cols = columnIndices.data;
    T* vals = values.data;
    for (LONG i = first + 1; i <= last; ++i)
    {
      LONG c = cols[i];
      T v = vals[i];
      LONG j = i - 1;
      while (j >= first && cols[j] > c)
      {
        cols[j + 1] = cols[j];
        vals[j + 1] = vals[j];
        --j;
      }
      cols[j + 1] = c;
      vals[j + 1] = v;
    }
  }

  void SortAllRows()
  {
    for (LONG r = 0; r < GetRowCount(); ++r)
      if (GetSlotCount(r) > 0)
        SortRow(rowStarts.data[r], rowStarts.data[r + 1] - 1);
  }

  void Free()
  {
    values.Free();
    columnIndices.Free();
    rowStarts.Free();
    columns = 0;
  }

  // C = A x B. C must be another matrix than A and B.
  static Bool Multiply(const SparseMatrixOf& A, const SparseMatrixOf& B, SparseMatrixOf& C);
  // R = transpose of A; its rows come out exactly full and sorted by column.
  static Bool Transpose(const SparseMatrixOf& A, SparseMatrixOf& R);
  // C = A x diag(w) x transpose(B) + s x R; w has one entry per column of A; R may be null.
  static Bool MultiplyScaledTranspose(const SparseMatrixOf& A, const T* w, const SparseMatrixOf& B, T s,
                                      const SparseMatrixOf* R, SparseMatrixOf& C);

  // Draws the pattern: grey background, red for |v| <= 1e-19, green (positive) or blue (negative)
  // darker with larger magnitude on a log scale.
  // Free slots draw nothing. FALSE for an empty matrix or when the bitmap cannot be sized.
  Bool RenderImage(BaseBitmap* bitmap) const;
  // Renders into a new bitmap and saves it as TGA under the caller's name with the suffix "tga".
  Bool SaveImage(const Filename& name) const;
};

typedef SparseMatrixOf<Real> SparseMatrix;
typedef SparseMatrixOf<SReal> SparseMatrixSingle;
