// StarDistributionTable against closed forms: the inverse of a curve's cumulative distribution.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "api_splinedata.h"
#include "stardistribution.h"

namespace
{
// A curve through the given knots, all linear.
SplineData* Curve(std::initializer_list<std::pair<Real, Real>> knots)
{
  SplineData* curve = SplineData::Alloc();
  for (const auto& k : knots)
    curve->GetKnot(curve->InsertKnot(k.first, k.second))->interpolation = SPLINEKNOT_INTERPOLATION_LINEAR;
  return curve;
}

// Every bin b holds the cumulative values [b, b + 1) / (256 * 0.9999): its value lies between the closed-form
// inverse at both ends, give or take one curve sample (1 / 255).
void ExpectBinsFollow(const StarDistributionTable& table, const std::function<Real(Real)>& inverse)
{
  ASSERT_EQ(table.count, 256);
  const Real scale = 256 * 0.9999, slack = 1.0 / 255.0 + 1e-9;
  for (LONG b = 0; b < 256; ++b)
  {
    Real lo = inverse(b / scale), hi = inverse(std::fmin((b + 1) / scale, 1.0));
    EXPECT_GE(table[b], lo - slack) << b;
    EXPECT_LE(table[b], hi + slack) << b;
  }
}
} // namespace

TEST(StarDistribution, FallingLineFollowsItsInverseCumulativeAndConstantGivesIdentity)
{
  StarDistributionTable table;
  // Density 2(1 - x): C(x) = 2x - x^2, so x = 1 - sqrt(1 - C).
  SplineData* falling = Curve({{0.0, 1.0}, {1.0, 0.0}});
  ASSERT_TRUE(BuildStarDistribution(falling, table));
  ExpectBinsFollow(table, [](Real c) { return 1.0 - std::sqrt(std::fmax(0.0, 1.0 - c)); });
  EXPECT_LT(table[0], 0.01);
  EXPECT_GT(table[255], 0.85);
  // A rising square root density 1.5 sqrt(x): C = x^1.5.
  SplineData* root = SplineData::Alloc();
  for (LONG i = 0; i <= 64; ++i)
    root->GetKnot(root->InsertKnot(i / 64.0, std::sqrt(i / 64.0)))->interpolation = SPLINEKNOT_INTERPOLATION_LINEAR;
  ASSERT_TRUE(BuildStarDistribution(root, table));
  ExpectBinsFollow(table, [](Real c) { return std::pow(c, 1.0 / 1.5); });
  // A constant density: the identity, bin b at its centre (b + 0.5) / 256 within one bin.
  SplineData* flat = Curve({{0.0, 0.6}, {1.0, 0.6}});
  ASSERT_TRUE(BuildStarDistribution(flat, table));
  for (LONG b = 0; b < 256; ++b)
    EXPECT_NEAR(table[b], (b + 0.5) / 256.0, 1.0 / 256.0) << b;
  SplineData::Free(falling);
  SplineData::Free(root);
  SplineData::Free(flat);
}

TEST(StarDistribution, NoCurveGivesOnesAndAZeroCurveGivesZeros)
{
  StarDistributionTable table;
  ASSERT_TRUE(BuildStarDistribution(nullptr, table));
  ASSERT_EQ(table.count, 2);
  EXPECT_EQ(table[0], 1.0);
  EXPECT_EQ(table[1], 1.0);
  EXPECT_EQ(LookUpStar(table, 0.999), 1.0);
  // Values above 1 and below 0 are clamped: a curve at -3 is zero everywhere.
  SplineData* zero = Curve({{0.0, -3.0}, {1.0, -3.0}});
  ASSERT_TRUE(BuildStarDistribution(zero, table));
  ASSERT_EQ(table.count, 256);
  // Every interval's midpoint falls into bin 0 (mean 0.5); the other bins receive nothing and hold 0.
  EXPECT_NEAR(table[0], 0.5, 1e-12);
  for (LONG b = 1; b < 256; ++b)
    EXPECT_EQ(table[b], 0.0) << b;
  SplineData::Free(zero);
}
