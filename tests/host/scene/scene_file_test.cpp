// Scene files: what is saved is what is loaded (reals bit for bit), and a malformed or inconsistent file
// is refused with the file and the place named, leaving the document as it was and no memory behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api.h"
#include "api_inexclude.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_nodes.h"
#include "read_file.h"

namespace
{
// Compares the bytes, so -0.0 differs from 0.0 and the sign and bits of every value must survive,
// where == would let them through.
bool SameBits(Real a, Real b)
{
  return std::memcmp(&a, &b, sizeof(Real)) == 0;
}
bool SameBits(const Vector& a, const Vector& b)
{
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Reals that test the text form: extremes, subnormals, signed zero, and random bit patterns.
std::vector<Real> AwkwardReals()
{
  // Fixed cases: reals with no short decimal form, signed zero, the smallest subnormal and 5e-324
  // * 3 (three times it), the limits and both infinities.
  std::vector<Real> values = {0.1,
                              1.0 / 3.0,
                              -0.0,
                              std::numeric_limits<Real>::denorm_min(),
                              std::numeric_limits<Real>::min(),
                              std::numeric_limits<Real>::max(),
                              std::numeric_limits<Real>::lowest(),
                              std::numeric_limits<Real>::infinity(),
                              -std::numeric_limits<Real>::infinity(),
                              123456789.123456789,
                              5e-324 * 3};
  // A fixed seed gives the same 49 random patterns each run, filling the list to 60.
  std::mt19937_64 random(7);
  while (values.size() < 60)
  {
    uint64_t bits = random();
    Real r;
    std::memcpy(&r, &bits, sizeof(r));
    // NaNs are left out: the test checks a NaN only as being one (entry 22 of the mesh's
    // container), not its bits.
    if (!std::isnan(r))
      values.push_back(r);
  }
  return values;
}

// Only the document's top level, in order; children are not followed.
std::vector<BaseObject*> TopObjects(BaseDocument* doc)
{
  std::vector<BaseObject*> list;
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext())
    list.push_back(op);
  return list;
}

// A document that uses every part of the format.
BaseDocument* RichDocument(const std::vector<Real>& reals)
{
  BaseDocument* doc = BaseDocument::Alloc();
  size_t r = 0;
  // r runs across every lambda below, so which real lands in which field depends on the order of
  // the calls; the loaded document is compared with this one, not with fixed values, so reordering
  // changes nothing the test relies on.
  auto next = [&]() { return reals[r++ % reals.size()]; };
  auto nextVector = [&]() { return Vector(next(), next(), next()); };
  // Positions, matrices, UVs and tangents are finite (a scene with others is refused); the other values take
  // every real.
  auto nextFinite = [&]() {
    Real value = next();
    // Skips the two infinities; since AwkwardReals holds no NaN, any other value is taken.
    while (!std::isfinite(value))
      value = next();
    return value;
  };
  auto nextPosition = [&]() { return Vector(nextFinite(), nextFinite(), nextFinite()); };

  // A triangle (0, 1, 2) and a quad (1, 2, 3, 4) that share the edge between points 1 and 2.
  PolygonObject* mesh = PolygonObject::Alloc(5, 2);
  mesh->SetName(String("Mesh \"quoted\" \xC3\xA4"));
  for (LONG i = 0; i < 5; ++i)
    mesh->GetPointW()[i] = nextPosition();
  mesh->GetPolygonW()[0] = CPolygon(0, 1, 2);
  mesh->GetPolygonW()[1] = CPolygon(1, 2, 3, 4);
  // One n-gon over both polygons (their shared edge inside), one entry starting a second outline.
  mesh->ResizeObject(5, 2, 2);
  mesh->GetNgonBase()->GetNgons()[0].Resize(5);
  // Edge numbers are 4 × polygon + side: 0 and 3 are the triangle's a-b and d-a sides, 5, 6 and 7
  // the quad's last three sides; the shared edge (1 and 4) is not listed, which makes it inside
  // the n-gon.
  const ULONG outline[] = {0, 5, 6, 7, 3};
  for (LONG k = 0; k < 5; ++k)
    mesh->GetNgonBase()->GetNgons()[0].SetEdge(k, outline[k]);
  mesh->GetNgonBase()->GetNgons()[1].Resize(1);
  mesh->GetNgonBase()->GetNgons()[1].SetEdge(0, PGONEDGE_REPEAT | 4);
  // Recomputes the per-polygon n-gon edge flags from the n-gons, which the load must reproduce
  // (checked against the original for polygon 1, as NGONEDGE_BC for polygon 0).
  mesh->RefreshNgons();
  Matrix m;
  m.off = nextPosition();
  m.v1 = nextPosition();
  // Only off and v1 take reals from the list; the other rows keep the default matrix, and only
  // these two are compared.
  mesh->SetMl(m);
  // The range is inclusive, selecting points 1, 2 and 3; the selection tag's range 0 to 2 likewise
  // gives the count of 3 checked after loading.
  mesh->GetPointS()->SelectAll(1, 3);
  mesh->GetPointH()->Select(4);
  mesh->GetPolygonS()->Select(1);
  mesh->GetEdgeS()->Select(6);
  mesh->GetPhongBreak()->SelectAll(1, 2);
  UVWTag* uvw = static_cast<UVWTag*>(mesh->MakeVariableTag(Tuvw, 2));
  uvw->Set(0, UVWStruct(nextPosition(), nextPosition(), nextPosition()));
  uvw->Set(1, UVWStruct(nextPosition(), nextPosition(), nextPosition(), nextPosition()));
  uvw->SetName(String("UVs"));
  // The third argument inserts each tag after the one given, fixing the tag order Tuvw,
  // Tvertexmap, Tphong, Tpointselection that the loaded mesh must keep.
  VariableTag* map = mesh->MakeVariableTag(Tvertexmap, 5, uvw);
  for (LONG i = 0; i < 5; ++i)
    static_cast<SReal*>(map->GetDataAddressW())[i] = (SReal)(0.1 * i + 1e-7);
  BaseTag* phong = mesh->MakeTag(Tphong, map);
  phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, TRUE);
  // The angle takes whatever the list yields next, an infinity included, since only positions,
  // matrices, UVs and tangents must be finite.
  phong->GetDataInstance()->SetReal(PHONGTAG_PHONG_ANGLE, next());
  SelectionTag* pointTag = static_cast<SelectionTag*>(mesh->MakeTag(Tpointselection, phong));
  pointTag->GetBaseSelect()->SelectAll(0, 2);
  pointTag->SetBit(BIT_ACTIVE);
  doc->InsertObject(mesh, nullptr, nullptr);

  BaseObject* group = BaseObject::Alloc(Onull);
  group->SetName(String("Group"));
  group->SetDeformMode(FALSE);
  // Inserted after the mesh at the top level, so it is the second entry of TopObjects.
  doc->InsertObject(group, nullptr, mesh);
  SplineObject* spline = SplineObject::Alloc(4, SPLINETYPE_BEZIER);
  spline->SetName(String("Curve"));
  spline->ResizeObject(4, 2);
  // Segment counts 1 + 3 add up to the 4 points, and only the second segment is closed.
  spline->GetSegmentW()[0].cnt = 1;
  spline->GetSegmentW()[1].cnt = 3;
  spline->GetSegmentW()[1].closed = TRUE;
  for (LONG i = 0; i < 4; ++i)
  {
    spline->GetPointW()[i] = nextPosition();
    spline->GetTangentW()[i].vl = nextPosition();
    spline->GetTangentW()[i].vr = nextPosition();
  }
  // The spline is the group's first child and the line, inserted last, its next sibling; the
  // checks reach them as group->GetDown() and its GetNext().
  spline->InsertUnder(group);
  LineObject* line = LineObject::Alloc(2, 1);
  line->GetPointW()[0] = nextPosition();
  line->GetPointW()[1] = nextPosition();
  line->GetSegmentW()[0].cnt = 2;
  line->InsertUnderLast(group);

  // Entries 10 to 23 are set in rising order; the loaded container must list its IDs in the same
  // order.
  BaseContainer* data = mesh->GetDataInstance();
  data->SetLong(10, -7);
  // 2^40 does not fit a LONG, so the entry must come back as DA_LLONG, not narrowed.
  data->SetLLong(11, (LLONG)1 << 40);
  data->SetReal(12, next());
  // Any real as the numerator over a denominator of 24; both parts are checked separately after
  // loading.
  data->SetTime(13, BaseTime(next(), 24.0));
  data->SetVector(14, nextVector());
  Matrix dm;
  dm.v2 = nextVector();
  data->SetMatrix(15, dm);
  // A newline and a multi-byte UTF-8 character test the string escaping.
  data->SetString(16, String("line\nbreak \xE2\x82\xAC"));
  // A filename with a space must come back as a DA_FILENAME entry, not as a string.
  data->SetFilename(17, Filename("textures/a b.png"));
  // A nested container with its own ID 42 and a link inside it, which must resolve to the loaded
  // spline.
  BaseContainer inner(42);
  inner.SetReal(1, next());
  inner.SetLink(2, spline);
  data->SetContainer(18, inner);
  data->SetLink(19, uvw);
  data->SetLink(20, group);
  // An empty container must survive as an entry with no entries, not vanish.
  BaseContainer empty(0);
  data->SetContainer(21, empty);
  data->SetReal(22, std::numeric_limits<Real>::quiet_NaN());
  InExcludeData list;
  // Flags 1 and 3, read back with GetFlags(1) == 3 for the spline's entry.
  list.InsertObject(group, 1);
  list.InsertObject(spline, 3);
  data->SetData(23, GeData(CUSTOMDATATYPE_INEXCLUDE_LIST, list));

  doc->SetFps(25);
  doc->SetTime(BaseTime(7.0, 25.0));
  doc->SetMode(Mpolygons);
  // A document container entry set directly, beside the fields the document has setters for.
  doc->GetDataInstance()->SetLong(1016317, 5);
  doc->SetActiveObject(mesh, SELECTION_NEW);
  return doc;
}

// Snapshot of the host's allocation watch and live node count at construction; comparing them at
// the end of a scope shows that what ran in between left no memory and no nodes behind.
struct Memory
{
  host::memory::Watch watch;
  LONG nodes = host::nodes::LiveNodeCount();
};
} // namespace

TEST(SceneFile, WhatIsSavedIsWhatIsLoadedBitForBit)
{
  TempFolder folder;
  std::vector<Real> reals = AwkwardReals();
  Memory memory;
  {
    BaseDocument* doc = RichDocument(reals);
    host::Error error;
    ASSERT_TRUE(host::scene::Save(doc, folder.path + "/a.json", &error)) << error;
    BaseDocument* loaded = BaseDocument::Alloc();
    ASSERT_TRUE(host::scene::Load(folder.path + "/a.json", loaded, &error)) << error;
    ASSERT_TRUE(host::scene::Save(loaded, folder.path + "/b.json", &error)) << error;
    // The text of the loaded document's save equals the first save, so saving and loading are
    // inverses on this document.
    EXPECT_EQ(ReadFile(folder.path + "/a.json"), ReadFile(folder.path + "/b.json"));

    // Checked against the originals, not against the writer's own output.
    std::vector<BaseObject*> top = TopObjects(loaded);
    ASSERT_EQ(top.size(), 2u);
    PolygonObject* mesh = static_cast<PolygonObject*>(top[0]);
    PolygonObject* original = static_cast<PolygonObject*>(doc->GetFirstObject());
    ASSERT_EQ(mesh->GetType(), Opolygon);
    EXPECT_EQ(mesh->GetName(), original->GetName());
    ASSERT_EQ(mesh->GetPointCount(), 5);
    for (LONG i = 0; i < 5; ++i)
      EXPECT_TRUE(SameBits(mesh->GetPointR()[i], original->GetPointR()[i])) << i;
    EXPECT_TRUE(mesh->GetPolygonR()[0] == CPolygon(0, 1, 2));
    EXPECT_TRUE(mesh->GetPolygonR()[1] == CPolygon(1, 2, 3, 4));
    ASSERT_EQ(mesh->GetNgonCount(), 2);
    for (LONG n = 0; n < 2; ++n)
    {
      const Pgon& x = mesh->GetNgonBase()->GetNgons()[n];
      const Pgon& y = original->GetNgonBase()->GetNgons()[n];
      ASSERT_EQ(x.GetCount(), y.GetCount());
      for (LONG k = 0; k < x.GetCount(); ++k)
        EXPECT_EQ(x.GetEdge(k), y.GetEdge(k));
    }
    // The loaded mesh recomputes the same n-gon edge flags for the quad as the original.
    EXPECT_EQ(mesh->GetNgonEdgesRead()[1], original->GetNgonEdgesRead()[1]);
    EXPECT_EQ(mesh->GetNgonEdgesRead()[0], NGONEDGE_BC) << "the shared edge lies inside the n-gon";
    EXPECT_TRUE(SameBits(mesh->GetMl().off, original->GetMl().off));
    EXPECT_TRUE(SameBits(mesh->GetMl().v1, original->GetMl().v1));
    EXPECT_TRUE(*mesh->GetPointS() == *original->GetPointS());
    EXPECT_TRUE(*mesh->GetPointH() == *original->GetPointH());
    EXPECT_TRUE(*mesh->GetPolygonS() == *original->GetPolygonS());
    EXPECT_TRUE(*mesh->GetEdgeS() == *original->GetEdgeS());
    EXPECT_TRUE(mesh->GetBit(BIT_ACTIVE));
    EXPECT_EQ(loaded->GetActiveObject(), mesh);

    const BaseContainer& a = *original->GetDataInstance();
    const BaseContainer& b = *mesh->GetDataInstance();
    std::vector<LONG> ids;
    // GetIndexId returns NOTOK past the last entry, which ends the loop.
    for (LONG i = 0; b.GetIndexId(i) != NOTOK; ++i)
      ids.push_back(b.GetIndexId(i));
    EXPECT_EQ(ids, (std::vector<LONG>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(b.GetLong(10), -7);
    EXPECT_EQ(b.GetData(11).GetType(), DA_LLONG);
    EXPECT_EQ(b.GetLLong(11), (LLONG)1 << 40);
    EXPECT_TRUE(SameBits(b.GetReal(12), a.GetReal(12)));
    // Times are compared by the numerator's bits and the denominator by value, since the numerator
    // took an awkward real and the denominator the exact 24.
    EXPECT_TRUE(SameBits(b.GetTime(13).GetNumerator(), a.GetTime(13).GetNumerator()));
    EXPECT_EQ(b.GetTime(13).GetDenominator(), 24.0);
    EXPECT_TRUE(SameBits(b.GetVector(14), a.GetVector(14)));
    EXPECT_TRUE(SameBits(b.GetMatrix(15).v2, a.GetMatrix(15).v2));
    EXPECT_EQ(b.GetString(16), a.GetString(16));
    EXPECT_EQ(b.GetData(17).GetType(), DA_FILENAME);
    EXPECT_EQ(b.GetFilename(17), a.GetFilename(17));
    const BaseContainer* inner = b.GetContainerInstance(18);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetId(), 42);
    EXPECT_TRUE(SameBits(inner->GetReal(1), a.GetContainerInstance(18)->GetReal(1)));
    BaseObject* group = top[1];
    BaseObject* curve = group->GetDown();
    EXPECT_EQ(inner->GetLink(2, loaded), curve) << "links point into the loaded scene";
    EXPECT_EQ(b.GetLink(19, loaded), mesh->GetTag(Tuvw));
    EXPECT_EQ(b.GetLink(20, loaded), group);
    EXPECT_EQ(b.GetContainerInstance(21)->GetEntryCount(), 0);
    EXPECT_TRUE(std::isnan(b.GetReal(22)));
    auto* list = static_cast<InExcludeData*>(b.GetCustomDataType(23, CUSTOMDATATYPE_INEXCLUDE_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetObjectCount(), 2);
    EXPECT_EQ(list->ObjectFromIndex(loaded, 0), group);
    EXPECT_EQ(list->ObjectFromIndex(loaded, 1), curve);
    EXPECT_EQ(list->GetFlags(1), 3);

    std::vector<LONG> tagTypes;
    for (BaseTag* tag = mesh->GetFirstTag(); tag; tag = tag->GetNext())
      if (tag->GetType() != Tpoint && tag->GetType() != Tpolygon) // where the geometry is kept is the object's business
        tagTypes.push_back(tag->GetType());
    EXPECT_EQ(tagTypes, (std::vector<LONG>{Tuvw, Tvertexmap, Tphong, Tpointselection}));
    UVWTag* uvw = static_cast<UVWTag*>(mesh->GetTag(Tuvw));
    EXPECT_EQ(uvw->GetName(), String("UVs"));
    for (LONG i = 0; i < 2; ++i)
    {
      UVWStruct x, y;
      uvw->Get(i, x);
      static_cast<UVWTag*>(original->GetTag(Tuvw))->Get(i, y);
      EXPECT_TRUE(SameBits(x.a, y.a) && SameBits(x.b, y.b) && SameBits(x.c, y.c) && SameBits(x.d, y.d)) << i;
    }
    const SReal* values =
      static_cast<const SReal*>(static_cast<VariableTag*>(mesh->GetTag(Tvertexmap))->GetDataAddressR());
    const SReal* originalValues =
      static_cast<const SReal*>(static_cast<VariableTag*>(original->GetTag(Tvertexmap))->GetDataAddressR());
    // The five single-precision values must match byte for byte.
    EXPECT_EQ(std::memcmp(values, originalValues, 5 * sizeof(SReal)), 0);
    EXPECT_TRUE(mesh->GetTag(Tphong)->GetDataInstance()->GetBool(PHONGTAG_PHONG_ANGLELIMIT));
    EXPECT_EQ(mesh->GetPhongBreak()->GetCount(), 2);
    EXPECT_TRUE(mesh->GetPhongBreak()->IsSelected(1) && mesh->GetPhongBreak()->IsSelected(2));
    BaseTag* pointTag = mesh->GetTag(Tpointselection);
    EXPECT_TRUE(pointTag->GetBit(BIT_ACTIVE));
    EXPECT_EQ(static_cast<SelectionTag*>(pointTag)->GetBaseSelect()->GetCount(), 3);

    EXPECT_EQ(group->GetName(), String("Group"));
    EXPECT_FALSE(group->GetDeformMode());
    ASSERT_EQ(curve->GetType(), Ospline);
    SplineObject* spline = static_cast<SplineObject*>(curve);
    // The original spline, reached as the original group's first child.
    SplineObject* originalSpline = static_cast<SplineObject*>(doc->GetFirstObject()->GetNext()->GetDown());
    ASSERT_EQ(spline->GetSegmentCount(), 2);
    EXPECT_EQ(spline->GetSegmentR()[1].cnt, 3);
    EXPECT_TRUE(spline->GetSegmentR()[1].closed);
    ASSERT_EQ(spline->GetTangentCount(), 4);
    for (LONG i = 0; i < 4; ++i)
      EXPECT_TRUE(SameBits(spline->GetTangentR()[i].vr, originalSpline->GetTangentR()[i].vr)) << i;
    ASSERT_NE(curve->GetNext(), nullptr);
    EXPECT_EQ(curve->GetNext()->GetType(), Oline);
    EXPECT_EQ(static_cast<LineObject*>(curve->GetNext())->GetSegmentR()[0].cnt, 2);

    EXPECT_EQ(loaded->GetFps(), 25);
    // The time set as 7 over 25 fps keeps its numerator 7.
    EXPECT_EQ(loaded->GetTime().GetNumerator(), 7.0);
    EXPECT_EQ(loaded->GetMode(), Mpolygons);
    EXPECT_EQ(loaded->GetDataInstance()->GetLong(1016317), 5);
    BaseDocument::Free(doc);
    BaseDocument::Free(loaded);
  }
  // Both documents were freed inside the block, so any block or node left now came from saving or
  // loading.
  EXPECT_EQ(memory.watch.LeakedBlocks(), 0);
  EXPECT_EQ(host::nodes::LiveNodeCount(), memory.nodes);
}

namespace
{
// A valid polygon object of three points and one triangle, put before or inside a bad object so
// the error's place must count past it (objects/1/..., children/1/...).
const char* kCube =
  R"({"type": "polygon", "name": "Tri", "points": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "polygons": [[0, 1, 2]]})";

// extra is inserted before "objects" and must end with ", " to keep the JSON valid.
std::string Scene(const std::string& objects, const std::string& extra = "")
{
  return R"({"format": "plughost-scene", "version": 1, )" + extra + R"("objects": [)" + objects + "]}";
}

struct BadScene
{
  std::string text;
  // Checked as a substring, so a case may give only the start of a longer message.
  std::string expected; // what follows the file name in the message
};
} // namespace

TEST(SceneFile, MalformedOrInconsistentFilesAreRefusedAndLeaveNothing)
{
  std::string tri = kCube;
  std::vector<BadScene> cases = {
    {"{\"format\": \"plughost-scene\",\n \"version\": }", ": line 2, column 13: "},
    {R"({"format": "other", "version": 1})", ": at /format: not a scene file"},
    {R"({"format": "plughost-scene", "version": 2})", ": at /version: version 2 is not one this host reads"},
    {R"({"format": "plughost-scene"})", ": at /: \"version\" is missing"},
    {Scene(R"({"type": "teapot"})"), ": at /objects/0/type: unknown type \"teapot\""},
    {Scene(R"({"type": 424242})"), ": at /objects/0/type: unknown object type 424242"},
    {Scene(R"({"type": "polygon", "points": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "polygons": [[0, 1, 3]]})"),
     ": at /objects/0/polygons/0/2: corner index 3 is beyond the point count 3"},
    {Scene(R"({"type": "polygon", "points": [[0, 0, 0]], "polygons": [[0, 0, -1]]})"),
     ": at /objects/0/polygons/0/2: corner index -1 is beyond the point count 1"},
    {Scene(R"({"type": "polygon", "points": [[0, 0]]})"), ": at /objects/0/points/0: expected [x, y, z]"},
    {Scene(
       R"({"type": "polygon", "points": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "polygons": [[0, 1, 2]], "ngons": [[0, 1, 4]]})"),
     ": at /objects/0/ngons/0/2: edge 4 lies on a polygon beyond the polygon count 1"},
    {Scene(R"({"type": "null", "data": [{"id": 1, "type": "real", "value": "abc"}]})"),
     ": at /objects/0/data/0/value: expected a number"},
    {Scene(R"({"type": "null", "data": [{"id": 1, "type": "long", "value": 1.5}]})"),
     ": at /objects/0/data/0/value: expected a whole number"},
    {Scene(R"({"type": "null", "data": [{"id": 1, "type": "float", "value": 1}]})"),
     ": at /objects/0/data/0/type: unknown value type \"float\""},
    {Scene(
       R"({"type": "null", "data": [{"id": 1, "type": "custom", "value": {"type": 1009290, "entries": [{"id": 1, "type": "long", "value": 5}]}}]})"),
     ": at /objects/0/data/0/value: no value of custom data type 1009290 can be made"},
    {Scene(R"({"type": "null", "data": [{"id": 1, "type": "custom", "value": {"type": 77, "entries": []}}]})"),
     ": at /objects/0/data/0/value/type: unknown custom data type 77"},
    {Scene(R"({"type": "null", "data": [{"id": 1, "type": "link", "value": 9}]})"),
     ": at /objects/0/data/0/value: no node has the scene ID 9"},
    {Scene(R"({"type": "null", "id": 1}, {"type": "null", "id": 1})"),
     ": at /objects/1/id: the scene ID 1 is used twice"},
    {Scene(
       tri + R"(, {"type": "null", "children": [)" + tri +
       R"(, {"type": "polygon", "points": [[0,0,0]], "tags": [{"type": "uvw", "uvw": [[0,0,0,0,0,0,0,0,0,0,0,0]]}]}]})"),
     ": at /objects/1/children/1/tags/0/uvw: a UVW tag holds one record per polygon of its object (0), not 1"},
    {Scene(tri + R"(, {"type": "null", "tags": [{"type": "uvw", "uvw": [[0,0,0,0,0,0,0,0,0,0,0,0]]}]})"),
     ": at /objects/1/tags/0/uvw: a UVW tag holds texture coordinates of polygons; an object of type 5140 has none"},
    {Scene(R"({"type": "spline", "points": [[0,0,0], [1,0,0]], "segments": [[1, false], [2, true]]})"),
     ": at /objects/0/segments: the segments hold 3 points, the object has 2"},
    {Scene(R"({"type": "polygon", "points": [[0,0,0]], "selection": {"points": [[0, 1]]}})"),
     ": at /objects/0/selection/points/0: the range [0, 1] does not lie within 0 .. 0"},
    {Scene(tri + R"(, {"type": "null", "phongbreak": [[0, 1]]})"),
     ": at /objects/1/phongbreak: an object of type 5140 has no phongbreak"},
    {Scene(
       tri +
       R"(, {"type": "polygon", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0, 1, 2]], "phongbreak": [[2, 4]]})"),
     ": at /objects/1/phongbreak/0: the range [2, 4] does not lie within 0 .. 3"},
    {Scene(tri + R"(, {"type": "polygon", "points": [[0,0,0]], "tags": [{"type": "vertexmap", "values": [0.5, 1]}]})"),
     ": at /objects/1/tags/0/values: a vertex map holds one value per point of its object (1)"},
    {Scene(R"({"type": "null", "points": [[0, 0, 0]]})"),
     ": at /objects/0/points: an object of type 5140 has no points"},
    {Scene(R"({"type": "polygon", "tags": [{"type": 5600}]})"), ": at /objects/0/tags/0/type: geometry is written as"},
    {Scene(R"({"type": "polygon", "pionts": []})"),
     ": at /objects/0/pionts: unknown key \"pionts\" (did you mean \"points\"?)"},
    {Scene(tri, R"("document": {"mode": 3}, )"), ": at /document/mode: the mode is one of"},
    {Scene(R"({"type": "polygon", "obj": "../outside.obj"})"),
     ": at /objects/0/obj: the OBJ file ../outside.obj lies outside the scene's folder; copy it into the scene's "
     "folder"},
    {Scene(R"({"type": "polygon", "obj": "/tmp/x.obj"})"),
     ": at /objects/0/obj: an OBJ file is named by a path relative"},
    {Scene(R"({"type": "polygon", "obj": "missing.obj"})"), ": at /objects/0/obj: the OBJ file "},
    {Scene(R"({"type": "polygon", "obj": "bad.obj"})"), ": at /objects/0/obj: "},
    {Scene(R"({"type": "polygon", "obj": "uv.obj", "tags": [{"type": "uvw"},
       {"type": "uvw", "uvw": [[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]]}]})"),
     ": at /objects/0/tags/1/uvw: the object's OBJ file gives it texture coordinates, and a UVW tag with coordinates "
     "of its own would stand beside them"},
  };
  // Every case gets fresh files: outside.obj one folder above the scene, bad.obj whose face names
  // point 5 of one, and uv.obj with texture coordinates, for the cases that name an OBJ file.
  for (const BadScene& c : cases)
  {
    SCOPED_TRACE(c.text);
    TempFolder outer;
    outer.Write("outside.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    outer.Write("scene/bad.obj", "v 0 0 0\nf 1 2 5\n");
    outer.Write("scene/uv.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.75\nf 1/1 2/1 3/1\n");
    // The scene lies in the subfolder "scene", so "../outside.obj" reaches a real file outside it
    // and is refused for where it lies, not for being missing.
    std::string path = outer.Write("scene/s.json", c.text);
    Memory memory;
    BaseDocument* doc = BaseDocument::Alloc();
    // An existing object and the mode Mpoints, which a refused load must leave as they were: one
    // top object with no children and the same mode.
    BaseObject* existing = BaseObject::Alloc(Onull);
    doc->InsertObject(existing, nullptr, nullptr);
    doc->SetMode(Mpoints);
    host::Error error;
    EXPECT_FALSE(host::scene::Load(path, doc, &error));
    // The message begins with the scene's path and ": ", the expected text following somewhere
    // after it.
    EXPECT_EQ(error.Text().rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.Text().find(c.expected), std::string::npos) << error;
    EXPECT_EQ(TopObjects(doc), std::vector<BaseObject*>{existing});
    EXPECT_EQ(existing->GetDown(), nullptr);
    EXPECT_EQ(doc->GetMode(), Mpoints);
    BaseDocument::Free(doc);
    EXPECT_EQ(memory.watch.LeakedBlocks(), 0);
    EXPECT_EQ(host::nodes::LiveNodeCount(), memory.nodes);
  }
}

// Fails the first, second, third allocation and so on of the load, one per run, until n exceeds
// the number the load makes and it succeeds; the 10000 bound ends the loop if it never does.
TEST(SceneFile, FailedAllocationsAtAnyPointLeaveNothing)
{
  TempFolder folder;
  std::string path = folder.path + "/rich.json";
  {
    BaseDocument* doc = RichDocument(AwkwardReals());
    host::Error error;
    ASSERT_TRUE(host::scene::Save(doc, path, &error)) << error;
    BaseDocument::Free(doc);
  }
  bool loaded = false;
  int failures = 0;
  for (VLONG n = 1; !loaded && n < 10000; ++n)
  {
    Memory memory;
    BaseDocument* doc = BaseDocument::Alloc();
    ASSERT_NE(doc, nullptr);
    // Set after the document is allocated, so n counts only the load's own allocations.
    host::memory::FailNthAllocation(n);
    host::Error error;
    loaded = host::scene::Load(path, doc, &error);
    // Cleared before saving and freeing, so only the load meets the failure.
    host::memory::ClearFailures();
    if (loaded)
    {
      // Only a complete load may succeed: it saves to the same text.
      ASSERT_TRUE(host::scene::Save(doc, folder.path + "/again.json", &error)) << error;
      EXPECT_EQ(ReadFile(folder.path + "/again.json"), ReadFile(path)) << "allocation " << n;
    }
    else
    {
      ++failures;
      // A failed load leaves the document without objects, whichever allocation failed.
      EXPECT_EQ(doc->GetFirstObject(), nullptr) << "allocation " << n;
      EXPECT_FALSE(error.Text().empty());
    }
    BaseDocument::Free(doc);
    EXPECT_EQ(memory.watch.LeakedBlocks(), 0) << "allocation " << n;
    EXPECT_EQ(host::nodes::LiveNodeCount(), memory.nodes) << "allocation " << n;
  }
  EXPECT_TRUE(loaded);
  // More than ten failing runs show the load's allocations go through host memory, where
  // FailNthAllocation can reach them.
  EXPECT_GT(failures, 10) << "the load allocates nodes, tags and geometry from host memory";
}

// The pentagon 1 2 6 5 4 (points 0, 1, 5, 4, 3 from 0) becomes a fan from its first corner: (0, 1,
// 5), (0, 5, 4), (0, 4, 3), after the quad and the triangle (1, 5, 2).
TEST(SceneFile, PolygonGeometryComesFromAnObjFileBesideTheScene)
{
  TempFolder folder;
  // A quad with texture coordinates, a triangle without, and a pentagon that becomes a fan of three triangles.
  folder.Write("meshes/shape.obj", "# test mesh\n"
                                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\nv 2 2 0.25\n"
                                   "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                   "f 1/1 2/2 3/3 4/4\n"
                                   "f 2 6 3\n"
                                   "f 1 2 6 5 4\n");
  std::string path =
    folder.Write("scene.json", Scene(R"({"type": "polygon", "name": "Imported", "obj": "meshes/shape.obj"})"));
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  ASSERT_TRUE(host::scene::Load(path, doc, &error)) << error;
  PolygonObject* op = static_cast<PolygonObject*>(doc->GetFirstObject());
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetName(), String("Imported"));
  ASSERT_EQ(op->GetPointCount(), 6);
  EXPECT_EQ(op->GetPointR()[5], Vector(2.0, 2.0, 0.25));
  ASSERT_EQ(op->GetPolygonCount(), 5);
  std::vector<CPolygon> expected = {CPolygon(0, 1, 2, 3), CPolygon(1, 5, 2), CPolygon(0, 1, 5), CPolygon(0, 5, 4),
                                    CPolygon(0, 4, 3)};
  for (LONG i = 0; i < 5; ++i)
    EXPECT_TRUE(op->GetPolygonR()[i] == expected[(size_t)i]) << i;
  UVWTag* uvw = static_cast<UVWTag*>(op->GetTag(Tuvw));
  ASSERT_NE(uvw, nullptr);
  // One UVW record per polygon after the fan is made: the quad, the triangle and three fan
  // triangles make 5.
  ASSERT_EQ(uvw->GetDataCount(), 5);
  UVWStruct s;
  uvw->Get(0, s);
  // OBJ's v runs up the image, the host's down: the file's (1, 1) is the host's (1, 0).
  EXPECT_EQ(s.c, Vector(1.0, 0.0, 0.0));
  // The file's corner d (0, 1) flips to (0, 0).
  EXPECT_EQ(s.d, Vector(0.0, 0.0, 0.0));
  uvw->Get(1, s);
  EXPECT_EQ(s.a, Vector()) << "corners without texture coordinates get (0, 0, 0)";
  BaseDocument::Free(doc);
}

// A scene gives an OBJ file's texture coordinates a scene ID by declaring a UVW tag without data: the tag receives
// them in its place, and no second tag stands beside it; a tag with data is kept where the file has none.
TEST(SceneFile, AnObjFilesTextureCoordinatesGoIntoTheDeclaredUvwTag)
{
  struct Case
  {
    const char* what;
    const char* obj;
    std::string tags;
    Vector firstCorner; // of the tag the link reaches
  };
  const char* withUVs = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.75\nf 1/1 2/1 3/1\n";
  const char* withoutUVs = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  // uv.obj's single coordinate (0.25, 0.75) flips to (0.25, 1 − 0.75) = (0.25, 0.25) at every
  // corner; in the last case the file has none and the tag's own 0.5, 0.5 stay.
  const Case cases[] = {
    {"declared without data", withUVs, R"({"type": "uvw", "id": 11})", Vector(0.25, 0.25, 0)},
    {"declared without data after another tag", withUVs,
     R"({"type": "vertexmap", "values": [0, 0, 0]}, {"type": "uvw", "id": 11})", Vector(0.25, 0.25, 0)},
    {"declared with data, the file has none", withoutUVs,
     R"({"type": "uvw", "id": 11, "uvw": [[0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]]})", Vector(0.5, 0.5, 0)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write("m.obj", c.obj);
    // The Linker object's entry 1 links to scene ID 11, which only the declared UVW tag carries.
    std::string path = folder.Write("s.json", Scene(R"({"type": "polygon", "name": "Mesh", "obj": "m.obj", "tags": [)" +
                                                    c.tags + R"(]}, {"type": "null", "name": "Linker", "data": [
                                                      {"id": 1, "type": "link", "value": 11}]})"));
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    ASSERT_TRUE(host::scene::Load(path, doc, &error)) << error;
    BaseObject* mesh = doc->GetFirstObject();
    const BaseList2D* linked = mesh->GetNext()->GetDataInstance()->GetLink(1, doc);
    int uvwTags = 0;
    const BaseTag* lastDeclared = nullptr;
    // lastDeclared ends on the last UVW or vertex map tag; the linked tag must be that one, so the
    // file's coordinates sit where the tag was declared, after the vertex map in the second case.
    for (const BaseTag* tag = mesh->GetFirstTag(); tag; tag = tag->GetNext())
    {
      uvwTags += tag->GetType() == Tuvw;
      if (tag->GetType() == Tuvw || tag->GetType() == Tvertexmap)
        lastDeclared = tag;
    }
    EXPECT_EQ(uvwTags, 1);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked, lastDeclared) << "the declared tag keeps its place";
    ASSERT_EQ(linked, mesh->GetTag(Tuvw));
    const UVWTag* uvw = static_cast<const UVWTag*>(linked);
    ASSERT_EQ(uvw->GetDataCount(), 1);
    EXPECT_EQ(uvw->GetSlow(0).a, c.firstCorner);
    BaseDocument::Free(doc);
  }
}

// OBJ numbers are written with 17 digits; the OBJ reader's own number parser may be an ulp or two off.
void ExpectClose(const Vector& a, const Vector& b)
{
  // The tolerance is 4e-16 of |b|: an ulp is at most 2^-52 (about 2.2e-16) of a value, so one or
  // more ulps pass at any size; where b is 0, as the first point's z, the value must be exact.
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(a[k], b[k], 4e-16 * std::fabs(b[k])) << k;
}

TEST(SceneFile, ObjFilesRoundTrip)
{
  TempFolder folder;
  PolygonObject* op = PolygonObject::Alloc(4, 2);
  for (LONG i = 0; i < 4; ++i)
    op->GetPointW()[i] = Vector(-1e5 / (i + 3), std::ldexp(1.0, -40 - i) / 3.0, 0.1 * i);
  op->GetPolygonW()[0] = CPolygon(0, 1, 2);
  op->GetPolygonW()[1] = CPolygon(0, 2, 3, 1);
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 2));
  uvw->Set(0, UVWStruct(Vector(0.1, 0.2, 0), Vector(1.0 / 3.0, 0.5, 0), Vector(0.7, 0.9, 0)));
  uvw->Set(1, UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)));
  Matrix shift;
  shift.off = Vector(10.0, 0.0, 0.0);
  host::Error error;
  ASSERT_TRUE(host::scene::WriteObj(op, Matrix(), folder.path + "/plain.obj", &error)) << error;
  // The shift matrix writes each point moved by +10 in x, so the moved file reads back as the
  // original points plus shift.off.
  ASSERT_TRUE(host::scene::WriteObj(op, shift, folder.path + "/moved.obj", &error)) << error;
  PolygonObject* back = host::scene::ReadObj(folder.path + "/plain.obj", &error);
  ASSERT_NE(back, nullptr) << error;
  PolygonObject* moved = host::scene::ReadObj(folder.path + "/moved.obj", &error);
  ASSERT_NE(moved, nullptr) << error;
  ASSERT_EQ(back->GetPointCount(), 4);
  for (LONG i = 0; i < 4; ++i)
  {
    ExpectClose(back->GetPointR()[i], op->GetPointR()[i]);
    ExpectClose(moved->GetPointR()[i], op->GetPointR()[i] + shift.off);
  }
  ASSERT_EQ(back->GetPolygonCount(), 2);
  EXPECT_TRUE(back->GetPolygonR()[0] == CPolygon(0, 1, 2));
  EXPECT_TRUE(back->GetPolygonR()[1] == CPolygon(0, 2, 3, 1));
  UVWStruct s;
  static_cast<UVWTag*>(back->GetTag(Tuvw))->Get(0, s);
  // v = 0.5 flips to 0.5, so both coordinates of corner b are compared as they were set.
  ExpectClose(s.b, Vector(1.0 / 3.0, 0.5, 0));
  BaseObject* a = op;
  BaseObject* b = back;
  BaseObject* c = moved;
  BaseObject::Free(a);
  BaseObject::Free(b);
  BaseObject::Free(c);
  // A missing file gives no object and an error that names it.
  EXPECT_EQ(host::scene::ReadObj(folder.path + "/none.obj", &error), nullptr);
  EXPECT_NE(error.Text().find("none.obj"), std::string::npos) << error;
}

// Every closed segment ends at its first point again, a two-point one too; a lone point draws no line.
TEST(SceneFile, LineObjectsAreWrittenAsObjLines)
{
  TempFolder folder;
  // Segments of 2 closed, 3 closed, 2 open and 1 closed take points 1–2, 3–5, 6–7 and 8 in OBJ
  // numbering, giving "l 1 2 1", "l 3 4 5 3", "l 6 7" and no line for point 8.
  const Segment segments[] = {{2, TRUE}, {3, TRUE}, {2, FALSE}, {1, TRUE}};
  LineObject* line = LineObject::Alloc(8, 4);
  for (LONG i = 0; i < 8; ++i)
    line->GetPointW()[i] = Vector(i, 0, 0);
  for (LONG s = 0; s < 4; ++s)
    line->GetSegmentW()[s] = segments[s];
  host::Error error;
  ASSERT_TRUE(host::scene::WriteObj(line, Matrix(), folder.path + "/lines.obj", &error)) << error;
  std::ifstream in(folder.path + "/lines.obj");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The lines follow the last point "v 7 0 0" directly, in segment order.
  EXPECT_NE(text.find("v 7 0 0\nl 1 2 1\nl 3 4 5 3\nl 6 7\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("l 8"), std::string::npos) << text;
  BaseObject* op = line;
  BaseObject::Free(op);
}

TEST(SceneFile, PrimitivesAreMadeByNameWithTheirDefaultsAndWrittenBack)
{
  TempFolder folder;
  std::string path = folder.Write("torus.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "torus", "name": "ring", "data": [{"id": 1151, "type": "real", "value": 35.0}]}]})");
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  ASSERT_TRUE(host::scene::Load(path, doc, &error)) << error;
  BaseObject* torus = doc->GetFirstObject();
  ASSERT_NE(torus, nullptr);
  EXPECT_EQ(torus->GetType(), Otorus);
  // The ring radius not in the file keeps its default of 100 while the pipe radius takes the given
  // 35.
  EXPECT_EQ(torus->GetDataInstance()->GetReal(PRIMITIVE_TORUS_RING_RADIUS), 100.0);
  EXPECT_EQ(torus->GetDataInstance()->GetReal(PRIMITIVE_TORUS_PIPE_RADIUS), 35.0);
  std::string written = folder.path + "/out.json";
  ASSERT_TRUE(host::scene::Save(doc, written, &error)) << error;
  std::ifstream in(written);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"torus\""), std::string::npos);
  BaseDocument::Free(doc);
}

namespace
{
// The one node of a kind that a scene made of one host type holds.
BaseList2D* MadeNode(BaseDocument* doc, const std::string& kind, LONG type)
{
  // Kinds other than object, material and shader are looked for as a tag of the given type on the
  // first object, as SceneOfOne builds them.
  if (kind == "object")
    return doc->GetFirstObject();
  if (kind == "material")
    return doc->GetFirstMaterial();
  if (kind == "shader")
    return doc->GetFirstMaterial() ? doc->GetFirstMaterial()->GetFirstShader() : nullptr;
  for (BaseTag* tag = doc->GetFirstObject() ? doc->GetFirstObject()->GetFirstTag() : nullptr; tag; tag = tag->GetNext())
    if (tag->GetType() == type)
      return tag;
  return nullptr;
}

// The type text is spliced in raw, so it can be a quoted name or a bare number, and can carry
// further keys such as the "data" list added by the description test; a tag is put on a
// one-triangle polygon object.
std::string SceneOfOne(const std::string& kind, const std::string& type)
{
  const std::string head = R"({"format": "plughost-scene", "version": 1, )";
  if (kind == "object")
    return head + R"("objects": [{"type": )" + type + "}]}";
  if (kind == "material")
    return head + R"("materials": [{"type": )" + type + "}]}";
  if (kind == "shader")
    return head + R"("materials": [{"type": "material", "shaders": [{"type": )" + type + R"(, "id": 1}]}]})";
  return head + R"("objects": [{"type": "polygon", "points": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], )" +
         R"("polygons": [[0, 1, 2]], "tags": [{"type": )" + type + "}]}]}";
}
} // namespace

// What plughost types lists is what the reader takes: each type by its scene name and by its number, written back
// under its name.
TEST(SceneFile, EveryListedHostTypeIsReadByItsNameAndItsNumberAndWrittenByItsName)
{
  TempFolder folder;
  const std::vector<host::scene::SceneType> types = host::scene::SceneTypes();
  ASSERT_GE(types.size(), 30u);
  for (const host::scene::SceneType& t : types)
    for (const std::string& given : {"\"" + t.name + "\"", std::to_string(t.type)})
    {
      // Each other type is loaded twice, once by its quoted name and once by its number.
      if (t.kind == "shader" && given[0] == '"')
        continue; // shaders are named by their number only
      SCOPED_TRACE(t.name + " as " + given);
      std::string path = folder.Write("one.json", SceneOfOne(t.kind, given));
      BaseDocument* doc = BaseDocument::Alloc();
      host::Error error;
      ASSERT_TRUE(host::scene::Load(path, doc, &error)) << error;
      BaseList2D* node = MadeNode(doc, t.kind, t.type);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->GetType(), t.type);
      ASSERT_TRUE(host::scene::Save(doc, folder.path + "/back.json", &error)) << error;
      std::string written = ReadFile(folder.path + "/back.json");
      // The saved file must name the type by its name, quoted for every kind but shaders, whose
      // name is expected unquoted.
      std::string typeEntry = t.kind == "shader" ? "\"type\": " + t.name : "\"type\": \"" + t.name + "\"";
      EXPECT_NE(written.find(typeEntry), std::string::npos) << written;
      BaseDocument::Free(doc);
    }
}

// The host's own types are read against their descriptions as plug-in nodes are: menus, ranges and number kinds.
TEST(SceneFile, TheHostsOwnTypesValuesAreCheckedAgainstTheirDescriptions)
{
  struct Case
  {
    std::string kind, type, entry;
    std::string message; // the warning, or the error when refused is set
    bool refused = false;
  };
  // Refusal comes only for values outside a menu's choices; out-of-range values are clamped with a
  // warning, per component for a vector ((-1, 2, 3) becomes (0, 2, 3)), an unknown parameter warns
  // and lists the known ones, a real for a long and a long for a real are converted with a
  // warning, and the last case warns of nothing.
  const Case cases[] = {
    {"object", "\"light\"", R"({"id": 1000, "type": "long", "value": 7})",
     "parameter 1000 (Type): 7 is not one of its choices: 0 \"Point\", 1 \"Distant\"", true},
    {"object", "\"sphere\"", R"({"id": 1110, "type": "real", "value": -5})",
     "parameter 1110 (Radius): -5 lies outside its range, 0 is used"},
    {"object", "\"cube\"", R"({"id": 1100, "type": "vector", "value": [-1, 2, 3]})",
     "parameter 1100 (Size): (-1, 2, 3) lies outside its range, (0, 2, 3) is used"},
    {"object", "\"spline\"", R"({"id": 1003, "type": "long", "value": 5000})",
     "parameter 1003 (Intermediate Points): 5000 lies outside its range, 1000 is used"},
    {"object", "\"camera\"", R"({"id": 1500, "type": "real", "value": 1})",
     "parameter 1500 is not one of the parameters of type 5103, which does not read it; its parameters are 1000 "
     "Field of View, 1001 Projection, 1002 Zoom (plughost describe 5103 lists them)"},
    {"tag", "\"texture\"", R"({"id": 1011, "type": "real", "value": 1})",
     "parameter 1011 (Projection) is a long: the real 1 is taken as 1"},
    {"material", "\"material\"", R"({"id": 1002, "type": "long", "value": 2})",
     "parameter 1002 (Brightness) is a real: the long 2 is taken as a real"},
    {"shader", "5950", R"({"id": 1002, "type": "long", "value": 3})",
     "parameter 1002 (Type): 3 is not one of its choices: 0 \"U\", 1 \"V\", 2 \"Circular\"", true},
    {"object", "\"light\"", R"({"id": 1002, "type": "real", "value": 2.5})", ""},
  };
  TempFolder folder;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.type + " " + c.entry);
    std::string scene = SceneOfOne(c.kind, c.type + R"(, "data": [)" + c.entry + "]");
    std::string path = folder.Write("one.json", scene);
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    std::vector<host::Error> warnings;
    // The load fails exactly for the refused cases and succeeds with warnings otherwise.
    EXPECT_EQ(host::scene::Load(path, doc, &error, &warnings), !c.refused);
    if (c.refused)
      EXPECT_EQ(error.reason, c.message);
    else if (c.message.empty())
      EXPECT_TRUE(warnings.empty()) << warnings[0];
    else
    {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0].reason, c.message);
    }
    BaseDocument::Free(doc);
  }
}
