// Test meshes for smoothing: noisy grids and a closed sphere, as plain arrays and as polygon objects.
#pragma once
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "c4d.h"

namespace meshtest
{
struct Mesh
{
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
};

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
  auto index = [&](int x, int y) { return (LONG)(y * (cellsX + 1) + x); };
  for (int y = 0; y < cellsY; ++y)
    for (int x = 0; x < cellsX; ++x)
    {
      LONG a = index(x, y), b = index(x + 1, y), c = index(x + 1, y + 1), d = index(x, y + 1);
      if (triangles)
      {
        m.polygons.push_back(CPolygon(a, b, c));
        m.polygons.push_back(CPolygon(a, c, d));
      }
      else
        m.polygons.push_back(CPolygon(a, b, c, d));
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

inline std::vector<Vector> Points(PolygonObject* op)
{
  return std::vector<Vector>(op->GetPointR(), op->GetPointR() + op->GetPointCount());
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
