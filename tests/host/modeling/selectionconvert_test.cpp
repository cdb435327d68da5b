// Converting edge and polygon selections to the points they use.
#include <gtest/gtest.h>

#include <set>
#include "api.h"

namespace
{
// Two quads side by side and a triangle: points 0..6.
PolygonObject* Strip()
{
  // Seven points and three polygons: quad 0 uses points 0, 1, 4, 3, quad 1 uses 1, 2, 5, 4, and
  // the triangle uses 2, 6, 5.
  PolygonObject* op = PolygonObject::Alloc(7, 3);
  CPolygon* v = op->GetPolygonW();
  v[0] = CPolygon(0, 1, 4, 3);
  v[1] = CPolygon(1, 2, 5, 4);
  v[2] = CPolygon(2, 6, 5);
  return op;
}

// Scans indices up to and including GetLastElement, so the highest selected index is reported. The
// set comes back sorted for direct comparison.
std::set<LONG> Selected(const BaseSelect* bs)
{
  std::set<LONG> out;
  for (LONG i = 0; i <= bs->GetLastElement(); ++i)
    if (bs->IsSelected(i))
      out.insert(i);
  return out;
}

// Takes the pointer by reference so the caller's copy is cleared after the object is freed through
// its BaseObject base.
void Free(PolygonObject*& op)
{
  BaseObject* base = op;
  BaseObject::Free(base);
  op = nullptr;
}
} // namespace

TEST(SelectionConvert, PolygonsGiveTheirCorners)
{
  PolygonObject* op = Strip();
  BaseSelect* polys = BaseSelect::Alloc();
  BaseSelect* points = BaseSelect::Alloc();
  polys->Select(1);
  polys->Select(2);
  // Index 40 lies beyond the three polygons. The expected result shows that the conversion still
  // succeeds and this index adds nothing.
  polys->Select(40); // past the polygons: ignored
  ASSERT_TRUE(ConvertSelectionToPoints(op, Mpolygons, polys, points));
  EXPECT_EQ(Selected(points), (std::set<LONG>{1, 2, 4, 5, 6}));
  BaseSelect::Free(polys);
  BaseSelect::Free(points);
  Free(op);
}

TEST(SelectionConvert, EdgesGiveTheirTwoEndsAndATrianglesClosingEdgeWorks)
{
  PolygonObject* op = Strip();
  BaseSelect* edges = BaseSelect::Alloc();
  BaseSelect* points = BaseSelect::Alloc();
  // Edge 4*p+s is side s of polygon p, running from corner s to corner (s+1) mod 4.
  edges->Select(4 * 0 + 1); // b-c of polygon 0: 1, 4
  // The expected set only holds if side 3 of the triangle joins its last corner (5) back to a (2).
  edges->Select(4 * 2 + 3); // the triangle's closing edge c-a: 5, 2
  ASSERT_TRUE(ConvertSelectionToPoints(op, Medges, edges, points));
  EXPECT_EQ(Selected(points), (std::set<LONG>{1, 2, 4, 5}));
  BaseSelect::Free(edges);
  BaseSelect::Free(points);
  Free(op);
}

TEST(SelectionConvert, CornersPastThePointsAndOtherModesAreRefused)
{
  PolygonObject* op = Strip();
  // Corner 99 exceeds the seven points, so only the valid corners 0, 1 and 3 of polygon 0 are
  // expected.
  op->GetPolygonW()[0] = CPolygon(0, 1, 99, 3);
  BaseSelect* polys = BaseSelect::Alloc();
  BaseSelect* points = BaseSelect::Alloc();
  polys->Select(0);
  ASSERT_TRUE(ConvertSelectionToPoints(op, Mpolygons, polys, points));
  EXPECT_EQ(Selected(points), (std::set<LONG>{0, 1, 3}));
  // Point mode is refused, and the output that the call before had filled is expected to be
  // emptied.
  EXPECT_FALSE(ConvertSelectionToPoints(op, Mpoints, polys, points));
  EXPECT_EQ(points->GetCount(), 0) << "a refused conversion leaves no stale points";
  EXPECT_FALSE(ConvertSelectionToPoints(nullptr, Mpolygons, polys, points));
  BaseSelect::Free(polys);
  BaseSelect::Free(points);
  Free(op);
}
