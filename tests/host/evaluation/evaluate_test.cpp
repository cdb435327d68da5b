// One evaluation pass: executions by priority, deformers on deform copies, rebuilt only when dirty.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "api.h"
#include "host_evaluation.h"
#include "host_threads.h"

namespace
{
// Ids under which the two plug-ins below are registered and allocated.
const LONG kShiftDeformer = 1900701;
const LONG kEarlyObject = 1900702;

// Plug-in instances cannot reach the fixture, so they write to globals, which SetUp clears before
// each test.
std::vector<std::string> gLog;

// The arguments of one ModifyObject call, kept so tests can check which object type, matrices and
// thread the host passed.
struct ModifyCall
{
  LONG opType;
  Matrix opMg, modMg;
  BaseThread* thread;
};
std::vector<ModifyCall> gModifies;

// Moves every point of its parent by its container's offset (entry 1) along y.
class ShiftDeformer : public ObjectData
{
public:
  Bool AddToExecution(BaseObject* op, PriorityList* list) override
  {
    // The host calls Execute with the priority value, and the tests expect 4000 in the log for
    // this one.
    list->Add(op, EXECUTIONPRIORITY_GENERATOR, 0);
    return TRUE;
  }
  EXECUTIONRESULT Execute(BaseObject*, BaseDocument*, BaseThread*, LONG priority, EXECUTIONFLAGS) override
  {
    gLog.push_back("deformer " + std::to_string(priority));
    return EXECUTIONRESULT_OK;
  }
  // Only logs, so tests can count passes; it never marks anything dirty.
  void CheckDirty(BaseObject*, BaseDocument*) override { gLog.push_back("checkdirty"); }
  Bool ModifyObject(BaseObject* mod, BaseDocument*, BaseObject* op, const Matrix& op_mg, const Matrix& mod_mg, Real,
                    LONG, BaseThread* thread) override
  {
    gLog.push_back("modify");
    gModifies.push_back(ModifyCall{op->GetType(), op_mg, mod_mg, thread});
    // The host is expected to hand only point objects here: a polygon object, or a spline's line
    // object, in these tests.
    PointObject* p = static_cast<PointObject*>(op);
    Vector* points = p->GetPointW();
    for (LONG i = 0; i < p->GetPointCount(); ++i)
      points[i].y += mod->GetDataInstance()->GetReal(1, 1.0);
    return TRUE;
  }
};

class EarlyObject : public ObjectData
{
public:
  Bool AddToExecution(BaseObject* op, PriorityList* list) override
  {
    // Logged as "early 1000", ahead of the deformers' 4000.
    list->Add(op, EXECUTIONPRIORITY_INITIAL, 0);
    return TRUE;
  }
  EXECUTIONRESULT Execute(BaseObject*, BaseDocument*, BaseThread*, LONG priority, EXECUTIONFLAGS) override
  {
    gLog.push_back("early " + std::to_string(priority));
    return EXECUTIONRESULT_OK;
  }
};

// Allocators passed to RegisterObjectPlugin; each call makes a new plug-in instance.
NodeData* AllocShift()
{
  return gNew ShiftDeformer;
}
NodeData* AllocEarly()
{
  return gNew EarlyObject;
}

Matrix At(const Vector& off)
{
  Matrix m;
  m.off = off;
  return m;
}

class Evaluation : public ::testing::Test
{
protected:
  // Runs once before the suite, so both plug-ins are registered before any test allocates them.
  static void SetUpTestSuite()
  {
    // OBJECT_MODIFIER makes the host treat Shift as a deformer and call its ModifyObject. Early,
    // registered with no flags, only executes.
    ASSERT_TRUE(
      RegisterObjectPlugin(kShiftDeformer, String("Shift"), OBJECT_MODIFIER, &AllocShift, String(""), String(""), 0));
    ASSERT_TRUE(RegisterObjectPlugin(kEarlyObject, String("Early"), 0, &AllocEarly, String(""), String(""), 0));
  }
  void SetUp() override
  {
    gLog.clear();
    gModifies.clear();
    doc = BaseDocument::Alloc();
    // Three points and one polygon; point 1 is (1, 0, 0) and the mesh sits at x = 5.
    mesh = PolygonObject::Alloc(3, 1);
    mesh->GetPointW()[1] = Vector(1, 0, 0);
    mesh->GetPointW()[2] = Vector(0, 0, 1);
    mesh->SetMl(At(Vector(5, 0, 0)));
    doc->InsertObject(mesh, nullptr, nullptr);
    deformer = BaseObject::Alloc(kShiftDeformer);
    ASSERT_NE(deformer, nullptr);
    // As the mesh's child at local (0, 2, 0), the deformer's global position is (5, 2, 0).
    deformer->SetMl(At(Vector(0, 2, 0)));
    doc->InsertObject(deformer, mesh, nullptr);
  }
  // Freeing the document frees the mesh, the deformer and anything a test inserted.
  void TearDown() override { BaseDocument::Free(doc); }

  LONG Count(const std::string& entry) const
  {
    LONG n = 0;
    for (const std::string& e : gLog)
      n += e == entry;
    return n;
  }

  BaseDocument* doc = nullptr;
  PolygonObject* mesh = nullptr;
  BaseObject* deformer = nullptr;
};
} // namespace

TEST_F(Evaluation, DeformersChangeACopyOfTheirParentWithBothGlobalMatrices)
{
  BaseThread thread;
  ASSERT_TRUE(host::Evaluate(doc, &thread));
  // The deformed points live in a separate deform cache, and the mesh's own points must stay as
  // they were.
  PointObject* cache = static_cast<PointObject*>(mesh->GetDeformCache());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetPointR()[1], Vector(1, 1, 0));
  EXPECT_EQ(mesh->GetPointR()[1], Vector(1, 0, 0));
  ASSERT_EQ(gModifies.size(), 1u);
  EXPECT_EQ(gModifies[0].opType, Opolygon);
  EXPECT_EQ(gModifies[0].opMg, At(Vector(5, 0, 0)));
  // The deformer's global matrix combines the mesh's (5, 0, 0) with its own local (0, 2, 0).
  EXPECT_EQ(gModifies[0].modMg, At(Vector(5, 2, 0)));
  EXPECT_EQ(gModifies[0].thread, &thread);
  // CheckDirty comes before ModifyObject.
  EXPECT_LT(std::find(gLog.begin(), gLog.end(), "checkdirty"), std::find(gLog.begin(), gLog.end(), "modify"));
}

TEST_F(Evaluation, CopiesAreRebuiltOnlyWhenSomethingChanged)
{
  ASSERT_TRUE(host::Evaluate(doc));
  LONG builds = host::DeformCacheBuilds();
  ASSERT_TRUE(host::Evaluate(doc));
  // A second pass with nothing changed reuses the copy, though CheckDirty still runs once per
  // pass.
  EXPECT_EQ(host::DeformCacheBuilds(), builds);
  EXPECT_EQ(Count("checkdirty"), 2);

  struct Change
  {
    const char* what;
    void (*apply)(PolygonObject*, BaseObject*);
  };
  // Each change on its own must cause exactly one rebuild of the copy.
  const Change changes[] = {
    {"deformer data", [](PolygonObject*, BaseObject* d) { d->GetDataInstance()->SetReal(1, 3.0); }},
    {"deformer moved", [](PolygonObject*, BaseObject* d) { d->SetMl(At(Vector(0, 4, 0))); }},
    {"points",
     [](PolygonObject* m, BaseObject*) {
       m->GetPointW()[0] = Vector(0, 0, -1);
       // The points are written directly, so MSG_UPDATE is what tells the host they changed.
       m->Message(MSG_UPDATE);
     }},
    {"object moved", [](PolygonObject* m, BaseObject*) { m->SetMl(At(Vector(6, 0, 0))); }},
    {"marked dirty", [](PolygonObject*, BaseObject* d) { d->SetDirty(DIRTYFLAGS_DATA); }},
  };
  for (const Change& c : changes)
  {
    builds = host::DeformCacheBuilds();
    c.apply(mesh, deformer);
    ASSERT_TRUE(host::Evaluate(doc));
    EXPECT_EQ(host::DeformCacheBuilds(), builds + 1) << c.what;
  }
  PointObject* cache = static_cast<PointObject*>(mesh->GetDeformCache());
  // Point 0 was set to (0, 0, -1) and the last offset set was 3.0, so the copy holds (0, 3, -1).
  // Moving the deformer does not change the shift, which reads only its data.
  EXPECT_EQ(cache->GetPointR()[0], Vector(0, 3, -1));
}

TEST_F(Evaluation, DisabledDeformersDoNothingAndTheCopyGoes)
{
  ASSERT_TRUE(host::Evaluate(doc));
  ASSERT_NE(mesh->GetDeformCache(), nullptr);
  // Switching the deformer off must drop the copy and stop ModifyObject, while its Execute still
  // runs.
  deformer->SetDeformMode(FALSE);
  gLog.clear();
  ASSERT_TRUE(host::Evaluate(doc));
  EXPECT_EQ(mesh->GetDeformCache(), nullptr);
  EXPECT_EQ(Count("modify"), 0);
  EXPECT_EQ(Count("deformer 4000"), 1) << "disabled objects are still asked for executions";
}

TEST_F(Evaluation, ExecutionsRunByPriorityAndSplinesAreHandedToo)
{
  BaseObject* early = BaseObject::Alloc(kEarlyObject);
  doc->InsertObject(early, nullptr, nullptr); // first in the tree, so tree order alone would not sort it
  BaseObject* spline = BaseObject::Alloc(Ospline);
  doc->InsertObject(spline, nullptr, nullptr);
  BaseObject* second = BaseObject::Alloc(kShiftDeformer);
  doc->InsertObject(second, spline, nullptr);
  // Placing early after mesh leaves the top level as spline, mesh, early, so early logging first
  // follows from its priority 1000 being below 4000.
  doc->InsertObject(early, nullptr, mesh);
  ASSERT_TRUE(host::Evaluate(doc));
  ASSERT_GE(gLog.size(), 3u);
  EXPECT_EQ(gLog[0], "early 1000");
  EXPECT_EQ(gLog[1], "deformer 4000");
  EXPECT_EQ(gLog[2], "deformer 4000");
  ASSERT_EQ(gModifies.size(), 2u);
  // The spline is first in the tree, so its deformer modifies first, and it is handed the line
  // object made from the spline.
  EXPECT_EQ(gModifies[0].opType, Oline) << "a spline's modifiers receive its line object";
  EXPECT_EQ(gModifies[1].opType, Opolygon);
}

TEST_F(Evaluation, ABreakStopsThePassAndClearsControlBitsFirst)
{
  mesh->SetBit(BIT_CONTROLOBJECT);
  BaseThread thread;
  // The thread is made to report a break at its first check, which the pass is expected to reach
  // before any CheckDirty or Execute.
  host::ThreadAccess::BreakAtTest(thread, 1);
  EXPECT_FALSE(host::Evaluate(doc, &thread));
  EXPECT_FALSE(mesh->GetBit(BIT_CONTROLOBJECT));
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(mesh->GetDeformCache(), nullptr);
  // Without a document the pass fails at once.
  EXPECT_FALSE(host::Evaluate(nullptr));
}

TEST_F(Evaluation, ProgressCountsExecutionsAndDocumentObjectsOnce)
{
  // Document: mesh with the deformer under it, and a second mesh; executions: the deformer's.
  BaseObject* second = PolygonObject::Alloc(0, 0);
  doc->InsertObject(second, nullptr, mesh);
  std::vector<std::pair<LONG, LONG>> steps;
  // Called with the steps done and the total after each step; it also checks what has run when
  // steps 1 and 3 are reported.
  auto record = [&](LONG done, LONG total) {
    steps.push_back({done, total});
    if (done == 1)
    {
      EXPECT_EQ(Count("deformer 4000"), 1) << "the execution is the first step";
    }
    if (done == 3)
    {
      EXPECT_EQ(Count("modify"), 1) << "the mesh counts once its deformer has run";
    }
  };
  ASSERT_TRUE(host::Evaluate(doc, nullptr, record));
  // One execution and three document objects give a total of 4, each reported once.
  const std::vector<std::pair<LONG, LONG>> expected = {{1, 4}, {2, 4}, {3, 4}, {4, 4}};
  EXPECT_EQ(steps, expected);

  // The deformer changed, so the next pass deforms again and is stopped at the deformer.
  deformer->GetDataInstance()->SetReal(1, 3.0);
  gLog.clear();
  BaseThread thread;
  // The break comes at the second check, after the pass has started, so the pass returns false
  // before reporting 4 of 4.
  host::ThreadAccess::BreakAtTest(thread, 2);
  steps.clear();
  EXPECT_FALSE(host::Evaluate(doc, &thread, record));
  EXPECT_LT(steps.size(), 4u) << "a stopped pass never reports itself done";
}
