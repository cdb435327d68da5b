// Polygons split into triangles inside them: concave n-gons in any plane and winding, concave quadrangles, convex
// polygons as the fan from the first corner, and polygons without area or with crossing sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api.h"
#include "host_polygons.h"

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

// The polygon of the case placed in space: its plane turned about x and y, optionally walked the other way round.
std::vector<Vector> Placed(const std::vector<Point2>& flat, double tilt, bool reversed)
{
  std::vector<Vector> corners;
  for (const Point2& p : flat)
  {
    Vector v(p.x, p.y, 0.0);
    corners.push_back(Vector(v.x * std::cos(tilt) + 0.3 * v.y, v.y * std::cos(tilt), v.x * std::sin(tilt) - 2.0 * v.y));
  }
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
};
} // namespace

// The triangles of each concave polygon, in three planes and both windings, cover it exactly: n - 2 of them, each
// wound as the polygon (so none folds back over another) with its centre inside the polygon, and their areas add up
// to the polygon's. A fan from the first corner fails all of this for the U, the star and the comb.
TEST(PolygonTriangles, ConcavePolygonsAreSplitIntoTrianglesInsideThem)
{
  for (const Case& c : kConcave)
    for (double tilt : {0.0, 0.7, -1.2})
      for (bool reversed : {false, true})
      {
        std::vector<Vector> corners = Placed(c.corners, tilt, reversed);
        std::vector<Point2> flat = c.corners;
        if (reversed)
          std::reverse(flat.begin(), flat.end());
        const std::string what =
          std::string(c.name) + ", tilt " + std::to_string(tilt) + (reversed ? ", reversed" : "");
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

// Sides that cross leave no ear at some point: the split still ends with n - 2 triangles of valid corners.
TEST(PolygonTriangles, CrossingSidesStillGiveNMinusTwoTriangles)
{
  const std::vector<Vector> bowTies = {Vector(0, 0, 0), Vector(2, 2, 0),  Vector(2, 0, 0), Vector(0, 2, 0),
                                       Vector(1, 3, 0), Vector(-1, 1, 0), Vector(3, 1, 0)};
  const auto triangles = host::nodes::TriangulatePolygon(bowTies);
  ASSERT_EQ(triangles.size(), bowTies.size() - 2);
  std::vector<int> used(bowTies.size(), 0);
  for (const auto& t : triangles)
    for (LONG k : t)
    {
      ASSERT_GE(k, 0);
      ASSERT_LT(k, (LONG)bowTies.size());
      ++used[(size_t)k];
    }
  for (int u : used)
    EXPECT_GT(u, 0);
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
