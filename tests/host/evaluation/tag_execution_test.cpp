// Tags in an evaluation pass: a tag that declines AddToExecution runs at expression priority with its object,
// among object executions by priority, and before the deform caches are built from what it changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "api.h"
#include "host_registry.h"
#include "host_evaluation.h"

namespace
{
// Ids of the plug-ins that the test below registers itself.
const LONG kLiftTag = 1900801;
const LONG kEarlyTag = 1900802;
const LONG kLateObject = 1900803;
const LONG kCopyDeformer = 1900804;

// One execution as recorded: who ran, the priority the host passed in, and the object.
struct Call
{
  std::string who;
  LONG priority;
  BaseObject* op;
};
// Globals, because the plug-in instances are allocated by the host through the callbacks below and
// the test cannot reach them. The test clears the list before its first pass.
std::vector<Call> gCalls;
// The points the deformer received in its latest call.
std::vector<Vector> gDeformedFrom;

// Lifts its object's first point by 1 along y on every execution.
class LiftTag : public TagData
{
public:
  // LiftTag has no AddToExecution override, so the host's default placement applies. The test
  // expects it to run at expression priority together with its object.
  EXECUTIONRESULT Execute(BaseTag*, BaseDocument*, BaseObject* op, BaseThread*, LONG priority, EXECUTIONFLAGS) override
  {
    gCalls.push_back(Call{"lift", priority, op});
    PointObject* points = static_cast<PointObject*>(op);
    points->GetPointW()[0].y += 1.0;
    points->Message(MSG_UPDATE);
    return EXECUTIONRESULT_OK;
  }
};

class EarlyTag : public TagData
{
public:
  Bool AddToExecution(BaseTag* tag, PriorityList* list) override
  {
    // Returning TRUE after adding itself places this tag at initial priority, and the test expects
    // it to run first.
    list->Add(tag, EXECUTIONPRIORITY_INITIAL, 0);
    return TRUE;
  }
  EXECUTIONRESULT Execute(BaseTag*, BaseDocument*, BaseObject* op, BaseThread*, LONG priority, EXECUTIONFLAGS) override
  {
    gCalls.push_back(Call{"early tag", priority, op});
    return EXECUTIONRESULT_OK;
  }
};

class LateObject : public ObjectData
{
public:
  Bool AddToExecution(BaseObject* op, PriorityList* list) override
  {
    // Placed at generator priority, so the test expects it to run after the lift tag.
    list->Add(op, EXECUTIONPRIORITY_GENERATOR, 0);
    return TRUE;
  }
  EXECUTIONRESULT Execute(BaseObject* op, BaseDocument*, BaseThread*, LONG priority, EXECUTIONFLAGS) override
  {
    gCalls.push_back(Call{"late object", priority, op});
    return EXECUTIONRESULT_OK;
  }
};

// Records the points it is given.
class CopyDeformer : public ObjectData
{
public:
  Bool ModifyObject(BaseObject*, BaseDocument*, BaseObject* op, const Matrix&, const Matrix&, Real, LONG,
                    BaseThread*) override
  {
    PointObject* p = static_cast<PointObject*>(op);
    // Copies the points without changing them, so the record shows what the tag left before the
    // deform cache was built.
    gDeformedFrom.assign(p->GetPointR(), p->GetPointR() + p->GetPointCount());
    return TRUE;
  }
};

// Allocation callbacks handed to the registrations, one per plug-in type.
NodeData* AllocLift()
{
  return gNew LiftTag;
}
NodeData* AllocEarlyTag()
{
  return gNew EarlyTag;
}
NodeData* AllocLate()
{
  return gNew LateObject;
}
NodeData* AllocCopy()
{
  return gNew CopyDeformer;
}
} // namespace

TEST(TagExecution, TagsRunByPriorityWithTheirObjectBeforeTheDeformCaches)
{
  ASSERT_TRUE(RegisterTagPlugin(kLiftTag, String("Lift"), 9, &AllocLift, String(""), String(""), 0));
  ASSERT_TRUE(RegisterTagPlugin(kEarlyTag, String("Early"), 9, &AllocEarlyTag, String(""), String(""), 0));
  ASSERT_TRUE(RegisterObjectPlugin(kLateObject, String("Late"), 0, &AllocLate, String(""), String(""), 0));
  ASSERT_TRUE(
    RegisterObjectPlugin(kCopyDeformer, String("Copy"), OBJECT_MODIFIER, &AllocCopy, String(""), String(""), 0));
  // The list is global, so anything recorded before this point is dropped.
  gCalls.clear();
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* late = BaseObject::Alloc(kLateObject);
  doc->InsertObject(late, nullptr, nullptr);
  PolygonObject* mesh = PolygonObject::Alloc(3, 1);
  doc->InsertObject(mesh, nullptr, nullptr);
  doc->InsertObject(BaseObject::Alloc(kCopyDeformer), mesh, nullptr);
  // The mesh's point 0 starts at the origin, as the expected (0,1,0) after one lift shows.
  ASSERT_NE(mesh->MakeTag(kLiftTag), nullptr);
  ASSERT_NE(mesh->MakeTag(kEarlyTag), nullptr);

  ASSERT_TRUE(host::Evaluate(doc));
  // Exactly three calls are expected, because the deformer records into gDeformedFrom instead of
  // gCalls.
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[0].who, "early tag");
  EXPECT_EQ(gCalls[0].priority, EXECUTIONPRIORITY_INITIAL);
  EXPECT_EQ(gCalls[1].who, "lift");
  EXPECT_EQ(gCalls[1].priority, EXECUTIONPRIORITY_EXPRESSION);
  EXPECT_EQ(gCalls[1].op, mesh);
  EXPECT_EQ(gCalls[2].who, "late object");
  EXPECT_EQ(gCalls[2].op, late);
  // The deformer saw the point the tag moved in the same pass.
  ASSERT_EQ(gDeformedFrom.size(), 3u);
  // Worked: the tag raised point 0 from y 0 to y 1 before the deformer read it.
  EXPECT_EQ(gDeformedFrom[0], Vector(0, 1, 0));

  ASSERT_TRUE(host::Evaluate(doc));
  // The second pass lifts the point to y 2, and the deformer runs again on the new points.
  EXPECT_EQ(gDeformedFrom[0], Vector(0, 2, 0)) << "the tag's change made the cache stale";
  BaseDocument::Free(doc);
  host::plugins::Clear();
}
