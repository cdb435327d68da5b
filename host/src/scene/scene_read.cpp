// Reading scene files: the whole tree is made apart from the document and only joins it when every
// node, value and index has been read and checked, so a refused file leaves nothing behind.
#include <limits.h>
#include <stdlib.h>

#include <map>
#include <set>

#include "api_basematerial.h"
#include "api_description.h"
#include "api_nodedata.h"
#include "api_output.h"
#include "api_registry.h"
#include "host_panel.h"
#include "host_scene.h"
#include "scene/description_checks.h"
#include "scene/geometry_read.h"
#include "scene/scene_json.h"
#include "scene/tag_read.h"
#include "scene/scene_types.h"
#include "host_output.h"
#include "host_registry.h"
#include "host_nodes.h"
#include "host_stop.h"

namespace host
{
namespace scene
{
namespace
{
// The keys an object entry may have; CheckObject refuses any other key and requires only "type".
// Keys not read in this file, such as the geometry keys and "obj", reach FillGeometry with the
// whole entry.
const std::vector<std::string> kObjectKeys = {
  "type",  "name",     "id",       "level",     "matrix", "active",     "enabled", "data", "points",   "polygons",
  "ngons", "segments", "tangents", "selection", "hidden", "phongbreak", "obj",     "tags", "children", "userdata"};
// Tag entries allow the node keys plus the tag data keys, which reach FillTag with the whole
// entry; as with objects, only "type" is required.
const std::vector<std::string> kTagKeys = {"type", "name",   "id",        "level",    "active",       "data",
                                           "uvw",  "values", "selection", "userdata", "pointweights", "polygonweights"};
// Used for shaders as well as materials, so a shader entry may itself hold "shaders" and nest to
// any depth.
const std::vector<std::string> kMaterialKeys = {"type", "name", "id", "level", "data", "userdata", "shaders"};
// Passed as both the allowed and the required keys, so each user data entry has exactly these
// three.
const std::vector<std::string> kUserDataKeys = {"name", "type", "value"};

// A node made in the first pass, filled in the second.
struct Pending
{
  // Until Read hands the tree over, the node hangs from an entry of roots_ or materials_, under
  // its parent, owner or object.
  BaseList2D* node;
  // Points into the parsed document, which must outlive the Reader; Load declares the document
  // first, so the Reader is destroyed before it.
  const Json* json;
  // The entry's path, such as "/objects/0/children/2", used to name the place in each FormatError.
  std::string place;
};

// OBJ paths are taken relative to this folder. "/a/b/s.json" gives "/a/b", "/s.json" gives "/" (a
// slash at 0 keeps one character), and "s.json" gives ".".
std::string Folder(const std::string& path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string TypeText(LONG type)
{
  return std::to_string(type);
}

// Owns every node it makes until Read inserts them. A throw at any step leaves them in roots_ and
// materials_, and the destructor frees them; a finished Read empties both lists, so nothing the
// document now holds is freed.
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

  // Materials and objects are all made and their IDs registered before any node is filled, so a
  // link may name a node that comes later in the file. The document itself is changed only after
  // the last step that can throw.
  void Read(const Json& document, BaseDocument* doc)
  {
    // "render" is read by the render jobs (host_renderjobs.h), "actions" by host_actions.h.
    CheckObject(document, "", {"format", "version", "document", "objects", "materials", "render", "actions"},
                {"format", "version"});
    if (TextFromJson(document["format"], "/format") != kFormatName)
      throw FormatError{"/format", std::string("not a scene file (the format is not \"") + kFormatName + "\")"};
    LONG version = LongFromJson(document["version"], "/version");
    // Any version from 1 to kFormatVersion inclusive is accepted; 0, negatives and newer versions
    // are refused.
    if (version < 1 || version > kFormatVersion)
      throw FormatError{"/version", "version " + std::to_string(version) + " is not one this host reads"};

    // Materials are made first, so their entries come first in pending_ and are filled before the
    // objects.
    if (document.contains("materials"))
      MakeMaterials(document["materials"], "/materials");
    if (document.contains("objects"))
      MakeObjects(document["objects"], "/objects", nullptr);
    // Nodes are filled in the order they were made: each parent, then its tags, then its children.
    for (Pending& p : pending_)
    {
      // Checked before each node, so a long file can be abandoned between nodes.
      if (host::StopRequested())
        throw FormatError{p.place, host::files::kReadingStopped};
      Fill(p);
    }
    // Needs every scene ID in links_; it reads only the JSON and the node types.
    RefuseShaderLoops();
    Settings settings;
    if (document.contains("document"))
      settings = ReadSettings(document["document"], "/document");

    // Everything is read: the document takes the objects and the settings.
    BaseObject* pred = doc->GetFirstObject();
    // The new roots go after the document's last top-level object, keeping any existing objects
    // first and the file's roots in file order.
    while (pred && pred->GetNext())
      pred = pred->GetNext();
    for (BaseObject* root : roots_)
    {
      doc->InsertObject(root, nullptr, pred);
      pred = root;
    }
    std::vector<BaseObject*> roots;
    // Empties roots_ so that the destructor does not free objects the document now holds; the
    // local vector is simply dropped.
    roots.swap(roots_);
    BaseMaterial* lastMaterial = doc->GetFirstMaterial();
    while (lastMaterial && lastMaterial->GetNext())
      lastMaterial = lastMaterial->GetNext();
    for (BaseMaterial* mat : materials_)
    {
      doc->InsertMaterial(mat, lastMaterial);
      lastMaterial = mat;
    }
    // Cleared for the same reason as roots_ above.
    materials_.clear();
    // SELECTION_ADD adds to the selection the document already has instead of replacing it.
    for (BaseObject* op : active_)
      doc->SetActiveObject(op, SELECTION_ADD);
    // Without a "document" key, the document keeps its own frame rate, times, mode and settings.
    if (settings.present)
    {
      doc->SetFps(settings.fps);
      doc->SetTime(settings.time);
      doc->SetMinTime(settings.minTime);
      doc->SetMaxTime(settings.maxTime);
      doc->SetMode(settings.mode);
      // Merged, so settings entries the file does not name keep their values.
      doc->GetDataInstance()->MergeContainer(settings.data);
    }
  }

private:
  // Values used when a key of "document" is missing; maxTime's default is set in ReadSettings.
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
    // Called again for each "children" list, so the recursion depth follows the nesting depth of
    // the file.
    if (!list.is_array())
      throw FormatError{place, "expected a list of objects"};
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      const Json& json = list[i];
      CheckObject(json, at, kObjectKeys, {"type"});
      BaseObject* op = AllocObject(json["type"], Place(at, "type"));
      // The object is placed under its parent or in roots_ before anything else can throw, so even
      // a failing object is freed with the rest.
      if (parent)
        op->InsertUnderLast(parent);
      else
        roots_.push_back(op);
      // Remembered before its tags and children, which gives pending_ its depth-first file order.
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
    // Tags are appended after any the object already has, in file order.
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
      // UVW tags are noted so that the OBJ file's texture coordinates can later go into one of
      // them.
      if (tag->GetType() == Tuvw)
        NoteUvwTag(op, static_cast<UVWTag*>(tag), json, at);
    }
  }

  void NoteUvwTag(const BaseObject* op, UVWTag* tag, const Json& json, const std::string& place)
  {
    // operator[] makes an empty record for the object on its first UVW tag.
    DeclaredUvw& declared = declaredUvw_[op];
    if (json.contains("uvw"))
    {
      // Only the first UVW tag with data of its own is remembered, as the place to name in the
      // error.
      if (declared.withData.empty())
        declared.withData = Place(place, "uvw");
    }
    else if (!declared.empty)
      declared.empty = tag;
  }

  // An OBJ file's texture coordinates go into the object's first declared UVW tag without data of its own, which
  // keeps its scene ID and place; a declared tag with data of its own would stand beside them unseen.
  void FillGeometryWithDeclaredUvw(BaseObject* op, const Json& json, const std::string& place,
                                   std::vector<Error>& warnings)
  {
    // With no declared UVW tag, texCoords.into stays at its default, and FillGeometry decides
    // where any coordinates go.
    auto declared = declaredUvw_.find(op);
    ObjTexCoords texCoords;
    if (declared != declaredUvw_.end())
      texCoords.into = declared->second.empty;
    FillGeometry(op, json, place, folder_, &warnings, &texCoords);
    // This refuses only when the OBJ file gave coordinates and a tag also has its own. For
    // example, tags [uvw with "uvw", uvw without] and an OBJ file with texture coordinates: the
    // second tag receives them, and the error names the first tag's "uvw".
    if (texCoords.read && declared != declaredUvw_.end() && !declared->second.withData.empty())
      throw FormatError{declared->second.withData,
                        "the object's OBJ file gives it texture coordinates, and a UVW tag with coordinates of its own "
                        "would stand beside them; leave out this \"uvw\" and the tag receives the file's"};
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
      // A material type is given by name ("material") or by number.
      LONG type = TypeNumber(json["type"], Place(at, "type"), MaterialTypeOfName, MaterialTypeNames(), "material");
      BaseMaterial* mat = BaseMaterial::Alloc(type);
      // When Alloc fails, a registered type gets WhyNotMade's reason, and any other number is
      // called unknown.
      if (!mat)
        throw FormatError{Place(at, "type"), host::plugins::Find(type) ? WhyNotMade(type, "material")
                                                                       : "unknown material type " + TypeText(type)};
      // Kept before Remember, so a duplicate ID refused there still leaves the material in
      // materials_ to be freed.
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
    // New shaders go after the owner's last existing shader.
    BaseShader* pred = owner->GetFirstShader();
    while (pred && pred->GetNext())
      pred = pred->GetNext();
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string at = Place(place, i);
      const Json& json = list[i];
      CheckObject(json, at, kMaterialKeys, {"type"});
      // Shaders are given only by number; a name here fails LongFromJson.
      LONG type = LongFromJson(json["type"], Place(at, "type"));
      BaseShader* sh = BaseShader::Alloc(type);
      if (!sh)
        throw FormatError{Place(at, "type"), WhyNotMade(type, "shader")};
      // Inserted before Remember, so a shader refused for a duplicate ID is still owned by its
      // owner and freed with it.
      owner->InsertShader(sh, pred);
      pred = sh;
      Remember(sh, json, at);
      if (json.contains("shaders"))
        MakeShaders(json["shaders"], Place(at, "shaders"), sh);
    }
  }

  // A type by its name among names, or by its number (a plug-in's registration ID).
  LONG TypeNumber(const Json& type, const std::string& place, LONG (*byName)(const std::string&),
                  const std::vector<std::string>& names, const char* kind)
  {
    if (type.is_string())
    {
      std::string name = type.get<std::string>();
      LONG number = byName(name);
      // The lookups return 0 for a name they do not know, so 0 stands for "no such name".
      if (number == 0)
      {
        std::string list;
        for (const std::string& n : names)
          list += (list.empty() ? "" : ", ") + n;
        throw FormatError{place, "unknown type \"" + name + "\"" + DidYouMean(name, names) + "; the " + kind +
                                   " types are " + list +
                                   ", or a plug-in's registration ID (plughost plugins lists "
                                   "them)"};
      }
      return number;
    }
    // Any other JSON value must be a whole number; LongFromJson refuses the rest.
    return LongFromJson(type, place);
  }

  // The reason is chosen in three steps: nothing registered under the number, registered as a
  // different kind, or of the right kind but not made.
  std::string WhyNotMade(LONG type, const char* kind)
  {
    const host::plugins::Registration* registration = host::plugins::Find(type);
    if (!registration)
      return std::string("unknown ") + kind + " type " + TypeText(type) +
             " (not built in, and no plug-in registered it)";
    // For example, a tag's ID given as an object type reads 'is registered as a tag, not as an
    // object'; the article is "an" only for a kind starting with 'o'.
    if (host::plugins::KindName(registration->kind) != std::string(kind))
      return "type " + TypeText(type) + " (\"" + registration->name.Std() + "\") is registered as a " +
             host::plugins::KindName(registration->kind) + ", not as " + (kind[0] == 'o' ? "an " : "a ") + kind;
    return std::string("the ") + kind + " of type " + TypeText(type) +
           " could not be made (out of memory, or its Init failed)";
  }

  BaseObject* AllocObject(const Json& typeJson, const std::string& place)
  {
    LONG type = TypeNumber(typeJson, place, ObjectTypeOfName, ObjectTypeNames(), "object");
    BaseObject* op = BaseObject::Alloc(type);
    if (!op)
      throw FormatError{place, WhyNotMade(type, "object")};
    return op;
  }

  BaseTag* AllocTag(const Json& typeJson, const std::string& place)
  {
    LONG type = TypeNumber(typeJson, place, TagTypeOfName, TagTypeNames(), "tag");
    // Points, polygons, segments and tangents come from the object's own keys, so these tags
    // cannot also be listed.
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
    // Pushed before the ID is checked, so a node refused for a duplicate ID is still in pending_.
    pending_.push_back(Pending{node, &json, place});
    if (json.contains("id"))
    {
      LONG id = LongFromJson(json["id"], Place(place, "id"));
      // One map serves objects, tags, materials and shaders, so each scene ID is unique across all
      // of them. emplace returns false when the ID is already there.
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
    // The parameters that were checked are kept for the menu check after Read.
    if (json.contains("data"))
      parameters = MergeCheckedEntries(node, json["data"], Place(p.place, "data"), links_, path_, warnings_);
    // A missing level is 0; it is passed to the plug-in's Read below.
    LONG level = json.contains("level") ? LongFromJson(json["level"], Place(p.place, "level")) : 0;
    // A node is active only when "active" is given and true.
    bool active = json.contains("active") && BoolFromJson(json["active"], Place(p.place, "active"));

    // After "data" has been merged, so FillUserData can tell when "data" already holds ID_USERDATA
    // and refuse the two sources together.
    if (json.contains("userdata"))
      FillUserData(node, json["userdata"], Place(p.place, "userdata"));

    // Materials are Mbase and shaders Xbase; neither has matrix, geometry or tag data.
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
      std::vector<Error> objWarnings;
      // Geometry is filled on every object, with or without geometry keys; its warnings are
      // collected and filed as ObjFile warnings.
      FillGeometryWithDeclaredUvw(op, json, p.place, objWarnings);
      for (const Error& w : objWarnings)
        warnings_.Add(WarningKind::ObjFile, w);
      // Objects are selected only in Read, once they are in the document.
      if (active)
        active_.push_back(op);
    }
    else
    {
      // Only objects, tags, materials and shaders are made, so every other node here is a tag.
      FillTag(static_cast<BaseTag*>(node), json, p.place);
      if (active)
        node->SetBit(BIT_ACTIVE);
    }

    // A node without NodeData skips this step. A false from Read refuses the whole file.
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

  // Only integer link values that name a known scene ID are kept; other IDs are skipped here.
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
  // as long as the file. The search starts from the shaders in file order, so the link named does not depend
  // on where the nodes lie in memory.
  void RefuseShaderLoops() const
  {
    // Every shader gets a key here, even one with no links, so linksOf.count tells shaders apart
    // from other nodes.
    std::map<BaseList2D*, std::vector<LinkEntry>> linksOf;
    std::vector<BaseList2D*> shaders;
    for (const Pending& p : pending_)
      if (p.node->IsInstanceOf(Xbase))
      {
        shaders.push_back(p.node);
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
    // operator[] makes a missing node Unseen, since Unseen is the enum's first value.
    std::map<BaseList2D*, Mark> marks;
    for (BaseList2D* start : shaders)
    {
      if (marks[start] != Mark::Unseen)
        continue;
      // Each step holds a shader and the index of its next link to follow.
      std::vector<std::pair<BaseList2D*, size_t>> path{{start, 0}};
      marks[start] = Mark::OnPath;
      while (!path.empty())
      {
        // top is used only before any push_back, which could move the vector's storage.
        auto& top = path.back();
        const std::vector<LinkEntry>& links = linksOf[top.first];
        // Every link of this shader has been followed, so it is Done and the search goes back one
        // step.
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
        // A link to a shader still on the path closes a loop. For A linking to B and B linking to
        // A, the search marks A, then B, and throws at B's link to A.
        if (mark == Mark::OnPath)
          throw FormatError{link.place, "this link closes a loop of shader links, which no render can start"};
        // A Done shader was fully searched with no loop, so it is not entered again.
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
    // The "userdata" key and an ID_USERDATA entry in "data" cannot both be used.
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
        // A time is [numerator, denominator], both read as reals.
        value = GeData(BaseTime(RealFromJson(v[0], Place(va, 0)), RealFromJson(v[1], Place(va, 1))));
      }
      else
        throw FormatError{Place(at, "type"), "user data is of type real, time, long or string"};
      // A result of 0 from AddUserData means the user data was not added.
      if (host::nodes::AddUserData(node, String(name), value) == 0)
        throw FormatError{at, "out of memory for the user data"};
    }
  }

  Settings ReadSettings(const Json& json, const std::string& place)
  {
    CheckObject(json, place, {"fps", "time", "mintime", "maxtime", "mode", "data"});
    Settings s;
    s.present = true;
    // Reads a [numerator, denominator] key, or returns def when the key is missing.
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
      // A rate of 0 or less is refused.
      if (s.fps < 1)
        throw FormatError{Place(place, "fps"), "at least one frame per second"};
    }
    s.time = time("time", BaseTime());
    s.minTime = time("mintime", BaseTime());
    // The default end is 90/30, which is three seconds.
    s.maxTime = time("maxtime", BaseTime(90.0, 30.0));
    if (json.contains("mode"))
    {
      s.mode = LongFromJson(json["mode"], Place(place, "mode"));
      // Only the four editing modes are allowed, for example 11 for model.
      if (s.mode != Mpoints && s.mode != Medges && s.mode != Mpolygons && s.mode != Mmodel)
        throw FormatError{Place(place, "mode"), "the mode is one of 5 (points), 6 (edges), 7 (polygons), 11 (model)"};
    }
    if (json.contains("data"))
      MergeContainerFromJson(json["data"], Place(place, "data"), links_, s.data);
    return s;
  }

public:
  // Public so that Load can report the warnings after Read.
  WarningList warnings_;

private:
  std::string path_;
  std::string folder_;
  // The UVW tags each object declares: the first without data, and the place of the first with data.
  struct DeclaredUvw
  {
    UVWTag* empty = nullptr;
    std::string withData;
  };
  // Filled while the objects are made, and read when each object's geometry is filled.
  std::map<const BaseObject*, DeclaredUvw> declaredUvw_;
  std::vector<BaseObject*> roots_;
  std::vector<BaseMaterial*> materials_;
  std::vector<Pending> pending_;
  std::vector<BaseObject*> active_;
  // Filled by Remember; used by CollectLinks, ReadSettings and Fill.
  LinkReader links_;
};
} // namespace

namespace
{
// A lenient walk that only collects OBJ paths: anything malformed is skipped here, and Load
// refuses it later with its place.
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
        // A path that ConfinedPath refuses is left out of the list.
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

bool InputFiles(const std::string& path, std::vector<std::string>& files, Error* error)
{
  files.clear();
  char resolved[PATH_MAX];
  // The scene file comes first, as an absolute path; a path realpath cannot resolve is left out.
  if (realpath(path.c_str(), resolved))
    files.push_back(resolved);
  Json document;
  host::files::ReleasedAtEnd<Json> release(document);
  // A file that cannot be read or has no "objects" still returns true, with at most the scene's
  // own path.
  if (host::files::ReadJsonFile(path, document, nullptr, host::files::StopTest::Answer) && document.is_object() &&
      document.contains("objects"))
    CollectInputs(document["objects"], Folder(path), files);
  // Answered here, not after the plug-ins are loaded: those test for no stop.
  if (host::StopRequested())
    return Fail(error, path, "", host::files::kReadingStopped);
  return true;
}

// With no list to fill, each warning is written to the console instead.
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
  // A null document fails before the file is read.
  if (!doc)
    return Fail(error, path, "", "no document to load into");
  Json document;
  // The document is declared before the reader, so it outlives the reader's pointers into it.
  host::files::ReleasedAtEnd<Json> release(document);
  if (!host::files::ReadJsonFile(path, document, error, host::files::StopTest::Answer))
    return false;
  Reader reader(path);
  // Read runs inside ReadChecked; on failure nothing was inserted, and the reader frees everything
  // it made.
  if (!host::files::ReadChecked(path, error, [&] { reader.Read(document, doc); }))
    return false;
  ReportWarnings(reader.warnings_.Summary(), warnings);
  return true;
}
} // namespace scene
} // namespace host
