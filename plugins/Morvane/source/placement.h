// Carrying points and matrices of the generator's rectangle onto one target mesh through its UV layout: the
// per-mapper working state, tiling and mirroring, and the location of points and matrices on the surface.
#pragma once
#include "api_neighbor.h"
#include "mapperlinks.h"
#include "uvgrid.h"

// Per-polygon cache of the surface frames (bits of flags: FRAME_NORMALS_VALID, FRAME_HEIGHTS_VALID).
struct PolygonFrameCache
{
  UCHAR flags;
  SWORD normals[12]; // x, y, z of corners a-d, times kNormalScale
  Real heightScales[4];
};

enum
{
  FRAME_NORMALS_VALID = 1,
  FRAME_HEIGHTS_VALID = 2,
};

// A UV box around a polygon outside of which its inside test cannot accept a point; polygons whose test is not
// bounded that simply (concave, crossed, thin or degenerate shapes) get a box without limits.
struct AcceptanceBox
{
  Real minU, minV, maxU, maxV;
};

// The state of one mapper link for one placement run.
class PlacementContext
{
public:
  PlacementContext();
  ~PlacementContext();
  PlacementContext(const PlacementContext&) = delete;
  PlacementContext& operator=(const PlacementContext&) = delete;

  PolygonObject* target;
  BaseSelect* selection;
  const UVCorners* uvCorners;
  const Real* weights; // always null: every weight is 1
  LONG pointCount;
  LONG polygonCount;
  const Vector* points;
  const CPolygon* polygons;
  Neighbor neighbor;
  LONG hasPhong;
  LONG phongAngleLimit;
  Real phongAngle;
  LONG phongEdgeBreak;
  Real phongCosine;
  UCHAR* phongBreaks; // 4 per polygon: 4 * polygon + side
  LONG phongBreakCount;
  GridSubdivData grid;
  Real tileX, tileY;
  Real invTileX, invTileY;
  Real tileOriginX, tileOriginY;
  Matrix rectToUV;
  Real heightFactor;
  Real uvArea;
  Real area3D;
  Bool localHeightScale;
  Real invUVScale;
  Real signedHeightScale;
  Vector direction;
  LONG orientation;
  Bool tile;
  Bool mirror;
  ULONG orientationFingerprint;
  ULONG heightFingerprint;
  ContainerArray<PolygonFrameCache*> frames;
  MemoryPool* framePool;
  // Height factor without the signed height scale: what a corner without UV area falls back to.
  Real unsignedHeightFactor;
  // Fan walks mark the polygons they met with the current stamp, so a walk never enters one twice.
  ContainerArray<ULONG> walkMarks;
  ULONG walkStamp;
  // Per polygon in the grid: a cell's candidates outside their box are passed over before the inside test.
  ContainerArray<AcceptanceBox> acceptanceBounds;
};

// The record of the generator's transform that placement needs.
struct PlacementTransform
{
  UVRectTransform transform;
  Real scale;
  Box2D displayRect;
};

PlacementTransform TransformOf(const AGenerator* gen);

// FALSE when the generator's scale is not usable, or the grid, adjacency, pools or insertions fail.
Bool BuildPlacementContext(PlacementContext& ctx, const PlacementTransform& transform, const MapperLink* link,
                           const Real* weights, const BaseContainer* bc);
// Reads the orientation and height settings of bc; cached frames computed under other settings are dropped.
Bool ApplyPlacementSettings(PlacementContext& ctx, const BaseContainer* bc);
void TileMirror(const PlacementContext& ctx, Vector& p);
// The steps shared by both locations: tiling of p's x and y, its UV, and the first polygon of its cell that contains
// it with the corners' weights (w[3] is 0 for a triangle). Only reads the context.
Bool FindContainingPolygon(const PlacementContext& ctx, Vector& p, LONG& polygon, Real* w);
// The weighted surface point of a polygon lifted by height along the weighted, scaled corner normals.
Vector SurfacePosition(const PlacementContext& ctx, const CPolygon& poly, const Real* w, const Vector* normals,
                       const Real* scales, Real height);
Bool LocatePointOnSurface(PlacementContext& ctx, const Vector& p, Vector& out, Real& weight);
Bool LocateMatrixOnSurface(PlacementContext& ctx, const Matrix& m, Matrix& out, Real& weight);
// Weights of the corners (3 for the triangle, 4 for the quad); TRUE when p lies inside.
Bool BarycentricInTriangle(UVPoint p, UVPoint a, UVPoint b, UVPoint c, Real* w);
Bool WachspressInQuad(UVPoint p, UVPoint a, UVPoint b, UVPoint c, UVPoint d, Real* w);

// The box of a polygon's UV corners widened by more than the inside tests' tolerances, for a well-shaped triangle
// or a strictly convex, well-shaped quad; for any other polygon a box without limits.
AcceptanceBox AcceptanceBounds(const CPolygon& polygon, const UVCorners& uv);
inline Bool InsideBox(const AcceptanceBox& box, UVPoint p)
{
  return p.u >= box.minU && p.u <= box.maxU && p.v >= box.minV && p.v <= box.maxV;
}
// Corner k of a polygon (k = 3 of a triangle is corner c).
inline LONG CornerPoint(const CPolygon& p, LONG k)
{
  switch (k)
  {
    case 0: return p.a;
    case 1: return p.b;
    case 2: return p.c;
    default: return p.d;
  }
}

// The UV of corner k; a triangle's fourth slot is its corner c.
inline UVPoint CornerUV(const UVCorners& uv, Bool triangle, LONG k)
{
  if (triangle && k == 3)
    k = 2;
  UVPoint p;
  p.u = uv.u[k];
  p.v = uv.v[k];
  return p;
}
