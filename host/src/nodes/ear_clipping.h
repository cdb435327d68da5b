// Ear clipping of a polygon flattened into a plane, for TriangulatePolygon.
#pragma once
#include <array>

#include "ge_types.h"

namespace host
{
namespace nodes
{
struct FlatCorner
{
  Real x, y;
};

// Twice the signed area of a b c, positive when it turns as the polygon does (sign is +1 or -1).
inline Real Turn(const FlatCorner& a, const FlatCorner& b, const FlatCorner& c, Real sign)
{
  return sign * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

inline bool SamePlace(const FlatCorner& a, const FlatCorner& b)
{
  return a.x == b.x && a.y == b.y;
}

// Writes count - 2 triangles (corner indices, each wound as the polygon) covering the polygon of count >= 4
// corners flat[0 .. count - 1], whose winding times sign is positive. Corners without a turn (repeated, on a
// straight side, the tip of a spike) are cut off first as triangles without area; then ears are clipped from
// corner 1 on, so a simple polygon's triangles all lie inside it. A ring with sides that cross, left without an
// ear, loses the corner reached anyway. O(n) ear tests, each through a grid of the reflex corners, so O(n^2) at
// worst. A stop request (host::StopRequested) ends the clipping early with the corners left cut as a fan, for
// the caller to answer the stop.
void ClipEars(const FlatCorner* flat, Real sign, LONG count, std::array<LONG, 3>* triangles);
} // namespace nodes
} // namespace host
