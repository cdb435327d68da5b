// The Eigen side of the smoothing benchmarks: the plug-in's system matrix as an Eigen matrix, made symmetric by
// row scales, factorised once by SimplicialLDLT (AMD ordering) and solved for the three coordinates.
#pragma once
#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <cmath>
#include <queue>
#include <vector>

#include "sparseMatrix.h"

namespace eigenref
{
typedef Eigen::SparseMatrix<double, Eigen::ColMajor, int> EigenMatrix;

inline EigenMatrix ToEigen(const SparseMatrix& A)
{
  std::vector<Eigen::Triplet<double>> entries;
  for (LONG r = 0; r < A.GetRowCount(); ++r)
    for (LONG k = A.rowStarts.data[r]; k < A.rowStarts.data[r + 1]; ++k)
      entries.emplace_back(r, A.columnIndices.data[k], A.values.data[k]);
  EigenMatrix m(A.GetRowCount(), A.columns);
  m.setFromTriplets(entries.begin(), entries.end());
  m.makeCompressed();
  return m;
}

// Row scales s with diag(s) A symmetric: A = I + S_i D_i^-1 K (K symmetric) gives s_j / s_i = A_ij / A_ji,
// carried along the matrix's pattern from each component's first row.
inline std::vector<double> SymmetrisingScales(const EigenMatrix& A)
{
  EigenMatrix At = A.transpose();
  int n = (int)A.rows();
  std::vector<double> scale(n, 0.0);
  for (int root = 0; root < n; ++root)
  {
    if (scale[root] != 0.0)
      continue;
    scale[root] = 1.0;
    std::queue<int> open;
    open.push(root);
    while (!open.empty())
    {
      int i = open.front();
      open.pop();
      // Column i of At is row i of A: entries A_ij; column i of A holds A_ji.
      for (EigenMatrix::InnerIterator ij(At, i); ij; ++ij)
      {
        int j = (int)ij.row();
        if (j == i || scale[j] != 0.0)
          continue;
        double aji = A.coeff(j, i);
        if (std::fabs(ij.value()) < 1e-300 || std::fabs(aji) < 1e-300)
          continue;
        scale[j] = scale[i] * ij.value() / aji;
        open.push(j);
      }
    }
  }
  return scale;
}

// Solves a x_k = b_k for the three right-hand sides with one factorisation of the symmetrised matrix.
inline bool SolveThree(const EigenMatrix& a, const Real* const b[3], Eigen::VectorXd solutions[3])
{
  std::vector<double> scale = SymmetrisingScales(a);
  Eigen::Map<const Eigen::VectorXd> scales(scale.data(), (Eigen::Index)scale.size());
  EigenMatrix symmetric = scales.asDiagonal() * a;
  Eigen::SimplicialLDLT<EigenMatrix, Eigen::Lower, Eigen::AMDOrdering<int>> ldlt;
  ldlt.compute(symmetric);
  if (ldlt.info() != Eigen::Success)
    return false;
  for (int k = 0; k < 3; ++k)
    solutions[k] = ldlt.solve(Eigen::Map<const Eigen::VectorXd>(b[k], a.rows()).cwiseProduct(scales));
  return true;
}
} // namespace eigenref
