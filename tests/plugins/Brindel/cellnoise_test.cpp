// The cellular noise core: the neighbour tables, the metrics, wrapping, and both searches
// against a brute-force search over every metric and period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "api_random.h"
#include "cellnoise.h"

namespace
{
// Brute force over the same cells without pruning: every feature point of every neighbour cell,
// in visiting order, then a stable sort so that of equal distances the earlier point stays first.
struct Candidate
{
  // Raw metric distance, before the sum or Minkowski scaling that BruteForce applies at the end.
  Real distance;
  // Permutation entry of the point; only the nearest one becomes id1, divided by 1024.
  LONG identity;
};

// Result lies in [0, period) for negative n too; for example, -1 mod 7 gives (-1 + 7) % 7 = 6.
LONG FloorMod(LONG n, LONG period)
{
  return ((n % period) + period) % period;
}

// Metric 1 takes the maximum, 2 the sum, and 3 the p-th root of the sum of p-th powers; any other
// value, such as 9 or 17 in the cases below, falls to Euclidean.
Real Metric(const std::vector<Real>& delta, LONG metric, Real p)
{
  Real result = 0.0;
  for (Real d : delta)
  {
    Real a = std::fabs(d);
    switch (metric)
    {
      case 1: result = std::max(result, a); break;
      case 2: result += a; break;
      case 3: result += std::pow(a, p); break;
      default: result += a * a; break;
    }
  }
  if (metric == 3)
    return std::pow(result, 1.0 / p);
  if (metric == 1 || metric == 2)
    return result;
  return std::sqrt(result);
}

// Walks every neighbour in table order with no pruning, draws the feature points from a seed built
// from the wrapped cell, then scales the distances as the searches report them.
WorleyFeatures BruteForce(const Vector& point, Real time, const CellDomain& domain, int axes)
{
  const Real coords[4] = {point.x, point.y, point.z, time};
  const LONG periods[4] = {domain.periodX, domain.periodY, domain.periodZ, domain.periodT};
  LONG cell[4];
  Real frac[4];
  for (int a = 0; a < axes; ++a)
  {
    // Fraction lands in [0, 1); there is no handling of non-finite or huge values, so it is fed
    // only moderate, finite points.
    cell[a] = (LONG)std::floor(coords[a]);
    frac[a] = coords[a] - cell[a];
  }
  std::vector<Candidate> all;
  // For 3 axes the first 27 entries of cellNeighbours4 are the dw = 0 layer, which
  // CentreFacesEdgesCornersThenTimeLayers checks, so one table serves both cases.
  const int count = axes == 3 ? 27 : 81;
  for (int i = 0; i < count; ++i)
  {
    LONG off[4] = {cellNeighbours4[i].dx, cellNeighbours4[i].dy, cellNeighbours4[i].dz, cellNeighbours4[i].dw};
    LONG w[4];
    for (int a = 0; a < axes; ++a)
      w[a] = FloorMod(cell[a] + off[a], periods[a]);
    // Seed chain: z through the permutation, plus y, then plus x, then in 4D plus time. For
    // nonnegative sums, % 1024 equals masking with 1023, as P in firstbuilt does.
    LONG s = cellPermutation[(w[1] + cellPermutation[w[2]]) % 1024];
    s = cellPermutation[(w[0] + s) % 1024];
    if (axes == 4)
      s = cellPermutation[(w[3] + s) % 1024];
    // Seeding per cell makes the points of a cell depend only on its wrapped coordinates, not on
    // which query visits it.
    Random rng;
    rng.Init(s);
    for (int k = 0; k < axes; ++k) // 3 points per cell in 3D, 4 in 4D
    {
      std::vector<Real> delta;
      for (int a = 0; a < axes; ++a)
        delta.push_back(off[a] + rng.Get01() - frac[a]);
      all.push_back({Metric(delta, domain.metric, domain.exponent), cellPermutation[(s + k) % 1024]});
    }
  }
  // A stable sort keeps visiting order among equal distances, matching NearestThree's strict
  // comparisons, so ties give the same id1.
  std::stable_sort(all.begin(), all.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  WorleyFeatures f;
  f.id1 = all[0].identity / 1024.0;
  Real F[3] = {all[0].distance, all[1].distance, all[2].distance};
  for (Real& v : F)
  {
    // Sum distances are divided by 1.4 in 3D and halved in 4D. Minkowski with p below 1 becomes
    // p·d^p; for example, p = 0.5 and d = 4 gives 0.5 × 2 = 1.
    if (domain.metric == 2)
      v = axes == 3 ? v / 1.4 : v * 0.5;
    else if (domain.metric == 3 && domain.exponent < 1.0)
      v = domain.exponent * std::pow(v, domain.exponent);
  }
  f.F1 = F[0];
  f.F2 = F[1];
  f.F3 = F[2];
  return f;
}

// Dyadic coordinates keep x - floor(x) exact, so shifted points give bit-identical fractions.
Real RandomCoordinate(Random& rng, Real range)
{
  // Rounds down to a multiple of 1/1024; for example, 0.3 gives floor(307.2) / 1024 =
  // 0.2998046875.
  return std::floor((rng.Get11() * range) * 1024.0) / 1024.0;
}

Vector RandomPoint(Random& rng, Real range)
{
  Real x = RandomCoordinate(rng, range);
  Real y = RandomCoordinate(rng, range);
  return Vector(x, y, RandomCoordinate(rng, range));
}

struct DomainCase
{
  LONG metric;
  Real exponent;
  LONG period;
};

// Each entry is metric, exponent and period; period 1 and metric 17, which reads as Euclidean, are
// included.
const DomainCase kDomains[] = {
  {0, 1.0, 1024}, {1, 1.0, 1024}, {2, 1.0, 1024}, {3, 1.0, 1024}, {3, 1.5, 7},
  {3, 3.7, 1024}, {0, 1.0, 3},    {2, 1.0, 5},    {1, 1.0, 1},    {17, 1.0, 2},
};

// Periods differ per axis so that a swapped axis shows up. Period 7 gives X = Z = 7, Y = 9 and T =
// 8, while period 1024 caps Y and T at 1024.
CellDomain MakeDomain(const DomainCase& c)
{
  CellDomain d;
  d.metric = c.metric;
  d.exponent = c.exponent;
  d.periodX = c.period;
  d.periodY = std::min<LONG>(1024, c.period + 2);
  d.periodZ = c.period;
  d.periodT = std::min<LONG>(1024, c.period + 1);
  return d;
}

// Exact equality: results must match bit for bit, not within a tolerance.
void ExpectSame(const WorleyFeatures& got, const WorleyFeatures& want, const char* what)
{
  EXPECT_EQ(got.F1, want.F1) << what;
  EXPECT_EQ(got.F2, want.F2) << what;
  EXPECT_EQ(got.F3, want.F3) << what;
  EXPECT_EQ(got.id1, want.id1) << what;
}
} // namespace

TEST(CellNeighbours, CentreFacesEdgesCornersThenTimeLayers)
{
  // Group by how many axes are offset: 1 centre, 6 faces, 12 edges, 8 corners, in that order.
  const int groupEnd[4] = {1, 7, 19, 27};
  std::set<std::vector<LONG>> distinct;
  for (int i = 0; i < 27; ++i)
  {
    const CellOffset3& o = cellNeighbours3[i];
    int moved = (o.dx != 0) + (o.dy != 0) + (o.dz != 0);
    int group = 0;
    // Advances to the first group whose end lies beyond i; for example, i = 7 passes ends 1 and 7
    // and lands in group 2, the edges.
    while (i >= groupEnd[group])
      ++group;
    EXPECT_EQ(moved, group) << "offset " << i;
    distinct.insert({o.dx, o.dy, o.dz});
  }
  // 27 distinct offsets means no neighbour cell is listed twice.
  EXPECT_EQ(distinct.size(), 27u);
  // Within each group the order is fixed too: it decides which of two equally near points is found first.
  const LONG order[27][3] = {
    {0, 0, 0},  {1, 0, 0},  {-1, 0, 0},  {0, 1, 0},    {0, -1, 0},  {0, 0, 1},  {0, 0, -1}, {0, 1, 1},   {0, -1, 1},
    {-1, 0, 1}, {1, 0, 1},  {0, 1, -1},  {0, -1, -1},  {-1, 0, -1}, {1, 0, -1}, {1, 1, 0},  {-1, 1, 0},  {-1, -1, 0},
    {1, -1, 0}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, 1},  {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1},
  };
  for (int i = 0; i < 27; ++i)
  {
    EXPECT_EQ(cellNeighbours3[i].dx, order[i][0]) << i;
    EXPECT_EQ(cellNeighbours3[i].dy, order[i][1]) << i;
    EXPECT_EQ(cellNeighbours3[i].dz, order[i][2]) << i;
  }
  const LONG layers[3] = {0, 1, -1};
  // The 4D table is three copies of the 3D table with dw = 0, 1 and -1; for example, i = 40 reads
  // 3D entry 13 with dw = layers[1] = 1.
  for (int i = 0; i < 81; ++i)
  {
    const CellOffset3& o3 = cellNeighbours3[i % 27];
    const CellOffset4& o4 = cellNeighbours4[i];
    EXPECT_EQ(o4.dx, o3.dx);
    EXPECT_EQ(o4.dy, o3.dy);
    EXPECT_EQ(o4.dz, o3.dz);
    EXPECT_EQ(o4.dw, layers[i / 27]);
  }
}

TEST(CellDistance, MetricsOnAHandComputedCase)
{
  struct Case
  {
    LONG metric;
    Real p;
    Real three, four;
  };
  // (dx, dy, dz, dw) = (3, -4, 12, -84); Euclidean 13 and 85.
  const Case cases[] = {
    {0, 1.0, 13.0, 85.0},
    {1, 1.0, 12.0, 84.0},
    {2, 1.0, 19.0, 103.0},
    {3, 1.0, 19.0, 103.0},
    {3, 2.0, 13.0, 85.0},
    {3, 0.5, std::pow(std::sqrt(3.0) + 2.0 + std::sqrt(12.0), 2.0),
     std::pow(std::sqrt(3.0) + 2.0 + std::sqrt(12.0) + std::sqrt(84.0), 2.0)},
    {9, 1.0, 13.0, 85.0},
  };
  // Sum 3 + 4 + 12 = 19 and 19 + 84 = 103, so CellDistance returns the raw sum, without the
  // division by 1.4 or 2 applied to search results.
  for (const Case& c : cases)
  {
    EXPECT_NEAR(CellDistance(3, -4, 12, c.metric, c.p), c.three, 1e-9) << c.metric;
    EXPECT_NEAR(CellDistance(3, -4, 12, -84, c.metric, c.p), c.four, 1e-9) << c.metric;
  }
}

TEST(WrapCell, FloorModuloIntoThePeriod)
{
  // The extremes are covered: 2147483647 is 2^31 - 1 and 2^31 is a multiple of 1024, so it wraps
  // to 1023, while -2147483647 wraps to 1. Period 1 maps everything to 0.
  const LONG cases[][3] = {{0, 7, 0},
                           {6, 7, 6},
                           {7, 7, 0},
                           {-1, 7, 6},
                           {-7, 7, 0},
                           {-8, 7, 6},
                           {-1, 1024, 1023},
                           {-1024, 1024, 0},
                           {-1025, 1024, 1023},
                           {5, 1, 0},
                           {-5, 1, 0},
                           {2147483647, 1024, 1023},
                           {-2147483647, 1024, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(WrapCell(c[0], c[1]), c[2]) << c[0] << " mod " << c[1];
}

TEST(CellSearch, PrunedSearchesMatchBruteForceForEveryMetric)
{
  Random rng;
  rng.Init(4242);
  for (const DomainCase& c : kDomains)
  {
    CellDomain domain = MakeDomain(c);
    for (int i = 0; i < 1500; ++i)
    {
      Vector point = RandomPoint(rng, 40.0);
      // Integer coordinates put the query on cell faces, where equal distances occur and the
      // neighbour order decides id1.
      if (i % 50 == 0)
        point = Vector(std::floor(point.x), -2.0, std::floor(point.z)); // integer coordinates: fraction 0
      Real time = RandomCoordinate(rng, 10.0);
      WorleyFeatures got3, got4;
      CellSearch3D(point, time, domain, got3);
      CellSearch4D(point, time, domain, got4);
      ExpectSame(got3, BruteForce(point, time, domain, 3), "3D");
      ExpectSame(got4, BruteForce(point, time, domain, 4), "4D");
      ASSERT_LE(got3.F1, got3.F2);
      ASSERT_LE(got3.F2, got3.F3);
      // F1 below kCellFarDistance shows that at least one point was found.
      ASSERT_LT(got3.F1, kCellFarDistance);
      ASSERT_LT(got4.F1, kCellFarDistance);
      // FAIL() returns from the test, so the first domain with a mismatch is reported with its
      // point and stops the run.
      if (HasFailure())
        FAIL() << "metric " << c.metric << " p " << c.exponent << " period " << c.period << " at (" << point.x << ", "
               << point.y << ", " << point.z << ") t " << time;
    }
  }
}

TEST(CellSearch, PatternRepeatsWithThePeriods)
{
  Random rng;
  rng.Init(7);
  for (const DomainCase& c : kDomains)
  {
    CellDomain domain = MakeDomain(c);
    for (int i = 0; i < 200; ++i)
    {
      Vector point = RandomPoint(rng, 3.0);
      Real time = RandomCoordinate(rng, 3.0);
      // Multipliers cover -2..2, -1..1, -3..3 and -2..1; for example, i = 4 gives kx = 2, ky = 1,
      // kz = 1, kt = -2.
      LONG kx = (i % 5) - 2, ky = (i % 3) - 1, kz = (i % 7) - 3, kt = (i % 4) - 2;
      Vector shifted = point + Vector(kx * domain.periodX, ky * domain.periodY, kz * domain.periodZ);
      Real shiftedTime = time + kt * domain.periodT;
      WorleyFeatures a, b, a4, b4;
      CellSearch3D(point, time, domain, a);
      // Time 0 against the original time: the 3D search must not depend on time.
      CellSearch3D(shifted, 0.0, domain, b);
      ExpectSame(b, a, "3D periodic");
      CellSearch4D(point, time, domain, a4);
      CellSearch4D(shifted, shiftedTime, domain, b4);
      ExpectSame(b4, a4, "4D periodic");
    }
  }
}

TEST(CellSearch, PeriodOneGivesTheSameFeaturesInEveryCell)
{
  CellDomain domain;
  domain.periodX = domain.periodY = domain.periodZ = 1;
  WorleyFeatures a, b;
  CellSearch3D(Vector(0.25, 0.5, 0.75), 0.0, domain, a);
  // With period 1 every cell wraps to cell 0, and both points have fractions 0.25, 0.5, 0.75,
  // since floor(-6.5) = -7.
  CellSearch3D(Vector(13.25, -6.5, 101.75), 0.0, domain, b);
  ExpectSame(b, a, "period 1");
}

TEST(CellSearch, SumMetricScalesDifferFrom3DTo4DAndFromMinkowskiOne)
{
  Random rng;
  rng.Init(99);
  for (int i = 0; i < 200; ++i)
  {
    Vector point = RandomPoint(rng, 20.0);
    Real time = RandomCoordinate(rng, 20.0);
    CellDomain sum, minkowski;
    sum.metric = kCellMetricSum;
    minkowski.metric = kCellMetricMinkowski;
    minkowski.exponent = 1.0;
    WorleyFeatures s3, m3, s4, m4;
    CellSearch3D(point, 0.0, sum, s3);
    CellSearch3D(point, 0.0, minkowski, m3);
    CellSearch4D(point, time, sum, s4);
    CellSearch4D(point, time, minkowski, m4);
    // Raw sum distances equal Minkowski with p = 1; the search divides sum results by 1.4 in 3D
    // and 2 in 4D, so multiplying back must give the Minkowski value, up to pow rounding.
    EXPECT_NEAR(s3.F1 * 1.4, m3.F1, 1e-12);
    EXPECT_NEAR(s3.F3 * 1.4, m3.F3, 1e-12);
    EXPECT_NEAR(s4.F2 * 2.0, m4.F2, 1e-12);
    EXPECT_EQ(s3.id1, m3.id1);
  }
}

TEST(CellSearch, MinkowskiBelowOneRemapsTheCentreCellDistances)
{
  // At the centre of the unit cube no point of a neighbour cell can come nearer than 0.5 on every axis, while
  // the three points of the centre cell lie within sqrt(3)/2: so the three nearest are the centre cell's.
  CellDomain domain;
  domain.metric = kCellMetricMinkowski;
  domain.exponent = 0.5;
  Vector point(5.5, 7.5, 9.5);
  WorleyFeatures f;
  CellSearch3D(point, 0.0, domain, f);
  // BruteForce applies the p·d^p remap to all three distances.
  WorleyFeatures raw = BruteForce(point, 0.0, domain, 3);
  EXPECT_EQ(f.F1, raw.F1);
  EXPECT_EQ(f.F2, raw.F2); // every distance is remapped, not the nearest alone
  EXPECT_EQ(f.F3, raw.F3);
  EXPECT_EQ(f.id1, raw.id1);
  EXPECT_GT(f.F1, 0.0);
}

TEST(CellSearch, NonFiniteAndHugeCoordinatesGiveDefinedResults)
{
  CellDomain domain;
  domain.periodX = 7;
  // The last value is 2^42; the huge ones exceed kLargeCoordinate's 2^30.
  const Real bad[] = {NAN, INFINITY, -INFINITY, 1e300, -1e17, 4294967296.0 * 1024.0};
  for (Real v : bad)
  {
    WorleyFeatures f;
    CellSearch3D(Vector(v, v, 0.5), v, domain, f);
    EXPECT_TRUE(std::isfinite(f.F1) && std::isfinite(f.F3) && std::isfinite(f.id1)) << v;
    EXPECT_LT(f.F1, kCellFarDistance);
    CellSearch4D(Vector(0.5, v, v), v, domain, f);
    EXPECT_TRUE(std::isfinite(f.F1) && std::isfinite(f.F3) && std::isfinite(f.id1)) << v;
  }
  // A huge coordinate that is a whole number of periods away reads as the same pattern.
  WorleyFeatures near, far;
  CellSearch3D(Vector(0.25, 0.5, 0.75), 0.0, domain, near);
  // 7 × 2^40 is a whole number of periods of 7, and 0.25 still fits exactly beside it, so the
  // fraction is unchanged.
  CellSearch3D(Vector(0.25 + 7.0 * (1LL << 40), 0.5, 0.75), 0.0, domain, far);
  ExpectSame(far, near, "whole periods away");
}

// The searches as they were first built, kept word for word: the faster searches must give their results bit
// for bit, also where the centre-distance rule is no bound (Minkowski exponents below 1).
namespace firstbuilt
{

const LONG kPermutationMask = kCellPermutationSize - 1;
const LONG kPointsPerCell3 = 3;
const LONG kPointsPerCell4 = 4;
const Real kSumMetricDivisor3 = 1.4;
const Real kSumMetricDivisor4 = 2.0;
// Beyond this magnitude a coordinate is first reduced by whole periods, so its cell fits 32 bits.
const Real kLargeCoordinate = 1073741824.0;

// Masking keeps any sum, including ones beyond the table, inside the permutation table.
inline LONG P(LONG i)
{
  return cellPermutation[i & kPermutationMask];
}

// The metric is a template argument, so the branch is chosen at compile time and the inner loops
// carry no switch.
template <LONG M>
inline Real Distance(Real dx, Real dy, Real dz, Real dw, Real p)
{
  Real a = std::fabs(dx), b = std::fabs(dy), c = std::fabs(dz), d = std::fabs(dw);
  if constexpr (M == kCellMetricMaximum)
    return std::fmax(std::fmax(a, b), std::fmax(c, d));
  else if constexpr (M == kCellMetricSum)
    return a + b + c + d;
  else if constexpr (M == kCellMetricMinkowski)
    return std::pow(std::pow(a, p) + std::pow(b, p) + std::pow(c, p) + std::pow(d, p), 1.0 / p);
  else
    return std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
}

template <LONG M>
inline Real Distance(Real dx, Real dy, Real dz, Real p)
{
  Real a = std::fabs(dx), b = std::fabs(dy), c = std::fabs(dz);
  if constexpr (M == kCellMetricMaximum)
    return std::fmax(std::fmax(a, b), c);
  else if constexpr (M == kCellMetricSum)
    return a + b + c;
  else if constexpr (M == kCellMetricMinkowski)
    return std::pow(std::pow(a, p) + std::pow(b, p) + std::pow(c, p), 1.0 / p);
  else
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Widest distance across one cell in the metric, for 3 and 4 axes.
template <LONG M>
inline Real CellDiameter(int axes, Real p)
{
  // Diameter across one cell: Minkowski gives 3^(1/p) in 3D, for example 9 for p = 0.5, and
  // Euclidean gives √3 or 2.
  if constexpr (M == kCellMetricMaximum)
    return 1.0;
  else if constexpr (M == kCellMetricSum)
    return axes == 3 ? 3.0 : 4.0;
  else if constexpr (M == kCellMetricMinkowski)
    return std::pow(axes == 3 ? 3.0 : 4.0, 1.0 / p);
  else
    return axes == 3 ? 1.732050807 : 2.0;
}

// Cell and fraction of one coordinate. A non-finite coordinate reads as 0; a huge one is reduced by whole
// periods first (exact in floating point, and the pattern repeats with the period anyway).
inline void SplitCoordinate(Real x, LONG period, LONG& cell, Real& fraction)
{
  // Without this, a NaN or infinite coordinate would make floor non-finite, and its conversion to
  // LONG would be undefined.
  if (!std::isfinite(x))
    x = 0.0;
  else if (std::fabs(x) >= kLargeCoordinate)
    x = std::fmod(x, (Real)period);
  Real c = std::floor(x);
  cell = (LONG)c;
  fraction = x - c;
}

// Cell and fraction of the three spatial axes.
struct SpatialCell
{
  LONG cx, cy, cz;
  Real fx, fy, fz;
  SpatialCell(const Vector& point, const CellDomain& domain)
  {
    SplitCoordinate(point.x, domain.periodX, cx, fx);
    SplitCoordinate(point.y, domain.periodY, cy, fy);
    SplitCoordinate(point.z, domain.periodZ, cz, fz);
  }
};

struct NearestThree
{
  // Starting at kCellFarDistance lets the first three inserts fill the slots; id changes only when
  // F1 does.
  Real F1 = kCellFarDistance, F2 = kCellFarDistance, F3 = kCellFarDistance;
  LONG id = 0;

  // Strict comparisons: of two equal distances the earlier point stays nearer.
  inline void Insert(Real e, LONG identity)
  {
    // Worked case: from (1, 2, 3), inserting 1.5 gives (1, 1.5, 2); then inserting 1 fails e < F1,
    // so it gives (1, 1, 1.5) with id kept.
    if (e < F1)
    {
      F3 = F2;
      F2 = F1;
      F1 = e;
      id = identity;
    }
    else if (e < F2)
    {
      F3 = F2;
      F2 = e;
    }
    else if (e < F3)
      F3 = e;
  }
};

inline void Finish(const NearestThree& n, LONG metric, Real p, Real sumDivisor, WorleyFeatures& f)
{
  // id1 scales the permutation entry of the nearest point into [0, 1) when table entries are below
  // its size.
  f.id1 = n.id / (Real)kCellPermutationSize;
  f.F1 = n.F1;
  f.F2 = n.F2;
  f.F3 = n.F3;
  if (metric == kCellMetricSum)
  {
    f.F1 /= sumDivisor;
    f.F2 /= sumDivisor;
    f.F3 /= sumDivisor;
  }
  else if (metric == kCellMetricMinkowski && p < 1.0)
  {
    f.F1 = p * std::pow(f.F1, p);
    f.F2 = p * std::pow(f.F2, p);
    f.F3 = p * std::pow(f.F3, p);
  }
}

template <LONG M>
void Search3D(const Vector& point, const CellDomain& domain, WorleyFeatures& features)
{
  const SpatialCell c(point, domain);
  const LONG cx = c.cx, cy = c.cy, cz = c.cz;
  const Real fx = c.fx, fy = c.fy, fz = c.fz;
  const Real p = domain.exponent;
  const Real halfDiameter = 0.5 * CellDiameter<M>(3, p);
  Random rng;
  NearestThree n;
  for (int i = 0; i < 27; ++i)
  {
    const CellOffset3& o = cellNeighbours3[i];
    // The centre cell is always visited. For the other cells, every point lies within half the
    // diameter of the cell centre, so a centre at least F3 plus that far away cannot beat the
    // third nearest point. The centre-first table order makes F3 shrink early.
    if (i > 0 && Distance<M>(o.dx + 0.5 - fx, o.dy + 0.5 - fy, o.dz + 0.5 - fz, p) >= n.F3 + halfDiameter)
      continue;
    LONG wx = WrapCell(cx + o.dx, domain.periodX);
    LONG wy = WrapCell(cy + o.dy, domain.periodY);
    LONG wz = WrapCell(cz + o.dz, domain.periodZ);
    LONG s = P(wx + P(wy + cellPermutation[wz]));
    // Reseeding per cell makes the drawn points depend only on the wrapped cell.
    rng.Init((ULONG)s);
    for (LONG k = 0; k < kPointsPerCell3; ++k)
    {
      Real r1 = rng.Get01();
      Real r2 = rng.Get01();
      Real r3 = rng.Get01();
      // Identity follows the same P(s + k) rule as BruteForce.
      n.Insert(Distance<M>(o.dx + r1 - fx, o.dy + r2 - fy, o.dz + r3 - fz, p), P(s + k));
    }
  }
  Finish(n, domain.metric, p, kSumMetricDivisor3, features);
}

template <LONG M>
void Search4D(const Vector& point, Real time, const CellDomain& domain, WorleyFeatures& features)
{
  const SpatialCell c(point, domain);
  const LONG cx = c.cx, cy = c.cy, cz = c.cz;
  const Real fx = c.fx, fy = c.fy, fz = c.fz;
  LONG cw;
  Real fw;
  // Time is wrapped with its own period, periodT.
  SplitCoordinate(time, domain.periodT, cw, fw);
  const Real p = domain.exponent;
  const Real halfDiameter = 0.5 * CellDiameter<M>(4, p);
  Random rng;
  NearestThree n;
  for (int i = 0; i < 81; ++i)
  {
    const CellOffset4& o = cellNeighbours4[i];
    if (i > 0 &&
        Distance<M>(o.dx + 0.5 - fx, o.dy + 0.5 - fy, o.dz + 0.5 - fz, o.dw + 0.5 - fw, p) >= n.F3 + halfDiameter)
      continue;
    LONG wx = WrapCell(cx + o.dx, domain.periodX);
    LONG wy = WrapCell(cy + o.dy, domain.periodY);
    LONG wz = WrapCell(cz + o.dz, domain.periodZ);
    LONG ww = WrapCell(cw + o.dw, domain.periodT);
    LONG s = P(ww + P(wx + P(wy + cellPermutation[wz])));
    rng.Init((ULONG)s);
    for (LONG k = 0; k < kPointsPerCell4; ++k)
    {
      Real r1 = rng.Get01();
      Real r2 = rng.Get01();
      Real r3 = rng.Get01();
      Real r4 = rng.Get01();
      n.Insert(Distance<M>(o.dx + r1 - fx, o.dy + r2 - fy, o.dz + r3 - fz, o.dw + r4 - fw, p), P(s + k));
    }
  }
  Finish(n, domain.metric, p, kSumMetricDivisor4, features);
}
// The time parameter is unnamed because the 3D search ignores it. Metric values other than the
// three named ones, such as 9, take the Euclidean search.
void FirstSearch3D(const Vector& point, Real, const CellDomain& domain, WorleyFeatures& features)
{
  switch (domain.metric)
  {
    case kCellMetricMaximum: Search3D<kCellMetricMaximum>(point, domain, features); break;
    case kCellMetricSum: Search3D<kCellMetricSum>(point, domain, features); break;
    case kCellMetricMinkowski: Search3D<kCellMetricMinkowski>(point, domain, features); break;
    default: Search3D<kCellMetricEuclidean>(point, domain, features); break;
  }
}

void FirstSearch4D(const Vector& point, Real time, const CellDomain& domain, WorleyFeatures& features)
{
  switch (domain.metric)
  {
    case kCellMetricMaximum: Search4D<kCellMetricMaximum>(point, time, domain, features); break;
    case kCellMetricSum: Search4D<kCellMetricSum>(point, time, domain, features); break;
    case kCellMetricMinkowski: Search4D<kCellMetricMinkowski>(point, time, domain, features); break;
    default: Search4D<kCellMetricEuclidean>(point, time, domain, features); break;
  }
}
} // namespace firstbuilt

TEST(CellSearch, FasterSearchesGiveTheFirstBuiltResultsBitForBit)
{
  const Real exponents[] = {0.1, 0.35, 0.5, 0.9, 1.0, 1.5, 2.0, 3.7, 10.0, 100.0};
  const LONG periods[] = {1, 2, 5, 1024};
  Random rng;
  rng.Init(977);
  for (LONG metric : {0, 1, 2, 3, 9})
    for (Real p : exponents)
    {
      // Exponents vary only for Minkowski; for the other metrics p stays 1.
      if (metric != 3 && p != 1.0)
        continue;
      for (LONG period : periods)
      {
        CellDomain domain = MakeDomain({metric, p, period});
        for (int i = 0; i < 400; ++i)
        {
          // Random points, with integer coordinates now and then (fraction 0) and far ones.
          Vector point(rng.Get11() * 60.0, rng.Get11() * 60.0, rng.Get11() * 60.0);
          Real time = rng.Get11() * 9.0;
          if (i % 40 == 0)
            point = Vector(std::floor(point.x), std::floor(point.y), point.z);
          // 3.0e9 exceeds 2^30, so these points take the reduce-by-periods path in
          // SplitCoordinate.
          if (i % 97 == 0)
            point.x += 3.0e9;
          WorleyFeatures got, want;
          CellSearch3D(point, time, domain, got);
          firstbuilt::FirstSearch3D(point, time, domain, want);
          ExpectSame(got, want, "3D");
          CellSearch4D(point, time, domain, got);
          firstbuilt::FirstSearch4D(point, time, domain, want);
          ExpectSame(got, want, "4D");
          if (HasFailure())
            FAIL() << "metric " << metric << " p " << p << " period " << period << " at (" << point.x << ", " << point.y
                   << ", " << point.z << ") t " << time;
        }
      }
    }
}
