// The tool's pieces on their own: the view fingerprint against zlib's CRC-32 of the bytes it is made of, the
// settings' read defaults, and the UV step on a seam against UVs worked out by hand and on random seamed meshes
// against the same step over the whole mesh's split vertices.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <random>
#include <vector>

#include "meshes.h"
#include "pointpicker.h"
#include "uvcollapse.h"
#include "uvcomponentsmesh.h"
#include "host_memory.h"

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
  DynamicArray<UVRecordEdit> edits;
  ASSERT_TRUE(PrepareUVCollapse(op, tag, 1, 4, edits));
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

  ASSERT_TRUE(PrepareUVCollapse(op, tag, 0, 1, edits));
  ASSERT_EQ(edits.count, 1);
  EXPECT_EQ(edits[0].after.a, left(1));

  ASSERT_TRUE(PrepareUVCollapse(op, tag, 0, 5, edits));
  EXPECT_EQ(edits.count, 0) << "no polygon holds both points: nothing maps";

  UVWTag* shortTag = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 1));
  ASSERT_TRUE(PrepareUVCollapse(op, shortTag, 1, 4, edits));
  EXPECT_EQ(edits.count, 0) << "a tag with fewer records than polygons is left alone";

  host::memory::Watch watch;
  bool failed = false;
  for (VLONG n = 1; n < 50; ++n)
  {
    host::memory::FailNthAllocation(n);
    Bool ok = PrepareUVCollapse(op, tag, 1, 4, edits);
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

namespace
{
// The UV step worked out over the whole mesh: every point's split vertices through BuildUVSplitMesh, the map from
// the start's split vertices to the target's over every polygon, then every polygon's start corners.
std::vector<UVRecordEdit> WholeMeshUVCollapse(const PolygonObject* op, const UVWTag* tag, LONG start, LONG target)
{
  const CPolygon* polygons = op->GetPolygonR();
  const LONG polygonCount = op->GetPolygonCount();
  Neighbor neighbor;
  EXPECT_TRUE(neighbor.Init(op->GetPointCount(), polygons, polygonCount, nullptr));
  CPolygon* split = nullptr;
  Vector* uvs = nullptr;
  LONG vertexCount = 0;
  EXPECT_TRUE(
    BuildUVSplitMesh(polygons, tag, polygonCount, op->GetPointCount(), &neighbor, &split, &uvs, &vertexCount));
  auto corner = [](const CPolygon& p, LONG k) { return k == 0 ? p.a : k == 1 ? p.b : k == 2 ? p.c : p.d; };
  std::map<LONG, LONG> map;
  for (LONG i = 0; i < polygonCount; ++i)
    for (LONG j = 0; j < 4; ++j)
      for (LONG k = 0; k < 4; ++k)
        if (k != j && corner(polygons[i], j) == start && corner(polygons[i], k) == target)
          map[corner(split[i], j)] = corner(split[i], k);
  std::vector<UVRecordEdit> edits;
  for (LONG i = 0; i < polygonCount; ++i)
  {
    UVRecordEdit edit{i, tag->GetSlow(i), tag->GetSlow(i)};
    Vector* after[4] = {&edit.after.a, &edit.after.b, &edit.after.c, &edit.after.d};
    bool changed = false;
    for (LONG j = 0; j < 4; ++j)
    {
      auto found = map.find(corner(split[i], j));
      if (corner(polygons[i], j) != start || found == map.end())
        continue;
      *after[j] = uvs[found->second];
      if (polygons[i].IsTriangle() && (j == 2 || j == 3))
        *after[j == 2 ? 3 : 2] = uvs[found->second];
      changed = true;
    }
    if (changed)
      edits.push_back(edit);
  }
  GeFree(split);
  GeFree(uvs);
  return edits;
}

bool SameEdit(const UVRecordEdit& x, const UVRecordEdit& y)
{
  auto same = [](const UVWStruct& u, const UVWStruct& v) {
    return u.a == v.a && u.b == v.b && u.c == v.c && u.d == v.d;
  };
  return x.polygon == y.polygon && same(x.before, y.before) && same(x.after, y.after);
}

// A grid of quads with seams (each polygon's UVs shifted by one of a few offsets), UVs jittered about the split
// tolerance so that agreement is not transitive, and extra polygons: triangles, repeated corners, corners outside
// the points.
PolygonObject* SeamedMesh(std::mt19937& random, LONG cells)
{
  const LONG side = cells + 1, gridPoints = side * side;
  std::uniform_int_distribution<LONG> anyPoint(0, gridPoints - 1), shift(0, 2), extra(0, 3);
  std::uniform_real_distribution<Real> jitter(-0.8e-4, 0.8e-4);
  std::vector<CPolygon> polygons;
  for (LONG y = 0; y < cells; ++y)
    for (LONG x = 0; x < cells; ++x)
    {
      LONG a = y * side + x;
      polygons.push_back(extra(random) == 0 ? CPolygon(a, a + 1, a + side + 1)
                                            : CPolygon(a, a + 1, a + side + 1, a + side));
    }
  for (LONG n = 0; n < cells * 2; ++n)
  {
    LONG a = anyPoint(random), b = anyPoint(random), c = anyPoint(random);
    switch (extra(random))
    {
      case 0: polygons.push_back(CPolygon(a, b, c)); break;
      case 1: polygons.push_back(CPolygon(a, b, a, c)); break;
      case 2: polygons.push_back(CPolygon(a, a, c)); break;
      default: polygons.push_back(CPolygon(a, b, c, gridPoints + 2)); break;
    }
  }
  PolygonObject* op = PolygonObject::Alloc(gridPoints, (LONG)polygons.size());
  for (LONG i = 0; i < gridPoints; ++i)
    op->GetPointW()[i] = Vector((Real)(i % side), (Real)(i / side), 0.0);
  for (size_t i = 0; i < polygons.size(); ++i)
    op->GetPolygonW()[i] = polygons[i];
  UVWTag* tag = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, (LONG)polygons.size()));
  for (size_t i = 0; i < polygons.size(); ++i)
  {
    Vector offset((Real)shift(random) * 0.5, 0.0, 0.0);
    auto uv = [&](LONG point) {
      Vector base = point < gridPoints ? op->GetPointR()[point] / (Real)cells : Vector(9.0);
      return base + offset + Vector(jitter(random), jitter(random), 0.0);
    };
    const CPolygon& p = polygons[i];
    tag->Set((LONG)i, UVWStruct(uv(p.a), uv(p.b), uv(p.c), uv(p.d)));
  }
  return op;
}
} // namespace

// Only the polygons around the two points are read; the edits are those of the UV step over the whole mesh's split
// vertices, for pairs that share polygons, pairs that do not, and points outside the mesh.
TEST(TessaneUVStep, EditsEqualThoseOfTheWholeMeshSplit)
{
  std::mt19937 random(35);
  LONG compared = 0, withEdits = 0;
  for (LONG round = 0; round < 40; ++round)
  {
    PolygonObject* op = SeamedMesh(random, 6);
    const UVWTag* tag = static_cast<const UVWTag*>(op->GetTag(Tuvw));
    const LONG points = op->GetPointCount();
    std::uniform_int_distribution<LONG> anyPoint(-1, points + 2);
    for (LONG pair = 0; pair < 60; ++pair)
    {
      LONG start = anyPoint(random), target = anyPoint(random);
      if (pair % 2 == 0 && start >= 0 && start < points)
        target = start + (pair % 4 == 0 ? 1 : 7); // a neighbour along the grid or across it
      DynamicArray<UVRecordEdit> edits;
      ASSERT_TRUE(PrepareUVCollapse(op, tag, start, target, edits));
      std::vector<UVRecordEdit> expected = WholeMeshUVCollapse(op, tag, start, target);
      ASSERT_EQ((size_t)edits.count, expected.size()) << "round " << round << ", " << start << " onto " << target;
      for (LONG i = 0; i < edits.count; ++i)
        ASSERT_TRUE(SameEdit(edits[i], expected[(size_t)i]))
          << "round " << round << ", " << start << " onto " << target << ", edit " << i;
      ++compared;
      withEdits += edits.count > 0 ? 1 : 0;
    }
    BaseObject* base = op;
    BaseObject::Free(base);
  }
  EXPECT_GT(withEdits, compared / 4) << "most pairs that share polygons change UVs";
}
