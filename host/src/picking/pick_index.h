// The picker's index of displayed points: every point projected once, the on-screen ones bucketed by pixel cell;
// with only visible points, the polygons binned by screen tile and a tile's depth test run when a query first
// reaches it.
#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "picking/displayed_mesh.h"

namespace host
{
namespace services
{
// A polygon's screen tiles (tx0 > tx1 for none).
struct TileRange
{
  LONG tx0, tx1, ty0, ty1;
};

// One polygon binned in a tile: its object's position in the list and its corners (d == c for a triangle).
struct BinnedPolygon
{
  LONG object;
  LONG corner[4];
};

// An allocator whose resize leaves new elements of trivially copyable types unset (their default constructors
// too are skipped): for arrays written in full afterwards.
template <class T>
struct UnsetAllocator : std::allocator<T>
{
  template <class U>
  struct rebind
  {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&)
  {
  }
  template <class U>
  void construct(U* p)
  {
    if constexpr (!(std::is_trivially_copyable<U>::value && std::is_trivially_destructible<U>::value))
      ::new ((void*)p) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args)
  {
    ::new ((void*)p) U(std::forward<Args>(args)...);
  }
};
template <class T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;

class PickIndex
{
public:
  explicit PickIndex(const Projector& view) : view_(view) {}

  // Projects the displayed points of meshes (null entries have none) through the view into a w x h screen; with
  // onlyVisible, bins the polygons of the polygon meshes for the depth test. Throws std::bad_alloc.
  void Build(const std::vector<const PointObject*>& meshes, const std::vector<Matrix>& mgs, LONG w, LONG h,
             bool onlyVisible);
  // Meshes with fewer displayed points than this are indexed on the calling thread alone: below it the three
  // worker steps (about 65 us each here) cost more than they save.
  static constexpr LONG kThreadedPoints = 20000;
  // The side of the tiles the polygons are binned in, in pixels: a multiple of the cells' side.
  static constexpr LONG kTileSide = 64;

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

  size_t CellAt(LONG column, LONG row) const { return (size_t)row * (size_t)cellColumns_ + (size_t)column; }
  void ProjectPoints(const std::vector<const PointObject*>& meshes, const std::vector<Matrix>& mgs, LONG from, LONG to,
                     UnsetVector<LONG>& cellOf, LONG* counts, Real& nearest, Real& farthest);
  void BucketPoints(const UnsetVector<LONG>& cellOf, LONG from, LONG to, LONG* next);
  void BinPolygons(const std::vector<const PointObject*>& meshes, int threads,
                   const std::function<void(int)>& alongside);
  void CountPolygonTiles(const std::vector<const PointObject*>& meshes, const std::vector<LONG>& polygonStart,
                         LONG from, LONG to, size_t* counts, LONG* tileOf) const;
  void WritePolygons(const std::vector<const PointObject*>& meshes, const std::vector<LONG>& polygonStart, LONG from,
                     LONG to, const LONG* tileOf, size_t* at);
  TileRange PolygonTiles(const CPolygon& c, LONG object) const;
  void ResolveTile(LONG tile);
  void FillTriangle(LONG object, const LONG corner[3], LONG left, LONG top, LONG right, LONG bottom);
  bool Visible(LONG id, LONG left, LONG top) const;

  Projector view_;
  LONG w_ = 0, h_ = 0;
  bool onlyVisible_ = false;
  Real nearest_ = 1e300, farthest_ = -1e300;
  std::vector<LONG> objectStart_;
  UnsetVector<Vector> screen_;
  LONG cellColumns_ = 0, cellRows_ = 0;
  std::vector<LONG> cellStart_, cellKept_;
  UnsetVector<LONG> entries_;
  LONG tileColumns_ = 0, tileRows_ = 0;
  std::vector<size_t> tileStart_; // tile t's polygons are binned_[tileStart_[t]..tileStart_[t + 1])
  UnsetVector<BinnedPolygon> binned_;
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
