// Matrix inverses: of axes of any scale a Real holds, and for matrices without one, their rank and pseudo-inverse
// from a singular value decomposition.
#include <Eigen/SVD>

#include <cmath>

#include "ge_math.h"

namespace
{
// Axes whose largest components lie within these bounds are inverted by the plain formula: none of its products
// overflows, and one underflows only where the matrix is nearly singular anyway.
const Real kPlainInverseLargest = 0x1p320;
const Real kPlainInverseSmallest = 0x1p-320;

// A singular value decomposition is needed only when this fast test cannot tell that m is invertible: |det| is at
// most the product of the axis lengths, and far above the rank tolerance of the longest axis cubed means every
// singular value is far from collapsed.
const Real kClearlyInvertibleDeterminant = 1e-9;

Real LargestComponent(const Vector& v)
{
  return FMax(Abs(v.x), FMax(Abs(v.y), Abs(v.z)));
}

Bool WithinPlainInverseRange(const Vector& axis)
{
  const Real largest = LargestComponent(axis);
  return largest >= kPlainInverseSmallest && largest <= kPlainInverseLargest;
}

Bool Finite(const Vector& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector TimesPowerOfTwo(const Vector& v, int exponent)
{
  return Vector(std::ldexp(v.x, exponent), std::ldexp(v.y, exponent), std::ldexp(v.z, exponent));
}

// The exponent that brings the largest component of axis into [0.5, 1); FALSE for a zero or non-finite axis.
Bool AxisExponent(const Vector& axis, int* exponent)
{
  const Real largest = LargestComponent(axis);
  if (!Finite(axis) || largest == 0.0)
    return FALSE;
  std::frexp(largest, exponent);
  return TRUE;
}

// The rows of the inverse of the axes a1..a3 through their determinant, each row scaled by 2^-exponents[i].
Bool InverseRows(const Vector& a1, const Vector& a2, const Vector& a3, const int exponents[3], Vector rows[3])
{
  const Real det = a1 * (a2 % a3);
  if (det == 0.0 || !std::isfinite(det))
    return FALSE;
  rows[0] = TimesPowerOfTwo((a2 % a3) / det, -exponents[0]);
  rows[1] = TimesPowerOfTwo((a3 % a1) / det, -exponents[1]);
  rows[2] = TimesPowerOfTwo((a1 % a2) / det, -exponents[2]);
  return Finite(rows[0]) && Finite(rows[1]) && Finite(rows[2]);
}

// The same rows for axes of any scale: m = m' diag(2^e), so the rows of m's inverse are those of m' over 2^e.
Bool InverseRowsOfScaledAxes(const Matrix& m, Vector rows[3])
{
  int exponents[3];
  if (!AxisExponent(m.v1, &exponents[0]) || !AxisExponent(m.v2, &exponents[1]) || !AxisExponent(m.v3, &exponents[2]))
    return FALSE;
  return InverseRows(TimesPowerOfTwo(m.v1, -exponents[0]), TimesPowerOfTwo(m.v2, -exponents[1]),
                     TimesPowerOfTwo(m.v3, -exponents[2]), exponents, rows);
}

Eigen::Matrix3d Axes(const Matrix& m)
{
  Eigen::Matrix3d a;
  a << m.v1.x, m.v2.x, m.v3.x, m.v1.y, m.v2.y, m.v3.y, m.v1.z, m.v2.z, m.v3.z;
  return a;
}

// The test is taken on m scaled by a power of two that brings its largest component near 1, which changes no
// digit of it but keeps the determinant and the cube from overflowing or underflowing.
Bool ClearlyInvertible(const Matrix& m)
{
  int exponent = 0;
  std::frexp(FMax(LargestComponent(m.v1), FMax(LargestComponent(m.v2), LargestComponent(m.v3))), &exponent);
  const Matrix scaled(Vector(), TimesPowerOfTwo(m.v1, -exponent), TimesPowerOfTwo(m.v2, -exponent),
                      TimesPowerOfTwo(m.v3, -exponent));
  Real det = Determinant(scaled);
  Real longest = FMax(Len(scaled.v1), FMax(Len(scaled.v2), Len(scaled.v3)));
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

Bool InvertMatrix(const Matrix& m, Matrix* inverse)
{
  const int unscaled[3] = {0, 0, 0};
  Vector r[3];
  const Bool plain = WithinPlainInverseRange(m.v1) && WithinPlainInverseRange(m.v2) && WithinPlainInverseRange(m.v3);
  if (!(plain ? InverseRows(m.v1, m.v2, m.v3, unscaled, r) : InverseRowsOfScaledAxes(m, r)))
    return FALSE;
  // Rows of the inverse axes are r[0..2]; transpose them into columns.
  Matrix inv(Vector(), Vector(r[0].x, r[1].x, r[2].x), Vector(r[0].y, r[1].y, r[2].y), Vector(r[0].z, r[1].z, r[2].z));
  inv.off = -(m.off ^ inv);
  *inverse = inv;
  return TRUE;
}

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
  // An inverse too large for a Real is left to the pseudo-inverse, which keeps what it can.
  if (rank_ < 3 || !InvertMatrix(m, &inverse_))
    inverse_ = PseudoInverse(m);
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
