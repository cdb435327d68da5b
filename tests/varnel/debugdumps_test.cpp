// Debug dumps: name tables, value texts and the lines that containers, descriptions, objects, node trees,
// bitmaps and tags print on the debug output.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api.h"
#include "api_output.h"
#include "host_builtins.h"
#include "debugdump.h"
#include "temp_folder.h"
#include "host_output.h"
#include "host_evaluation.h"
#include "host_nodes.h"

using host::output::Capture;
using host::output::Channel;
using Lines = std::vector<std::string>;

namespace
{
// Packs four characters into a LONG, the first in the highest byte. Each goes through UCHAR first,
// so a char with its top bit set is not sign-extended into the higher bytes.
LONG FourChars(char a, char b, char c, char d)
{
  return (LONG)(((ULONG)(UCHAR)a << 24) | ((ULONG)(UCHAR)b << 16) | ((ULONG)(UCHAR)c << 8) | (ULONG)(UCHAR)d);
}

// Formats a pointer with the same PointerToString the dumps use, so expected lines match whatever
// form it prints.
std::string Address(const void* p)
{
  return PointerToString(p).Std();
}
} // namespace

TEST(DebugDumps, NameTables)
{
  const struct
  {
    LONG number;
    const char* message;
    const char* type;
  } cases[] = {
    {1, "MSG_POINTS_CHANGED", "Unknown"},
    {3, "Unknown Message Id", "Unknown"},
    {8, "Unknown Message Id", "Unknown"},
    {12, "Unknown Message Id", "Unknown"},
    {15, "MSG_TRANSFERGOALS", "DA_LONG"},
    {24, "MSG_DESCRIPTION_REMOVE_ENTRY", "Unknown"},
    {0, "Unknown Message Id", "DA_NIL"},
    {-1, "Unknown Message Id", "Unknown"},
    {132, "Unknown Message Id", "DA_CONTAINER"},
    {1000000, "Unknown Message Id", "DA_CUSTOMDATATYPE"},
    {0x40000004, "MSG_MULTI_MARKMATERIALS", "Unknown"},
    {475000000, "MSG_UPDATE_NGONS", "Unknown"},
  };
  // Each number goes through both tables; a number a table does not know yields Unknown Message Id
  // or Unknown, as -1 does in both.
  for (const auto& c : cases)
  {
    EXPECT_STREQ(MessageIdName(c.number), c.message) << c.number;
    EXPECT_STREQ(DataTypeName(c.number), c.type) << c.number;
  }
}

TEST(DebugDumps, ValueTexts)
{
  // Reals print with six decimals, and a Filename prints as DA_STRING. A Matrix and an empty
  // GeData print only their type name.
  EXPECT_EQ(GeDataToString(GeData(LONG(-7))).Std(), "(DA_LONG,-7)");
  EXPECT_EQ(GeDataToString(GeData(Real(0.5))).Std(), "(DA_REAL,0.500000)");
  EXPECT_EQ(GeDataToString(GeData(Vector(1, 2, 3))).Std(), "(DA_VECTOR,1.000000,2.000000,3.000000)");
  EXPECT_EQ(GeDataToString(GeData(String("abc"))).Std(), "(DA_STRING,abc)");
  EXPECT_EQ(GeDataToString(GeData(Filename("/a/b.txt"))).Std(), "(DA_STRING,/a/b.txt)");
  EXPECT_EQ(GeDataToString(GeData(Matrix())).Std(), "(DA_MATRIX)");
  EXPECT_EQ(GeDataToString(GeData()).Std(), "(DA_NIL)");
  // Strings are cut to their 256-byte buffer.
  EXPECT_EQ(GeDataToString(GeData(String(std::string(300, 'x')))).Std(), "(DA_STRING," + std::string(255, 'x') + ")");
}

namespace
{
// Container 42 with a LONG, a Real under a negative ID, a nested container 7 and a Vector. The IDs
// are built from characters so the dump's character column can be checked.
BaseContainer NestedContainer()
{
  BaseContainer bc(42);
  bc.SetLong(FourChars('A', 'B', 'C', 'D'), 5);
  bc.SetReal(-3, 1.25); // a negative ID does not end the listing
  BaseContainer inner(7);
  inner.SetString(FourChars(0, 'x', 'y', 0), String("in"));
  bc.SetContainer(9, inner);
  bc.SetVector(FourChars('v', 0, 'q', 'q'), Vector(1, 0, -1));
  return bc;
}
} // namespace

TEST(DebugDumps, ContainersWithAndWithoutRecursion)
{
  BaseContainer bc = NestedContainer();
  const std::string abcd = std::to_string(FourChars('A', 'B', 'C', 'D'));
  const std::string vqq = std::to_string(FourChars('v', 0, 'q', 'q'));
  // The header line has no trailing newline, while each entry carries one. The parentheses after
  // each ID show its bytes as text, stopping at the first zero byte, so 9 shows nothing and the
  // v,0,q,q code shows only v. Without recursion a nested container prints only its DA_CONTAINER
  // line.
  Lines flat = {"container scan ID: 42", "ID " + abcd + "(ABCD) ->DA_LONG (5)\n",
                "ID -3(\xff\xff\xff\xfd) ->DA_REAL (1.250000)\n", "ID 9() -> DA_CONTAINER\n",
                "ID " + vqq + "(v) ->DA_VECTOR (1.000000|0.000000|-1.000000)\n"};
  {
    Capture debug(Channel::Debug);
    PrintContainer(&bc, FALSE);
    EXPECT_EQ(debug.Lines(), flat);
  }
  Lines deep = flat;
  // With recursion, the inner container's entry follows its DA_CONTAINER line, indented two
  // spaces.
  deep.insert(deep.begin() + 4, "  ID " + std::to_string(FourChars(0, 'x', 'y', 0)) + "() ->DA_STRING (in)\n");
  {
    Capture debug(Channel::Debug);
    PrintContainer(&bc, TRUE);
    EXPECT_EQ(debug.Lines(), deep);
  }
  {
    Capture debug(Channel::Debug);
    // A single value printed under ID 1, in the same entry format.
    PrintContainerValue(GeData(LONG(3)), 1);
    EXPECT_EQ(debug.Lines(), Lines{"ID 1() ->DA_LONG (3)\n"});
  }

  TempFolder folder;
  std::string path = folder.path + "/container.txt";
  ASSERT_TRUE(WriteContainerToFile(&bc, TRUE, String(path)));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string expected;
  // The file holds the recursive dump, with a newline added to the lines that lack one.
  for (const std::string& line : deep)
    expected += line.back() == '\n' ? line : line + "\n";
  EXPECT_EQ(text.str(), expected);
  // A folder that does not exist makes the write report false.
  EXPECT_FALSE(WriteContainerToFile(&bc, TRUE, String(folder.path + "/missing/container.txt")));
}

TEST(DebugDumps, DescriptionEntriesWithTheirContainersByLevel)
{
  Description* description = Description::Alloc();
  BaseContainer group(0);
  group.SetString(DESC_NAME, String("Group"));
  BaseContainer member(0);
  member.SetString(DESC_NAME, String("Size"));
  member.SetReal(DESC_MAX, 2.0);
  ASSERT_TRUE(description->SetParameter(DescID(1000), group, DescID()));
  ASSERT_TRUE(description->SetParameter(DescID(1001), member, DescID(1000)));
  Capture debug(Channel::Debug);
  PrintDescription(description);
  // Each entry is printed between two --- lines as its ID and name, the child 1001 indented two
  // spaces, then its own container. In that container DESC_NAME appears as ID 1 and DESC_MAX as ID
  // 5.
  Lines expected = {"description scan",
                    "---",
                    "1000 Group",
                    "container scan ID: 0",
                    "ID 1() ->DA_STRING (Group)\n",
                    "---",
                    "---",
                    "  1001 Size",
                    "container scan ID: 0",
                    "ID 1() ->DA_STRING (Size)\n",
                    "ID 5() ->DA_REAL (2.000000)\n",
                    "---"};
  EXPECT_EQ(debug.Lines(), expected);
  Description::Free(description);
}

TEST(DebugDumps, ObjectInfoAndHierarchy)
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* poly = PolygonObject::Alloc(0, 0);
  poly->SetName(String("Mesh"));
  BaseObject* child = BaseObject::Alloc(Onull);
  child->SetName(String("Kid"));
  BaseObject* grandchild = SplineObject::Alloc(0, SPLINETYPE_LINEAR);
  grandchild->SetName(String("Path"));
  BaseObject* sibling = BaseObject::Alloc(Onull);
  sibling->SetName(String("Next"));
  // Kid sits under Mesh, Path under Kid, and Box follows Next.
  doc->InsertObject(sibling, nullptr, nullptr);
  doc->InsertObject(poly, nullptr, nullptr);
  doc->InsertObject(child, poly, nullptr);
  doc->InsertObject(grandchild, child, nullptr);
  BaseObject* cube = BaseObject::Alloc(Ocube);
  cube->SetName(String("Box"));
  doc->InsertObject(cube, nullptr, sibling);
  // Evaluation builds the generator cache that the hierarchy dump prints for Box.
  ASSERT_TRUE(host::Evaluate(doc));
  {
    Capture debug(Channel::Debug);
    PrintObjectInfo(poly, kInfoKind | kInfoControlBit, 2);
    poly->SetBit(0x200);
    PrintObjectInfo(poly, kInfoControlBit | kInfoUniqueIP | kInfoMarker, 0);
    PrintObjectInfo(nullptr, kInfoKind, 0);
    PrintObjectInfo(nullptr, kInfoKind, 1);
    PrintObjectInfo(cube, kInfoKind | kInfoAddress, 0);
    PrintObjectInfo(poly, kInfoDirty, 0);
    const GeMarker& m = poly->GetMarker();
    // Level 2 indents six spaces, and the control field reads (----) before SetBit and (CTRL)
    // after. The marker prints as its two parts run together, and the two null calls yield a
    // single No Object line. kInfoAddress prints the pointer and kInfoDirty prints GetDirty(6).
    Lines expected = {"      Mesh (poly) (----) ",
                      "Mesh (CTRL) (" + std::to_string(m.first) + std::to_string(m.second) +
                        ") (IP:" + std::to_string(poly->GetUniqueIP()) + ") ",
                      "No Object", "Box (generator) (" + Address(cube) + ") ",
                      "Mesh (" + std::to_string(poly->GetDirty(6)) + ") "};
    EXPECT_EQ(debug.Lines(), expected);
  }
  {
    Capture debug(Channel::Debug);
    PrintObjectHierarchy(poly, kInfoKind, TRUE, 0); // not its siblings
    PrintObjectHierarchy(cube, kInfoKind, TRUE, 0);
    PrintObjectHierarchy(cube, kInfoKind, FALSE, 0);
    PrintObjectHierarchy(nullptr, 0, TRUE, 0);
    // Children follow an << Childs >> line, indented three spaces. TRUE also prints a generator's
    // cache under a Cache line, as Box's polygon cache shows, while FALSE leaves it out; a null
    // object prints No Object.
    Lines expected = {"Mesh (poly) ",         "<< Childs >>",     "   Kid (null) ",    "   << Childs >>",
                      "      Path (spline) ", "Box (generator) ", "<<    Cache    >>", "   Box (poly) ",
                      "Box (generator) ",     "No Object"};
    EXPECT_EQ(debug.Lines(), expected);
  }
  {
    Capture debug(Channel::Debug);
    PrintObjectHierarchy(child, kInfoKind, FALSE, 1); // deeper levels list the siblings
    PrintObjectHierarchy(sibling, 0, FALSE, 1);
    // At level 1 each line takes three spaces and the following siblings are listed too; info bits
    // 0 print the bare name.
    Lines expected = {"   Kid (null) ", "   << Childs >>", "      Path (spline) ", "   Next ", "   Box "};
    EXPECT_EQ(debug.Lines(), expected);
  }
  BaseDocument::Free(doc);
}

namespace
{
// An object type of no behaviour of its own, for nodes of the types the tree dump singles out.
class PlainObjectData : public ObjectData
{
public:
  // Factory passed to RegisterBuiltinObject; each call returns a fresh instance made with gNew.
  static NodeData* Alloc() { return gNew PlainObjectData; }
};
} // namespace

TEST(DebugDumps, NodeTreePadsToItsColumn)
{
  const LONG markedType = 1999501, valuedType = 1999544;
  // A static initialiser, so the types are registered once per process even if the test body runs
  // again.
  static const bool registered =
    host::nodes::RegisterBuiltinObject(markedType, "dumptest-marked", 0, &PlainObjectData::Alloc) &&
    host::nodes::RegisterBuiltinObject(valuedType, "dumptest-valued", 0, &PlainObjectData::Alloc);
  ASSERT_TRUE(registered);
  host::nodes::RegisterBaseType(markedType, 501);
  host::nodes::RegisterBaseType(valuedType, 544);
  BaseObject* marked = BaseObject::Alloc(markedType);
  BaseObject* valued = BaseObject::Alloc(valuedType);
  ASSERT_NE(marked, nullptr);
  ASSERT_NE(valued, nullptr);
  marked->SetName(String("Mark"));
  valued->SetName(String("Val"));
  valued->GetDataInstance()->SetLong(1, 77);
  valued->SetBit(BIT_ACTIVE);

  BaseObject* root = BaseObject::Alloc(Onull);
  root->SetName(String("Root"));
  BaseObject* kid = BaseObject::Alloc(Onull);
  kid->SetName(String("Kid"));
  kid->InsertUnder(root);
  Capture debug(Channel::Debug);
  PrintObjectTree(root);
  PrintObjectTreeLevel(marked, 0, TRUE);
  PrintObjectTreeLevel(marked, 1, FALSE);
  PrintObjectTreeLevel(valued, 0, FALSE);
  std::string d = " d:" + std::to_string(root->GetDirty(4));
  // Names start at column 4 plus 2 per level: a marker prefix such as (AB) or (B) takes up part of
  // that padding rather than pushing the name right. The active Val object, holding 77 at ID 1,
  // prints M 77, and every line ends with d: and GetDirty(4).
  Lines expected = {"    Root" + d, "      Kid d:" + std::to_string(kid->GetDirty(4)),
                    "(AB)Mark d:" + std::to_string(marked->GetDirty(4)),
                    "(B)   Mark d:" + std::to_string(marked->GetDirty(4)),
                    "    Val M 77 d:" + std::to_string(valued->GetDirty(4))};
  EXPECT_EQ(debug.Lines(), expected);
  BaseObject::Free(root);
  BaseObject::Free(marked);
  BaseObject::Free(valued);
}

TEST(DebugDumps, ObjectKindsByInfoBitsAndTheCacheDirtyCount)
{
  const LONG modifierType = 1999601, plainType = 1999602;
  // Registered with OBJECT_MODIFIER, the type prints as (modifier); registered with no info, as
  // (unknown).
  static const bool registered =
    host::nodes::RegisterBuiltinObject(modifierType, "dumptest-modifier", OBJECT_MODIFIER, &PlainObjectData::Alloc) &&
    host::nodes::RegisterBuiltinObject(plainType, "dumptest-plain", 0, &PlainObjectData::Alloc);
  ASSERT_TRUE(registered);
  BaseObject* modifier = BaseObject::Alloc(modifierType);
  BaseObject* plain = BaseObject::Alloc(plainType);
  ASSERT_NE(modifier, nullptr);
  ASSERT_NE(plain, nullptr);
  modifier->SetName(String("Bend"));
  plain->SetName(String("Thing"));
  for (int i = 0; i < 3; ++i)
    modifier->SetDirty(DIRTYFLAGS_CACHE);
  modifier->SetDirty(DIRTYFLAGS_MATRIX);
  // Three cache changes and one matrix change make the two counters differ. The expected line can
  // then show that kInfoDirty prints GetDirty(6) and kInfoCacheDirty GetDirty(16), in that order.
  ASSERT_NE(modifier->GetDirty(16), modifier->GetDirty(6));
  Capture debug(Channel::Debug);
  PrintObjectInfo(modifier, kInfoKind | kInfoDirty | kInfoCacheDirty, 0);
  PrintObjectInfo(plain, kInfoKind, 0);
  Lines expected = {"Bend (modifier) (" + std::to_string(modifier->GetDirty(6)) + ") (" +
                      std::to_string(modifier->GetDirty(16)) + ") ",
                    "Thing (unknown) "};
  EXPECT_EQ(debug.Lines(), expected);
  BaseObject::Free(modifier);
  BaseObject::Free(plain);
}

TEST(DebugDumps, BitmapsWithChannelsAndLayers)
{
  BaseBitmap* plain = BaseBitmap::Alloc();
  ASSERT_EQ(plain->Init(4, 3, 32), IMAGERESULT_OK);
  BaseBitmap* alpha = plain->AddChannel(TRUE, FALSE);
  BaseBitmap* extra = plain->AddChannel(FALSE, FALSE);
  ASSERT_NE(alpha, nullptr);
  // The first AddChannel(TRUE, ...) makes the internal channel; a second such call returns null.
  EXPECT_EQ(plain->AddChannel(TRUE, FALSE), nullptr); // one internal channel only
  {
    Capture debug(Channel::Debug);
    PrintBitmap(plain);
    // The dump is framed by empty lines. The internal channel is listed again as Channel 0 and the
    // extra channel as Channel 1, each indented two spaces and shown at depth 24 under the 32-bit
    // parent.
    Lines expected = {"",
                      "BaseBitmap@" + Address(plain) + " 4x3 (32)",
                      "InternalChannel:",
                      "  BaseBitmap@" + Address(alpha) + " 4x3 (24)",
                      "Channel 0:",
                      "  BaseBitmap@" + Address(alpha) + " 4x3 (24)",
                      "Channel 1:",
                      "  BaseBitmap@" + Address(extra) + " 4x3 (24)",
                      ""};
    EXPECT_EQ(debug.Lines(), expected);
  }
  BaseBitmap::Free(plain);

  MultipassBitmap* mp = MultipassBitmap::Alloc(8, 2, 24);
  ASSERT_NE(mp, nullptr);
  mp->SetParameter(BASEBITMAP_PARAM_NAME, GeData(String("beauty")));
  MultipassBitmap* layer = mp->AddLayer(24);
  layer->SetParameter(BASEBITMAP_PARAM_NAME, GeData(String("diffuse")));
  MultipassBitmap* a = mp->AddAlpha(24);
  MultipassBitmap* hidden = mp->AddLayer(32, TRUE);
  {
    Capture debug(Channel::Debug);
    PrintBitmapLevel(mp, 1);
    PrintBitmapLevel(nullptr, 0);
    // Level 1 indents two spaces and the layers below it four. Each name prints in brackets, empty
    // when unset; the null call at level 0 adds no line.
    Lines expected = {"  MpBitmap@" + Address(mp) + " [beauty] 8x2 (24)",
                      "  Layer 0:",
                      "    MpBitmap@" + Address(layer) + " [diffuse] 8x2 (24)",
                      "  AlphaLayer 0:",
                      "    MpBitmap@" + Address(a) + " [] 8x2 (24)",
                      "  HiddenLayer 0:",
                      "    MpBitmap@" + Address(hidden) + " [] 8x2 (32)"};
    EXPECT_EQ(debug.Lines(), expected);
  }
  MultipassBitmap::Free(mp);
}

TEST(DebugDumps, TagsInOrder)
{
  BaseObject* op = PolygonObject::Alloc(0, 0);
  BaseTag* phong = op->MakeTag(Tphong);
  phong->SetName(String("Smooth"));
  // Passing phong as the second argument places the selection tag after it in the dump.
  BaseTag* sel = op->MakeTag(Tpointselection, phong);
  sel->SetName(String(std::string(200, 's')));
  Capture debug(Channel::Debug);
  PrintTags(op);
  Lines lines = debug.Lines();
  // The two named tags come first, in order, then the polygon object's geometry tags.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "tag type: " + std::to_string(Tphong) + ",name: Smooth");
  // The 200-character name is cut to 127 characters.
  EXPECT_EQ(lines[1], "tag type: " + std::to_string(Tpointselection) + ",name: " + std::string(127, 's'));
  EXPECT_EQ(lines[2], "tag type: 5604,name: ");
  BaseObject::Free(op);
}
