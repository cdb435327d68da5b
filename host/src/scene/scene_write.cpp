// Writing scene files: every object with its tags and children, depth first, each node with a scene ID
// that links refer to.
#include <utility>

#include "api_basematerial.h"
#include "api_description.h"
#include "api_registry.h"
#include "api_subdivisionweighttag.h"
#include "host_scene.h"
#include "host_threads.h"
#include "scene/scene_json.h"
#include "scene/scene_types.h"
#include "host_registry.h"
#include "host_nodes.h"

namespace host
{
namespace scene
{
using host::files::NumberRows;

namespace
{
// Thrown from Data when a container cannot be converted and caught only in Save, so one failing
// node anywhere in the recursive walk aborts the whole file and its reason becomes the reported
// error.
struct WriteFailure
{
  std::string reason;
};

// Built-in types with a known name are written as that name, and all others as their number; for
// example, a null name gives the plain type number.
Json TypeJson(LONG type, const char* name)
{
  return name ? Json(name) : Json(type);
}

// Asks the selection for range seg within count elements until GetRange returns false, and writes
// each range as an [a, b] pair. A null selection gives an empty array.
Json Ranges(const BaseSelect* select, LONG count)
{
  Json ranges = Json::array();
  LONG a, b;
  for (LONG seg = 0; select && select->GetRange(seg, count, &a, &b); ++seg)
    ranges.push_back(Json::array({a, b}));
  return ranges;
}

// Works in two passes: first every written node gets a scene ID in links_, then the nodes are
// serialised. The IDs must all exist before serialising, because IdOf and the links inside
// containers look them up, and a link may point to a node that is written later.
class Writer
{
public:
  Json Write(const BaseDocument* doc)
  {
    // IDs start at 1 and follow visit order: materials with their shaders depth first, then
    // objects with their tags and children. For example, one material with one shader and one
    // object with one tag gives material 1, shader 2, object 3 and tag 4.
    LONG next = 1;
    for (const BaseMaterial* mat = doc->GetFirstMaterial(); mat; mat = mat->GetNext())
      NumberWithShaders(mat, next);
    for (const BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext())
      Number(op, next);
    Json materials = Json::array();
    for (const BaseMaterial* mat = doc->GetFirstMaterial(); mat; mat = mat->GetNext())
      materials.push_back(WithShaders(mat, MaterialTypeName(mat->GetType())));
    Json objects = Json::array();
    for (const BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext())
      objects.push_back(Object(op));
    Json settings = {{"fps", doc->GetFps()},
                     {"time", TimeJson(doc->GetTime())},
                     {"mintime", TimeJson(doc->GetMinTime())},
                     {"maxtime", TimeJson(doc->GetMaxTime())},
                     {"mode", doc->GetMode()},
                     {"data", Data(*doc->GetDataInstance())}};
    Json out{{"format", kFormatName}, {"version", kFormatVersion}, {"document", settings}};
    // The "materials" key appears only when the document has materials, while "objects" is always
    // written, even as an empty array.
    if (!materials.empty())
      out["materials"] = std::move(materials);
    out["objects"] = std::move(objects);
    return out;
  }

private:
  // Records the node's marker with the next ID and recurses into its shaders, so shaders nested at
  // any depth are numbered too.
  void NumberWithShaders(const BaseList2D* node, LONG& next)
  {
    links_.idOfMarker[{node->GetMarker().first, node->GetMarker().second}] = next++;
    for (const BaseShader* sh = node->GetFirstShader(); sh; sh = sh->GetNext())
      NumberWithShaders(sh, next);
  }

  // A material or shader with its own shaders.
  Json WithShaders(const BaseList2D* node, const char* typeName)
  {
    Json out = Json::object();
    Node(node, typeName, out);
    Json shaders = Json::array();
    for (const BaseShader* sh = node->GetFirstShader(); sh; sh = sh->GetNext())
      shaders.push_back(WithShaders(sh, nullptr));
    if (!shaders.empty())
      out["shaders"] = std::move(shaders);
    return out;
  }

  // Geometry tags are skipped here because they are written as the object's points and polygons
  // rather than as tags, so they never get an ID and never reach IdOf.
  void Number(const BaseObject* op, LONG& next)
  {
    links_.idOfMarker[{op->GetMarker().first, op->GetMarker().second}] = next++;
    for (const BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
      if (!IsGeometryTag(tag->GetType()))
        links_.idOfMarker[{tag->GetMarker().first, tag->GetMarker().second}] = next++;
    for (const BaseObject* child = op->GetDown(); child; child = child->GetNext())
      Number(child, next);
  }

  // A time is written as its [numerator, denominator] pair rather than as one real.
  static Json TimeJson(const BaseTime& t)
  {
    return Json::array({RealToJson(t.GetNumerator()), RealToJson(t.GetDenominator())});
  }

  // ContainerToJson gets links_ so that links inside the container are written as scene IDs; any
  // failure is rethrown as WriteFailure.
  Json Data(const BaseContainer& bc)
  {
    Json out;
    std::string reason;
    if (!ContainerToJson(bc, links_, out, reason))
      throw WriteFailure{reason};
    return out;
  }

  // Every node passed here must have been numbered in the first pass, because at() throws
  // std::out_of_range for an unknown marker.
  LONG IdOf(const BaseList2D* node) const
  {
    return links_.idOfMarker.at({node->GetMarker().first, node->GetMarker().second});
  }

  // Common keys of objects and tags; plug-in nodes carry their registered disk level.
  void Node(const BaseList2D* node, const char* typeName, Json& out)
  {
    out["type"] = TypeJson(node->GetType(), typeName);
    out["id"] = IdOf(node);
    // The name is written only when it has content.
    if (node->GetName().Content())
      out["name"] = node->GetName().Std();
    // The level is written only for types found in the plug-in registry with a non-zero disk
    // level.
    if (const host::plugins::Registration* registration = host::plugins::Find(node->GetType()))
      if (registration->diskLevel != 0)
        out["level"] = registration->diskLevel;
    if (node->GetBit(BIT_ACTIVE))
      out["active"] = true;
    // User data goes under its own key, the rest of the container under "data".
    BaseContainer bc = *node->GetDataInstance();
    // bc is a copy, so removing the user data leaves the node's own container unchanged. User data
    // is moved out only when UserData could read every entry; otherwise it stays inside "data".
    Json userData = UserData(node);
    if (!userData.empty())
      bc.RemoveData(ID_USERDATA);
    Json data = Data(bc);
    if (!data.empty())
      out["data"] = std::move(data);
    if (!userData.empty())
      out["userdata"] = std::move(userData);
  }

  // Reads entries 1 to count and writes each one as a name, type and value. An entry of a type
  // other than real, long, time or string empties the whole list.
  static Json UserData(const BaseList2D* node)
  {
    Json list = Json::array();
    LONG count = host::nodes::UserDataCount(node);
    for (LONG i = 1; i <= count; ++i)
    {
      String name;
      GeData value;
      host::nodes::GetUserData(node, i, name, value);
      Json element{{"name", name.Std()}};
      switch (value.GetType())
      {
        case DA_REAL:
          element["type"] = "real";
          element["value"] = RealToJson(value.GetReal());
          break;
        case DA_LONG:
          element["type"] = "long";
          element["value"] = value.GetLong();
          break;
        case DA_TIME:
          element["type"] = "time";
          element["value"] = TimeJson(value.GetTime());
          break;
        case DA_STRING:
          element["type"] = "string";
          element["value"] = value.GetString().Std();
          break;
        default: return Json::array(); // not user data of this host: kept as a plain container entry
      }
      list.push_back(std::move(element));
    }
    return list;
  }

  // Writes the local matrix, writes "enabled" only when false, and adds geometry only for point
  // objects. Children are nested recursively, so the JSON tree mirrors the object hierarchy.
  Json Object(const BaseObject* op)
  {
    Json out = Json::object();
    Node(op, ObjectTypeName(op->GetType()), out);
    out["matrix"] = MatrixToJson(op->GetMl());
    if (!op->GetDeformMode())
      out["enabled"] = false;
    if (op->IsInstanceOf(Opoint))
      Geometry(static_cast<const PointObject*>(op), out);
    Json tags = Json::array();
    for (const BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
      if (!IsGeometryTag(tag->GetType()))
        tags.push_back(Tag(tag));
    if (!tags.empty())
      out["tags"] = std::move(tags);
    Json children = Json::array();
    for (const BaseObject* child = op->GetDown(); child; child = child->GetNext())
      children.push_back(Object(child));
    if (!children.empty())
      out["children"] = std::move(children);
    return out;
  }

  void Geometry(const PointObject* op, Json& out)
  {
    NumberRows points(NumberRows::kReals, 4 * (size_t)op->GetPointCount());
    const Vector* p = op->GetPointR();
    for (LONG i = 0; i < op->GetPointCount(); ++i)
      points.AddRow({p[i].x, p[i].y, p[i].z});
    out["points"] = points.Take();
    Json selection = Json::object(), hidden = Json::object();
    auto addRanges = [](Json& target, const char* key, const BaseSelect* select, LONG count) {
      Json ranges = Ranges(select, count);
      if (!ranges.empty())
        target[key] = std::move(ranges);
    };
    addRanges(selection, "points", op->GetPointS(), op->GetPointCount());
    addRanges(hidden, "points", op->GetPointH(), op->GetPointCount());
    if (op->IsInstanceOf(Opolygon))
    {
      const PolygonObject* poly = static_cast<const PolygonObject*>(op);
      NumberRows polygons(NumberRows::kIntegers, 5 * (size_t)poly->GetPolygonCount());
      const CPolygon* v = poly->GetPolygonR();
      for (LONG i = 0; i < poly->GetPolygonCount(); ++i)
        if (v[i].c == v[i].d)
          polygons.AddRow({(long long)v[i].a, (long long)v[i].b, (long long)v[i].c});
        else
          polygons.AddRow({(long long)v[i].a, (long long)v[i].b, (long long)v[i].c, (long long)v[i].d});
      out["polygons"] = polygons.Take();
      // Each n-gon is written as the list of its edges, in the order GetEdge returns them.
      if (poly->GetNgonCount() > 0)
      {
        Json ngons = Json::array();
        const Pgon* pgons = poly->GetNgonBase()->GetNgons();
        for (LONG i = 0; i < poly->GetNgonCount(); ++i)
        {
          Json entries = Json::array();
          for (LONG k = 0; k < pgons[i].GetCount(); ++k)
            entries.push_back(pgons[i].GetEdge(k));
          ngons.push_back(std::move(entries));
        }
        out["ngons"] = std::move(ngons);
      }
      LONG count = poly->GetPolygonCount();
      addRanges(selection, "polygons", poly->GetPolygonS(), count);
      addRanges(hidden, "polygons", poly->GetPolygonH(), count);
      // Edges are counted as four per polygon, so 10 polygons give 40 edge slots for the selection
      // and hidden ranges.
      addRanges(selection, "edges", poly->GetEdgeS(), 4 * count);
      addRanges(hidden, "edges", poly->GetEdgeH(), 4 * count);
      // Phong breaks go under their own top-level key, not under "selection" or "hidden".
      Json breaks = Ranges(poly->GetPhongBreak(), 4 * count);
      if (!breaks.empty())
        out["phongbreak"] = breaks;
    }
    const Segment* segments = nullptr;
    LONG segmentCount = 0;
    // Splines supply segments and tangents, while line objects supply segments only. Each tangent
    // is six reals, the left vector followed by the right.
    if (op->IsInstanceOf(Ospline))
    {
      const SplineObject* spline = static_cast<const SplineObject*>(op);
      segments = spline->GetSegmentR();
      segmentCount = spline->GetSegmentCount();
      if (const Tangent* t = spline->GetTangentR())
      {
        Json tangents = Json::array();
        for (LONG i = 0; i < spline->GetTangentCount(); ++i)
          tangents.push_back(Json::array({RealToJson(t[i].vl.x), RealToJson(t[i].vl.y), RealToJson(t[i].vl.z),
                                          RealToJson(t[i].vr.x), RealToJson(t[i].vr.y), RealToJson(t[i].vr.z)}));
        out["tangents"] = std::move(tangents);
      }
    }
    else if (op->IsInstanceOf(Oline))
    {
      const LineObject* line = static_cast<const LineObject*>(op);
      segments = line->GetSegmentR();
      segmentCount = line->GetSegmentCount();
    }
    // Each segment is written as [point count, closed]; objects with no segments get no key.
    if (segments && segmentCount > 0)
    {
      Json list = Json::array();
      for (LONG i = 0; i < segmentCount; ++i)
        list.push_back(Json::array({segments[i].cnt, segments[i].closed ? true : false}));
      out["segments"] = std::move(list);
    }
    if (!selection.empty())
      out["selection"] = std::move(selection);
    if (!hidden.empty())
      out["hidden"] = std::move(hidden);
  }

  // Point weights are written one per point, and polygon weights as [ab, bc, cd, da] per polygon,
  // each widened from the stored float to Real. A list is written only when its pointer is
  // non-null and its count is positive.
  static void SubdivisionWeights(const SubdivisionWeightData* data, Json& out)
  {
    if (data->pointWeights && data->pointCount > 0)
    {
      Json list = Json::array();
      for (LONG i = 0; i < data->pointCount; ++i)
        list.push_back(RealToJson((Real)data->pointWeights[i]));
      out["pointweights"] = std::move(list);
    }
    if (data->polygonWeights && data->polygonCount > 0)
    {
      Json list = Json::array();
      for (LONG i = 0; i < data->polygonCount; ++i)
      {
        const PolygonWeight& w = data->polygonWeights[i];
        list.push_back(Json::array(
          {RealToJson((Real)w.ab), RealToJson((Real)w.bc), RealToJson((Real)w.cd), RealToJson((Real)w.da)}));
      }
      out["polygonweights"] = std::move(list);
    }
  }

  // Adds the type-specific data next to the common keys. The keys written are the same as the ones
  // TagDataKeys lists for reading.
  Json Tag(const BaseTag* tag)
  {
    Json out = Json::object();
    Node(tag, TagTypeName(tag->GetType()), out);
    if (tag->IsInstanceOf(Tuvw))
    {
      const UVWTag* uvw = static_cast<const UVWTag*>(tag);
      NumberRows records(NumberRows::kReals, 13 * (size_t)uvw->GetDataCount());
      for (LONG i = 0; i < uvw->GetDataCount(); ++i)
      {
        UVWStruct s;
        uvw->Get(i, s);
        // Each record holds the twelve reals of corners a to d, each corner as x, y, z.
        records.AddRow({s.a.x, s.a.y, s.a.z, s.b.x, s.b.y, s.b.z, s.c.x, s.c.y, s.c.z, s.d.x, s.d.y, s.d.z});
      }
      out["uvw"] = records.Take();
    }
    else if (tag->IsInstanceOf(Tvertexmap))
    {
      const VariableTag* map = static_cast<const VariableTag*>(tag);
      const SReal* values = static_cast<const SReal*>(map->GetDataAddressR());
      Json list = Json::array();
      for (LONG i = 0; i < map->GetDataCount(); ++i)
        list.push_back(RealToJson((Real)values[i]));
      out["values"] = std::move(list);
    }
    else if (tag->IsInstanceOf(Tpointselection) || tag->IsInstanceOf(Tpolygonselection) ||
             tag->IsInstanceOf(Tedgeselection))
      out["selection"] = Ranges(static_cast<const SelectionTag*>(tag)->GetBaseSelect(), MAXLONGl);
    else if (tag->IsInstanceOf(Tsds))
      SubdivisionWeights(static_cast<const SubdivisionWeightTag*>(tag)->GetWeightData(), out);
    return out;
  }

  // Maps each node's marker pair to its scene ID; it is filled in the numbering pass and read by
  // IdOf and by ContainerToJson.
  LinkWriter links_;
};
} // namespace

// Builds the whole JSON before anything is written, so a WriteFailure returns through Fail before
// the file at path is touched. Only WriteFailure is caught here; release is bound to document for
// the rest of the call.
bool Save(const BaseDocument* doc, const std::string& path, Error* error)
{
  Json document;
  host::files::ReleasedAtEnd<Json> release(document);
  try
  {
    document = Writer().Write(doc);
  }
  catch (const WriteFailure& f)
  {
    return Fail(error, path, "", f.reason);
  }
  return host::files::WriteReadableText(path, document, error, host::threads::RunOnWorkers);
}
} // namespace scene
} // namespace host
