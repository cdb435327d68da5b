// The Phong normals as first written, for the benchmark to measure the present ones against: edges found through a
// hash map and the corners of each group gathered in a map of vectors.
#include "map_phong_normals.h"

#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace
{
// The corner slot of polygon i's corner k (0 to 3); a triangle's d is its c.
size_t Slot(const std::vector<CPolygon>& polygons, size_t i, int k)
{
  return 4 * i + (k == 3 && polygons[i].IsTriangle() ? 2 : k);
}

LONG CornerPoint(const CPolygon& p, int k)
{
  const LONG corners[4] = {p.a, p.b, p.c, p.d};
  return corners[k];
}

Vector FaceNormal(const std::vector<Vector>& points, const CPolygon& p)
{
  const Vector &a = points[(size_t)p.a], &b = points[(size_t)p.b], &c = points[(size_t)p.c], &d = points[(size_t)p.d];
  return p.IsTriangle() ? !((b - a) % (c - a)) : !((c - a) % (d - b));
}

struct Sets
{
  std::vector<size_t> parent;
  explicit Sets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  size_t Root(size_t i)
  {
    while (parent[i] != i)
      i = parent[i] = parent[parent[i]];
    return i;
  }
  void Join(size_t a, size_t b) { parent[Root(a)] = Root(b); }
};
} // namespace

std::vector<Vector> MapPhongNormals(const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
                                    const host::render::PhongSettings& settings)
{
  const size_t count = polygons.size();
  const LONG pointCount = (LONG)points.size();
  std::vector<bool> usable(count);
  std::vector<Vector> faces(count);
  for (size_t i = 0; i < count; ++i)
  {
    const CPolygon& p = polygons[i];
    usable[i] = p.a >= 0 && p.b >= 0 && p.c >= 0 && p.d >= 0 && p.a < pointCount && p.b < pointCount &&
                p.c < pointCount && p.d < pointCount;
    if (usable[i])
      faces[i] = FaceNormal(points, p);
  }

  // Join the corners of two polygons at both ends of each edge they share, unless the edge breaks the shading.
  Sets sets(4 * count);
  std::unordered_map<uint64_t, size_t> firstOnEdge; // edge key -> polygon * 4 + side
  for (size_t i = 0; i < count; ++i)
  {
    if (!usable[i])
      continue;
    for (int side = 0; side < 4; ++side)
    {
      const int next = (side + 1) % 4;
      const LONG from = CornerPoint(polygons[i], side), to = CornerPoint(polygons[i], next);
      if (from == to)
        continue;
      const bool broken = settings.breaks && settings.breaks->IsSelected((LONG)(4 * i + side));
      const uint64_t key = ((uint64_t)std::min(from, to) << 32) | (uint64_t)std::max(from, to);
      auto found = firstOnEdge.emplace(key, 4 * i + side);
      if (found.second || broken)
        continue;
      const size_t other = found.first->second / 4;
      const int otherSide = (int)(found.first->second % 4);
      if (settings.breaks && settings.breaks->IsSelected((LONG)found.first->second))
        continue;
      const int otherNext = (otherSide + 1) % 4;
      // The other polygon runs along the edge either way round.
      const bool same = CornerPoint(polygons[other], otherSide) == from;
      sets.Join(Slot(polygons, i, side), Slot(polygons, other, same ? otherSide : otherNext));
      sets.Join(Slot(polygons, i, next), Slot(polygons, other, same ? otherNext : otherSide));
    }
  }

  // The slots of each group, then each slot's mean over its group within the angle limit.
  std::unordered_map<size_t, std::vector<size_t>> groups;
  for (size_t i = 0; i < count; ++i)
    if (usable[i])
      for (int k = 0; k < (polygons[i].IsTriangle() ? 3 : 4); ++k)
        groups[sets.Root(4 * i + k)].push_back(4 * i + k);
  const Real minCos = std::cos(settings.angle);
  std::vector<Vector> normals(4 * count);
  for (const auto& group : groups)
    for (size_t slot : group.second)
    {
      const Vector& own = faces[slot / 4];
      Vector sum;
      for (size_t other : group.second)
      {
        const Vector& n = faces[other / 4];
        if (!settings.limitAngle || other == slot || n * own >= minCos)
          sum += n;
      }
      normals[slot] = !sum;
    }
  for (size_t i = 0; i < count; ++i)
    if (polygons[i].IsTriangle())
      normals[4 * i + 3] = normals[4 * i + 2];
  return normals;
}
