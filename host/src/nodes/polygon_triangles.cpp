// Splitting polygons into triangles that stay inside them: quadrangles along the diagonal inside them, larger
// polygons by ear clipping on the polygon flattened across its mean normal. Convex polygons come out as the fan
// from their first corner, so meshes without concave polygons are split as before.
#include "host_polygons.h"

#include <cmath>

namespace host
{
namespace nodes
{
namespace
{
struct Flat
{
  Real x, y;
};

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
void Flatten(const Vector* corners, LONG count, const Vector& normal, Flat* flat, Real* sign)
{
  const Real ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  for (LONG i = 0; i < count; ++i)
  {
    const Vector& p = corners[i];
    if (az >= ax && az >= ay)
      flat[i] = Flat{p.x, p.y};
    else if (ax >= ay)
      flat[i] = Flat{p.y, p.z};
    else
      flat[i] = Flat{p.z, p.x};
  }
  const Real dominant = az >= ax && az >= ay ? normal.z : ax >= ay ? normal.x : normal.y;
  *sign = dominant < 0.0 ? -1.0 : 1.0;
}

// Twice the signed area of a b c, positive when it turns as the polygon does.
Real Turn(const Flat& a, const Flat& b, const Flat& c, Real sign)
{
  return sign * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

bool Same(const Flat& a, const Flat& b)
{
  return a.x == b.x && a.y == b.y;
}

// Scratch for clipping: the ring of corners left and which of them are reflex.
struct Ring
{
  LONG* prev;
  LONG* next;
  char* reflex;
  LONG* reflexList; // every corner reflex at the start; a corner never turns reflex later
  LONG reflexCount;
};

// Whether the corner's triangle with its neighbours holds no reflex corner, on its sides included.
bool IsEar(const Flat* flat, Real sign, const Ring& ring, LONG v)
{
  const LONG a = ring.prev[v], c = ring.next[v];
  if (ring.reflex[v])
    return false;
  const Flat &pa = flat[a], &pv = flat[v], &pc = flat[c];
  for (LONG k = 0; k < ring.reflexCount; ++k)
  {
    const LONG r = ring.reflexList[k];
    if (!ring.reflex[r] || r == a || r == v || r == c)
      continue;
    const Flat& q = flat[r];
    if (Same(q, pa) || Same(q, pv) || Same(q, pc))
      continue;
    if (Turn(pa, pv, q, sign) >= 0.0 && Turn(pv, pc, q, sign) >= 0.0 && Turn(pc, pa, q, sign) >= 0.0)
      return false;
  }
  return true;
}

void ClipEars(const Flat* flat, Real sign, LONG count, Ring& ring, std::array<LONG, 3>* triangles)
{
  for (LONG i = 0; i < count; ++i)
  {
    ring.prev[i] = (i + count - 1) % count;
    ring.next[i] = (i + 1) % count;
  }
  ring.reflexCount = 0;
  for (LONG i = 0; i < count; ++i)
  {
    ring.reflex[i] = Turn(flat[ring.prev[i]], flat[i], flat[ring.next[i]], sign) < 0.0;
    if (ring.reflex[i])
      ring.reflexList[ring.reflexCount++] = i;
  }
  auto updateReflex = [&](LONG i) {
    ring.reflex[i] = ring.reflex[i] && Turn(flat[ring.prev[i]], flat[i], flat[ring.next[i]], sign) < 0.0;
  };
  // From the corner after the first, so a convex polygon is cut into the fan from its first corner.
  LONG v = 1, left = count, tried = 0, made = 0;
  while (left > 3)
  {
    // A ring with no ear left (sides that cross) loses the corner tried first.
    if (tried < left && !IsEar(flat, sign, ring, v))
    {
      v = ring.next[v];
      ++tried;
      continue;
    }
    const LONG a = ring.prev[v], c = ring.next[v];
    triangles[made++] = {a, v, c};
    ring.next[a] = c;
    ring.prev[c] = a;
    ring.reflex[v] = 0;
    updateReflex(a);
    updateReflex(c);
    v = c;
    --left;
    tried = 0;
  }
  triangles[made] = {ring.prev[v], v, ring.next[v]};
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
  std::vector<Flat> flat((size_t)count);
  Real sign;
  Flatten(corners.data(), count, normal, flat.data(), &sign);
  std::vector<LONG> links(3 * (size_t)count);
  std::vector<char> reflex((size_t)count);
  Ring ring{links.data(), links.data() + count, reflex.data(), links.data() + 2 * count, 0};
  ClipEars(flat.data(), sign, count, ring, triangles.data());
  return triangles;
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
