// Polygons split into triangles inside them: concave n-gons in any plane and winding, concave quadrangles, convex
// polygons as the fan from the first corner, and polygons without area or with crossing sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api.h"
#include "host_polygons.h"
#include "host_stop.h"
#include "meshes.h"

namespace
{
struct Point2
{
  double x, y;
};

// Twice the signed area of a polygon in the plane.
double SignedArea2(const std::vector<Point2>& p)
{
  double sum = 0.0;
  for (size_t i = 0; i < p.size(); ++i)
  {
    const Point2 &a = p[i], &b = p[(i + 1) % p.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

// Whether q lies inside the polygon: crossings of a ray towards +x.
bool Inside(const std::vector<Point2>& p, const Point2& q)
{
  bool inside = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].y > q.y) != (p[j].y > q.y) && q.x < p[j].x + (q.y - p[j].y) * (p[i].x - p[j].x) / (p[i].y - p[j].y))
      inside = !inside;
  return inside;
}

// A plane in space for the flat cases: where the flat x and y axes go.
struct Placement
{
  const char* name;
  Vector xAxis, yAxis;
};

// The three axis planes (each flattened along another axis) and planes turned about x and y.
const Placement kPlacements[] = {
  {"xy plane", Vector(1, 0, 0), Vector(0, 1, 0)},
  {"yz plane", Vector(0, 1, 0), Vector(0, 0, 1)},
  {"zx plane", Vector(0, 0, 1), Vector(1, 0, 0)},
  {"tilted 0", Vector(1, 0, 0), Vector(0.3, 1, -2)},
  {"tilted 0.7", Vector(std::cos(0.7), 0, std::sin(0.7)), Vector(0.3, std::cos(0.7), -2)},
  {"tilted -1.2", Vector(std::cos(-1.2), 0, std::sin(-1.2)), Vector(0.3, std::cos(-1.2), -2)},
};

// The polygon of the case placed in space, optionally walked the other way round.
std::vector<Vector> Placed(const std::vector<Point2>& flat, const Placement& plane, bool reversed)
{
  std::vector<Vector> corners;
  for (const Point2& p : flat)
    corners.push_back(plane.xAxis * p.x + plane.yAxis * p.y);
  if (reversed)
    std::reverse(corners.begin(), corners.end());
  return corners;
}

struct Case
{
  const char* name;
  std::vector<Point2> corners; // in the xy plane
};

const std::vector<Case> kConcave = {
  {"U with its notch at the top", {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
  {"U starting inside the notch", {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {3, 0}, {3, 2}, {2, 2}}},
  {"five-pointed star",
   {{0, 3},
    {0.7, 1},
    {2.9, 0.9},
    {1.1, -0.4},
    {1.8, -2.4},
    {0, -1.2},
    {-1.8, -2.4},
    {-1.1, -0.4},
    {-2.9, 0.9},
    {-0.7, 1}}},
  {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
  {"L with a corner on a straight side", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
  {"U with each corner twice",
   {{0, 0},
    {0, 0},
    {3, 0},
    {3, 0},
    {3, 3},
    {3, 3},
    {2, 3},
    {2, 3},
    {2, 1},
    {2, 1},
    {1, 1},
    {1, 1},
    {1, 3},
    {1, 3},
    {0, 3},
    {0, 3}}},
  {"U with corners on its straight sides, the first among them",
   {{1.5, 0}, {3, 0}, {3, 1.5}, {3, 3}, {2, 3}, {2, 2}, {2, 1}, {1.5, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}, {0, 0}}},
  {"square with a spike into it", {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {1, 2}, {0, 2}}},
  {"square with a spike out of it", {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 3}, {1, 2}, {0, 2}}},
};
} // namespace

// The triangles of each concave polygon, in the three axis planes, in tilted planes and in both windings, cover it
// exactly: n - 2 of them, each wound as the polygon (so none folds back over another) with its centre inside the
// polygon, and their areas add up to the polygon's. A fan from the first corner fails all of this for the U, the
// star, the comb and the U with each corner twice; the spikes' fans fold back.
TEST(PolygonTriangles, ConcavePolygonsAreSplitIntoTrianglesInsideThem)
{
  for (const Case& c : kConcave)
    for (const Placement& plane : kPlacements)
      for (bool reversed : {false, true})
      {
        std::vector<Vector> corners = Placed(c.corners, plane, reversed);
        std::vector<Point2> flat = c.corners;
        if (reversed)
          std::reverse(flat.begin(), flat.end());
        const std::string what = std::string(c.name) + ", " + plane.name + (reversed ? ", reversed" : "");
        const auto triangles = host::nodes::TriangulatePolygon(corners);
        ASSERT_EQ(triangles.size(), flat.size() - 2) << what;
        const double polygonArea = SignedArea2(flat);
        double sum = 0.0;
        for (const auto& t : triangles)
        {
          std::vector<Point2> triangle = {flat[(size_t)t[0]], flat[(size_t)t[1]], flat[(size_t)t[2]]};
          const double area = SignedArea2(triangle);
          EXPECT_GE(area * polygonArea, 0.0) << what << ": a triangle turns against the polygon";
          const Point2 centre{(triangle[0].x + triangle[1].x + triangle[2].x) / 3.0,
                              (triangle[0].y + triangle[1].y + triangle[2].y) / 3.0};
          if (area != 0.0)
          {
            EXPECT_TRUE(Inside(flat, centre)) << what << ": triangle " << t[0] << " " << t[1] << " " << t[2];
          }
          sum += std::fabs(area);
        }
        EXPECT_NEAR(sum, std::fabs(polygonArea), 1e-9) << what;
      }
}

TEST(PolygonTriangles, ConvexPolygonsAndPolygonsWithoutAreaGiveTheFanFromTheFirstCorner)
{
  const std::vector<std::vector<Vector>> polygons = {
    {Vector(0, 0, 0), Vector(2, 0, 0), Vector(3, 1, 0), Vector(2, 2, 0), Vector(0, 2, 0), Vector(-1, 1, 0)},
    {Vector(0, 0, 0), Vector(0, 0, 0), Vector(2, 0, 0), Vector(3, 1, 0), Vector(3, 1, 0), Vector(0, 2, 0)},
    {Vector(1, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0), Vector(2, 2, 0), Vector(0, 2, 0), Vector(0, 0, 0)},
    {Vector(0, 0, 0), Vector(0, 0, 2), Vector(1, 0, 3), Vector(2, 0, 2), Vector(2, 0, 0)},
    {Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2), Vector(3, 3, 3), Vector(4, 4, 4)},
    {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)},
  };
  for (const auto& corners : polygons)
  {
    const auto triangles = host::nodes::TriangulatePolygon(corners);
    ASSERT_EQ(triangles.size(), corners.size() - 2);
    for (size_t k = 0; k < triangles.size(); ++k)
      EXPECT_EQ(triangles[k], (std::array<LONG, 3>{0, (LONG)k + 1, (LONG)k + 2}));
  }
  EXPECT_TRUE(host::nodes::TriangulatePolygon({Vector(), Vector(1, 0, 0)}).empty());
}

// Sides that cross leave no ear at some point: the split still ends with n - 2 triangles of three distinct valid
// corners each, every corner used. Random corners in random order cross everywhere, past the limits on the looks
// a crossing ring gets.
TEST(PolygonTriangles, CrossingSidesStillGiveNMinusTwoTriangles)
{
  std::vector<Vector> randomCorners;
  unsigned state = 51;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (double)((state >> 8) % 10000);
  };
  for (int i = 0; i < 5000; ++i)
  {
    const double x = next();
    randomCorners.push_back(Vector(x, next(), 0));
  }
  const std::vector<std::vector<Vector>> polygons = {
    {Vector(0, 0, 0), Vector(2, 2, 0), Vector(2, 0, 0), Vector(0, 2, 0), Vector(1, 3, 0), Vector(-1, 1, 0),
     Vector(3, 1, 0)},
    randomCorners,
  };
  for (const auto& corners : polygons)
  {
    const auto triangles = host::nodes::TriangulatePolygon(corners);
    ASSERT_EQ(triangles.size(), corners.size() - 2);
    std::vector<int> used(corners.size(), 0);
    for (const auto& t : triangles)
    {
      EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[2] != t[0]);
      for (LONG k : t)
      {
        ASSERT_GE(k, 0);
        ASSERT_LT(k, (LONG)corners.size());
        ++used[(size_t)k];
      }
    }
    for (int u : used)
      EXPECT_GT(u, 0);
  }
}

namespace
{
// The sum of the triangles' areas, each counted as positive.
double CoveredArea(const std::vector<Vector>& corners, const std::vector<std::array<LONG, 3>>& triangles)
{
  double sum = 0.0;
  for (const auto& t : triangles)
  {
    const Vector &a = corners[(size_t)t[0]], &b = corners[(size_t)t[1]], &c = corners[(size_t)t[2]];
    sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
  }
  return sum;
}

// A stop requested before a comb is split: the split ends at its first look with the corners cut as a fan, which
// folds over the comb's gaps, where the whole split covers the comb's area exactly.
bool AStopEndsTheSplitEarly()
{
  const int kTeeth = 2000;
  const std::vector<Vector> comb = meshtest::CombOutline(kTeeth);
  if (std::fabs(CoveredArea(comb, host::nodes::TriangulatePolygon(comb)) - (4 * kTeeth - 1)) > 1e-9)
    return false;
  host::RequestStop();
  const auto stopped = host::nodes::TriangulatePolygon(comb);
  std::fprintf(stderr, "covered %g of %d\n", CoveredArea(comb, stopped), 4 * kTeeth - 1);
  return stopped.size() == comb.size() - 2 && CoveredArea(comb, stopped) > 4 * kTeeth;
}
} // namespace

// In a child process, since the request cannot be taken back.
TEST(PolygonTriangles, AStopRequestEndsALargeSplitEarly)
{
  EXPECT_EXIT(std::exit(AStopEndsTheSplitEarly() ? 0 : 1), testing::ExitedWithCode(0), "covered");
}

// A quadrangle keeps a c unless it runs outside (a reflex corner at b or d); one that is not flat keeps a c while
// its two halves face the same way. InsideSplitOrder turns the corners so that a c is the inside diagonal.
TEST(PolygonTriangles, QuadranglesSplitAlongTheDiagonalInsideThem)
{
  struct QuadCase
  {
    const char* name;
    std::vector<Vector> points;
    bool alongAc;
  };
  const std::vector<QuadCase> cases = {
    {"convex", {Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0)}, true},
    {"reflex at a", {Vector(1, 1, 0), Vector(0, 0, 0), Vector(2, 0.5, 0), Vector(0, 2, 0)}, true},
    {"reflex at b", {Vector(0, 0, 0), Vector(-0.5, 1, 0), Vector(0, 2, 0), Vector(-2, 1, 0)}, false},
    {"reflex at c", {Vector(0, 0, 0), Vector(2, 0, 0), Vector(0.8, 0.8, 0), Vector(0, 2, 0)}, true},
    {"reflex at d", {Vector(0, 0, 3), Vector(2, 0, 3), Vector(0, 2, 3), Vector(0.5, 0.5, 3)}, false},
    {"reflex at d, in the yz plane", {Vector(0, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2), Vector(0, 0.5, 0.5)}, false},
    {"folded along a c by less than a right angle",
     {Vector(0, 0, 0), Vector(2, 0, 1.5), Vector(2, 2, 0), Vector(0, 2, 0)},
     true},
  };
  for (const QuadCase& c : cases)
  {
    const CPolygon quad(0, 1, 2, 3);
    int corners[2][3];
    ASSERT_EQ(host::nodes::PolygonTriangles(c.points.data(), 4, quad, corners), 2) << c.name;
    const bool alongAc = corners[0][0] == 0 && corners[0][2] == 2 && corners[1][0] == 0 && corners[1][1] == 2;
    EXPECT_EQ(alongAc, c.alongAc) << c.name;
    const CPolygon turned = host::nodes::InsideSplitOrder(c.points.data(), 4, quad);
    EXPECT_EQ(turned.a, c.alongAc ? 0 : 1) << c.name;
    EXPECT_EQ(turned.c, c.alongAc ? 2 : 3) << c.name;
    EXPECT_EQ(host::nodes::TriangulatePolygon(c.points)[0][0], c.alongAc ? 0 : 1) << c.name;
  }
  const Vector points[3] = {Vector(), Vector(1, 0, 0), Vector(0, 1, 0)};
  int corners[2][3];
  EXPECT_EQ(host::nodes::PolygonTriangles(points, 3, CPolygon(0, 1, 2), corners), 1);
  EXPECT_EQ(host::nodes::PolygonTriangles(points, 3, CPolygon(0, 1, 2, 3), corners), 0) << "a corner out of range";
}
