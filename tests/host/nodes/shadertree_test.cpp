// Shader trees and user data on nodes: shaders belong to their owner and go with it, a clone's links reach its own
// copied shaders, an AliasTrans remaps links across copies, and user data shows in the description and parameters.
#include <gtest/gtest.h>

#include "api.h"
#include "host_memory.h"
#include "host_registry.h"
#include "host_nodes.h"

namespace
{
const LONG kLinkShader = 990201;
const LONG kInput = 1003;

class LinkShader : public ShaderData
{
public:
  static NodeData* Alloc() { return gNew LinkShader; }
};

class ShaderTreeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    ASSERT_TRUE(RegisterShaderPlugin(kLinkShader, String("Link"), 0, LinkShader::Alloc, String(), 0));
  }
  void TearDown() override { host::plugins::Clear(); }

  // A material whose colour shader links a sub-shader that it owns.
  BaseMaterial* Chain(BaseShader*& top, BaseShader*& sub)
  {
    BaseMaterial* mat = BaseMaterial::Alloc(Mmaterial);
    top = BaseShader::Alloc(kLinkShader);
    sub = BaseShader::Alloc(kLinkShader);
    mat->InsertShader(top);
    top->InsertShader(sub);
    top->GetDataInstance()->SetLink(kInput, sub);
    mat->GetDataInstance()->SetLink(MATERIAL_COLOR_SHADER, top);
    return mat;
  }
};
} // namespace

TEST_F(ShaderTreeTest, ShadersBelongToTheirOwnerAndItsDocument)
{
  host::memory::Watch watch;
  LONG nodes = host::nodes::LiveNodeCount();
  {
    BaseDocument* doc = BaseDocument::Alloc();
    BaseShader *top, *sub;
    BaseMaterial* mat = Chain(top, sub);
    doc->InsertMaterial(mat);
    EXPECT_EQ(doc->GetFirstMaterial(), mat);
    EXPECT_EQ(mat->GetFirstShader(), top);
    EXPECT_EQ(top->GetFirstShader(), sub);
    EXPECT_EQ(sub->GetDocument(), doc);
    EXPECT_EQ(top->GetDataInstance()->GetLink(kInput, doc, Xbase), sub);
    // A shader cannot come to own the node that owns it.
    sub->InsertShader(top);
    EXPECT_EQ(mat->GetFirstShader(), top);
    sub->InsertShader(sub);
    EXPECT_EQ(sub->GetFirstShader(), nullptr);
    BaseMaterial* second = BaseMaterial::Alloc(Mmaterial);
    second->SetName(String("second"));
    doc->InsertMaterial(second, mat);
    EXPECT_EQ(mat->GetNext(), second);
    EXPECT_EQ(doc->SearchMaterial(String("second")), second);
    EXPECT_EQ(BaseMaterial::Alloc(Mbase), nullptr);
    BaseDocument::Free(doc); // frees the materials with their shader trees
  }
  EXPECT_EQ(host::nodes::LiveNodeCount(), nodes);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST_F(ShaderTreeTest, AClonesLinksReachItsOwnCopiedShaders)
{
  BaseShader *top, *sub;
  BaseMaterial* mat = Chain(top, sub);
  // The shader alone, as the time shift shader clones its input.
  BaseShader* clone = static_cast<BaseShader*>(top->GetClone());
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone->GetFirstShader(), nullptr);
  EXPECT_NE(clone->GetFirstShader(), sub);
  EXPECT_EQ(clone->GetDataInstance()->GetLink(kInput, nullptr), clone->GetFirstShader());
  EXPECT_EQ(top->GetDataInstance()->GetLink(kInput, nullptr), sub); // the original is untouched
  // The whole material: its channel link reaches the copied top shader, whose link reaches the copied sub-shader.
  BaseMaterial* matClone = static_cast<BaseMaterial*>(mat->GetClone());
  BaseShader* top2 = matClone->GetFirstShader();
  ASSERT_NE(top2, nullptr);
  EXPECT_NE(top2, top);
  EXPECT_EQ(matClone->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER, nullptr), top2);
  EXPECT_EQ(top2->GetDataInstance()->GetLink(kInput, nullptr), top2->GetFirstShader());
  // A link to a shader outside the copy stays as it is.
  BaseShader* outside = BaseShader::Alloc(kLinkShader);
  sub->GetDataInstance()->SetLink(kInput, outside);
  BaseShader* subClone = static_cast<BaseShader*>(sub->GetClone());
  EXPECT_EQ(subClone->GetDataInstance()->GetLink(kInput, nullptr), outside);
  BaseShader::Free(subClone);
  BaseShader::Free(outside);
  BaseShader::Free(clone);
  BaseMaterial::Free(matClone);
  BaseMaterial::Free(mat);
}

TEST_F(ShaderTreeTest, AnAliasTransRemapsLinksBetweenCopiesOfAnyKind)
{
  BaseShader *top, *sub;
  BaseMaterial* mat = Chain(top, sub);
  BaseObject* op = BaseObject::Alloc(Osphere);
  BaseTag* tag = op->MakeTag(Ttexture);
  tag->GetDataInstance()->SetLink(TEXTURETAG_MATERIAL, op); // a link to a node that is not a shader
  AliasTrans* trans = AliasTrans::Alloc();
  ASSERT_TRUE(trans->Init(nullptr));
  BaseObject* opClone = static_cast<BaseObject*>(op->GetClone(COPYFLAGS_0, trans));
  BaseMaterial* matClone = static_cast<BaseMaterial*>(mat->GetClone(COPYFLAGS_0, trans));
  // Not yet translated: the copies still name the originals.
  EXPECT_EQ(opClone->GetFirstTag()->GetDataInstance()->GetLink(TEXTURETAG_MATERIAL, nullptr), op);
  trans->Translate(TRUE);
  EXPECT_EQ(opClone->GetFirstTag()->GetDataInstance()->GetLink(TEXTURETAG_MATERIAL, nullptr), opClone);
  EXPECT_EQ(matClone->GetFirstShader()->GetDataInstance()->GetLink(kInput, nullptr),
            matClone->GetFirstShader()->GetFirstShader());
  AliasTrans::Free(trans);
  // Without an AliasTrans only links to shaders are remapped.
  BaseObject* plain = static_cast<BaseObject*>(op->GetClone());
  EXPECT_EQ(plain->GetFirstTag()->GetDataInstance()->GetLink(TEXTURETAG_MATERIAL, nullptr), op);
  BaseObject::Free(plain);
  BaseObject::Free(opClone);
  BaseObject::Free(op);
  BaseMaterial::Free(matClone);
  BaseMaterial::Free(mat);
}

TEST_F(ShaderTreeTest, UserDataShowsInTheDescriptionAndParameters)
{
  BaseTag* tag = BaseTag::Alloc(Ttexture);
  EXPECT_EQ(host::nodes::AddUserData(tag, String("Time"), GeData(BaseTime(15.0, 30.0))), 1);
  EXPECT_EQ(host::nodes::AddUserData(tag, String("Gain"), GeData(0.25)), 2);
  EXPECT_EQ(host::nodes::AddUserData(tag, String("Count"), GeData((LONG)4)), 3);
  EXPECT_EQ(host::nodes::AddUserData(tag, String("Label"), GeData(String("x"))), 4);
  EXPECT_EQ(host::nodes::AddUserData(tag, String("Where"), GeData(Vector(1.0))), 0); // not a user-data type
  EXPECT_EQ(host::nodes::UserDataCount(tag), 4);

  // Browsed as the time shift shader does: entries whose first level is ID_USERDATA, with names and values.
  Description* description = Description::Alloc();
  ASSERT_TRUE(tag->GetDescription(description, DESCFLAGS_DESC_0));
  void* handle = description->BrowseInit();
  const BaseContainer* bc = nullptr;
  DescID id, group;
  std::vector<std::string> seen;
  while (description->GetNext(handle, &bc, id, group))
  {
    if (id[0].id != ID_USERDATA || id.GetDepth() < 2)
      continue;
    GeData value;
    ASSERT_TRUE(tag->GetParameter(id, value));
    EXPECT_EQ(value.GetType(), id[1].dtype);
    seen.push_back(bc->GetString(DESC_NAME).Std() + ":" + std::to_string(value.GetType()));
  }
  description->BrowseFree(handle);
  Description::Free(description);
  EXPECT_EQ(seen, (std::vector<std::string>{"Time:22", "Gain:19", "Count:15", "Label:130"}));

  GeData value;
  ASSERT_TRUE(tag->GetParameter(DescID(DescLevel(ID_USERDATA), DescLevel(1)), value));
  EXPECT_EQ(value.GetTime().Get(), 0.5);
  // Setting keeps the element's type.
  ASSERT_TRUE(tag->SetParameter(DescID(DescLevel(ID_USERDATA), DescLevel(2)), GeData((LONG)3)));
  ASSERT_TRUE(tag->GetParameter(DescID(DescLevel(ID_USERDATA), DescLevel(2)), value));
  EXPECT_EQ(value.GetType(), DA_REAL);
  EXPECT_EQ(value.GetReal(), 3.0);
  EXPECT_FALSE(tag->SetParameter(DescID(DescLevel(ID_USERDATA), DescLevel(4)), GeData(1.0)));
  EXPECT_FALSE(tag->GetParameter(DescID(DescLevel(ID_USERDATA), DescLevel(9)), value));
  // User data goes with a copy.
  BaseTag* copy = static_cast<BaseTag*>(tag->GetClone());
  EXPECT_EQ(host::nodes::UserDataCount(copy), 4);
  BaseTag::Free(copy);
  BaseTag::Free(tag);
}
