// The noise deformer's geometry: the eight direction modes on hand-computed points, face and vertex normals,
// the radial falloff inside, outside and at its edges, and the time comparison of CheckDirty.
#include <gtest/gtest.h>

#include <cmath>

#include "wexlor.h"
#include "host_memory.h"

namespace
{
// Compares the three components separately within 1e-12 and tags any failure with the label.
// Expected directions are built from divisions by square roots, so exact equality would not hold.
void ExpectNear(const Vector& a, const Vector& b, const char* what)
{
  EXPECT_NEAR(a.x, b.x, 1e-12) << what;
  EXPECT_NEAR(a.y, b.y, 1e-12) << what;
  EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

// The rows in the falloff test expect this curve to give 1 at the inner radius and 0 at the outer,
// halfway between giving 0.5. The caller owns the curve and frees it with SplineData::Free.
SplineData* DefaultFalloffCurve()
{
  SplineData* curve = SplineData::Alloc();
  curve->SetRange(0.0, 100.0, 1.0, 0.0, 100.0, 1.0);
  curve->MakeRamp(2);
  curve->Flip();
  return curve;
}
} // namespace

TEST(WexlorDirection, EightModesOnHandComputedPoints)
{
  // The point is chosen so each normalised direction is a short fraction. For example radial xy is
  // (3, -4) / 5 = (0.6, -0.8), and full radial is q / 13.
  const Vector q(3.0, -4.0, 12.0); // |q| = 13, |xy| = 5, |xz| = sqrt(153), |yz| = sqrt(160)
  // Already unit length (0.36 + 0.64 = 1), so the normal mode is expected to return it unchanged.
  const Vector normal(0.0, 0.6, 0.8);
  struct Row
  {
    LONG mode;
    Vector expected;
  };
  // 2009 and 0 are mode values not among the named ones, and both are expected to give the zero
  // vector, so such points do not move.
  const Row rows[] = {
    {OWEXLOR_DIRECTION_NORMAL, normal},
    {OWEXLOR_DIRECTION_RADIAL, Vector(3.0 / 13.0, -4.0 / 13.0, 12.0 / 13.0)},
    {OWEXLOR_DIRECTION_Z, Vector(0.0, 0.0, 1.0)},
    {OWEXLOR_DIRECTION_Y, Vector(0.0, 1.0, 0.0)},
    {OWEXLOR_DIRECTION_X, Vector(1.0, 0.0, 0.0)},
    {OWEXLOR_DIRECTION_RADIALXY, Vector(0.6, -0.8, 0.0)},
    {OWEXLOR_DIRECTION_RADIALXZ, Vector(3.0 / std::sqrt(153.0), 0.0, 12.0 / std::sqrt(153.0))},
    {OWEXLOR_DIRECTION_RADIALYZ, Vector(0.0, -4.0 / std::sqrt(160.0), 12.0 / std::sqrt(160.0))},
    {2009, Vector()},
    {0, Vector()},
  };
  // The label's temporary string lives until the end of the full expression, which covers the
  // whole ExpectNear call.
  for (const Row& r : rows)
    ExpectNear(DirectionForMode(r.mode, q, normal), r.expected, std::to_string(r.mode).c_str());
  // On an axis the planar radial directions have no length and nothing moves.
  ExpectNear(DirectionForMode(OWEXLOR_DIRECTION_RADIALXY, Vector(0.0, 0.0, 5.0), normal), Vector(), "xy on z");
  ExpectNear(DirectionForMode(OWEXLOR_DIRECTION_RADIALXZ, Vector(0.0, 5.0, 0.0), normal), Vector(), "xz on y");
  ExpectNear(DirectionForMode(OWEXLOR_DIRECTION_RADIALYZ, Vector(5.0, 0.0, 0.0), normal), Vector(), "yz on x");
  // At the origin even the full radial direction has no length, and the expected result is the
  // zero vector.
  ExpectNear(DirectionForMode(OWEXLOR_DIRECTION_RADIAL, Vector(), normal), Vector(), "radial at origin");
}

TEST(WexlorNormals, FaceNormalsOfQuadsAndTriangles)
{
  // Listed counter-clockwise when seen from +z, so the right-hand rule gives +z; the reversed
  // order on the next line gives -z.
  const Vector square[] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  ExpectNear(FaceNormal(square, CPolygon(0, 1, 2, 3)), Vector(0, 0, 1), "unit square");
  ExpectNear(FaceNormal(square, CPolygon(0, 3, 2, 1)), Vector(0, 0, -1), "reversed square");
  // A three-index polygon is a triangle; (0,0,0), (1,0,0), (0,1,0) keeps the counter-clockwise
  // turn and so the +z normal.
  ExpectNear(FaceNormal(square, CPolygon(0, 1, 3)), Vector(0, 0, 1), "triangle");
  // The quad uses its diagonals: a bent quad's normal is their cross product.
  const Vector bent[] = {Vector(0, 0, 0), Vector(2, 0, 1), Vector(2, 2, 0), Vector(0, 2, 1)};
  // Here the diagonals are (2,-2,0) and (2,2,0), whose cross product is (0,0,8). The bent corners
  // still give (0,0,1) after dividing by the length 8.
  Vector n = Cross(bent[1] - bent[3], bent[2] - bent[0]);
  ExpectNear(FaceNormal(bent, CPolygon(0, 1, 2, 3)), n / Len(n), "bent quad");
  // All three indices name one point, so the cross product is zero and the expected normal is the
  // zero vector.
  ExpectNear(FaceNormal(square, CPolygon(0, 0, 0)), Vector(), "degenerate");
}

TEST(WexlorNormals, VertexNormalsAverageTheFacesAround)
{
  // A roof: two unit quads meeting at a ridge along y at 90 degrees.
  const Vector points[] = {Vector(-1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 1), Vector(-1, 1, 0),
                           Vector(1, 0, 0),  Vector(1, 1, 0), Vector(5, 5, 5)};
  // The third polygon refers to point 99, beyond the 7 points passed. The expectations show it
  // adds nothing: with it counted, the ridge normal at point 1 would lean away from (0,0,1).
  const CPolygon polys[] = {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 5, 2), CPolygon(1, 4, 99, 2)};
  // Returns one normal per point in a block freed with GeFree, or nullptr when allocation fails.
  Vector* normals = ComputeVertexNormals(points, 7, polys, 3);
  ASSERT_NE(normals, nullptr);
  const Real h = std::sqrt(0.5);
  ExpectNear(normals[0], Vector(-h, 0, h), "left eave");
  ExpectNear(normals[1], Vector(0, 0, 1), "ridge");
  ExpectNear(normals[4], Vector(h, 0, h), "right eave");
  // Point 6 belongs to no polygon, so nothing is summed for it and it stays the zero vector.
  ExpectNear(normals[6], Vector(), "unused point");
  GeFree(normals);

  // The watch counts blocks still allocated since it was made. Failing the first allocation must
  // yield nullptr and leave nothing behind.
  host::memory::Watch watch;
  host::memory::FailNthAllocation(1);
  EXPECT_EQ(ComputeVertexNormals(points, 7, polys, 2), nullptr);
  host::memory::ClearFailures();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(WexlorFalloff, InsideOutsideAndEdges)
{
  // Freed at the end of the test together with the overshooting curve.
  SplineData* curve = DefaultFalloffCurve();
  struct Row
  {
    Real distance, inner, outer, expected;
  };
  // Worked rows: 50 in 0..100 and 60 in 40..80 both sit halfway, giving 0.5. 10 lies inside the
  // inner radius (1) and 90 beyond the outer (0). With equal radii the value is 1 up to and at the
  // radius and 0 just past it.
  const Row rows[] = {
    {0.0, 0.0, 100.0, 1.0},  {50.0, 0.0, 100.0, 0.5}, {100.0, 0.0, 100.0, 0.0},   {150.0, 0.0, 100.0, 0.0},
    {10.0, 40.0, 80.0, 1.0}, {60.0, 40.0, 80.0, 0.5}, {90.0, 40.0, 80.0, 0.0}, // equal radii: a step at the radius
    {30.0, 50.0, 50.0, 1.0}, {50.0, 50.0, 50.0, 1.0}, {50.0001, 50.0, 50.0, 0.0}, {0.0, 0.0, 0.0, 1.0},
    {1.0, 0.0, 0.0, 0.0},
  };
  for (const Row& r : rows)
  {
    Real f = RadialFalloff(curve, r.distance, r.inner, r.outer);
    // The equal-radius rows have a ring of zero width, and the result must still be a number.
    EXPECT_FALSE(std::isnan(f));
    EXPECT_NEAR(f, r.expected, 1e-9) << r.distance << " in " << r.inner << ".." << r.outer;
  }
  // Without a curve the full effect, 1, is expected at any distance.
  EXPECT_EQ(RadialFalloff(nullptr, 50.0, 0.0, 100.0), 1.0);

  // A curve that overshoots its range is held within 0..1.
  SplineData* tall = SplineData::Alloc();
  tall->SetRange(0.0, 100.0, 1.0, 0.0, 100.0, 1.0);
  // Both knot values, 250 and -40, lie outside the 0..100 range set above, and the results are
  // expected at exactly 1 and 0.
  tall->InsertKnot(0.0, 250.0);
  tall->InsertKnot(100.0, -40.0);
  // Makes the segment from the first knot a straight line between the two values.
  tall->GetKnot(0)->interpolation = SPLINEKNOT_INTERPOLATION_LINEAR;
  EXPECT_EQ(RadialFalloff(tall, 0.0, 0.0, 100.0), 1.0);
  EXPECT_EQ(RadialFalloff(tall, 100.0, 0.0, 100.0), 0.0);
  SplineData::Free(tall);
  SplineData::Free(curve);
}

TEST(WexlorTime, TimesCompareAsFractions)
{
  // Times compare by their value as fractions: 10/30 equals 1/3, and 0/30 equals 0/1, while 11/30
  // and 10/30 differ.
  EXPECT_FALSE(TimesDiffer(BaseTime(10.0, 30.0), BaseTime(10.0, 30.0)));
  EXPECT_FALSE(TimesDiffer(BaseTime(1.0, 3.0), BaseTime(10.0, 30.0)));
  EXPECT_TRUE(TimesDiffer(BaseTime(11.0, 30.0), BaseTime(10.0, 30.0)));
  EXPECT_TRUE(TimesDiffer(BaseTime(0.0, 30.0), BaseTime(1.0, 30.0)));
  EXPECT_FALSE(TimesDiffer(BaseTime(0.0, 30.0), BaseTime(0.0, 1.0)));
}
