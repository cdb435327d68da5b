// The UV grid: sizing, insertion of triangles and quads by their UV boxes, and the cell of a point.
#include "uvgrid.h"

#include <cmath>

namespace
{
const VLONG kGridPoolBlock = 0x80000;
// Cell tables larger than this are refused (a very thin layout would ask for billions of cells).
const Real kMaxCells = (Real)(MAXLONGl / (LONG)sizeof(GridReference*));

Bool IsFinite(Real v)
{
  return std::isfinite(v);
}

// A finite grid coordinate clamped to 0 .. count as a real before it becomes an integer.
LONG ClampToCount(Real v, LONG count)
{
  return (LONG)FMin((Real)count, FMax(0.0, v));
}
} // namespace

GridSubdivData::~GridSubdivData()
{
  MemoryPool::Free(pool);
}

Bool GridSubdivData::InitGrid(Real size, Real minU, Real minV, Real maxU, Real maxV)
{
  insertedPolygons = 0;
  cellEntries = 0;
  cellSize = size;
  origin.u = minU;
  origin.v = minV;
  MemoryPool::Free(pool);
  pool = MemoryPool::Alloc(kGridPoolBlock);
  rows = 0;
  cols = 0;
  Bool usable = size > 0.0 && IsFinite(size) && IsFinite(minU) && IsFinite(minV) && IsFinite(maxU) && IsFinite(maxV) &&
                maxU >= minU && maxV >= minV;
  if (usable)
  {
    Real c = FMax(1.0, std::ceil((maxU - minU) / size));
    Real r = FMax(1.0, std::ceil((maxV - minV) / size));
    if (!(c * r <= kMaxCells))
    {
      cells.Free();
      return FALSE;
    }
    cols = (LONG)c;
    rows = (LONG)r;
  }
  cells.Free();
  if (!cells.Resize(rows * cols))
    return FALSE;
  return pool != nullptr;
}

UVPoint GridSubdivData::ToGrid(UVPoint p) const
{
  p.u = (p.u - origin.u) / cellSize;
  p.v = (p.v - origin.v) / cellSize;
  return p;
}

const GridReference* GridSubdivData::LookupCell(UVPoint& point) const
{
  point = ToGrid(point);
  Real row = std::floor(point.v);
  Real col = std::floor(point.u);
  // Compared as reals: a huge or non-finite coordinate finds no cell.
  if (!(row >= 0.0 && col >= 0.0 && row < (Real)rows && col < (Real)cols))
    return nullptr;
  return cells.data[(LONG)col + (LONG)row * cols];
}

Bool GridSubdivData::InsertBox(LONG polygon, const UVPoint* corners, LONG count)
{
  UVPoint lo = ToGrid(corners[0]);
  UVPoint hi = lo;
  for (LONG k = 1; k < count; ++k)
  {
    UVPoint g = ToGrid(corners[k]);
    lo.u = FMin(lo.u, g.u);
    lo.v = FMin(lo.v, g.v);
    hi.u = FMax(hi.u, g.u);
    hi.v = FMax(hi.v, g.v);
  }
  ++insertedPolygons;
  if (!(IsFinite(lo.u) && IsFinite(lo.v) && IsFinite(hi.u) && IsFinite(hi.v)))
    return TRUE;
  // Clamped as reals first, so that coordinates far outside the grid convert safely.
  LONG col0 = ClampToCount(std::floor(lo.u), cols);
  LONG col1 = ClampToCount(std::ceil(hi.u), cols);
  LONG row0 = ClampToCount(std::floor(lo.v), rows);
  LONG row1 = ClampToCount(std::ceil(hi.v), rows);
  if (col0 >= col1 || row0 >= row1)
    return TRUE;
  cellEntries += (row1 - row0) * (col1 - col0);
  Bool ok = TRUE;
  for (LONG row = row0; row < row1; ++row)
    for (LONG col = col0; col < col1; ++col)
    {
      GridReference* ref = pool ? static_cast<GridReference*>(pool->Allocate(sizeof(GridReference))) : nullptr;
      if (!ref)
      {
        ok = FALSE;
        continue;
      }
      GridReference*& head = cells.data[col + row * cols];
      ref->polygon = polygon;
      ref->next = head;
      head = ref;
    }
  return ok;
}

Bool GridSubdivData::InsertTriangle(LONG polygon, UVPoint a, UVPoint b, UVPoint c)
{
  const UVPoint corners[3] = {a, b, c};
  return InsertBox(polygon, corners, 3);
}

Bool GridSubdivData::InsertQuad(LONG polygon, UVPoint a, UVPoint b, UVPoint c, UVPoint d)
{
  const UVPoint corners[4] = {a, b, c, d};
  return InsertBox(polygon, corners, 4);
}
