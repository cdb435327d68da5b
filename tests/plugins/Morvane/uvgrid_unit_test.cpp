// The UV grid and the inside tests linked directly: the grid lists exactly the polygons a scan of all polygons
// finds, its borders and degenerate layouts, and the triangle and quad weights against points they reproduce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "placement.h"
#include "uvgrid.h"

namespace
{
UVPoint P(Real u, Real v)
{
  UVPoint p;
  p.u = u;
  p.v = v;
  return p;
}

struct Layout
{
  std::vector<std::vector<UVPoint>> polygons; // 3 or 4 corners each
};

// Overlapping triangles and convex quads (parallelograms, either winding) scattered over u 0-3, v 0-2.
Layout RandomLayout(unsigned seed, int count)
{
  Layout layout;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> cu(0.0, 3.0), cv(0.0, 2.0), r(-0.3, 0.3);
  for (int i = 0; i < count; ++i)
  {
    UVPoint c = P(cu(rng), cv(rng));
    UVPoint a = P(r(rng), r(rng)), b = P(r(rng), r(rng));
    if (i % 2)
      layout.polygons.push_back({P(c.u - a.u - b.u, c.v - a.v - b.v), P(c.u + a.u - b.u, c.v + a.v - b.v),
                                 P(c.u + a.u + b.u, c.v + a.v + b.v), P(c.u - a.u + b.u, c.v - a.v + b.v)});
    else
      layout.polygons.push_back({c, P(c.u + a.u, c.v + a.v), P(c.u + b.u, c.v + b.v)});
  }
  return layout;
}

Bool Inside(const std::vector<UVPoint>& poly, UVPoint p)
{
  Real w[4];
  return poly.size() == 3 ? BarycentricInTriangle(p, poly[0], poly[1], poly[2], w)
                          : WachspressInQuad(p, poly[0], poly[1], poly[2], poly[3], w);
}

Bool Insert(GridSubdivData& grid, LONG i, const std::vector<UVPoint>& poly)
{
  return poly.size() == 3 ? grid.InsertTriangle(i, poly[0], poly[1], poly[2])
                          : grid.InsertQuad(i, poly[0], poly[1], poly[2], poly[3]);
}

// Grid over the layout's box with the placement's cell size rule.
void BuildGrid(GridSubdivData& grid, const Layout& layout)
{
  Real minU = 1e30, minV = 1e30, maxU = -1e30, maxV = -1e30;
  for (const auto& poly : layout.polygons)
    for (const UVPoint& c : poly)
    {
      minU = std::min(minU, c.u);
      minV = std::min(minV, c.v);
      maxU = std::max(maxU, c.u);
      maxV = std::max(maxV, c.v);
    }
  Real size = std::sqrt(((maxU - minU) * 0.5) * ((maxV - minV) * 0.5)) / std::pow((Real)layout.polygons.size(), 0.35);
  ASSERT_TRUE(grid.InitGrid(size, minU, minV, maxU, maxV));
  for (size_t i = 0; i < layout.polygons.size(); ++i)
    ASSERT_TRUE(Insert(grid, (LONG)i, layout.polygons[i]));
}

std::vector<LONG> FoundByGrid(const GridSubdivData& grid, const Layout& layout, UVPoint p)
{
  std::vector<LONG> found;
  UVPoint cell = p;
  for (const GridReference* ref = grid.LookupCell(cell); ref; ref = ref->next)
    if (Inside(layout.polygons[ref->polygon], p))
      found.push_back(ref->polygon);
  return found;
}
} // namespace

TEST(UVGrid, FindsExactlyThePolygonsAScanOfAllPolygonsFinds)
{
  Layout layout = RandomLayout(7, 600);
  GridSubdivData grid;
  BuildGrid(grid, layout);
  EXPECT_GT(grid.rows * grid.cols, 50);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-0.2, 3.2), v(-0.2, 2.2);
  int overlapping = 0;
  for (int k = 0; k < 20000; ++k)
  {
    UVPoint p = P(u(rng), v(rng));
    std::vector<LONG> scan;
    for (size_t i = 0; i < layout.polygons.size(); ++i)
      if (Inside(layout.polygons[i], p))
        scan.push_back((LONG)i);
    std::vector<LONG> found = FoundByGrid(grid, layout, p);
    // Each polygon once, highest index first (the first found wins).
    ASSERT_TRUE(std::is_sorted(found.rbegin(), found.rend())) << k;
    ASSERT_EQ(std::set<LONG>(found.begin(), found.end()).size(), found.size());
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found, scan) << "point " << p.u << ", " << p.v;
    overlapping += scan.size() > 1;
  }
  EXPECT_GT(overlapping, 1000); // the layout overlaps, so the lists are really compared
}

TEST(UVGrid, BordersAndDegenerateLayouts)
{
  GridSubdivData grid;
  ASSERT_TRUE(grid.InitGrid(0.5, 0.0, 0.0, 2.0, 1.0));
  EXPECT_EQ(grid.cols, 4);
  EXPECT_EQ(grid.rows, 2);
  ASSERT_TRUE(grid.InsertQuad(0, P(0, 0), P(2, 0), P(2, 1), P(0, 1)));
  // A polygon whose box lies on one grid line in u enters no cell.
  ASSERT_TRUE(grid.InsertTriangle(1, P(1.0, 0.1), P(1.0, 0.6), P(1.0, 0.9)));
  EXPECT_EQ(grid.cellEntries, 8);
  struct Case
  {
    UVPoint p;
    bool found;
  } cases[] = {
    {P(1.9, 0.9), true},
    {P(2.0, 0.5), false}, // grid coordinate equals cols: no cell
    {P(0.5, 1.0), false},
    {P(-1e-12, 0.5), false},
    {P(0.5, -1e-12), false},
    {P(std::numeric_limits<Real>::quiet_NaN(), 0.5), false},
    {P(1e300, 0.5), false},
    {P(-1e300, -1e300), false},
    {P(std::numeric_limits<Real>::infinity(), 0.5), false},
  };
  for (const Case& c : cases)
  {
    UVPoint p = c.p;
    const GridReference* ref = grid.LookupCell(p);
    EXPECT_EQ(ref != nullptr, c.found) << c.p.u << ", " << c.p.v;
    for (; ref; ref = ref->next)
      EXPECT_EQ(ref->polygon, 0);
  }

  // Zero height (cell size 0), an infinite cell size (no polygon to insert) and non-finite corners: nothing found.
  for (Real size : {0.0, std::numeric_limits<Real>::infinity(), std::numeric_limits<Real>::quiet_NaN()})
  {
    GridSubdivData empty;
    ASSERT_TRUE(empty.InitGrid(size, 0.0, 0.0, 1.0, 0.0));
    EXPECT_TRUE(empty.InsertTriangle(0, P(0, 0), P(1, 0), P(0.5, 0)));
    UVPoint p = P(0.5, 0.0);
    EXPECT_EQ(empty.LookupCell(p), nullptr);
  }
  GridSubdivData huge;
  ASSERT_TRUE(huge.InitGrid(1.0, 0.0, 0.0, 4.0, 4.0));
  EXPECT_TRUE(huge.InsertTriangle(0, P(-1e300, 0), P(1e300, 1e300), P(0, std::numeric_limits<Real>::infinity())));
  EXPECT_TRUE(huge.InsertTriangle(1, P(-1e300, -1e300), P(1e300, -1e300), P(1e300, 1e300)));
  UVPoint inside = P(2.5, 2.5);
  ASSERT_NE(huge.LookupCell(inside), nullptr);
  // A cell table that cannot be held fails the grid.
  GridSubdivData thin;
  EXPECT_FALSE(thin.InitGrid(1e-9, 0.0, 0.0, 1.0, 1.0));
}

TEST(UVInsideTests, TriangleWeightsAndTolerances)
{
  UVPoint a = P(0, 0), b = P(1, 0), c = P(0, 1);
  Real w[4];
  struct Case
  {
    UVPoint p;
    bool inside;
  } cases[] = {
    {P(0.25, 0.25), true},  {P(-1e-7, 0.5), true}, {P(0.5, 0.5 + 1e-7), true},
    {P(-1e-5, 0.5), false}, {P(0.6, 0.6), false},  {P(0.0, 0.0), true},
  };
  for (const Case& k : cases)
    EXPECT_EQ(BarycentricInTriangle(k.p, a, b, c, w), k.inside) << k.p.u << ", " << k.p.v;
  EXPECT_FALSE(BarycentricInTriangle(P(0.1, 0.1), a, b, P(2, 0), w)); // degenerate
  // Weights reproduce the point, either winding.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> r(0.0, 1.0);
  for (int k = 0; k < 100; ++k)
  {
    UVPoint t[3] = {P(r(rng), r(rng)), P(r(rng), r(rng)), P(r(rng), r(rng))};
    Real s = r(rng), q = r(rng) * (1 - s);
    UVPoint p =
      P(t[0].u + s * (t[1].u - t[0].u) + q * (t[2].u - t[0].u), t[0].v + s * (t[1].v - t[0].v) + q * (t[2].v - t[0].v));
    if (!BarycentricInTriangle(p, t[0], t[1], t[2], w))
      continue; // a sliver below the degenerate limit
    EXPECT_NEAR(w[0] * t[0].u + w[1] * t[1].u + w[2] * t[2].u, p.u, 1e-9);
    EXPECT_NEAR(w[0] * t[0].v + w[1] * t[1].v + w[2] * t[2].v, p.v, 1e-9);
    EXPECT_NEAR(w[1], s, 1e-6);
    EXPECT_NEAR(w[2], q, 1e-6);
  }
}

TEST(UVInsideTests, QuadWeightsCentreEdgesAndLinearPrecision)
{
  Real w[4];
  UVPoint a = P(0, 0), b = P(1, 0), c = P(1, 1), d = P(0, 1);
  ASSERT_TRUE(WachspressInQuad(P(0.5, 0.5), a, b, c, d, w));
  for (Real x : w)
    EXPECT_DOUBLE_EQ(x, 0.25);
  // On an edge: the two ends share the weight; on the edge line past its end: outside.
  ASSERT_TRUE(WachspressInQuad(P(0.25, 0.0), a, b, c, d, w));
  EXPECT_DOUBLE_EQ(w[0], 0.75);
  EXPECT_DOUBLE_EQ(w[1], 0.25);
  EXPECT_EQ(w[2] + w[3], 0.0);
  ASSERT_TRUE(WachspressInQuad(P(1.0, 1.0), a, b, c, d, w));
  EXPECT_DOUBLE_EQ(w[2], 1.0);
  EXPECT_FALSE(WachspressInQuad(P(1.0 + 2e-6, 0.0), a, b, c, d, w));
  EXPECT_TRUE(WachspressInQuad(P(1.0 + 5e-7, 0.0), a, b, c, d, w));
  EXPECT_FALSE(WachspressInQuad(P(0.5, 1.5), a, b, c, d, w));
  // Corners so far apart that the weights overflow: they cannot be normalised, so the point is not inside.
  EXPECT_FALSE(WachspressInQuad(P(0, 0), P(-1e200, -1e200), P(1e200, -1e200), P(1e200, 1e200), P(-1e200, 1e200), w));

  // Random convex quads of either winding: the weights are positive, sum to 1 and reproduce the point.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> r(-1.0, 1.0), t(0.05, 0.95);
  for (int k = 0; k < 200; ++k)
  {
    UVPoint u = P(r(rng), r(rng)), v = P(r(rng), r(rng));
    if (std::fabs(u.u * v.v - u.v * v.u) < 0.05)
      continue;
    UVPoint q[4] = {P(-u.u - v.u, -u.v - v.v), P(u.u - v.u, u.v - v.v), P(u.u + v.u, u.v + v.v),
                    P(-u.u + v.u, -u.v + v.v)};
    // Squeeze one corner inward so the quad is no parallelogram.
    q[2] = P(q[2].u * 0.6, q[2].v * 0.6);
    Real s = t(rng), h = t(rng);
    UVPoint m = P(q[0].u + s * (q[1].u - q[0].u), q[0].v + s * (q[1].v - q[0].v));
    UVPoint n = P(q[3].u + s * (q[2].u - q[3].u), q[3].v + s * (q[2].v - q[3].v));
    UVPoint p = P(m.u + h * (n.u - m.u), m.v + h * (n.v - m.v));
    ASSERT_TRUE(WachspressInQuad(p, q[0], q[1], q[2], q[3], w)) << k;
    Real sum = 0, pu = 0, pv = 0;
    for (int j = 0; j < 4; ++j)
    {
      EXPECT_GT(w[j], 0.0);
      sum += w[j];
      pu += w[j] * q[j].u;
      pv += w[j] * q[j].v;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(pu, p.u, 1e-9);
    EXPECT_NEAR(pv, p.v, 1e-9);
  }
}
