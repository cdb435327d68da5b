// Edge keys of polygon sides, as the smoothing preparation puts them into its hash map: shared by the hash
// map tests and the hashing benchmark.
#pragma once
#include "api.h"

namespace meshtest
{
// The two end points of a side, smaller first.
struct EdgeKey
{
  LONG a, b;
  bool operator==(const EdgeKey& o) const { return a == o.a && b == o.b; }
};

// The edge's number (-1 until it is given one) and how many sides use it.
struct EdgeValue
{
  LONG edge = -1;
  LONG uses = 0;
};

// The key of side s (0..3) of a polygon: corners s and s + 1.
inline EdgeKey SideKey(const CPolygon& polygon, int side)
{
  const LONG corners[4] = {polygon.a, polygon.b, polygon.c, polygon.d};
  LONG p = corners[side], q = corners[(side + 1) & 3];
  return p < q ? EdgeKey{p, q} : EdgeKey{q, p};
}
} // namespace meshtest
