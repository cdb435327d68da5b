// N-gon records: the edge bytes inside each n-gon, closed triangles, copies, clones and failed allocations.
#include <gtest/gtest.h>

#include <vector>
#include "api.h"
#include "host_memory.h"

namespace
{
// A 3 x 1 strip of quads over points 0..7:  4 5 6 7 on top, 0 1 2 3 below.
PolygonObject* Strip()
{
  PolygonObject* op = PolygonObject::Alloc(8, 3);
  CPolygon* v = op->GetPolygonW();
  for (LONG i = 0; i < 3; ++i)
    v[i] = CPolygon(i, i + 1, i + 5, i + 4);
  return op;
}

ULONG Edge(LONG polygon, LONG side, ULONG flags = 0)
{
  return (ULONG)(4 * polygon + side) | flags;
}

void SetOutline(Pgon& ngon, const std::vector<ULONG>& entries)
{
  ASSERT_TRUE(ngon.Resize((LONG)entries.size()));
  for (size_t i = 0; i < entries.size(); ++i)
    ngon.SetEdge((LONG)i, entries[i]);
}

std::vector<UCHAR> Bytes(const PolygonObject* op)
{
  const UCHAR* b = op->GetNgonEdgesRead();
  return b ? std::vector<UCHAR>(b, b + op->GetPolygonCount()) : std::vector<UCHAR>();
}

void FreeObject(PolygonObject*& op)
{
  BaseObject* base = op;
  BaseObject::Free(base);
  op = nullptr;
}
} // namespace

TEST(Ngons, EdgeBytesMarkTheEdgesInsideEachNgon)
{
  PolygonObject* op = Strip();
  EXPECT_EQ(op->GetNgonBase(), nullptr);
  EXPECT_EQ(op->GetNgonEdgesRead(), nullptr);
  ASSERT_TRUE(op->ResizeObject(8, 3, 1));
  ASSERT_NE(op->GetNgonBase(), nullptr);
  EXPECT_EQ(op->GetNgonCount(), 1);
  // The first two quads form one n-gon: its outline leaves out the shared edge (quad 0 side 1, quad 1 side 3).
  SetOutline(op->GetNgonBase()->GetNgons()[0],
             {Edge(0, 0), Edge(1, 0), Edge(1, 1), Edge(1, 2), Edge(0, 2), Edge(0, 3)});
  op->Message(MSG_UPDATE);
  EXPECT_EQ(Bytes(op), (std::vector<UCHAR>{NGONEDGE_BC, NGONEDGE_CLOSING, 0}));

  // An n-gon over all three quads, its outline naming only the two end quads: the middle one is found
  // across the inner edges.
  SetOutline(op->GetNgonBase()->GetNgons()[0],
             {Edge(0, 0), Edge(2, 0), Edge(2, 1), Edge(2, 2), Edge(0, 2), Edge(0, 3)});
  op->RefreshNgons();
  EXPECT_EQ(Bytes(op), (std::vector<UCHAR>{NGONEDGE_BC, NGONEDGE_AB | NGONEDGE_BC | NGONEDGE_CD | NGONEDGE_CLOSING,
                                           NGONEDGE_CLOSING}));
  // Entries naming polygons past the count are ignored, flags do not disturb the edge number.
  SetOutline(op->GetNgonBase()->GetNgons()[0], {Edge(40, 0), Edge(0, 0, PGONEDGE_REPEAT)});
  EXPECT_EQ(op->GetNgonBase()->GetNgons()[0].GetPolygon(1), 0);
  op->RefreshNgons();
  EXPECT_EQ(Bytes(op).size(), 3u);
  FreeObject(op);
}

TEST(Ngons, TrianglesCloseWithTheirThirdSide)
{
  // Two triangles 0-1-2 and 0-2-3 forming the quad 0 1 2 3 as an n-gon.
  PolygonObject* op = PolygonObject::Alloc(4, 2);
  op->GetPolygonW()[0] = CPolygon(0, 1, 2);
  op->GetPolygonW()[1] = CPolygon(0, 2, 3);
  ASSERT_TRUE(op->ResizeObject(4, 2, 1));
  SetOutline(op->GetNgonBase()->GetNgons()[0], {Edge(0, 0), Edge(0, 1), Edge(1, 1), Edge(1, 3)});
  op->RefreshNgons();
  // Triangle 0's c-a (closing) and triangle 1's a-b are the shared diagonal 2-0.
  EXPECT_EQ(Bytes(op), (std::vector<UCHAR>{NGONEDGE_CLOSING, NGONEDGE_AB}));
  FreeObject(op);
}

TEST(Ngons, CopiesOffsetsClonesAndFailures)
{
  host::memory::Watch watch;
  PolygonObject* op = Strip();
  ASSERT_TRUE(op->ResizeObject(8, 3, 2));
  Pgon* ngons = op->GetNgonBase()->GetNgons();
  SetOutline(ngons[0], {Edge(0, 0), Edge(1, 0), Edge(1, 1), Edge(1, 2), Edge(0, 2), Edge(0, 3)});
  // A copy of n-gon 0 moved by one polygon, as a paste does: the flags stay.
  ASSERT_TRUE(ngons[1].CopyFrom(ngons[0]));
  ngons[1].SetEdge(0, ngons[1].GetEdge(0) | PGONEDGE_REPEAT);
  for (LONG i = 0; i < ngons[1].GetCount(); ++i)
  {
    ULONG e = ngons[1].GetEdge(i);
    ngons[1].SetEdge(i, (e & PGONEDGE_FLAGMASK) | ((e & PGONEDGE_EDGEMASK) + 4));
  }
  EXPECT_EQ(ngons[1].GetEdge(0), Edge(1, 0, PGONEDGE_REPEAT));
  EXPECT_EQ(ngons[0].GetEdge(0), Edge(0, 0)) << "a copy is independent";
  op->RefreshNgons();
  EXPECT_EQ(Bytes(op), (std::vector<UCHAR>{NGONEDGE_BC, NGONEDGE_CLOSING | NGONEDGE_BC, NGONEDGE_CLOSING}));

  PolygonObject* copy = static_cast<PolygonObject*>(op->GetClone());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetNgonCount(), 2);
  EXPECT_NE(copy->GetNgonBase(), op->GetNgonBase());
  EXPECT_EQ(copy->GetNgonBase()->GetNgons()[1].GetEdge(0), Edge(1, 0, PGONEDGE_REPEAT));
  EXPECT_EQ(Bytes(copy), Bytes(op));
  FreeObject(copy);

  // A resize that drops polygons leaves no byte for them; an n-gon count of 0 empties the base.
  ASSERT_TRUE(op->ResizeObject(8, 2, 0));
  EXPECT_NE(op->GetNgonBase(), nullptr);
  EXPECT_EQ(op->GetNgonCount(), 0);
  EXPECT_EQ(op->GetNgonEdgesRead(), nullptr);

  Pgon p;
  host::memory::FailNthAllocation(1);
  EXPECT_FALSE(p.Resize(4));
  host::memory::ClearFailures();
  EXPECT_EQ(p.GetCount(), 0);
  EXPECT_EQ(p.GetEdge(0), 0u);
  FreeObject(op);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
