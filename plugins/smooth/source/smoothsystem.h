// The working record of one smoothing run: which points move (unknowns), which stay but pull on
// their moving neighbours (fixed), which take no part (outside); the polygons in use, their edges
// numbered once, and the point weights.
#pragma once
#include "api.h"
#include "dynamicArray.h"
#include "mycontainersarray.h"

// Point marks. The growth and border steps rely on these exact bit patterns (two's complement):
// OR with ~1 turns outside into fixed and keeps free and fixed; AND with ~1 turns free into fixed.
const LONG SMOOTH_MARK_OUTSIDE = -4;
const LONG SMOOTH_MARK_FIXED = -2;
const LONG SMOOTH_MARK_FREE = -1;

// Weights at or below this leave their point out of the run.
const Real SMOOTH_WEIGHT_THRESHOLD = 0.001;

// Per polygon in use: for each side, whether an earlier polygon met its edge first (bit 0 of met:
// then this polygon does not own it) and the edge's index. Side i joins corner i and corner i + 1.
// A side that carries no edge (side 2 of a triangle, a side whose ends are the same point, every side
// of a polygon outside the working selection) has edge -1.
struct PolygonEdges
{
  UCHAR met[4];
  LONG edge[4];
};

struct SmoothSystem
{
  const CPolygon* polygons = nullptr;
  Vector* points = nullptr;
  LONG polygonCount = 0;
  LONG pointCount = 0;
  LONG edgeCount = 0;
  LONG unknownCount = 0;
  LONG triangulate = 0;
  LONG keepBorder = 0;
  LONG rings = 0;
  ContainerArray<SReal> weights;
  DynamicArray<PolygonEdges> polygonEdges;
  ContainerArray<LONG> marks;
  DynamicArray<CPolygon> compactPolygons;
};

// Fills a zeroed record from the object. A non-null weights buffer (pointCount floats from the host
// allocator) is always taken over by the record, which releases it in ReleaseSmoothSystem. FALSE when
// the object is null or holds a polygon with a point index outside its points, or when memory runs
// out; the record then holds no unknowns and nothing is to be smoothed.
Bool PrepareSmoothSystem(SmoothSystem* system, PolygonObject* object, SReal* weights, Bool triangulate, Bool keepBorder,
                         LONG rings);

// Releases the record's arrays (weights included); the record can be prepared again.
void ReleaseSmoothSystem(SmoothSystem* system);

// Splits a quad into two triangles (p, q, r, r) along the diagonal that suits its shape.
void SplitQuadByNormals(const CPolygon& quad, const Vector* points, CPolygon& firstTriangle, CPolygon& secondTriangle);

inline Bool IsTrianglePolygon(const CPolygon& polygon)
{
  return polygon.c == polygon.d;
}

inline LONG PolygonCorner(const CPolygon& polygon, LONG corner)
{
  switch (corner & 3)
  {
    case 0: return polygon.a;
    case 1: return polygon.b;
    case 2: return polygon.c;
    default: return polygon.d;
  }
}

// A side that carries an edge and whose edge this polygon met first.
inline Bool IsOwnedSide(const PolygonEdges& edges, LONG side)
{
  return edges.edge[side] >= 0 && (edges.met[side] & 1) == 0;
}
