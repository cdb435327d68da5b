// Geometry of scene files' objects: points, polygons, n-gons, segments, tangents, OBJ files, selections and phong
// breaks, each index checked against the counts it refers to.
#include "scene/geometry_read.h"

#include <limits.h>
#include <stdlib.h>

namespace host
{
namespace scene
{
namespace
{
// The only keys a "selection" or "hidden" entry may hold; FillSelections passes this list to
// CheckObject.
const std::vector<std::string> kSelectionKeys = {"points", "polygons", "edges"};

// FillGeometry calls this once for each geometry key present, with the key as what. When ok is
// false, the message gives the node's type number and the key it lacks.
void Require(bool ok, const std::string& place, const std::string& what, BaseList2D* node)
{
  if (!ok)
    throw FormatError{place, "an object of type " + std::to_string(node->GetType()) + " has no " + what};
}

// With no "points" key the list is empty, so the object is resized to zero points and any polygon
// corner index is rejected.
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
  // Callers cast points.size() to LONG, both for ResizeObject and as the bound on corner indices;
  // this limit keeps those casts in range.
  if (points.size() > (size_t)MAXLONGl)
    throw FormatError{Place(place, "points"), "too many points"};
  return points;
}

// Accepts 0 .. pointCount - 1. With 4 points, 3 is returned and 4 throws; with zero points every
// index throws.
LONG CornerIndex(const Json& value, const std::string& place, LONG pointCount)
{
  LONG index = LongFromJson(value, place);
  if (index < 0 || index >= pointCount)
    throw FormatError{place, "corner index " + std::to_string(index) + " is beyond the point count " +
                               std::to_string(pointCount)};
  return index;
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
      // is_number_unsigned rejects negative and fractional numbers, and the upper bound keeps the
      // cast to ULONG below exact.
      if (!e.is_number_unsigned() || e.get<unsigned long long>() > 0xFFFFFFFFull)
        throw FormatError{Place(at, k), "expected an outline entry (an unsigned 32-bit number)"};
      ULONG entry = (ULONG)e.get<unsigned long long>();
      // Only the edge-mask bits are checked; the flag bits stay in the stored entry. Edge e lies
      // on polygon e / 4, so with 2 polygons edges 0..7 pass and edge 8 throws.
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
  // The n-gon count is passed only when an "ngons" key was read; otherwise -1 goes in its place.
  if (!op->ResizeObject((LONG)points.size(), (LONG)polygons.size(), ngons ? (LONG)ngons->size() : -1))
    throw FormatError{place, "out of memory for the geometry"};
  // Both copies fill arrays that the resize just sized to these same counts.
  std::copy(points.begin(), points.end(), op->GetPointW());
  std::copy(polygons.begin(), polygons.end(), op->GetPolygonW());
  if (ngons && !ngons->empty())
  {
    // Pgon i is filled from ngons[i]: it is resized to that outline's entry count, then given each
    // entry with its flag bits.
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
  // Runs in every case, once points, polygons and any n-gon outlines are in place.
  op->RefreshNgons();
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
    // Corners are bounded by the points read from this same entry. So "polygons" without "points"
    // rejects every polygon.
    LONG count = (LONG)points.size();
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string pa = Place(at, i);
      const Json& p = list[i];
      if (!p.is_array() || (p.size() != 3 && p.size() != 4))
        throw FormatError{pa, "a polygon is [a, b, c] or [a, b, c, d]"};
      // A three-corner entry uses the three-argument constructor; a fourth corner then sets d.
      CPolygon poly(CornerIndex(p[0], Place(pa, 0), count), CornerIndex(p[1], Place(pa, 1), count),
                    CornerIndex(p[2], Place(pa, 2), count));
      if (p.size() == 4)
        poly.d = CornerIndex(p[3], Place(pa, 3), count);
      polygons.push_back(poly);
    }
  }
  std::vector<std::vector<ULONG>> ngons;
  // A present "ngons" key, even an empty list, makes SetPolygons pass a count (here 0). A missing
  // key passes null. The outlines are checked against the polygon count just read.
  bool hasNgons = json.contains("ngons");
  if (hasNgons)
    ngons = ReadNgons(json["ngons"], Place(place, "ngons"), (LONG)polygons.size());
  SetPolygons(op, points, polygons, place, hasNgons ? &ngons : nullptr);
}

void FillFromObj(PolygonObject* op, const Json& value, const std::string& place, const std::string& sceneFolder,
                 std::vector<Error>* warnings, ObjTexCoords* texCoords)
{
  // The path is confined to the scene's folder before anything is opened. A failure reported by
  // ReadObjInto through error becomes a FormatError at place.
  std::string path = ConfinedPath(sceneFolder, TextFromJson(value, place), place);
  Error error;
  if (!ReadObjInto(path, op, &error, warnings, texCoords))
    throw FormatError{place, error.Text()};
}

void FillTangents(SplineObject* op, const Json& list, const std::string& place)
{
  // There must be exactly one entry per point already in op, so FillSegments calls this only after
  // resizing.
  if (!list.is_array() || (LONG)list.size() != op->GetPointCount())
    throw FormatError{place, "expected one [left x, y, z, right x, y, z] per point (" +
                               std::to_string(op->GetPointCount()) + ")"};
  // An existing tangent tag is reused; otherwise one is made with one tangent per point.
  if (!op->GetTangentW() && !op->MakeVariableTag(Ttangent, op->GetPointCount()))
    throw FormatError{place, "out of memory for the tangents"};
  Tangent* tangents = op->GetTangentW();
  for (size_t i = 0; i < list.size(); ++i)
  {
    std::string at = Place(place, i);
    if (!list[i].is_array() || list[i].size() != 6)
      throw FormatError{at, "a tangent is [left x, y, z, right x, y, z]"};
    tangents[i].vl = Vector(FiniteRealFromJson(list[i][0], Place(at, 0)), FiniteRealFromJson(list[i][1], Place(at, 1)),
                            FiniteRealFromJson(list[i][2], Place(at, 2)));
    tangents[i].vr = Vector(FiniteRealFromJson(list[i][3], Place(at, 3)), FiniteRealFromJson(list[i][4], Place(at, 4)),
                            FiniteRealFromJson(list[i][5], Place(at, 5)));
  }
}

// The segment counts must add up to exactly the number of points. With 5 points, [[2, false], [3,
// true]] passes, while [[2, false], [2, false]] totals 4 and throws. Without "segments" the object
// gets zero segments.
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
    // A long long sum, because many segment counts, each up to the LONG maximum, can exceed a
    // LONG.
    long long total = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string sa = Place(at, i);
      if (!list[i].is_array() || list[i].size() != 2)
        throw FormatError{sa, "a segment is [count, closed]"};
      Segment s;
      s.cnt = LongFromJson(list[i][0], Place(sa, 0));
      s.closed = BoolFromJson(list[i][1], Place(sa, 1)) ? TRUE : FALSE;
      // Rejecting zero and negative counts means every segment holds points and the total only
      // grows.
      if (s.cnt < 1)
        throw FormatError{Place(sa, 0), "a segment holds at least one point"};
      total += s.cnt;
      segments.push_back(s);
    }
    if (total != (long long)points.size())
      throw FormatError{at, "the segments hold " + std::to_string(total) + " points, the object has " +
                              std::to_string(points.size())};
  }
  // FillGeometry passes isSpline true for Ospline instances and false for Oline ones, and each
  // branch calls ResizeObject on the matching static type.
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
  // Tangents come last, because their count check reads the point count this resize just set.
  if (isSpline && json.contains("tangents"))
    FillTangents(static_cast<SplineObject*>(op), json["tangents"], Place(place, "tangents"));
}
} // namespace

// The canonical path of an OBJ file named in the scene, which must lie inside the scene's folder.
std::string ConfinedPath(const std::string& sceneFolder, const std::string& relative, const std::string& place)
{
  // Absolute paths are refused outright; relative ones are resolved below.
  if (relative.empty() || relative[0] == '/')
    throw FormatError{place, "an OBJ file is named by a path relative to the scene file"};
  char folder[PATH_MAX], file[PATH_MAX];
  if (!realpath(sceneFolder.c_str(), folder))
    throw FormatError{place, "the scene's folder cannot be resolved"};
  std::string joined = sceneFolder + "/" + relative;
  // realpath resolves ".." and symbolic links, so a path that leads out of the folder is caught by
  // the prefix test. It also fails when the file does not exist.
  if (!realpath(joined.c_str(), file))
    throw FormatError{place, "the OBJ file " + joined + " does not exist"};
  // The trailing "/" stops a sibling folder such as "scenes2" from matching "scenes". It also
  // stops the folder itself from passing as a file.
  std::string inside = std::string(folder) + "/";
  if (std::string(file).compare(0, inside.size(), inside) != 0)
    throw FormatError{place, "the OBJ file " + relative +
                               " lies outside the scene's folder; copy it into the scene's folder (a scene reads "
                               "files from its own folder only, so that a scene from elsewhere cannot read your "
                               "other files)"};
  return file;
}

// Inclusive ranges [first, last] of indices below count.
void FillRanges(BaseSelect* select, const Json& list, const std::string& place, LONG count)
{
  if (!list.is_array())
    throw FormatError{place, "expected a list of [first, last] ranges"};
  // Deselecting first makes the selection hold only the listed ranges; an empty list clears it.
  // Overlapping ranges are not rejected.
  select->DeselectAll();
  for (size_t i = 0; i < list.size(); ++i)
  {
    std::string at = Place(place, i);
    if (!list[i].is_array() || list[i].size() != 2)
      throw FormatError{at, "a range is [first, last]"};
    LONG first = LongFromJson(list[i][0], Place(at, 0));
    LONG last = LongFromJson(list[i][1], Place(at, 1));
    // With count 10, [0, 9] and [4, 4] pass, while [3, 2] and [5, 10] throw. With count 0 every
    // range throws.
    if (first < 0 || last < first || last >= count)
      throw FormatError{at, "the range [" + std::to_string(first) + ", " + std::to_string(last) +
                              "] does not lie within 0 .. " + std::to_string(count - 1)};
    if (!select->SelectAll(first, last))
      throw FormatError{at, "out of memory for the selection"};
  }
}

namespace
{
void FillPhongBreak(PolygonObject* op, const Json& json, const std::string& place)
{
  LONG count = op->GetPolygonCount();
  // Phong breaks are edge numbers, four per polygon; this limit keeps 4 * count from overflowing a
  // LONG. With 3 polygons the valid edges are 0..11.
  if (count > MAXLONGl / 4)
    throw FormatError{place, "too many polygons for edge numbers"};
  // When an OBJ file already set breaks through AddPhong, this replaces them, because FillRanges
  // deselects everything first.
  FillRanges(op->GetPhongBreak(), json, place, 4 * count);
}

void FillSelections(PointObject* op, const Json& json, const std::string& place, bool selected)
{
  CheckObject(json, place, kSelectionKeys);
  // Polygon and edge keys need a polygon object; on any other point object, poly is null and they
  // throw.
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
      // Edge ranges are bounded by four edges per polygon, polygon ranges by the polygon count.
      FillRanges(select, json[key], Place(place, key), edges ? 4 * count : count);
    }
}
} // namespace

const std::vector<std::string>& GeometryKeys()
{
  // Built once on first use and returned by reference, so callers share one list.
  static const std::vector<std::string> keys = {"points", "polygons",  "ngons",  "segments",  "tangents",
                                                "obj",    "selection", "hidden", "phongbreak"};
  return keys;
}

bool HoldsGeometryKey(const BaseObject* op, const std::string& k)
{
  bool isPolygon = op->IsInstanceOf(Opolygon) != 0;
  bool isSpline = op->IsInstanceOf(Ospline) != 0;
  bool isLine = op->IsInstanceOf(Oline) != 0;
  // Any point object may hold points, selection and hidden. Polygon-only keys need Opolygon,
  // segments need a spline or line, tangents need a spline, and any other key gives false.
  return (k == "points" || k == "selection" || k == "hidden")                   ? op->IsInstanceOf(Opoint) != 0
         : (k == "polygons" || k == "ngons" || k == "obj" || k == "phongbreak") ? isPolygon
         : k == "segments"                                                      ? (isSpline || isLine)
         : k == "tangents"                                                      ? isSpline
                                                                                : false;
}

void FillGeometry(BaseObject* op, const Json& json, const std::string& place, const std::string& sceneFolder,
                  std::vector<Error>* warnings, ObjTexCoords* texCoords)
{
  bool isPolygon = op->IsInstanceOf(Opolygon) != 0;
  bool isSpline = op->IsInstanceOf(Ospline) != 0;
  bool isLine = op->IsInstanceOf(Oline) != 0;
  // Every key is checked before any geometry is written, so an unfitting key throws while op is
  // still unchanged.
  for (const std::string& key : GeometryKeys())
    if (json.contains(key))
      Require(HoldsGeometryKey(op, key), Place(place, key), key, op);
  if (json.contains("obj"))
  {
    // An OBJ file excludes "points", "polygons" and "ngons". Selections, hidden sets and phong
    // breaks may still follow, bounded by the counts the file gave.
    if (json.contains("points") || json.contains("polygons") || json.contains("ngons"))
      throw FormatError{Place(place, "obj"), "geometry comes either from an OBJ file or from points and polygons"};
    // This cast and the one for "phongbreak" rely on the check above, which requires Opolygon for
    // both keys.
    FillFromObj(static_cast<PolygonObject*>(op), json["obj"], Place(place, "obj"), sceneFolder, warnings, texCoords);
  }
  else if (isPolygon)
    FillPolygons(static_cast<PolygonObject*>(op), json, place);
  else if (isSpline || isLine)
    FillSegments(static_cast<PointObject*>(op), json, place, isSpline);
  // Selections come after the geometry, because their ranges are checked against the point and
  // polygon counts just set.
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
} // namespace scene
} // namespace host
