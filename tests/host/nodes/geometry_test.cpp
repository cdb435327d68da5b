// Point, polygon, spline and line objects: records in tags, clean failed resizes, selections, bounds, restriction maps.
#include <gtest/gtest.h>

#include <vector>
#include "api.h"
#include "host_memory.h"

namespace
{
// Frees any node type through BaseObject::Free. Free takes a BaseObject pointer by reference (it
// clears root in the hierarchy test), so a pointer of a derived type cannot bind to it directly.
// The pointer is first copied into a BaseObject* variable, and then the caller's own pointer is
// cleared by hand.
template <class T>
void FreeObject(T*& op)
{
  BaseObject* base = op;
  BaseObject::Free(base);
  op = nullptr;
}
} // namespace

// The point and polygon arrays are the data of the object's Tpoint and Tpolygon variable tags, not
// separate copies. Writes through GetPointW and GetPolygonW therefore show up in those tags.
TEST(Geometry, PolygonObjectStoresPointsAndPolygonsInTags)
{
  PolygonObject* op = PolygonObject::Alloc(4, 2);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetPointCount(), 4);
  EXPECT_EQ(op->GetPolygonCount(), 2);
  Vector* p = op->GetPointW();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(p[i], Vector()) << "fresh points are zero";
  p[1] = Vector(1, 0, 0);
  CPolygon* v = op->GetPolygonW();
  v[0] = CPolygon(0, 1, 2, 3);
  // With three indices a CPolygon is a triangle; the resize test shows its d repeats c.
  v[1] = CPolygon(0, 2, 3);
  EXPECT_TRUE(v[1].IsTriangle());
  VariableTag* pointTag = static_cast<VariableTag*>(op->GetTag(Tpoint));
  ASSERT_NE(pointTag, nullptr);
  EXPECT_EQ(pointTag->GetDataCount(), 4);
  EXPECT_EQ(pointTag->GetDataSize(), (LONG)sizeof(Vector));
  // Same address: the tag's buffer is the point array itself.
  EXPECT_EQ(pointTag->GetDataAddressR(), (const void*)op->GetPointR());
  VariableTag* polyTag = static_cast<VariableTag*>(op->GetTag(Tpolygon));
  ASSERT_NE(polyTag, nullptr);
  // Each polygon record takes 16 bytes in the polygon tag.
  EXPECT_EQ(polyTag->GetDataSize(), 16);
  FreeObject(op);
}

// Per-polygon tags (UVW) follow the polygon count and per-point tags (vertex map) follow the point
// count through ResizeObject. Old entries are kept and new ones start at zero.
TEST(Geometry, ResizeKeepsRecordsAndCarriesPerElementTags)
{
  PolygonObject* op = PolygonObject::Alloc(3, 1);
  op->GetPointW()[2] = Vector(7, 8, 9);
  // The counts given match the object: one UVW record per polygon and three weights, one per
  // point.
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 1));
  VariableTag* map = op->MakeVariableTag(Tvertexmap, 3);
  ASSERT_NE(uvw, nullptr);
  ASSERT_NE(map, nullptr);
  static_cast<SReal*>(map->GetDataAddressW())[1] = 0.5f;
  uvw->Set(0, UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)));

  // Going from 3 to 5 points and from 1 to 2 polygons: points 3 and 4 and UVW record 1 are new and
  // read zero.
  ASSERT_TRUE(op->ResizeObject(5, 2));
  EXPECT_EQ(op->GetPointCount(), 5);
  EXPECT_EQ(op->GetPointR()[2], Vector(7, 8, 9));
  EXPECT_EQ(op->GetPointR()[4], Vector());
  EXPECT_EQ(uvw->GetDataCount(), 2);
  EXPECT_EQ(map->GetDataCount(), 5);
  EXPECT_EQ(static_cast<const SReal*>(map->GetDataAddressR())[1], 0.5f);
  UVWStruct got;
  uvw->Get(0, got);
  EXPECT_EQ(got.b, Vector(1, 0, 0));
  EXPECT_EQ(got.d, Vector(1, 1, 0)) << "a triangle's d repeats c";
  uvw->Get(1, got);
  EXPECT_EQ(got.b, Vector());
  uvw->Get(5, got); // out of range reads zero
  EXPECT_EQ(got.a, Vector());
  // The static Get reads the same record straight from a raw data address.
  UVWTag::Get(uvw->GetDataAddressR(), 0, got);
  EXPECT_EQ(got.c, Vector(1, 1, 0));

  // Shrinking to zero polygons leaves no polygon array (null) and an empty UVW tag.
  ASSERT_TRUE(op->ResizeObject(1, 0));
  EXPECT_EQ(op->GetPolygonCount(), 0);
  EXPECT_EQ(op->GetPolygonR(), nullptr);
  EXPECT_EQ(uvw->GetDataCount(), 0);
  // A negative count is refused.
  EXPECT_FALSE(op->ResizeObject(-1, 0));
  FreeObject(op);
}

TEST(Geometry, FailedResizeChangesNothingAndLeaksNothing)
{
  PolygonObject* op = PolygonObject::Alloc(3, 1);
  op->MakeVariableTag(Tuvw, 1);
  op->MakeVariableTag(Tvertexmap, 3);
  op->GetPointW()[0] = Vector(1, 1, 1);
  bool succeeded = false;
  // Fails the n-th allocation for n = 1, 2, … until the resize gets through. Each failed attempt
  // must leave the counts, the tag sizes and the point data as they were, with no block leaked. If
  // the resize needed 20 or more allocations, succeeded would stay false and the check below the
  // loop would fail.
  for (VLONG n = 1; n < 20 && !succeeded; ++n)
  {
    // A fresh Watch each round counts only the blocks of this attempt.
    host::memory::Watch watch;
    host::memory::FailNthAllocation(n);
    succeeded = op->ResizeObject(10, 4) == TRUE;
    // Cleared before the checks, so only the resize meets the injected failure.
    host::memory::ClearFailures();
    if (succeeded)
      break;
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
    EXPECT_EQ(op->GetPointCount(), 3) << n;
    EXPECT_EQ(op->GetPolygonCount(), 1) << n;
    EXPECT_EQ(static_cast<VariableTag*>(op->GetTag(Tuvw))->GetDataCount(), 1) << n;
    EXPECT_EQ(static_cast<VariableTag*>(op->GetTag(Tvertexmap))->GetDataCount(), 3) << n;
    EXPECT_EQ(op->GetPointR()[0], Vector(1, 1, 1));
  }
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(op->GetPointCount(), 10);
  FreeObject(op);

  // Allocation of the object itself failing at any step leaks nothing.
  for (VLONG n = 1; n < 20; ++n)
  {
    host::memory::Watch watch;
    host::memory::FailNthAllocation(n);
    PolygonObject* p = PolygonObject::Alloc(5, 2);
    host::memory::ClearFailures();
    // A non-null object means n went past the allocations Alloc makes, so the loop ends.
    if (p)
    {
      FreeObject(p);
      break;
    }
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
  }
}

TEST(Geometry, SplinesAndLines)
{
  SplineObject* bezier = SplineObject::Alloc(4, SPLINETYPE_BEZIER);
  ASSERT_NE(bezier, nullptr);
  EXPECT_EQ(bezier->GetPointCount(), 4);
  // A Bezier spline has one tangent per point; the linear spline below has none at all.
  EXPECT_EQ(bezier->GetTangentCount(), 4);
  EXPECT_EQ(bezier->GetInterpolationType(), SPLINETYPE_BEZIER);
  // A fresh spline has no segments; ResizeObject's second argument sets the segment count for
  // splines.
  EXPECT_EQ(bezier->GetSegmentCount(), 0);
  bezier->GetTangentW()[3].vr = Vector(1, 0, 0);
  ASSERT_TRUE(bezier->ResizeObject(6, 2));
  EXPECT_EQ(bezier->GetTangentCount(), 6) << "tangents follow the points";
  EXPECT_EQ(bezier->GetTangentR()[3].vr, Vector(1, 0, 0));
  EXPECT_EQ(bezier->GetSegmentCount(), 2);
  bezier->GetSegmentW()[1].cnt = 4;
  EXPECT_EQ(bezier->GetSegmentR()[1].cnt, 4);
  EXPECT_TRUE(bezier->GetInfo() & OBJECT_ISSPLINE);

  SplineObject* linear = SplineObject::Alloc(2, SPLINETYPE_LINEAR);
  EXPECT_EQ(linear->GetTangentR(), nullptr);
  EXPECT_EQ(linear->GetTangentCount(), 0);
  // The segment count is read from the Tsegment tag, so making one with a single entry gives one
  // segment.
  VariableTag* seg = linear->MakeVariableTag(Tsegment, 1);
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(linear->GetSegmentCount(), 1);

  LineObject* line = LineObject::Alloc(5, 2);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetPointCount(), 5);
  EXPECT_EQ(line->GetSegmentCount(), 2);
  // A line object has segments but does not carry the spline flag.
  EXPECT_FALSE(line->GetInfo() & OBJECT_ISSPLINE);
  FreeObject(bezier);
  FreeObject(linear);
  FreeObject(line);
}

TEST(Geometry, SelectionTagsAndBounds)
{
  PolygonObject* op = PolygonObject::Alloc(3, 0);
  Vector* p = op->GetPointW();
  p[0] = Vector(-1, 0, 2);
  p[1] = Vector(3, 4, 2);
  p[2] = Vector(1, -2, 6);
  // GetMp is the centre of the bounding box and GetRad its half extents. x spans -1..3, so the
  // centre is 1 and the half extent 2. y spans -2..4, giving 1 and 3. z spans 2..6, giving 4 and
  // 2.
  EXPECT_EQ(op->GetMp(), Vector(1, 1, 4));
  EXPECT_EQ(op->GetRad(), Vector(2, 3, 2));
  SelectionTag* sel = static_cast<SelectionTag*>(op->MakeTag(Tpointselection));
  ASSERT_NE(sel, nullptr);
  LONG dirty = sel->GetDirty(DIRTYFLAGS_DATA);
  sel->GetBaseSelect()->Select(2);
  // Selecting through the tag's BaseSelect raises the tag's data dirty count.
  EXPECT_GT(sel->GetDirty(DIRTYFLAGS_DATA), dirty);
  SelectionTag* copy = static_cast<SelectionTag*>(sel->GetClone());
  EXPECT_TRUE(copy->GetBaseSelect()->IsSelected(2));
  // The clone holds its own BaseSelect with the same selected index.
  EXPECT_NE(copy->GetBaseSelect(), sel->GetBaseSelect());
  BaseTag* t = copy;
  BaseTag::Free(t);
  BaseObject* null = BaseObject::Alloc(Onull);
  // An object without points has zero radius.
  EXPECT_EQ(null->GetRad(), Vector());
  BaseObject::Free(null);
  FreeObject(op);
}

// CalcVertexMap uses the vertex map whose name equals the modifier's name and ignores maps with
// other names. It returns a new weight array that the caller frees with GeFree, or null when no
// map matches.
TEST(Geometry, RestrictionMapComesFromTheVertexMapNamedLikeTheModifier)
{
  host::memory::Watch watch;
  PolygonObject* op = PolygonObject::Alloc(3, 0);
  BaseObject* mod = BaseObject::Alloc(Onull);
  mod->SetName("Smooth");
  EXPECT_EQ(op->CalcVertexMap(mod), nullptr);
  VariableTag* other = op->MakeVariableTag(Tvertexmap, 3);
  other->SetName("Other");
  VariableTag* map = op->MakeVariableTag(Tvertexmap, 3);
  map->SetName("Smooth");
  static_cast<SReal*>(map->GetDataAddressW())[1] = 0.25f;
  SReal* weights = op->CalcVertexMap(mod);
  ASSERT_NE(weights, nullptr);
  // Entries never written stay zero in the copy.
  EXPECT_EQ(weights[0], 0.0f);
  EXPECT_EQ(weights[1], 0.25f);
  GeFree(weights);
  BaseObject::Free(mod);
  FreeObject(op);
  // No leaked blocks shows that GeFree released the weight array and both nodes were freed.
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
