// Node actions: handle moves within each constraint, and set/button/handle/move/menuprepare actions read from a scene
// file and run on a document, with their errors.
#include <gtest/gtest.h>

#include "actions/node_actions.h"
#include "api.h"
#include "host_actions.h"
#include "temp_folder.h"

using host::actions::Action;

// Linear keeps the part of the move along the direction: from (1, 2, 3) with direction (2, 0, 0),
// target (5, 7, -1) gives (5, 2, 3). A zero direction leaves the target unchanged. Planar removes
// the part along the normal: with normal (1, 1, 0), target (3, 2, 0) is 2/√2 off the plane through
// (1, 2, 3), and removing (1, 1, 0) gives (2, 1, 0).
TEST(NodeActions, HandlesMoveWithinTheirConstraint)
{
  struct Case
  {
    LONG type;
    Vector direction;
    Vector target;
    Vector expected;
  };
  // The handle sits at (1, 2, 3).
  const Case cases[] = {
    {HANDLECONSTRAINTTYPE_LINEAR, Vector(2, 0, 0), Vector(5, 7, -1), Vector(5, 2, 3)},
    {HANDLECONSTRAINTTYPE_LINEAR, Vector(0, 0, 0), Vector(5, 7, -1), Vector(5, 7, -1)},
    {HANDLECONSTRAINTTYPE_PLANAR, Vector(0, 0, 3), Vector(5, 7, -1), Vector(5, 7, 3)},
    {HANDLECONSTRAINTTYPE_PLANAR, Vector(1, 1, 0), Vector(3, 2, 0), Vector(2, 1, 0)},
    {HANDLECONSTRAINTTYPE_FREE, Vector(0, 0, 1), Vector(5, 7, -1), Vector(5, 7, -1)},
  };
  for (const Case& c : cases)
  {
    HandleInfo info;
    info.position = Vector(1, 2, 3);
    info.direction = c.direction;
    info.type = c.type;
    Vector p = host::actions::ConstrainHandle(info, c.target);
    // A tolerance rather than equality, since the directions are normalised.
    EXPECT_NEAR(Len(p - c.expected), 0.0, 1e-12) << c.type;
  }
}

TEST(NodeActions, SetAndMenuPrepareReachTheNamedNode)
{
  TempFolder folder;
  // A move matrix is given as rows off, v1, v2, v3.
  std::string path = folder.Write("scene.json", R"({"actions": [
      {"set": "Box", "data": [{"id": 1000, "type": "real", "value": 2.5}]},
      {"set": "Box", "tag": 5673, "data": [{"id": 7, "type": "long", "value": 3}]},
      {"menuprepare": "Box"},
      {"move": "Box", "matrix": [[4, 5, 6], [0, 1, 0], [-1, 0, 0], [0, 0, 2]]},
      {"handle": "Box", "index": 0, "position": [1, 2, 3]}
    ]})");
  std::vector<Action> actions;
  host::Error error;
  ASSERT_TRUE(host::actions::LoadActions(path, actions, &error)) << error;
  ASSERT_EQ(actions.size(), 5u);
  // The "tag" number is kept as the action's tag type, which is why the second set reaches the
  // polygon selection tag and not the object.
  EXPECT_EQ(actions[1].tagType, 5673);
  EXPECT_EQ(actions[4].position, Vector(1, 2, 3));

  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* box = BaseObject::Alloc(Onull);
  box->SetName(String("Box"));
  doc->InsertObject(box, nullptr, nullptr);
  BaseTag* tag = box->MakeTag(Tpolygonselection);
  ASSERT_NE(tag, nullptr);
  LONG matrixDirty = box->GetDirty(DIRTYFLAGS_MATRIX);
  // Only the first four run here; a null has no handles, so the handle action is run on its own
  // below.
  std::vector<Action> firstFour(actions.begin(), actions.begin() + 4);
  EXPECT_TRUE(host::actions::RunActions(path, firstFour, doc, folder.path, nullptr, &error)) << error;
  EXPECT_EQ(box->GetDataInstance()->GetReal(1000), 2.5);
  EXPECT_EQ(tag->GetDataInstance()->GetLong(7), 3);
  Matrix moved = box->GetMl();
  EXPECT_EQ(moved.off, Vector(4, 5, 6));
  EXPECT_EQ(moved.v2, Vector(-1, 0, 0));
  EXPECT_EQ(moved.v3, Vector(0, 0, 2));
  // The move must also bump the matrix dirty count.
  EXPECT_NE(box->GetDirty(DIRTYFLAGS_MATRIX), matrixDirty);

  // A null has no handles: the failure names the action's place.
  std::vector<Action> last(actions.begin() + 4, actions.end());
  EXPECT_FALSE(host::actions::RunActions(path, last, doc, folder.path, nullptr, &error));
  // Only one action was passed in, yet the place is "/actions/4", its index in the scene file.
  EXPECT_EQ(error.place, "/actions/4");
  EXPECT_NE(error.reason.find("no handle 0"), std::string::npos) << error;
  BaseDocument::Free(doc);
}

TEST(NodeActions, UnknownNamesAndMalformedActionsAreRefused)
{
  TempFolder folder;
  struct Case
  {
    const char* action;
    const char* placeOrReason;
  };
  // Each case is refused by the reader: a set without data, a handle without a position, a
  // menuprepare naming no string, a one-row matrix and a snapshot highlight.
  const Case unreadable[] = {
    {R"({"set": "Box"})", "/actions/0"},
    {R"({"handle": "Box", "index": 0})", "/actions/0"},
    {R"({"menuprepare": 5})", "/actions/0/menuprepare"},
    {R"({"move": "Box", "matrix": [[1, 2, 3]]})", "/actions/0/matrix"},
    {R"({"snapshot": "a.png", "highlight": {"object": "Box"}})", "/actions/0/highlight"},
  };
  for (const Case& c : unreadable)
  {
    std::string path = folder.Write("bad.json", std::string(R"({"actions": [)") + c.action + "]}");
    std::vector<Action> actions;
    host::Error error;
    EXPECT_FALSE(host::actions::LoadActions(path, actions, &error)) << c.action;
    EXPECT_EQ(error.place, c.placeOrReason) << c.action << ": " << error;
  }

  // These load because object names and tag types are checked only when the actions run.
  std::string path = folder.Write("scene.json", R"({"actions": [{"menuprepare": "Nobody"},
                                                                 {"set": "Box", "tag": 5671, "data": []}]})");
  std::vector<Action> actions;
  host::Error error;
  ASSERT_TRUE(host::actions::LoadActions(path, actions, &error)) << error;
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* box = BaseObject::Alloc(Onull);
  box->SetName(String("Box"));
  doc->InsertObject(box, nullptr, nullptr);
  // Run one at a time so that each error message belongs to a single action.
  EXPECT_FALSE(host::actions::RunActions(path, {actions[0]}, doc, folder.path, nullptr, &error));
  EXPECT_NE(error.reason.find("no object is named \"Nobody\""), std::string::npos) << error;
  EXPECT_FALSE(host::actions::RunActions(path, {actions[1]}, doc, folder.path, nullptr, &error));
  EXPECT_NE(error.reason.find("no tag of type 5671"), std::string::npos) << error;
  BaseDocument::Free(doc);
}
