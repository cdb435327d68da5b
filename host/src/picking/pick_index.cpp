// The picker's index: points projected once and bucketed by pixel cell; polygons binned by tile, each tile's
// depth buffer filled and its points tested only when a query first reaches it. A tile's pixels get the same
// owner as one depth buffer over the whole view, since every triangle that may cover one of them is binned there
// in the listed order.
#include "picking/pick_index.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "host_memory.h"
#include "host_polygons.h"
#include "host_threads.h"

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

// Counts are never negative: one unsigned comparison takes both bounds.
bool InRange(LONG index, LONG count)
{
  return (ULONG)index < (ULONG)count;
}

void Extend(const Vector& s, Vector& lo, Vector& hi)
{
  lo.x = std::min(lo.x, s.x);
  lo.y = std::min(lo.y, s.y);
  hi.x = std::max(hi.x, s.x);
  hi.y = std::max(hi.y, s.y);
}

// A w x h screen in columns x rows tiles. The functions on it are this file's own, not members, so that the loop
// over every polygon takes them in: a member was called through the library's symbols.
struct TileGrid
{
  Real w, h;
  LONG columns, rows;
};

// The tiles of the pixels CentresWithin may give for bounds lo..hi, without its ceil: a few more at most, never
// fewer (ResolveTile tests each triangle exactly).
inline TileRange TilesOf(const TileGrid& grid, const Vector& lo, const Vector& hi)
{
  const TileRange none{0, -1, 0, -1};
  if (!(hi.x >= 0.0 && hi.y >= 0.0 && lo.x < grid.w && lo.y < grid.h))
    return none;
  Real fromX = std::max<Real>(lo.x - 0.5 - kBoundsMargin, 0.0),
       toX = std::min<Real>(hi.x - 0.5 + kBoundsMargin, grid.w);
  Real fromY = std::max<Real>(lo.y - 0.5 - kBoundsMargin, 0.0),
       toY = std::min<Real>(hi.y - 0.5 + kBoundsMargin, grid.h);
  if (!(fromX <= toX && fromY <= toY))
    return none;
  // Truncation is the floor: all four lie in 0..size, so the tiles come by unsigned division.
  const ULONG side = PickIndex::kTileSide;
  return TileRange{(LONG)((ULONG)fromX / side), std::min((LONG)((ULONG)toX / side), grid.columns - 1),
                   (LONG)((ULONG)fromY / side), std::min((LONG)((ULONG)toY / side), grid.rows - 1)};
}

// The tiles of a polygon whose two triangles are usable: those of its corners' bounds.
inline TileRange CornerTiles(const TileGrid& grid, const Vector* screen, const CPolygon& c)
{
  Vector lo(kInfinity), hi(-kInfinity);
  Extend(screen[c.a], lo, hi);
  Extend(screen[c.b], lo, hi);
  Extend(screen[c.c], lo, hi);
  Extend(screen[c.d], lo, hi);
  return TilesOf(grid, lo, hi);
}
// Room for count elements, with huge pages asked for before the first touch: a million points' records would
// otherwise take most of a build in page faults.
template <class Elements>
void ReserveUntouched(Elements& elements, size_t count)
{
  elements.reserve(count);
  host::memory::AdviseHugePages(elements.data(), elements.capacity() * sizeof(typename Elements::value_type));
}

const unsigned kMaxThreads = 8;

// A polygon's tiles and split in one value, written by the counting pass and read by the scatter: its one tile's
// index times 2 plus whether its corners are turned (InsideSplitOrder), or kNoTile, or kSeveralTiles less whether
// turned (the tiles are found again when written). Most polygons of a dense mesh lie within one tile, and a whole
// range per polygon would be four times the memory to write and read.
const LONG kNoTile = -1, kSeveralTiles = -2;

LONG OneTileCode(size_t tile, bool turned)
{
  return (LONG)(2 * tile) + (LONG)turned;
}

LONG SeveralTilesCode(bool turned)
{
  return kSeveralTiles - (LONG)turned;
}

bool TurnedIn(LONG code)
{
  return code >= 0 ? (code & 1) != 0 : code == kSeveralTiles - 1;
}

// The corners in the order a code gives.
CPolygon Turned(const CPolygon& c, bool turned)
{
  return turned ? CPolygon(c.b, c.c, c.d, c.a) : c;
}

// The threads for indexing count displayed points: one for small meshes, at most kMaxThreads.
int ThreadsFor(LONG count)
{
  if (count < PickIndex::kThreadedPoints)
    return 1;
  return (int)std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
}

// The first element of range t when 0..count is cut into `threads` contiguous ranges.
LONG RangeStart(LONG count, int threads, int t)
{
  return (LONG)((long long)count * t / threads);
}

// Runs work(t, from, to) over `threads` contiguous ranges of 0..count on the host's workers; the work never
// depends on which thread runs a range.
template <class Work>
void RunInRanges(LONG count, int threads, const Work& work)
{
  host::threads::RunOnWorkers(
    threads, [&](int t) { work(t, RangeStart(count, threads, t), RangeStart(count, threads, t + 1)); });
}

// Turns per-range counts (range r's count of slot i at counts[r * slots + i]) into each range's first position
// per slot, slot by slot and within a slot range by range, so that the ranges together write the serial order;
// start receives each slot's first position and, at the end, the total.
template <class Count, class Start>
void RangeOffsets(Count* counts, size_t slots, int ranges, Start* start)
{
  Start running = 0;
  for (size_t i = 0; i < slots; ++i)
  {
    start[i] = running;
    for (int r = 0; r < ranges; ++r)
    {
      Count n = counts[(size_t)r * slots + i];
      counts[(size_t)r * slots + i] = (Count)running;
      running += (Start)n;
    }
  }
  start[slots] = running;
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
  objectStart_.assign(meshes.size() + 1, 0);
  for (size_t k = 0; k < meshes.size(); ++k)
    objectStart_[k + 1] = objectStart_[k] + (meshes[k] ? meshes[k]->GetPointCount() : 0);
  LONG points = objectStart_.back();
  ReserveUntouched(screen_, (size_t)points);
  screen_.resize((size_t)points);
  UnsetVector<LONG> cellOf;
  ReserveUntouched(cellOf, (size_t)points);
  cellOf.resize((size_t)points);
  size_t cells = (size_t)cellColumns_ * (size_t)cellRows_;
  int threads = ThreadsFor(points);
  std::vector<LONG> next((size_t)threads * cells, 0);
  std::vector<Real> nearest((size_t)threads, nearest_), farthest((size_t)threads, farthest_);
  RunInRanges(points, threads, [&](int t, LONG from, LONG to) {
    ProjectPoints(meshes, mgs, from, to, cellOf, next.data() + (size_t)t * cells, nearest[(size_t)t],
                  farthest[(size_t)t]);
  });
  nearest_ = *std::min_element(nearest.begin(), nearest.end());
  farthest_ = *std::max_element(farthest.begin(), farthest.end());
  cellStart_.resize(cells + 1);
  RangeOffsets(next.data(), cells, threads, cellStart_.data());
  ReserveUntouched(entries_, (size_t)cellStart_.back());
  entries_.resize((size_t)cellStart_.back());
  cellKept_.assign(cellStart_.begin() + 1, cellStart_.end());
  auto bucket = [&](int t) {
    BucketPoints(cellOf, RangeStart(points, threads, t), RangeStart(points, threads, t + 1),
                 next.data() + (size_t)t * cells);
  };
  if (!onlyVisible_ || entries_.empty())
  {
    host::threads::RunOnWorkers(threads, bucket);
    onlyVisible_ = false;
    return;
  }
  tileColumns_ = (w + kTileSide - 1) / kTileSide;
  tileRows_ = (h + kTileSide - 1) / kTileSide;
  tileResolved_.assign((size_t)tileColumns_ * (size_t)tileRows_, 0);
  depth_.resize((size_t)kTileSide * kTileSide);
  owner_.resize((size_t)kTileSide * kTileSide);
  BinPolygons(meshes, threads, bucket);
}

// The displayed points with global ids from..to - 1 projected; the cell of each on-screen point (-1 for the
// others) counted in counts, and the depth range of those points.
void PickIndex::ProjectPoints(const std::vector<const PointObject*>& meshes, const std::vector<Matrix>& mgs, LONG from,
                              LONG to, UnsetVector<LONG>& cellOf, LONG* counts, Real& nearest, Real& farthest)
{
  // Locals and raw pointers: this loop runs for every displayed point.
  Real near = nearest, far = farthest;
  Vector* screen = screen_.data();
  LONG* cells = cellOf.data();
  for (size_t k = 0; k < meshes.size(); ++k)
  {
    LONG first = std::max(objectStart_[k], from), last = std::min(objectStart_[k + 1], to);
    if (!meshes[k] || first >= last)
      continue;
    const Vector* p = meshes[k]->GetPointR();
    const LONG base = objectStart_[k];
    // Copies, so that the stores below cannot alias them and they stay in registers.
    const Matrix mg = mgs[k];
    const Projector view = view_;
    const Real w = w_, h = h_;
    const LONG columns = cellColumns_;
    for (LONG id = first; id < last; ++id)
    {
      Vector s = screen[id] = view.Project(mg * p[id - base]);
      if (!view.InFront(s.z) || !(s.x >= 0.0 && s.x < w && s.y >= 0.0 && s.y < h))
      {
        cells[id] = -1;
        continue;
      }
      // Truncation is the floor here: both lie in 0..size.
      LONG cell = CellRow((LONG)s.y) * columns + CellColumn((LONG)s.x);
      cells[id] = cell;
      ++counts[cell];
      near = std::min(near, s.z);
      far = std::max(far, s.z);
    }
  }
  nearest = near;
  farthest = far;
}

// The on-screen points from..to - 1 into their cells (a counting sort), next holding each cell's next position.
void PickIndex::BucketPoints(const UnsetVector<LONG>& cellOf, LONG from, LONG to, LONG* next)
{
  const LONG* cells = cellOf.data();
  LONG* entries = entries_.data();
  for (LONG id = from; id < to; ++id)
    if (cells[id] >= 0)
      entries[next[cells[id]]++] = id;
}

// The polygons of the polygon meshes into their tiles in the listed order (object, polygon): a counting sort over
// contiguous ranges of polygons, each range counted and then written from its own offsets. Each range's thread
// runs alongside(t) before counting, so that independent work shares the start of the threads.
void PickIndex::BinPolygons(const std::vector<const PointObject*>& meshes, int threads,
                            const std::function<void(int)>& alongside)
{
  std::vector<LONG> polygonStart(meshes.size() + 1, 0);
  for (size_t k = 0; k < meshes.size(); ++k)
    polygonStart[k + 1] = polygonStart[k] + (meshes[k] && meshes[k]->IsInstanceOf(Opolygon)
                                               ? static_cast<const PolygonObject*>(meshes[k])->GetPolygonCount()
                                               : 0);
  LONG polygons = polygonStart.back();
  UnsetVector<LONG> tileOf;
  ReserveUntouched(tileOf, (size_t)polygons);
  tileOf.resize((size_t)polygons);
  size_t tiles = tileResolved_.size();
  std::vector<size_t> next((size_t)threads * tiles, 0);
  host::threads::RunOnWorkers(threads, [&](int t) {
    alongside(t);
    CountPolygonTiles(meshes, polygonStart, RangeStart(polygons, threads, t), RangeStart(polygons, threads, t + 1),
                      next.data() + (size_t)t * tiles, tileOf.data());
  });
  tileStart_.resize(tiles + 1);
  RangeOffsets(next.data(), tiles, threads, tileStart_.data());
  ReserveUntouched(binned_, tileStart_.back());
  binned_.resize(tileStart_.back());
  RunInRanges(polygons, threads, [&](int t, LONG from, LONG to) {
    WritePolygons(meshes, polygonStart, from, to, tileOf.data(), next.data() + (size_t)t * tiles);
  });
}

// The polygons from..to - 1 written into their tiles as their codes in tileOf say, at holding each tile's next
// position. Locals and raw pointers, as in the counting.
void PickIndex::WritePolygons(const std::vector<const PointObject*>& meshes, const std::vector<LONG>& polygonStart,
                              LONG from, LONG to, const LONG* tileOf, size_t* at)
{
  const size_t columns = (size_t)tileColumns_;
  BinnedPolygon* binned = binned_.data();
  for (size_t k = 0; k < meshes.size(); ++k)
  {
    const LONG start = polygonStart[k], first = std::max(start, from), last = std::min(polygonStart[k + 1], to);
    if (first >= last)
      continue;
    const CPolygon* polys = static_cast<const PolygonObject*>(meshes[k])->GetPolygonR();
    for (LONG g = first; g < last; ++g)
    {
      const LONG code = tileOf[g];
      if (code == kNoTile)
        continue;
      const CPolygon c = Turned(polys[g - start], TurnedIn(code));
      const BinnedPolygon entry{(LONG)k, {c.a, c.b, c.c, c.d}};
      if (code >= 0)
      {
        binned[at[(size_t)(code >> 1)]++] = entry;
        continue;
      }
      const TileRange r = PolygonTiles(c, (LONG)k);
      for (LONG ty = r.ty0; ty <= r.ty1; ++ty)
        for (LONG tx = r.tx0; tx <= r.tx1; ++tx)
          binned[at[(size_t)ty * columns + (size_t)tx]++] = entry;
    }
  }
}

// The polygons from..to - 1 counted in their tiles (counts) and each one's code written to tileOf. The split and
// the tiles of a polygon whose corners are all usable, nearly every one, are found here in one go from locals
// and raw pointers, since this runs for every polygon; the others go through InsideSplitOrder and PolygonTiles.
void PickIndex::CountPolygonTiles(const std::vector<const PointObject*>& meshes, const std::vector<LONG>& polygonStart,
                                  LONG from, LONG to, size_t* counts, LONG* tileOf) const
{
  const size_t columns = (size_t)tileColumns_;
  const TileGrid tileGrid{(Real)w_, (Real)h_, tileColumns_, tileRows_};
  const bool parallel = view_.Parallel();
  for (size_t k = 0; k < meshes.size(); ++k)
  {
    const LONG start = polygonStart[k], first = std::max(start, from), last = std::min(polygonStart[k + 1], to);
    if (first >= last)
      continue;
    const PolygonObject* mesh = static_cast<const PolygonObject*>(meshes[k]);
    const CPolygon* polys = mesh->GetPolygonR();
    const Vector* points = mesh->GetPointR();
    const Vector* screen = screen_.data() + objectStart_[k];
    const LONG pointCount = objectStart_[k + 1] - objectStart_[k];
    for (LONG g = first; g < last; ++g)
    {
      const CPolygon& c = polys[g - start];
      bool turned;
      TileRange r;
      if (InRange(c.a, pointCount) && InRange(c.b, pointCount) && InRange(c.c, pointCount) &&
          InRange(c.d, pointCount) &&
          (parallel || (view_.InFront(screen[c.a].z) && view_.InFront(screen[c.b].z) && view_.InFront(screen[c.c].z) &&
                        view_.InFront(screen[c.d].z))))
      {
        turned = c.c != c.d && !host::nodes::QuadSplitsAlongAc(points[c.a], points[c.b], points[c.c], points[c.d]);
        r = CornerTiles(tileGrid, screen, c);
      }
      else
      {
        const CPolygon inside = host::nodes::InsideSplitOrder(points, pointCount, c);
        turned = inside.a != c.a;
        r = PolygonTiles(inside, (LONG)k);
      }
      if (r.tx0 > r.tx1 || r.ty0 > r.ty1)
      {
        tileOf[(size_t)g] = kNoTile;
        continue;
      }
      for (LONG ty = r.ty0; ty <= r.ty1; ++ty)
        for (LONG tx = r.tx0; tx <= r.tx1; ++tx)
          ++counts[(size_t)ty * columns + (size_t)tx];
      const bool one = r.tx0 == r.tx1 && r.ty0 == r.ty1;
      tileOf[(size_t)g] = one ? OneTileCode((size_t)r.ty0 * columns + (size_t)r.tx0, turned) : SeveralTilesCode(turned);
    }
  }
}

// The tiles a polygon goes to: those its usable triangles' bounds may reach (quads split a-b-c, a-c-d, their corners
// turned by InsideSplitOrder when binned); a
// triangle with a corner index out of range or behind a perspective camera is left out, as the depth test leaves
// it out.
TileRange PickIndex::PolygonTiles(const CPolygon& c, LONG object) const
{
  const Vector* screen = screen_.data() + objectStart_[(size_t)object];
  LONG pcnt = objectStart_[(size_t)object + 1] - objectStart_[(size_t)object];
  Vector lo(kInfinity), hi(-kInfinity);
  if (InRange(c.a, pcnt) && InRange(c.b, pcnt) && InRange(c.c, pcnt) && InRange(c.d, pcnt) &&
      (view_.Parallel() || (view_.InFront(screen[c.a].z) && view_.InFront(screen[c.b].z) &&
                            view_.InFront(screen[c.c].z) && view_.InFront(screen[c.d].z))))
    return CornerTiles(TileGrid{(Real)w_, (Real)h_, tileColumns_, tileRows_}, screen, c);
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
  return usable ? TilesOf(TileGrid{(Real)w_, (Real)h_, tileColumns_, tileRows_}, lo, hi) : TileRange{0, -1, 0, -1};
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
  for (size_t b = tileStart_[(size_t)tile]; b < tileStart_[(size_t)tile + 1]; ++b)
  {
    const BinnedPolygon& p = binned_[b];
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
