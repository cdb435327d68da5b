// Test meshes shared by the tests and the benchmarks: quad grids and a cube as polygon lists, noisy grids and a
// closed sphere with points, polygon objects made from them, and the outline of a comb.
#pragma once
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "api.h"

namespace meshtest
{
struct Mesh
{
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
};

// The quads of a w x h grid over (w + 1) x (h + 1) points numbered row by row: corners (x, y), (x + 1, y),
// (x + 1, y + 1), (x, y + 1), quads row by row.
inline std::vector<CPolygon> GridQuads(LONG w, LONG h)
{
  std::vector<CPolygon> quads;
  quads.reserve((size_t)w * (size_t)h);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
    {
      LONG p = y * (w + 1) + x;
      quads.push_back(CPolygon(p, p + 1, p + w + 2, p + w + 1));
    }
  return quads;
}

// The corners of one comb-shaped face in the xy plane: teeth teeth of width 1 and height 3 over a back of height 1,
// gaps of width 1; 4 * teeth corners, half of them reflex, area 4 * teeth - 1.
inline std::vector<Vector> CombOutline(int teeth)
{
  std::vector<Vector> corners = {Vector(0, 0, 0), Vector(2 * teeth - 1, 0, 0)};
  for (int k = teeth - 1; k >= 0; --k)
  {
    corners.push_back(Vector(2 * k + 1, 3, 0));
    corners.push_back(Vector(2 * k, 3, 0));
    if (k > 0)
    {
      corners.push_back(Vector(2 * k, 1, 0));
      corners.push_back(Vector(2 * k - 1, 1, 0));
    }
  }
  return corners;
}

// The six faces of a cube over points 0..3 (bottom ring) and 4..7 (top ring), each facing outwards.
inline std::vector<CPolygon> CubeQuads()
{
  return {CPolygon(0, 1, 2, 3), CPolygon(4, 7, 6, 5), CPolygon(0, 4, 5, 1),
          CPolygon(1, 5, 6, 2), CPolygon(2, 6, 7, 3), CPolygon(3, 7, 4, 0)};
}

// (cellsX x cellsY) quads (or each quad as two triangles) in the xy plane, spacing 1, points jittered by
// up to noise in x and y and 2 * noise in z.
inline Mesh Grid(int cellsX, int cellsY, bool triangles, double noise, unsigned seed)
{
  Mesh m;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(-noise, noise);
  for (int y = 0; y <= cellsY; ++y)
    for (int x = 0; x <= cellsX; ++x)
    {
      double jx = jitter(rng), jy = jitter(rng), jz = jitter(rng);
      m.points.push_back(Vector(x + jx, y + jy, 2.0 * jz));
    }
  for (const CPolygon& q : GridQuads(cellsX, cellsY))
  {
    if (triangles)
    {
      m.polygons.push_back(CPolygon(q.a, q.b, q.c));
      m.polygons.push_back(CPolygon(q.a, q.c, q.d));
    }
    else
      m.polygons.push_back(q);
  }
  return m;
}

// A closed sphere of radius 1: two poles, (rings - 1) latitude circles of segments points, quads between
// circles and triangle fans at the poles; radii jittered by up to noise.
inline Mesh Sphere(int rings, int segments, double noise, unsigned seed)
{
  Mesh m;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(-noise, noise);
  m.points.push_back(Vector(0, 0, 1.0 + jitter(rng)));
  for (int r = 1; r < rings; ++r)
  {
    double theta = pi * r / rings;
    for (int s = 0; s < segments; ++s)
    {
      double phi = 2.0 * pi * s / segments;
      double radius = 1.0 + jitter(rng);
      m.points.push_back(Vector(radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                                radius * std::cos(theta)));
    }
  }
  LONG south = (LONG)m.points.size();
  m.points.push_back(Vector(0, 0, -1.0 + jitter(rng)));
  auto circle = [&](int r, int s) { return (LONG)(1 + (r - 1) * segments + (s % segments)); };
  for (int s = 0; s < segments; ++s)
    m.polygons.push_back(CPolygon(0, circle(1, s), circle(1, s + 1)));
  for (int r = 1; r < rings - 1; ++r)
    for (int s = 0; s < segments; ++s)
      m.polygons.push_back(CPolygon(circle(r, s), circle(r + 1, s), circle(r + 1, s + 1), circle(r, s + 1)));
  for (int s = 0; s < segments; ++s)
    m.polygons.push_back(CPolygon(circle(rings - 1, s), south, circle(rings - 1, s + 1)));
  return m;
}

struct ObjectDeleter
{
  void operator()(PolygonObject* op) const
  {
    BaseObject* base = op;
    BaseObject::Free(base);
  }
};
typedef std::unique_ptr<PolygonObject, ObjectDeleter> ObjectPtr;

inline ObjectPtr MakeObject(const Mesh& m)
{
  ObjectPtr op(PolygonObject::Alloc((LONG)m.points.size(), (LONG)m.polygons.size()));
  if (!op)
    return op;
  Vector* points = op->GetPointW();
  for (size_t i = 0; i < m.points.size(); ++i)
    points[i] = m.points[i];
  CPolygon* polygons = op->GetPolygonW();
  for (size_t i = 0; i < m.polygons.size(); ++i)
    polygons[i] = m.polygons[i];
  return op;
}

// The points of a point object, in order.
inline std::vector<Vector> PointsOf(const BaseObject* op)
{
  const PointObject* p = static_cast<const PointObject*>(op);
  return std::vector<Vector>(p->GetPointR(), p->GetPointR() + p->GetPointCount());
}

// The points of an object's deform cache; none when no deformer has run on it.
inline std::vector<Vector> Deformed(const BaseObject* op)
{
  const BaseObject* cache = op->GetDeformCache();
  return cache ? PointsOf(cache) : std::vector<Vector>();
}

// Host-allocated weights, as the callers hand them over.
inline SReal* HostWeights(const std::vector<float>& weights)
{
  SReal* block = (SReal*)GeAlloc((VLONG)weights.size() * (VLONG)sizeof(SReal));
  for (size_t i = 0; block && i < weights.size(); ++i)
    block[i] = weights[i];
  return block;
}
} // namespace meshtest
