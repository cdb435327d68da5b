// N-gons: outline edge lists and the per-polygon bytes of the edges inside each n-gon.
#include "api_ngon.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include "api_baseobject.h"

// Releases the edge block. After a move, this object holds null and a count of 0.
Pgon::~Pgon()
{
  GeFree(edges_);
}

// Takes over other's block and leaves other with no block and a count of 0, so only one Pgon owns
// the edges.
Pgon::Pgon(Pgon&& other) noexcept : edges_(other.edges_), count_(other.count_)
{
  other.edges_ = nullptr;
  other.count_ = 0;
}

// Swaps rather than frees, so this object's former block is released later by other's destructor.
Pgon& Pgon::operator=(Pgon&& other) noexcept
{
  std::swap(edges_, other.edges_);
  std::swap(count_, other.count_);
  return *this;
}

// On a negative count or a failed allocation, the old edges and count stay as they were. Otherwise
// the first min(count, count_) edges are kept and the rest are zeroed. For example, going from 3
// to 5 copies 3 edges and zeroes 2. A count of 0 leaves no block.
Bool Pgon::Resize(LONG count)
{
  if (count < 0)
    return FALSE;
  ULONG* block = nullptr;
  if (count > 0)
  {
    block = (ULONG*)GeAlloc((VLONG)count * (VLONG)sizeof(ULONG));
    if (!block)
      return FALSE;
    LONG keep = std::min(count, count_);
    if (keep > 0)
      std::memcpy(block, edges_, (size_t)keep * sizeof(ULONG));
    std::fill(block + keep, block + count, 0u);
  }
  GeFree(edges_);
  edges_ = block;
  count_ = count;
  return TRUE;
}

// The copy is built before the old block is freed, so this object keeps its edges when the
// allocation fails.
Bool Pgon::CopyFrom(const Pgon& src)
{
  if (&src == this)
    return TRUE;
  ULONG* block = nullptr;
  if (src.count_ > 0)
  {
    block = (ULONG*)GeAlloc((VLONG)src.count_ * (VLONG)sizeof(ULONG));
    if (!block)
      return FALSE;
    std::memcpy(block, src.edges_, (size_t)src.count_ * sizeof(ULONG));
  }
  GeFree(edges_);
  edges_ = block;
  count_ = src.count_;
  return TRUE;
}

void NgonBase::Resize(LONG count)
{
  ngons_.resize((size_t)std::max<LONG>(count, 0));
}

// Copies each Pgon's edges; if any copy fails, the partial clone is deleted and null is returned.
NgonBase* NgonBase::GetClone() const
{
  NgonBase* copy = new NgonBase();
  if (!copy)
    return nullptr;
  copy->ngons_.resize(ngons_.size());
  for (size_t i = 0; i < ngons_.size(); ++i)
  {
    if (!copy->ngons_[i].CopyFrom(ngons_[i]))
    {
      delete copy;
      return nullptr;
    }
  }
  copy->edgeBytes_ = edgeBytes_;
  return copy;
}

namespace
{
// The two points of a polygon side (side 2 of a triangle is the degenerate c-c, side 3 its c-a).
std::pair<LONG, LONG> SidePoints(const CPolygon& p, LONG side)
{
  switch (side)
  {
    case 0: return {p.a, p.b};
    case 1: return {p.b, p.c};
    case 2: return {p.c, p.d};
    default: return {p.d, p.a};
  }
}

// Orders the pair so that (5, 2) and (2, 5) give the same key, and a side shared by two polygons
// is found from either one.
std::pair<LONG, LONG> Key(std::pair<LONG, LONG> e)
{
  return e.first < e.second ? e : std::make_pair(e.second, e.first);
}
} // namespace

void NgonBase::Refresh(const CPolygon* polygons, LONG polygonCount)
{
  // Reset to one zero byte per polygon before any early return, so the bytes always match
  // polygonCount.
  edgeBytes_.assign((size_t)std::max<LONG>(polygonCount, 0), 0);
  if (!polygons || polygonCount <= 0 || ngons_.empty())
    return;
  // Which polygons share each (unordered) point pair.
  std::map<std::pair<LONG, LONG>, std::vector<LONG>> sharing;
  for (LONG p = 0; p < polygonCount; ++p)
    for (LONG side = 0; side < 4; ++side)
    {
      std::pair<LONG, LONG> e = SidePoints(polygons[p], side);
      // Collapsed sides are skipped, such as a triangle's c-d side.
      if (e.first != e.second)
        sharing[Key(e)].push_back(p);
    }
  for (const Pgon& ngon : ngons_)
  {
    // The n-gon's polygons: those on its outline and those reached from them across inner edges.
    std::set<LONG> outline;
    std::vector<LONG> todo;
    std::set<LONG> members;
    for (LONG i = 0; i < ngon.GetCount(); ++i)
    {
      // An edge index is 4 * polygon + side: 13 is side 1 of polygon 3. Edges past the polygons
      // are ignored.
      LONG edge = ngon.GetEdgeIndex(i);
      if (edge / 4 >= polygonCount)
        continue;
      outline.insert(edge);
      if (members.insert(edge / 4).second)
        todo.push_back(edge / 4);
    }
    // Flood fill: every side of a member polygon that is neither collapsed nor on the outline is
    // an inner edge. Its bit is set, and the polygons sharing that side join the n-gon.
    while (!todo.empty())
    {
      LONG p = todo.back();
      todo.pop_back();
      for (LONG side = 0; side < 4; ++side)
      {
        std::pair<LONG, LONG> e = SidePoints(polygons[p], side);
        if (e.first == e.second || outline.count(4 * p + side))
          continue;
        // One bit per side: side 2 sets 0x4. The bits of several n-gons accumulate in the same
        // byte.
        edgeBytes_[(size_t)p] |= (UCHAR)(1 << side);
        for (LONG q : sharing[Key(e)])
          if (members.insert(q).second)
            todo.push_back(q);
      }
    }
  }
}
