// Ear clipping in O(n) ear tests: each corner's ear state is found once and again only when a neighbour is cut
// off (in a simple polygon no other cut changes it), and a test asks only the reflex corners near the ear,
// through a grid of them.
#include "nodes/ear_clipping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host_stop.h"

namespace host
{
namespace nodes
{
namespace
{
// Once the ring is known to cross itself, so that it has no inside to keep: the walk looks this many corners
// ahead for an ear before it cuts off the corner it reached, and an ear test looks into this many cells at most,
// taking its triangle as blocked beyond. Without them a ring of random corners costs n^2 tests of triangles
// across the whole grid.
const LONG kTangledWalk = 64;
const long long kTangledCells = 256;
const long long kEveryCell = std::numeric_limits<long long>::max();
// Ear tests allowed per corner before a ring whose known ears ran out is taken as crossing itself rather than
// tested afresh: in exact arithmetic a simple polygon never needs a second look, rounding may ask for a few.
const long long kTestsPerCorner = 8;

// The reflex corners bucketed by a grid over their bounds, about one per cell. A corner that stops being reflex
// leaves its cell when a visit finds it so.
class ReflexGrid
{
public:
  // corners lists the reflex ones; reflex[k] tells from then on whether corner k still is.
  void Build(const FlatCorner* flat, const std::vector<LONG>& corners, const char* reflex)
  {
    reflex_ = reflex;
    if (corners.empty())
      return;
    lo_ = hi_ = flat[corners[0]];
    for (LONG k : corners)
    {
      lo_ = FlatCorner{std::min(lo_.x, flat[k].x), std::min(lo_.y, flat[k].y)};
      hi_ = FlatCorner{std::max(hi_.x, flat[k].x), std::max(hi_.y, flat[k].y)};
    }
    SizeCells((Real)corners.size());
    std::vector<LONG> cellOf(corners.size());
    start_.assign((size_t)columns_ * (size_t)rows_ + 1, 0);
    for (size_t i = 0; i < corners.size(); ++i)
    {
      cellOf[i] = Row(flat[corners[i]].y) * columns_ + Column(flat[corners[i]].x);
      ++start_[(size_t)cellOf[i] + 1];
    }
    for (size_t c = 1; c < start_.size(); ++c)
      start_[c] += start_[c - 1];
    entries_.resize(corners.size());
    end_.assign(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < corners.size(); ++i)
      entries_[(size_t)end_[(size_t)cellOf[i]]++] = corners[i];
  }

  // Whether found(corner) holds for a corner of a cell that the triangle may reach, or the triangle reaches more
  // than `cells` cells; stops at the first. Row by row, only the cells under the triangle's part of the row, so
  // that a long thin triangle asks few cells.
  template <class Found>
  bool AnyNear(const FlatCorner (&triangle)[3], long long cells, const Found& found)
  {
    if (entries_.empty())
      return false;
    FlatCorner lo = triangle[0], hi = triangle[0];
    for (const FlatCorner& p : triangle)
    {
      lo = FlatCorner{std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = FlatCorner{std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    for (LONG r = Row(lo.y), last = Row(hi.y); r <= last; ++r)
    {
      Real x0 = lo.x, x1 = hi.x;
      if (rows_ > 1)
        RowSpan(triangle, std::max(lo.y, lo_.y + (r - kSpanMargin) / scaleY_),
                std::min(hi.y, lo_.y + (r + 1 + kSpanMargin) / scaleY_), x0, x1);
      const Real margin = columns_ > 1 ? kSpanMargin / scaleX_ : 0.0;
      for (LONG c = Column(x0 - margin), end = Column(x1 + margin); c <= end; ++c)
      {
        if (--cells < 0)
          return true;
        const size_t cell = (size_t)r * (size_t)columns_ + (size_t)c;
        for (LONG e = start_[cell]; e < end_[cell];)
        {
          const LONG k = entries_[(size_t)e];
          if (!reflex_[k])
            entries_[(size_t)e] = entries_[(size_t)--end_[cell]];
          else if (found(k))
            return true;
          else
            ++e;
        }
      }
    }
    return false;
  }

private:
  // A row's band and a span are widened by this part of a cell, far more than the rounding of a corner's cell.
  static constexpr Real kSpanMargin = 0.5;

  // The x range of the triangle between heights y0 and y1 (within its bounds): its sides cut to the band.
  static void RowSpan(const FlatCorner (&triangle)[3], Real y0, Real y1, Real& x0, Real& x1)
  {
    Real from = std::numeric_limits<Real>::infinity(), to = -from;
    auto take = [&](Real x) {
      from = std::min(from, x);
      to = std::max(to, x);
    };
    for (int k = 0; k < 3; ++k)
    {
      const FlatCorner &p = triangle[k], &q = triangle[(k + 1) % 3];
      for (const FlatCorner& end : {p, q})
        if (end.y >= y0 && end.y <= y1)
          take(end.x);
      for (Real y : {y0, y1})
        if ((p.y < y && y < q.y) || (q.y < y && y < p.y))
          take(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    if (from <= to)
    {
      x0 = std::max(x0, from);
      x1 = std::min(x1, to);
    }
  }

  void SizeCells(Real count)
  {
    const Real w = hi_.x - lo_.x, h = hi_.y - lo_.y;
    // Without height (or width) the corners lie on a line: cells along it only.
    Real columns = h > 0.0 ? std::ceil(std::sqrt(count * w / h)) : count;
    columns = w > 0.0 ? std::min(std::max(columns, 1.0), count) : 1.0;
    columns_ = (LONG)columns;
    rows_ = h > 0.0 ? std::max<LONG>(1, (LONG)std::ceil(count / columns)) : 1;
    scaleX_ = w > 0.0 ? columns_ / w : 0.0;
    scaleY_ = h > 0.0 ? rows_ / h : 0.0;
  }
  // A coordinate's cell, clamped to the grid (the comparisons also catch NaN before any conversion).
  static LONG Cell(Real t, LONG count)
  {
    if (!(t > 0.0))
      return 0;
    return t >= (Real)count ? count - 1 : (LONG)t;
  }
  LONG Column(Real x) const { return Cell((x - lo_.x) * scaleX_, columns_); }
  LONG Row(Real y) const { return Cell((y - lo_.y) * scaleY_, rows_); }

  FlatCorner lo_{0.0, 0.0}, hi_{0.0, 0.0};
  LONG columns_ = 0, rows_ = 0;
  Real scaleX_ = 0.0, scaleY_ = 0.0;
  const char* reflex_ = nullptr;
  std::vector<LONG> start_, end_, entries_; // cell c's corners are entries_[start_[c] .. end_[c] - 1]
};

class EarClipper
{
public:
  EarClipper(const FlatCorner* flat, Real sign, LONG count, std::array<LONG, 3>* triangles)
    : flat_(flat), sign_(sign), count_(count), triangles_(triangles), prev_((size_t)count), next_((size_t)count),
      reflex_((size_t)count, 0), state_((size_t)count, kUnknown), left_(count), unknownCount_(count)
  {
    for (LONG i = 0; i < count; ++i)
    {
      prev_[(size_t)i] = (i + count - 1) % count;
      next_[(size_t)i] = (i + 1) % count;
    }
  }

  void Run()
  {
    CutFlatCorners();
    LONG v = FirstLeftFrom(1);
    if (left_ > 3)
      FindReflexCorners();
    while (left_ > 3)
    {
      if (host::StopRequested())
      {
        CutAsFan(v);
        return;
      }
      v = NextEar(v);
      const LONG a = prev_[(size_t)v], c = next_[(size_t)v];
      Cut(v);
      for (LONG side : {a, c})
      {
        reflex_[(size_t)side] = reflex_[(size_t)side] && TurnAt(side) < 0.0;
        SetState(side, kUnknown);
      }
      testedAgain_ = false;
      v = c;
    }
    triangles_[made_] = {prev_[(size_t)v], v, next_[(size_t)v]};
  }

private:
  // A corner's ear state, found when the walk first reaches it after its neighbours changed.
  enum State : char
  {
    kUnknown,
    kEar,
    kNoEar,
    kCut
  };

  Real TurnAt(LONG v) const { return Turn(flat_[prev_[(size_t)v]], flat_[v], flat_[next_[(size_t)v]], sign_); }

  bool Gone(LONG v) const { return state_[(size_t)v] == kCut; }

  LONG FirstLeftFrom(LONG v) const
  {
    while (Gone(v))
      v = (v + 1) % count_;
    return v;
  }

  // Writes the triangle of v and its neighbours and takes v out of the ring.
  void Cut(LONG v)
  {
    const LONG a = prev_[(size_t)v], c = next_[(size_t)v];
    triangles_[made_++] = {a, v, c};
    next_[(size_t)a] = c;
    prev_[(size_t)c] = a;
    reflex_[(size_t)v] = 0;
    SetState(v, kCut);
    --left_;
  }

  // Corners whose triangle with their neighbours has no area are cut off as such, and their neighbours looked at
  // again (a spike's base becomes a repeated corner): the polygon keeps its shape, and every corner left turns, so
  // that its turn tells whether it is reflex. Before this, a corner beside its own repeat looked convex whatever
  // the polygon did there.
  void CutFlatCorners()
  {
    std::vector<LONG> pending;
    for (LONG i = 0; i < count_ && left_ > 3; ++i)
    {
      pending.push_back(i);
      while (!pending.empty() && left_ > 3)
      {
        const LONG v = pending.back();
        pending.pop_back();
        if (Gone(v) || TurnAt(v) != 0.0)
          continue;
        const LONG a = prev_[(size_t)v], c = next_[(size_t)v];
        Cut(v);
        pending.push_back(c);
        pending.push_back(a);
      }
    }
  }

  void FindReflexCorners()
  {
    std::vector<LONG> reflexCorners;
    for (LONG v = 0; v < count_; ++v)
      if (!Gone(v) && TurnAt(v) < 0.0)
      {
        reflex_[(size_t)v] = 1;
        reflexCorners.push_back(v);
      }
    grid_.Build(flat_, reflexCorners, reflex_.data());
  }

  // Whether v's triangle with its neighbours holds no reflex corner, on its sides included. Once a corner is not
  // reflex it stays so: cutting off a neighbour only narrows its angle. One without area is always an ear: cutting
  // it off changes no shape.
  bool IsEar(LONG v)
  {
    if (reflex_[(size_t)v])
      return false;
    const LONG a = prev_[(size_t)v], c = next_[(size_t)v];
    const FlatCorner &pa = flat_[a], &pv = flat_[v], &pc = flat_[c];
    if (Turn(pa, pv, pc, sign_) == 0.0)
      return true;
    ++tests_;
    const FlatCorner lo{std::min({pa.x, pv.x, pc.x}), std::min({pa.y, pv.y, pc.y})};
    const FlatCorner hi{std::max({pa.x, pv.x, pc.x}), std::max({pa.y, pv.y, pc.y})};
    const FlatCorner triangle[3] = {pa, pv, pc};
    return !grid_.AnyNear(triangle, tangled_ ? kTangledCells : kEveryCell, [&](LONG r) {
      const FlatCorner& q = flat_[r];
      if (r == a || r == v || r == c || q.x < lo.x || q.x > hi.x || q.y < lo.y || q.y > hi.y)
        return false;
      if (SamePlace(q, pa) || SamePlace(q, pv) || SamePlace(q, pc))
        return false;
      return Turn(pa, pv, q, sign_) >= 0.0 && Turn(pv, pc, q, sign_) >= 0.0 && Turn(pc, pa, q, sign_) >= 0.0;
    });
  }

  void SetState(LONG v, State state)
  {
    const State was = state_[(size_t)v];
    earCount_ += (LONG)(state == kEar) - (LONG)(was == kEar);
    unknownCount_ += (LONG)(state == kUnknown) - (LONG)(was == kUnknown);
    state_[(size_t)v] = state;
  }

  // The ear to cut next: the first from v on along the ring, each corner's state found as the walk reaches it. In a
  // simple polygon a corner's state changes only when a neighbour is cut off, so a known state stands. When no ear
  // is left, every corner is tested afresh once (rounding may have hidden one); a ring that still has none
  // crosses itself, and from then on the corner reached is cut when no ear is near.
  LONG NextEar(LONG v)
  {
    if (earCount_ == 0 && unknownCount_ == 0)
    {
      if (tangled_ || testedAgain_ || tests_ + left_ > kTestsPerCorner * (long long)count_)
      {
        tangled_ = true;
        return v;
      }
      for (LONG k = 0; k < left_; ++k, v = next_[(size_t)v])
        SetState(v, kUnknown);
      testedAgain_ = true;
    }
    const LONG walk = tangled_ ? kTangledWalk : left_;
    for (LONG step = 0; step < walk && !host::StopRequested(); ++step, v = next_[(size_t)v])
    {
      if (state_[(size_t)v] == kUnknown)
        SetState(v, IsEar(v) ? kEar : kNoEar);
      if (state_[(size_t)v] == kEar)
        return v;
    }
    // A whole round without an ear has found every corner's state.
    return tangled_ || host::StopRequested() ? v : NextEar(v);
  }

  // The corners left as the fan from v.
  void CutAsFan(LONG v)
  {
    for (LONG b = next_[(size_t)v]; next_[(size_t)b] != v; b = next_[(size_t)b])
      triangles_[made_++] = {v, b, next_[(size_t)b]};
  }

  const FlatCorner* flat_;
  Real sign_;
  LONG count_;
  std::array<LONG, 3>* triangles_;
  std::vector<LONG> prev_, next_; // the ring of corners left
  std::vector<char> reflex_;
  std::vector<State> state_;
  ReflexGrid grid_;
  LONG left_, made_ = 0, earCount_ = 0, unknownCount_;
  long long tests_ = 0;
  bool tangled_ = false, testedAgain_ = false;
};
} // namespace

void ClipEars(const FlatCorner* flat, Real sign, LONG count, std::array<LONG, 3>* triangles)
{
  EarClipper(flat, sign, count, triangles).Run();
}
} // namespace nodes
} // namespace host
