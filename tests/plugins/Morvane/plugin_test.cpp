// The Morvane plug-in library through plugin_main: registrations, both parameter tables, messages, the description,
// a level-0 scene, the override tag's copy button and a disabled generator kept current by the evaluation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "host_actions.h"
#include "host_loader.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_registry.h"
#include "host_evaluation.h"
#include "host_draw.h"
#include "host_document.h"

namespace
{
// Plug-in id of the generator object, used both to look up its registration and to allocate it
// with BaseObject::Alloc.
const LONG kGenerator = 1012265;
// Plug-in id of the override tag, made on any object through MakeTag.
const LONG kTag = 1018800;

// Loads the built library and gives it a fresh document, made active for the whole test. The
// destructor undoes this in reverse: it clears the active document, then frees the document, then
// ends the loader. Every object of the library's types is therefore freed while the library is
// still loaded.
struct LoadedMorvane
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
  LoadedMorvane()
  {
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Morvane/Morvane.so"});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
  }
  ~LoadedMorvane()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }
  // Returns null without inserting anything when allocation fails, for example for an id that no
  // loaded library registered, so callers check the result before using it.
  BaseObject* Add(LONG type, const char* name, BaseObject* parent = nullptr)
  {
    BaseObject* op = BaseObject::Alloc(type);
    if (op)
    {
      op->SetName(String(name));
      doc->InsertObject(op, parent, nullptr);
    }
    return op;
  }
};

// A unit square of two quads with UVs covering u 0-1, v 0-0.5 and a 2 by 1 surface.
PolygonObject* UVMesh(const char* name)
{
  PolygonObject* op = PolygonObject::Alloc(6, 2);
  Vector* p = op->GetPointW();
  const Vector pts[6] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0),
                         Vector(0, 1, 0), Vector(2, 0, 0), Vector(2, 1, 0)};
  for (int i = 0; i < 6; ++i)
    p[i] = pts[i];
  // Quad 1 is wound 1, 4, 5, 2, so its side d-a runs over the same points as quad 0's side b-c.
  // Both sides carry u = 0.5 in the UVs below, so the layout is continuous across the shared edge.
  op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
  op->GetPolygonW()[1] = CPolygon(1, 4, 5, 2);
  UVWTag* uvw = UVWTag::Alloc(2);
  UVWStruct s;
  s.a = Vector(0, 0, 0);
  s.b = Vector(0.5, 0, 0);
  s.c = Vector(0.5, 0.5, 0);
  s.d = Vector(0, 0.5, 0);
  uvw->Set(0, s);
  s.a = Vector(0.5, 0, 0);
  s.b = Vector(1, 0, 0);
  s.c = Vector(1, 0.5, 0);
  s.d = Vector(0.5, 0.5, 0);
  uvw->Set(1, s);
  op->InsertTag(uvw);
  op->SetName(String(name));
  op->Message(MSG_UPDATE);
  return op;
}

// Reads through GetParameter rather than the data container, so values the node produces only on
// request, such as the ratio text 3130, come back as well.
GeData Param(BaseList2D* node, LONG id)
{
  GeData d;
  node->GetParameter(DescID(id), d);
  return d;
}
} // namespace

TEST(MorvaneRegistrations, GeneratorAndTagWithTheirFlagsAndLevels)
{
  LoadedMorvane plugin;
  const host::plugins::Registration* gen = host::plugins::Find(kGenerator);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->kind, host::plugins::Kind::Object);
  // The generator carries both flags: it builds its own output and takes child objects as input.
  EXPECT_EQ(gen->info, OBJECT_GENERATOR | OBJECT_INPUT);
  EXPECT_EQ(gen->description, String("Oagenerator"));
  EXPECT_EQ(gen->icon, String("icon.tif"));
  // The generator writes disk level 1 while the tag writes 0; a generator saved at level 0 is
  // converted on load, as a scene test below checks.
  EXPECT_EQ(gen->diskLevel, 1);
  EXPECT_EQ(gen->name, String("UV Mapping Generator"));
  const host::plugins::Registration* tag = host::plugins::Find(kTag);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->kind, host::plugins::Kind::Tag);
  EXPECT_EQ(tag->info, 5);
  EXPECT_EQ(tag->description, String("Tmorvane"));
  EXPECT_EQ(tag->diskLevel, 0);
}

TEST(MorvaneParameters, InitValuesOfTheGeneratorAndTheTag)
{
  LoadedMorvane plugin;
  BaseObject* gen = plugin.Add(kGenerator, "Generator");
  ASSERT_NE(gen, nullptr);
  BaseTag* tag = gen->MakeTag(kTag);
  ASSERT_NE(tag, nullptr);
  struct Entry
  {
    LONG id;
    GeData value;
  };
  // Defaults straight after allocation, compared by GeData equality: both sizes 3100 and 3200
  // start at 200, the values the placement tests use for the rectangle.
  const Entry generatorTable[] = {
    {2100, GeData(LONG(1))},
    {2200, GeData(LONG(0))},
    {2500, GeData(String())},
    {2600, GeData(LONG(1))},
    {2700, GeData(GetViewColor(3))},
    {2800, GeData(LONG(0))},
    {3100, GeData(200.0)},
    {3200, GeData(200.0)},
    {3120, GeData(LONG(1))},
    {3300, GeData(0.0)},
    {3400, GeData(0.0)},
    {3500, GeData(LONG(1))},
    {3600, GeData(LONG(0))},
    {3700, GeData(LONG(0))},
    {3900, GeData(LONG(0))},
    {3110, GeData(LONG(0))},
    {4001, GeData(LONG(1))},
    {4002, GeData(Vector(0, 1, 0))},
    {4003, GeData(LONG(0))},
    {4004, GeData(LONG(1))},
    {4005, GeData(1.0)},
    {5001, GeData(LONG(2))},
    {5002, GeData(LONG(1))},
  };
  BaseContainer* bc = gen->GetDataInstance();
  for (const Entry& e : generatorTable)
    EXPECT_TRUE(bc->GetData(e.id) == e.value) << e.id;
  // Neither link is set on a new generator; 2300 and 2400 are the fields that take dropped objects
  // in the message test.
  EXPECT_EQ(bc->GetLink(2300, plugin.doc), nullptr);
  EXPECT_EQ(bc->GetLink(2400, plugin.doc), nullptr);

  // The tag repeats the generator's 4001 to 5002 block except 4004, which starts off here; the
  // copy button test shows it turning on when copied from a generator.
  const Entry tagTable[] = {
    {4001, GeData(LONG(1))}, {4002, GeData(Vector(0, 1, 0))}, {4003, GeData(LONG(0))}, {4004, GeData(LONG(0))},
    {4005, GeData(1.0)},     {5001, GeData(LONG(2))},         {5002, GeData(LONG(1))},
  };
  for (const Entry& e : tagTable)
    EXPECT_TRUE(tag->GetDataInstance()->GetData(e.id) == e.value) << e.id;

  // Read defaults: the ratio text reads "--" before any mapping; sizes read 1 by the handles when absent.
  EXPECT_EQ(Param(gen, 3130).GetString(), String("--"));
  // With 3100 removed from the container, handle 0 reads a width of 1 and sits at minus half of it
  // on x, giving -0.5.
  bc->RemoveData(3100);
  HandleInfo info;
  static_cast<ObjectData*>(gen->GetNodeData())->GetHandle(gen, 0, info);
  EXPECT_EQ(info.position, Vector(-0.5, 0, 0));
}

TEST(MorvaneMessages, MenuDragAndDropValidationAndEnabling)
{
  LoadedMorvane plugin;
  BaseObject* gen = plugin.Add(kGenerator, "Generator");
  BaseObject* other = plugin.Add(Onull, "Other");
  ASSERT_NE(gen, nullptr);
  // Deform mode is switched off first, so the check shows that MSG_MENUPREPARE itself turns the
  // generator on.
  gen->SetDeformMode(FALSE);
  gen->Message(MSG_MENUPREPARE);
  EXPECT_TRUE(gen->GetDeformMode());

  BaseTag* someTag = other->MakeTag(Tpolygonselection);
  struct Drop
  {
    LONG id;
    GeListNode* element;
    Bool accepted;
  };
  // Only an object dropped on one of the link fields 2300 or 2400 is accepted; a tag, a null
  // element or any drop on the size field 3100 is refused.
  const Drop drops[] = {
    {2300, other, TRUE}, {2400, other, TRUE}, {2300, someTag, FALSE}, {2300, nullptr, FALSE}, {3100, other, FALSE},
  };
  for (const Drop& d : drops)
  {
    DescriptionCheckDragAndDrop dd;
    dd.id = DescID(d.id);
    dd.element = d.element;
    gen->Message(MSG_DESCRIPTION_CHECKDRAGANDDROP, &dd);
    EXPECT_EQ(dd.result, d.accepted) << d.id;
  }

  // Proportional editing through the parameter, then validation clamps what the edit left below the minimum.
  gen->SetParameter(DescID(3100), GeData(100.0));
  EXPECT_EQ(gen->GetDataInstance()->GetReal(3200), 100.0);
  // A negative width is clamped to the minimum 1e-5 after the proportional edit has carried it
  // over to 3200, so both end at the minimum.
  gen->SetParameter(DescID(3100), GeData(-5.0));
  EXPECT_EQ(gen->GetDataInstance()->GetReal(3100), 1e-5);
  EXPECT_EQ(gen->GetDataInstance()->GetReal(3200), 1e-5);
  // 4005 has a floor of 0, so -3 is stored as 0.
  gen->SetParameter(DescID(4005), GeData(-3.0));
  EXPECT_EQ(gen->GetDataInstance()->GetReal(4005), 0.0);

  NodeData* data = gen->GetNodeData();
  GeData none;
  // With the default 2100 on, 2300 is disabled and 2200 enabled; 4002 stays disabled while 4001 is
  // 1.
  EXPECT_FALSE(data->GetDEnabling(gen, DescID(2300), none, 0, nullptr));
  EXPECT_TRUE(data->GetDEnabling(gen, DescID(2200), none, 0, nullptr));
  EXPECT_FALSE(data->GetDEnabling(gen, DescID(4002), none, 0, nullptr));
  // With 2100 off, 2400 becomes enabled and 2200 disabled; setting 4001 to 2 enables 4002.
  gen->GetDataInstance()->SetBool(2100, FALSE);
  gen->GetDataInstance()->SetLong(4001, 2);
  EXPECT_TRUE(data->GetDEnabling(gen, DescID(2400), none, 0, nullptr));
  EXPECT_FALSE(data->GetDEnabling(gen, DescID(2200), none, 0, nullptr));
  EXPECT_TRUE(data->GetDEnabling(gen, DescID(4002), none, 0, nullptr));
}

TEST(MorvaneDescription, TheRectangleGroupHidesWhileATwinIsInUse)
{
  LoadedMorvane plugin;
  BaseObject* gen = plugin.Add(kGenerator, "Generator");
  // Asks the node for its whole description on each call and reads DESC_HIDE of group 3000.
  auto hidden = [&]() {
    Description* d = Description::Alloc();
    DESCFLAGS_DESC flags = 0;
    EXPECT_TRUE(gen->GetNodeData()->GetDDescription(gen, d, flags));
    // The loaded flag shows that the node filled in the description itself.
    EXPECT_EQ(flags & DESCFLAGS_DESC_LOADED, DESCFLAGS_DESC_LOADED);
    const BaseContainer* group = d->GetParameter(DescID(3000), nullptr);
    Bool result = group ? group->GetBool(DESC_HIDE) : -1;
    Description::Free(d);
    return result;
  };
  EXPECT_FALSE(hidden());
  // 2200 hides the group while 2100 is on; once 2100 is off, only a set 2400 link hides it again.
  gen->GetDataInstance()->SetBool(2200, TRUE); // with one child or none, all the same
  EXPECT_TRUE(hidden());
  gen->GetDataInstance()->SetBool(2100, FALSE);
  EXPECT_FALSE(hidden());
  BaseObject* twin = plugin.Add(Onull, "Twin");
  gen->GetDataInstance()->SetLink(2400, twin);
  EXPECT_TRUE(hidden());
}

TEST(MorvaneScenes, ALevelZeroGeneratorIsConvertedOnLoad)
{
  LoadedMorvane plugin;
  TempFolder folder;
  // The Old object is at level 0 and uses ids the current layout does not read; New carries the
  // same 2000 entry at level 1.
  std::string path = folder.Write("old.json", R"({
    "format": "plughost-scene", "version": 1,
    "objects": [
      {"type": 1012265, "name": "Old", "level": 0, "data": [
        {"id": 2000, "type": "real", "value": 150.0},
        {"id": 4096, "type": "long", "value": 4102},
        {"id": 7000, "type": "long", "value": 7001},
        {"id": 8000, "type": "real", "value": -2.0}]},
      {"type": 1012265, "name": "New", "level": 1, "data": [
        {"id": 2000, "type": "real", "value": 150.0},
        {"id": 3100, "type": "real", "value": 60.0}]}
    ]})");
  host::Error error;
  ASSERT_TRUE(host::scene::Load(path, plugin.doc, &error)) << error;
  BaseContainer* old = plugin.doc->SearchObject(String("Old"))->GetDataInstance();
  // At level 0 the single 150 from 2000 fills both 3100 and 3200, and 5001 becomes 1 rather than
  // its default 2.
  EXPECT_EQ(old->GetReal(3100), 150.0);
  EXPECT_EQ(old->GetReal(3200), 150.0);
  EXPECT_TRUE(old->GetBool(2600));
  EXPECT_TRUE(old->GetBool(2800));
  EXPECT_EQ(old->GetLong(5001), 1);
  EXPECT_EQ(old->GetReal(4005), 2.0);
  EXPECT_TRUE(old->GetBool(4004));
  BaseContainer* current = plugin.doc->SearchObject(String("New"))->GetDataInstance();
  // At level 1, id 2000 is ignored: 3100 keeps its own 60 and 3200 takes the default 200.
  EXPECT_EQ(current->GetReal(3100), 60.0);
  EXPECT_EQ(current->GetReal(3200), 200.0);
}

TEST(MorvaneTag, TheButtonCopiesTheNearestGeneratorsSettings)
{
  LoadedMorvane plugin;
  BaseObject* outer = plugin.Add(kGenerator, "Outer");
  // Two nested generators with different 4005 values. The tag on Leaf, two levels under Inner,
  // must take Inner's 3.5 and not Outer's 9.0, so the search stops at the first generator above
  // it.
  BaseObject* gen = plugin.Add(kGenerator, "Inner", outer);
  BaseObject* group = plugin.Add(Onull, "Group", gen);
  BaseObject* leaf = plugin.Add(Onull, "Leaf", group);
  BaseObject* loose = plugin.Add(Onull, "Loose");
  gen->GetDataInstance()->SetReal(4005, 3.5);
  outer->GetDataInstance()->SetReal(4005, 9.0);
  BaseTag* tag = leaf->MakeTag(kTag);
  // A tag with no generator above it, to show that the button then changes nothing.
  BaseTag* lonely = loose->MakeTag(kTag);
  ASSERT_TRUE(tag && lonely);
  EXPECT_FALSE(tag->GetDataInstance()->GetBool(4004));

  DescriptionCommand press;
  press.id = DescID(6000);
  tag->Message(MSG_DESCRIPTION_COMMAND, &press);
  EXPECT_TRUE(tag->GetDataInstance()->GetBool(4004)); // the generator's default
  EXPECT_EQ(tag->GetDataInstance()->GetReal(4005), 3.5);
  EXPECT_EQ(tag->GetDataInstance()->GetReal(3100), 200.0); // the whole container comes along

  BaseContainer before = *lonely->GetDataInstance();
  lonely->Message(MSG_DESCRIPTION_COMMAND, &press);
  // Compares the whole container, so not a single entry may have changed.
  EXPECT_TRUE(*lonely->GetDataInstance() == before);

  // The tag clamps 4005 to a floor of 0, just as the generator does.
  lonely->SetParameter(DescID(4005), GeData(-3.0));
  EXPECT_EQ(lonely->GetDataInstance()->GetReal(4005), 0.0);
}

TEST(MorvaneEvaluation, ADisabledGeneratorKeepsItsLinksAndDrawsTheUVMesh)
{
  LoadedMorvane plugin;
  BaseObject* gen = plugin.Add(kGenerator, "Generator");
  // Deform mode off disables the generator; the evaluation must still rebuild its links and its
  // ratio.
  gen->SetDeformMode(FALSE);
  PolygonObject* mesh = UVMesh("Target");
  plugin.doc->InsertObject(mesh, gen, nullptr);
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  // UV area 0.5 over a surface of 2 at scale 200: 200 * 200 * 0.5 / 2.
  EXPECT_EQ(Param(gen, 3130).GetString(), String("1.0000e+04"));

  BaseDraw bd;
  BaseDrawHelp bh(&bd, plugin.doc);
  bh.SetMg(gen->GetMg());
  bd.SetDrawPass(DRAWPASS_OBJECT);
  // Calls the node's Draw directly, with the helper set to the generator's global matrix, and then
  // reads the display list the host recorded.
  static_cast<ObjectData*>(gen->GetNodeData())->Draw(gen, DRAWPASS_OBJECT, &bd, &bh);
  // The frame's four sides and the two quads' eight edges.
  ASSERT_EQ(host::DrawAccess::GetDisplayList(bd).size(), 12u);
  // Records 0 to 3 are the frame, so record 4 is the first mesh edge; its matrix maps the stored
  // point into generator space.
  const host::draw::DrawRecord& edge = host::DrawAccess::GetDisplayList(bd)[4];
  Vector a = edge.matrix * edge.points[0];
  EXPECT_NEAR(a.x, -100.0, 1e-9); // UV (0, 0) at the rectangle's top left
  EXPECT_NEAR(a.y, 100.0, 1e-9);

  // A child change rebuilds: one more quad's worth of surface halves the ratio.
  mesh->GetPointW()[4] = Vector(3, 0, 0);
  mesh->GetPointW()[5] = Vector(3, 1, 0);
  mesh->Message(MSG_UPDATE);
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  // Quad 1 now spans x 1 to 3, so the surface grows from 2 to 3 while the UV area stays 0.5: 200 *
  // 200 * 0.5 / 3 = 6666.67, printed as 6.6667e+03.
  EXPECT_EQ(Param(gen, 3130).GetString(), String("6.6667e+03"));
}

TEST(MorvaneDrawing, TheTiledFrameIsExtendedAndAnNgonsInnerEdgeIsNotDrawn)
{
  LoadedMorvane plugin;
  BaseObject* gen = plugin.Add(kGenerator, "Generator");
  gen->SetDeformMode(FALSE);
  PolygonObject* mesh = UVMesh("Target");
  // One n-gon over both quads (outline edges 4 * polygon + side): their shared side b-c / d-a lies inside it.
  ASSERT_TRUE(mesh->BuildNgonBase());
  mesh->GetNgonBase()->Resize(1);
  Pgon& ngon = mesh->GetNgonBase()->GetNgons()[0];
  // Edges are numbered 4 * polygon + side. Edges 0, 2 and 3 are quad 0's a-b, c-d and d-a, and 4,
  // 5 and 6 are quad 1's a-b, b-c and c-d. Edges 1 and 7, the shared side, are left out.
  const LONG outline[] = {0, 2, 3, 4, 5, 6};
  ASSERT_TRUE(ngon.Resize(6));
  for (LONG i = 0; i < 6; ++i)
    ngon.SetEdge(i, outline[i]);
  mesh->Message(MSG_UPDATE);
  // After the update, the host marks polygon 0's side b-c as inside the n-gon and polygon 1 as
  // closing it, which the drawing reads.
  ASSERT_EQ(mesh->GetNgonEdgesRead()[0], NGONEDGE_BC);
  ASSERT_EQ(mesh->GetNgonEdgesRead()[1], NGONEDGE_CLOSING);
  plugin.doc->InsertObject(mesh, gen, nullptr);
  for (Bool tile : {FALSE, TRUE})
  {
    SCOPED_TRACE(tile ? "tiled" : "single");
    // 3600 switches tiling, the only setting that changes between the two passes.
    gen->GetDataInstance()->SetBool(3600, tile);
    ASSERT_TRUE(host::Evaluate(plugin.doc));
    BaseDraw bd;
    BaseDrawHelp bh(&bd, plugin.doc);
    bh.SetMg(gen->GetMg());
    bd.SetDrawPass(DRAWPASS_OBJECT);
    static_cast<ObjectData*>(gen->GetNodeData())->Draw(gen, DRAWPASS_OBJECT, &bd, &bh);
    const std::vector<host::draw::DrawRecord>& lines = host::DrawAccess::GetDisplayList(bd);
    // The frame's four sides (the display rectangle is the 200 x 200 rectangle shrunk by 0.9999f), twice as long
    // while tiling, and the outline's six edges.
    ASSERT_EQ(lines.size(), 10u);
    // The expected side is computed through a float 0.9999, so it rounds the same way as the
    // display rectangle.
    const Real side = 200.0 * (Real)0.9999f;
    for (size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(Len(lines[k].points[1] - lines[k].points[0]), tile ? 2.0 * side : side, 1e-9) << k;
    for (size_t k = 4; k < lines.size(); ++k)
      EXPECT_FALSE(lines[k].points[0].x == 0.5 && lines[k].points[1].x == 0.5) << "the inner edge drawn as " << k;
  }
}

TEST(MorvaneScenes, TheLayoutExampleMapsEachPatchByItsFit)
{
  LoadedMorvane plugin;
  host::Error error;
  ASSERT_TRUE(host::scene::Load(std::string(PLUGHOST_SOURCE_DIR) + "/examples/morvane_layout.json", plugin.doc, &error))
    << error;
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  auto ratio = [&](const char* name) {
    String text = Param(plugin.doc->SearchObject(String(name)), 3130).GetString();
    // The ratio text is parsed as a number, so only the relative sizes of the patches are
    // compared.
    return std::stod(text.Std());
  };
  // The patch spans u 0.5 by v 0.25 of the layout in a 200 by 200 rectangle: fit none keeps scale 200, uniform
  // doubles it along both axes, stretch doubles u and quadruples v.
  Real none = ratio("Fit none");
  // The ratio grows with the product of the two axis scales: doubling both gives 2 * 2 = 4, and
  // doubling u while quadrupling v gives 2 * 4 = 8.
  EXPECT_NEAR(ratio("Fit uniform") / none, 4.0, 1e-3);
  EXPECT_NEAR(ratio("Fit stretch") / none, 8.0, 1e-3);
  EXPECT_GT(ratio("Tiled"), 0.0);
}

TEST(MorvaneScenes, MovingTheGeneratorsParentKeepsTheClonesOnTheLinkedTarget)
{
  LoadedMorvane plugin;
  std::string path = std::string(PLUGHOST_SOURCE_DIR) + "/examples/morvane_moved.json";
  host::Error error;
  ASSERT_TRUE(host::scene::Load(path, plugin.doc, &error)) << error;
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  BaseObject* gen = plugin.doc->SearchObject(String("Wrap"));
  ASSERT_NE(gen, nullptr);
  // The clones' points in world space: the generator's matrix, its cache's and each clone's.
  auto placed = [&] {
    std::vector<Vector> points;
    BaseObject* cache = gen->GetCache();
    EXPECT_NE(cache, nullptr);
    for (BaseObject* clone = cache ? cache->GetDown() : nullptr; clone; clone = clone->GetNext())
    {
      // Clone points are in the clone's local space, under the cache, under the generator, so the
      // three matrices compose in that order.
      Matrix mg = gen->GetMg() * cache->GetMl() * clone->GetMl();
      const PointObject* po = static_cast<const PointObject*>(clone);
      for (LONG i = 0; i < po->GetPointCount(); ++i)
        points.push_back(mg * po->GetPointR()[i]);
    }
    return points;
  };
  std::vector<Vector> before = placed();
  // Three clones of 98 points each.
  ASSERT_EQ(before.size(), 3u * 98u);

  std::vector<host::actions::Action> actions;
  ASSERT_TRUE(host::actions::LoadActions(path, actions, &error)) << error;
  TempFolder out;
  // Replays the actions stored in the same scene file; the check after it confirms they moved
  // Stand to x = 300 before the clones are compared.
  ASSERT_TRUE(host::actions::RunActions(path, actions, plugin.doc, out.path, nullptr, &error)) << error;
  ASSERT_EQ(plugin.doc->SearchObject(String("Stand"))->GetMg().off, Vector(300, 0, 0));
  // Only the generator moved, not the ball: the cubes stay where they sat on it.
  std::vector<Vector> after = placed();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_LT(Len(after[i] - before[i]), 1e-9) << i;
}
