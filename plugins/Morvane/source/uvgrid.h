// A uniform grid over a UV bounding box listing, per cell, the polygons whose UV box touches it.
#pragma once
#include "ge_math.h"
#include "ge_memory.h"
#include "ge_types.h"
#include "mycontainersarray.h"

// A point in UV space.
struct UVPoint
{
  Real u = 0.0;
  Real v = 0.0;
};

// One entry of a cell's list; taken from the grid's pool and never freed alone.
struct GridReference
{
  GridReference* next;
  LONG polygon;
};

class GridSubdivData
{
public:
  GridSubdivData() = default;
  ~GridSubdivData();
  GridSubdivData(const GridSubdivData&) = delete;
  GridSubdivData& operator=(const GridSubdivData&) = delete;

  // Sizes the grid over the box. A cell size that is not a positive finite number, or a box that is not
  // finite, gives a grid without cells (nothing is ever found). FALSE when memory runs out or the cell counts
  // do not fit.
  Bool InitGrid(Real size, Real minU, Real minV, Real maxU, Real maxV);
  // Enters the polygon in every cell its UV box touches; FALSE when a reference could not be allocated (the
  // other cells still get theirs).
  Bool InsertTriangle(LONG polygon, UVPoint a, UVPoint b, UVPoint c);
  Bool InsertQuad(LONG polygon, UVPoint a, UVPoint b, UVPoint c, UVPoint d);
  // Converts the point to grid coordinates in place; the first reference of its cell, or null outside.
  const GridReference* LookupCell(UVPoint& point) const;

  ContainerArray<GridReference*> cells; // row-major: col + row * cols
  Real cellSize = 1.0;
  UVPoint origin;
  LONG rows = 0;
  LONG cols = 0;
  MemoryPool* pool = nullptr;
  LONG insertedPolygons = 0;
  LONG cellEntries = 0;

private:
  UVPoint ToGrid(UVPoint p) const;
  Bool InsertBox(LONG polygon, const UVPoint* corners, LONG count);
};
