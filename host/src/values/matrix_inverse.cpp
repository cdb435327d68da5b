// Matrices without an inverse: their rank and pseudo-inverse from a singular value decomposition.
#include <Eigen/SVD>

#include "ge_math.h"

namespace
{
// A singular value decomposition is needed only when this fast test cannot tell that m is invertible: |det| is at
// most the product of the axis lengths, and far above the rank tolerance of the longest axis cubed means every
// singular value is far from collapsed.
const Real kClearlyInvertibleDeterminant = 1e-9;

Eigen::Matrix3d Axes(const Matrix& m)
{
  Eigen::Matrix3d a;
  a << m.v1.x, m.v2.x, m.v3.x, m.v1.y, m.v2.y, m.v3.y, m.v1.z, m.v2.z, m.v3.z;
  return a;
}

Bool ClearlyInvertible(const Matrix& m)
{
  Real det = Determinant(m);
  Real longest = FMax(Len(m.v1), FMax(Len(m.v2), Len(m.v3)));
  return std::isfinite(det) && std::fabs(det) > kClearlyInvertibleDeterminant * longest * longest * longest;
}

struct Decomposition
{
  Eigen::JacobiSVD<Eigen::Matrix3d> svd;
  LONG rank;
};

Decomposition Decompose(const Matrix& m)
{
  Decomposition d{Eigen::JacobiSVD<Eigen::Matrix3d>(Axes(m), Eigen::ComputeFullU | Eigen::ComputeFullV), 0};
  const Eigen::Vector3d& s = d.svd.singularValues();
  for (int i = 0; i < 3; ++i)
    if (s(i) > kMatrixRankTolerance * s(0))
      ++d.rank;
  return d;
}
} // namespace

LONG MatrixRank(const Matrix& m)
{
  if (ClearlyInvertible(m))
    return 3;
  return Decompose(m).rank;
}

Matrix PseudoInverse(const Matrix& m)
{
  Decomposition d = Decompose(m);
  Eigen::Vector3d inverted = Eigen::Vector3d::Zero();
  for (int i = 0; i < d.rank; ++i)
    inverted(i) = 1.0 / d.svd.singularValues()(i);
  Eigen::Matrix3d p = d.svd.matrixV() * inverted.asDiagonal() * d.svd.matrixU().transpose();
  Matrix inverse(Vector(), Vector(p(0, 0), p(1, 0), p(2, 0)), Vector(p(0, 1), p(1, 1), p(2, 1)),
                 Vector(p(0, 2), p(1, 2), p(2, 2)));
  inverse.off = -(m.off ^ inverse);
  return inverse;
}

WorldToLocal::WorldToLocal(const Matrix& m) : m_(m), rank_(MatrixRank(m))
{
  // Axes so short that their determinant underflows still have an inverse, which !m would miss.
  inverse_ = rank_ == 3 && Determinant(m) != 0.0 ? !m : PseudoInverse(m);
}

Vector WorldToLocal::Keeping(const Vector& local, const Vector& world) const
{
  if (rank_ == 3)
    return inverse_ * world;
  return local + ((world - m_ * local) ^ inverse_);
}

Matrix WorldToLocal::Keeping(const Matrix& local, const Matrix& world) const
{
  if (rank_ == 3)
    return inverse_ * world;
  const Matrix axes(Vector(), m_.v1, m_.v2, m_.v3);
  auto keepAxis = [&](const Vector& localAxis, const Vector& worldAxis) {
    return localAxis + ((worldAxis - (localAxis ^ axes)) ^ inverse_);
  };
  return Matrix(Keeping(local.off, world.off), keepAxis(local.v1, world.v1), keepAxis(local.v2, world.v2),
                keepAxis(local.v3, world.v3));
}
