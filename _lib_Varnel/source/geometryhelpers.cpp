// Intersection and distance routines of GeometryHelpers, in 64-bit floats.
#include "geometryhelpers.h"
#include <cmath>

namespace
{
// The single-precision constant 1e-12, widened: the parallel test of two 2D lines.
const Real kParallelDeterminantSquare = (Real)1e-12f;
const Real kParallelRayTriangle = 1e-9;
const Real kOneThird = 0.3333333333333333;
const Real kNearlyParallelLineSegment = 0.001;
const Real kUpAxisThreshold = 1e-6;

// Gives kNoHit carrying the sign of its argument; zero counts as positive.
Real SignedHuge(Real sign)
{
  return sign < 0.0 ? -GeometryHelpers::kNoHit : GeometryHelpers::kNoHit;
}

// Intersects the line o + d·t with triangle tri[0..2] and writes the point to hit when hit is
// non-null; rejectBehind refuses t <= 0.
Bool IntersectTriangle(const Vector& o, const Vector& d, const Vector* tri, Vector* hit, Bool rejectBehind)
{
  const Vector& A = tri[0];
  const Vector& B = tri[1];
  const Vector& C = tri[2];
  // Bounding-sphere rejection before any division by the plane.
  Vector G = (A + B + C) * kOneThird;
  Vector toCentre = G - o;
  Real dd = d * d;
  if (dd == 0.0)
    return FALSE;
  // t0 is the parameter of the line's closest approach to the centroid; a zero direction has none,
  // hence the early return.
  Real t0 = (d * toCentre) / dd;
  Real radiusSquare = FMax(LenSquare(A - G), FMax(LenSquare(B - G), LenSquare(C - G)));
  if (LenSquare(d * t0 - toCentre) > radiusSquare)
    return FALSE;

  const Vector edges[3] = {B - A, C - B, A - C};
  const Vector starts[3] = {A, B, C};
  // Unit normal from (C-A)×(B-A); the parallel threshold below is compared against d·n, so it
  // scales with the length of d.
  Vector n = !(edges[2] % edges[0]);
  Real den = d * n;
  if (Abs(den) < kParallelRayTriangle)
    return FALSE;
  Real t = (n * A - n * o) / den;
  if (rejectBehind && t <= 0.0)
    return FALSE;
  Vector point = o + d * t;
  // The point must lie on the inner side of each edge, with inner side as fixed by n and the
  // vertex order; a point exactly on an edge passes.
  for (int i = 0; i < 3; ++i)
    if ((point - starts[i]) * (n % edges[i]) < 0.0)
      return FALSE;
  if (hit)
    *hit = point;
  return TRUE;
}
} // namespace

// Parameters are in units of d. Example: o=(0,0), d=(1,0), c=(5,0), r=2 gives f=5, s=2, nearT=3,
// farT=7.
Bool GeometryHelpers::IntersectRayCircle2D(const Vector2D& o, const Vector2D& d, const Vector2D& c, Real r, Real& nearT,
                                           Real& farT)
{
  nearT = kNoHit;
  farT = kNoHit;
  Real e = Dot2D(d, d);
  if (e == 0.0)
    return FALSE;
  Real f = Dot2D(d, c - o) / e;
  Vector2D closest = o + d * f - c;
  Real distSquare = Dot2D(closest, closest);
  // A tangent line (distance equal to r) counts as a miss.
  if (distSquare >= r * r)
    return FALSE;
  Real s = std::sqrt((r * r - distSquare) / e);
  Real farParam = f + s;
  Real nearParam = f - s;
  if (nearParam > 0.0)
  {
    nearT = nearParam;
    farT = farParam;
    return TRUE;
  }
  // The origin is inside the circle, so both outputs take the exit parameter.
  if (farParam > 0.0)
  {
    nearT = farParam;
    farT = farParam;
    return TRUE;
  }
  return FALSE;
}

// Solves p + u·s = q + v·t. Example: p=(0,0), u=(1,0), q=(2,-1), v=(0,1) gives det 1, then t=1 and
// s=2, meeting at (2,0).
Bool GeometryHelpers::IntersectLines2D(const Vector2D& p, const Vector2D& u, const Vector2D& q, const Vector2D& v,
                                       Real& s, Real& t)
{
  // The columns v and -u map (t, s) to p - q; inverting them recovers the parameters.
  Affine2D m;
  m.c1 = v;
  m.c2 = Vector2D(-u.x, -u.y);
  m.t = Vector2D(0.0, 0.0);
  Real det = v.x * (-u.y) - v.y * (-u.x);
  if (det * det < kParallelDeterminantSquare)
  {
    s = kNoHit;
    t = kNoHit;
    return FALSE;
  }
  InvertAffine2D(m, det);
  Vector2D ts = m.Apply(p - q);
  t = ts.x;
  s = ts.y;
  return TRUE;
}

// Inverts the 2×2 part with the given determinant and maps the translation back through it; a zero
// determinant leaves m unchanged.
void GeometryHelpers::InvertAffine2D(Affine2D& m, Real det)
{
  if (det == 0.0)
    return;
  Real k = 1.0 / det;
  Affine2D inv;
  inv.c1 = Vector2D(k * m.c2.y, -k * m.c1.y);
  inv.c2 = Vector2D(-k * m.c2.x, k * m.c1.x);
  Vector2D moved = inv.c1 * m.t.x + inv.c2 * m.t.y;
  inv.t = Vector2D(-moved.x, -moved.y);
  m = inv;
}

// Parallel vectors have no finite cotangent: kNoHit with the sign of the dot product, 0 when it is 0 too.
Real GeometryHelpers::CotangentOfAngle(const Vector& u, const Vector& v)
{
  Real cross = Len(u % v);
  Real dot = u * v;
  if (cross == 0.0)
    return dot == 0.0 ? 0.0 : SignedHuge(dot);
  return dot / cross;
}

Real GeometryHelpers::CotangentOfAngle2D(const Vector2D& u, const Vector2D& v)
{
  // The absolute value of the cross product makes the result independent of the order of u and v.
  Real cross = Abs(u.x * v.y - v.x * u.y);
  Real dot = Dot2D(u, v);
  if (cross == 0.0)
    return dot == 0.0 ? 0.0 : SignedHuge(dot);
  return dot / cross;
}

Bool GeometryHelpers::IntersectRayTriangle(const Vector& o, const Vector& d, const Vector* triangle, Vector* hit,
                                           Bool rejectBehind)
{
  return IntersectTriangle(o, d, triangle, hit, rejectBehind);
}

Bool GeometryHelpers::IntersectLineTriangle(const Vector& o, const Vector& d, const Vector* triangle, Vector* hit)
{
  return IntersectTriangle(o, d, triangle, hit, FALSE);
}

// A segment of zero length has its one point as the closest point, and no foot on it.
Bool GeometryHelpers::ClosestPointOnSegment(const Vector& a, const Vector& b, const Vector& p, Vector& out)
{
  Vector ab = b - a;
  Real lengthSquare = ab * ab;
  if (lengthSquare == 0.0)
  {
    out = a;
    return FALSE;
  }
  // t is the projection of p onto ab as a fraction of its length; TRUE only when 0 <= t <= 1,
  // otherwise the nearer endpoint is written.
  Real t = ((p - a) * ab) / lengthSquare;
  if (t < 0.0)
  {
    out = a;
    return FALSE;
  }
  if (t > 1.0)
  {
    out = b;
    return FALSE;
  }
  out = a + ab * t;
  return TRUE;
}

Bool GeometryHelpers::ClosestPointOnSegment2D(const Vector2D& a, const Vector2D& b, const Vector2D& p, Vector2D& out)
{
  Vector2D ab = b - a;
  Real lengthSquare = Dot2D(ab, ab);
  if (lengthSquare == 0.0)
  {
    out = a;
    return FALSE;
  }
  Real t = Dot2D(p - a, ab) / lengthSquare;
  if (t < 0.0)
  {
    out = a;
    return FALSE;
  }
  if (t > 1.0)
  {
    out = b;
    return FALSE;
  }
  out = a + ab * t;
  return TRUE;
}

// A zero direction measures from o in every mode.
Real GeometryHelpers::DistancePointLine(const Vector& o, const Vector& d, const Vector& p, LONG mode)
{
  // Mode 1 measures to a ray from o, mode 2 to the segment o..o+d, mode 3 to the infinite line;
  // other modes give 0.
  Real dd = d * d;
  Real m = dd == 0.0 ? 0.0 : ((p - o) * d) / dd;
  switch (mode)
  {
    case 1: return m < 0.0 ? Len(p - o) : Len(o + d * m - p);
    case 2:
      if (m < 0.0)
        return Len(p - o);
      if (m > 1.0)
        return Len(p - (o + d));
      return Len(o + d * m - p);
    case 3: return Len(o + d * m - p);
    default: return 0.0;
  }
}

Real GeometryHelpers::DistanceLineSegment(const Vector& p, Vector& d, const Vector& a, const Vector& b, Vector& out)
{
  // d is normalised in place, so the caller's vector changes.
  d = !d;
  Real len = Len(b - a);
  if (len == 0.0)
  {
    // A point segment: its distance from the line.
    out = a;
    Vector w = a - p;
    return Len(w - d * (w * d));
  }
  Vector u = (b - a) / len;
  // The squared sine of the angle between the line and the segment is below 0.001, so the segment
  // point nearest p stands in for the closest pair.
  if (LenSquare(d % u) < kNearlyParallelLineSegment)
  {
    Real g = (p - a) * u;
    if (g > len)
      out = b;
    else if (g < 0.0)
      out = a;
    else
      out = a + u * g;
    return Len(out - p);
  }
  Real k = d * u;
  Real J = d * (a - p);
  Real H = u * (a - p);
  Real dd = d * d;
  Real uu = u * u;
  Real D = dd * uu - k * k;
  // Closest-approach parameter along the segment; beyond either end it is clamped, and s is
  // recomputed as the projection of that endpoint onto the line.
  Real t = (J * k - H * dd) / D;
  Real s;
  if (t > len)
  {
    out = b;
    s = d * (b - p);
  }
  else if (t < 0.0)
  {
    out = a;
    s = d * (a - p);
  }
  else
  {
    out = a + u * t;
    s = (J * uu - H * k) / D;
  }
  return Len(p + d * s - out);
}

void GeometryHelpers::MatrixFromDirection(Matrix& out, const Vector& direction)
{
  out = Matrix();
  Vector n = !direction;
  out.v3 = n;
  // A direction within about 0.001 of the z axis cannot be crossed with z reliably, so fixed x and
  // y axes are used.
  if (n.x * n.x + n.y * n.y > kUpAxisThreshold)
  {
    // v2 is perpendicular to both the direction and z, and v1 completes the frame.
    out.v2 = !(n % Vector(0.0, 0.0, 1.0));
    out.v1 = !(out.v2 % n);
  }
  else
  {
    out.v1 = Vector(1.0, 0.0, 0.0);
    out.v2 = Vector(0.0, 1.0, 0.0);
  }
}
