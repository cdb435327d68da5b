// Splitting polygons into triangles that stay inside them: quadrangles along the diagonal inside them, larger
// polygons by ear clipping (nodes/ear_clipping.cpp) on the polygon flattened across its mean normal. Convex
// polygons come out as the fan from their first corner, so meshes without concave polygons are split as before.
#include "host_polygons.h"

#include <cmath>

#include "nodes/ear_clipping.h"

namespace host
{
namespace nodes
{
namespace
{
Vector NewellNormal(const Vector* corners, LONG count)
{
  Vector sum;
  for (LONG i = 0; i < count; ++i)
  {
    const Vector &p = corners[i], &q = corners[(i + 1) % count];
    sum.x += (p.y - q.y) * (p.z + q.z);
    sum.y += (p.z - q.z) * (p.x + q.x);
    sum.z += (p.x - q.x) * (p.y + q.y);
  }
  return sum;
}

// The corners in the coordinate plane the normal is most upright on, in the order whose signed area has the
// normal's sign there; *sign makes the polygon's winding positive.
void Flatten(const Vector* corners, LONG count, const Vector& normal, FlatCorner* flat, Real* sign)
{
  const Real ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  for (LONG i = 0; i < count; ++i)
  {
    const Vector& p = corners[i];
    if (az >= ax && az >= ay)
      flat[i] = FlatCorner{p.x, p.y};
    else if (ax >= ay)
      flat[i] = FlatCorner{p.y, p.z};
    else
      flat[i] = FlatCorner{p.z, p.x};
  }
  const Real dominant = az >= ax && az >= ay ? normal.z : ax >= ay ? normal.x : normal.y;
  *sign = dominant < 0.0 ? -1.0 : 1.0;
}

// Whether no corner turns against the polygon, the repeats of a corner passed over, and none is the tip of a spike
// (its sides run back along each other): then the fan from the first corner stays inside the polygon.
bool IsConvex(const FlatCorner* flat, LONG count, Real sign)
{
  std::vector<LONG> places; // the corners that differ from the one before
  for (LONG i = 0; i < count; ++i)
    if (places.empty() || !SamePlace(flat[i], flat[places.back()]))
      places.push_back(i);
  while (places.size() > 1 && SamePlace(flat[places.back()], flat[places.front()]))
    places.pop_back();
  const size_t n = places.size();
  for (size_t k = 0; k < n; ++k)
  {
    const FlatCorner &p = flat[places[(k + n - 1) % n]], &v = flat[places[k]], &q = flat[places[(k + 1) % n]];
    const Real turn = Turn(p, v, q, sign);
    if (turn < 0.0 || (turn == 0.0 && (v.x - p.x) * (q.x - v.x) + (v.y - p.y) * (q.y - v.y) <= 0.0))
      return false;
  }
  return true;
}

void Fan(LONG count, std::array<LONG, 3>* triangles)
{
  for (LONG k = 1; k + 1 < count; ++k)
    triangles[k - 1] = {0, k, k + 1};
}
} // namespace

std::vector<std::array<LONG, 3>> TriangulatePolygon(const std::vector<Vector>& corners)
{
  const LONG count = (LONG)corners.size();
  if (count < 3)
    return {};
  std::vector<std::array<LONG, 3>> triangles((size_t)count - 2);
  const Vector normal = NewellNormal(corners.data(), count);
  if (count == 4)
  {
    if (QuadSplitsAlongAc(corners[0], corners[1], corners[2], corners[3]))
      triangles = {{0, 1, 2}, {0, 2, 3}};
    else
      triangles = {{1, 2, 3}, {1, 3, 0}};
    return triangles;
  }
  if (count == 3 || !(normal.x != 0.0 || normal.y != 0.0 || normal.z != 0.0))
  {
    Fan(count, triangles.data());
    return triangles;
  }
  std::vector<FlatCorner> flat((size_t)count);
  Real sign;
  Flatten(corners.data(), count, normal, flat.data(), &sign);
  if (IsConvex(flat.data(), count, sign))
    Fan(count, triangles.data());
  else
    ClipEars(flat.data(), sign, count, triangles.data());
  return triangles;
}

bool QuadFoldsAlongBd(const Vector& a, const Vector& b, const Vector& c, const Vector& d)
{
  const Vector bd = d - b;
  return !(((c - b) % bd) * (bd % (a - b)) >= 0.0);
}

int PolygonTriangles(const Vector* points, LONG pointCount, const CPolygon& polygon, int corners[2][3])
{
  for (int k = 0; k < 4; ++k)
    if (CornerPoint(polygon, k) < 0 || CornerPoint(polygon, k) >= pointCount)
      return 0;
  const int acSplit[2][3] = {{0, 1, 2}, {0, 2, 3}}, bdSplit[2][3] = {{1, 2, 3}, {1, 3, 0}};
  const bool alongAc = polygon.c == polygon.d ||
                       QuadSplitsAlongAc(points[polygon.a], points[polygon.b], points[polygon.c], points[polygon.d]);
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 3; ++k)
      corners[t][k] = alongAc ? acSplit[t][k] : bdSplit[t][k];
  return polygon.c == polygon.d ? 1 : 2;
}
} // namespace nodes
} // namespace host
