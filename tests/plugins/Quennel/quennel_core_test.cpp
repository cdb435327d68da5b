// The tag's frame matrices and change fingerprints, and the island equalizer on hand-made meshes: the
// worked two-island case, islands kept per UVW tag, bounds of short island tables, and areas of zero.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "uvareaequalizer.h"
#include "uvcopysync.h"
#include "uvcopytag.h"

namespace
{
// Lets unique_ptr release host objects through BaseObject::Free.
struct ObjectDeleter
{
  void operator()(BaseObject* op) const { BaseObject::Free(op); }
};
typedef std::unique_ptr<BaseObject, ObjectDeleter> ObjectPtr;

// Builds a null object whose width and height are set in its container under the keys the copy tag
// reads as the frame size.
BaseObject* Frame(Real width, Real height)
{
  BaseObject* frame = BaseObject::Alloc(Onull);
  frame->GetDataInstance()->SetReal(UVCOPYTAG_FRAME_WIDTH, width);
  frame->GetDataInstance()->SetReal(UVCOPYTAG_FRAME_HEIGHT, height);
  return frame;
}

// Two quads sharing the edge 1-2 in 3D, surfaces 1 and 4.
PolygonObject* Pair()
{
  PolygonObject* op = PolygonObject::Alloc(6, 2);
  // Points 2 and 3 are shared. Quad 0 is the unit square, area 1, and quad 1 spans y 1 to 5, area
  // 4.
  const Vector p[6] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0),
                       Vector(0, 1, 0), Vector(1, 5, 0), Vector(0, 5, 0)};
  for (LONG i = 0; i < 6; ++i)
    op->GetPointW()[i] = p[i];
  op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
  op->GetPolygonW()[1] = CPolygon(3, 2, 4, 5);
  return op;
}

// Corners a, b, c, d run counterclockwise from origin.
UVWStruct Square(const Vector& origin, Real side)
{
  return UVWStruct(origin, origin + Vector(side, 0, 0), origin + Vector(side, side, 0), origin + Vector(0, side, 0));
}

// The mean of the four corners, which for a square is its middle.
Vector Centre(const UVWStruct& s)
{
  return (s.a + s.b + s.c + s.d) * 0.25;
}
} // namespace

// A 4 x 2 frame maps UV (0, 0) to the top-left corner (-2, 1) and (1, 1) to the bottom-right (2,
// -1), so v grows downward. z passes through unchanged, as 0.5 stays 0.5.
TEST(UVCopyTagFrame, TheUnitSquareSpansTheRectangleTopLeftFirst)
{
  ObjectPtr frame(Frame(4.0, 2.0));
  Matrix f = GetFrameMatrix(frame.get());
  EXPECT_EQ(f * Vector(0, 0, 0), Vector(-2, 1, 0));
  EXPECT_EQ(f * Vector(1, 1, 0), Vector(2, -1, 0));
  EXPECT_EQ(f * Vector(1, 0, 0.5), Vector(2, 1, 0.5));
}

TEST(UVCopyTagFrame, HostAndUVMatricesAreInversesAndFollowBothObjects)
{
  ObjectPtr frame(Frame(3.0, 5.0));
  Matrix fm(Vector(1, 2, 3), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1));
  frame->SetMl(fm);
  ObjectPtr host(PolygonObject::Alloc(0, 0));
  host->SetMl(Matrix(Vector(-4, 0, 1), Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)));
  // Any tag serves here; the matrix functions reach the host through the tag.
  BaseTag* tag = host->MakeTag(Tphong);
  Matrix toHost = GetUVToHostMatrix(tag, frame.get());
  Matrix toUV = GetHostToUVMatrix(tag, frame.get());
  const Vector uv(0.25, 0.75, 0.0);
  Vector world = host->GetMg() * (toHost * uv);
  // UV (0.25, 0.75) lies at frame-local (-1.5 + 0.75, 2.5 - 3.75) = (-0.75, -1.25). Taken through
  // the host and into world space, it must match that point under the frame's matrix.
  EXPECT_NEAR(Len(world - fm * Vector(-1.5 + 0.75, 2.5 - 3.75, 0)), 0.0, 1e-12);
  EXPECT_NEAR(Len(toUV * (toHost * uv) - uv), 0.0, 1e-12);
  EXPECT_EQ(CheckUVCopyTagMatrices(tag, frame.get()), UVCOPYTAG_OK);
  // Whole axes whose determinant overflows (1e450) still have an inverse.
  host->SetMl(Matrix(Vector(), Vector(1e150, 0, 0), Vector(0, 1e150, 0), Vector(0, 0, 1e150)));
  EXPECT_EQ(CheckUVCopyTagMatrices(tag, frame.get()), UVCOPYTAG_OK);
  EXPECT_NEAR(Len(GetHostToUVMatrix(tag, frame.get()) * (GetUVToHostMatrix(tag, frame.get()) * uv) - uv), 0.0, 1e-12);
  // A zero z axis makes the host matrix singular.
  host->SetMl(Matrix(Vector(), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0)));
  EXPECT_EQ(CheckUVCopyTagMatrices(tag, frame.get()), UVCOPYTAG_ERROR_HOST_MATRIX);
  // The host matrix is still singular here, yet the frame-size error is the one reported, so the
  // frame size is checked first.
  frame->GetDataInstance()->SetReal(UVCOPYTAG_FRAME_WIDTH, 0.0);
  EXPECT_EQ(CheckUVCopyTagMatrices(tag, frame.get()), UVCOPYTAG_ERROR_FRAME_SIZE);
}

TEST(UVCopyTagFingerprints, EachChangesExactlyWithItsInputs)
{
  ObjectPtr host(PolygonObject::Alloc(4, 1));
  ObjectPtr source(PolygonObject::Alloc(4, 1));
  ObjectPtr frame(Frame(1, 1));
  PolygonObject* h = static_cast<PolygonObject*>(host.get());
  PolygonObject* s = static_cast<PolygonObject*>(source.get());
  UVWTag* uvw = static_cast<UVWTag*>(s->MakeVariableTag(Tuvw, 1));
  // Each edit names the fingerprints it must change: host, UVW and frame.
  struct Edit
  {
    const char* what;
    std::function<void()> apply;
    bool host, uvw, frame;
  };
  // The edits run in sequence on the same objects, each compared with the state just before it. A
  // UV record written without any message still changes the UVW fingerprint, while host selection
  // and moving the source change none.
  const Edit edits[] = {
    {"host point and update",
     [&] {
       h->GetPointW()[0].x += 1;
       h->Message(MSG_UPDATE);
     },
     true, false, false},
    {"host moved", [&] { h->SetMl(Matrix(Vector(1, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1))); }, true,
     false, false},
    {"UV record written without a message", [&] { uvw->Set(0, Square(Vector(0.1, 0, 0), 0.2)); }, false, true, false},
    {"source point and update",
     [&] {
       s->GetPointW()[1].y += 1;
       s->Message(MSG_UPDATE);
     },
     false, true, false},
    {"frame resized", [&] { frame->GetDataInstance()->SetReal(UVCOPYTAG_FRAME_WIDTH, 2.0); }, false, false, true},
    {"host selection", [&] { h->GetPolygonS()->Select(0); }, false, false, false},
    {"source moved", [&] { s->SetMl(Matrix(Vector(0, 3, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1))); },
     false, false, false},
  };
  for (const Edit& e : edits)
  {
    SCOPED_TRACE(e.what);
    ChangeFingerprints before = ComputeChangeFingerprints(h, s, uvw, frame.get());
    e.apply();
    ChangeFingerprints after = ComputeChangeFingerprints(h, s, uvw, frame.get());
    EXPECT_EQ(before.host != after.host, e.host);
    EXPECT_EQ(before.uvw != after.uvw, e.uvw);
    EXPECT_EQ(before.frame != after.frame, e.frame);
  }
  // Without a frame, the frame fingerprint is the all-ones value 0xFFFFFFFF.
  EXPECT_EQ(ComputeChangeFingerprints(h, s, uvw, nullptr).frame, 0xFFFFFFFFu);
}

TEST(UVAreaEqualizer, TheWorkedTwoIslandCase)
{
  ObjectPtr op(Pair());
  PolygonObject* pair = static_cast<PolygonObject*>(op.get());
  UVWTag* uvw = static_cast<UVWTag*>(pair->MakeVariableTag(Tuvw, 2));
  const Real side = std::sqrt(0.1);
  uvw->Set(0, Square(Vector(0.1, 0.1, 0), side));
  uvw->Set(1, Square(Vector(0.6, 0.1, 0), side));
  TagSplitMesh mesh;
  ASSERT_TRUE(BuildTagSplitMesh(uvw, &mesh));
  // The UVs split the shared edge, so the two quads no longer share points and 6 points become 8.
  EXPECT_EQ(mesh.pointCount, 8);
  UVAreaEqualizer eq;
  ASSERT_TRUE(eq.AddObject(pair, uvw, mesh.polygons, mesh.points, mesh.polygonCount, mesh.pointCount, Matrix()));
  // R = (0.1 + 0.1) / (1 + 4) = 0.04, so the scales are sqrt(0.04 * 1 / 0.1) = 0.632 and sqrt(0.04
  // * 4 / 0.1) = 1.265.
  eq.ComputeScales();
  ASSERT_EQ(eq.islands.count, 2);
  EXPECT_NEAR(eq.islands[0].uvArea, 0.1, 1e-15);
  EXPECT_NEAR(eq.islands[1].surfaceArea, 4.0, 1e-15);
  EXPECT_NEAR(eq.islands[0].scale, 0.6324555320336759, 1e-12);
  EXPECT_NEAR(eq.islands[1].scale, 1.2649110640673518, 1e-12);
  EXPECT_EQ(eq.islands[1].polygonCount, 1);
}

TEST(UVAreaEqualizer, TwoTagsOfOneObjectKeepTheirOwnIslands)
{
  ObjectPtr op(Pair());
  PolygonObject* pair = static_cast<PolygonObject*>(op.get());
  // Tag A splits the pair into two islands; tag B keeps one island across the shared edge.
  UVWTag* a = static_cast<UVWTag*>(pair->MakeVariableTag(Tuvw, 2));
  // The 0.2 and 0.1 squares in tag A are far apart in UV, so each quad is its own island.
  a->Set(0, Square(Vector(0.1, 0.1, 0), 0.2));
  a->Set(1, Square(Vector(0.6, 0.1, 0), 0.1));
  // Tag B is inserted after A; its two squares share the UV edge from (0, 0.1) to (0.1, 0.1), so B
  // joins both quads into one island.
  UVWTag* b = static_cast<UVWTag*>(pair->MakeVariableTag(Tuvw, 2, a));
  b->Set(0, UVWStruct(Vector(0, 0, 0), Vector(0.1, 0, 0), Vector(0.1, 0.1, 0), Vector(0, 0.1, 0)));
  b->Set(1, UVWStruct(Vector(0, 0.1, 0), Vector(0.1, 0.1, 0), Vector(0.1, 0.3, 0), Vector(0, 0.3, 0)));
  UVAreaEqualizer eq;
  for (UVWTag* tag : {a, b})
  {
    TagSplitMesh mesh;
    ASSERT_TRUE(BuildTagSplitMesh(tag, &mesh));
    ASSERT_TRUE(eq.AddObject(pair, tag, mesh.polygons, mesh.points, mesh.polygonCount, mesh.pointCount, Matrix()));
  }
  // Islands are kept per tag: A's two plus B's one make three, even though both tags belong to one
  // object.
  ASSERT_EQ(eq.islands.count, 3);
  eq.ComputeScales();
  Vector centres[2] = {Centre(a->GetSlow(0)), Centre(a->GetSlow(1))};
  ASSERT_TRUE(eq.ApplyToTag(pair, a));
  // Each of A's polygons is its own island: scaled about its own centre, by its own scale.
  for (LONG i = 0; i < 2; ++i)
  {
    EXPECT_NEAR(Len(Centre(a->GetSlow(i)) - centres[i]), 0.0, 1e-12) << i;
    EXPECT_NEAR(Len(a->GetSlow(i).b - a->GetSlow(i).a), (i == 0 ? 0.2 : 0.1) * eq.islands[i].scale, 1e-12);
  }
  // B's island centre is the mean of its two polygon centres, so that point must stay fixed while
  // B is scaled.
  Vector bCentre = (Centre(b->GetSlow(0)) + Centre(b->GetSlow(1))) * 0.5;
  ASSERT_TRUE(eq.ApplyToTag(pair, b));
  EXPECT_NEAR(Len((Centre(b->GetSlow(0)) + Centre(b->GetSlow(1))) * 0.5 - bCentre), 0.0, 1e-12);
  // B's polygons use island 2, the one added after A's two.
  EXPECT_NEAR(Len(b->GetSlow(0).b - b->GetSlow(0).a), 0.1 * eq.islands[2].scale, 1e-12);
}

TEST(UVAreaEqualizer, AShortIslandTableScalesOnlyTheMeasuredPolygons)
{
  ObjectPtr op(Pair());
  PolygonObject* pair = static_cast<PolygonObject*>(op.get());
  UVWTag* uvw = static_cast<UVWTag*>(pair->MakeVariableTag(Tuvw, 2));
  uvw->Set(0, Square(Vector(0.1, 0.1, 0), 0.2));
  uvw->Set(1, Square(Vector(0.6, 0.1, 0), 0.1));
  // Only the first polygon measured, against a second mesh with other counts.
  ObjectPtr flat(PolygonObject::Alloc(4, 1));
  PolygonObject* f = static_cast<PolygonObject*>(flat.get());
  const Vector p[4] = {Vector(0, 0, 0), Vector(0.1, 0, 0), Vector(0.1, 0.1, 0), Vector(0, 0.1, 0)};
  for (LONG i = 0; i < 4; ++i)
    f->GetPointW()[i] = p[i];
  f->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
  ObjectPtr other(PolygonObject::Alloc(4, 1));
  UVAreaEqualizer eq;
  // Only one polygon and four points are measured, from a mesh other than the pair, so the tag's
  // polygon 1 has no island.
  ASSERT_TRUE(eq.AddObject(pair, uvw, f->GetPolygonR(), f->GetPointR(), 1, 4, Matrix()));
  // An object added with no tag still counts toward the areas.
  ASSERT_TRUE(
    eq.AddObject(static_cast<PolygonObject*>(other.get()), nullptr, f->GetPolygonR(), f->GetPointR(), 1, 4, Matrix()));
  eq.ComputeScales();
  UVWStruct second = uvw->GetSlow(1);
  ASSERT_TRUE(eq.ApplyToTag(pair, uvw));
  // Polygon 1 was never measured, so its record is left as it was.
  EXPECT_TRUE(uvw->GetSlow(1).a == second.a && uvw->GetSlow(1).c == second.c);
  UVWTag* unmeasured = static_cast<UVWTag*>(pair->MakeVariableTag(Tuvw, 2));
  // A tag never passed to AddObject cannot be applied.
  EXPECT_FALSE(eq.ApplyToTag(pair, unmeasured));
}

TEST(UVAreaEqualizer, AreasOfZeroGiveScaleOne)
{
  struct Case
  {
    const char* what;
    Real uvSide[2];
    bool flat3D;
    // A positive entry is the exact scale expected; a negative entry means the scale must be
    // finite and not 1.
    Real expected[2]; // negative: not 1 and finite
  };
  // For the last case, UV areas 0.04 and 0.01 over surfaces 1 and 4 give R = 0.01, so the scales
  // are sqrt(0.01 / 0.04) = 0.5 and sqrt(0.04 / 0.01) = 2. In the first case, island 1 gets
  // sqrt(0.008 * 4 / 0.04) = 0.894.
  const Case cases[] = {
    {"island without UV area", {0.0, 0.2}, false, {1.0, -1.0}},
    {"no surface at all", {0.2, 0.1}, true, {1.0, 1.0}},
    {"both measurable", {0.2, 0.1}, false, {-1.0, -1.0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ObjectPtr op(Pair());
    PolygonObject* pair = static_cast<PolygonObject*>(op.get());
    // Every point at one place leaves both quads with zero surface area.
    if (c.flat3D)
      for (LONG i = 0; i < 6; ++i)
        pair->GetPointW()[i] = Vector(1, 1, 1);
    UVWTag* uvw = static_cast<UVWTag*>(pair->MakeVariableTag(Tuvw, 2));
    uvw->Set(0, Square(Vector(0.1, 0.1, 0), c.uvSide[0]));
    uvw->Set(1, Square(Vector(0.6, 0.1, 0), c.uvSide[1]));
    TagSplitMesh mesh;
    ASSERT_TRUE(BuildTagSplitMesh(uvw, &mesh));
    UVAreaEqualizer eq;
    ASSERT_TRUE(eq.AddObject(pair, uvw, mesh.polygons, mesh.points, mesh.polygonCount, mesh.pointCount, Matrix()));
    eq.ComputeScales();
    ASSERT_EQ(eq.islands.count, 2);
    for (LONG k = 0; k < 2; ++k)
    {
      Real scale = eq.islands[k].scale;
      EXPECT_TRUE(std::isfinite(scale));
      if (c.expected[k] > 0)
        EXPECT_EQ(scale, c.expected[k]) << k;
      else
        EXPECT_NE(scale, 1.0) << k;
    }
  }
}
