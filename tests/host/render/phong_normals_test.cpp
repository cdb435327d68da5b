// Phong normals against a brute-force walk around each corner's point: random meshes with breaks, triangles, edges
// that three or more polygons share, degenerate polygons and corners out of range, compared bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "api.h"
#include "meshes.h"
#include "render/phong_normals.h"

namespace
{
using host::render::PhongSettings;

LONG Corner(const CPolygon& p, int k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

// Per corner, the unit sum of the face normals of the polygons reached from it by walking around its point across
// shared edges that neither side breaks, a third polygon on an edge crossing to the first one on it; summed in
// ascending corner slots (4 x polygon + corner), within the angle limit of its own face when there is one.
std::vector<Vector> BruteForcePhong(const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
                                    const PhongSettings& settings)
{
  const size_t count = polygons.size();
  auto usable = [&](size_t i) {
    for (int k = 0; k < 4; ++k)
      if (Corner(polygons[i], k) < 0 || Corner(polygons[i], k) >= (LONG)points.size())
        return false;
    return true;
  };
  auto slot = [&](size_t i, int k) { return 4 * i + (k == 3 && polygons[i].IsTriangle() ? 2 : k); };
  auto face = [&](size_t i) {
    const CPolygon& p = polygons[i];
    const Vector &a = points[(size_t)p.a], &b = points[(size_t)p.b], &c = points[(size_t)p.c], &d = points[(size_t)p.d];
    return p.IsTriangle() ? !((b - a) % (c - a)) : !((c - a) % (d - b));
  };
  auto broken = [&](size_t edge) { return settings.breaks && settings.breaks->IsSelected((LONG)edge); };
  auto sameEdge = [&](size_t e, size_t f) {
    LONG a = Corner(polygons[e / 4], (int)(e % 4)), b = Corner(polygons[e / 4], (int)(e + 1) % 4);
    LONG c = Corner(polygons[f / 4], (int)(f % 4)), d = Corner(polygons[f / 4], (int)(f + 1) % 4);
    return a != b && c != d && ((a == c && b == d) || (a == d && b == c));
  };
  // The slot of the side's corner at point x.
  auto cornerAt = [&](size_t edge, LONG x) {
    const int side = (int)(edge % 4);
    return slot(edge / 4, Corner(polygons[edge / 4], side) == x ? side : (side + 1) % 4);
  };

  std::vector<std::vector<size_t>> links(4 * count);
  for (size_t edge = 0; edge < 4 * count; ++edge)
  {
    if (!usable(edge / 4) || !sameEdge(edge, edge))
      continue;
    size_t first = edge;
    for (size_t other = 0; other < edge; ++other)
      if (usable(other / 4) && sameEdge(other, edge))
      {
        first = other;
        break;
      }
    if (first == edge || broken(first) || broken(edge))
      continue;
    for (LONG x : {Corner(polygons[edge / 4], (int)(edge % 4)), Corner(polygons[edge / 4], (int)(edge + 1) % 4)})
    {
      links[cornerAt(edge, x)].push_back(cornerAt(first, x));
      links[cornerAt(first, x)].push_back(cornerAt(edge, x));
    }
  }

  std::vector<Vector> normals(4 * count);
  const Real minCos = std::cos(settings.angle);
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; usable(i) && k < 4; ++k)
    {
      const size_t own = slot(i, k);
      std::set<size_t> group = {own}; // ordered: the sum runs in ascending slots
      std::vector<size_t> todo = {own};
      while (!todo.empty())
      {
        const size_t at = todo.back();
        todo.pop_back();
        for (size_t next : links[at])
          if (group.insert(next).second)
            todo.push_back(next);
      }
      Vector sum;
      for (size_t other : group)
        if (!settings.limitAngle || other == own || face(other / 4) * face(i) >= minCos)
          sum += face(other / 4);
      normals[4 * i + k] = !sum;
    }
  return normals;
}

// Few points for many polygons, so that most edges are shared, many by three or more polygons.
struct RandomMesh
{
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  BaseSelect breaks;
};

void FillRandomMesh(std::mt19937& rng, RandomMesh& mesh)
{
  auto below = [&](int n) { return (LONG)(rng() % (unsigned)n); };
  std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
  const LONG pointCount = 4 + below(8);
  for (LONG k = 0; k < pointCount; ++k)
    mesh.points.push_back(Vector(coordinate(rng), coordinate(rng), coordinate(rng)));
  mesh.points[1] = mesh.points[0]; // faces on both, or on three in a line, have no normal
  mesh.points[2] = (mesh.points[0] + mesh.points[3]) * 0.5;
  const LONG outOfRange[] = {-1, pointCount, pointCount + 7};
  const int polygonCount = 1 + below(40);
  for (int i = 0; i < polygonCount; ++i)
  {
    LONG c[4];
    for (LONG& corner : c)
      corner = below(pointCount);
    if (below(6) == 0)
      c[below(4)] = outOfRange[below(3)];
    mesh.polygons.push_back(below(4) == 0 ? CPolygon(c[0], c[1], c[2]) : CPolygon(c[0], c[1], c[2], c[3]));
  }
  for (LONG edge = 0; edge < 4 * polygonCount; ++edge)
    if (below(5) == 0)
      mesh.breaks.Select(edge);
}

void ExpectSameBits(const std::vector<Vector>& got, const std::vector<Vector>& want, const std::string& what)
{
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_EQ(std::memcmp(&got[k], &want[k], sizeof(Vector)), 0)
      << what << ", slot " << k << ": " << got[k].x << " " << got[k].y << " " << got[k].z << " against " << want[k].x
      << " " << want[k].y << " " << want[k].z;
}

TEST(PhongNormals, EqualBruteForceOnRandomMeshes)
{
  std::mt19937 rng(20240611);
  for (int round = 0; round < 400; ++round)
  {
    RandomMesh mesh;
    FillRandomMesh(rng, mesh);
    PhongSettings settings;
    settings.breaks = rng() % 4 ? &mesh.breaks : nullptr;
    settings.limitAngle = rng() % 2;
    // A limit of 0 keeps only faces whose own product with themselves rounds to 1: the corner's own face counts anyway.
    settings.angle = rng() % 4 ? Rad(std::uniform_real_distribution<double>(0.0, 180.0)(rng)) : 0.0;
    const std::string what = "round " + std::to_string(round);
    ExpectSameBits(host::render::PhongNormals(mesh.points, mesh.polygons, settings),
                   BruteForcePhong(mesh.points, mesh.polygons, settings), what);
    if (HasFailure())
      return;
  }
}

// A jittered sphere: the poles' fans sum many faces, whose order shows in the last bits.
TEST(PhongNormals, EqualBruteForceOnSphereWithBreaks)
{
  meshtest::Mesh sphere = meshtest::Sphere(12, 40, 0.05, 7);
  BaseSelect breaks;
  std::mt19937 rng(5);
  for (LONG edge = 0; edge < 4 * (LONG)sphere.polygons.size(); ++edge)
    if (rng() % 7 == 0)
      breaks.Select(edge);
  for (bool limit : {false, true})
  {
    PhongSettings settings;
    settings.breaks = &breaks;
    settings.limitAngle = limit;
    settings.angle = Rad(20.0);
    ExpectSameBits(host::render::PhongNormals(sphere.points, sphere.polygons, settings),
                   BruteForcePhong(sphere.points, sphere.polygons, settings), limit ? "limited" : "unlimited");
  }
}
} // namespace
