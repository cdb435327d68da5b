// Scene files with materials: nested shaders with their links, texture tags, user data and curves come back as
// they were saved, and every node is validated after reading so derived values are current.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "api.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_registry.h"
#include "host_nodes.h"
#include "read_file.h"

namespace
{
// Plug-in ID under which SetUp registers DerivingShader; the scene text names shaders by this
// number (990301), and the bad-scene cases use it to reach a nested shader list.
const LONG kDerivingShader = 990301;
// Container IDs the shader reads and the test sets: kValue is stored in the file, kDerived is
// never written there and only validation fills it, kInput is a link to the nested shader and
// kCurve holds the spline added before saving.
enum
{
  kValue = 1,
  kDerived = 2, // twice the value, rewritten on validation
  kInput = 3,
  kCurve = 4,
};

// A shader whose only behaviour is recomputing kDerived on MSG_DESCRIPTION_VALIDATE, so a loaded
// value of kDerived shows whether the loader sent that message after filling the container: a
// stored 1.5 must give 3.0.
class DerivingShader : public ShaderData
{
public:
  // Factory handed to RegisterShaderPlugin; the host calls it for each shader of type 990301 it
  // makes, including those created while loading.
  static NodeData* Alloc() { return gNew DerivingShader; }
  Bool Message(GeListNode* node, LONG type, void* data) override
  {
    // Other messages pass straight to the base class, so only validation touches the container.
    if (type == MSG_DESCRIPTION_VALIDATE)
    {
      BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
      // A shader with no stored kValue reads 0.0 and gets a derived 0.0.
      bc->SetReal(kDerived, bc->GetReal(kValue) * 2.0);
    }
    // Forwarding after the update keeps the base class's own handling of every message, validation
    // included.
    return ShaderData::Message(node, type, data);
  }
};

// Each test starts and ends with an empty plug-in registry, so 990301 is known only while a test
// of this fixture runs.
class RenderNodesFileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    // A fatal failure here skips the test body, since without the plug-in every shader of type
    // 990301 in the scene would be refused.
    ASSERT_TRUE(RegisterShaderPlugin(kDerivingShader, String("Deriving"), 0, DerivingShader::Alloc, String(), 0));
  }
  void TearDown() override { host::plugins::Clear(); }
  TempFolder folder;
};
} // namespace

TEST_F(RenderNodesFileTest, MaterialsShadersUserDataAndCurvesRoundTrip)
{
  // Scene IDs tie the nodes together: the material's entry 1003 links to shader 2, declared later
  // inside it; shader 2's entry 3 links to its child shader 3; the sphere's texture tag links 1010
  // to material 1. The Time user data [15, 30] is read at 427 as 15 / 30 = 0.5.
  const char* scene = R"({"format": "plughost-scene", "version": 1,
    "materials": [{"type": "material", "name": "m", "id": 1, "data": [{"id": 1003, "type": "link", "value": 2}],
                   "userdata": [{"name": "Note", "type": "string", "value": "hi"}],
                   "shaders": [{"type": 990301, "id": 2, "name": "top",
                                "data": [{"id": 1, "type": "real", "value": 1.5}, {"id": 3, "type": "link", "value": 3}],
                                "shaders": [{"type": 990301, "id": 3, "name": "sub",
                                             "data": [{"id": 1, "type": "real", "value": 4}]}]}]}],
    "objects": [{"type": "sphere", "name": "ball", "tags": [{"type": "texture", "id": 10,
                 "data": [{"id": 1010, "type": "link", "value": 1}, {"id": 1011, "type": "long", "value": 0}],
                 "userdata": [{"name": "Time", "type": "time", "value": [15, 30]},
                              {"name": "Shift", "type": "real", "value": 0.5},
                              {"name": "Count", "type": "long", "value": 3}]}]},
                {"type": "camera", "name": "cam"}]})";
  std::string path = folder.Write("scene.json", scene);
  // Taken before the inner block, so every allocation and node made inside it, both documents
  // included, must be gone by the checks at the end.
  host::memory::Watch watch;
  LONG nodes = host::nodes::LiveNodeCount();
  {
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    ASSERT_TRUE(host::scene::Load(path, doc, &error)) << error;
    BaseMaterial* mat = doc->GetFirstMaterial();
    ASSERT_NE(mat, nullptr);
    BaseShader* top = mat->GetFirstShader();
    ASSERT_NE(top, nullptr);
    BaseShader* sub = top->GetFirstShader();
    ASSERT_NE(sub, nullptr);
    // The material's entry 1003 from the file is read back as its colour shader link, resolved to
    // the node loaded for scene ID 2.
    EXPECT_EQ(mat->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER, doc, Xbase), top);
    EXPECT_EQ(top->GetDataInstance()->GetLink(kInput, doc, Xbase), sub);
    // Validated after reading: the derived values follow the stored ones.
    EXPECT_EQ(top->GetDataInstance()->GetReal(kDerived), 3.0);
    // The nested shader is validated too: its stored 4 gives 8.
    EXPECT_EQ(sub->GetDataInstance()->GetReal(kDerived), 8.0);
    BaseTag* tag = doc->GetFirstObject()->GetFirstTag();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetDataInstance()->GetLink(TEXTURETAG_MATERIAL, doc, Mbase), mat);
    // The long 0 the file gives entry 1011 is expected to equal the spherical projection.
    EXPECT_EQ(tag->GetDataInstance()->GetLong(TEXTURETAG_PROJECTION), TEXTURETAG_PROJECTION_SPHERICAL);
    EXPECT_EQ(tag->GetDataInstance()->GetReal(TEXTURETAG_LENGTHX), 1.0); // the tag's own default
    GeData value;
    // User data entries are addressed from 1 in file order, so entry 1 is Time, 15 / 30 = 0.5
    // seconds.
    ASSERT_TRUE(tag->GetParameter(DescID(DescLevel(ID_USERDATA), DescLevel(1)), value));
    EXPECT_EQ(value.GetTime().Get(), 0.5);
    EXPECT_EQ(host::nodes::UserDataCount(tag), 3);
    EXPECT_EQ(host::nodes::UserDataCount(mat), 1);
    EXPECT_EQ(doc->GetFirstObject()->GetNext()->GetType(), Ocamera);

    // A curve in a shader's container.
    SplineData curve;
    curve.SetRange(0.0, 100.0, 1.0, 0.0, 100.0, 1.0);
    curve.InsertKnot(0.0, 0.0);
    // The knots differ in interpolation and hold a tangent with 1/3, so a dropped knot field or a
    // rounded real makes IsEqual fail after the round trip.
    curve.GetKnot(curve.InsertKnot(10.0, 100.0, 3))->interpolation = SPLINEKNOT_INTERPOLATION_SMOOTH;
    curve.GetKnot(curve.InsertKnot(90.0, 100.0))->tangentLeft = Vector(-5.0, 1.0 / 3.0, 0.0);
    sub->GetDataInstance()->SetData(kCurve, GeData(CUSTOMDATATYPE_SPLINE, curve));

    std::string saved = folder.path + "/saved.json";
    ASSERT_TRUE(host::scene::Save(doc, saved, &error)) << error;
    BaseDocument* again = BaseDocument::Alloc();
    ASSERT_TRUE(host::scene::Load(saved, again, &error)) << error;
    // The new document's copy of the nested shader, reached by the same path as sub.
    BaseShader* sub2 = again->GetFirstMaterial()->GetFirstShader()->GetFirstShader();
    ASSERT_NE(sub2, nullptr);
    auto* curve2 = static_cast<SplineData*>(sub2->GetDataInstance()->GetCustomDataType(kCurve, CUSTOMDATATYPE_SPLINE));
    ASSERT_NE(curve2, nullptr);
    EXPECT_TRUE(curve2->IsEqual(curve));
    // The link is resolved against the second document, so it must reach that document's nested
    // shader, not the first document's.
    EXPECT_EQ(again->GetFirstMaterial()->GetFirstShader()->GetDataInstance()->GetLink(kInput, again, Xbase), sub2);
    ASSERT_TRUE(host::scene::Save(again, folder.path + "/again.json", &error)) << error;
    // Saving the reloaded document gives byte-identical text, so one load and save changes
    // nothing, the curve and user data included.
    EXPECT_EQ(ReadFile(folder.path + "/again.json"), ReadFile(saved));
    EXPECT_NE(ReadFile(saved).find("\"userdata\""), std::string::npos);
    BaseDocument::Free(again);
    BaseDocument::Free(doc);
  }
  // Both documents are freed inside the block, so any node still alive here was left behind by
  // loading or saving.
  EXPECT_EQ(host::nodes::LiveNodeCount(), nodes);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

// Each case splices one bad section into a valid header; the load must fail, name the place of the
// fault in the message and leave the document without materials.
TEST_F(RenderNodesFileTest, BadMaterialsShadersAndUserDataAreRefusedWithTheirPlace)
{
  struct Case
  {
    const char* sections;
    const char* place;
  };
  // The cases cover a materials section that is not a list, an unknown type by name and by number,
  // bad types in nested shader lists, a link to scene ID 9 that no node has, an unknown key, a
  // user data type and value the reader refuses, and a user data entry without a name, placed at
  // the entry itself.
  const Case cases[] = {
    {R"("materials": {})", "/materials"},
    {R"("materials": [{"type": "stone"}])", "/materials/0/type"},
    {R"("materials": [{"type": 5100}])", "/materials/0/type"},
    {R"("materials": [{"type": "material", "shaders": [{"type": 4242}]}])", "/materials/0/shaders/0/type"},
    {R"("materials": [{"type": "material", "shaders": [{"type": 990301, "shaders": [{"type": "x"}]}]}])",
     "/materials/0/shaders/0/shaders/0/type"},
    {R"("materials": [{"type": "material", "data": [{"id": 1003, "type": "link", "value": 9}]}])",
     "/materials/0/data/0/value"},
    {R"("materials": [{"type": "material", "colour": 1}])", "/materials/0/colour"},
    {R"("objects": [{"type": "null", "userdata": [{"name": "a", "type": "vector", "value": [1, 2, 3]}]}])",
     "/objects/0/userdata/0/type"},
    {R"("objects": [{"type": "null", "userdata": [{"name": "a", "type": "time", "value": 1}]}])",
     "/objects/0/userdata/0/value"},
    {R"("objects": [{"type": "null", "userdata": [{"type": "real", "value": 1}]}])", "/objects/0/userdata/0"},
  };
  host::memory::Watch watch;
  LONG nodes = host::nodes::LiveNodeCount();
  for (const Case& c : cases)
  {
    // The same file is overwritten for each case.
    std::string path =
      folder.Write("bad.json", std::string(R"({"format": "plughost-scene", "version": 1, )") + c.sections + "}");
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    EXPECT_FALSE(host::scene::Load(path, doc, &error)) << c.sections;
    // The place appears in the message text as "at <place>:".
    EXPECT_NE(error.Text().find(std::string("at ") + c.place + ":"), std::string::npos) << error;
    EXPECT_EQ(doc->GetFirstMaterial(), nullptr);
    BaseDocument::Free(doc);
  }
  EXPECT_EQ(host::nodes::LiveNodeCount(), nodes);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
