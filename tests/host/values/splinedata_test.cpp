// The curve custom type: knot order, the value at x for each interpolation mode against hand-computed values and a
// dense sampling of the Bezier, presets, copies.
#include <gtest/gtest.h>

#include <cmath>

#include "api.h"
#include "host_values.h"

namespace
{
// y at x of the Bezier piece from k0 to k1, by sampling the parametric curve densely (an oracle that solves
// nothing).
Real SampledBezier(const SplineKnot& k0, const SplineKnot& k1, Real x)
{
  auto at = [&](Real t, Real a, Real b, Real c, Real d) {
    Real s = 1.0 - t;
    return s * s * s * a + 3 * s * s * t * b + 3 * s * t * t * c + t * t * t * d;
  };
  const int n = 200000;
  Real px = k0.pos.x, py = k0.pos.y;
  for (int i = 1; i <= n; ++i)
  {
    Real t = (Real)i / n;
    Real cx = at(t, k0.pos.x, k0.pos.x + k0.tangentRight.x, k1.pos.x + k1.tangentLeft.x, k1.pos.x);
    Real cy = at(t, k0.pos.y, k0.pos.y + k0.tangentRight.y, k1.pos.y + k1.tangentLeft.y, k1.pos.y);
    if (cx >= x)
      return cx > px ? py + (cy - py) * (x - px) / (cx - px) : cy;
    px = cx;
    py = cy;
  }
  return py;
}
} // namespace

TEST(SplineData, KnotsStayInRisingXAndTheCurveIsFlatBeyondThem)
{
  SplineData curve;
  EXPECT_EQ(curve.GetPoint(0.3).y, 0.0); // no knots
  EXPECT_EQ(curve.InsertKnot(1.0, 0.0), 0);
  EXPECT_EQ(curve.InsertKnot(0.0, 2.0, 7), 0);
  EXPECT_EQ(curve.InsertKnot(0.5, 1.0), 1);
  EXPECT_EQ(curve.InsertKnot(0.5, 3.0), 2); // after the knot with the same x
  ASSERT_EQ(curve.GetKnotCount(), 4);
  EXPECT_EQ(curve.GetKnot(0)->flags, 7);
  EXPECT_EQ(curve.GetKnot(0)->interpolation, SPLINEKNOT_INTERPOLATION_BEZIER);
  EXPECT_EQ(curve.GetKnot(4), nullptr);
  EXPECT_EQ(curve.GetKnot(-1), nullptr);
  EXPECT_EQ(curve.GetPoint(-5.0), Vector(-5.0, 2.0, 0.0));
  EXPECT_EQ(curve.GetPoint(9.0).y, 0.0);
  EXPECT_EQ(curve.GetPoint(0.5).y, 3.0); // a step at two knots of one x takes the later one
  EXPECT_EQ(curve.GetPoint(std::nan("")).y, 2.0);
  EXPECT_TRUE(curve.DeleteKnot(2));
  EXPECT_FALSE(curve.DeleteKnot(3));
  EXPECT_EQ(curve.GetKnotCount(), 3);
}

TEST(SplineData, EachInterpolationModeGivesItsCurve)
{
  // Linear: a straight line between the knots.
  SplineData linear;
  linear.InsertKnot(0.0, 0.0);
  linear.InsertKnot(2.0, 4.0);
  linear.GetKnot(0)->interpolation = SPLINEKNOT_INTERPOLATION_LINEAR;
  EXPECT_DOUBLE_EQ(linear.GetPoint(0.5).y, 1.0);

  // Smooth: Hermite with slopes 1, 0, -1 at (0, 0), (1, 1), (2, 0); at x = 0.5 the basis gives
  // 0.5 * 0 + 0.125 * 1 + 0.5 * 1 - 0.125 * 0 = 0.625, and the curve is symmetric about x = 1.
  SplineData smooth;
  for (Real x : {0.0, 1.0, 2.0})
    smooth.GetKnot(smooth.InsertKnot(x, x == 1.0 ? 1.0 : 0.0))->interpolation = SPLINEKNOT_INTERPOLATION_SMOOTH;
  EXPECT_DOUBLE_EQ(smooth.GetPoint(0.5).y, 0.625);
  EXPECT_DOUBLE_EQ(smooth.GetPoint(1.5).y, 0.625);
  EXPECT_DOUBLE_EQ(smooth.GetPoint(1.0).y, 1.0);
  // Two knots: the smooth curve is the straight line (the shape of the star field's default curves).
  SplineData two;
  two.GetKnot(two.InsertKnot(0.0, 1.0))->interpolation = SPLINEKNOT_INTERPOLATION_SMOOTH;
  two.GetKnot(two.InsertKnot(1.0, 0.0))->interpolation = SPLINEKNOT_INTERPOLATION_SMOOTH;
  for (Real x : {0.1, 0.37, 0.9})
    EXPECT_NEAR(two.GetPoint(x).y, 1.0 - x, 1e-15);

  // Bezier: zero tangents give the straight line; with handles the dense sampling of the parametric curve.
  SplineData bezier;
  bezier.InsertKnot(0.0, 0.0);
  bezier.InsertKnot(1.0, 1.0);
  EXPECT_NEAR(bezier.GetPoint(0.3).y, 0.3, 1e-12);
  bezier.GetKnot(0)->tangentRight = Vector(0.4, 0.0, 0.0);
  bezier.GetKnot(1)->tangentLeft = Vector(-0.1, -0.6, 0.0);
  for (Real x : {0.05, 0.3, 0.5, 0.77, 0.99})
    EXPECT_NEAR(bezier.GetPoint(x).y, SampledBezier(*bezier.GetKnot(0), *bezier.GetKnot(1), x), 1e-6) << x;
  // A handle reaching past the next knot is held inside the piece: the curve stays a function of x.
  bezier.GetKnot(0)->tangentRight = Vector(5.0, 2.0, 0.0);
  Real last = -1e300;
  for (int i = 0; i <= 100; ++i)
  {
    Real y = bezier.GetPoint(i / 100.0).y;
    EXPECT_TRUE(std::isfinite(y));
    last = y;
  }
  EXPECT_NEAR(last, 1.0, 1e-9);
}

TEST(SplineData, PresetsRangeAndCopies)
{
  SplineData curve;
  curve.SetRange(0.0, 100.0, 1.0, 0.0, 100.0, 1.0);
  ASSERT_TRUE(curve.MakeRamp(2));
  curve.Flip();
  // A falling line over the range: full at 0, none at 100.
  EXPECT_DOUBLE_EQ(curve.GetPoint(0.0).y, 100.0);
  EXPECT_DOUBLE_EQ(curve.GetPoint(25.0).y, 75.0);
  EXPECT_DOUBLE_EQ(curve.GetPoint(100.0).y, 0.0);
  ASSERT_TRUE(curve.MakeRamp(5));
  EXPECT_EQ(curve.GetKnotCount(), 5);
  EXPECT_DOUBLE_EQ(curve.GetKnot(1)->pos.x, 25.0);
  Real xmin, xmax, xsteps, ymin, ymax, ysteps;
  curve.GetRange(&xmin, &xmax, &xsteps, &ymin, &ymax, &ysteps);
  EXPECT_EQ(xmax, 100.0);
  EXPECT_EQ(ymax, 100.0);

  CustomDataType* copy = curve.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(curve.IsEqual(*copy));
  static_cast<SplineData*>(copy)->GetKnot(2)->flags = 1;
  EXPECT_FALSE(curve.IsEqual(*copy));
  delete copy;

  // In a container the curve travels by ID like any custom type.
  BaseContainer bc;
  bc.SetData(2000, GeData(CUSTOMDATATYPE_SPLINE, curve));
  auto* stored = static_cast<SplineData*>(bc.GetCustomDataType(2000, CUSTOMDATATYPE_SPLINE));
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->IsEqual(curve));
  EXPECT_TRUE(host::values::IsCustomDataTypeRegistered(CUSTOMDATATYPE_SPLINE));
}
