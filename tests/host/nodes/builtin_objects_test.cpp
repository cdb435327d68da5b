// Built-in object types with host ObjectData: allocated, evaluated and named in scene files like plug-in types.
#include <gtest/gtest.h>

#include "api.h"
#include "host_builtins.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_evaluation.h"
#include "host_nodes.h"

namespace
{
// Type id of the generator and container id of its size value.
const LONG kTriangle = 1900801;
const LONG kTriangleSize = 1000;

// A generator without input: one triangle of the size in its container.
class TriangleData : public ObjectData
{
public:
  static NodeData* Alloc() { return gNew TriangleData(); }
  Bool Init(GeListNode* node) override
  {
    static_cast<BaseObject*>(node)->GetDataInstance()->SetReal(kTriangleSize, 2.0);
    return TRUE;
  }
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override
  {
    if (!op->CheckCache(hh))
      return op->GetCache(hh);
    Real s = op->GetDataInstance()->GetReal(kTriangleSize);
    PolygonObject* tri = PolygonObject::Alloc(3, 1);
    if (!tri)
      return nullptr;
    // Points 1 and 2 lie at distance s along x and y.
    tri->GetPointW()[1] = Vector(s, 0, 0);
    tri->GetPointW()[2] = Vector(0, s, 0);
    tri->GetPolygonW()[0] = CPolygon(0, 1, 2);
    tri->Message(MSG_UPDATE);
    return tri;
  }
};

// Registers during static initialisation. The test then checks the stored result.
const bool kRegistered =
  host::nodes::RegisterBuiltinObject(kTriangle, "triangle", OBJECT_GENERATOR, TriangleData::Alloc);
} // namespace

TEST(BuiltinObjects, AreAllocatedEvaluatedAndReadFromScenesLikePluginObjects)
{
  ASSERT_TRUE(kRegistered);
  // A type id or a name that is already registered is refused, even when the other one is new.
  EXPECT_FALSE(host::nodes::RegisterBuiltinObject(kTriangle, "other", 0, TriangleData::Alloc)) << "type taken";
  EXPECT_FALSE(host::nodes::RegisterBuiltinObject(1900802, "triangle", 0, TriangleData::Alloc)) << "name taken";

  TempFolder folder;
  // Data id 1000 is kTriangleSize, so the loaded size is 3 and cache point 1 becomes (3, 0, 0).
  std::string scene = folder.Write("tri.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "triangle", "name": "T", "data": [{"id": 1000, "type": "real", "value": 3.0}]}]})");
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  ASSERT_TRUE(host::scene::Load(scene, doc, &error)) << error;
  BaseObject* op = doc->GetFirstObject();
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetType(), kTriangle);
  EXPECT_NE(op->GetNodeData(), nullptr);
  EXPECT_EQ(op->GetInfo(), OBJECT_GENERATOR);
  EXPECT_TRUE(op->IsInstanceOf(Obase));

  ASSERT_TRUE(host::Evaluate(doc));
  ASSERT_NE(op->GetCache(), nullptr);
  EXPECT_EQ(static_cast<PolygonObject*>(op->GetCache())->GetPointR()[1], Vector(3, 0, 0));
  BaseObject* first = op->GetCache();
  ASSERT_TRUE(host::Evaluate(doc));
  EXPECT_EQ(op->GetCache(), first) << "kept while nothing changed";
  // Changing the size must rebuild the cache: point 2 moves to (0, 4, 0).
  op->GetDataInstance()->SetReal(kTriangleSize, 4.0);
  ASSERT_TRUE(host::Evaluate(doc));
  EXPECT_EQ(static_cast<PolygonObject*>(op->GetCache())->GetPointR()[2], Vector(0, 4, 0));

  ASSERT_TRUE(host::scene::Save(doc, folder.path + "/out.json", &error)) << error;
  BaseDocument* again = BaseDocument::Alloc();
  ASSERT_TRUE(host::scene::Load(folder.path + "/out.json", again, &error)) << error;
  // The saved file names the type "triangle", and loading it resolves back to kTriangle.
  EXPECT_EQ(again->GetFirstObject()->GetType(), kTriangle);
  BaseDocument::Free(again);
  BaseDocument::Free(doc);
}
