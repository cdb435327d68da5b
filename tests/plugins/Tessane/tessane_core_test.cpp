// The tool's pieces on their own: the view fingerprint against zlib's CRC-32 of the bytes it is made of, the
// settings' read defaults, and the UV step on a seam against UVs worked out by hand.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "meshes.h"
#include "pointpicker.h"
#include "uvcollapse.h"

namespace
{
void Put(std::vector<unsigned char>& bytes, ULONG v)
{
  for (int i = 0; i < 4; ++i)
    bytes.push_back((unsigned char)(v >> (8 * i)));
}

// The register without the final inversion is the inverse of zlib's CRC-32.
ULONG Register(const std::vector<unsigned char>& bytes)
{
  return ~(ULONG)crc32(0L, bytes.data(), (uInt)bytes.size());
}
} // namespace

TEST(TessanePicker, ViewStateHashIsTheCrcOfViewCameraModeAndFrame)
{
  BaseDocument* doc = BaseDocument::Alloc();
  doc->SetMode(Mpolygons);
  BaseDraw* bd = doc->GetActiveBaseDraw();
  bd->SetFrame(320, 200);
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  doc->InsertObject(camera, nullptr, nullptr);
  for (bool linked : {false, true})
  {
    if (linked)
    {
      ASSERT_TRUE(bd->SetSceneCamera(camera));
    }
    BaseObject* used = linked ? camera : bd->GetEditorCamera();
    std::vector<unsigned char> bytes;
    Put(bytes, bd->GetMarker().first);
    Put(bytes, bd->GetMarker().second);
    Put(bytes, (ULONG)bd->GetDirty(DIRTYFLAGS_DATA));
    Put(bytes, used->GetMarker().first);
    Put(bytes, used->GetMarker().second);
    Put(bytes, (ULONG)used->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA));
    Put(bytes, (ULONG)Mpolygons);
    for (ULONG v : {0u, 0u, 319u, 199u})
      Put(bytes, v);
    EXPECT_EQ(ViewStateHash(doc, bd), Register(bytes)) << "linked " << linked;
  }
  std::vector<unsigned char> none(8, 0xFF);
  Put(none, 0);
  none.insert(none.end(), 8, 0xFF);
  Put(none, 0);
  Put(none, (ULONG)Mpolygons);
  for (ULONG v : {0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu})
    Put(none, v);
  EXPECT_EQ(ViewStateHash(doc, nullptr), Register(none)) << "no view: all bits set for markers";
  EXPECT_EQ(StampOf(nullptr).marker[0], 0xFFFFFFFFu);
  EXPECT_EQ(StampOf(nullptr).dirty, 0);
  BaseDocument::Free(doc);
}

// Read defaults: an empty settings container picks as TRUE and 10 do (points 10 pixels away are found, 11 not;
// a point hidden behind a polygon is not).
TEST(TessanePicker, EmptySettingsReadAsOnlyVisibleAndRadiusTen)
{
  BaseDocument* doc = BaseDocument::Alloc();
  doc->SetMode(Mpoints);
  // A quad at z = 0 and, behind it, a quad at z = 1 whose points lie under the front quad.
  PolygonObject* front = meshtest::MakeObject(meshtest::Grid(1, 1, false, 0.0, 1)).release();
  PolygonObject* back = meshtest::MakeObject(meshtest::Grid(1, 1, false, 0.0, 1)).release();
  Matrix behind;
  behind.off = Vector(0.25, 0.25, 1.0);
  behind.v1 = Vector(0.5, 0, 0);
  behind.v2 = Vector(0, 0.5, 0);
  back->SetMl(behind);
  doc->InsertObject(front, nullptr, nullptr);
  doc->InsertObject(back, nullptr, front);
  doc->SetActiveObject(front);
  doc->SetActiveObject(back, SELECTION_ADD);
  BaseDraw* bd = doc->GetActiveBaseDraw();
  bd->SetFrame(200, 200);
  Matrix camera;
  camera.off = Vector(0.5, 0.5, -10.0);
  bd->SetCamera(camera, CAMERA_PARALLEL, 100.0); // front point 0 at pixel (50, 150)
  PointPicker picker;
  BaseContainer empty;
  Bool rebuilt = FALSE;
  ASSERT_TRUE(picker.Prepare(doc, bd, empty, &rebuilt));
  EXPECT_TRUE(rebuilt);
  PointHit hit;
  picker.Pick(nullptr, 60.0, 150.0, &hit);
  EXPECT_EQ(hit.Object(), front);
  EXPECT_EQ(hit.Index(), 0);
  picker.Pick(nullptr, 61.0, 150.0, &hit);
  EXPECT_FALSE(hit.IsSet()) << "11 pixels lie beyond the radius";
  picker.Pick(back, 75.0, 125.0, &hit);
  EXPECT_FALSE(hit.IsSet()) << "the back quad's points are hidden";
  BaseContainer explicitSettings;
  explicitSettings.SetBool(TOOLTESSANE_ONLYVISIBLE, TRUE);
  explicitSettings.SetLong(TOOLTESSANE_RADIUS, 10);
  ASSERT_TRUE(picker.Prepare(doc, bd, explicitSettings, &rebuilt));
  EXPECT_FALSE(rebuilt) << "the same settings as the defaults";
  explicitSettings.SetBool(TOOLTESSANE_ONLYVISIBLE, FALSE);
  ASSERT_TRUE(picker.Prepare(doc, bd, explicitSettings, &rebuilt));
  EXPECT_TRUE(rebuilt);
  picker.Pick(back, 75.0, 125.0, &hit);
  EXPECT_EQ(hit.Object(), back);
  BaseDocument::Free(doc);
}

// A strip of two quads, 0-1-4-3 and 1-2-5-4, with a seam along 1-4: the left quad's UVs are (x, y) / 2, the
// right quad's the same plus (0.5, 0). Welding 1 onto 4 gives each quad the UV of 4 on its own side; welding 0
// onto 1 gives the left quad's corner the left UV of 1 (the right quad has no corner of 0).
TEST(TessaneUVStep, EachSideOfASeamTakesTheTargetsUVOnItsOwnSide)
{
  PolygonObject* op = PolygonObject::Alloc(6, 2);
  const Vector pts[6] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0),
                         Vector(0, 1, 0), Vector(1, 1, 0), Vector(2, 1, 0)};
  for (LONG i = 0; i < 6; ++i)
    op->GetPointW()[i] = pts[i];
  op->GetPolygonW()[0] = CPolygon(0, 1, 4, 3);
  op->GetPolygonW()[1] = CPolygon(1, 2, 5, 4);
  auto left = [&](LONG i) { return pts[i] * 0.5; };
  auto right = [&](LONG i) { return pts[i] * 0.5 + Vector(0.5, 0, 0); };
  UVWTag* tag = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 2));
  tag->Set(0, UVWStruct(left(0), left(1), left(4), left(3)));
  tag->Set(1, UVWStruct(right(1), right(2), right(5), right(4)));
  Neighbor neighbor;
  ASSERT_TRUE(neighbor.Init(6, op->GetPolygonR(), 2, nullptr));

  DynamicArray<UVRecordEdit> edits;
  ASSERT_TRUE(PrepareUVCollapse(op, neighbor, tag, 1, 4, edits));
  ASSERT_EQ(edits.count, 2);
  EXPECT_EQ(edits[0].polygon, 0);
  EXPECT_EQ(edits[0].after.b, left(4));
  EXPECT_EQ(edits[0].after.a, left(0)) << "other corners keep theirs";
  EXPECT_EQ(edits[1].after.a, right(4));
  EXPECT_EQ(edits[1].before.a, right(1));
  EXPECT_EQ(tag->GetSlow(0).b, left(1)) << "preparing changes nothing";
  WriteUVEdits(tag, edits, FALSE);
  EXPECT_EQ(tag->GetSlow(1).a, right(4));
  WriteUVEdits(tag, edits, TRUE);
  EXPECT_EQ(tag->GetSlow(1).a, right(1));

  ASSERT_TRUE(PrepareUVCollapse(op, neighbor, tag, 0, 1, edits));
  ASSERT_EQ(edits.count, 1);
  EXPECT_EQ(edits[0].after.a, left(1));

  ASSERT_TRUE(PrepareUVCollapse(op, neighbor, tag, 0, 5, edits));
  EXPECT_EQ(edits.count, 0) << "no polygon holds both points: nothing maps";

  UVWTag* shortTag = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 1));
  ASSERT_TRUE(PrepareUVCollapse(op, neighbor, shortTag, 1, 4, edits));
  EXPECT_EQ(edits.count, 0) << "a tag with fewer records than polygons is left alone";

  host::memory::Watch watch;
  bool failed = false;
  for (VLONG n = 1; n < 50; ++n)
  {
    host::memory::FailNthAllocation(n);
    Bool ok = PrepareUVCollapse(op, neighbor, tag, 1, 4, edits);
    host::memory::ClearFailures();
    if (!ok)
    {
      failed = true;
      EXPECT_EQ(edits.count, 0);
    }
    edits.Free();
    EXPECT_EQ(watch.LeakedBlocks(), 0) << "failure " << n;
  }
  EXPECT_TRUE(failed);
  BaseObject* base = op;
  BaseObject::Free(base);
}
