// The generator's inputs and mapper links linked directly: which objects are inputs, when their fingerprint
// changes, what a mapper link holds, and a rebuild that runs out of memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api.h"
#include "mapperlinks.h"
#include "morvane.h"
#include "host_memory.h"

namespace
{
// Two quads (areas 2 and 2) and a triangle (area 1) in the z = 0 plane:
//   points 0 (0,0) 1 (2,0) 2 (2,1) 3 (0,1) 4 (4,0) 5 (4,1) 6 (1,2); polygons 0-1-2-3, 1-4-5-2 and 3-2-6.
PolygonObject* MakeStrip(const char* name)
{
  PolygonObject* op = PolygonObject::Alloc(7, 3);
  Vector* p = op->GetPointW();
  const Vector pts[7] = {Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0), Vector(0, 1, 0),
                         Vector(4, 0, 0), Vector(4, 1, 0), Vector(1, 2, 0)};
  for (int i = 0; i < 7; ++i)
    p[i] = pts[i];
  CPolygon* poly = op->GetPolygonW();
  poly[0] = CPolygon(0, 1, 2, 3);
  poly[1] = CPolygon(1, 4, 5, 2);
  poly[2] = CPolygon(3, 2, 6);
  op->SetName(String(name));
  op->Message(MSG_UPDATE);
  return op;
}

// UVs: quad 0 fills u 0-0.5, v 0-0.5; quad 1 u 0.5-1, v 0-0.5; the triangle (0,0.5) (0.5,0.5) (1,1).
UVWTag* MakeStripUVs()
{
  UVWTag* tag = UVWTag::Alloc(3);
  UVWStruct s;
  s.a = Vector(0, 0, 0);
  s.b = Vector(0.5, 0, 0);
  s.c = Vector(0.5, 0.5, 0);
  s.d = Vector(0, 0.5, 0);
  tag->Set(0, s);
  s.a = Vector(0.5, 0, 0);
  s.b = Vector(1, 0, 0);
  s.c = Vector(1, 0.5, 0);
  s.d = Vector(0.5, 0.5, 0);
  tag->Set(1, s);
  s.a = Vector(0, 0.5, 0);
  s.b = Vector(0.5, 0.5, 0);
  s.c = Vector(1, 1, 0);
  s.d = s.c;
  tag->Set(2, s);
  return tag;
}

struct Scene
{
  BaseDocument* doc = BaseDocument::Alloc();
  ~Scene() { BaseDocument::Free(doc); }
  BaseObject* Null(const char* name, BaseObject* parent = nullptr)
  {
    BaseObject* op = BaseObject::Alloc(Onull);
    op->SetName(String(name));
    doc->InsertObject(op, parent, nullptr);
    return op;
  }
  PolygonObject* Strip(const char* name, BaseObject* parent, bool withUVs)
  {
    PolygonObject* op = MakeStrip(name);
    if (withUVs)
      op->InsertTag(MakeStripUVs());
    doc->InsertObject(op, parent, nullptr);
    return op;
  }
};

// A generator's state for a plain null standing in for the generator node.
struct Generator
{
  AGenerator gen;
  BaseObject* op;
  explicit Generator(BaseObject* node) : op(node) { op->GetDataInstance()->SetBool(AGEN_FIRSTCHILD_IS_TARGET, TRUE); }
  ~Generator() { FreeMapperLinks(&gen); }
  MapperHelp Help(BaseDocument* doc) const
  {
    MapperHelp help;
    help.generatorMg = op->GetMg();
    help.doc = doc;
    return help;
  }
  Bool Changed(BaseObject* target, BaseObject* top)
  {
    Bool changed = FALSE;
    ComputeInputChecksum(&gen, op, nullptr, nullptr, target, top, nullptr, nullptr, FALSE, changed);
    return changed;
  }
};

Matrix Moved(Real x)
{
  Matrix m;
  m.off = Vector(x, 0, 0);
  return m;
}

LONG LinkCount(const AGenerator& gen)
{
  LONG n = 0;
  for (MapperLink* link = gen.mappers; link; link = link->next)
    ++n;
  return n;
}
} // namespace

TEST(GeneratorInputs, CommonAncestorAndTopChild)
{
  Scene s;
  BaseObject* root = s.Null("root");
  BaseObject* a = s.Null("a", root);
  BaseObject* b = s.Null("b", root);
  BaseObject* a1 = s.Null("a1", a);
  BaseObject* b1 = s.Null("b1", b);
  BaseObject* other = s.Null("other");
  EXPECT_EQ(CommonAncestor(a, b), root);
  EXPECT_EQ(CommonAncestor(a1, b1), root);
  EXPECT_EQ(CommonAncestor(a1, b), root);
  EXPECT_EQ(CommonAncestor(a1, other), nullptr);   // different roots
  EXPECT_EQ(CommonAncestor(a1, a), nullptr);       // one chain runs out first
  EXPECT_EQ(CommonAncestor(root, other), nullptr); // both at the top: no parent

  BaseObject* input = a1;
  BaseObject* top = nullptr;
  FindTopInputChild(input, root, top);
  EXPECT_EQ(top, a);
  EXPECT_EQ(input, a1);

  // A linked input that is the generator or one of its ancestors is no input.
  input = root;
  FindTopInputChild(input, a1, top);
  EXPECT_EQ(top, nullptr);
  EXPECT_EQ(input, nullptr);
  input = a1;
  FindTopInputChild(input, a1, top);
  EXPECT_EQ(input, nullptr);
  // One outside the generator stays, without a top child.
  input = b1;
  FindTopInputChild(input, a, top);
  EXPECT_EQ(input, b1);
  EXPECT_EQ(top, nullptr);
}

TEST(GeneratorInputs, FingerprintFollowsALinkedTargetAndItsParentsOnly)
{
  Scene s;
  BaseObject* generator = s.Null("generator");
  BaseObject* parent = s.Null("parent");
  PolygonObject* target = s.Strip("target", parent, true);
  BaseObject* unrelated = s.Null("unrelated");
  Generator g(generator);

  EXPECT_TRUE(g.Changed(target, nullptr)); // the first evaluation always rebuilds
  EXPECT_FALSE(g.Changed(target, nullptr));
  unrelated->SetMg(Moved(5));
  EXPECT_FALSE(g.Changed(target, nullptr));
  parent->SetMg(Moved(3));
  EXPECT_TRUE(g.Changed(target, nullptr));
  EXPECT_FALSE(g.Changed(target, nullptr));
  generator->SetMg(Moved(1));
  EXPECT_TRUE(g.Changed(target, nullptr));
  target->GetPointW()[0] = Vector(0, 0, 1);
  target->Message(MSG_UPDATE);
  EXPECT_TRUE(g.Changed(target, nullptr));
  g.gen.forcedRebuild = 1; // a new selection name
  EXPECT_TRUE(g.Changed(target, nullptr));
  EXPECT_EQ(g.gen.forcedRebuild, 0);
  EXPECT_FALSE(g.Changed(target, nullptr));
}

TEST(GeneratorInputs, FingerprintOfAChildTargetCoversItsSubtree)
{
  Scene s;
  BaseObject* generator = s.Null("generator");
  BaseObject* holder = s.Null("holder", generator);
  PolygonObject* target = s.Strip("target", holder, true);
  Generator g(generator);
  BaseObject* input = target;
  BaseObject* top = nullptr;
  FindTopInputChild(input, generator, top);
  ASSERT_EQ(top, holder);
  EXPECT_TRUE(g.Changed(input, top));
  EXPECT_FALSE(g.Changed(input, top));
  target->SetMg(Moved(2));
  EXPECT_TRUE(g.Changed(input, top));
  s.Null("late child", target);
  EXPECT_TRUE(g.Changed(input, top));
  // Moving the generator itself does not move a child target relative to it.
  generator->SetMg(Moved(7));
  EXPECT_FALSE(g.Changed(input, top));
}

TEST(MapperLinks, RecordOfAUVWTagWithAreasBoxAndClippedSelection)
{
  Scene s;
  BaseObject* generator = s.Null("generator");
  generator->SetMg(Moved(10));
  PolygonObject* target = s.Strip("target", nullptr, true);
  SelectionTag* selection = static_cast<SelectionTag*>(BaseTag::Alloc(Tpolygonselection));
  selection->SetName(String("front"));
  selection->GetBaseSelect()->SelectAll(1, 7); // reaches past the three polygons
  target->InsertTag(selection);
  Generator g(generator);

  MapperLink link;
  ASSERT_TRUE(SetupMapperLink(&link, generator, g.Help(s.doc), target, target->GetTag(Tuvw)));
  EXPECT_EQ(link.polygonCount, 3);
  EXPECT_EQ(link.hasSelection, 0);
  EXPECT_EQ(link.triangleFlags[0], 0);
  EXPECT_EQ(link.triangleFlags[2], 1);
  EXPECT_DOUBLE_EQ(link.uvArea, 0.25 + 0.25 + 0.125);
  EXPECT_DOUBLE_EQ(link.area3D, 2.0 + 2.0 + 1.0);
  EXPECT_EQ(link.uvBox.minX, 0.0);
  EXPECT_EQ(link.uvBox.maxY, 1.0);
  EXPECT_EQ(link.matrix.off, Vector(-10, 0, 0)); // target space in generator space
  EXPECT_TRUE(ResolveMapperLink(&link, s.doc));

  generator->GetDataInstance()->SetString(AGEN_SELECTION_NAME, String("front"));
  ASSERT_TRUE(SetupMapperLink(&link, generator, g.Help(s.doc), target, target->GetTag(Tuvw)));
  EXPECT_EQ(link.hasSelection, 1);
  EXPECT_DOUBLE_EQ(link.uvArea, 0.25 + 0.125); // polygons 1 and 2 only
  EXPECT_EQ(link.uvBox.minX, 0.0);             // the triangle reaches u 0
  EXPECT_EQ(link.uvBox.minY, 0.0);
  EXPECT_TRUE(ResolveMapperLink(&link, s.doc));

  // A reshaped target no longer resolves, and nothing stale is kept.
  target->ResizeObject(2, 7);
  EXPECT_FALSE(ResolveMapperLink(&link, s.doc));
  EXPECT_EQ(link.target, nullptr);
  GeFree(link.uvCorners);
  GeFree(link.ngonEdges);
  GeFree(link.triangleFlags);
}

TEST(MapperLinks, TwinCornersAreItsPointsInGeneratorSpaceAndPatternsMustMatch)
{
  Scene s;
  BaseObject* generator = s.Null("generator");
  generator->SetMg(Moved(10));
  PolygonObject* target = s.Strip("target", generator, false);
  PolygonObject* twin = s.Strip("twin", generator, false);
  twin->SetMg(Moved(13)); // 3 units right of the generator
  Generator g(generator);
  MapperLink link;
  ASSERT_TRUE(SetupMapperLink(&link, generator, g.Help(s.doc), target, twin));
  EXPECT_DOUBLE_EQ(link.uvCorners[1].u[1], 4.0 + 3.0);
  EXPECT_DOUBLE_EQ(link.uvCorners[1].v[2], 1.0);
  EXPECT_DOUBLE_EQ(link.uvArea, 5.0);
  GeFree(link.uvCorners);
  GeFree(link.ngonEdges);
  GeFree(link.triangleFlags);

  twin->GetPolygonW()[2] = CPolygon(3, 2, 6, 0); // a quad where the target has a triangle
  EXPECT_FALSE(SetupMapperLink(&link, generator, g.Help(s.doc), target, twin));
  EXPECT_EQ(link.uvCorners, nullptr);
  EXPECT_EQ(link.polygonCount, 0);
  EXPECT_EQ(link.uvArea, 0.0);
  EXPECT_EQ(link.links.GetLink(MAPPER_TARGET, s.doc), nullptr);
}

TEST(MapperLinks, RebuildCollectsEveryUVMeshAndAFailedOneLeavesNothing)
{
  Scene s;
  BaseObject* generator = s.Null("generator");
  BaseObject* group = s.Null("group", generator);
  s.Strip("one", group, true);
  s.Strip("no uvs", group, false);
  BaseObject* two = s.Strip("two", group, true);
  s.Strip("three", two, true); // below a mesh: still searched
  Generator g(generator);

  ASSERT_TRUE(RebuildMapperLinks(&g.gen, generator, g.Help(s.doc), group, nullptr, FALSE, TRUE, TRUE, FALSE));
  EXPECT_EQ(LinkCount(g.gen), 3);
  EXPECT_DOUBLE_EQ(g.gen.totalUVArea, 3 * 0.625);
  EXPECT_DOUBLE_EQ(g.gen.total3DArea, 3 * 5.0);
  EXPECT_NEAR(g.gen.areaRatio, 200.0 * 200.0 * 0.625 / 5.0, 1e-9);
  // The newest record first: the list holds the meshes in the reverse of the tree's pre-order.
  std::vector<std::string> found, listed;
  std::function<void(BaseObject*)> walk = [&](BaseObject* op) {
    for (; op; op = op->GetNext())
    {
      if (op->GetTag(Tuvw))
        found.insert(found.begin(), op->GetName().Std());
      walk(op->GetDown());
    }
  };
  walk(group->GetDown());
  for (MapperLink* link = g.gen.mappers; link; link = link->next)
    listed.push_back(link->target->GetName().Std());
  EXPECT_EQ(listed, found);

  // Every allocation of the rebuild failing in turn: failure reported, no list, a forced retry, no leak.
  FreeMapperLinks(&g.gen);
  for (VLONG n = 1;; ++n)
  {
    host::memory::Watch watch;
    host::memory::FailNthAllocation(n);
    Bool ok = RebuildMapperLinks(&g.gen, generator, g.Help(s.doc), group, nullptr, FALSE, TRUE, TRUE, FALSE);
    host::memory::ClearFailures();
    if (ok)
    {
      EXPECT_EQ(LinkCount(g.gen), 3) << n;
      FreeMapperLinks(&g.gen);
      EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
      EXPECT_GT(n, 6); // three records, each with corners and flags
      break;
    }
    EXPECT_EQ(g.gen.mappers, nullptr) << n;
    EXPECT_EQ(g.gen.forcedRebuild, 1) << n;
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
    g.gen.forcedRebuild = 0;
  }
}
