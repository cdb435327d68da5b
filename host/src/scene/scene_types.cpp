// Names of the built-in node types in scene files.
#include "scene/scene_types.h"

#include "host_builtins.h"

namespace host
{
namespace scene
{
namespace
{
struct Named
{
  LONG type;
  const char* name;
};

const Named kObjects[] = {{Opolygon, "polygon"},   {Ospline, "spline"}, {Oline, "line"},  {Onull, "null"},
                          {Oinstance, "instance"}, {Ocamera, "camera"}, {Olight, "light"}};
const Named kTags[] = {{Tuvw, "uvw"},
                       {Tphong, "phong"},
                       {Tvertexmap, "vertexmap"},
                       {Tpointselection, "pointselection"},
                       {Tpolygonselection, "polygonselection"},
                       {Tedgeselection, "edgeselection"},
                       {Trestriction, "restriction"},
                       {Ttexture, "texture"},
                       {Tsds, "subdivisionweights"}};

template <size_t N>
LONG TypeOf(const Named (&table)[N], const std::string& name)
{
  for (const Named& n : table)
    if (name == n.name)
      return n.type;
  return 0;
}

template <size_t N>
const char* NameOf(const Named (&table)[N], LONG type)
{
  for (const Named& n : table)
    if (type == n.type)
      return n.name;
  return nullptr;
}
} // namespace

LONG ObjectTypeOfName(const std::string& name)
{
  if (const nodes::BuiltinObject* b = nodes::FindBuiltinObjectByName(name))
    return b->type;
  return TypeOf(kObjects, name);
}
LONG MaterialTypeOfName(const std::string& name)
{
  return name == "material" ? (LONG)Mmaterial : 0;
}
const char* MaterialTypeName(LONG type)
{
  return type == Mmaterial ? "material" : nullptr;
}
LONG TagTypeOfName(const std::string& name)
{
  return TypeOf(kTags, name);
}
const char* ObjectTypeName(LONG type)
{
  const nodes::BuiltinObject* b = nodes::FindBuiltinObject(type);
  if (b && !b->sceneName.empty())
    return b->sceneName.c_str();
  return NameOf(kObjects, type);
}
const char* TagTypeName(LONG type)
{
  return NameOf(kTags, type);
}

bool IsGeometryTag(LONG type)
{
  return type == Tpoint || type == Tpolygon || type == Tsegment || type == Ttangent;
}
} // namespace scene
} // namespace host
