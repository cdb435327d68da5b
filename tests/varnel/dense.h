// Dense oracles for the sparse tests: plain row-major matrices, products and Gaussian elimination.
#pragma once
#include <cmath>
#include <random>
#include <vector>

#include "sparseMatrix.h"

namespace densetest
{
struct Dense
{
  int rows = 0;
  int columns = 0;
  std::vector<double> a;
  Dense(int r, int c) : rows(r), columns(c), a((size_t)r * c, 0.0) {}
  double& at(int r, int c) { return a[(size_t)r * columns + c]; }
  double at(int r, int c) const { return a[(size_t)r * columns + c]; }
};

inline Dense Multiply(const Dense& x, const Dense& y)
{
  Dense z(x.rows, y.columns);
  for (int i = 0; i < x.rows; ++i)
    for (int k = 0; k < x.columns; ++k)
      for (int j = 0; j < y.columns; ++j)
        z.at(i, j) += x.at(i, k) * y.at(k, j);
  return z;
}

inline Dense Transposed(const Dense& x)
{
  Dense t(x.columns, x.rows);
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < x.columns; ++j)
      t.at(j, i) = x.at(i, j);
  return t;
}

// A random matrix with about density of its entries non-zero, values in [-2, 2].
inline Dense RandomDense(int rows, int columns, double density, std::mt19937& rng)
{
  std::uniform_real_distribution<double> pick(0.0, 1.0), value(-2.0, 2.0);
  Dense d(rows, columns);
  for (double& v : d.a)
    if (pick(rng) < density)
      v = value(rng);
  return d;
}

// Fills a sparse matrix with the non-zeros of a dense one, rows exactly full, columns in the order given.
template <class T>
bool FromDense(const Dense& d, SparseMatrixOf<T>& m, bool reverseColumns = false)
{
  if (!m.Reset(d.rows, d.columns))
    return false;
  for (int i = 0; i < d.rows; ++i)
    for (int j = 0; j < d.columns; ++j)
      if (d.at(i, j) != 0.0)
        m.CountSlot(i);
  if (!m.FinaliseRows())
    return false;
  for (int i = 0; i < d.rows; ++i)
    for (int jj = 0; jj < d.columns; ++jj)
    {
      int j = reverseColumns ? d.columns - 1 - jj : jj;
      if (d.at(i, j) != 0.0)
        m.AddEntry(i, j, (T)d.at(i, j));
    }
  return true;
}

template <class T>
Dense ToDense(const SparseMatrixOf<T>& m)
{
  Dense d(m.GetRowCount(), m.columns);
  for (int i = 0; i < m.GetRowCount(); ++i)
    for (int s = m.rowStarts.data[i]; s < m.rowStarts.data[i + 1]; ++s)
      if (m.columnIndices.data[s] >= 0)
        d.at(i, m.columnIndices.data[s]) += m.values.data[s];
  return d;
}

inline double LargestDifference(const Dense& x, const Dense& y)
{
  double largest = 0.0;
  for (size_t i = 0; i < x.a.size(); ++i)
    largest = std::fmax(largest, std::fabs(x.a[i] - y.a[i]));
  return largest;
}

// A 2 x 2 matrix whose row 0 has three slots but two entries (columns 1, 0): one free slot is left.
inline bool MatrixWithFreeSlotInRow0(SparseMatrix& m, double a01, double a00, double a10, double a11)
{
  if (!m.Reset(2, 2))
    return false;
  for (int k = 0; k < 3; ++k)
    m.CountSlot(0);
  m.CountSlot(1);
  if (!m.FinaliseRows())
    return false;
  m.AddEntry(0, 1, a01);
  if (a00 != 0.0)
    m.AddEntry(0, 0, a00);
  if (a10 != 0.0)
    m.AddEntry(1, 0, a10);
  if (a11 != 0.0)
    m.AddEntry(1, 1, a11);
  return true;
}

// Gaussian elimination with partial pivoting; false for a (numerically) singular matrix.
inline bool SolveDense(Dense m, std::vector<double> b, std::vector<double>& x)
{
  int n = m.rows;
  for (int col = 0; col < n; ++col)
  {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(m.at(r, col)) > std::fabs(m.at(pivot, col)))
        pivot = r;
    if (std::fabs(m.at(pivot, col)) < 1e-300)
      return false;
    for (int c = 0; c < n; ++c)
      std::swap(m.at(col, c), m.at(pivot, c));
    std::swap(b[col], b[pivot]);
    for (int r = col + 1; r < n; ++r)
    {
      double f = m.at(r, col) / m.at(col, col);
      for (int c = col; c < n; ++c)
        m.at(r, c) -= f * m.at(col, c);
      b[r] -= f * b[col];
    }
  }
  x.assign(n, 0.0);
  for (int r = n - 1; r >= 0; --r)
  {
    double s = b[r];
    for (int c = r + 1; c < n; ++c)
      s -= m.at(r, c) * x[c];
    x[r] = s / m.at(r, r);
  }
  return true;
}
} // namespace densetest
