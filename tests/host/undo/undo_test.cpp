// Undo groups: snapshots taken before changes, restored exactly by DoUndo, last group first.
#include <gtest/gtest.h>

#include <vector>
#include "api.h"
#include "host_memory.h"
#include "host_undo.h"
#include "host_document.h"

namespace
{
// A single quad with four points, named "mesh", with a null object inserted as its child. Freeing
// the document at the end takes both with it.
struct Scene
{
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* mesh = nullptr;
  BaseObject* child = nullptr;

  Scene()
  {
    mesh = PolygonObject::Alloc(4, 1);
    Vector* p = mesh->GetPointW();
    p[0] = Vector(0, 0, 0);
    p[1] = Vector(1, 0, 0);
    p[2] = Vector(1, 1, 0);
    p[3] = Vector(0, 1, 0);
    mesh->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
    mesh->SetName(String("mesh"));
    doc->InsertObject(mesh, nullptr, nullptr);
    child = BaseObject::Alloc(Onull);
    doc->InsertObject(child, mesh, nullptr);
  }
  ~Scene() { BaseDocument::Free(doc); }

  std::vector<Vector> Points() const
  {
    return std::vector<Vector>(mesh->GetPointR(), mesh->GetPointR() + mesh->GetPointCount());
  }
};

// A default matrix with only its offset set to (x, 0, 0), so matrices can be compared by their x
// offset.
Matrix Moved(Real x)
{
  Matrix m;
  m.off = Vector(x, 0, 0);
  return m;
}
} // namespace

TEST(Undo, AGroupRestoresEveryChangedObjectExactly)
{
  Scene s;
  PolygonObject* other = PolygonObject::Alloc(3, 1);
  other->GetPointW()[2] = Vector(0.1, 0.2, 0.3);
  s.doc->InsertObject(other, nullptr, nullptr);
  std::vector<Vector> before = s.Points();
  Vector otherBefore = other->GetPointR()[2];

  ASSERT_TRUE(s.doc->StartUndo());
  // Two steps in one group, one per object. Each has to be taken before that object changes.
  ASSERT_TRUE(s.doc->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, s.mesh));
  ASSERT_TRUE(s.doc->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, other));
  s.mesh->GetPointW()[1] = Vector(5, 5, 5);
  s.mesh->GetPointS()->Select(2);
  s.mesh->GetDataInstance()->SetReal(1000, 3.5);
  other->GetPointW()[2] = Vector(9, 9, 9);
  ASSERT_TRUE(s.doc->EndUndo());
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc)), 1);
  EXPECT_EQ(host::undo::LastGroupSize(*host::DocumentAccess::GetUndoStack(s.doc)), 2);

  ASSERT_TRUE(s.doc->DoUndo());
  EXPECT_EQ(s.Points(), before);
  EXPECT_EQ(other->GetPointR()[2], otherBefore);
  EXPECT_FALSE(s.mesh->GetPointS()->IsSelected(2));
  // The undo covers the points, the point selection and the data container. The entry added after
  // the snapshot must be gone again, not just reset.
  EXPECT_FALSE(s.mesh->GetDataInstance()->HasEntry(1000));
  // The objects stay where they were in the tree, with their children.
  EXPECT_EQ(s.mesh->GetDown(), s.child);
  EXPECT_EQ(s.doc->SearchObject(String("mesh")), s.mesh);
  // The only group has been undone, so a second DoUndo has nothing left to undo.
  EXPECT_FALSE(s.doc->DoUndo());
}

TEST(Undo, ChangeStepsPutTheChildrensMatricesBack)
{
  Scene s;
  s.child->SetMl(Moved(1));
  s.mesh->SetMl(Moved(0));
  s.doc->StartUndo();
  // A CHANGE step on the mesh also covers its child. The child's matrix comes back even though it
  // was never added itself.
  s.doc->AddUndo(UNDOTYPE_CHANGE, s.mesh);
  // An axis move: the object moves, the child is moved back to stay in place.
  s.mesh->SetMl(Moved(2));
  s.child->SetMl(Moved(-1));
  s.doc->EndUndo();
  ASSERT_TRUE(s.doc->DoUndo());
  EXPECT_EQ(s.mesh->GetMl(), Moved(0));
  EXPECT_EQ(s.child->GetMl(), Moved(1));
}

TEST(Undo, SmallStepsKeepContainerAndMatrixOnly)
{
  Scene s;
  s.mesh->GetDataInstance()->SetLong(5, 1);
  // Added outside any group, this step forms a group of its own. Undoing it restores the container
  // value and the matrix, but not the point moved after the snapshot.
  s.doc->AddUndo(UNDOTYPE_CHANGE_SMALL, s.mesh);
  s.mesh->GetDataInstance()->SetLong(5, 2);
  s.mesh->SetMl(Moved(4));
  s.mesh->GetPointW()[0] = Vector(7, 7, 7);
  ASSERT_TRUE(s.doc->DoUndo());
  EXPECT_EQ(s.mesh->GetDataInstance()->GetLong(5), 1);
  EXPECT_EQ(s.mesh->GetMl(), Matrix());
  EXPECT_EQ(s.mesh->GetPointR()[0], Vector(7, 7, 7));
}

TEST(Undo, StepsOutsideAGroupAreGroupsOfTheirOwnAndUndoLastFirst)
{
  Scene s;
  // Each step outside a group is its own group. The first DoUndo reverts the second move, leaving
  // Moved(1), and the next one reverts the first.
  s.doc->AddUndo(UNDOTYPE_CHANGE_SMALL, s.mesh);
  s.mesh->SetMl(Moved(1));
  s.doc->AddUndo(UNDOTYPE_CHANGE_SMALL, s.mesh);
  s.mesh->SetMl(Moved(2));
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc)), 2);
  ASSERT_TRUE(s.doc->DoUndo());
  EXPECT_EQ(s.mesh->GetMl(), Moved(1));
  ASSERT_TRUE(s.doc->DoUndo());
  EXPECT_EQ(s.mesh->GetMl(), Moved(0));
}

TEST(Undo, NestedStartsFormOneGroupAndEmptyGroupsVanish)
{
  Scene s;
  s.doc->StartUndo();
  s.doc->StartUndo();
  s.doc->AddUndo(UNDOTYPE_CHANGE_SMALL, s.mesh);
  // The inner EndUndo only closes the inner start, so the child's step still joins the same group
  // of two.
  s.doc->EndUndo();
  s.doc->AddUndo(UNDOTYPE_CHANGE_SMALL, s.child);
  s.doc->EndUndo();
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc)), 1);
  EXPECT_EQ(host::undo::LastGroupSize(*host::DocumentAccess::GetUndoStack(s.doc)), 2);
  // A group opened and closed without a step adds nothing to the stack.
  s.doc->StartUndo();
  s.doc->EndUndo();
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc)), 1);
  // No group is open anymore, so EndUndo fails.
  EXPECT_FALSE(s.doc->EndUndo());
}

TEST(Undo, NewObjectsAreRemovedAndUnknownKindsRefused)
{
  Scene s;
  s.doc->StartUndo();
  BaseObject* added = BaseObject::Alloc(Onull);
  added->SetName(String("added"));
  s.doc->InsertObject(added, nullptr, nullptr);
  // Undoing a NEW step takes the inserted object out of the document again.
  ASSERT_TRUE(s.doc->AddUndo(UNDOTYPE_NEW, added));
  // An unknown undo type and a null object are both refused. Neither refusal disturbs the open
  // group.
  EXPECT_FALSE(s.doc->AddUndo(99, s.mesh));
  EXPECT_FALSE(s.doc->AddUndo(UNDOTYPE_CHANGE, nullptr));
  s.doc->EndUndo();
  ASSERT_TRUE(s.doc->DoUndo());
  EXPECT_EQ(s.doc->SearchObject(String("added")), nullptr);
}

TEST(Undo, ASnapshotThatCannotBeMadeIsReportedAndLeaksNothing)
{
  Scene s;
  host::memory::Watch watch;
  s.doc->StartUndo();
  // Lets the n-th allocation fail for n = 1, 2 and upward, until AddUndo finds enough memory or 39
  // attempts have failed. Failures are cleared right after each call, so no later allocation
  // fails.
  for (VLONG n = 1; n < 40; ++n)
  {
    host::memory::FailNthAllocation(n);
    Bool ok = s.doc->AddUndo(UNDOTYPE_CHANGE, s.mesh);
    host::memory::ClearFailures();
    if (ok)
      break;
  }
  s.doc->EndUndo();
  // Whatever step succeeded is undone; nothing of the failed attempts stays behind.
  s.doc->DoUndo();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

// A tool that rewrites a tag and then changes its object (the tag's step first, the object's after) in one group
// gets both back: restoring the object must not cut the tag step off from the tag it names, nor a link to it.
TEST(Undo, AnObjectStepKeepsEarlierTagStepsOfItsGroupAndLinksToItsTags)
{
  Scene s;
  UVWTag* uvw = UVWTag::Alloc(1);
  ASSERT_NE(uvw, nullptr);
  s.mesh->InsertTag(uvw);
  UVWStruct original;
  original.a = Vector(0.25, 0.5, 0);
  uvw->Set(0, original);
  BaseObject* holder = BaseObject::Alloc(Onull);
  s.doc->InsertObject(holder, nullptr, nullptr);
  holder->GetDataInstance()->SetLink(1000, uvw);
  GeMarker tagMarker = uvw->GetMarker();

  ASSERT_TRUE(s.doc->StartUndo());
  ASSERT_TRUE(s.doc->AddUndo(UNDOTYPE_CHANGE, uvw));
  UVWStruct rewritten;
  rewritten.a = Vector(0.75, 0.75, 0);
  uvw->Set(0, rewritten);
  ASSERT_TRUE(s.doc->AddUndo(UNDOTYPE_CHANGE, s.mesh));
  s.mesh->GetPointW()[0] = Vector(0.5, 0.5, 0);
  ASSERT_TRUE(s.doc->EndUndo());

  ASSERT_TRUE(s.doc->DoUndo());
  // The tag is read back from the mesh, and its marker and the link are checked. The check
  // therefore holds whether or not the restored tag is the same pointer as uvw.
  UVWTag* restored = static_cast<UVWTag*>(s.mesh->GetFirstTag());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetSlow(0).a, original.a);
  EXPECT_EQ(s.mesh->GetPointR()[0], Vector(0, 0, 0));
  EXPECT_EQ(restored->GetMarker(), tagMarker);
  EXPECT_EQ(holder->GetDataInstance()->GetLink(1000, s.doc), restored);
}
