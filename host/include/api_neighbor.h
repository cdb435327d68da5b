// Neighbor: polygon adjacency of a mesh, optionally restricted to a polygon selection.
// Order (fixed so that users' numberings are reproducible): the polygons around a point are listed in
// ascending index, each once; edges are numbered in first-seen (polygon, side) order over the used
// polygons; a side whose two ends are the same point (side 2 of a triangle) has no edge (-1).
// Across a side, face[] holds the lowest-indexed other used polygon sharing that edge, or -1.
#pragma once
#include "api_baseobject.h"
#include "api_baseselect.h"
#include "ge_types.h"

// Adjacency of one polygon: the polygon across side 0..3 and the edge index of side 0..3.
struct PolyInfo
{
  LONG face[4];
  LONG edge[4];
};

class Neighbor
{
public:
  Neighbor() {}
  ~Neighbor() { Flush(); }
  Neighbor(const Neighbor&) = delete;
  Neighbor& operator=(const Neighbor&) = delete;

  // Builds the adjacency of the polygons (all, or those selected in bs). FALSE only for negative counts,
  // missing polygons, or memory running out; then the object is empty. Corners whose point lies outside
  // 0 .. pcnt - 1 are not listed around any point.
  Bool Init(LONG pcnt, const CPolygon* vadr, LONG vcnt, const BaseSelect* bs);
  void Flush();

  // The used polygons around point pnt, ascending; null and 0 for a point outside the mesh.
  void GetPointPolys(LONG pnt, LONG** dadr, LONG* dcnt) const;
  // Null for an index outside the polygon array; an unused (unselected) polygon has every entry -1.
  const PolyInfo* GetPolyInfo(LONG poly) const;
  // The polygon across the side of poly that joins points a and b, or -1.
  LONG GetNeighbor(LONG a, LONG b, LONG poly) const;
  LONG GetEdgeCount() const { return edgeCount_; }
  LONG GetPointCount() const { return pointCount_; }
  LONG GetPolygonCount() const { return polygonCount_; }

private:
  // The stages of Init; a stage that returns FALSE leaves what it made for Flush.
  Bool AllocateRecords(LONG pcnt, LONG vcnt);
  void MarkUsedPolygons(LONG vcnt, const BaseSelect* bs);
  Bool BuildPointLists(LONG pcnt, const CPolygon* vadr, LONG vcnt, const BaseSelect* bs);
  void NumberEdges();
  LONG FindEarlierEdge(LONG v, int s, LONG p, LONG q);
  void LinkAcross(LONG u, int t, LONG v, int s, LONG p, LONG q);

  LONG pointCount_ = 0;
  LONG polygonCount_ = 0;
  LONG edgeCount_ = 0;
  const CPolygon* polygons_ = nullptr;
  LONG* pointPolyStart_ = nullptr; // pointCount_ + 1 offsets into pointPolys_
  LONG* pointPolys_ = nullptr;
  PolyInfo* info_ = nullptr;
  UCHAR* used_ = nullptr;
};
