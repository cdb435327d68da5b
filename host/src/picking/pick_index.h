// The picker's index of displayed points: every point projected once, the on-screen ones bucketed by pixel cell;
// with only visible points, the polygons binned by screen tile and a tile's depth test run when a query first
// reaches it.
#pragma once
#include <vector>

#include "picking/displayed_mesh.h"

namespace host
{
namespace services
{
// One polygon binned in a tile: its object's position in the list and its corners (d == c for a triangle).
struct BinnedPolygon
{
  LONG object;
  LONG corner[4];
};

class PickIndex
{
public:
  explicit PickIndex(const Projector& view) : view_(view) {}

  // Projects the displayed points of meshes (null entries have none) through the view into a w x h screen; with
  // onlyVisible, bins the polygons of the polygon meshes for the depth test. Throws std::bad_alloc.
  void Build(const std::vector<const PointObject*>& meshes, const std::vector<Matrix>& mgs, LONG w, LONG h,
             bool onlyVisible);

  LONG Width() const { return w_; }
  LONG Height() const { return h_; }
  // The cells holding pixels x0..x1, y0..y1 (already clipped to the screen).
  LONG CellColumn(LONG x) const { return x / kCellSide; }
  LONG CellRow(LONG y) const { return y / kCellSide; }
  LONG CellColumns() const { return cellColumns_; }
  // The points of a cell kept by the depth test (all of them without it), in the listed order: global ids.
  const LONG* CellBegin(LONG column, LONG row);
  const LONG* CellEnd(LONG column, LONG row) const { return entries_.data() + cellKept_[CellAt(column, row)]; }
  // A global id's object (its position in the list), its index within the object and its screen position.
  LONG ObjectOf(LONG id) const;
  LONG IndexOf(LONG id, LONG object) const { return id - objectStart_[(size_t)object]; }
  const Vector& Screen(LONG id) const { return screen_[(size_t)id]; }

private:
  static constexpr LONG kCellSide = 4;
  static constexpr LONG kTileSide = 64; // a multiple of kCellSide

  size_t CellAt(LONG column, LONG row) const { return (size_t)row * (size_t)cellColumns_ + (size_t)column; }
  void ProjectPoints(const std::vector<const PointObject*>& meshes, const std::vector<Matrix>& mgs,
                     std::vector<LONG>& cellOf);
  void BucketPoints(const std::vector<LONG>& cellOf);
  void BinPolygons(const PolygonObject* mesh, LONG object);
  void BinPolygon(const BinnedPolygon& polygon, const Vector& lo, const Vector& hi);
  void ResolveTile(LONG tile);
  void FillTriangle(LONG object, const LONG corner[3], LONG left, LONG top, LONG right, LONG bottom);
  bool Visible(LONG id, LONG left, LONG top) const;

  Projector view_;
  LONG w_ = 0, h_ = 0;
  bool onlyVisible_ = false;
  Real nearest_ = 1e300, farthest_ = -1e300;
  std::vector<LONG> objectStart_;
  std::vector<Vector> screen_;
  LONG cellColumns_ = 0, cellRows_ = 0;
  std::vector<LONG> cellStart_, cellKept_, entries_;
  LONG tileColumns_ = 0, tileRows_ = 0;
  std::vector<std::vector<BinnedPolygon>> tiles_;
  std::vector<char> tileResolved_;
  // One tile's depth buffer: the nearest triangle under each pixel centre (object -1 for none).
  struct Owner
  {
    LONG object;
    LONG corner[3];
  };
  std::vector<Real> depth_;
  std::vector<Owner> owner_;
};
} // namespace services
} // namespace host
