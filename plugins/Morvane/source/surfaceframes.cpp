// Surface frames of a target polygon: corner normals after the Phong settings and the orientation mode, corner
// height scales and u tangents gathered around each corner over polygons connected in UV; normals and height
// scales cached per polygon for one placement run.
#include "surfaceframes.h"

#include <cmath>

#include "geometryinlines.h"
#include "uvcomponentsmesh.h"

namespace
{
// UV corners closer than this (squared) meet across an edge.
const Real kUVEdgeTolerance = 0.001;
// This is the symmetric bound of the 16-bit range, so -32768 is never stored.
const LONG kMaxStoredNormal = 32767;

Bool IsTriangle(const CPolygon& p)
{
  return p.c == p.d;
}

// The corners a polygon computes: a, b and c (in the slot of d) for a triangle, all four for a quad.
LONG ComputedCorners(const CPolygon& p, LONG* slots)
{
  // A triangle computes corner c in slot 3; callers later copy it into slot 2.
  slots[0] = 0;
  slots[1] = 1;
  if (IsTriangle(p))
  {
    slots[2] = 3;
    return 3;
  }
  slots[2] = 2;
  slots[3] = 3;
  return 4;
}

// Side k runs from corner k to k + 1. The side ending at corner k; a triangle's corner c (slot of d) is reached
// by b-c, since its side c-d is degenerate.
LONG PreviousSide(const CPolygon& p, LONG k)
{
  // Examples: for a quad, k = 0 gives side 3 (d to a); for a triangle, k = 3 gives side 1 (b to
  // c), and k = 0 gives side 3, which runs from c to a since d equals c.
  if (IsTriangle(p) && k == 3)
    return 1;
  return (k + 3) & 3;
}

SWORD StoredNormal(Real v)
{
  // A non-finite product is stored as 0; otherwise the value is truncated toward zero and clamped,
  // so it always fits a SWORD.
  Real scaled = v * kNormalScale;
  if (!std::isfinite(scaled))
    return 0;
  return (SWORD)ClampValue(std::trunc(scaled), (Real)-kMaxStoredNormal, (Real)kMaxStoredNormal);
}

PolygonFrameCache* FrameEntry(PlacementContext& ctx, LONG polygon)
{
  // The entry is allocated on first use. It stays null when there is no pool or the allocation
  // fails, and callers then skip caching.
  PolygonFrameCache*& entry = ctx.frames.data[polygon];
  if (!entry && ctx.framePool)
    entry = static_cast<PolygonFrameCache*>(ctx.framePool->Allocate(sizeof(PolygonFrameCache)));
  return entry;
}

// A fresh mark for the polygons of one corner's walks.
void StartWalks(PlacementContext& ctx, LONG start)
{
  // When the stamp wraps to 0, every mark is cleared, so marks left from long before cannot match
  // the restarted stamp.
  if (++ctx.walkStamp == 0)
  {
    for (LONG i = 0; i < ctx.walkMarks.count; ++i)
      ctx.walkMarks.data[i] = 0;
    ctx.walkStamp = 1;
  }
  ctx.walkMarks.data[start] = ctx.walkStamp;
}

// One walk around point from start across side: canStep(from, side, to) decides each step, visit(to) sees each
// polygon entered. TRUE when the walk came back to start (a closed fan). A polygon met before ends the walk.
template <class CanStep, class Visit>
Bool WalkAcross(PlacementContext& ctx, LONG point, LONG start, LONG side, CanStep canStep, Visit visit)
{
  LONG from = start;
  LONG fromSide = side;
  // The polygon across side; a negative index means an open border and ends the walk at once.
  LONG to = ctx.neighbor.GetPolyInfo(start)->face[side];
  while (to >= 0)
  {
    // Getting back to the start means the fan around point is closed, so the caller skips the
    // second walk.
    if (to == start)
      return TRUE;
    // The mark test keeps a walk from circling through a fan that never reaches start again; a
    // refused step stops the walk there.
    if (ctx.walkMarks.data[to] == ctx.walkStamp || !canStep(from, fromSide, to))
      return FALSE;
    ctx.walkMarks.data[to] = ctx.walkStamp;
    visit(to);
    LONG next = -1, nextSide = -1;
    // The next step continues from to, using the neighbour and side the lookup returns for point;
    // a negative next ends the loop.
    FindNeighbourWithVertex(point, from, ctx.neighbor.GetPolyInfo(to)->face, ctx.polygons, &next, &nextSide);
    from = to;
    fromSide = nextSide;
    to = next;
  }
  return FALSE;
}

// Both walks of corner slot k: across its next side, then, unless the fan closed, across its previous side.
template <class CanStep, class Visit>
void WalkCorner(PlacementContext& ctx, LONG polygon, LONG k, CanStep canStep, Visit visit)
{
  const CPolygon& p = ctx.polygons[polygon];
  LONG point = CornerPoint(p, k);
  // One stamp covers both walks of the corner, so a polygon reached by the first walk is not
  // visited again by the second.
  StartWalks(ctx, polygon);
  if (!WalkAcross(ctx, point, polygon, k, canStep, visit))
    WalkAcross(ctx, point, polygon, PreviousSide(p, k), canStep, visit);
}

void AngleLimitedNormals(PlacementContext& ctx, LONG polygon, Vector* normals)
{
  const CPolygon& p = ctx.polygons[polygon];
  Vector own = FaceNormal(ctx.points, p);
  auto canStep = [&](LONG from, LONG side, LONG to) -> Bool {
    // A step needs the angle between the two adjacent faces to be below the Phong angle. It is
    // compared with from rather than the start, so smoothing can chain across gentle bends.
    if (FaceNormal(ctx.points, ctx.polygons[to]) * FaceNormal(ctx.points, ctx.polygons[from]) <= ctx.phongCosine)
      return FALSE;
    // The break table holds four entries per polygon. The range test also rejects a fromSide of -1
    // left by the neighbour lookup.
    LONG edge = 4 * from + side;
    return !(ctx.phongBreaks && edge >= 0 && edge < ctx.phongBreakCount && ctx.phongBreaks[edge]);
  };
  LONG slots[4];
  LONG count = ComputedCorners(p, slots);
  for (LONG i = 0; i < count; ++i)
  {
    LONG k = slots[i];
    // The sum starts from the polygon's own normal and adds the unit normal of each polygon walked
    // into, then is normalised.
    Vector sum = own;
    WalkCorner(ctx, polygon, k, canStep, [&](LONG q) { sum += FaceNormal(ctx.points, ctx.polygons[q]); });
    normals[k] = !sum;
  }
}

void PointSmoothedNormals(PlacementContext& ctx, LONG polygon, Vector* normals)
{
  const CPolygon& p = ctx.polygons[polygon];
  LONG slots[4];
  LONG count = ComputedCorners(p, slots);
  for (LONG i = 0; i < count; ++i)
  {
    LONG k = slots[i];
    LONG* around = nullptr;
    LONG aroundCount = 0;
    // Every polygon sharing the point is summed, whatever the angle between them.
    ctx.neighbor.GetPointPolys(CornerPoint(p, k), &around, &aroundCount);
    Vector sum;
    for (LONG j = 0; j < aroundCount; ++j)
      sum += FaceNormal(ctx.points, ctx.polygons[around[j]]);
    normals[k] = !sum;
  }
}

void SurfaceNormals(PlacementContext& ctx, LONG polygon, Vector* normals)
{
  const CPolygon& p = ctx.polygons[polygon];
  // Without Phong, all four corners take the flat face normal.
  if (!ctx.hasPhong)
  {
    Vector n = FaceNormal(ctx.points, p);
    for (LONG k = 0; k < 4; ++k)
      normals[k] = n;
  }
  else if (ctx.phongAngleLimit)
    AngleLimitedNormals(ctx, polygon, normals);
  else
    PointSmoothedNormals(ctx, polygon, normals);
  // The triangle's corner c was computed in slot 3; copying it keeps both of c's slots equal.
  if (IsTriangle(p))
    normals[2] = normals[3];
}

void OrientNormals(const PlacementContext& ctx, Vector* normals)
{
  const Vector& d = ctx.direction;
  for (LONG k = 0; k < 4; ++k)
  {
    Vector& n = normals[k];
    // Mode 2 only drops the part along direction: n = (0, 0.6, 0.8) with d = (0, 0, 1) gives (0,
    // 0.6, 0). Mode 3 renormalises it: m = 0.8, rest = 0.36, giving (0, 1, 0). A normal parallel
    // to d becomes zero.
    if (ctx.orientation == 2)
      n = n - (n * d) * d;
    else if (ctx.orientation == 3)
    {
      Real m = n * d;
      Real rest = 1.0 - m * m;
      n = rest > 0.0 ? (n - m * d) / Sqrt(rest) : Vector();
    }
  }
}

Real PolygonUVArea(const UVCorners& uv, const CPolygon& p)
{
  // This is the cross product of two UV edges. The quad is split into abc and acd and the signed
  // halves are added before Abs, so the unit square gives 0.5 + 0.5 = 1.
  auto signedArea = [&](LONG i, LONG j, LONG k) {
    return 0.5 * ((uv.u[j] - uv.u[i]) * (uv.v[k] - uv.v[i]) - (uv.v[j] - uv.v[i]) * (uv.u[k] - uv.u[i]));
  };
  if (IsTriangle(p))
    return Abs(signedArea(0, 1, 2));
  return Abs(signedArea(0, 1, 2) + signedArea(0, 2, 3));
}

Real Polygon3DArea(const Vector* points, const CPolygon& p)
{
  if (IsTriangle(p))
    return TriangleArea(points[p.a], points[p.b], points[p.c]);
  return QuadArea(points[p.a], points[p.b], points[p.c], points[p.d]);
}

void ComputeHeightScales(PlacementContext& ctx, LONG polygon, Real* scales)
{
  const CPolygon& p = ctx.polygons[polygon];
  auto canStep = [&](LONG from, LONG side, LONG) { return UVEdgeContinuous(side, from, ctx); };
  LONG slots[4];
  LONG count = ComputedCorners(p, slots);
  for (LONG i = 0; i < count; ++i)
  {
    LONG k = slots[i];
    // The UV and 3D areas are summed over the polygon and the polygons walked into across
    // UV-continuous edges. A 3D area of 4 over a UV area of 0.01 gives sqrt(400) = 20, times
    // invUVScale.
    Real uvSum = PolygonUVArea(ctx.uvCorners[polygon], p);
    Real areaSum = Polygon3DArea(ctx.points, p);
    WalkCorner(ctx, polygon, k, canStep, [&](LONG q) {
      uvSum += PolygonUVArea(ctx.uvCorners[q], ctx.polygons[q]);
      areaSum += Polygon3DArea(ctx.points, ctx.polygons[q]);
    });
    Real scale = Sqrt(areaSum / uvSum) * ctx.invUVScale;
    // A corner without UV area has no scale of its own: the mapper's scale stands in.
    scales[k] = uvSum > 0.0 && std::isfinite(scale) ? scale : ctx.unsignedHeightFactor;
  }
  if (IsTriangle(p))
    scales[2] = scales[3];
}

UVPoint SideEnd(const UVCorners& uv, const CPolygon& p, LONG corner)
{
  // `& 3` wraps side + 1 = 4 back to corner 0.
  return CornerUV(uv, IsTriangle(p), corner & 3);
}

Bool Near(UVPoint a, UVPoint b)
{
  Real du = a.u - b.u, dv = a.v - b.v;
  // The distance is squared, so corners up to about 0.0316 apart meet.
  return du * du + dv * dv < kUVEdgeTolerance;
}
} // namespace

Vector FaceNormal(const Vector* points, const CPolygon& polygon)
{
  // A triangle's normal is taken from its two edges at a; a quad's from its diagonals, d to b
  // crossed with a to c.
  if (IsTriangle(polygon))
    return !((points[polygon.b] - points[polygon.a]) % (points[polygon.c] - points[polygon.a]));
  return !((points[polygon.b] - points[polygon.d]) % (points[polygon.c] - points[polygon.a]));
}

Bool NormalsCached(const PlacementContext& ctx, LONG polygon)
{
  // A null entry means nothing has been cached for the polygon.
  const PolygonFrameCache* entry = ctx.frames.data[polygon];
  return entry && (entry->flags & FRAME_NORMALS_VALID);
}

void CachedCornerNormals(const PlacementContext& ctx, LONG polygon, Vector* normals)
{
  const PolygonFrameCache* entry = ctx.frames.data[polygon];
  for (LONG k = 0; k < 4; ++k)
    normals[k] = Vector(entry->normals[3 * k], entry->normals[3 * k + 1], entry->normals[3 * k + 2]) / kNormalScale;
}

Bool HeightScalesCached(const PlacementContext& ctx, LONG polygon)
{
  const PolygonFrameCache* entry = ctx.frames.data[polygon];
  // Without local height scaling the constant heightFactor applies, so there is always an answer.
  return !ctx.localHeightScale || (entry && (entry->flags & FRAME_HEIGHTS_VALID));
}

void CachedCornerHeightScales(const PlacementContext& ctx, LONG polygon, Real* scales)
{
  if (!ctx.localHeightScale)
  {
    for (LONG k = 0; k < 4; ++k)
      scales[k] = ctx.heightFactor;
    return;
  }
  const PolygonFrameCache* entry = ctx.frames.data[polygon];
  for (LONG k = 0; k < 4; ++k)
    scales[k] = entry->heightScales[k] * ctx.signedHeightScale;
}

void CornerNormals(PlacementContext& ctx, LONG polygon, Vector* normals)
{
  if (NormalsCached(ctx, polygon))
  {
    CachedCornerNormals(ctx, polygon, normals);
    return;
  }
  // Modes 1 to 3 start from the surface normals, which OrientNormals reworks for modes 2 and 3.
  // Any other mode gives all four corners the direction.
  if (ctx.orientation >= 1 && ctx.orientation <= 3)
  {
    SurfaceNormals(ctx, polygon, normals);
    OrientNormals(ctx, normals);
  }
  else
    for (LONG k = 0; k < 4; ++k)
      normals[k] = ctx.direction;
  // Without a cache entry the values are simply not kept.
  PolygonFrameCache* entry = FrameEntry(ctx, polygon);
  if (!entry)
    return;
  for (LONG k = 0; k < 4; ++k)
  {
    entry->normals[3 * k] = StoredNormal(normals[k].x);
    entry->normals[3 * k + 1] = StoredNormal(normals[k].y);
    entry->normals[3 * k + 2] = StoredNormal(normals[k].z);
  }
  // The flag is set only after all twelve components are written.
  entry->flags |= FRAME_NORMALS_VALID;
}

void CornerHeightScales(PlacementContext& ctx, LONG polygon, Real* scales)
{
  if (!HeightScalesCached(ctx, polygon))
  {
    Real computed[4] = {0.0, 0.0, 0.0, 0.0};
    ComputeHeightScales(ctx, polygon, computed);
    PolygonFrameCache* entry = FrameEntry(ctx, polygon);
    if (!entry)
    {
      // Without an entry the values are returned with the same signed scale a cached read applies.
      for (LONG k = 0; k < 4; ++k)
        scales[k] = computed[k] * ctx.signedHeightScale;
      return;
    }
    for (LONG k = 0; k < 4; ++k)
      entry->heightScales[k] = computed[k];
    entry->flags |= FRAME_HEIGHTS_VALID;
  }
  // Freshly computed scales are also read back through the cache. Scales are not quantised, so the
  // first call and later calls agree.
  CachedCornerHeightScales(ctx, polygon, scales);
}

void CornerTangents(PlacementContext& ctx, LONG polygon, Vector* tangents)
{
  const CPolygon& p = ctx.polygons[polygon];
  Vector own = PolygonUTangent(ctx.points, ctx.uvCorners[polygon], p);
  auto canStep = [&](LONG from, LONG side, LONG) { return UVEdgeContinuous(side, from, ctx); };
  LONG slots[4];
  LONG count = ComputedCorners(p, slots);
  for (LONG k = 0; k < 4; ++k)
    tangents[k] = Vector();
  for (LONG i = 0; i < count; ++i)
  {
    LONG k = slots[i];
    Vector sum = own;
    // Unlike the normals, the sums of unit tangents are left unnormalised.
    WalkCorner(ctx, polygon, k, canStep,
               [&](LONG q) { sum += PolygonUTangent(ctx.points, ctx.uvCorners[q], ctx.polygons[q]); });
    tangents[k] = sum;
  }
  if (IsTriangle(p))
    tangents[2] = tangents[3];
}

Vector PolygonUTangent(const Vector* points, const UVCorners& uv, const CPolygon& polygon)
{
  Bool triangle = IsTriangle(polygon);
  Vector n = FaceNormal(points, polygon);
  const Vector& a = points[polygon.a];
  const Vector& b = points[polygon.b];
  const Vector& c = points[polygon.c];
  const Vector& d = points[polygon.d];
  UVPoint ua = CornerUV(uv, triangle, 0), ub = CornerUV(uv, triangle, 1), uc = CornerUV(uv, triangle, 2),
          ud = CornerUV(uv, triangle, 3);
  Matrix e3d, euv;
  if (triangle)
  {
    // A triangle's frame is built on its edges from a; a quad's on its diagonals a to c and d to
    // b. The third axis keeps the frame invertible while those two edges are independent.
    e3d = Matrix(Vector(), b - a, c - a, n);
    euv = Matrix(Vector(), Vector(ub.u - ua.u, ub.v - ua.v, 0.0), Vector(uc.u - ua.u, uc.v - ua.v, 0.0),
                 Vector(0.0, 0.0, 1.0));
  }
  else
  {
    e3d = Matrix(Vector(), c - a, b - d, n);
    euv = Matrix(Vector(), Vector(uc.u - ua.u, uc.v - ua.v, 0.0), Vector(ub.u - ud.u, ub.v - ud.v, 0.0),
                 Vector(0.0, 0.0, 1.0));
  }
  // A singular UV frame inverts as the identity.
  Vector alongU = Vector(1.0, 0.0, 0.0) ^ (!euv);
  return !(alongU ^ e3d);
}

Bool UVEdgeContinuous(LONG side, LONG polygon, const PlacementContext& ctx)
{
  const PolyInfo* info = ctx.neighbor.GetPolyInfo(polygon);
  if (!info || side < 0 || side > 3)
    return FALSE;
  LONG q = info->face[side];
  if (q < 0)
    return FALSE;
  const CPolygon& p = ctx.polygons[polygon];
  const CPolygon& other = ctx.polygons[q];
  LONG from = CornerPoint(p, side), to = CornerPoint(p, (side + 1) & 3);
  // j is the side of other that has the same two points, in either order; it is -1 when other does
  // not share the edge.
  LONG j = FindPolygonEdge(from, to, other.a, other.b, other.c, other.d);
  if (j < 0)
    return FALSE;
  UVPoint p1 = SideEnd(ctx.uvCorners[polygon], p, side), p2 = SideEnd(ctx.uvCorners[polygon], p, side + 1);
  UVPoint q1 = SideEnd(ctx.uvCorners[q], other, j), q2 = SideEnd(ctx.uvCorners[q], other, j + 1);
  // Either order is accepted, since two neighbours usually run their shared edge in opposite
  // directions: p's a to b against other's b to a matches q2 with p1 and q1 with p2.
  return (Near(q1, p1) && Near(q2, p2)) || (Near(q2, p1) && Near(q1, p2));
}
