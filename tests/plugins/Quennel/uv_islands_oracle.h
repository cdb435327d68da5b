// An independent view of UV islands for the equalize tests: polygons joined by a union-find wherever they
// share an edge whose two ends carry the same UVs on both sides, with areas measured from the raw arrays.
#pragma once
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "api.h"
#include "meshes.h"

namespace islandoracle
{
inline LONG Corner(const CPolygon& p, int k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

inline Vector CornerUV(const UVWStruct& s, int k)
{
  return k == 0 ? s.a : (k == 1 ? s.b : (k == 2 ? s.c : s.d));
}

inline int CornerCount(const CPolygon& p)
{
  return p.c == p.d ? 3 : 4;
}

struct UnionFind
{
  std::vector<int> parent;
  explicit UnionFind(int n) : parent((size_t)n) { std::iota(parent.begin(), parent.end(), 0); }
  int Find(int x)
  {
    while (parent[(size_t)x] != x)
      x = parent[(size_t)x] = parent[(size_t)parent[(size_t)x]];
    return x;
  }
  void Join(int a, int b) { parent[(size_t)Find(a)] = Find(b); }
};

// Twice the area of a fan from corner a, as the sum of cross-product lengths.
inline double FanArea(const std::vector<Vector>& corners)
{
  double twice = 0.0;
  for (size_t i = 1; i + 1 < corners.size(); ++i)
    twice += Len((corners[i] - corners[0]) % (corners[i + 1] - corners[0]));
  return twice * 0.5;
}

inline double SurfaceArea(const CPolygon& p, const std::vector<Vector>& points)
{
  std::vector<Vector> c;
  for (int k = 0; k < CornerCount(p); ++k)
    c.push_back(points[(size_t)Corner(p, k)]);
  return FanArea(c);
}

inline double UVArea(const CPolygon& p, const UVWStruct& uv)
{
  std::vector<Vector> c;
  for (int k = 0; k < CornerCount(p); ++k)
    c.push_back(Vector(CornerUV(uv, k).x, CornerUV(uv, k).y, CornerUV(uv, k).z));
  return FanArea(c);
}

inline Vector UVCentre(const CPolygon& p, const UVWStruct& uv)
{
  Vector sum;
  for (int k = 0; k < CornerCount(p); ++k)
    sum += CornerUV(uv, k);
  return sum / (double)CornerCount(p);
}

// Island of every polygon, numbered 0.. in first-polygon order.
inline std::vector<int> Islands(const std::vector<CPolygon>& polygons, const std::vector<UVWStruct>& uvs)
{
  UnionFind uf((int)polygons.size());
  // (low point, high point) -> (polygon, UV at low point, UV at high point) of every side seen so far.
  std::map<std::pair<LONG, LONG>, std::vector<std::tuple<int, Vector, Vector>>> sides;
  for (size_t i = 0; i < polygons.size(); ++i)
  {
    int n = CornerCount(polygons[i]);
    for (int k = 0; k < n; ++k)
    {
      LONG p = Corner(polygons[i], k), q = Corner(polygons[i], (k + 1) % n);
      Vector up = CornerUV(uvs[i], k), uq = CornerUV(uvs[i], (k + 1) % n);
      if (p > q)
      {
        std::swap(p, q);
        std::swap(up, uq);
      }
      auto& list = sides[{p, q}];
      for (const auto& other : list)
        if (LenSquare(std::get<1>(other) - up) < 1e-16 && LenSquare(std::get<2>(other) - uq) < 1e-16)
          uf.Join((int)i, std::get<0>(other));
      list.emplace_back((int)i, up, uq);
    }
  }
  std::map<int, int> number;
  std::vector<int> island(polygons.size());
  for (size_t i = 0; i < polygons.size(); ++i)
  {
    int root = uf.Find((int)i);
    if (!number.count(root))
      number[root] = (int)number.size();
    island[i] = number[root];
  }
  return island;
}

// A grid whose faces belong to charts at random; each chart maps positions to UVs with its own scale and
// offset, so islands are the edge-connected runs of faces of one chart.
struct ChartedMesh
{
  meshtest::Mesh mesh;
  std::vector<UVWStruct> uvs;
};

inline ChartedMesh Charted(int cellsX, int cellsY, bool triangles, int charts, unsigned seed)
{
  ChartedMesh c;
  c.mesh = meshtest::Grid(cellsX, cellsY, triangles, 0.2, seed);
  std::mt19937 rng(seed + 17);
  std::uniform_int_distribution<int> pick(0, charts - 1);
  std::uniform_real_distribution<double> scale(0.004, 0.03);
  std::vector<double> chartScale;
  for (int k = 0; k < charts; ++k)
    chartScale.push_back(scale(rng));
  for (const CPolygon& p : c.mesh.polygons)
  {
    int chart = pick(rng);
    Vector offset(0.1 + 0.17 * chart, 0.3 + 0.05 * chart, 0.0);
    auto uv = [&](LONG point) {
      const Vector& x = c.mesh.points[(size_t)point];
      return offset + Vector(x.x, x.y, 0.0) * chartScale[(size_t)chart];
    };
    c.uvs.push_back(UVWStruct(uv(p.a), uv(p.b), uv(p.c), uv(p.d)));
  }
  return c;
}
} // namespace islandoracle
