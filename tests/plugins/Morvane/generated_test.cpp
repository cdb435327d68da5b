// The generator's evaluation through the loaded library: the cache kept while nothing changes, children wrapped
// onto a target rigidly and point by point, override tags on one subtree, children carried by their parent,
// the first mapper winning (a child placed before its parent keeps its place), meshes without usable UVs left out
// of the fit, primitives deformed as polygons, and evaluations that run out of memory.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "api.h"
#include "api_evaluation.h"
#include "api_primitives.h"
#include "cache_search.h"
#include "host_loader.h"
#include "host_panel.h"
#include "host_memory.h"
#include "host_evaluation.h"

namespace
{
const LONG kGenerator = 1012265;
const LONG kTag = 1018800;
const LONG kIncludeChildren = 5002;
const LONG kPlacement = 5001;
const LONG kRigid = 1;
const LONG kCopyButton = 6000;

struct Loaded
{
  host::plugins::Loader loader;
  Loaded() { loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Morvane/Morvane.so"}); }
  ~Loaded() { loader.End(); }
};

// The generator's 200 x 200 rectangle as a 2 x 2 grid of quads scaled by scale about the origin: fit 1 puts UV
// (u, v) at (-100 + 200 u, 100 - 200 v); the face normals are (0, 0, -1). Generator point (x, y, z) lands at
// scale * (x, y, z) (height against the normal, 4004 on).
PolygonObject* FlatTarget(const char* name, Real scale)
{
  const int n = 2;
  PolygonObject* op = PolygonObject::Alloc((n + 1) * (n + 1), n * n);
  UVWTag* uvw = UVWTag::Alloc(n * n);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      op->GetPointW()[j * (n + 1) + i] = Vector(-100.0 + 200.0 * i / n, 100.0 - 200.0 * j / n, 0.0) * scale;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
    {
      LONG p = j * (n + 1) + i;
      op->GetPolygonW()[j * n + i] = CPolygon(p, p + 1, p + n + 2, p + n + 1);
      Real u0 = (Real)i / n, u1 = (Real)(i + 1) / n, v0 = (Real)j / n, v1 = (Real)(j + 1) / n;
      uvw->Set(j * n + i, UVWStruct(Vector(u0, v0, 0), Vector(u1, v0, 0), Vector(u1, v1, 0), Vector(u0, v1, 0)));
    }
  op->InsertTag(uvw);
  op->SetName(String(name));
  op->Message(MSG_UPDATE);
  return op;
}

// A 100 x 100 sheet in the XZ plane (4 x 4 quads) whose UVs cover half the layout: u from u0 to u0 + 0.5.
PolygonObject* HalfTarget(const char* name, Real u0)
{
  const int n = 4;
  PolygonObject* op = PolygonObject::Alloc((n + 1) * (n + 1), n * n);
  UVWTag* uvw = UVWTag::Alloc(n * n);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      op->GetPointW()[j * (n + 1) + i] = Vector(25.0 * i, 0.0, 25.0 * j);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
    {
      LONG p = j * (n + 1) + i;
      op->GetPolygonW()[j * n + i] = CPolygon(p, p + 1, p + n + 2, p + n + 1);
      Real a = u0 + 0.5 * i / n, b = u0 + 0.5 * (i + 1) / n, c = (Real)j / n, d = (Real)(j + 1) / n;
      uvw->Set(j * n + i, UVWStruct(Vector(a, c, 0), Vector(b, c, 0), Vector(b, d, 0), Vector(a, d, 0)));
    }
  op->InsertTag(uvw);
  op->SetName(String(name));
  op->Message(MSG_UPDATE);
  return op;
}

// A small quad of four points around its origin.
PolygonObject* Tile(const char* name, const Matrix& ml)
{
  PolygonObject* op = PolygonObject::Alloc(4, 1);
  const Vector pts[4] = {Vector(-4, -3, 0), Vector(5, -3, 1), Vector(5, 2, -2), Vector(-4, 2, 0)};
  for (int i = 0; i < 4; ++i)
    op->GetPointW()[i] = pts[i];
  op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
  op->SetName(String(name));
  op->SetMl(ml);
  op->Message(MSG_UPDATE);
  return op;
}

Matrix Turned(const Vector& off, Real degrees)
{
  Real a = Rad(degrees);
  return Matrix(off, Vector(std::cos(a), std::sin(a), 0), Vector(-std::sin(a), std::cos(a), 0), Vector(0, 0, 1));
}

struct Scene
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* gen = nullptr;
  Scene() { gen = Add(BaseObject::Alloc(kGenerator), nullptr, "Wrap"); }
  ~Scene() { BaseDocument::Free(doc); }
  BaseObject* Add(BaseObject* op, BaseObject* parent, const char* name = nullptr)
  {
    if (name)
      op->SetName(String(name));
    doc->InsertObject(op, parent, parent ? parent->GetDownLast() : nullptr);
    return op;
  }
  BaseObject* Cache() const { return gen->GetCache(); }
  // The clone standing for the child of the generator with this name, at any depth of the cache.
  BaseObject* Clone(const char* name) const { return Cache() ? FindByName(Cache()->GetDown(), name) : nullptr; }
};

Matrix GlobalOf(const BaseObject* clone)
{
  Matrix m = clone->GetMl();
  for (const BaseObject* up = clone->GetUp(); up; up = up->GetUp())
    m = up->GetMl() * m;
  return m;
}

std::vector<Vector> GlobalPoints(const BaseObject* op, const Matrix& mg)
{
  const PointObject* po = static_cast<const PointObject*>(op);
  std::vector<Vector> out;
  for (LONG i = 0; i < po->GetPointCount(); ++i)
    out.push_back(mg * po->GetPointR()[i]);
  return out;
}

void ExpectNear(const Vector& a, const Vector& b, Real tolerance = 1e-9)
{
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The clone's points in generator space are the original's scaled by factor (point by point placement).
void ExpectDeformed(const Scene& s, const char* name, BaseObject* original, Real factor)
{
  SCOPED_TRACE(name);
  BaseObject* clone = s.Clone(name);
  ASSERT_NE(clone, nullptr);
  std::vector<Vector> got = GlobalPoints(clone, GlobalOf(clone));
  std::vector<Vector> want = GlobalPoints(original, original->GetMg());
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    ExpectNear(got[i], want[i] * factor);
}

// The clone keeps its shape; its origin lands at origin and its axes are turned by frame (the surface's).
void ExpectRigid(const Scene& s, const char* name, BaseObject* original, const Vector& origin,
                 const Matrix& frame = Matrix())
{
  SCOPED_TRACE(name);
  BaseObject* clone = s.Clone(name);
  ASSERT_NE(clone, nullptr);
  Matrix got = GlobalOf(clone), want = original->GetMg();
  ExpectNear(got.off, origin);
  ExpectNear(got.v1, want.v1 ^ frame, 1e-12);
  ExpectNear(got.v2, want.v2 ^ frame, 1e-12);
  ExpectNear(got.v3, want.v3 ^ frame, 1e-12);
  const PointObject* a = static_cast<const PointObject*>(clone);
  const PointObject* b = static_cast<const PointObject*>(original);
  for (LONG i = 0; i < b->GetPointCount(); ++i)
    ExpectNear(a->GetPointR()[i], b->GetPointR()[i], 0.0);
}
void EditInPanel(BaseTag* tag, LONG id, const GeData& value)
{
  BaseContainer values;
  values.SetData(id, value);
  LONG refused = 0;
  EXPECT_TRUE(host::resources::EditParameters(tag, values, &refused));
}

// A bent target (its centre pushed back, so its faces' normals differ) wearing a Phong tag, and a tile under an
// override tag that places it rigidly.
struct TagScene : Scene
{
  BaseTag* phong = nullptr;
  BaseTag* overrideTag = nullptr;
  TagScene()
  {
    PolygonObject* target = FlatTarget("Target", 2.0);
    target->GetPointW()[4].z = -60.0;
    target->Message(MSG_UPDATE);
    phong = target->MakeTag(Tphong);
    phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, TRUE);
    phong->GetDataInstance()->SetReal(PHONGTAG_PHONG_ANGLE, Rad(80.0));
    Add(target, gen);
    BaseObject* tile = Add(Tile("Tile", Turned(Vector(30, 20, -5), 0)), gen);
    overrideTag = tile->MakeTag(kTag);
    overrideTag->GetDataInstance()->SetLong(kPlacement, kRigid);
  }
  std::vector<Vector> TilePoints() const
  {
    BaseObject* clone = Clone("Tile");
    return clone ? GlobalPoints(clone, GlobalOf(clone)) : std::vector<Vector>();
  }
};
} // namespace

TEST(MorvaneGeneratedObjects, AnUnchangedSceneKeepsItsCacheAndClonesNothing)
{
  Loaded plugin;
  Scene s;
  s.Add(FlatTarget("Target", 2.0), s.gen);
  BaseObject* tile = s.Add(Tile("Tile", Turned(Vector(10, 20, -5), 0)), s.gen);
  ASSERT_TRUE(host::Evaluate(s.doc));
  ASSERT_TRUE(host::Evaluate(s.doc)); // the first rebuild of the links marked the generator changed once more
  BaseObject* cache = s.Cache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetName(), String("Wrap"));
  EXPECT_EQ(cache->GetDown()->GetNext(), nullptr); // the target is not cloned
  LONG calls = host::GeneratorCalls();
  VLONG allocations = host::memory::AllocationCount();
  for (int pass = 0; pass < 3; ++pass)
    ASSERT_TRUE(host::Evaluate(s.doc));
  EXPECT_EQ(host::GeneratorCalls(), calls + 3);
  EXPECT_EQ(s.Cache(), cache);
  EXPECT_EQ(host::memory::AllocationCount(), allocations);
  EXPECT_TRUE(tile->GetBit(BIT_CONTROLOBJECT)); // still taken by the generator

  tile->SetMl(Turned(Vector(-30, 20, -5), 0));
  ASSERT_TRUE(host::Evaluate(s.doc));
  EXPECT_NE(s.Cache(), cache);
  ExpectDeformed(s, "Tile", tile, 2.0);
}

TEST(MorvaneGeneratedObjects, RigidAndPointByPointPlacementOnAMovedTarget)
{
  Loaded plugin;
  for (LONG mode : {1, 2})
  {
    SCOPED_TRACE(mode);
    Scene s;
    s.gen->GetDataInstance()->SetLong(kPlacement, mode);
    BaseObject* target = s.Add(FlatTarget("Target", 2.0), s.gen);
    target->SetMl(Turned(Vector(0, 0, 50), 0));
    BaseObject* tile = s.Add(Tile("Tile", Turned(Vector(10, 20, -5), 30)), s.gen);
    // Wholly outside the layout: placed by no mapper, it keeps its place in the generator, not the target's.
    BaseObject* outside = s.Add(Tile("Outside", Turned(Vector(150, 20, -5), 30)), s.gen);
    ASSERT_TRUE(host::Evaluate(s.doc));
    ExpectDeformed(s, "Outside", outside, 1.0);
    if (mode == kRigid)
      ExpectRigid(s, "Outside", outside, outside->GetMg().off);
    BaseObject* clone = s.Clone("Tile");
    ASSERT_NE(clone, nullptr);
    Matrix shift = Turned(Vector(0, 0, 50), 0);
    if (mode == kRigid)
      ExpectRigid(s, "Tile", tile, Vector(20, 40, 40));
    else
    {
      std::vector<Vector> got = GlobalPoints(clone, GlobalOf(clone));
      std::vector<Vector> want = GlobalPoints(tile, tile->GetMg());
      for (size_t i = 0; i < got.size(); ++i)
        ExpectNear(got[i], shift * (want[i] * 2.0));
    }
  }
}

TEST(MorvaneGeneratedObjects, AnOverrideTagGovernsItsSubtreeOnly)
{
  Loaded plugin;
  Scene s;
  s.Add(FlatTarget("Target", 2.0), s.gen);
  BaseObject* a = s.Add(Tile("A", Turned(Vector(-50, 10, -4), 0)), s.gen);
  BaseObject* b = s.Add(Tile("B", Turned(Vector(30, -20, -6), 20)), s.gen);
  BaseObject* b1 = s.Add(Tile("B1", Turned(Vector(15, 0, 0), 0)), b);
  BaseObject* c = s.Add(Tile("C", Turned(Vector(60, 60, -2), 0)), s.gen);
  BaseTag* tag = b->MakeTag(kTag);
  ASSERT_NE(tag, nullptr);
  tag->GetDataInstance()->SetLong(kPlacement, kRigid); // and its own 4004 is off: heights flip side
  ASSERT_TRUE(host::Evaluate(s.doc));
  ExpectDeformed(s, "A", a, 2.0);
  ExpectDeformed(s, "C", c, 2.0);
  // Heights along the normal (0, 0, -1): the frame turns half a turn about x.
  Matrix flipped(Vector(), Vector(1, 0, 0), Vector(0, -1, 0), Vector(0, 0, -1));
  ExpectRigid(s, "B", b, Vector(60, -40, 12), flipped);
  Vector b1Origin = b1->GetMg().off;
  ExpectRigid(s, "B1", b1, Vector(2 * b1Origin.x, 2 * b1Origin.y, -2 * b1Origin.z), flipped);
}

TEST(MorvaneGeneratedObjects, WithoutIncludeChildrenAChildMovesWithItsParent)
{
  Loaded plugin;
  Scene s;
  s.gen->GetDataInstance()->SetBool(kIncludeChildren, FALSE);
  s.gen->GetDataInstance()->SetLong(kPlacement, kRigid);
  s.Add(FlatTarget("Target", 2.0), s.gen);
  BaseObject* parent = s.Add(Tile("Parent", Turned(Vector(10, 10, -5), 0)), s.gen);
  s.Add(Tile("Child", Turned(Vector(20, 0, 0), 0)), parent);
  ASSERT_TRUE(host::Evaluate(s.doc));
  ExpectRigid(s, "Parent", parent, Vector(20, 20, -10));
  BaseObject* child = s.Clone("Child");
  ASSERT_NE(child, nullptr);
  ExpectNear(GlobalOf(child).off, Vector(40, 20, -10)); // its own place would have been (60, 20, -10)
}

TEST(MorvaneGeneratedObjects, AChildPlacedBeforeItsParentKeepsItsPlace)
{
  // Two sheets share the layout: the left half of the UVs on one, the right half on the other (found last, so it
  // places first). The parent lies over the left half, its child over the right: the child is placed by the first
  // mapper, its parent by the second, and the child must still sit where a lone object at its place lands.
  Loaded plugin;
  Scene s;
  s.gen->GetDataInstance()->SetLong(kPlacement, kRigid);
  BaseObject* left = s.Add(HalfTarget("Left", 0.0), s.gen);
  s.Add(HalfTarget("Right", 0.5), left)
    ->SetMl(Matrix(Vector(0, 200, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  BaseObject* parent = s.Add(Tile("Parent", Turned(Vector(-50, 0, 0), 0)), s.gen);
  s.Add(Tile("Child", Turned(Vector(100, 0, 0), 0)), parent);
  s.Add(Tile("Alone", Turned(Vector(50, 0, 0), 0)), s.gen);
  ASSERT_TRUE(host::Evaluate(s.doc));
  BaseObject* child = s.Clone("Child");
  BaseObject* alone = s.Clone("Alone");
  ASSERT_NE(child, nullptr);
  ASSERT_NE(alone, nullptr);
  EXPECT_GT(GlobalOf(alone).off.y, 150.0) << "the lone object lands on the right half's sheet";
  Matrix got = GlobalOf(child), want = GlobalOf(alone);
  ExpectNear(got.off, want.off, 1e-9);
  ExpectNear(got.v1, want.v1, 1e-12);
  ExpectNear(got.v2, want.v2, 1e-12);
  ExpectNear(got.v3, want.v3, 1e-12);
}

TEST(MorvaneGeneratedObjects, AMeshWithoutUsableUVsLeavesTheFitToTheOthers)
{
  // A uniform fit sizes the layout by the UV box of every mesh: an extra mesh without polygons, or a target whose
  // UVs are not numbers in one corner, must not change where a tile lands on a good target.
  enum Extra
  {
    kNothing,
    kEmptyMesh,
    kNanCorner,
    kInfiniteCorner,
  };
  Matrix reference;
  for (Extra extra : {kNothing, kEmptyMesh, kNanCorner, kInfiniteCorner})
  {
    SCOPED_TRACE((int)extra);
    Loaded plugin;
    Scene s;
    s.gen->GetDataInstance()->SetLong(kPlacement, kRigid);
    s.gen->GetDataInstance()->SetLong(3500, 2);
    PolygonObject* target = FlatTarget("Target", 2.0);
    s.Add(target, s.gen);
    if (extra == kEmptyMesh)
    {
      PolygonObject* empty = PolygonObject::Alloc(0, 0);
      empty->InsertTag(UVWTag::Alloc(0));
      s.Add(empty, target, "Empty");
    }
    else if (extra != kNothing)
    {
      // A second target over the same layout with one bad corner: the first mapper (found last) places the tile.
      PolygonObject* bad = FlatTarget("Bad", 2.0);
      UVWTag* uvw = static_cast<UVWTag*>(bad->GetTag(Tuvw));
      UVWStruct u = uvw->GetSlow(1);
      u.a.x = extra == kNanCorner ? std::nan("") : HUGE_VAL;
      uvw->Set(1, u);
      s.Add(bad, target);
    }
    s.Add(Tile("Tile", Turned(Vector(-30, 40, -10), 0)), s.gen);
    ASSERT_TRUE(host::Evaluate(s.doc));
    BaseObject* tile = s.Clone("Tile");
    ASSERT_NE(tile, nullptr);
    Matrix got = GlobalOf(tile);
    if (extra == kNothing)
    {
      reference = got;
      continue;
    }
    ExpectNear(got.off, reference.off, 1e-9);
    ExpectNear(got.v3, reference.v3, 1e-12);
  }
}

TEST(MorvaneGeneratedObjects, TheMeshFoundLastPlacesFirstAndPrimitivesAreDeformedAsPolygons)
{
  Loaded plugin;
  Scene s;
  BaseObject* targets = s.Add(BaseObject::Alloc(Onull), s.gen, "Targets");
  s.Add(FlatTarget("Found first", 2.0), targets);
  s.Add(FlatTarget("Found last", 3.0), targets);
  BaseObject* cube = s.Add(BaseObject::Alloc(Ocube), s.gen, "Cube");
  cube->GetDataInstance()->SetVector(PRIMITIVE_CUBE_SIZE, Vector(10, 12, 14));
  cube->SetMl(Turned(Vector(-20, 30, -8), 45));
  ASSERT_TRUE(host::Evaluate(s.doc));
  BaseObject* clone = s.Clone("Cube");
  ASSERT_NE(clone, nullptr);
  ASSERT_TRUE(clone->IsInstanceOf(Opolygon));
  std::vector<Vector> got = GlobalPoints(clone, GlobalOf(clone));
  ASSERT_NE(cube->GetCache(), nullptr);
  std::vector<Vector> want = GlobalPoints(cube->GetCache(), cube->GetMg() * cube->GetCache()->GetMl());
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    ExpectNear(got[i], want[i] * 3.0);
}

// Tag edits after the cache has settled, as a user makes them in a panel: each rebuilds the cache, the cache then
// settles again, and the result is that of a scene that had the edit from the start.
TEST(MorvaneGeneratedObjects, TagEditsAfterTheCacheSettledRebuildOnce)
{
  Loaded plugin;
  struct Edit
  {
    const char* name;
    std::function<void(TagScene&)> apply;
    LONG rebuilds; // a changed target also makes the generator re-read its links, which marks it changed once more
  };
  const Edit edits[] = {
    {"placement set in the panel", [](TagScene& s) { EditInPanel(s.overrideTag, kPlacement, GeData(LONG(2))); }, 1},
    {"the copy button", [](TagScene& s) { EXPECT_TRUE(host::resources::PressButton(s.overrideTag, kCopyButton)); }, 1},
    {"a container write announced with MSG_CHANGE",
     [](TagScene& s) {
       s.overrideTag->GetDataInstance()->SetLong(kPlacement, 2);
       s.overrideTag->GetObject()->Message(MSG_CHANGE);
     },
     1},
    {"the target's Phong angle", [](TagScene& s) { EditInPanel(s.phong, PHONGTAG_PHONG_ANGLE, GeData(Rad(5.0))); }, 2},
  };
  for (const Edit& edit : edits)
  {
    SCOPED_TRACE(edit.name);
    TagScene s;
    for (int pass = 0; pass < 3; ++pass)
      ASSERT_TRUE(host::Evaluate(s.doc));
    std::vector<Vector> before = s.TilePoints();
    LONG builds = host::CacheBuilds();
    edit.apply(s);
    for (int pass = 0; pass < 3; ++pass)
      ASSERT_TRUE(host::Evaluate(s.doc));
    EXPECT_EQ(host::CacheBuilds(), builds + edit.rebuilds);
    std::vector<Vector> after = s.TilePoints();
    EXPECT_NE(after, before);

    TagScene fresh;
    edit.apply(fresh);
    ASSERT_TRUE(host::Evaluate(fresh.doc));
    std::vector<Vector> want = fresh.TilePoints();
    ASSERT_EQ(after.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      ExpectNear(after[i], want[i]);
  }
}

TEST(MorvaneGeneratedObjects, EvaluationsThatRunOutOfMemoryLeakNothing)
{
  Loaded plugin;
  bool completed = false;
  VLONG failedRuns = 0;
  for (VLONG n = 1; n < 2000 && !completed; n += (n < 200 ? 1 : 7))
  {
    host::memory::Watch watch;
    {
      Scene s;
      s.Add(FlatTarget("Target", 2.0), s.gen);
      BaseObject* tile = s.Add(Tile("Tile", Turned(Vector(10, 20, -5), 0)), s.gen);
      s.Add(Tile("Below", Turned(Vector(5, 0, 0), 0)), tile);
      VLONG refused = host::memory::RefusedAllocations();
      host::memory::FailNthAllocation(n);
      host::Evaluate(s.doc);
      host::memory::ClearFailures();
      completed = host::memory::RefusedAllocations() == refused;
      failedRuns += !completed;
    }
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(failedRuns, 30); // links, frames, records, clones and the Null all failed in turn
}
