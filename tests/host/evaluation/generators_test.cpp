// Generator evaluation through the test plug-in's generators and line modifier: caches kept and rebuilt,
// hierarchy clones, dependence lists and touched inputs, nesting, splines under modifiers, instances.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_evaluation.h"

namespace
{
// Object type ids passed to BaseObject::Alloc and served by the test plug-in that the fixture
// loads: a generator, a generator that takes inputs, and a line modifier.
const LONG kGenerator = 1999010;
const LONG kInput = 1999011;
const LONG kLineShift = 1999012;
// Parameter ids in the objects' containers. kGeneratorFlags and kGeneratorOffset belong to
// kGenerator (hierarchy clone flags, and an offset added to each point of its result), kInputKeep
// to kInput, and kLift to the line modifier. They can share the value 1000 because each is read
// only by its own object type.
const LONG kGeneratorFlags = 1000, kGeneratorOffset = 1001, kInputKeep = 1000, kLift = 1000;

// Only the offset is set, so every placement in these tests is a pure translation and the worked
// numbers simply add.
Matrix At(const Vector& off)
{
  Matrix m;
  m.off = off;
  return m;
}

// Builds a unit square in the XY plane, with points (0,0,0), (1,0,0), (1,1,0) and (0,1,0) and one
// quad polygon. MSG_UPDATE follows the point writes so that the object takes note of the change
// before it is named and placed at the given offset.
PolygonObject* Quad(const char* name, const Vector& at)
{
  PolygonObject* op = PolygonObject::Alloc(4, 1);
  Vector* p = op->GetPointW();
  p[0] = Vector(0, 0, 0), p[1] = Vector(1, 0, 0), p[2] = Vector(1, 1, 0), p[3] = Vector(0, 1, 0);
  op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
  op->Message(MSG_UPDATE);
  op->SetName(String(name));
  op->SetMl(At(at));
  return op;
}

// Interpolation is set to none, so the line objects in these tests hold exactly the control
// points, as the expected point lists show. An empty segment vector gives zero segment entries.
SplineObject* Spline(LONG type, const std::vector<Vector>& points, const std::vector<Segment>& segments)
{
  SplineObject* sp = SplineObject::Alloc((LONG)points.size(), type);
  sp->ResizeObject((LONG)points.size(), (LONG)segments.size());
  for (size_t i = 0; i < points.size(); ++i)
    sp->GetPointW()[i] = points[i];
  for (size_t i = 0; i < segments.size(); ++i)
    sp->GetSegmentW()[i] = segments[i];
  sp->GetDataInstance()->SetLong(SPLINEOBJECT_INTERPOLATION, SPLINEOBJECT_INTERPOLATION_NONE);
  sp->Message(MSG_UPDATE);
  return sp;
}

// One visible result, reduced to what the tests compare.
struct Seen
{
  std::string name;
  LONG type;
  std::vector<Vector> points; // global
};

// Walks every visible result in visiting order, starting at the first top-level object with an
// identity parent matrix, and maps each local point through the result's global matrix mg. The
// static_cast assumes that every result is a point object, which holds for the quads, splines and
// line objects built here.
std::vector<Seen> Results(BaseDocument* doc)
{
  std::vector<Seen> out;
  host::VisitResults(doc->GetFirstObject(), Matrix(), [&](const host::Result& r) {
    const PointObject* po = static_cast<const PointObject*>(r.object);
    Seen s{r.name, r.object->GetType(), {}};
    for (LONG i = 0; i < po->GetPointCount(); ++i)
      s.points.push_back(r.mg * po->GetPointR()[i]);
    out.push_back(s);
  });
  return out;
}

// Keeps only the names, in visiting order. Several tests compare the whole ordered list, so the
// order in which objects are inserted matters.
std::vector<std::string> Names(BaseDocument* doc)
{
  std::vector<std::string> names;
  for (const Seen& s : Results(doc))
    names.push_back(s.name);
  return names;
}

class Generators : public ::testing::Test
{
protected:
  // Loads the plug-in folder once for the whole suite rather than once per test, and reports the
  // loader's error text if the folder cannot be started.
  static void SetUpTestSuite()
  {
    loader = new host::plugins::Loader();
    std::string error;
    ASSERT_TRUE(loader->StartFolder(PLUGHOST_TEST_PLUGIN_DIR, &error)) << error;
  }
  static void TearDownTestSuite()
  {
    loader->End();
    delete loader;
  }
  // Each test gets a fresh document, and TearDown frees it together with the objects still
  // inserted in it.
  void SetUp() override { doc = BaseDocument::Alloc(); }
  void TearDown() override { BaseDocument::Free(doc); }

  // Appends op as the last child of parent, or as the last top-level object when parent is null,
  // after an optional rename. At top level it walks to the end of the list because InsertObject
  // places op after the given predecessor. In an empty document last stays null, so op becomes the
  // first object.
  BaseObject* Add(BaseObject* op, BaseObject* parent = nullptr, const char* name = nullptr)
  {
    if (name)
      op->SetName(String(name));
    BaseObject* last = parent ? parent->GetDownLast() : doc->GetFirstObject();
    while (!parent && last && last->GetNext())
      last = last->GetNext();
    doc->InsertObject(op, parent, last);
    return op;
  }

  static host::plugins::Loader* loader;
  BaseDocument* doc = nullptr;
};
host::plugins::Loader* Generators::loader = nullptr;

TEST_F(Generators, SecondEvaluationReusesTheCacheAndClonesNothing)
{
  BaseObject* gen = Add(BaseObject::Alloc(kGenerator), nullptr, "Gen");
  Add(Quad("A", Vector(5, 0, 0)), gen);
  Add(Quad("B", Vector(0, 5, 0)), gen);
  ASSERT_TRUE(host::Evaluate(doc));
  BaseObject* cache = gen->GetCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetType(), Onull);
  EXPECT_EQ(cache->GetUp(), nullptr);

  // Both counters are taken after the first pass. The second pass must leave them unchanged, which
  // shows that a kept cache is checked without cloning the inputs again.
  VLONG allocations = host::memory::AllocationCount();
  LONG builds = host::CacheBuilds();
  ASSERT_TRUE(host::Evaluate(doc));
  EXPECT_EQ(gen->GetCache(), cache);
  EXPECT_EQ(host::CacheBuilds(), builds);
  EXPECT_EQ(host::memory::AllocationCount(), allocations) << "nothing cloned or allocated";
  // Result names join the generator's name and the input's name with "_", in child order.
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"Gen_A", "Gen_B"}));
}

TEST_F(Generators, EachEditRebuildsOnce)
{
  BaseObject* gen = Add(BaseObject::Alloc(kGenerator), nullptr, "Gen");
  PolygonObject* a = static_cast<PolygonObject*>(Add(Quad("A", Vector()), gen));
  struct Edit
  {
    const char* what;
    std::function<void()> apply;
  };
  // Each edit changes one thing the generator depends on: the child's points, matrix, container,
  // enabled state, the generator's own parameter, or the child list. Each edit must cost exactly
  // one rebuild, and a pass right after it must cost none.
  const std::vector<Edit> edits = {
    {"child point",
     [&] {
       a->GetPointW()[0] = Vector(0, 0, -3);
       a->Message(MSG_UPDATE);
     }},
    {"child matrix", [&] { a->SetMl(At(Vector(0, 2, 0))); }},
    {"child container", [&] { a->GetDataInstance()->SetLong(77, 1); }},
    {"generator parameter", [&] { gen->GetDataInstance()->SetVector(kGeneratorOffset, Vector(0, 0, 9)); }},
    {"new child", [&] { Add(Quad("C", Vector(3, 3, 3)), gen); }},
    {"child disabled", [&] { a->SetDeformMode(FALSE); }},
    {"child enabled again", [&] { a->SetDeformMode(TRUE); }},
    {"child removed",
     [&] {
       // Frees the last child, the quad C added by the "new child" edit, which leaves A as the
       // only input.
       BaseObject* c = gen->GetDownLast();
       BaseObject::Free(c);
     }},
  };
  ASSERT_TRUE(host::Evaluate(doc));
  for (const Edit& e : edits)
  {
    LONG builds = host::CacheBuilds();
    e.apply();
    ASSERT_TRUE(host::Evaluate(doc));
    EXPECT_EQ(host::CacheBuilds(), builds + 1) << e.what;
    ASSERT_TRUE(host::Evaluate(doc));
    EXPECT_EQ(host::CacheBuilds(), builds + 1) << e.what << ": the second pass keeps the cache";
  }
  // The last cache shows the edits: the moved point, the matrix and the generator's offset.
  std::vector<Seen> seen = Results(doc);
  ASSERT_EQ(seen.size(), 1u);
  // Worked: point 0 is (0,0,-3). A's matrix adds (0,2,0) and the generator's offset adds (0,0,9),
  // which gives (0,2,6).
  EXPECT_EQ(seen[0].points[0], Vector(0, 2, 6));
}

TEST_F(Generators, TouchedInputsAreLeftOutAndReappearWithoutTheGenerator)
{
  BaseObject* gen = Add(BaseObject::Alloc(kGenerator), nullptr, "Gen");
  gen->GetDataInstance()->SetVector(kGeneratorOffset, Vector(100, 0, 0));
  BaseObject* a = Add(Quad("A", Vector()), gen);
  Add(Quad("Free", Vector()), nullptr);
  ASSERT_TRUE(host::Evaluate(doc));
  // The consumed input is marked with BIT_CONTROLOBJECT, and its own result no longer appears;
  // only the generator's does.
  EXPECT_TRUE(a->GetBit(BIT_CONTROLOBJECT));
  std::vector<Seen> seen = Results(doc);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "Gen_A");
  // A sits at the origin, so its first point shows only the generator's offset of (100,0,0).
  EXPECT_EQ(seen[0].points[0], Vector(100, 0, 0));
  EXPECT_EQ(seen[1].name, "Free");

  // Kept caches still hide their inputs in later passes; a disabled generator shows them instead.
  ASSERT_TRUE(host::Evaluate(doc));
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"Gen_A", "Free"}));
  gen->SetDeformMode(FALSE);
  ASSERT_TRUE(host::Evaluate(doc));
  // A disabled generator keeps no cache, and its input shows again under its plain name.
  EXPECT_EQ(gen->GetCache(), nullptr);
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"A", "Free"}));
}

TEST_F(Generators, DependenceListsDecideWhatIsHidden)
{
  // Runs one round with the taken input hidden and one with it left visible. Each round frees its
  // own generator at the end, so the rounds do not see each other's objects.
  for (Bool keep : {TRUE, FALSE})
  {
    BaseObject* gen = Add(BaseObject::Alloc(kInput), nullptr, "In");
    gen->GetDataInstance()->SetBool(kInputKeep, keep);
    BaseObject* a = Add(Quad("A", Vector(1, 0, 0)), gen);
    Add(Quad("Other", Vector()), gen); // not taken: always visible
    ASSERT_TRUE(host::Evaluate(doc));
    LONG builds = host::CacheBuilds();
    ASSERT_TRUE(host::Evaluate(doc));
    // With nothing edited, the generator's check against its dependence list finds no change and
    // keeps its cache.
    EXPECT_EQ(host::CacheBuilds(), builds) << "checking form: nothing changed";
    if (keep)
      EXPECT_EQ(Names(doc), (std::vector<std::string>{"In_A", "Other"}));
    else
      EXPECT_EQ(Names(doc), (std::vector<std::string>{"In_A", "A", "Other"}));
    // Moving the taken input counts as a change whether or not that input is hidden.
    a->SetMl(At(Vector(2, 0, 0)));
    ASSERT_TRUE(host::Evaluate(doc));
    EXPECT_EQ(host::CacheBuilds(), builds + 1) << "checking form: the input moved";
    BaseObject::Free(gen);
  }
}

TEST_F(Generators, AGeneratorUnderAGeneratorIsClonedAsItsCache)
{
  BaseObject* outer = Add(BaseObject::Alloc(kGenerator), nullptr, "Outer");
  outer->GetDataInstance()->SetVector(kGeneratorOffset, Vector(10, 0, 0));
  BaseObject* inner = Add(BaseObject::Alloc(kGenerator), outer, "Inner");
  inner->GetDataInstance()->SetVector(kGeneratorOffset, Vector(0, 100, 0));
  inner->SetMl(At(Vector(0, 0, 1000)));
  PolygonObject* a = static_cast<PolygonObject*>(Add(Quad("A", Vector(1, 0, 0)), inner));
  ASSERT_TRUE(host::Evaluate(doc));
  std::vector<Seen> seen = Results(doc);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "Outer_A");
  // outer offset, inner's matrix, inner's offset, A's matrix.
  EXPECT_EQ(seen[0].points[0], Vector(11, 100, 1000));
  // The inner generator is itself a consumed input of the outer one.
  EXPECT_TRUE(inner->GetBit(BIT_CONTROLOBJECT));

  // An edit deep inside rebuilds both generators once; the next pass rebuilds nothing.
  LONG builds = host::CacheBuilds();
  a->GetPointW()[0] = Vector(0, 0, 5);
  a->Message(MSG_UPDATE);
  ASSERT_TRUE(host::Evaluate(doc));
  // One rebuild each: the inner generator because its input changed, and the outer one because its
  // input, the inner generator, changed.
  EXPECT_EQ(host::CacheBuilds(), builds + 2);
  // Worked: the new z of 5 adds to the inner generator's 1000, giving (11,100,1005).
  EXPECT_EQ(Results(doc)[0].points[0], Vector(11, 100, 1005));
  ASSERT_TRUE(host::Evaluate(doc));
  EXPECT_EQ(host::CacheBuilds(), builds + 2);
}

TEST_F(Generators, AModifierUnderASplineGetsTheLineObjectAndItsResultIsShown)
{
  SplineObject* sp = Spline(SPLINETYPE_LINEAR, {Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0)}, {});
  Add(sp, nullptr, "Path");
  BaseObject* shift = Add(BaseObject::Alloc(kLineShift), sp, "Shift");
  ASSERT_TRUE(host::Evaluate(doc));
  // The modifier's output becomes the spline's deform cache, of type Oline, because the modifier
  // is handed the spline's line object rather than the spline itself.
  ASSERT_NE(sp->GetDeformCache(), nullptr);
  EXPECT_EQ(sp->GetDeformCache()->GetType(), Oline);
  std::vector<Seen> seen = Results(doc);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, Oline);
  // Worked: with kLift unset, the modifier raises each point by 10 along y, so (0,0,0) becomes
  // (0,10,0), (10,0,0) becomes (10,10,0), and so on.
  EXPECT_EQ(seen[0].points, (std::vector<Vector>{Vector(0, 10, 0), Vector(10, 10, 0), Vector(10, 20, 0)}));

  // The spline's own edit reaches the modifier through a new line object.
  sp->GetPointW()[0] = Vector(-5, 0, 0);
  sp->Message(MSG_UPDATE);
  shift->GetDataInstance()->SetReal(kLift, 1.0);
  ASSERT_TRUE(host::Evaluate(doc));
  // Worked: the moved first point (-5,0,0) is raised by the new lift of 1, giving (-5,1,0).
  EXPECT_EQ(Results(doc)[0].points[0], Vector(-5, 1, 0));
}

TEST_F(Generators, ASplineUnderAGeneratorArrivesAsItsLineObjectOrAsASpline)
{
  // The same hierarchy is built under each clone flag, and each round frees its generator before
  // the next one.
  for (LONG flags : {HIERARCHYCLONEFLAGS_ASLINE, HIERARCHYCLONEFLAGS_ASSPLINE})
  {
    BaseObject* gen = Add(BaseObject::Alloc(kGenerator), nullptr, "Gen");
    gen->GetDataInstance()->SetLong(kGeneratorFlags, flags);
    SplineObject* sp = Spline(SPLINETYPE_LINEAR, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}, {{3, TRUE}});
    Add(sp, gen, "Path");
    Add(BaseObject::Alloc(kLineShift), sp, "Shift");
    // A spline without a modifier arrives as its line object (ASLINE), placed where the spline stands.
    const Matrix moved(Vector(5, 6, 7), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1));
    SplineObject* bare = Spline(SPLINETYPE_LINEAR, {Vector(0, 0, 0), Vector(2, 0, 0)}, {});
    Add(bare, gen, "Bare");
    bare->SetMl(moved);
    sp->SetMl(moved);
    ASSERT_TRUE(host::Evaluate(doc));
    // The cache root's first child is the clone of Path, and its next sibling is the clone of
    // Bare, following insertion order.
    BaseObject* clone = gen->GetCache()->GetDown();
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetNext(), nullptr);
    EXPECT_EQ(clone->GetType(), flags == HIERARCHYCLONEFLAGS_ASLINE ? Oline : Ospline);
    EXPECT_EQ(clone->GetDown(), nullptr) << "the modifier's work is in the clone; the modifier is not";
    const PointObject* po = static_cast<const PointObject*>(clone);
    // Worked: point 2 (1,1,0) raised by the default lift of 10 gives (1,11,0). The point stays in
    // local space because the spline's matrix travels on the clone.
    EXPECT_EQ(po->GetPointR()[2], Vector(1, 11, 0)) << "the deformed line object";
    for (BaseObject* c = clone; c; c = c->GetNext())
    {
      EXPECT_TRUE(c->GetMl() == moved) << c->GetName().Std();
      // Bare has no modifier, yet it takes the same form as Path under each flag.
      EXPECT_EQ(c->GetType(), flags == HIERARCHYCLONEFLAGS_ASLINE ? Oline : Ospline) << c->GetName().Std();
    }
    BaseObject::Free(gen);
  }
}

TEST_F(Generators, ClosedAndOpenSegmentsAreWrittenAsLines)
{
  TempFolder folder;
  SplineObject* sp =
    Spline(SPLINETYPE_LINEAR, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(5, 0, 0), Vector(6, 0, 0)},
           {{3, TRUE}, {2, FALSE}});
  Add(sp, nullptr, "Two");
  ASSERT_TRUE(host::Evaluate(doc));
  LineObject* line = sp->GetLineCache();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->GetSegmentCount(), 2);
  EXPECT_EQ(line->GetSegmentR()[0].cnt, 3);
  EXPECT_TRUE(line->GetSegmentR()[0].closed);
  EXPECT_EQ(line->GetSegmentR()[1].cnt, 2);
  EXPECT_FALSE(line->GetSegmentR()[1].closed);
  host::Error error;
  // WriteObj places the line at the given matrix, so point (1,1,0) shifted by (0,0,1) is written
  // as "v 1 1 1".
  ASSERT_TRUE(host::scene::WriteObj(line, At(Vector(0, 0, 1)), folder.path + "/two.obj", &error)) << error;
  std::ifstream in(folder.path + "/two.obj");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("v 1 1 1\n"), std::string::npos) << text.str();
  // OBJ indices count from 1. The closed segment repeats its first index at its end, and the open
  // segment does not.
  EXPECT_NE(text.str().find("l 1 2 3 1\nl 4 5\n"), std::string::npos) << text.str();
  // A line object is written with line records only, never with faces.
  EXPECT_EQ(text.str().find("f "), std::string::npos);
}

TEST_F(Generators, AnInstanceShowsItsReferenceAtItsOwnMatrix)
{
  // The references stand away from the origin: an instance puts them at its own matrix, not at theirs and its own.
  BaseObject* gen = Add(BaseObject::Alloc(kGenerator), nullptr, "Gen");
  gen->SetMl(At(Vector(0, 0, 20)));
  Add(Quad("A", Vector(1, 0, 0)), gen);
  // Plain stands at (0,3,0). The instance below must not add that offset.
  BaseObject* quad = Add(Quad("Plain", Vector(0, 3, 0)), nullptr);
  BaseObject* toQuad = Add(BaseObject::Alloc(Oinstance), nullptr, "ToQuad");
  toQuad->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, quad);
  toQuad->SetMl(At(Vector(0, 0, 7)));
  BaseObject* toGen = Add(BaseObject::Alloc(Oinstance), nullptr, "ToGen");
  toGen->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, gen);
  toGen->SetMl(At(Vector(0, 50, 0)));
  BaseObject* toSelf = Add(BaseObject::Alloc(Oinstance), nullptr, "ToSelf");
  // An instance that refers to itself shows nothing, so only four results remain.
  toSelf->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, toSelf);
  ASSERT_TRUE(host::Evaluate(doc));
  std::vector<Seen> seen = Results(doc);
  // The four results are Gen_A, Plain, ToQuad and ToGen_A, in insertion order. ToSelf adds none.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].name, "ToQuad");
  // Worked: quad point 2 (1,1,0) placed at the instance's (0,0,7) gives (1,1,7), not (1,4,7),
  // because Plain's own (0,3,0) is dropped.
  EXPECT_EQ(seen[2].points[2], Vector(1, 1, 7));
  EXPECT_EQ(seen[3].name, "ToGen_A");
  // Worked: A's point 0 at A's own matrix (1,0,0), then at the instance's (0,50,0), gives
  // (1,50,0). The generator's (0,0,20) is left out.
  EXPECT_EQ(seen[3].points[0], Vector(1, 50, 0));
}

TEST_F(Generators, ALoopOfInstancesShowsEachInstanceOnceAlongIt)
{
  // B shows the quad; its two children show B again, and so (through B's children) each other: a branching loop
  // that would multiply its results up to the depth limit. An instance met again inside its own showing shows
  // nothing, like one that refers to itself.
  BaseObject* quad = Add(Quad("P", Vector(0, 0, 0)), nullptr);
  BaseObject* b = Add(BaseObject::Alloc(Oinstance), nullptr, "B");
  b->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, quad);
  for (const char* name : {"C1", "C2"})
    Add(BaseObject::Alloc(Oinstance), b, name)->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, b);
  ASSERT_TRUE(host::Evaluate(doc));
  std::vector<Seen> seen = Results(doc);
  std::vector<std::string> names;
  for (const Seen& s : seen)
    names.push_back(s.name);
  // One result for P and one for B, then two for each child: the child itself and its sibling
  // reached through B. Meeting itself again inside its own showing adds nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"P", "B", "C1", "C1_C2", "C2", "C2_C1"}));
}

TEST_F(Generators, FailedAllocationsLeakNothingAndTheNextPassRecovers)
{
  // Nested generators, a polygon and a Bezier spline (line object): every allocation of the first pass fails once.
  auto build = [](BaseDocument* d) {
    BaseObject* outer = BaseObject::Alloc(kGenerator);
    d->InsertObject(outer, nullptr, nullptr);
    BaseObject* inner = BaseObject::Alloc(kGenerator);
    inner->InsertUnder(outer);
    Quad("A", Vector())->InsertUnder(inner);
    Spline(SPLINETYPE_BEZIER, {Vector(), Vector(1, 0, 0)}, {})->InsertUnderLast(outer);
    return outer;
  };
  BaseDocument* d = BaseDocument::Alloc();
  build(d);
  // A clean pass first counts how many allocations one evaluation makes, so that the loop below
  // can fail each of them in turn.
  VLONG before = host::memory::AllocationCount();
  ASSERT_TRUE(host::Evaluate(d));
  VLONG passAllocations = host::memory::AllocationCount() - before;
  BaseDocument::Free(d);
  // More than five allocations are required, so the loop reaches the nested clones and the line
  // object and not just the first few blocks.
  ASSERT_GT(passAllocations, 5);
  for (VLONG n = 1; n <= passAllocations; ++n)
  {
    // The watch spans the whole round, from allocating the document to freeing it, so every block
    // allocated in between must be released.
    host::memory::Watch watch;
    d = BaseDocument::Alloc();
    BaseObject* outer = build(d);
    // Arms a failure of the nth allocation. The result of that pass is not checked, because the
    // failure may land anywhere.
    host::memory::FailNthAllocation(n);
    host::Evaluate(d);
    // Zero disarms the failure, so the following pass must succeed and build the whole nested
    // cache.
    host::memory::FailNthAllocation(0);
    ASSERT_TRUE(host::Evaluate(d));
    ASSERT_NE(outer->GetCache(), nullptr) << "after failing allocation " << n;
    // The inner generator's clone: its null with the quad, then the spline.
    BaseObject* inner = outer->GetCache()->GetDown();
    ASSERT_NE(inner, nullptr) << "after failing allocation " << n;
    ASSERT_NE(inner->GetDown(), nullptr) << "after failing allocation " << n;
    EXPECT_EQ(inner->GetDown()->GetType(), Opolygon) << "after failing allocation " << n;
    ASSERT_NE(inner->GetNext(), nullptr) << "after failing allocation " << n;
    EXPECT_EQ(inner->GetNext()->GetType(), Ospline) << "after failing allocation " << n;
    BaseDocument::Free(d);
    ASSERT_EQ(watch.LeakedBlocks(), 0) << "failing allocation " << n;
  }
}
} // namespace
