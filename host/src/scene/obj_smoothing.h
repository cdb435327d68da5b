// Smoothing in OBJ files both ways: the edges a file's groups and normals break, and the groups and normals that
// give an object's Phong shading back to a file.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "api_baseobject.h"

namespace host
{
namespace scene
{
// Visits each side of a polygon that runs along an edge of an earlier polygon: visit(first, edge, from, to) with
// the edge numbers (4 x polygon + side) of the first polygon's side on that edge and of this one, and this side's
// points. A triangle's side from c to d is no side, nor is one naming a point outside 0 .. pointCount - 1. The
// sides are bucketed by their lower point and sorted within each bucket, so a point that many polygons share costs
// no more than its share of a sort.
template <class PolygonAt, class Visit>
void ForEachSharedEdge(size_t count, size_t pointCount, PolygonAt polygonAt, Visit visit)
{
  auto forEachSide = [&](auto onSide) {
    for (size_t i = 0; i < count; ++i)
    {
      const CPolygon& p = polygonAt(i);
      const LONG corners[4] = {p.a, p.b, p.c, p.d};
      for (int side = 0; side < 4; ++side)
      {
        LONG from = corners[side], to = corners[(side + 1) % 4];
        if (from != to && from >= 0 && to >= 0 && (size_t)from < pointCount && (size_t)to < pointCount)
          onSide(std::min(from, to), std::max(from, to), (LONG)(4 * i) + side);
      }
    }
  };
  std::vector<size_t> start(pointCount + 1, 0);
  forEachSide([&](LONG lower, LONG, LONG) { ++start[(size_t)lower + 1]; });
  for (size_t k = 0; k < pointCount; ++k)
    start[k + 1] += start[k];
  std::vector<std::pair<LONG, LONG>> sides(start[pointCount]); // (higher point, edge number) by lower point
  std::vector<size_t> next(start.begin(), start.end() - 1);
  forEachSide([&](LONG lower, LONG higher, LONG edge) { sides[next[(size_t)lower]++] = {higher, edge}; });
  for (size_t k = 0; k < pointCount; ++k)
  {
    auto first = sides.begin() + (ptrdiff_t)start[k], last = sides.begin() + (ptrdiff_t)start[k + 1];
    std::sort(first, last);
    for (auto at = first, onEdge = first; at != last; ++at)
    {
      if (at->first != onEdge->first)
        onEdge = at; // the first side on the next edge
      if (at == onEdge)
        continue;
      const CPolygon& p = polygonAt((size_t)at->second / 4);
      const LONG corners[4] = {p.a, p.b, p.c, p.d};
      const int side = at->second % 4;
      visit(onEdge->second, at->second, corners[side], corners[(side + 1) % 4]);
    }
  }
}

// What an OBJ file holds to give back an object's Phong shading.
struct ObjSmoothing
{
  // A smoothing group per polygon, from 1: polygons joined across edges on which the shading does not break share
  // one. Empty when the object has no Phong tag.
  std::vector<uint64_t> groups;
  // The shading normals in world space, each distinct one once, in the order the corners first use them.
  std::vector<Vector> normals;
  // Per corner (4 per polygon), the index of its normal in normals; empty when no normals are written.
  std::vector<LONG> cornerNormals;
};

// The smoothing of op placed by m: groups when it has a Phong tag, and its Phong normals as the renderer shades them
// unless m has no inverse (the renderer then shades it flat, and so do faces without normals).
ObjSmoothing SmoothingToWrite(const PolygonObject* op, const Matrix& m);
} // namespace scene
} // namespace host
