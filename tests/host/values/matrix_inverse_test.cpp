// Matrix inverses: !m at scales whose determinant a Real cannot hold, matrices without an inverse (rank, the
// pseudo-inverse checked against the four conditions that define it) and world positions into an object's space
// keeping the coordinates along collapsed axes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "api.h"

namespace
{
Matrix AxesOf(const Matrix& m)
{
  return Matrix(Vector(), m.v1, m.v2, m.v3);
}

// Sizes by the largest component, which neither overflows nor underflows at the scales tested.
Real Size(const Vector& v)
{
  return FMax(Abs(v.x), FMax(Abs(v.y), Abs(v.z)));
}

Real Size(const Matrix& m)
{
  return FMax(FMax(Size(m.off), Size(m.v1)), FMax(Size(m.v2), Size(m.v3)));
}

Real Distance(const Matrix& a, const Matrix& b)
{
  return FMax(FMax(Size(a.off - b.off), Size(a.v1 - b.v1)), FMax(Size(a.v2 - b.v2), Size(a.v3 - b.v3)));
}

Matrix Transposed(const Matrix& m)
{
  return Matrix(Vector(), Vector(m.v1.x, m.v2.x, m.v3.x), Vector(m.v1.y, m.v2.y, m.v3.y),
                Vector(m.v1.z, m.v2.z, m.v3.z));
}

// A turn about an oblique axis, so that a collapsed axis does not lie along a coordinate axis.
Matrix Turned()
{
  Real c = std::cos(0.7), s = std::sin(0.7);
  Matrix about_z(Vector(), Vector(c, s, 0), Vector(-s, c, 0), Vector(0, 0, 1));
  Matrix about_x(Vector(), Vector(1, 0, 0), Vector(0, c, s), Vector(0, -s, c));
  return about_x * about_z;
}

struct Case
{
  const char* name;
  Matrix m;
  LONG rank;
  Vector collapsed; // a local direction m sends to zero (zero for an invertible m)
};

std::vector<Case> Cases()
{
  Matrix flatTurned = Turned() * Matrix(Vector(5, -2, 1), Vector(3, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0.5));
  // The third axis a sum of the others, as rounded: its determinant is a rounding error, not 0.
  Vector a(0.3, 1.7, -0.9), b(1.1, -0.4, 2.3);
  Matrix dependent(Vector(1, 1, 1), a, b, a * 0.37 + b * 1.91);
  return {
    {"invertible", Matrix(Vector(4, 5, 6), Vector(2, 0.5, 0), Vector(0, 1, 0.3), Vector(0.1, 0, 3)), 3, Vector()},
    {"y axis zero", Matrix(Vector(100, 0, 0), Vector(2, 0, 0), Vector(0, 0, 0), Vector(0, 0, 1)), 2, Vector(0, 1, 0)},
    {"y axis zero, turned", flatTurned, 2, Vector(0, 1, 0)},
    {"two axes along one line", Matrix(Vector(1, 2, 3), Vector(1, 1, 0), Vector(2, 2, 0), Vector(0, 0, 0)), 1,
     Vector(2, -1, 0)},
    {"third axis from the others", dependent, 2, !Vector(0.37, 1.91, -1)},
    {"zero", Matrix(Vector(100, 0, 0), Vector(), Vector(), Vector()), 0, Vector(1, 0, 0)},
    {"tiny but whole", Matrix(Vector(), Vector(1e-120, 0, 0), Vector(0, 1e-120, 0), Vector(0, 0, 1e-120)), 3, Vector()},
    {"1e-300, turned",
     Turned() * Matrix(Vector(1, 2, 3), Vector(1e-300, 0, 0), Vector(0, 1e-300, 0), Vector(0, 0, 1e-300)), 3, Vector()},
    {"1e150, turned", Turned() * Matrix(Vector(1, 2, 3), Vector(1e150, 0, 0), Vector(0, 1e150, 0), Vector(0, 0, 1e150)),
     3, Vector()},
    {"1e150, y axis zero", Matrix(Vector(1, 2, 3), Vector(1e150, 0, 0), Vector(), Vector(0, 0, 1e150)), 2,
     Vector(0, 1, 0)},
  };
}
} // namespace

TEST(MatrixInverse, RankAndThePseudoInverseConditions)
{
  for (const Case& c : Cases())
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MatrixRank(c.m), c.rank);
    WorldToLocal toLocal(c.m);
    EXPECT_EQ(toLocal.Rank(), c.rank);
    EXPECT_EQ(toLocal.CanHold(), c.rank > 0);
    const Matrix a = AxesOf(c.m), p = AxesOf(toLocal.Inverse());
    const Real scale = Size(a);
    const Real tolerance = 1e-12 * (scale > 0.0 ? scale : 1.0);
    // The four conditions that make p the pseudo-inverse of a.
    EXPECT_LT(Distance(a * p * a, a), tolerance);
    EXPECT_LT(Distance(p * a * p, p), 1e-12 * (Size(p) + 1.0));
    EXPECT_LT(Distance(a * p, Transposed(a * p)), 1e-12);
    EXPECT_LT(Distance(p * a, Transposed(p * a)), 1e-12);
    // The offset: a world point the matrix reaches goes back to a local point that reaches it.
    Vector local(3, -4, 7);
    Vector world = c.m * local;
    EXPECT_LT(Size(c.m * (toLocal * world) - world), 1e-9 * (Size(world) + 1.0));
  }
}

TEST(MatrixInverse, AnInvertibleMatrixUsesTheUsualInverse)
{
  Matrix m(Vector(4, 5, 6), Vector(2, 0.5, 0), Vector(0, 1, 0.3), Vector(0.1, 0, 3));
  EXPECT_TRUE(WorldToLocal(m).Inverse() == !m);
  Vector local(1, 2, 3), world(7, -8, 9);
  EXPECT_TRUE(WorldToLocal(m).Keeping(local, world) == !m * world);
  Matrix child(Vector(1, 1, 1), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1));
  EXPECT_TRUE(WorldToLocal(m).Keeping(child, m * child) == !m * (m * child));
}

// A local position moved towards a world position changes only along the axes the matrix keeps: its coordinate
// along a collapsed direction stays, and where the world position can be held it is reached.
TEST(MatrixInverse, KeepingHoldsTheCollapsedCoordinates)
{
  for (const Case& c : Cases())
  {
    if (c.rank == 3)
      continue;
    SCOPED_TRACE(c.name);
    WorldToLocal toLocal(c.m);
    const Vector local(25, 50, -3);
    const Vector reachable = c.m * Vector(-6, 11, 2);
    const Vector moved = toLocal.Keeping(local, reachable);
    EXPECT_NEAR((moved - local) * c.collapsed, 0.0, 1e-9) << "the collapsed coordinate stays";
    if (c.rank > 0)
    {
      EXPECT_LT(Size(c.m * moved - reachable), 1e-9 * (Size(reachable) + 1.0));
    }
    else
    {
      EXPECT_TRUE(moved == local) << "a matrix that keeps no axis moves nothing";
    }
    // A local matrix: its global one becomes the world one where that can be held.
    Matrix child(Vector(1, 2, 3), Vector(1, 0, 0), Vector(0, 2, 0), Vector(0.5, 0, 1));
    Matrix world = c.m * Matrix(Vector(-1, 4, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 3));
    Matrix kept = toLocal.Keeping(child, world);
    if (c.rank > 0)
    {
      EXPECT_LT(Distance(c.m * kept, world), 1e-9 * (Size(world) + 1.0));
    }
    EXPECT_NEAR((kept.off - child.off) * c.collapsed, 0.0, 1e-9);
    EXPECT_NEAR((kept.v1 - child.v1) * c.collapsed, 0.0, 1e-9);
  }
}

namespace
{
// An offset, a turn and a scale per axis: m = T R S, whose inverse is S^-1 R^T T^-1, written out without a
// determinant.
struct ScaledCase
{
  const char* name;
  Vector scale;
};

Matrix TurnedAndScaled(const Vector& scale)
{
  return Turned() * Matrix(Vector(4, -5, 6), Vector(scale.x, 0, 0), Vector(0, scale.y, 0), Vector(0, 0, scale.z));
}

Matrix InverseOfTurnedAndScaled(const Vector& scale)
{
  const Matrix r = AxesOf(Turned() * Matrix(Vector(4, -5, 6), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  const Matrix rt = Transposed(r);
  const Matrix unscale(Vector(), Vector(1.0 / scale.x, 0, 0), Vector(0, 1.0 / scale.y, 0), Vector(0, 0, 1.0 / scale.z));
  const Matrix axes = unscale * rt;
  const Vector off = Turned() * Vector(4, -5, 6);
  return Matrix(-(off ^ axes), axes.v1, axes.v2, axes.v3);
}

// Each component within a relative 1e-12 of the largest component of its row of the inverse.
void ExpectSameRows(const Matrix& got, const Matrix& want)
{
  const Matrix gt = Transposed(got), wt = Transposed(want);
  const Vector gotRows[3] = {gt.v1, gt.v2, gt.v3}, wantRows[3] = {wt.v1, wt.v2, wt.v3};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_LE(Size(gotRows[i] - wantRows[i]), 1e-12 * Size(wantRows[i])) << "row " << i;
  }
  EXPECT_LE(Size(got.off - want.off), 1e-12 * Size(want.off));
}
} // namespace

TEST(MatrixInverse, TheInverseAtScalesWhoseDeterminantOverflowsOrUnderflows)
{
  const ScaledCase cases[] = {
    {"ordinary", Vector(2, 0.5, 3)},
    {"1e150 (determinant 1e450)", Vector(1e150, 1e150, 1e150)},
    {"1e-300 (determinant 1e-900)", Vector(1e-300, 1e-300, 1e-300)},
    {"1e200, 1, 1e-200 (determinant 1)", Vector(1e200, 1, 1e-200)},
    {"two axes 1e-200, one 1e300 (their cross product underflows)", Vector(1e-200, 1e-200, 1e300)},
    {"two axes 1e200, one 1e-300 (their cross product overflows)", Vector(1e200, 1e200, 1e-300)},
    {"1e300 and 1e-300", Vector(1e300, 1e-300, 1)},
  };
  for (const ScaledCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Matrix m = TurnedAndScaled(c.scale);
    Matrix inverse;
    ASSERT_TRUE(InvertMatrix(m, &inverse));
    ExpectSameRows(inverse, InverseOfTurnedAndScaled(c.scale));
    ExpectSameRows(!m, inverse);
    if (c.scale.x == c.scale.y && c.scale.y == c.scale.z)
    {
      ExpectSameRows(WorldToLocal(m).Inverse(), inverse);
    }
  }
}

TEST(MatrixInverse, NoInverseGivesTheIdentity)
{
  const Real inf = std::numeric_limits<Real>::infinity();
  const struct
  {
    const char* name;
    Matrix m;
  } cases[] = {
    {"an axis zero", Matrix(Vector(1, 2, 3), Vector(1e150, 0, 0), Vector(), Vector(0, 0, 1))},
    {"dependent huge axes", Matrix(Vector(), Vector(1e200, 1e200, 0), Vector(2e200, 2e200, 0), Vector(0, 0, 1e200))},
    {"an inverse beyond a Real (axes 1e-310)",
     Matrix(Vector(), Vector(1e-310, 0, 0), Vector(0, 1e-310, 0), Vector(0, 0, 1e-310))},
    {"an infinite axis", Matrix(Vector(), Vector(inf, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1))},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Matrix untouched(Vector(9, 9, 9), Vector(), Vector(), Vector());
    EXPECT_FALSE(InvertMatrix(c.m, &untouched));
    EXPECT_TRUE(untouched == Matrix(Vector(9, 9, 9), Vector(), Vector(), Vector()));
    EXPECT_TRUE((!c.m) == Matrix());
  }
}

// Matrices of everyday scale keep the inverse they had: the adjugate over the determinant, to the last bit.
TEST(MatrixInverse, AnOrdinaryMatrixKeepsItsInverseBitForBit)
{
  const Matrix m = TurnedAndScaled(Vector(2, 0.5, 3));
  const Real det = m.v1 * (m.v2 % m.v3);
  const Vector r1 = (m.v2 % m.v3) / det, r2 = (m.v3 % m.v1) / det, r3 = (m.v1 % m.v2) / det;
  Matrix adjugate(Vector(), Vector(r1.x, r2.x, r3.x), Vector(r1.y, r2.y, r3.y), Vector(r1.z, r2.z, r3.z));
  adjugate.off = -(m.off ^ adjugate);
  EXPECT_TRUE((!m) == adjugate);
}
