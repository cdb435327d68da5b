// Geometry helpers against independent oracles: rays and circles, lines, affine inverses, triangles, distances.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometryhelpers.h"
#include "geometryinlines.h"

// Short alias for the static helpers under test.
typedef GeometryHelpers GH;

namespace
{
// The value the helpers write into their outputs when there is no result, as the miss cases below
// expect.
const Real kNone = 1e308;

Vector RandomVector(std::mt19937& g, Real scale)
{
  // Each coordinate is drawn uniformly from [-scale, scale].
  std::uniform_real_distribution<Real> u(-scale, scale);
  return Vector(u(g), u(g), u(g));
}

// Solves o + t d = A + b1 (B - A) + b2 (C - A) by Cramer's rule: the oracle for the triangle tests.
bool SolveRayTriangle(const Vector& o, const Vector& d, const Vector* tri, Real& t, Real& b1, Real& b2)
{
  // The triangle's edges from corner 0, and the ray origin relative to corner 0.
  Vector e1 = tri[1] - tri[0], e2 = tri[2] - tri[0], rhs = o - tri[0];
  // Rearranged from the equation above as -t d + b1 e1 + b2 e2 = o - A, which gives a 3 x 3 linear
  // system.
  Matrix m(Vector(), -d, e1, e2); // columns: -d, e1, e2 times (t, b1, b2) = rhs
  Real det = Determinant3x3(m);
  // A near-zero determinant means the ray runs nearly parallel to the plane or the triangle is
  // degenerate. The caller skips such draws.
  if (std::fabs(det) < 1e-12)
    return false;
  // Cramer's rule: each unknown is the determinant with its own column replaced by rhs, divided by
  // det.
  t = Determinant3x3(Matrix(Vector(), rhs, e1, e2)) / det;
  b1 = Determinant3x3(Matrix(Vector(), -d, rhs, e2)) / det;
  b2 = Determinant3x3(Matrix(Vector(), -d, e1, rhs)) / det;
  return true;
}
} // namespace

TEST(GeometryHelpers, RayCircleCases)
{
  struct Case
  {
    Vector2D o, d, c;
    Real r;
    Bool hit;
    Real nearT, farT;
  };
  // From (-5,0) along (1,0) the unit circle is met at x = -1 and x = 1, so t = 4 and t = 6.
  // Doubling d halves both, to 2 and 3. From the centre with radius 2 the entry point lies behind
  // at t = -2, so both outputs hold the exit t = 2. A tangent ray counts as a miss.
  const Case cases[] = {
    {{-5, 0}, {1, 0}, {0, 0}, 1, TRUE, 4, 6},          // in front
    {{-5, 0}, {2, 0}, {0, 0}, 1, TRUE, 2, 3},          // longer direction: parameters scale
    {{0, 0}, {1, 0}, {0, 0}, 2, TRUE, 2, 2},           // from inside: both the exit
    {{5, 0}, {1, 0}, {0, 0}, 1, FALSE, kNone, kNone},  // pointing away
    {{-5, 1}, {1, 0}, {0, 0}, 1, FALSE, kNone, kNone}, // tangent
    {{-5, 3}, {1, 0}, {0, 0}, 1, FALSE, kNone, kNone}, // missing
    {{1, 1}, {0, 0}, {0, 0}, 2, FALSE, kNone, kNone},  // no direction
  };
  for (const Case& c : cases)
  {
    // Both outputs start at 0, so a miss must actively write kNone into them.
    Real n = 0, f = 0;
    EXPECT_EQ(GH::IntersectRayCircle2D(c.o, c.d, c.c, c.r, n, f), c.hit);
    EXPECT_DOUBLE_EQ(n, c.nearT);
    EXPECT_DOUBLE_EQ(f, c.farT);
  }
}

TEST(GeometryHelpers, RayCircleHitsLieOnTheCircle)
{
  std::mt19937 g(3);
  std::uniform_real_distribution<Real> u(-4, 4);
  int hits = 0;
  for (int i = 0; i < 500; ++i)
  {
    Vector2D o(u(g), u(g)), d(u(g), u(g)), c(u(g), u(g));
    // Radii of at least 0.1, so no circle collapses to a point.
    Real r = std::fabs(u(g)) + 0.1;
    Real n, f;
    if (!GH::IntersectRayCircle2D(o, d, c, r, n, f))
      continue;
    ++hits;
    for (Real t : {n, f})
    {
      // Only forward parameters are reported, as the case from inside the circle shows.
      EXPECT_GT(t, 0.0);
      Vector2D p = o + d * t - c;
      // The tolerance grows with the radius, because rounding in the hit point scales with it.
      EXPECT_NEAR(std::sqrt(Dot2D(p, p)), r, 1e-9 * (1 + r));
    }
    EXPECT_LE(n, f);
  }
  // Out of 500 random draws, more than 50 must hit, so the checks above are not vacuous.
  EXPECT_GT(hits, 50);
}

TEST(GeometryHelpers, LinesIn2D)
{
  Real s = 0, t = 0;
  // The x axis meets the vertical line through (1,-1) at (1,0), which gives s = 1 on the first
  // line and t = 1 on the second.
  EXPECT_TRUE(GH::IntersectLines2D({0, 0}, {1, 0}, {1, -1}, {0, 1}, s, t));
  EXPECT_DOUBLE_EQ(s, 1.0);
  EXPECT_DOUBLE_EQ(t, 1.0);
  // The directions (1,2) and (-2,-4) are parallel: the call fails and both parameters become
  // kNone.
  EXPECT_FALSE(GH::IntersectLines2D({0, 0}, {1, 2}, {3, 0}, {-2, -4}, s, t));
  EXPECT_EQ(s, kNone);
  EXPECT_EQ(t, kNone);

  std::mt19937 g(5);
  std::uniform_real_distribution<Real> u(-3, 3);
  for (int i = 0; i < 200; ++i)
  {
    Vector2D p(u(g), u(g)), du(u(g), u(g)), q(u(g), u(g)), dv(u(g), u(g));
    if (!GH::IntersectLines2D(p, du, q, dv, s, t))
      continue;
    // When the call succeeds, both parametrisations must give the same point.
    Vector2D a = p + du * s, b = q + dv * t;
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
  }
}

TEST(GeometryHelpers, InvertAffine2D)
{
  Affine2D m;
  m.c1 = Vector2D(2, 4);
  m.c2 = Vector2D(1, 2); // singular
  m.t = Vector2D(5, 6);
  Affine2D copy = m;
  // The determinant comes from the caller. Passing 0 for a singular matrix must leave every field
  // unchanged.
  GH::InvertAffine2D(m, 0.0);
  EXPECT_EQ(m.c1.x, copy.c1.x);
  EXPECT_EQ(m.c2.y, copy.c2.y);
  EXPECT_EQ(m.t.x, copy.t.x);

  Affine2D a;
  a.c1 = Vector2D(2, 1);
  a.c2 = Vector2D(-1, 3);
  a.t = Vector2D(4, -2);
  Affine2D inv = a;
  // The determinant passed in is 2 * 3 - (-1) * 1 = 7.
  GH::InvertAffine2D(inv, a.c1.x * a.c2.y - a.c2.x * a.c1.y);
  for (Vector2D p : {Vector2D(0, 0), Vector2D(1, -7), Vector2D(3.5, 2)})
  {
    // Applying the inverse after the forward map must bring every test point back.
    Vector2D back = inv.Apply(a.Apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
  }
}

TEST(GeometryHelpers, Cotangents)
{
  // Angles of 45, 90 and 120 degrees give cotangents 1, 0 and -1/sqrt(3).
  EXPECT_NEAR(GH::CotangentOfAngle(Vector(1, 0, 0), Vector(1, 1, 0)), 1.0, 1e-15);
  EXPECT_NEAR(GH::CotangentOfAngle(Vector(0, 0, 2), Vector(3, 0, 0)), 0.0, 1e-15);
  EXPECT_NEAR(GH::CotangentOfAngle(Vector(1, 0, 0), Vector(-1, std::sqrt(3.0), 0)), -1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(GH::CotangentOfAngle2D({1, 0}, {1, 1}), 1.0, 1e-15);
  // A clockwise 45 degrees also gives 1, so the 2D version does not depend on which way the second
  // vector turns.
  EXPECT_NEAR(GH::CotangentOfAngle2D({1, 0}, {1, -1}), 1.0, 1e-15);
  // Parallel vectors and a zero vector must still give finite values.
  EXPECT_TRUE(std::isfinite(GH::CotangentOfAngle(Vector(1, 0, 0), Vector(2, 0, 0))));
  EXPECT_TRUE(std::isfinite(GH::CotangentOfAngle2D({0, 0}, {1, 0})));
}

TEST(GeometryHelpers, RayTriangleAgreesWithABarycentricSolve)
{
  std::mt19937 g(11);
  int hits = 0, misses = 0;
  for (int i = 0; i < 3000; ++i)
  {
    Vector tri[3] = {RandomVector(g, 2), RandomVector(g, 2), RandomVector(g, 2)};
    Vector o = RandomVector(g, 4);
    // Aiming near the centroid with some jitter makes hits and misses both common. The 0.7 factor
    // keeps the direction from reaching the target exactly at t = 1.
    Vector target = (tri[0] + tri[1] + tri[2]) / 3 + RandomVector(g, 1); // rays aimed near the triangle
    Vector d = (target - o) * 0.7;
    Real t, b1, b2;
    if (!SolveRayTriangle(o, d, tri, t, b1, b2))
      continue;
    const Real margin = 1e-7;
    // Draws within the margin of an edge are skipped, because rounding could decide them either
    // way.
    bool inside = b1 > margin && b2 > margin && b1 + b2 < 1 - margin;
    bool outside = b1 < -margin || b2 < -margin || b1 + b2 > 1 + margin;
    if (!inside && !outside)
      continue;
    Vector hit;
    Bool line = GH::IntersectLineTriangle(o, d, tri, &hit);
    // With TRUE the test expects hits only in front of the origin (t > 0). TriangleBehindTheOrigin
    // shows that FALSE accepts hits behind it.
    Bool ray = GH::IntersectRayTriangle(o, d, tri, nullptr, TRUE);
    // Unit normal from the cross product of the edges, as the other tests use ! to normalise and %
    // to take the cross product.
    Vector normal = !((tri[1] - tri[0]) % (tri[2] - tri[0]));
    if (std::fabs(normal * d) < 1e-6)
      continue; // nearly parallel: the routine's own threshold decides

    EXPECT_EQ(line, inside ? TRUE : FALSE) << i;
    // The line test ignores the sign of t, but the ray test must also have t > 0.
    EXPECT_EQ(ray, (inside && t > 0) ? TRUE : FALSE) << i;
    if (inside)
    {
      Vector expected = o + d * t;
      EXPECT_NEAR(Len(hit - expected), 0.0, 1e-8);
      ++hits;
    }
    else
      ++misses;
  }
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
}

TEST(GeometryHelpers, TriangleBehindTheOrigin)
{
  // The triangle lies in the plane z = -5, behind an origin that looks along +z.
  const Vector tri[3] = {Vector(0, 0, -5), Vector(1, 0, -5), Vector(0, 1, -5)};
  Vector hit(9, 9, 9);
  EXPECT_FALSE(GH::IntersectRayTriangle(Vector(0.2, 0.2, 0), Vector(0, 0, 1), tri, &hit, TRUE));
  // On a miss the hit output is left untouched.
  EXPECT_EQ(hit, Vector(9, 9, 9));
  EXPECT_TRUE(GH::IntersectRayTriangle(Vector(0.2, 0.2, 0), Vector(0, 0, 1), tri, &hit, FALSE));
  EXPECT_TRUE(GH::IntersectLineTriangle(Vector(0.2, 0.2, 0), Vector(0, 0, 1), tri, &hit));
  EXPECT_NEAR(Len(hit - Vector(0.2, 0.2, -5)), 0.0, 1e-12);
  // Parallel to the plane: no hit.
  EXPECT_FALSE(GH::IntersectLineTriangle(Vector(0.2, 0.2, -5), Vector(1, 0, 0), tri, nullptr));
}

TEST(GeometryHelpers, ClosestPointOnSegment)
{
  struct Case
  {
    Vector p;
    Bool inside;
    Vector out;
  };
  const Vector a(0, 0, 0), b(4, 0, 0);
  // inside is TRUE when the foot of the perpendicular lies on the segment, ends included.
  // Otherwise out is clamped to the nearer end.
  const Case cases[] = {
    {Vector(1, 3, 0), TRUE, Vector(1, 0, 0)},
    {Vector(-1, 3, 0), FALSE, a},
    {Vector(6, -1, 2), FALSE, b},
    {Vector(4, 5, 0), TRUE, b}, // foot at the end counts
  };
  for (const Case& c : cases)
  {
    Vector out;
    EXPECT_EQ(GH::ClosestPointOnSegment(a, b, c.p, out), c.inside);
    EXPECT_EQ(out, c.out);
    Vector2D out2;
    // The 2D variant is checked on the same cases with z dropped. The third case's z = 2 does not
    // change its answer.
    EXPECT_EQ(GH::ClosestPointOnSegment2D({a.x, a.y}, {b.x, b.y}, {c.p.x, c.p.y}, out2), c.inside);
    EXPECT_EQ(out2.x, c.out.x);
    EXPECT_EQ(out2.y, c.out.y);
  }
  Vector out;
  // A segment of zero length reports FALSE and returns its single point.
  EXPECT_FALSE(GH::ClosestPointOnSegment(a, a, Vector(1, 1, 1), out)); // a point segment
  EXPECT_EQ(out, a);
}

TEST(GeometryHelpers, DistancePointLineModes)
{
  const Vector o(0, 0, 0), d(2, 0, 0);
  struct Case
  {
    Vector p;
    Real ray, segment, line;
  };
  // Mode 1 measures to a ray, mode 2 to a segment ending at o + d = (2,0,0), and mode 3 to a line.
  // For (-4,3,0) the ray and the segment both measure to the origin, sqrt(16 + 9) = 5, while the
  // line gives 3. For (5,4,0) the segment measures to (2,0,0), sqrt(9 + 16) = 5, while the ray and
  // the line give 4.
  const Case cases[] = {
    {Vector(1, 3, 0), 3, 3, 3},
    {Vector(-4, 3, 0), 5, 5, 3},
    {Vector(5, 4, 0), 4, 5, 4},
  };
  for (const Case& c : cases)
  {
    EXPECT_DOUBLE_EQ(GH::DistancePointLine(o, d, c.p, 1), c.ray);
    EXPECT_DOUBLE_EQ(GH::DistancePointLine(o, d, c.p, 2), c.segment);
    EXPECT_DOUBLE_EQ(GH::DistancePointLine(o, d, c.p, 3), c.line);
    // Mode 4 is expected to return 0 for every point.
    EXPECT_EQ(GH::DistancePointLine(o, d, c.p, 4), 0.0);
  }
}

TEST(GeometryHelpers, DistanceLineSegmentAgreesWithSampling)
{
  std::mt19937 g(17);
  for (int i = 0; i < 300; ++i)
  {
    Vector p = RandomVector(g, 3), d = RandomVector(g, 2), a = RandomVector(g, 3), b = RandomVector(g, 3);
    // Nearly parallel pairs are skipped because there the closest segment point is not well
    // defined.
    Vector u = !(b - a), unit = !d;
    // For unit vectors, LenSquare of the cross product is the squared sine of their angle, so this
    // skips angles under roughly 5.7 degrees.
    if (LenSquare(unit % u) < 0.01)
      continue;
    // Oracle: the distance from the line is convex along the segment; sample it finely.
    Real best = 1e300;
    const int steps = 20000;
    for (int k = 0; k <= steps; ++k)
    {
      Vector q = a + (b - a) * (static_cast<Real>(k) / steps);
      Vector w = q - p;
      // Distance from q to the line: the length of w with its component along the unit direction
      // removed.
      best = std::fmin(best, Len(w - unit * (w * unit)));
    }
    Vector dir = d, out;
    Real dist = GH::DistanceLineSegment(p, dir, a, b, out);
    // dir is passed by reference and comes back normalised.
    EXPECT_NEAR(dir.x, unit.x, 1e-15); // normalised in place
    // The samples lie Len(b - a)/20000 apart, so sampling can overshoot the true minimum only by
    // about that much; the tolerance is wider.
    EXPECT_NEAR(dist, best, 1e-3 * Len(b - a) + 1e-9);
    // The routine may beat the sampled minimum but must never be worse than it.
    EXPECT_LE(dist, best + 1e-9);
    Vector w = out - p;
    EXPECT_NEAR(Len(w - unit * (w * unit)), dist, 1e-9); // out is the segment point at that distance
  }
}

TEST(GeometryHelpers, MatrixFromDirection)
{
  Matrix m;
  // A direction along +z gives exactly the identity frame with zero offset.
  GH::MatrixFromDirection(m, Vector(0, 0, 5));
  EXPECT_EQ(m.v1, Vector(1, 0, 0));
  EXPECT_EQ(m.v2, Vector(0, 1, 0));
  EXPECT_EQ(m.v3, Vector(0, 0, 1));
  EXPECT_EQ(m.off, Vector(0, 0, 0));
  std::mt19937 g(23);
  for (int i = 0; i < 50; ++i)
  {
    Vector dir = RandomVector(g, 5);
    GH::MatrixFromDirection(m, dir);
    // v3 is the normalised direction, and v1, v2 are unit vectors at right angles. A determinant
    // of 1 makes the frame right-handed.
    EXPECT_NEAR(Len(m.v3 - !dir), 0.0, 1e-12);
    EXPECT_NEAR(Len(m.v1), 1.0, 1e-12);
    EXPECT_NEAR(Len(m.v2), 1.0, 1e-12);
    EXPECT_NEAR(m.v1 * m.v2, 0.0, 1e-12);
    EXPECT_NEAR(m.v2 * m.v3, 0.0, 1e-12);
    EXPECT_NEAR(Determinant3x3(m), 1.0, 1e-12);
  }
}
