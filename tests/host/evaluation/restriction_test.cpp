// Restriction weights: a restriction tag links a modifier to the vertex map that restricts it.
#include <gtest/gtest.h>

#include "api.h"
#include "host_memory.h"

namespace
{
VariableTag* Map(PolygonObject* op, const char* name, SReal second)
{
  VariableTag* map = op->MakeVariableTag(Tvertexmap, op->GetPointCount());
  map->SetName(String(name));
  static_cast<SReal*>(map->GetDataAddressW())[1] = second;
  return map;
}
} // namespace

TEST(Restriction, TheTagsPairNamesTheMapAndOverridesTheNameRule)
{
  host::memory::Watch watch;
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* op = PolygonObject::Alloc(3, 0);
  doc->InsertObject(op, nullptr, nullptr);
  BaseObject* mod = BaseObject::Alloc(Onull);
  BaseObject* other = BaseObject::Alloc(Onull);
  mod->SetName(String("Smooth"));
  doc->InsertObject(mod, op, nullptr);
  doc->InsertObject(other, op, nullptr);
  Map(op, "Smooth", 0.25f);
  Map(op, "Weights", 0.75f);

  BaseTag* restriction = op->MakeTag(Trestriction);
  ASSERT_NE(restriction, nullptr);
  EXPECT_TRUE(restriction->IsInstanceOf(Tbase));
  BaseContainer* bc = restriction->GetDataInstance();
  bc->SetLink(RESTRICTIONTAG_MODIFIER + 2, mod);
  bc->SetString(RESTRICTIONTAG_MAPNAME + 2, String("Weights"));

  struct Case
  {
    BaseObject* modifier;
    bool restricted;
    SReal second;
  };
  const Case cases[] = {{mod, true, 0.75f}, {other, false, 0.0f}, {nullptr, false, 0.0f}};
  for (const Case& c : cases)
  {
    SReal* w = op->CalcVertexMap(c.modifier);
    EXPECT_EQ(w != nullptr, c.restricted);
    if (w)
    {
      EXPECT_EQ(w[1], c.second);
    }
    GeFree(w);
  }
  // A pair naming a map the object does not have restricts nothing.
  bc->SetString(RESTRICTIONTAG_MAPNAME + 2, String("Missing"));
  EXPECT_EQ(op->CalcVertexMap(mod), nullptr);
  // The restriction survives a copy of the object, as deform copies are made.
  bc->SetString(RESTRICTIONTAG_MAPNAME + 2, String("Weights"));
  PolygonObject* copy = static_cast<PolygonObject*>(op->GetClone(COPYFLAGS_NO_HIERARCHY));
  SReal* w = copy->CalcVertexMap(mod);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[1], 0.75f);
  GeFree(w);
  BaseObject* c = copy;
  BaseObject::Free(c);
  BaseDocument::Free(doc);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
