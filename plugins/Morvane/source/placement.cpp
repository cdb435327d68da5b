// Placement through the UV layout: building the per-mapper context, tiling and mirroring, finding the UV polygon
// under a point and carrying points and matrices onto the target's surface.
#include "placement.h"

#include <cmath>

#include "changefingerprint.h"
#include "debugdump.h"
#include "surfaceframes.h"

namespace
{
// Block size handed to MemoryPool::Alloc; each BuildPlacementContext frees the context's old pool
// and allocates a new one with it.
const VLONG kFramePoolBlock = 0x80000;
// Exponent of the polygon count in the grid's cell size: about M^0.3 polygons per cell.
const Real kCellSizeExponent = 0.35;
// A direction shorter than this (squared) cannot orient normals; surface normals are used instead.
const Real kMinDirectionSquare = 0.001;
// BarycentricInTriangle compares this with the square of twice the signed UV area, so a triangle
// whose doubled area is below about 3.2e-10 in size is never reported as containing a point.
const Real kDegenerateTriangle = 1e-19;
// Slack for the inside tests: barycentric weights may fall this far below 0 (or their sum this far
// above 1), and a point's position along a quad edge may run this far past either end.
const Real kInsideTolerance = 1e-6;
// Edge-function values within plus or minus this count as lying on the edge's line in
// WachspressInQuad; AcceptanceBounds divides it by the shortest side to widen its box by the same
// distance.
const Real kEdgeFunctionZero = 1e-18;
// An interpolated normal with a squared length below this falls back to the context's direction in
// LocateMatrixOnSurface.
const Real kZeroNormalSquare = 1e-18;
// When the interpolated tangent's squared length, less this, is below the square of its component
// along the normal, the tangent counts as parallel to the normal (or as zero) and is nudged.
const Real kParallelTangent = 1e-9;
// Share of the face normal crossed with the surface normal that is added to a tangent found
// parallel.
const Real kTangentNudge = 0.1;
// Acceptance boxes: a shape is well formed when each corner's turn is at least this share of its sides' product
// (for a triangle, twice its area against its extent squared); boxes are widened by this share of their extent,
// far beyond the inside tolerances, and by a share of the coordinates' size for rounding.
const Real kWellShapedTurn = 1e-3;
const Real kBoundsMargin = 1e-3;
const Real kRoundingMargin = 1e-9;
// Bound of the box that accepts every point, used when a polygon's box cannot be trusted to
// contain all its hits.
const Real kUnbounded = HUGE_VAL;

Real Cross2(Real ax, Real ay, Real bx, Real by)
{
  return ax * by - ay * bx;
}

// (b - a) x (p - o) in 2D.
Real EdgeFunction(UVPoint a, UVPoint b, UVPoint p, UVPoint o)
{
  // With o = a this is the usual edge function; WachspressInQuad also passes o = b to measure from
  // the edge's end. Its sign tells the side of the line through a and b that p lies on.
  return Cross2(b.u - a.u, b.v - a.v, p.u - o.u, p.v - o.v);
}

Real Dot2(Real ax, Real ay, Real bx, Real by)
{
  return ax * bx + ay * by;
}

// (p - o) . (b - a)
Real EdgeDot(UVPoint p, UVPoint o, UVPoint a, UVPoint b)
{
  return Dot2(p.u - o.u, p.v - o.v, b.u - a.u, b.v - a.v);
}

Real DistanceSquare(UVPoint p, UVPoint o)
{
  return Dot2(p.u - o.u, p.v - o.v, p.u - o.u, p.v - o.v);
}

// Inverts the 2x2 part and moves the offset back: with c = f = 2, e = d = 0 and gx = 10, det is 4,
// v1 = (0.5, 0) and off = (-5, 0), so x = 12 maps to u = 1, which the forward map sends to 2 * 1 +
// 10 = 12.
Matrix InverseRectTransform(const UVRectTransform& t)
{
  Real det = t.c * t.f - t.e * t.d;
  if (det == 0.0)
    return Matrix(Vector(t.gx, t.gy, 0.0), Vector(t.c, t.d, 0.0), Vector(t.e, t.f, 0.0), Vector(0.0, 0.0, 1.0));
  Vector v1(t.f / det, -t.d / det, 0.0);
  Vector v2(-t.e / det, t.c / det, 0.0);
  Vector off = -(v1 * t.gx + v2 * t.gy);
  return Matrix(off, v1, v2, Vector(0.0, 0.0, 1.0));
}

// The display rectangle gives one tile; with minX = -100 and maxX = 100, tileX is 200, invTileX
// 0.005 and the x origin -100.
void SetTiling(PlacementContext& ctx, const Box2D& rect)
{
  ctx.tileX = rect.maxX - rect.minX;
  ctx.tileY = rect.maxY - rect.minY;
  // Written as !(> 0) so a NaN size also falls back to 1, keeping the inverse finite.
  if (!(ctx.tileX > 0.0))
    ctx.tileX = 1.0;
  if (!(ctx.tileY > 0.0))
    ctx.tileY = 1.0;
  ctx.invTileX = 1.0 / ctx.tileX;
  ctx.invTileY = 1.0 / ctx.tileY;
  ctx.tileOriginX = rect.minX;
  ctx.tileOriginY = rect.minY;
}

// Returns FALSE only when the break array cannot be sized or filled; no Phong, no angle limit or
// no edge break all succeed with nothing more read.
Bool ReadPhongSettings(PlacementContext& ctx)
{
  GetPhongSettings(ctx.target, &ctx.hasPhong, &ctx.phongAngleLimit, &ctx.phongAngle, &ctx.phongEdgeBreak);
  if (!ctx.hasPhong || !ctx.phongAngleLimit)
    return TRUE;
  ctx.phongCosine = Cos(ctx.phongAngle);
  if (!ctx.phongEdgeBreak)
    return TRUE;
  // The break array holds four entries per polygon, so a count whose product would overflow a LONG
  // fails the build.
  if (ctx.polygonCount > MAXLONGl / 4)
    return FALSE;
  ctx.phongBreakCount = 4 * ctx.polygonCount;
  BaseSelect* breaks = ctx.target->GetPhongBreak();
  if (ctx.phongBreakCount == 0 || !breaks)
    return TRUE;
  // The array is released with GeFree in the destructor.
  ctx.phongBreaks = breaks->ToArray(ctx.phongBreakCount);
  return ctx.phongBreaks != nullptr;
}

// Checks all four indices, d included, which a triangle repeats from c.
Bool PolygonInMesh(const CPolygon& p, LONG pointCount)
{
  return p.a >= 0 && p.b >= 0 && p.c >= 0 && p.d >= 0 && p.a < pointCount && p.b < pointCount && p.c < pointCount &&
         p.d < pointCount;
}

// Frames read the points of every polygon they walk over, so a mesh naming missing points is not mapped.
Bool AllPolygonsInMesh(const CPolygon* polygons, LONG polygonCount, LONG pointCount)
{
  for (LONG i = 0; i < polygonCount; ++i)
    if (!PolygonInMesh(polygons[i], pointCount))
      return FALSE;
  return TRUE;
}

// A box that lets every point through to the exact polygon test.
AcceptanceBox Unbounded()
{
  return AcceptanceBox{-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};
}

// Strictly convex with every turn well away from straight, and no side of length 0.
Bool IsWellShapedConvex(const UVPoint* corner, LONG count)
{
  // The first turn sets the winding; each later turn must have the same sign.
  Real sign = 0.0;
  for (LONG k = 0; k < count; ++k)
  {
    const UVPoint& prev = corner[(k + count - 1) % count];
    const UVPoint& at = corner[k];
    const UVPoint& next = corner[(k + 1) % count];
    // The cross product of the incoming and outgoing sides at corner k; its size over the sides'
    // product is the sine of the turn angle.
    Real turn = Cross2(at.u - prev.u, at.v - prev.v, next.u - at.u, next.v - at.v);
    Real sides = Sqrt(DistanceSquare(at, prev) * DistanceSquare(next, at));
    // Rejects a zero-length side, NaN, and any turn whose sine is below 1e-3; a unit square has
    // turn 1 against sides 1 at each corner and passes.
    if (!(sides > 0.0) || !(Abs(turn) >= kWellShapedTurn * sides))
      return FALSE;
    if (sign == 0.0)
      sign = turn;
    else if ((turn > 0.0) != (sign > 0.0))
      return FALSE;
  }
  return TRUE;
}

// Sized to every polygon but filled only for used ones; only used polygons enter the grid, so only
// their entries are looked up.
Bool BuildAcceptanceBounds(PlacementContext& ctx, const MapperLink* link)
{
  ctx.acceptanceBounds.Free();
  if (!ctx.acceptanceBounds.Resize(ctx.polygonCount))
    return FALSE;
  ForEachUsedPolygon(link,
                     [&](LONG i) { ctx.acceptanceBounds[i] = AcceptanceBounds(ctx.polygons[i], ctx.uvCorners[i]); });
  return TRUE;
}

// The cell size is the square root of a quarter of the UV box's area over used^0.35: a 1 x 1 box
// with 1000 used polygons gives 0.5 / 11.2, about 0.045. Used counts the selection before it is
// clipped to the stored count.
Bool BuildGrid(PlacementContext& ctx, const MapperLink* link)
{
  LONG used = link->selection ? link->selection->GetCount() : ctx.polygonCount;
  const Box2D& box = link->uvBox;
  Real size =
    Sqrt(((box.maxX - box.minX) * 0.5) * ((box.maxY - box.minY) * 0.5)) / std::pow((Real)used, kCellSizeExponent);
  if (!ctx.grid.InitGrid(size, box.minX, box.minY, box.maxX, box.maxY))
    return FALSE;
  Bool ok = TRUE;
  ForEachUsedPolygon(link, [&](LONG i) {
    const CPolygon& p = ctx.polygons[i];
    const UVCorners& uv = ctx.uvCorners[i];
    Bool inserted = p.IsTriangle()
                      ? ctx.grid.InsertTriangle(i, CornerUV(uv, TRUE, 0), CornerUV(uv, TRUE, 1), CornerUV(uv, TRUE, 2))
                      : ctx.grid.InsertQuad(i, CornerUV(uv, FALSE, 0), CornerUV(uv, FALSE, 1), CornerUV(uv, FALSE, 2),
                                            CornerUV(uv, FALSE, 3));
    // One failed insertion fails the build, though the walk still visits the remaining polygons.
    ok = ok && inserted;
  });
  return ok;
}

LONG CornerCount(const CPolygon& p)
{
  return p.IsTriangle() ? 3 : 4;
}

// Weights are applied as given, without renormalising, so the result's length follows theirs.
Vector Weighted(const Vector* values, const Real* w, LONG count)
{
  Vector sum;
  for (LONG k = 0; k < count; ++k)
    sum += w[k] * values[k];
  return sum;
}

// Folds the coordinate into one tile by its index k and fraction; with mirroring, odd tiles run
// backwards. With origin 0 and size 200, x = 450 gives k = 2, fraction 0.25 and 50; x = 250 gives
// k = 1, so a mirrored tile yields 0.75 and 150.
void TileAxis(Real& coordinate, Real origin, Real size, Real inverse, Bool mirror)
{
  Real s = (coordinate - origin) * inverse;
  Real k, fraction;
  if (s > 0.0)
  {
    k = std::trunc(s);
    fraction = s - k;
  }
  else
  {
    // For s at or below 0, k is one past trunc(-s) so the fraction lands in (0, 1]: x = -50 gives
    // s = -0.25, k = 1, fraction 0.75 and 150, or 50 mirrored. A whole s such as 0 yields fraction
    // 1, the tile's far edge.
    Real t = std::trunc(-s);
    k = t + 1.0; // trunc(-s) XOR 1 has the other parity; only the parity is used
    fraction = t + s + 1.0;
  }
  // Parity in double: a huge tile index does not overflow an integer.
  if (mirror && std::fmod(k, 2.0) != 0.0)
    fraction = 1.0 - fraction;
  // Scales the fraction back to a coordinate inside the tile.
  coordinate = fraction * size + origin;
}
} // namespace

// Both fingerprints start at the seed value that ApplyPlacementSettings compares its new checksums
// against.
PlacementContext::PlacementContext()
  : target(nullptr), selection(nullptr), uvCorners(nullptr), weights(nullptr), pointCount(0), polygonCount(0),
    points(nullptr), polygons(nullptr), hasPhong(0), phongAngleLimit(0), phongAngle(0.0), phongEdgeBreak(0),
    phongCosine(0.0), phongBreaks(nullptr), phongBreakCount(0), tileX(1.0), tileY(1.0), invTileX(1.0), invTileY(1.0),
    tileOriginX(0.0), tileOriginY(0.0), heightFactor(0.0), uvArea(0.0), area3D(0.0), localHeightScale(FALSE),
    invUVScale(1.0), signedHeightScale(1.0), direction(0.0, 1.0, 0.0), orientation(1), tile(FALSE), mirror(FALSE),
    orientationFingerprint(kFingerprintStart), heightFingerprint(kFingerprintStart), framePool(nullptr),
    unsignedHeightFactor(0.0), walkStamp(0)
{
}

PlacementContext::~PlacementContext()
{
  MemoryPool::Free(framePool);
  GeFree(phongBreaks);
}

// Copies the generator's transform, scale and display rectangle by value into the snapshot the
// placement reads.
PlacementTransform TransformOf(const AGenerator* gen)
{
  PlacementTransform t;
  t.transform = gen->transform;
  t.scale = gen->transformScale;
  t.displayRect = gen->displayRect;
  return t;
}

// Fills the context in order: link and mesh arrays, inverse transform, tiling, Phong data, grid
// and boxes, neighbours, frame storage, then settings. Any FALSE leaves it partly built and
// unusable.
Bool BuildPlacementContext(PlacementContext& ctx, const PlacementTransform& transform, const MapperLink* link,
                           const Real* weights, const BaseContainer* bc)
{
  ctx.target = link->target;
  ctx.selection = link->selection;
  ctx.uvCorners = link->uvCorners;
  ctx.weights = weights;
  if (!ctx.target || !ctx.uvCorners)
    return FALSE;
  ctx.points = ctx.target->GetPointR();
  ctx.pointCount = ctx.target->GetPointCount();
  ctx.polygons = ctx.target->GetPolygonR();
  ctx.polygonCount = ctx.target->GetPolygonCount();
  // The UV corners hold one entry per polygon of the count stored at setup, so a mesh whose count
  // changed since then is not mapped.
  if (ctx.polygonCount != link->polygonCount || !AllPolygonsInMesh(ctx.polygons, ctx.polygonCount, ctx.pointCount))
    return FALSE;
  ctx.rectToUV = InverseRectTransform(transform.transform);
  // A size of 0 stored in a scene (validation clamps only edits) leaves no scale to divide by.
  if (transform.scale == 0.0 || !std::isfinite(transform.scale))
    return FALSE;
  ctx.invUVScale = 1.0 / transform.scale;
  // Mirror only takes effect while tiling is on, since FindContainingPolygon calls TileMirror only
  // then.
  ctx.tile = bc->GetBool(AGEN_TILE);
  ctx.mirror = bc->GetBool(AGEN_MIRROR);
  if (ctx.tile)
    SetTiling(ctx, transform.displayRect);
  if (!ReadPhongSettings(ctx))
    return FALSE;
  ctx.uvArea = link->uvArea;
  ctx.area3D = link->area3D;
  if (!BuildGrid(ctx, link) || !BuildAcceptanceBounds(ctx, link))
    return FALSE;
  if (!ctx.neighbor.Init(ctx.pointCount, ctx.polygons, ctx.polygonCount, ctx.selection))
    return FALSE;
  // The pool and per-polygon frames and walk marks are cleared together, so no frame from an
  // earlier build stays in the arrays.
  MemoryPool::Free(ctx.framePool);
  ctx.framePool = MemoryPool::Alloc(kFramePoolBlock);
  ctx.frames.Free();
  ctx.walkMarks.Free();
  if (!ctx.framePool || !ctx.frames.Resize(ctx.polygonCount) || !ctx.walkMarks.Resize(ctx.polygonCount))
    return FALSE;
  return ApplyPlacementSettings(ctx, bc);
}

// Can also run alone on a built context: it rereads the settings and clears the validity bits of
// cached frames the change affects. It always returns TRUE.
Bool ApplyPlacementSettings(PlacementContext& ctx, const BaseContainer* bc)
{
  ctx.localHeightScale = bc->GetBool(AGEN_LOCAL_HEIGHT);
  ctx.signedHeightScale = bc->GetReal(AGEN_HEIGHT_SCALE, kHeightScaleInit);
  if (bc->GetReal(AGEN_NEGATE_HEIGHT, 0.0) != 0.0)
    ctx.signedHeightScale = -ctx.signedHeightScale;
  ctx.orientation = bc->GetLong(AGEN_ORIENTATION, 0);
  ctx.direction = bc->GetVector(AGEN_DIRECTION, kDirectionInit);
  // Only a non-default orientation needs the direction; one shorter than about 0.032 resets both
  // to the defaults, else the direction is normalised.
  if (ctx.orientation != kOrientationInit && LenSquare(ctx.direction) < kMinDirectionSquare)
  {
    ctx.orientation = kOrientationInit;
    ctx.direction = kDirectionInit;
  }
  else
    ctx.direction = !ctx.direction;
  // The height factor turns UV lengths into 3D ones and divides by the scale: area3D 400, uvArea 1
  // and scale 2 give 20 * 0.5 = 10, and -10 with the height negated. A UV area of 0 counts as 1.
  Real uvArea = ctx.uvArea == 0.0 ? 1.0 : ctx.uvArea;
  ctx.unsignedHeightFactor = Sqrt(ctx.area3D / uvArea) * ctx.invUVScale;
  ctx.heightFactor = ctx.unsignedHeightFactor * ctx.signedHeightScale;

  ULONG orientationCrc = Crc32UpdateVector(kFingerprintStart, ctx.direction);
  orientationCrc = Crc32UpdateLong(orientationCrc, (ULONG)ctx.orientation);
  ULONG heightCrc = Crc32UpdateLong(kFingerprintStart, (ULONG)ctx.localHeightScale);
  UCHAR stale = 0;
  // Orientation covers direction and orientation; height covers only the local height switch. A
  // changed checksum clears that validity bit on every existing frame.
  if (orientationCrc != ctx.orientationFingerprint)
    stale |= FRAME_NORMALS_VALID;
  if (heightCrc != ctx.heightFingerprint)
    stale |= FRAME_HEIGHTS_VALID;
  ctx.orientationFingerprint = orientationCrc;
  ctx.heightFingerprint = heightCrc;
  if (stale)
    for (LONG i = 0; i < ctx.frames.count; ++i)
      if (ctx.frames.data[i])
        ctx.frames.data[i]->flags &= (UCHAR)~stale;
  return TRUE;
}

// p is tiled in place, so callers see the tiled point; its z is ignored here. The first candidate
// in the cell's list whose box and exact test accept the point wins, so on a shared edge list
// order decides.
Bool FindContainingPolygon(const PlacementContext& ctx, Vector& p, LONG& polygon, Real* w)
{
  if (ctx.tile)
    TileMirror(ctx, p);
  Vector uv = ctx.rectToUV * Vector(p.x, p.y, 0.0);
  UVPoint point;
  point.u = uv.x;
  point.v = uv.y;
  UVPoint cell = point;
  // Each candidate is screened by its acceptance box before the weights are computed.
  for (const GridReference* ref = ctx.grid.LookupCell(cell); ref; ref = ref->next)
  {
    LONG i = ref->polygon;
    if (i < ctx.acceptanceBounds.count && !InsideBox(ctx.acceptanceBounds.data[i], point))
      continue;
    const CPolygon& poly = ctx.polygons[i];
    const UVCorners& c = ctx.uvCorners[i];
    // Triangles fill three weights; zeroing the fourth keeps w fully defined.
    w[3] = 0.0;
    Bool inside = poly.IsTriangle()
                    ? BarycentricInTriangle(point, CornerUV(c, TRUE, 0), CornerUV(c, TRUE, 1), CornerUV(c, TRUE, 2), w)
                    : WachspressInQuad(point, CornerUV(c, FALSE, 0), CornerUV(c, FALSE, 1), CornerUV(c, FALSE, 2),
                                       CornerUV(c, FALSE, 3), w);
    if (inside)
    {
      polygon = i;
      return TRUE;
    }
  }
  return FALSE;
}

// Interpolates position and a lift of scaled normals with the same weights: weights (0.5, 0.5, 0)
// on points (0, 0, 0) and (2, 0, 0), normals (0, 1, 0) and scales 3 at height 2 give (1, 6, 0).
Vector SurfacePosition(const PlacementContext& ctx, const CPolygon& poly, const Real* w, const Vector* normals,
                       const Real* scales, Real height)
{
  Vector position, lift;
  for (LONG k = 0; k < CornerCount(poly); ++k)
  {
    position += w[k] * ctx.points[CornerPoint(poly, k)];
    lift += (w[k] * scales[k]) * normals[k];
  }
  return position + height * lift;
}

void TileMirror(const PlacementContext& ctx, Vector& p)
{
  TileAxis(p.x, ctx.tileOriginX, ctx.tileX, ctx.invTileX, ctx.mirror);
  TileAxis(p.y, ctx.tileOriginY, ctx.tileY, ctx.invTileY, ctx.mirror);
}

// The point's z becomes the height along the interpolated lift; out is left untouched and FALSE
// returned when no polygon holds the point.
Bool LocatePointOnSurface(PlacementContext& ctx, const Vector& p, Vector& out, Real& weight)
{
  Vector q = p;
  LONG polygon = -1;
  Real w[4];
  if (!FindContainingPolygon(ctx, q, polygon, w))
    return FALSE;
  Vector normals[4];
  Real scales[4];
  CornerNormals(ctx, polygon, normals);
  CornerHeightScales(ctx, polygon, scales);
  out = SurfacePosition(ctx, ctx.polygons[polygon], w, normals, scales, q.z);
  weight = 1.0;
  return TRUE;
}

// Builds a surface frame (tangent t, bitangent b, normal n) at the point and carries m's axes into
// it, so m's z axis lands on the surface normal.
Bool LocateMatrixOnSurface(PlacementContext& ctx, const Matrix& m, Matrix& out, Real& weight)
{
  Vector q = m.off;
  LONG polygon = -1;
  Real w[4];
  if (!FindContainingPolygon(ctx, q, polygon, w))
    return FALSE;
  const CPolygon& poly = ctx.polygons[polygon];
  LONG count = CornerCount(poly);
  Vector normals[4], tangents[4];
  Real scales[4];
  CornerNormals(ctx, polygon, normals);
  CornerHeightScales(ctx, polygon, scales);
  CornerTangents(ctx, polygon, tangents);

  Vector n = Weighted(normals, w, count);
  if (LenSquare(n) < kZeroNormalSquare)
    n = ctx.direction;
  // A negative height scale turns the frame over.
  if (ctx.signedHeightScale < 0.0)
    n = -n;
  n = !n;
  Vector t = Weighted(tangents, w, count);
  Real along = t * n;
  // A tangent near the normal's line, or near zero, is pushed off it by face normal x n, which is
  // perpendicular to n.
  if (LenSquare(t) - kParallelTangent < along * along)
    t = !t + kTangentNudge * (FaceNormal(ctx.points, poly) % n);
  // Removes the normal component and normalises, so t is a unit vector at right angles to n.
  t = !(t - n * (t * n));
  // n x t makes (t, b, n) a rotation: on a layout that is not mirrored the placed object turns as its points
  // would under point-by-point placement (t x n would mirror every rigidly placed object).
  Vector b = n % t;

  Matrix rotation = m;
  rotation.off = Vector();
  // m's offset is dropped before the product, then replaced by the surface position at height q.z.
  out = Matrix(Vector(), t, b, n) * rotation;
  out.off = SurfacePosition(ctx, poly, w, normals, scales, q.z);
  weight = 1.0;
  return TRUE;
}

// Unbounded when a corner is not finite, the shape fails IsWellShapedConvex or the margin
// overflows. A unit square has extent 2, largest 1 and shortest side 1, so its margin is about
// 0.002 and its box runs from -0.002 to 1.002.
AcceptanceBox AcceptanceBounds(const CPolygon& polygon, const UVCorners& uv)
{
  Bool triangle = polygon.IsTriangle();
  LONG count = triangle ? 3 : 4;
  UVPoint corner[4];
  for (LONG k = 0; k < count; ++k)
    corner[k] = CornerUV(uv, triangle, k);
  AcceptanceBox box{corner[0].u, corner[0].v, corner[0].u, corner[0].v};
  Real largest = 0.0, shortestSide = kUnbounded;
  for (LONG k = 0; k < count; ++k)
  {
    if (!std::isfinite(corner[k].u) || !std::isfinite(corner[k].v))
      return Unbounded();
    box.minU = FMin(box.minU, corner[k].u);
    box.minV = FMin(box.minV, corner[k].v);
    box.maxU = FMax(box.maxU, corner[k].u);
    box.maxV = FMax(box.maxV, corner[k].v);
    largest = FMax(largest, FMax(Abs(corner[k].u), Abs(corner[k].v)));
    shortestSide = FMin(shortestSide, Sqrt(DistanceSquare(corner[(k + 1) % count], corner[k])));
  }
  if (!IsWellShapedConvex(corner, count))
    return Unbounded();
  // The quad's test also takes points within its edge tolerance of a side's line: 1e-18 over the side's length.
  Real extent = (box.maxU - box.minU) + (box.maxV - box.minV);
  Real margin = kBoundsMargin * extent + kRoundingMargin * largest + kEdgeFunctionZero / shortestSide;
  if (!std::isfinite(margin))
    return Unbounded();
  return AcceptanceBox{box.minU - margin, box.minV - margin, box.maxU + margin, box.maxV + margin};
}

// g is twice the signed area; dividing by it gives the same weights for either winding. For a =
// (0, 0), b = (1, 0), c = (0, 1) and p = (0.25, 0.25), g = 1, wb = wc = 0.25 and w[0] = 0.5.
Bool BarycentricInTriangle(UVPoint p, UVPoint a, UVPoint b, UVPoint c, Real* w)
{
  Real g = EdgeFunction(a, b, c, a);
  if (g * g < kDegenerateTriangle)
    return FALSE;
  Real wb = EdgeFunction(a, c, p, a) * -1.0 / g; // (p - a) x (c - a) = -((c - a) x (p - a))
  Real wc = EdgeFunction(a, b, p, a) / g;
  w[0] = 1.0 - wb - wc;
  w[1] = wb;
  w[2] = wc;
  // The weights are written even when the point lies outside.
  return wc >= -kInsideTolerance && wb >= -kInsideTolerance && wb + wc < 1.0 + kInsideTolerance;
}

// e[k] and f[k] are one edge's function measured from its start and its end.
Bool WachspressInQuad(UVPoint p, UVPoint a, UVPoint b, UVPoint c, UVPoint d, Real* w)
{
  const UVPoint corner[4] = {a, b, c, d};
  Real e[4], f[4];
  for (LONG k = 0; k < 4; ++k)
  {
    const UVPoint& start = corner[k];
    const UVPoint& end = corner[(k + 1) & 3];
    e[k] = EdgeFunction(start, end, p, start);
    f[k] = EdgeFunction(start, end, p, end);
  }
  Bool allNegative =
    e[0] < -kEdgeFunctionZero && e[1] < -kEdgeFunctionZero && e[2] < -kEdgeFunctionZero && e[3] < -kEdgeFunctionZero;
  Bool allPositive =
    e[0] > kEdgeFunctionZero && e[1] > kEdgeFunctionZero && e[2] > kEdgeFunctionZero && e[3] > kEdgeFunctionZero;
  // Mixed signs, or any value near 0, mean the point is on or outside an edge line.
  if (!allNegative && !allPositive)
  {
    // On or outside an edge line: inside only on an edge itself.
    for (LONG k = 0; k < 4; ++k)
    {
      if (!(Abs(e[k]) < kEdgeFunctionZero))
        continue;
      const UVPoint& start = corner[k];
      const UVPoint& end = corner[(k + 1) & 3];
      // s is the point's position along the edge: p = (0.5, 0) on an edge from (0, 0) to (2, 0)
      // gives s = 0.25, weight 0.75 at the start and 0.25 at the end.
      Real s = EdgeDot(p, start, start, end) / DistanceSquare(end, start);
      if (s >= -kInsideTolerance && s <= 1.0 + kInsideTolerance)
      {
        for (LONG j = 0; j < 4; ++j)
          w[j] = 0.0;
        w[(k + 1) & 3] = s;
        w[k] = 1.0 - s;
        return TRUE;
      }
    }
    return FALSE;
  }
  // A clockwise quad has e negated, a counter-clockwise one f, so the weights below come out the
  // same for either winding.
  for (LONG k = 0; k < 4; ++k)
  {
    if (allNegative)
      e[k] = -e[k];
    else
      f[k] = -f[k];
  }
  // Corner k meets its previous edge (k - 1, seen from its end: f) and its next edge (k, seen from its start: e).
  Real sum = 0.0;
  for (LONG k = 0; k < 4; ++k)
  {
    LONG prev = (k + 3) & 3;
    const UVPoint& pt = corner[k];
    Real fromPrev = EdgeDot(p, pt, corner[prev], pt) / f[prev];
    Real toNext = EdgeDot(p, pt, pt, corner[(k + 1) & 3]) / e[k];
    // Dividing by the squared distance to the corner keeps the weights finite away from corners; a
    // point on a corner is taken by the edge branch above.
    w[k] = (fromPrev + toNext) / DistanceSquare(p, pt);
    sum += w[k];
  }
  // Weights that cannot be normalised mean the point is not inside.
  if (sum == 0.0 || !std::isfinite(sum))
    return FALSE;
  for (LONG k = 0; k < 4; ++k)
    w[k] /= sum;
  return TRUE;
}
