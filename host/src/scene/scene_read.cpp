// Reading scene files: the whole tree is made apart from the document and only joins it when every
// node, value and index has been read and checked, so a refused file leaves nothing behind.
#include <limits.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "api_basematerial.h"
#include "api_description.h"
#include "api_nodedata.h"
#include "api_output.h"
#include "api_registry.h"
#include "api_subdivisionweighttag.h"
#include "host_panel.h"
#include "host_scene.h"
#include "nodes/spline_limits.h"
#include "scene/description_checks.h"
#include "scene/scene_json.h"
#include "scene/scene_types.h"

namespace host
{
namespace scene
{
namespace
{
const std::vector<std::string> kObjectKeys = {
  "type",  "name",     "id",       "level",     "matrix", "active",     "enabled", "data", "points",   "polygons",
  "ngons", "segments", "tangents", "selection", "hidden", "phongbreak", "obj",     "tags", "children", "userdata"};
const std::vector<std::string> kTagKeys = {"type", "name",   "id",        "level",    "active",       "data",
                                           "uvw",  "values", "selection", "userdata", "pointweights", "polygonweights"};
const std::vector<std::string> kMaterialKeys = {"type", "name", "id", "level", "data", "userdata", "shaders"};
const std::vector<std::string> kUserDataKeys = {"name", "type", "value"};
const std::vector<std::string> kSelectionKeys = {"points", "polygons", "edges"};

// A node made in the first pass, filled in the second.
struct Pending
{
  BaseList2D* node;
  const Json* json;
  std::string place;
};

std::string Folder(const std::string& path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string TypeText(LONG type)
{
  return std::to_string(type);
}

// The canonical path of an OBJ file named in the scene, which must lie inside the scene's folder.
std::string ConfinedPath(const std::string& sceneFolder, const std::string& relative, const std::string& place)
{
  if (relative.empty() || relative[0] == '/')
    throw FormatError{place, "an OBJ file is named by a path relative to the scene file"};
  char folder[PATH_MAX], file[PATH_MAX];
  if (!realpath(sceneFolder.c_str(), folder))
    throw FormatError{place, "the scene's folder cannot be resolved"};
  std::string joined = sceneFolder + "/" + relative;
  if (!realpath(joined.c_str(), file))
    throw FormatError{place, "the OBJ file " + joined + " does not exist"};
  std::string inside = std::string(folder) + "/";
  if (std::string(file).compare(0, inside.size(), inside) != 0)
    throw FormatError{place, "the OBJ file " + relative +
                               " lies outside the scene's folder; copy it into the scene's folder (a scene reads "
                               "files from its own folder only, so that a scene from elsewhere cannot read your "
                               "other files)"};
  return file;
}

class Reader
{
public:
  Reader(const std::string& path) : path_(path), folder_(Folder(path)) {}
  ~Reader()
  {
    for (BaseObject* root : roots_)
      BaseObject::Free(root);
    for (BaseMaterial* mat : materials_)
      BaseMaterial::Free(mat);
  }

  void Read(const Json& document, BaseDocument* doc)
  {
    // "render" is read by the render jobs (host_renderjobs.h), "actions" by host_actions.h.
    CheckObject(document, "", {"format", "version", "document", "objects", "materials", "render", "actions"},
                {"format", "version"});
    if (TextFromJson(document["format"], "/format") != kFormatName)
      throw FormatError{"/format", std::string("not a scene file (the format is not \"") + kFormatName + "\")"};
    LONG version = LongFromJson(document["version"], "/version");
    if (version < 1 || version > kFormatVersion)
      throw FormatError{"/version", "version " + std::to_string(version) + " is not one this host reads"};

    if (document.contains("materials"))
      MakeMaterials(document["materials"], "/materials");
    if (document.contains("objects"))
      MakeObjects(document["objects"], "/objects", nullptr);
    for (Pending& p : pending_)
      Fill(p);
    RefuseShaderLoops();
    Settings settings;
    if (document.contains("document"))
      settings = ReadSettings(document["document"], "/document");

    // Everything is read: the document takes the objects and the settings.
    BaseObject* pred = doc->GetFirstObject();
    while (pred && pred->GetNext())
      pred = pred->GetNext();
    for (BaseObject* root : roots_)
    {
      doc->InsertObject(root, nullptr, pred);
      pred = root;
    }
    std::vector<BaseObject*> roots;
    roots.swap(roots_);
    BaseMaterial* lastMaterial = doc->GetFirstMaterial();
    while (lastMaterial && lastMaterial->GetNext())
      lastMaterial = lastMaterial->GetNext();
    for (BaseMaterial* mat : materials_)
    {
      doc->InsertMaterial(mat, lastMaterial);
      lastMaterial = mat;
    }
    materials_.clear();
    for (BaseObject* op : active_)
      doc->SetActiveObject(op, SELECTION_ADD);
    if (settings.present)
    {
      doc->SetFps(settings.fps);
      doc->SetTime(settings.time);
      doc->SetMinTime(settings.minTime);
      doc->SetMaxTime(settings.maxTime);
      doc->SetMode(settings.mode);
      doc->GetDataInstance()->MergeContainer(settings.data);
    }
  }

private:
  struct Settings
  {
    bool present = false;
    LONG fps = 30;
    BaseTime time, minTime, maxTime;
    LONG mode = Mmodel;
    BaseContainer data;
  };

  // First pass: every node of the tree, allocated and initialised, with its scene ID.
  void MakeObjects(const Json& list, const std::string& place, BaseObject* parent)
  {
    if (!list.is_array())
      throw FormatError{place, "expected a list of objects"};
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      const Json& json = list[i];
      CheckObject(json, at, kObjectKeys, {"type"});
      BaseObject* op = AllocObject(json["type"], Place(at, "type"));
      if (parent)
        op->InsertUnderLast(parent);
      else
        roots_.push_back(op);
      Remember(op, json, at);
      if (json.contains("tags"))
        MakeTags(json["tags"], Place(at, "tags"), op);
      if (json.contains("children"))
        MakeObjects(json["children"], Place(at, "children"), op);
    }
  }

  void MakeTags(const Json& list, const std::string& place, BaseObject* op)
  {
    if (!list.is_array())
      throw FormatError{place, "expected a list of tags"};
    BaseTag* pred = op->GetLastTag();
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      const Json& json = list[i];
      CheckObject(json, at, kTagKeys, {"type"});
      BaseTag* tag = AllocTag(json["type"], Place(at, "type"));
      op->InsertTag(tag, pred);
      pred = tag;
      Remember(tag, json, at);
    }
  }

  // Materials with their shader trees: each shader belongs to the material or shader it is listed under.
  void MakeMaterials(const Json& list, const std::string& place)
  {
    if (!list.is_array())
      throw FormatError{place, "expected a list of materials"};
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      const Json& json = list[i];
      CheckObject(json, at, kMaterialKeys, {"type"});
      LONG type = TypeNumber(json["type"], Place(at, "type"), MaterialTypeOfName);
      BaseMaterial* mat = BaseMaterial::Alloc(type);
      if (!mat)
        throw FormatError{Place(at, "type"), host::plugins::Find(type) ? WhyNotMade(type, "material")
                                                                       : "unknown material type " + TypeText(type)};
      materials_.push_back(mat);
      Remember(mat, json, at);
      if (json.contains("shaders"))
        MakeShaders(json["shaders"], Place(at, "shaders"), mat);
    }
  }

  void MakeShaders(const Json& list, const std::string& place, BaseList2D* owner)
  {
    if (!list.is_array())
      throw FormatError{place, "expected a list of shaders"};
    BaseShader* pred = owner->GetFirstShader();
    while (pred && pred->GetNext())
      pred = pred->GetNext();
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      const Json& json = list[i];
      CheckObject(json, at, kMaterialKeys, {"type"});
      LONG type = LongFromJson(json["type"], Place(at, "type"));
      BaseShader* sh = BaseShader::Alloc(type);
      if (!sh)
        throw FormatError{Place(at, "type"), WhyNotMade(type, "shader")};
      owner->InsertShader(sh, pred);
      pred = sh;
      Remember(sh, json, at);
      if (json.contains("shaders"))
        MakeShaders(json["shaders"], Place(at, "shaders"), sh);
    }
  }

  LONG TypeNumber(const Json& type, const std::string& place, LONG (*byName)(const std::string&))
  {
    if (type.is_string())
    {
      LONG number = byName(type.get<std::string>());
      if (number == 0)
        throw FormatError{place, "unknown type \"" + type.get<std::string>() + "\""};
      return number;
    }
    return LongFromJson(type, place);
  }

  std::string WhyNotMade(LONG type, const char* kind)
  {
    const host::plugins::Registration* registration = host::plugins::Find(type);
    if (!registration)
      return std::string("unknown ") + kind + " type " + TypeText(type) +
             " (not built in, and no plug-in registered it)";
    if (host::plugins::KindName(registration->kind) != std::string(kind))
      return "type " + TypeText(type) + " (\"" + registration->name.Std() + "\") is registered as a " +
             host::plugins::KindName(registration->kind) + ", not as " + (kind[0] == 'o' ? "an " : "a ") + kind;
    return std::string("the ") + kind + " of type " + TypeText(type) +
           " could not be made (out of memory, or its Init failed)";
  }

  BaseObject* AllocObject(const Json& typeJson, const std::string& place)
  {
    LONG type = TypeNumber(typeJson, place, ObjectTypeOfName);
    BaseObject* op = BaseObject::Alloc(type);
    if (!op)
      throw FormatError{place, WhyNotMade(type, "object")};
    return op;
  }

  BaseTag* AllocTag(const Json& typeJson, const std::string& place)
  {
    LONG type = TypeNumber(typeJson, place, TagTypeOfName);
    if (IsGeometryTag(type))
      throw FormatError{place,
                        "geometry is written as the object's points, polygons, segments and tangents, not as a tag"};
    BaseTag* tag = BaseTag::Alloc(type);
    if (!tag)
      throw FormatError{place, WhyNotMade(type, "tag")};
    return tag;
  }

  void Remember(BaseList2D* node, const Json& json, const std::string& place)
  {
    pending_.push_back(Pending{node, &json, place});
    if (json.contains("id"))
    {
      LONG id = LongFromJson(json["id"], Place(place, "id"));
      if (!links_.nodeOfId.emplace(id, node).second)
        throw FormatError{Place(place, "id"), "the scene ID " + std::to_string(id) + " is used twice"};
    }
  }

  // Second pass: name, container, geometry and tag data, then the plug-in's Read with the stored level.
  void Fill(Pending& p)
  {
    const Json& json = *p.json;
    BaseList2D* node = p.node;
    if (json.contains("name"))
      node->SetName(String(TextFromJson(json["name"], Place(p.place, "name"))));
    std::vector<host::resources::ParameterInfo> parameters;
    if (json.contains("data"))
    {
      std::set<LONG> initIds = EntryIds(*node->GetDataInstance());
      MergeContainerFromJson(json["data"], Place(p.place, "data"), links_, *node->GetDataInstance());
      RefuseNonFiniteParameters(node, json["data"], Place(p.place, "data"));
      // A node whose plug-in gives no description is read as before, unchecked.
      host::resources::NodeParameters(node, parameters);
      std::vector<std::pair<std::string, std::string>> found;
      CheckEntriesAgainstDescription(node, parameters, json["data"], Place(p.place, "data"), initIds, found);
      for (const auto& w : found)
        warnings_.push_back(Error{path_, w.first, w.second});
      ClampStoredValues(node, json["data"], Place(p.place, "data"));
    }
    LONG level = json.contains("level") ? LongFromJson(json["level"], Place(p.place, "level")) : 0;
    bool active = json.contains("active") && BoolFromJson(json["active"], Place(p.place, "active"));

    if (json.contains("userdata"))
      FillUserData(node, json["userdata"], Place(p.place, "userdata"));

    if (node->IsInstanceOf(Mbase) || node->IsInstanceOf(Xbase))
    {
      // Materials and shaders hold no more than their container and user data.
    }
    else if (node->IsInstanceOf(Obase))
    {
      BaseObject* op = static_cast<BaseObject*>(node);
      if (json.contains("matrix"))
        op->SetMl(FiniteMatrixFromJson(json["matrix"], Place(p.place, "matrix")));
      if (json.contains("enabled"))
        op->SetDeformMode(BoolFromJson(json["enabled"], Place(p.place, "enabled")) ? TRUE : FALSE);
      FillGeometry(op, json, p.place);
      if (active)
        active_.push_back(op);
    }
    else
    {
      FillTag(static_cast<BaseTag*>(node), json, p.place);
      if (active)
        node->SetBit(BIT_ACTIVE);
    }

    if (NodeData* data = node->GetNodeData())
      if (!data->Read(node, nullptr, level))
        throw FormatError{p.place, "the plug-in refused to read this node at level " + std::to_string(level)};
    // Derived read-only values follow the stored ones, as after an edit.
    node->Message(MSG_DESCRIPTION_VALIDATE, nullptr);
    // Menus are checked after Read, which may bring an old level's values to the current choices.
    if (json.contains("data"))
      CheckMenuValues(node, parameters, json["data"], Place(p.place, "data"));
  }

  // A link entry of a node's data (in nested containers too) to another node of the scene, with its place.
  struct LinkEntry
  {
    BaseList2D* target;
    std::string place;
  };

  void CollectLinks(const Json& entries, const std::string& place, std::vector<LinkEntry>& links) const
  {
    for (size_t i = 0; i < entries.size(); ++i)
    {
      const Json& entry = entries[i];
      std::string at = Place(Place(place, i), "value");
      if (entry["type"] == "link" && entry["value"].is_number_integer())
      {
        auto it = links_.nodeOfId.find(entry["value"].get<LONG>());
        if (it != links_.nodeOfId.end())
          links.push_back(LinkEntry{it->second, at});
      }
      else if (entry["type"] == "container" && entry["value"].is_object() && entry["value"].contains("entries"))
        CollectLinks(entry["value"]["entries"], Place(at, "entries"), links);
    }
  }

  // A shader that reaches itself through its links would start itself without end when the scene is rendered:
  // a loop is refused at the link that closes it. Depth first without recursion, since chains of links can be
  // as long as the file.
  void RefuseShaderLoops() const
  {
    std::map<BaseList2D*, std::vector<LinkEntry>> linksOf;
    for (const Pending& p : pending_)
      if (p.node->IsInstanceOf(Xbase))
      {
        std::vector<LinkEntry>& links = linksOf[p.node];
        if (p.json->contains("data"))
          CollectLinks((*p.json)["data"], Place(p.place, "data"), links);
      }
    enum class Mark
    {
      Unseen,
      OnPath,
      Done
    };
    std::map<BaseList2D*, Mark> marks;
    for (const auto& start : linksOf)
    {
      if (marks[start.first] != Mark::Unseen)
        continue;
      std::vector<std::pair<BaseList2D*, size_t>> path{{start.first, 0}};
      marks[start.first] = Mark::OnPath;
      while (!path.empty())
      {
        auto& top = path.back();
        const std::vector<LinkEntry>& links = linksOf[top.first];
        if (top.second == links.size())
        {
          marks[top.first] = Mark::Done;
          path.pop_back();
          continue;
        }
        const LinkEntry& link = links[top.second++];
        if (!linksOf.count(link.target))
          continue; // not a shader
        Mark& mark = marks[link.target];
        if (mark == Mark::OnPath)
          throw FormatError{link.place, "this link closes a loop of shader links, which no render can start"};
        if (mark == Mark::Unseen)
        {
          mark = Mark::OnPath;
          path.push_back({link.target, 0});
        }
      }
    }
  }

  // User data: [{"name", "type" (real, time, long, string), "value"}], appended in order.
  void FillUserData(BaseList2D* node, const Json& list, const std::string& place)
  {
    if (!list.is_array())
      throw FormatError{place, "expected a list of user data"};
    if (node->GetDataInstance()->HasEntry(ID_USERDATA))
      throw FormatError{place, "user data comes either from \"userdata\" or from the entry " +
                                 std::to_string(ID_USERDATA) + " of \"data\""};
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      const Json& json = list[i];
      CheckObject(json, at, kUserDataKeys, kUserDataKeys);
      std::string name = TextFromJson(json["name"], Place(at, "name"));
      std::string type = TextFromJson(json["type"], Place(at, "type"));
      const Json& v = json["value"];
      std::string va = Place(at, "value");
      GeData value;
      if (type == "real")
        value = GeData(RealFromJson(v, va));
      else if (type == "long")
        value = GeData(LongFromJson(v, va));
      else if (type == "string")
        value = GeData(String(TextFromJson(v, va)));
      else if (type == "time")
      {
        if (!v.is_array() || v.size() != 2)
          throw FormatError{va, "expected [numerator, denominator]"};
        value = GeData(BaseTime(RealFromJson(v[0], Place(va, 0)), RealFromJson(v[1], Place(va, 1))));
      }
      else
        throw FormatError{Place(at, "type"), "user data is of type real, time, long or string"};
      if (host::nodes::AddUserData(node, String(name), value) == 0)
        throw FormatError{at, "out of memory for the user data"};
    }
  }

  // Stored values outside their parameters' ranges are brought within them, with a warning at their place.
  void ClampStoredValues(BaseList2D* node, const Json& entries, const std::string& place)
  {
    std::vector<host::resources::ClampedValue> clamped = host::resources::ClampToDescription(node);
    ClampSplineLimits(node, clamped);
    for (const host::resources::ClampedValue& c : clamped)
      warnings_.push_back(Error{path_, EntryPlace(entries, c.id, place), host::resources::DescribeClamp(c)});
  }

  // The host's splines have no description; their line objects use at most kMaxSplineSub intermediate points
  // per span, and a stored number beyond it is brought to it as a range would.
  static void ClampSplineLimits(BaseList2D* node, std::vector<host::resources::ClampedValue>& clamped)
  {
    BaseContainer* bc = node->GetDataInstance();
    if (!node->IsInstanceOf(Ospline) || bc->GetLong(SPLINEOBJECT_SUB) <= host::nodes::kMaxSplineSub)
      return;
    clamped.push_back({SPLINEOBJECT_SUB, *bc->GetDataPointer(SPLINEOBJECT_SUB), GeData(host::nodes::kMaxSplineSub),
                       "Intermediate Points"});
    bc->SetLong(SPLINEOBJECT_SUB, host::nodes::kMaxSplineSub);
  }

  void Require(bool ok, const std::string& place, const std::string& what, BaseList2D* node)
  {
    if (!ok)
      throw FormatError{place, "an object of type " + TypeText(node->GetType()) + " has no " + what};
  }

  void FillGeometry(BaseObject* op, const Json& json, const std::string& place)
  {
    bool isPolygon = op->IsInstanceOf(Opolygon) != 0;
    bool isSpline = op->IsInstanceOf(Ospline) != 0;
    bool isLine = op->IsInstanceOf(Oline) != 0;
    for (const char* key :
         {"points", "polygons", "ngons", "segments", "tangents", "obj", "selection", "hidden", "phongbreak"})
      if (json.contains(key))
      {
        std::string k = key;
        bool ok = (k == "points" || k == "selection" || k == "hidden")                   ? op->IsInstanceOf(Opoint) != 0
                  : (k == "polygons" || k == "ngons" || k == "obj" || k == "phongbreak") ? isPolygon
                  : k == "segments"                                                      ? (isSpline || isLine)
                                                                                         : isSpline;
        Require(ok, Place(place, key), k, op);
      }
    if (json.contains("obj"))
    {
      if (json.contains("points") || json.contains("polygons") || json.contains("ngons"))
        throw FormatError{Place(place, "obj"), "geometry comes either from an OBJ file or from points and polygons"};
      FillFromObj(static_cast<PolygonObject*>(op), json["obj"], Place(place, "obj"));
    }
    else if (isPolygon)
      FillPolygons(static_cast<PolygonObject*>(op), json, place);
    else if (isSpline || isLine)
      FillSegments(static_cast<PointObject*>(op), json, place, isSpline);
    if (op->IsInstanceOf(Opoint))
    {
      PointObject* po = static_cast<PointObject*>(op);
      if (json.contains("selection"))
        FillSelections(po, json["selection"], Place(place, "selection"), true);
      if (json.contains("hidden"))
        FillSelections(po, json["hidden"], Place(place, "hidden"), false);
    }
    if (json.contains("phongbreak"))
      FillPhongBreak(static_cast<PolygonObject*>(op), json["phongbreak"], Place(place, "phongbreak"));
  }

  std::vector<Vector> ReadPoints(const Json& json, const std::string& place)
  {
    std::vector<Vector> points;
    if (!json.contains("points"))
      return points;
    const Json& list = json["points"];
    if (!list.is_array())
      throw FormatError{Place(place, "points"), "expected a list of [x, y, z]"};
    points.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
      points.push_back(FiniteVectorFromJson(list[i], Place(Place(place, "points"), i)));
    if (points.size() > (size_t)MAXLONGl)
      throw FormatError{Place(place, "points"), "too many points"};
    return points;
  }

  LONG CornerIndex(const Json& value, const std::string& place, LONG pointCount)
  {
    LONG index = LongFromJson(value, place);
    if (index < 0 || index >= pointCount)
      throw FormatError{place, "corner index " + std::to_string(index) + " is beyond the point count " +
                                 std::to_string(pointCount)};
    return index;
  }

  void FillPolygons(PolygonObject* op, const Json& json, const std::string& place)
  {
    std::vector<Vector> points = ReadPoints(json, place);
    std::vector<CPolygon> polygons;
    if (json.contains("polygons"))
    {
      const Json& list = json["polygons"];
      std::string at = Place(place, "polygons");
      if (!list.is_array())
        throw FormatError{at, "expected a list of [a, b, c] or [a, b, c, d]"};
      LONG count = (LONG)points.size();
      for (size_t i = 0; i < list.size(); ++i)
      {
        std::string pa = Place(at, i);
        const Json& p = list[i];
        if (!p.is_array() || (p.size() != 3 && p.size() != 4))
          throw FormatError{pa, "a polygon is [a, b, c] or [a, b, c, d]"};
        CPolygon poly(CornerIndex(p[0], Place(pa, 0), count), CornerIndex(p[1], Place(pa, 1), count),
                      CornerIndex(p[2], Place(pa, 2), count));
        if (p.size() == 4)
          poly.d = CornerIndex(p[3], Place(pa, 3), count);
        polygons.push_back(poly);
      }
    }
    std::vector<std::vector<ULONG>> ngons;
    bool hasNgons = json.contains("ngons");
    if (hasNgons)
      ngons = ReadNgons(json["ngons"], Place(place, "ngons"), (LONG)polygons.size());
    SetPolygons(op, points, polygons, place, hasNgons ? &ngons : nullptr);
  }

  // N-gon outlines: entries of edge number (4 * polygon + side) and flag bits, on existing polygons.
  std::vector<std::vector<ULONG>> ReadNgons(const Json& list, const std::string& place, LONG polygonCount)
  {
    if (!list.is_array())
      throw FormatError{place, "expected a list of n-gon outlines"};
    std::vector<std::vector<ULONG>> ngons;
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      if (!list[i].is_array() || list[i].empty())
        throw FormatError{at, "an n-gon is a list of outline entries"};
      std::vector<ULONG> entries;
      for (size_t k = 0; k < list[i].size(); ++k)
      {
        const Json& e = list[i][k];
        if (!e.is_number_unsigned() || e.get<unsigned long long>() > 0xFFFFFFFFull)
          throw FormatError{Place(at, k), "expected an outline entry (an unsigned 32-bit number)"};
        ULONG entry = (ULONG)e.get<unsigned long long>();
        if ((LONG)((entry & PGONEDGE_EDGEMASK) / 4) >= polygonCount)
          throw FormatError{Place(at, k), "edge " + std::to_string(entry & PGONEDGE_EDGEMASK) +
                                            " lies on a polygon beyond the polygon count " +
                                            std::to_string(polygonCount)};
        entries.push_back(entry);
      }
      ngons.push_back(entries);
    }
    return ngons;
  }

  void SetPolygons(PolygonObject* op, const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
                   const std::string& place, const std::vector<std::vector<ULONG>>* ngons = nullptr)
  {
    if (!op->ResizeObject((LONG)points.size(), (LONG)polygons.size(), ngons ? (LONG)ngons->size() : -1))
      throw FormatError{place, "out of memory for the geometry"};
    std::copy(points.begin(), points.end(), op->GetPointW());
    std::copy(polygons.begin(), polygons.end(), op->GetPolygonW());
    if (ngons && !ngons->empty())
    {
      Pgon* pgons = op->GetNgonBase() ? op->GetNgonBase()->GetNgons() : nullptr;
      if (!pgons)
        throw FormatError{place, "out of memory for the n-gons"};
      for (size_t i = 0; i < ngons->size(); ++i)
      {
        const std::vector<ULONG>& entries = (*ngons)[i];
        if (!pgons[i].Resize((LONG)entries.size()))
          throw FormatError{place, "out of memory for the n-gons"};
        for (size_t k = 0; k < entries.size(); ++k)
          pgons[i].SetEdge((LONG)k, entries[k]);
      }
    }
    op->RefreshNgons();
  }

  void FillFromObj(PolygonObject* op, const Json& value, const std::string& place)
  {
    std::string path = ConfinedPath(folder_, TextFromJson(value, place), place);
    Error error;
    PolygonObject* mesh = ReadObj(path, &error);
    if (!mesh)
      throw FormatError{place, error.Text()};
    std::unique_ptr<PolygonObject, void (*)(PolygonObject*)> owned(mesh, [](PolygonObject* m) {
      BaseObject* o = m;
      BaseObject::Free(o);
    });
    std::vector<Vector> points(mesh->GetPointR(), mesh->GetPointR() + mesh->GetPointCount());
    std::vector<CPolygon> polygons(mesh->GetPolygonR(), mesh->GetPolygonR() + mesh->GetPolygonCount());
    SetPolygons(op, points, polygons, place);
    if (BaseTag* uvw = mesh->GetTag(Tuvw))
    {
      BaseTag* clone = static_cast<BaseTag*>(uvw->GetClone());
      if (!clone)
        throw FormatError{place, "out of memory for the texture coordinates"};
      op->InsertTag(clone, op->GetLastTag());
    }
  }

  void FillSegments(PointObject* op, const Json& json, const std::string& place, bool isSpline)
  {
    std::vector<Vector> points = ReadPoints(json, place);
    std::vector<Segment> segments;
    if (json.contains("segments"))
    {
      const Json& list = json["segments"];
      std::string at = Place(place, "segments");
      if (!list.is_array())
        throw FormatError{at, "expected a list of [count, closed]"};
      long long total = 0;
      for (size_t i = 0; i < list.size(); ++i)
      {
        std::string sa = Place(at, i);
        if (!list[i].is_array() || list[i].size() != 2)
          throw FormatError{sa, "a segment is [count, closed]"};
        Segment s;
        s.cnt = LongFromJson(list[i][0], Place(sa, 0));
        s.closed = BoolFromJson(list[i][1], Place(sa, 1)) ? TRUE : FALSE;
        if (s.cnt < 1)
          throw FormatError{Place(sa, 0), "a segment holds at least one point"};
        total += s.cnt;
        segments.push_back(s);
      }
      if (total != (long long)points.size())
        throw FormatError{at, "the segments hold " + std::to_string(total) + " points, the object has " +
                                std::to_string(points.size())};
    }
    Bool resized = isSpline ? static_cast<SplineObject*>(op)->ResizeObject((LONG)points.size(), (LONG)segments.size())
                            : static_cast<LineObject*>(op)->ResizeObject((LONG)points.size(), (LONG)segments.size());
    if (!resized)
      throw FormatError{place, "out of memory for the geometry"};
    std::copy(points.begin(), points.end(), op->GetPointW());
    if (!segments.empty())
    {
      Segment* target =
        isSpline ? static_cast<SplineObject*>(op)->GetSegmentW() : static_cast<LineObject*>(op)->GetSegmentW();
      std::copy(segments.begin(), segments.end(), target);
    }
    if (isSpline && json.contains("tangents"))
      FillTangents(static_cast<SplineObject*>(op), json["tangents"], Place(place, "tangents"));
  }

  void FillTangents(SplineObject* op, const Json& list, const std::string& place)
  {
    if (!list.is_array() || (LONG)list.size() != op->GetPointCount())
      throw FormatError{place, "expected one [left x, y, z, right x, y, z] per point (" +
                                 std::to_string(op->GetPointCount()) + ")"};
    if (!op->GetTangentW() && !op->MakeVariableTag(Ttangent, op->GetPointCount()))
      throw FormatError{place, "out of memory for the tangents"};
    Tangent* tangents = op->GetTangentW();
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      if (!list[i].is_array() || list[i].size() != 6)
        throw FormatError{at, "a tangent is [left x, y, z, right x, y, z]"};
      tangents[i].vl =
        Vector(FiniteRealFromJson(list[i][0], Place(at, 0)), FiniteRealFromJson(list[i][1], Place(at, 1)),
               FiniteRealFromJson(list[i][2], Place(at, 2)));
      tangents[i].vr =
        Vector(FiniteRealFromJson(list[i][3], Place(at, 3)), FiniteRealFromJson(list[i][4], Place(at, 4)),
               FiniteRealFromJson(list[i][5], Place(at, 5)));
    }
  }

  // Inclusive ranges [first, last] of indices below count.
  void FillRanges(BaseSelect* select, const Json& list, const std::string& place, LONG count)
  {
    if (!list.is_array())
      throw FormatError{place, "expected a list of [first, last] ranges"};
    select->DeselectAll();
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      if (!list[i].is_array() || list[i].size() != 2)
        throw FormatError{at, "a range is [first, last]"};
      LONG first = LongFromJson(list[i][0], Place(at, 0));
      LONG last = LongFromJson(list[i][1], Place(at, 1));
      if (first < 0 || last < first || last >= count)
        throw FormatError{at, "the range [" + std::to_string(first) + ", " + std::to_string(last) +
                                "] does not lie within 0 .. " + std::to_string(count - 1)};
      if (!select->SelectAll(first, last))
        throw FormatError{at, "out of memory for the selection"};
    }
  }

  void FillPhongBreak(PolygonObject* op, const Json& json, const std::string& place)
  {
    LONG count = op->GetPolygonCount();
    if (count > MAXLONGl / 4)
      throw FormatError{place, "too many polygons for edge numbers"};
    FillRanges(op->GetPhongBreak(), json, place, 4 * count);
  }

  void FillSelections(PointObject* op, const Json& json, const std::string& place, bool selected)
  {
    CheckObject(json, place, kSelectionKeys);
    PolygonObject* poly = op->IsInstanceOf(Opolygon) ? static_cast<PolygonObject*>(op) : nullptr;
    if (json.contains("points"))
      FillRanges(selected ? op->GetPointS() : op->GetPointH(), json["points"], Place(place, "points"),
                 op->GetPointCount());
    for (const char* key : {"polygons", "edges"})
      if (json.contains(key))
      {
        if (!poly)
          throw FormatError{Place(place, key), "only polygon objects have polygon and edge selections"};
        bool edges = std::string(key) == "edges";
        BaseSelect* select = edges ? (selected ? poly->GetEdgeS() : poly->GetEdgeH())
                                   : (selected ? poly->GetPolygonS() : poly->GetPolygonH());
        LONG count = poly->GetPolygonCount();
        if (edges && count > MAXLONGl / 4)
          throw FormatError{Place(place, key), "too many polygons for edge numbers"};
        FillRanges(select, json[key], Place(place, key), edges ? 4 * count : count);
      }
  }

  void FillTag(BaseTag* tag, const Json& json, const std::string& place)
  {
    BaseObject* op = tag->GetObject();
    PointObject* po = op && op->IsInstanceOf(Opoint) ? static_cast<PointObject*>(op) : nullptr;
    PolygonObject* poly = op && op->IsInstanceOf(Opolygon) ? static_cast<PolygonObject*>(op) : nullptr;
    if (json.contains("uvw"))
    {
      std::string at = Place(place, "uvw");
      if (!tag->IsInstanceOf(Tuvw))
        throw FormatError{at, "only a UVW tag holds texture coordinates"};
      const Json& list = json["uvw"];
      if (!list.is_array())
        throw FormatError{at, "expected one list of 12 numbers per polygon"};
      if (!poly)
        throw FormatError{at, "a UVW tag holds texture coordinates of polygons; an object of type " +
                                std::to_string(op ? op->GetType() : 0) + " has none"};
      if ((LONG)list.size() != poly->GetPolygonCount())
        throw FormatError{at, "a UVW tag holds one record per polygon of its object (" +
                                std::to_string(poly->GetPolygonCount()) + "), not " + std::to_string(list.size())};
      UVWTag* uvw = static_cast<UVWTag*>(tag);
      if (!uvw->Resize((LONG)list.size()))
        throw FormatError{at, "out of memory for the texture coordinates"};
      for (size_t i = 0; i < list.size(); ++i)
      {
        std::string ra = Place(at, i);
        if (!list[i].is_array() || list[i].size() != 12)
          throw FormatError{ra, "a UVW record is [ua, va, wa, ub, vb, wb, uc, vc, wc, ud, vd, wd]"};
        Real v[12];
        for (size_t k = 0; k < 12; ++k)
          v[k] = FiniteRealFromJson(list[i][k], Place(ra, k));
        uvw->Set((LONG)i, UVWStruct(Vector(v[0], v[1], v[2]), Vector(v[3], v[4], v[5]), Vector(v[6], v[7], v[8]),
                                    Vector(v[9], v[10], v[11])));
      }
    }
    if (json.contains("values"))
    {
      std::string at = Place(place, "values");
      if (!tag->IsInstanceOf(Tvertexmap))
        throw FormatError{at, "only a vertex map holds values"};
      const Json& list = json["values"];
      if (!list.is_array() || !po || (LONG)list.size() != po->GetPointCount())
        throw FormatError{at, "a vertex map holds one value per point of its object (" +
                                std::to_string(po ? po->GetPointCount() : 0) + ")"};
      VariableTag* map = static_cast<VariableTag*>(tag);
      if (!map->Resize((LONG)list.size()))
        throw FormatError{at, "out of memory for the vertex map"};
      SReal* values = static_cast<SReal*>(map->GetDataAddressW());
      for (size_t i = 0; i < list.size(); ++i)
        values[i] = (SReal)FiniteRealFromJson(list[i], Place(at, i));
    }
    if (json.contains("pointweights") || json.contains("polygonweights"))
      FillSubdivisionWeights(tag, json, place);
    if (json.contains("selection"))
    {
      std::string at = Place(place, "selection");
      LONG count = 0;
      if (tag->IsInstanceOf(Tpointselection) && po)
        count = po->GetPointCount();
      else if (tag->IsInstanceOf(Tpolygonselection) && poly)
        count = poly->GetPolygonCount();
      else if (tag->IsInstanceOf(Tedgeselection) && poly && poly->GetPolygonCount() <= MAXLONGl / 4)
        count = 4 * poly->GetPolygonCount();
      else
        throw FormatError{at, "only a selection tag on an object with such elements holds a selection"};
      FillRanges(static_cast<SelectionTag*>(tag)->GetBaseSelect(), json["selection"], at, count);
    }
  }

  // A weight as the tag stores it (32-bit): finite and within the float range.
  static SReal WeightFromJson(const Json& value, const std::string& place)
  {
    Real v = RealFromJson(value, place);
    if (!std::isfinite(v) || std::fabs(v) > (Real)std::numeric_limits<SReal>::max())
      throw FormatError{place, "a weight is a finite 32-bit number"};
    return (SReal)v;
  }

  // The weights set the tag's own counts: one per listed value or record.
  void FillSubdivisionWeights(BaseTag* tag, const Json& json, const std::string& place)
  {
    if (!tag->IsInstanceOf(Tsds))
      throw FormatError{place, "only a subdivision-weights tag holds weights"};
    std::vector<SReal> points;
    std::vector<PolygonWeight> polygons;
    if (json.contains("pointweights"))
    {
      std::string at = Place(place, "pointweights");
      const Json& list = json["pointweights"];
      if (!list.is_array())
        throw FormatError{at, "expected one weight per point"};
      for (size_t i = 0; i < list.size(); ++i)
        points.push_back(WeightFromJson(list[i], Place(at, i)));
    }
    if (json.contains("polygonweights"))
    {
      std::string at = Place(place, "polygonweights");
      const Json& list = json["polygonweights"];
      if (!list.is_array())
        throw FormatError{at, "expected one list of 4 weights per polygon"};
      for (size_t i = 0; i < list.size(); ++i)
      {
        std::string ra = Place(at, i);
        if (!list[i].is_array() || list[i].size() != 4)
          throw FormatError{ra, "a polygon's weights are [ab, bc, cd, da]"};
        PolygonWeight w;
        w.ab = WeightFromJson(list[i][0], Place(ra, 0));
        w.bc = WeightFromJson(list[i][1], Place(ra, 1));
        w.cd = WeightFromJson(list[i][2], Place(ra, 2));
        w.da = WeightFromJson(list[i][3], Place(ra, 3));
        polygons.push_back(w);
      }
    }
    if (points.size() > (size_t)MAXLONGl || polygons.size() > (size_t)MAXLONGl ||
        !static_cast<SubdivisionWeightTag*>(tag)->SetWeights(points.data(), (LONG)points.size(), polygons.data(),
                                                             (LONG)polygons.size()))
      throw FormatError{place, "out of memory for the subdivision weights"};
  }

  Settings ReadSettings(const Json& json, const std::string& place)
  {
    CheckObject(json, place, {"fps", "time", "mintime", "maxtime", "mode", "data"});
    Settings s;
    s.present = true;
    auto time = [&](const char* key, BaseTime def) {
      if (!json.contains(key))
        return def;
      const Json& t = json[key];
      std::string at = Place(place, key);
      if (!t.is_array() || t.size() != 2)
        throw FormatError{at, "expected [numerator, denominator]"};
      return BaseTime(RealFromJson(t[0], Place(at, 0)), RealFromJson(t[1], Place(at, 1)));
    };
    if (json.contains("fps"))
    {
      s.fps = LongFromJson(json["fps"], Place(place, "fps"));
      if (s.fps < 1)
        throw FormatError{Place(place, "fps"), "at least one frame per second"};
    }
    s.time = time("time", BaseTime());
    s.minTime = time("mintime", BaseTime());
    s.maxTime = time("maxtime", BaseTime(90.0, 30.0));
    if (json.contains("mode"))
    {
      s.mode = LongFromJson(json["mode"], Place(place, "mode"));
      if (s.mode != Mpoints && s.mode != Medges && s.mode != Mpolygons && s.mode != Mmodel)
        throw FormatError{Place(place, "mode"), "the mode is one of 5 (points), 6 (edges), 7 (polygons), 11 (model)"};
    }
    if (json.contains("data"))
      MergeContainerFromJson(json["data"], Place(place, "data"), links_, s.data);
    return s;
  }

public:
  std::vector<Error> warnings_;

private:
  std::string path_;
  std::string folder_;
  std::vector<BaseObject*> roots_;
  std::vector<BaseMaterial*> materials_;
  std::vector<Pending> pending_;
  std::vector<BaseObject*> active_;
  LinkReader links_;
};
} // namespace

namespace
{
void CollectInputs(const Json& list, const std::string& folder, std::vector<std::string>& files)
{
  if (!list.is_array())
    return;
  for (const Json& object : list)
  {
    if (!object.is_object())
      continue;
    if (object.contains("obj") && object["obj"].is_string())
    {
      try
      {
        files.push_back(ConfinedPath(folder, object["obj"].get<std::string>(), ""));
      }
      catch (const FormatError&)
      {
        // Load reports it.
      }
    }
    if (object.contains("children"))
      CollectInputs(object["children"], folder, files);
  }
}
} // namespace

std::vector<std::string> InputFiles(const std::string& path)
{
  std::vector<std::string> files;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved))
    files.push_back(resolved);
  Json document;
  if (host::files::ReadJsonFile(path, document, nullptr) && document.is_object() && document.contains("objects"))
    CollectInputs(document["objects"], Folder(path), files);
  return files;
}

void ReportWarnings(const std::vector<Error>& found, std::vector<Error>* warnings)
{
  for (const Error& w : found)
  {
    if (warnings)
      warnings->push_back(w);
    else
      host::output::Write(host::output::Channel::Console, "warning: " + w.Text());
  }
}

bool Load(const std::string& path, BaseDocument* doc, Error* error, std::vector<Error>* warnings)
{
  if (!doc)
    return Fail(error, path, "", "no document to load into");
  Json document;
  if (!host::files::ReadJsonFile(path, document, error))
    return false;
  Reader reader(path);
  if (!host::files::ReadChecked(path, error, [&] { reader.Read(document, doc); }))
    return false;
  ReportWarnings(reader.warnings_, warnings);
  return true;
}
} // namespace scene
} // namespace host
