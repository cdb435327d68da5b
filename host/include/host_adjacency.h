// Polygon adjacency for the host's own passes over large meshes: the sides that polygons share, by a bucket sort,
// and the counting sort into compressed rows it is made with.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "api_baseobject.h"

namespace host
{
namespace modeling
{
// Polygons that edge numbers (4 x polygon + side, LONG) can name.
const size_t kMostEdgePolygons = (size_t)MAXLONGl / 4 + 1;

// Items sorted by key into compressed rows, each row in the order its items came: row k is items[RowBegin(k) ..
// rowEnd[k] - 1]. Holds fewer than 2^32 items.
template <class Item>
struct CompressedRows
{
  std::vector<uint32_t> rowEnd;
  std::vector<Item> items;
  size_t RowBegin(size_t k) const { return k == 0 ? 0 : rowEnd[k - 1]; }
};

// A counting sort into rows by key: forEachItem(emit) calls emit(key, item) with a key below keyCount for every item,
// the same items in the same order each of the two times it is called.
template <class Item, class ForEachItem>
CompressedRows<Item> SortIntoRows(size_t keyCount, ForEachItem forEachItem)
{
  CompressedRows<Item> rows;
  rows.rowEnd.assign(keyCount, 0);
  forEachItem([&](size_t key, const Item&) { ++rows.rowEnd[key]; });
  uint32_t start = 0;
  for (uint32_t& end : rows.rowEnd)
    start += std::exchange(end, start); // each row's start for now
  rows.items.resize(start);
  // Each item at its row's next place, which leaves each row's start at its end.
  forEachItem([&](size_t key, const Item& item) { rows.items[rows.rowEnd[key]++] = item; });
  return rows;
}

// Items 0 .. n - 1 in sets that Join merges (union-find with path halving); Root names an item's set by one of its
// items. Index is the item's type, 32 bits where the items are known to fit.
template <class Index>
struct JoinedSets
{
  std::vector<Index> parent;
  explicit JoinedSets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), Index(0)); }
  Index Root(size_t item)
  {
    Index i = (Index)item;
    while (parent[i] != i)
      i = parent[i] = parent[parent[i]];
    return i;
  }
  void Join(size_t a, size_t b) { parent[Root(a)] = Root(b); }
};

// Visits each side of a polygon that runs along the edge of a side with a lower edge number (4 x polygon + side):
// visit(first, edge, from, to) with the edge numbers of the first side on that edge and of this one, and this side's
// points, so that a third polygon on an edge is paired with the first, never the second. A triangle's side from c
// to d is no side, nor is one naming a point outside 0 .. pointCount - 1 (a polygon to leave out is given as one
// whose corners are all -1), nor one of a polygon past kMostEdgePolygons. The sides are bucketed by their lower
// point and sorted within each bucket, so a point that many polygons share costs no more than its share of a sort.
template <class PolygonAt, class Visit>
void ForEachSharedEdge(size_t count, size_t pointCount, PolygonAt polygonAt, Visit visit)
{
  typedef std::pair<LONG, LONG> Side; // higher point, edge number
  auto bySides = [&](auto emit) {
    for (size_t i = 0; i < std::min(count, kMostEdgePolygons); ++i)
    {
      const CPolygon& p = polygonAt(i);
      const LONG corners[4] = {p.a, p.b, p.c, p.d};
      for (int side = 0; side < 4; ++side)
      {
        LONG from = corners[side], to = corners[(side + 1) % 4];
        if (from != to && from >= 0 && to >= 0 && (size_t)from < pointCount && (size_t)to < pointCount)
          emit((size_t)std::min(from, to), Side(std::max(from, to), (LONG)(4 * i) + side));
      }
    }
  };
  CompressedRows<Side> sides = SortIntoRows<Side>(pointCount, bySides);
  for (size_t k = 0; k < pointCount; ++k)
  {
    auto first = sides.items.begin() + (ptrdiff_t)sides.RowBegin(k), last = sides.items.begin() + sides.rowEnd[k];
    std::sort(first, last);
    for (auto at = first, onEdge = first; at != last; ++at)
    {
      if (at->first != onEdge->first)
        onEdge = at; // the first side on the next edge
      if (at == onEdge)
        continue;
      const CPolygon& p = polygonAt((size_t)at->second / 4);
      const LONG corners[4] = {p.a, p.b, p.c, p.d};
      const int side = at->second % 4;
      visit(onEdge->second, at->second, corners[side], corners[(side + 1) % 4]);
    }
  }
}
} // namespace modeling
} // namespace host
