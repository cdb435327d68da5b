// Names of the built-in node types in scene files, the keys of their own data, and the descriptions of the
// parameters the host reads from their containers.
#include "scene/scene_types.h"

#include <cctype>
#include <vector>

#include "api_basedraw.h"
#include "api_basematerial.h"
#include "api_baseobject.h"
#include "api_basetag.h"
#include "api_description.h"
#include "api_shader.h"
#include "host_builtins.h"
#include "host_primitives.h"
#include "host_resources.h"
#include "host_scene.h"
#include "host_shaders.h"
#include "nodes/spline_limits.h"
#include "scene/geometry_read.h"
#include "scene/tag_read.h"

namespace host
{
namespace scene
{
namespace
{
// One row of a name table: the type number, its scene-file name, and a one-line summary for
// listings.
struct Named
{
  LONG type;
  const char* name;
  const char* summary; // what it is, in one line
};

const char* const kMaterialName = "material";
const char* const kMaterialSummary = "The standard material: a colour channel, plain or from a shader";

// The built-in object types not in the builtin list, by scene name; ObjectTypeOfName looks in the
// builtin list first.
const Named kObjects[] = {{Opolygon, "polygon", "A mesh of points and polygons, inline or from an OBJ file"},
                          {Ospline, "spline", "A curve through its points, drawn as its line object"},
                          {Oline, "line", "A polyline: points joined in segments, as a spline's line object is"},
                          {Onull, "null", "An empty object that places and groups its children"},
                          {Oinstance, "instance", "Shows another object's result again at its own matrix"},
                          {Ocamera, "camera", "A view along its Z axis for snapshots and renders"},
                          {Olight, "light", "A point or distant light for ray-traced renders"}};
// Tag names for scene files. Geometry tags are left out, since IsGeometryTag refuses them.
const Named kTags[] = {{Tuvw, "uvw", "Texture coordinates, one record per polygon"},
                       {Tphong, "phong", "Smooth shading across the edges of its object"},
                       {Tvertexmap, "vertexmap", "One value per point, for plug-ins that weight their work by a map"},
                       {Tpointselection, "pointselection", "A named selection of points"},
                       {Tpolygonselection, "polygonselection", "A named selection of polygons"},
                       {Tedgeselection, "edgeselection", "A named selection of edges"},
                       {Trestriction, "restriction", "Links modifiers to the vertex maps that restrict them"},
                       {Ttexture, "texture", "Gives a material to its object, with the projection of its texture"},
                       {Tsds, "subdivisionweights", "Weights of a subdivided mesh: one per point, four per polygon"}};
// Scene files name shaders by their number only; the name here is what the shader is called.
const Named kShaders[] = {{Xgradient, "gradient", "A gradient of two colours along U, V or round the centre"}};

// Returns 0 when no row has the name, which TypeNumber in the reader takes as an unknown name.
template <size_t N>
LONG TypeOf(const Named (&table)[N], const std::string& name)
{
  for (const Named& n : table)
    if (name == n.name)
      return n.type;
  return 0;
}

template <size_t N>
std::vector<std::string> NamesOf(const Named (&table)[N])
{
  std::vector<std::string> names;
  for (const Named& n : table)
    names.push_back(n.name);
  return names;
}

// Returns nullptr when the type has no row, which AllocFresh and ObjectTypeName rely on.
template <size_t N>
const char* NameOf(const Named (&table)[N], LONG type)
{
  for (const Named& n : table)
    if (type == n.type)
      return n.name;
  return nullptr;
}

// A parameter the host reads from the container of one of its own types. Defaults are not listed here: a
// description takes them from a fresh node, which sets them where the host allocates it.
struct Choice
{
  LONG value;
  const char* label;
};
// One described parameter. The helpers below fill only the first five fields, so their min 0 and
// max -1 mean "no range".
struct HostParameter
{
  LONG id;
  const char* name;
  LONG dtype;
  LONG unit;
  std::vector<Choice> choices; // a menu's values in menu order
  // For example, the spline's intermediate points set 0..kMaxSplineSub, which FillDescription
  // turns into DESC_MIN and DESC_MAX.
  LONG min = 0, max = -1;      // a long's range when max >= min
};

HostParameter RealEntry(LONG id, const char* name, LONG unit = DESC_UNIT_FLOAT)
{
  return {id, name, DA_REAL, unit, {}};
}
HostParameter BoolEntry(LONG id, const char* name)
{
  return {id, name, DTYPE_BOOL, DESC_UNIT_FLOAT, {}};
}
HostParameter ColourEntry(LONG id, const char* name)
{
  return {id, name, DTYPE_COLOR, DESC_UNIT_FLOAT, {}};
}
HostParameter LinkEntry(LONG id, const char* name)
{
  return {id, name, DA_ALIASLINK, DESC_UNIT_FLOAT, {}};
}
// A menu is a long whose allowed values are the choices' values.
HostParameter MenuEntry(LONG id, const char* name, std::vector<Choice> choices)
{
  return {id, name, DA_LONG, DESC_UNIT_FLOAT, std::move(choices)};
}

struct DescribedType
{
  LONG type;
  std::vector<HostParameter> parameters;
};

// Built once, on the first call, as a function-local static, and shared by every later call.
const std::vector<DescribedType>& DescribedTypes()
{
  static const std::vector<DescribedType> types = {
    {Ospline,
     {MenuEntry(SPLINEOBJECT_TYPE, "Type",
                {{SPLINETYPE_LINEAR, "Linear"},
                 {SPLINETYPE_CUBIC, "Cubic"},
                 {SPLINETYPE_AKIMA, "Akima"},
                 {SPLINETYPE_BSPLINE, "B-Spline"},
                 {SPLINETYPE_BEZIER, "Bezier"}}),
      BoolEntry(SPLINEOBJECT_CLOSED, "Close Spline"),
      MenuEntry(SPLINEOBJECT_INTERPOLATION, "Interpolation",
                {{SPLINEOBJECT_INTERPOLATION_NONE, "None"},
                 {SPLINEOBJECT_INTERPOLATION_NATURAL, "Natural"},
                 {SPLINEOBJECT_INTERPOLATION_UNIFORM, "Uniform"},
                 {SPLINEOBJECT_INTERPOLATION_ADAPTIVE, "Adaptive"},
                 {SPLINEOBJECT_INTERPOLATION_SUBDIV, "Subdivided"}}),
      {SPLINEOBJECT_SUB, "Intermediate Points", DA_LONG, DESC_UNIT_FLOAT, {}, 0, host::nodes::kMaxSplineSub},
      RealEntry(SPLINEOBJECT_ANGLE, "Angle", DESC_UNIT_DEGREE)}},
    {Oinstance, {LinkEntry(INSTANCEOBJECT_LINK, "Reference Object")}},
    {Ocamera,
     {RealEntry(CAMERAOBJECT_FOV, "Field of View", DESC_UNIT_DEGREE),
      MenuEntry(CAMERA_PROJECTION, "Projection", {{CAMERA_PERSPECTIVE, "Perspective"}, {CAMERA_PARALLEL, "Parallel"}}),
      RealEntry(CAMERA_ZOOM, "Zoom")}},
    {Olight,
     {MenuEntry(LIGHTOBJECT_TYPE, "Type", {{LIGHTOBJECT_TYPE_POINT, "Point"}, {LIGHTOBJECT_TYPE_DISTANT, "Distant"}}),
      ColourEntry(LIGHTOBJECT_COLOR, "Color"), RealEntry(LIGHTOBJECT_BRIGHTNESS, "Brightness"),
      BoolEntry(LIGHTOBJECT_SHADOW, "Shadow")}},
    {Tphong,
     {BoolEntry(PHONGTAG_PHONG_ANGLELIMIT, "Angle Limit"),
      RealEntry(PHONGTAG_PHONG_ANGLE, "Phong Angle", DESC_UNIT_DEGREE),
      BoolEntry(PHONGTAG_PHONG_USEEDGES, "Use Edge Breaks")}},
    {Ttexture,
     {LinkEntry(TEXTURETAG_MATERIAL, "Material"),
      MenuEntry(TEXTURETAG_PROJECTION, "Projection",
                {{TEXTURETAG_PROJECTION_SPHERICAL, "Spherical"},
                 {TEXTURETAG_PROJECTION_FLAT, "Flat"},
                 {TEXTURETAG_PROJECTION_UVW, "UVW Mapping"}}),
      RealEntry(TEXTURETAG_OFFSETX, "Offset U"),
      RealEntry(TEXTURETAG_OFFSETY, "Offset V"),
      RealEntry(TEXTURETAG_LENGTHX, "Length U"),
      RealEntry(TEXTURETAG_LENGTHY, "Length V"),
      {TEXTURETAG_SIZE, "Size", DA_VECTOR, DESC_UNIT_METER, {}}}},
    {Mmaterial,
     {BoolEntry(MATERIAL_USE_COLOR, "Color Channel"), ColourEntry(MATERIAL_COLOR_COLOR, "Color"),
      RealEntry(MATERIAL_COLOR_BRIGHTNESS, "Brightness"), LinkEntry(MATERIAL_COLOR_SHADER, "Texture"),
      RealEntry(MATERIAL_COLOR_BLUR_OFFSET, "Blur Offset"), RealEntry(MATERIAL_COLOR_BLUR_SCALE, "Blur Scale")}},
    {Xgradient,
     {ColourEntry(GRADIENTSHADER_COLOR1, "Color 1"), ColourEntry(GRADIENTSHADER_COLOR2, "Color 2"),
      MenuEntry(
        GRADIENTSHADER_TYPE, "Type",
        {{GRADIENTSHADER_TYPE_U, "U"}, {GRADIENTSHADER_TYPE_V, "V"}, {GRADIENTSHADER_TYPE_CIRCULAR, "Circular"}}),
      RealEntry(GRADIENTSHADER_START, "Start"), RealEntry(GRADIENTSHADER_END, "End"),
      RealEntry(GRADIENTSHADER_REPEAT, "Repeat"), RealEntry(GRADIENTSHADER_SPEED, "Speed")}},
  };
  return types;
}

const DescribedType* FindDescribed(LONG type)
{
  for (const DescribedType& t : DescribedTypes())
    if (t.type == type)
      return &t;
  return nullptr;
}

// A fresh node of a host type, which holds the defaults the host gives it; the caller frees it with FreeFresh.
BaseList2D* AllocFresh(LONG type)
{
  if (ObjectTypeName(type))
    return BaseObject::Alloc(type);
  if (TagTypeName(type))
    return BaseTag::Alloc(type);
  if (MaterialTypeName(type))
    return BaseMaterial::Alloc(type);
  return BaseShader::Alloc(type);
}

// dynamic_cast picks the Free that matches the node's class; a node of none of the four classes is
// not freed.
void FreeFresh(BaseList2D* node)
{
  if (BaseObject* op = dynamic_cast<BaseObject*>(node))
    BaseObject::Free(op);
  else if (BaseTag* tag = dynamic_cast<BaseTag*>(node))
    BaseTag::Free(tag);
  else if (BaseMaterial* mat = dynamic_cast<BaseMaterial*>(node))
    BaseMaterial::Free(mat);
  else if (BaseShader* sh = dynamic_cast<BaseShader*>(node))
    BaseShader::Free(sh);
}

BaseContainer ParameterDescription(const HostParameter& p, const BaseContainer& defaults)
{
  BaseContainer bc;
  bc.SetString(DESC_NAME, String(p.name));
  // A default appears only when the fresh node's container holds the parameter's ID.
  if (const GeData* value = defaults.GetDataPointer(p.id))
    bc.SetData(DESC_DEFAULT, *value);
  // DESC_UNIT is written only when the unit is not the plain float unit.
  if (p.unit != DESC_UNIT_FLOAT)
    bc.SetLong(DESC_UNIT, p.unit);
  // A parameter whose max is below its min, as in the helpers' -1 over 0, gets no range.
  if (p.max >= p.min)
  {
    bc.SetReal(DESC_MIN, (Real)p.min);
    bc.SetReal(DESC_MAX, (Real)p.max);
  }
  if (!p.choices.empty())
  {
    // The menu container maps each choice's value to its label, in menu order.
    BaseContainer cycle;
    for (const Choice& c : p.choices)
      cycle.SetString(c.value, String(c.label));
    bc.SetContainer(DESC_CYCLE, cycle);
  }
  return bc;
}

bool FillDescription(LONG type, Description& description)
{
  const DescribedType* described = FindDescribed(type);
  // Types without a description, and fresh nodes that cannot be made, both answer false.
  BaseList2D* fresh = described ? AllocFresh(type) : nullptr;
  if (!fresh)
    return false;
  bool ok = true;
  for (const HostParameter& p : described->parameters)
    ok = ok && description.SetParameter(DescID(DescLevel(p.id, p.dtype, 0)),
                                        ParameterDescription(p, *fresh->GetDataInstance()), DescID());
  // The fresh node was needed only for its defaults and is freed before returning.
  FreeFresh(fresh);
  return ok;
}

bool RegisterDescriptions()
{
  for (const DescribedType& t : DescribedTypes())
    host::resources::RegisterHostDescription(t.type, FillDescription);
  return true;
}

// A namespace-scope constant, so the registration runs during this file's static initialisation.
const bool kDescriptionsRegistered = RegisterDescriptions();

// The keys of the type's own data: geometry for objects (asked of a fresh one), data for tags.
std::vector<std::string> OwnKeys(LONG type, const std::string& kind)
{
  // Kinds other than "tag" and "object" have no keys of their own.
  std::vector<std::string> keys;
  if (kind == "tag")
  {
    for (const std::string& key : TagDataKeys())
      if (HoldsTagDataKey(type, key))
        keys.push_back(key);
  }
  else if (kind == "object")
  {
    // The keys an object holds are asked of a fresh object of the type; if Alloc fails, no key is
    // added.
    BaseObject* op = BaseObject::Alloc(type);
    for (const std::string& key : GeometryKeys())
      if (op && HoldsGeometryKey(op, key))
        keys.push_back(key);
    BaseObject::Free(op);
  }
  return keys;
}

SceneType MakeSceneType(LONG type, const std::string& kind, const std::string& name, const std::string& title,
                        const char* summary)
{
  SceneType t;
  t.type = type;
  t.kind = kind;
  t.name = name;
  t.title = title;
  // A null summary becomes an empty text.
  t.summary = summary ? summary : "";
  t.keys = OwnKeys(type, kind);
  return t;
}

std::string Lowercase(std::string text)
{
  for (char& c : text)
    c = (char)std::tolower((unsigned char)c);
  return text;
}
} // namespace

LONG ObjectTypeOfName(const std::string& name)
{
  // Builtin objects are looked up first, so their names take precedence over kObjects.
  if (const nodes::BuiltinObject* b = nodes::FindBuiltinObjectByName(name))
    return b->type;
  return TypeOf(kObjects, name);
}
LONG MaterialTypeOfName(const std::string& name)
{
  return name == kMaterialName ? (LONG)Mmaterial : 0;
}
std::vector<std::string> ObjectTypeNames()
{
  // The table's names first, then every builtin type that has a scene name.
  std::vector<std::string> names = NamesOf(kObjects);
  for (LONG type : nodes::BuiltinObjectTypes())
    if (const char* name = ObjectTypeName(type))
      names.push_back(name);
  return names;
}
std::vector<std::string> TagTypeNames()
{
  return NamesOf(kTags);
}
std::vector<std::string> MaterialTypeNames()
{
  return {kMaterialName};
}
const char* MaterialTypeName(LONG type)
{
  return type == Mmaterial ? kMaterialName : nullptr;
}
LONG TagTypeOfName(const std::string& name)
{
  return TypeOf(kTags, name);
}
const char* ObjectTypeName(LONG type)
{
  const nodes::BuiltinObject* b = nodes::FindBuiltinObject(type);
  // A builtin's own scene name is used when it is not empty; otherwise the kObjects table decides.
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
  // These four tag types carry geometry that scene files write as object keys.
  return type == Tpoint || type == Tpolygon || type == Tsegment || type == Ttangent;
}

// The list is rebuilt on each call, allocating a fresh object for each object type through
// OwnKeys.
std::vector<SceneType> SceneTypes()
{
  std::vector<SceneType> types;
  for (const Named& n : kObjects)
    types.push_back(MakeSceneType(n.type, "object", n.name, n.name, n.summary));
  for (LONG type : nodes::BuiltinObjectTypes())
    if (const char* name = ObjectTypeName(type))
      types.push_back(MakeSceneType(type, "object", name, name, primitives::SummaryOf(type)));
  for (const Named& n : kTags)
    types.push_back(MakeSceneType(n.type, "tag", n.name, n.name, n.summary));
  types.push_back(
    MakeSceneType(Mmaterial, "material", MaterialTypeName(Mmaterial), MaterialTypeName(Mmaterial), kMaterialSummary));
  // A shader is listed with its number as its name, for example "1011" if Xgradient were 1011, and
  // with its table name as its title.
  for (const Named& n : kShaders)
    types.push_back(MakeSceneType(n.type, "shader", std::to_string(n.type), n.name, n.summary));
  return types;
}

// Matches name or title regardless of case and returns the first match in SceneTypes order.
bool FindSceneType(const std::string& name, SceneType& found)
{
  const std::string wanted = Lowercase(name);
  for (const SceneType& t : SceneTypes())
    if (Lowercase(t.name) == wanted || Lowercase(t.title) == wanted)
    {
      found = t;
      return true;
    }
  return false;
}

bool FindSceneType(LONG type, SceneType& found)
{
  for (const SceneType& t : SceneTypes())
    if (t.type == type)
    {
      found = t;
      return true;
    }
  return false;
}

// A type whose title differs from its name, as each shader's does, contributes both.
std::vector<std::string> SceneTypeNames()
{
  std::vector<std::string> names;
  for (const SceneType& t : SceneTypes())
  {
    names.push_back(t.name);
    if (t.title != t.name)
      names.push_back(t.title);
  }
  return names;
}
} // namespace scene
} // namespace host
