// The geometry inlines: triangle quality, areas against Heron's formula and determinants.
#include <gtest/gtest.h>

#include <cmath>

#include "geometryinlines.h"

namespace
{
// Four corner indices into a point array, passed to PolygonArea as a polygon with corners a to d.
struct Quad
{
  LONG a, b, c, d;
};

// Heron's formula: an area oracle that does not use the cross product.
Real HeronArea(const Vector& a, const Vector& b, const Vector& c)
{
  // The three side lengths, taken from differences only.
  Real x = Len(b - a), y = Len(c - b), z = Len(a - c);
  Real s = (x + y + z) / 2;
  // fmax clamps the small negative products that rounding gives for degenerate triangles, so sqrt
  // never receives a negative number.
  return std::sqrt(std::fmax(0.0, s * (s - x) * (s - y) * (s - z)));
}
} // namespace

TEST(GeometryInlines, TriangleQualityCases)
{
  // Height of an equilateral triangle with side 1, used to place its apex.
  const Real h = std::sqrt(3.0) / 2;
  struct Case
  {
    Vector a, b, c;
    Real expected;
  };
  // An equilateral triangle scores 1 and the right isosceles one sqrt(3)/2. Both degenerate cases
  // must score exactly 0.
  const Case cases[] = {
    {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0.5, h, 0), 1.0},              // equilateral
    {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), 0.8660254037844386}, // right isosceles, legs 1
    {Vector(2, 2, 2), Vector(2, 2, 2), Vector(2, 2, 2), 0.0},                // all corners coincide
    {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), 0.0},                // collinear
    {Vector(0, 0, 0), Vector(0, 0, 3), Vector(0, 3 * h, 1.5), 1.0},          // equilateral, other plane
  };
  for (const Case& c : cases)
  {
    const Vector points[3] = {c.a, c.b, c.c};
    Real q = TriangleQuality(points, 0, 1, 2);
    // Coincident corners make every length zero, and the quality must still be 0 and not NaN.
    EXPECT_FALSE(std::isnan(q));
    EXPECT_NEAR(q, c.expected, 1e-12);
  }
}

TEST(GeometryInlines, AreasAgreeWithHeron)
{
  const Vector p[5] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0), Vector(0.3, -2, 4)};
  EXPECT_DOUBLE_EQ(QuadArea(p[0], p[1], p[2], p[3]), 1.0);
  EXPECT_NEAR(TriangleArea(p[0], p[2], p[4]), HeronArea(p[0], p[2], p[4]), 1e-12);
  // The quad is split along its diagonal from corner 0 to corner 4, giving the triangles (0, 1, 4)
  // and (0, 4, 3).
  EXPECT_NEAR(QuadArea(p[0], p[1], p[4], p[3]), HeronArea(p[0], p[1], p[4]) + HeronArea(p[0], p[4], p[3]), 1e-12);
  EXPECT_DOUBLE_EQ(PolygonArea(Quad{0, 1, 2, 2}, p), 0.5); // c equal to d: a triangle
  EXPECT_DOUBLE_EQ(PolygonArea(Quad{0, 1, 2, 3}, p), 1.0);
}

TEST(GeometryInlines, DeterminantIgnoresTheOffset)
{
  // The expected 1 means a default Matrix has identity axes; only the offset is set.
  Matrix m;
  m.off = Vector(5, -3, 8);
  EXPECT_DOUBLE_EQ(Determinant3x3(m), 1.0);
  Matrix s(Vector(1, 1, 1), Vector(2, 0, 0), Vector(0, 3, 0), Vector(1, 1, 4));
  // The axes (2,0,0), (0,3,0) and (1,1,4) as columns form an upper triangular matrix, so the
  // determinant is 2 * 3 * 4 = 24. The offset (1,1,1) plays no part.
  EXPECT_DOUBLE_EQ(Determinant3x3(s), 24.0);
  Matrix mirrored(Vector(), Vector(0, 1, 0), Vector(1, 0, 0), Vector(0, 0, 1));
  // Swapping v1 and v2 mirrors the frame and flips the sign.
  EXPECT_DOUBLE_EQ(Determinant3x3(mirrored), -1.0);
}
