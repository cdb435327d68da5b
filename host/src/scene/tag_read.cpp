// Data of scene files' tags: UVW coordinates, vertex map values, selections and subdivision weights, each sized
// by the object the tag lies on.
#include "scene/tag_read.h"

#include <cmath>
#include <limits>

#include "api_subdivisionweighttag.h"
#include "scene/geometry_read.h"
#include "host_nodes.h"

namespace host
{
namespace scene
{
namespace
{
// A weight as the tag stores it (32-bit): finite and within the float range.
SReal WeightFromJson(const Json& value, const std::string& place)
{
  // Rejects NaN, infinities and magnitudes above the float maximum, so the narrowing cast cannot
  // overflow; for example, 1e39 is rejected and 0.5 is kept.
  Real v = RealFromJson(value, place);
  if (!std::isfinite(v) || std::fabs(v) > (Real)std::numeric_limits<SReal>::max())
    throw FormatError{place, "a weight is a finite 32-bit number"};
  return (SReal)v;
}

// The weights set the tag's own counts: one per listed value or record.
void FillSubdivisionWeights(BaseTag* tag, const Json& json, const std::string& place)
{
  // This key check passes only for Tsds tags, so weights on any other tag type are an error.
  if (!HoldsTagDataKey(tag->GetType(), "pointweights"))
    throw FormatError{place, "only a subdivision-weights tag holds weights"};
  std::vector<SReal> points;
  std::vector<PolygonWeight> polygons;
  // A list that is absent stays empty and reaches SetWeights with a count of zero.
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
  // Both lists go to the tag in one call, and their sizes must fit a LONG before they are cast. A
  // false result from SetWeights is reported as running out of memory.
  if (points.size() > (size_t)MAXLONGl || polygons.size() > (size_t)MAXLONGl ||
      !static_cast<SubdivisionWeightTag*>(tag)->SetWeights(points.data(), (LONG)points.size(), polygons.data(),
                                                           (LONG)polygons.size()))
    throw FormatError{place, "out of memory for the subdivision weights"};
}
} // namespace

// The keys that FillTag reads from a tag; the vector is built once on first call.
const std::vector<std::string>& TagDataKeys()
{
  static const std::vector<std::string> keys = {"uvw", "values", "selection", "pointweights", "polygonweights"};
  return keys;
}

// Compares exact type numbers rather than using IsInstanceOf, and returns false for any key not
// listed.
bool HoldsTagDataKey(LONG type, const std::string& key)
{
  if (key == "uvw")
    return type == Tuvw;
  if (key == "values")
    return type == Tvertexmap;
  if (key == "selection")
    return type == Tpointselection || type == Tpolygonselection || type == Tedgeselection;
  return (key == "pointweights" || key == "polygonweights") && type == Tsds;
}

// Each key is handled on its own and checked against the tag type. Element counts come from the
// tag's object: po for point objects and poly for polygon objects, each null when the tag has no
// object or the object is of another kind.
void FillTag(BaseTag* tag, const Json& json, const std::string& place)
{
  BaseObject* op = tag->GetObject();
  PointObject* po = op && op->IsInstanceOf(Opoint) ? static_cast<PointObject*>(op) : nullptr;
  PolygonObject* poly = op && op->IsInstanceOf(Opolygon) ? static_cast<PolygonObject*>(op) : nullptr;
  if (json.contains("uvw"))
  {
    std::string at = Place(place, "uvw");
    if (!HoldsTagDataKey(tag->GetType(), "uvw"))
      throw FormatError{at, "only a UVW tag holds texture coordinates"};
    const Json& list = json["uvw"];
    if (!list.is_array())
      throw FormatError{at, "expected one list of 12 numbers per polygon"};
    if (!poly)
      throw FormatError{at, "a UVW tag holds texture coordinates of polygons; an object of type " +
                              std::to_string(op ? op->GetType() : 0) + " has none"};
    // The record count must equal the object's polygon count exactly; for example, 6 records for a
    // cube of 6 polygons.
    if ((LONG)list.size() != poly->GetPolygonCount())
      throw FormatError{at, "a UVW tag holds one record per polygon of its object (" +
                              std::to_string(poly->GetPolygonCount()) + "), not " + std::to_string(list.size())};
    UVWTag* uvw = static_cast<UVWTag*>(tag);
    // The tag is resized before any Set, so every index below list.size() is valid.
    if (!host::TagAccess::Resize(uvw, (LONG)list.size()))
      throw FormatError{at, "out of memory for the texture coordinates"};
    for (size_t i = 0; i < list.size(); ++i)
    {
      std::string ra = Place(at, i);
      if (!list[i].is_array() || list[i].size() != 12)
        throw FormatError{ra, "a UVW record is [ua, va, wa, ub, vb, wb, uc, vc, wc, ud, vd, wd]"};
      Real v[12];
      // All twelve numbers must be finite, and the whole record is read before it is stored.
      for (size_t k = 0; k < 12; ++k)
        v[k] = FiniteRealFromJson(list[i][k], Place(ra, k));
      uvw->Set((LONG)i, UVWStruct(Vector(v[0], v[1], v[2]), Vector(v[3], v[4], v[5]), Vector(v[6], v[7], v[8]),
                                  Vector(v[9], v[10], v[11])));
    }
  }
  if (json.contains("values"))
  {
    std::string at = Place(place, "values");
    if (!HoldsTagDataKey(tag->GetType(), "values"))
      throw FormatError{at, "only a vertex map holds values"};
    const Json& list = json["values"];
    // A vertex map needs a point object and exactly one value per point.
    if (!list.is_array() || !po || (LONG)list.size() != po->GetPointCount())
      throw FormatError{at, "a vertex map holds one value per point of its object (" +
                              std::to_string(po ? po->GetPointCount() : 0) + ")"};
    VariableTag* map = static_cast<VariableTag*>(tag);
    if (!host::TagAccess::Resize(map, (LONG)list.size()))
      throw FormatError{at, "out of memory for the vertex map"};
    // After the resize, the values are written straight into the tag's float buffer.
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
    // The count depends on the selection kind. Edges are counted four per polygon, and the guard
    // keeps 4 * count within LONG, so a polygon count above MAXLONGl / 4 leads to the error.
    if (tag->IsInstanceOf(Tpointselection) && po)
      count = po->GetPointCount();
    else if (tag->IsInstanceOf(Tpolygonselection) && poly)
      count = poly->GetPolygonCount();
    else if (tag->IsInstanceOf(Tedgeselection) && poly && poly->GetPolygonCount() <= MAXLONGl / 4)
      count = 4 * poly->GetPolygonCount();
    else
      throw FormatError{at, "only a selection tag on an object with such elements holds a selection"};
    // count bounds the ranges that FillRanges reads into the tag's selection.
    FillRanges(static_cast<SelectionTag*>(tag)->GetBaseSelect(), json["selection"], at, count);
  }
}
} // namespace scene
} // namespace host
