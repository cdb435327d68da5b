// The picker's index: points projected once and bucketed by pixel cell; polygons binned by tile, each tile's
// depth buffer filled and its points tested only when a query first reaches it. A tile's pixels get the same
// owner as one depth buffer over the whole view, since every triangle that may cover one of them is binned there
// in the listed order.
#include "picking/pick_index.h"

#include <algorithm>
#include <cmath>

#include "host_memory.h"

namespace host
{
namespace services
{
namespace
{
const Real kNoDepth = 1e300;
// Pixel centres farther than this outside a triangle's bounds are never tested against it: far more than the
// rounding of the edge functions at screen scale, far less than the half pixel between centres and bounds.
const Real kBoundsMargin = 0.25;
const Real kInfinity = 1e308;

// The first and last pixel index whose centre (index + 0.5) may lie within [lo, hi], clipped to 0..size - 1
// (first > last when none does). lo and hi are clamped first, so the conversions never overflow; a plain
// conversion with a correction instead of floor and ceil, since this runs for every polygon.
inline void CentresWithin(Real lo, Real hi, LONG size, LONG& first, LONG& last)
{
  Real from = std::max<Real>(lo - 0.5 - kBoundsMargin, -1.0), to = std::min<Real>(hi - 0.5 + kBoundsMargin, size);
  first = (LONG)from;
  if (first < from)
    ++first; // ceil
  last = (LONG)to;
  if (last > to)
    --last; // floor
  first = std::max<LONG>(first, 0);
  last = std::min<LONG>(last, size - 1);
}

// Whether bounds lo..hi reach into a w x h screen (false for NaN bounds).
bool ReachesScreen(const Vector& lo, const Vector& hi, LONG w, LONG h)
{
  return hi.x >= 0.0 && hi.y >= 0.0 && lo.x < w && lo.y < h;
}

bool InRange(LONG index, LONG count)
{
  return index >= 0 && index < count;
}

void Extend(const Vector& s, Vector& lo, Vector& hi)
{
  lo.x = std::min(lo.x, s.x);
  lo.y = std::min(lo.y, s.y);
  hi.x = std::max(hi.x, s.x);
  hi.y = std::max(hi.y, s.y);
}
// Room for count elements, with huge pages asked for before the first touch: a million points' records would
// otherwise take most of a build in page faults.
template <class Elements>
void ReserveUntouched(Elements& elements, size_t count)
{
  elements.reserve(count);
  host::memory::AdviseHugePages(elements.data(), elements.capacity() * sizeof(typename Elements::value_type));
}
} // namespace

void PickIndex::Build(const std::vector<const PointObject*>& meshes, const std::vector<Matrix>& mgs, LONG w, LONG h,
                      bool onlyVisible)
{
  w_ = w;
  h_ = h;
  onlyVisible_ = onlyVisible;
  cellColumns_ = (w + kCellSide - 1) / kCellSide;
  cellRows_ = (h + kCellSide - 1) / kCellSide;
  std::vector<LONG> cellOf;
  ProjectPoints(meshes, mgs, cellOf);
  BucketPoints(cellOf);
  if (!onlyVisible_ || entries_.empty())
  {
    onlyVisible_ = false;
    return;
  }
  tileColumns_ = (w + kTileSide - 1) / kTileSide;
  tileRows_ = (h + kTileSide - 1) / kTileSide;
  tiles_.resize((size_t)tileColumns_ * (size_t)tileRows_);
  tileResolved_.assign(tiles_.size(), 0);
  depth_.resize((size_t)kTileSide * kTileSide);
  owner_.resize((size_t)kTileSide * kTileSide);
  for (size_t k = 0; k < meshes.size(); ++k)
    if (meshes[k] && meshes[k]->IsInstanceOf(Opolygon))
      BinPolygons(static_cast<const PolygonObject*>(meshes[k]), (LONG)k);
}

// Every displayed point projected once; the cell of each on-screen point, -1 for the others.
void PickIndex::ProjectPoints(const std::vector<const PointObject*>& meshes, const std::vector<Matrix>& mgs,
                              std::vector<LONG>& cellOf)
{
  objectStart_.assign(meshes.size() + 1, 0);
  for (size_t k = 0; k < meshes.size(); ++k)
    objectStart_[k + 1] = objectStart_[k] + (meshes[k] ? meshes[k]->GetPointCount() : 0);
  ReserveUntouched(screen_, (size_t)objectStart_.back());
  screen_.resize((size_t)objectStart_.back());
  ReserveUntouched(cellOf, screen_.size());
  cellOf.resize(screen_.size());
  cellStart_.assign((size_t)cellColumns_ * (size_t)cellRows_ + 1, 0);
  // Locals and raw pointers: this loop runs for every displayed point.
  Real nearest = nearest_, farthest = farthest_;
  Vector* screen = screen_.data();
  LONG* cells = cellOf.data();
  LONG* counts = cellStart_.data() + 1;
  for (size_t k = 0; k < meshes.size(); ++k)
  {
    if (!meshes[k])
      continue;
    const Vector* p = meshes[k]->GetPointR();
    // Copies, so that the stores below cannot alias them and they stay in registers.
    const Matrix mg = mgs[k];
    const Projector view = view_;
    const Real w = w_, h = h_;
    const LONG columns = cellColumns_;
    LONG first = objectStart_[k], count = objectStart_[k + 1] - first;
    for (LONG i = 0; i < count; ++i)
    {
      Vector s = screen[first + i] = view.Project(mg * p[i]);
      if (!view.InFront(s.z) || !(s.x >= 0.0 && s.x < w && s.y >= 0.0 && s.y < h))
      {
        cells[first + i] = -1;
        continue;
      }
      // Truncation is the floor here: both lie in 0..size.
      LONG cell = CellRow((LONG)s.y) * columns + CellColumn((LONG)s.x);
      cells[first + i] = cell;
      ++counts[cell];
      nearest = std::min(nearest, s.z);
      farthest = std::max(farthest, s.z);
    }
  }
  nearest_ = nearest;
  farthest_ = farthest;
}

// The on-screen points by cell, each cell in the listed order (a counting sort).
void PickIndex::BucketPoints(const std::vector<LONG>& cellOf)
{
  for (size_t c = 1; c < cellStart_.size(); ++c)
    cellStart_[c] += cellStart_[c - 1];
  ReserveUntouched(entries_, (size_t)cellStart_.back());
  entries_.resize((size_t)cellStart_.back());
  cellKept_.assign(cellStart_.begin(), cellStart_.end() - 1);
  for (size_t id = 0; id < cellOf.size(); ++id)
    if (cellOf[id] >= 0)
      entries_[(size_t)cellKept_[(size_t)cellOf[id]]++] = (LONG)id;
}

// Each polygon goes to the tiles its usable triangles' bounds may reach (quads split a-b-c, a-c-d); a triangle
// with a corner index out of range or behind a perspective camera is left out, as the depth test leaves it out.
void PickIndex::BinPolygons(const PolygonObject* mesh, LONG object)
{
  const CPolygon* polys = mesh->GetPolygonR();
  const Vector* screen = screen_.data() + objectStart_[(size_t)object];
  LONG pcnt = objectStart_[(size_t)object + 1] - objectStart_[(size_t)object];
  LONG count = mesh->GetPolygonCount();
  bool parallel = view_.Parallel();
  for (LONG i = 0; i < count; ++i)
  {
    const CPolygon& c = polys[i];
    BinnedPolygon polygon{object, {c.a, c.b, c.c, c.d}};
    Vector lo(kInfinity), hi(-kInfinity);
    if (InRange(c.a, pcnt) && InRange(c.b, pcnt) && InRange(c.c, pcnt) && InRange(c.d, pcnt) &&
        (parallel || (view_.InFront(screen[c.a].z) && view_.InFront(screen[c.b].z) && view_.InFront(screen[c.c].z) &&
                      view_.InFront(screen[c.d].z))))
    {
      // Both triangles usable: their bounds are the polygon's.
      for (LONG corner : polygon.corner)
        Extend(screen[corner], lo, hi);
      BinPolygon(polygon, lo, hi);
      continue;
    }
    const LONG corners[2][3] = {{c.a, c.b, c.c}, {c.a, c.c, c.d}};
    bool usable = false;
    for (int half = 0; half < (c.c == c.d ? 1 : 2); ++half)
    {
      bool inFront = true;
      for (int k = 0; k < 3 && inFront; ++k)
        inFront = InRange(corners[half][k], pcnt) && view_.InFront(screen[corners[half][k]].z);
      if (!inFront)
        continue;
      usable = true;
      for (int k = 0; k < 3; ++k)
        Extend(screen[corners[half][k]], lo, hi);
    }
    if (usable)
      BinPolygon(polygon, lo, hi);
  }
}

// The tiles are those of the pixels CentresWithin may give, without its ceil: a few more at most, never fewer
// (ResolveTile tests each triangle exactly).
void PickIndex::BinPolygon(const BinnedPolygon& polygon, const Vector& lo, const Vector& hi)
{
  if (!ReachesScreen(lo, hi, w_, h_))
    return;
  Real fromX = std::max<Real>(lo.x - 0.5 - kBoundsMargin, 0.0), toX = std::min<Real>(hi.x - 0.5 + kBoundsMargin, w_);
  Real fromY = std::max<Real>(lo.y - 0.5 - kBoundsMargin, 0.0), toY = std::min<Real>(hi.y - 0.5 + kBoundsMargin, h_);
  if (!(fromX <= toX && fromY <= toY))
    return;
  // Truncation is the floor: all four lie in 0..size.
  LONG tx0 = (LONG)fromX / kTileSide, tx1 = std::min((LONG)toX / kTileSide, tileColumns_ - 1);
  LONG ty0 = (LONG)fromY / kTileSide, ty1 = std::min((LONG)toY / kTileSide, tileRows_ - 1);
  for (LONG ty = ty0; ty <= ty1; ++ty)
    for (LONG tx = tx0; tx <= tx1; ++tx)
      tiles_[(size_t)ty * (size_t)tileColumns_ + (size_t)tx].push_back(polygon);
}

const LONG* PickIndex::CellBegin(LONG column, LONG row)
{
  if (onlyVisible_)
  {
    LONG tile = row / (kTileSide / kCellSide) * tileColumns_ + column / (kTileSide / kCellSide);
    if (!tileResolved_[(size_t)tile])
      ResolveTile(tile);
  }
  return entries_.data() + cellStart_[CellAt(column, row)];
}

LONG PickIndex::ObjectOf(LONG id) const
{
  return (LONG)(std::upper_bound(objectStart_.begin(), objectStart_.end(), id) - objectStart_.begin()) - 1;
}

// The tile's depth buffer from its binned polygons in the listed order, then its cells keep their visible points.
void PickIndex::ResolveTile(LONG tile)
{
  LONG left = tile % tileColumns_ * kTileSide, top = tile / tileColumns_ * kTileSide;
  LONG right = std::min(left + kTileSide, w_) - 1, bottom = std::min(top + kTileSide, h_) - 1;
  std::fill(depth_.begin(), depth_.end(), kNoDepth);
  std::fill(owner_.begin(), owner_.end(), Owner{-1, {-1, -1, -1}});
  for (const BinnedPolygon& p : tiles_[(size_t)tile])
  {
    LONG pcnt = objectStart_[(size_t)p.object + 1] - objectStart_[(size_t)p.object];
    const Vector* screen = screen_.data() + objectStart_[(size_t)p.object];
    const LONG corners[2][3] = {{p.corner[0], p.corner[1], p.corner[2]}, {p.corner[0], p.corner[2], p.corner[3]}};
    for (int half = 0; half < (p.corner[2] == p.corner[3] ? 1 : 2); ++half)
    {
      bool usable = true;
      for (int k = 0; k < 3 && usable; ++k)
        usable = InRange(corners[half][k], pcnt) && view_.InFront(screen[corners[half][k]].z);
      if (usable)
        FillTriangle(p.object, corners[half], left, top, right, bottom);
    }
  }
  for (LONG row = CellRow(top); row <= CellRow(bottom); ++row)
    for (LONG column = CellColumn(left); column <= CellColumn(right); ++column)
    {
      size_t cell = CellAt(column, row);
      LONG kept = cellStart_[cell];
      for (LONG e = cellStart_[cell]; e < cellStart_[cell + 1]; ++e)
        if (Visible(entries_[(size_t)e], left, top))
          entries_[(size_t)kept++] = entries_[(size_t)e];
      cellKept_[cell] = kept;
    }
  tileResolved_[(size_t)tile] = 1;
}

// The triangle's pixels within the tile left..right, top..bottom: on equal depth the triangle filled first keeps
// the pixel. Most triangles of a dense mesh cover no pixel centre: they are passed over before any other work.
void PickIndex::FillTriangle(LONG object, const LONG corner[3], LONG left, LONG top, LONG right, LONG bottom)
{
  const Vector* screen = screen_.data() + objectStart_[(size_t)object];
  const Vector &a = screen[corner[0]], &b = screen[corner[1]], &c = screen[corner[2]];
  Vector lo(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), 0.0);
  Vector hi(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), 0.0);
  if (!ReachesScreen(lo, hi, w_, h_))
    return;
  LONG x0, x1, y0, y1;
  CentresWithin(lo.x, hi.x, w_, x0, x1);
  CentresWithin(lo.y, hi.y, h_, y0, y1);
  x0 = std::max(x0, left);
  x1 = std::min(x1, right);
  y0 = std::max(y0, top);
  y1 = std::min(y1, bottom);
  if (x0 > x1 || y0 > y1)
    return;
  ScreenTriangle t;
  t.object = object;
  for (int k = 0; k < 3; ++k)
  {
    t.corner[k] = corner[k];
    t.s[k] = screen[corner[k]];
  }
  CoverTest cover(t);
  if (cover.Empty())
    return;
  bool perspective = !view_.Parallel();
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x)
    {
      Real cx = x + 0.5, cy = y + 0.5;
      if (!cover.Covers(cx, cy))
        continue;
      Real z = DepthAt(t, cx, cy, perspective);
      size_t at = (size_t)(y - top) * kTileSide + (size_t)(x - left);
      if (z < depth_[at])
      {
        depth_[at] = z;
        owner_[at] = Owner{object, {corner[0], corner[1], corner[2]}};
      }
    }
}

// A point is hidden when the nearest triangle under its pixel is not one of its own and lies in front of it.
bool PickIndex::Visible(LONG id, LONG left, LONG top) const
{
  const Vector& s = screen_[(size_t)id];
  LONG px = (LONG)std::floor(s.x), py = (LONG)std::floor(s.y);
  const Owner& owner = owner_[(size_t)(py - top) * kTileSide + (size_t)(px - left)];
  if (owner.object < 0)
    return true;
  LONG object = ObjectOf(id), index = IndexOf(id, object);
  if (owner.object == object && (owner.corner[0] == index || owner.corner[1] == index || owner.corner[2] == index))
    return true;
  const Vector* screen = screen_.data() + objectStart_[(size_t)owner.object];
  ScreenTriangle t;
  t.object = owner.object;
  for (int k = 0; k < 3; ++k)
  {
    t.corner[k] = owner.corner[k];
    t.s[k] = screen[owner.corner[k]];
  }
  Real tolerance = 1e-4 * (farthest_ - nearest_) + 1e-9;
  return s.z <= DepthAt(t, s.x, s.y, !view_.Parallel()) + tolerance;
}
} // namespace services
} // namespace host
