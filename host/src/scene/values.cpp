// JSON forms of host values and containers in scene files.
#include <cmath>
#include <limits>
#include <mutex>

#include "scene/scene_json.h"
#include "host_panel.h"

namespace host
{
namespace scene
{
namespace
{
struct TypeName
{
  LONG type;
  const char* name;
};

// The table is the one list of value names: NameOfType, IsValueType and UnknownTypeText all scan
// it in this order. A row added here must also get a branch in ValueFromJson, or reading that name
// throws as unknown.
const TypeName kValueTypes[] = {
  {DA_LONG, "long"},      {DA_LLONG, "llong"},           {DA_REAL, "real"},
  {DA_TIME, "time"},      {DA_VECTOR, "vector"},         {DA_MATRIX, "matrix"},
  {DA_STRING, "string"},  {DA_FILENAME, "filename"},     {DA_CONTAINER, "container"},
  {DA_ALIASLINK, "link"}, {DA_CUSTOMDATATYPE, "custom"},
};

// Returns nullptr for a type not in the table. ContainerToJson maps every type at or above
// DA_CUSTOMDATATYPE to DA_CUSTOMDATATYPE before calling, so each custom value is named "custom".
const char* NameOfType(LONG type)
{
  for (const TypeName& t : kValueTypes)
    if (t.type == type)
      return t.name;
  return nullptr;
}

bool IsValueType(const std::string& name)
{
  for (const TypeName& t : kValueTypes)
    if (name == t.name)
      return true;
  return false;
}

// Descriptions name types a scene does not: their values are written as the types that hold them.
std::string UnknownTypeText(const std::string& type)
{
  // Builds the candidates for DidYouMean and a comma-separated listing in table order, such as
  // "long, llong, real, …", in one pass.
  std::vector<std::string> names;
  std::string list;
  for (const TypeName& t : kValueTypes)
  {
    names.push_back(t.name);
    list += (list.empty() ? "" : ", ") + std::string(t.name);
  }
  return "unknown value type \"" + type + "\"" + DidYouMean(type, names) + "; the types are " + list +
         "; booleans are long 0 or 1, colours are vector";
}

} // namespace

namespace
{

// The registry is made on the first call and never freed, so FindCustomDataCodec and
// RegisterCustomDataCodec share one instance for the whole run. A function-local static is
// initialised only once, even if several threads make the first call together.
Codecs& GetCodecs()
{
  static Codecs* codecs = new Codecs();
  return *codecs;
}

// ValueToJson and ContainerToJson call each other for nested containers and for the entries of
// custom values.
Json ValueToJson(const GeData& value, const LinkWriter& links, std::string& reason, bool& skip);

// ValueFromJson and MergeContainerFromJson likewise recurse into each other when reading nested
// containers.
GeData ValueFromJson(const std::string& type, const Json& value, const std::string& place, const LinkReader& links);
} // namespace

// Looks up the target's pair in idOfMarker. A result of -1 means the target has no scene ID, and
// ValueToJson then writes the link as JSON null.
LONG LinkWriter::IdOf(const BaseLink& link) const
{
  auto it = idOfMarker.find({link.GetTarget().first, link.GetTarget().second});
  return it == idOfMarker.end() ? -1 : it->second;
}

// Unlike IdOf, an unknown ID is an error reported at place. A null link never reaches here,
// because ValueFromJson checks is_null first.
BaseList2D* LinkReader::NodeOf(LONG id, const std::string& place) const
{
  auto it = nodeOfId.find(id);
  if (it == nodeOfId.end())
    throw FormatError{place, "no node has the scene ID " + std::to_string(id)};
  return it->second;
}

// JSON numbers cannot hold NaN or infinities, so these are written as the strings "nan", "inf" and
// "-inf", which RealFromJson reads back.
Json RealToJson(Real value)
{
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value > 0 ? "inf" : "-inf";
  return value;
}

// Accepts any JSON number, integers included, or one of the three special strings. Any other
// string, and null, booleans, arrays and objects, throw.
Real RealFromJson(const Json& value, const std::string& place)
{
  if (value.is_number())
    return value.get<Real>();
  if (value.is_string())
  {
    std::string text = value.get<std::string>();
    if (text == "nan")
      return std::numeric_limits<Real>::quiet_NaN();
    if (text == "inf")
      return std::numeric_limits<Real>::infinity();
    if (text == "-inf")
      return -std::numeric_limits<Real>::infinity();
  }
  throw FormatError{place, "expected a number"};
}

Json VectorToJson(const Vector& v)
{
  return Json::array({RealToJson(v.x), RealToJson(v.y), RealToJson(v.z)});
}

namespace
{
// Lets VectorWith and MatrixWith share their shape checks while the caller chooses whether
// non-finite components pass (RealFromJson) or are refused (FiniteRealFromJson).
typedef Real (*RealReader)(const Json& value, const std::string& place);

Vector VectorWith(RealReader read, const Json& value, const std::string& place)
{
  if (!value.is_array() || value.size() != 3)
    throw FormatError{place, "expected [x, y, z]"};
  return Vector(read(value[0], Place(place, 0)), read(value[1], Place(place, 1)), read(value[2], Place(place, 2)));
}

// The order is offset, then v1, v2, v3, as MatrixToJson writes them. For example, the identity at
// the origin is [[0,0,0],[1,0,0],[0,1,0],[0,0,1]].
Matrix MatrixWith(RealReader read, const Json& value, const std::string& place)
{
  if (!value.is_array() || value.size() != 4)
    throw FormatError{place, "expected [offset, v1, v2, v3]"};
  Matrix m;
  m.off = VectorWith(read, value[0], Place(place, 0));
  m.v1 = VectorWith(read, value[1], Place(place, 1));
  m.v2 = VectorWith(read, value[2], Place(place, 2));
  m.v3 = VectorWith(read, value[3], Place(place, 3));
  return m;
}
} // namespace

Vector VectorFromJson(const Json& value, const std::string& place)
{
  return VectorWith(RealFromJson, value, place);
}

Json MatrixToJson(const Matrix& m)
{
  return Json::array({VectorToJson(m.off), VectorToJson(m.v1), VectorToJson(m.v2), VectorToJson(m.v3)});
}

Matrix MatrixFromJson(const Json& value, const std::string& place)
{
  return MatrixWith(RealFromJson, value, place);
}

// A special string such as "inf" still parses in RealFromJson and is refused here. Its message is
// "expected a finite number", not "expected a number".
Real FiniteRealFromJson(const Json& value, const std::string& place)
{
  Real r = RealFromJson(value, place);
  if (!std::isfinite(r))
    throw FormatError{place, "expected a finite number"};
  return r;
}

Vector FiniteVectorFromJson(const Json& value, const std::string& place)
{
  return VectorWith(FiniteRealFromJson, value, place);
}

Matrix FiniteMatrixFromJson(const Json& value, const std::string& place)
{
  return MatrixWith(FiniteRealFromJson, value, place);
}

// Booleans are checked first so they get their own hint. The bounds test comes before the cast, so
// 3000000000 is refused instead of being truncated. Fractional numbers such as 1.0 fail
// is_number_integer.
LONG LongFromJson(const Json& value, const std::string& place)
{
  if (value.is_boolean())
    throw FormatError{place, "expected a whole number within 32 bits (booleans are long 0 or 1)"};
  if (!value.is_number_integer() || value.get<long long>() < MINLONGl || value.get<long long>() > MAXLONGl)
    throw FormatError{place, "expected a whole number within 32 bits"};
  return (LONG)value.get<long long>();
}

// No conversion is made: 0, 1 and the string "true" are all refused.
bool BoolFromJson(const Json& value, const std::string& place)
{
  if (!value.is_boolean())
    throw FormatError{place, "expected true or false"};
  return value.get<bool>();
}

std::string TextFromJson(const Json& value, const std::string& place)
{
  if (!value.is_string())
    throw FormatError{place, "expected a text"};
  return value.get<std::string>();
}

// Unknown keys are checked before required ones. An entry {"idd": 1} that requires "id" therefore
// reports the misspelt key, with a suggestion, and not the missing one.
void CheckObject(const Json& object, const std::string& place, const std::vector<std::string>& allowed,
                 const std::vector<std::string>& required)
{
  if (!object.is_object())
    throw FormatError{place, "expected an object"};
  for (auto it = object.begin(); it != object.end(); ++it)
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
      throw FormatError{Place(place, it.key()), "unknown key \"" + it.key() + "\"" + DidYouMean(it.key(), allowed)};
  for (const std::string& key : required)
    if (!object.contains(key))
      throw FormatError{place, "\"" + key + "\" is missing"};
}

namespace
{
// There are three outcomes. Success gives a JSON value. A nil or void entry sets skip, and the
// entry is dropped. A value that cannot be stored returns null with reason set. A link whose
// target has no ID returns null with no reason, and is written as null.
Json ValueToJson(const GeData& value, const LinkWriter& links, std::string& reason, bool& skip)
{
  skip = false;
  switch (value.GetType())
  {
    case DA_LONG: return value.GetLong();
    case DA_LLONG: return value.GetLLong();
    case DA_REAL: return RealToJson(value.GetReal());
    case DA_TIME:
      // Time is written as [numerator, denominator], each through RealToJson, so non-finite parts
      // survive.
      return Json::array({RealToJson(value.GetTime().GetNumerator()), RealToJson(value.GetTime().GetDenominator())});
    case DA_VECTOR: return VectorToJson(value.GetVector());
    case DA_MATRIX: return MatrixToJson(value.GetMatrix());
    case DA_STRING: return value.GetString().Std();
    case DA_FILENAME: return value.GetFilename().GetString().Std();
    case DA_CONTAINER:
    {
      Json entries;
      if (!ContainerToJson(*value.GetContainer(), links, entries, reason))
        return Json();
      // The container's own ID is kept beside its entries because the reader passes it to the
      // BaseContainer constructor.
      return Json{{"id", value.GetContainer()->GetId()}, {"entries", entries}};
    }
    case DA_ALIASLINK:
    {
      LONG id = links.IdOf(*value.GetBaseLink());
      return id < 0 ? Json() : Json(id);
    }
    case DA_NIL:
    case DA_VOID: skip = true; return Json();
  }
  // Every type the switch did not return for is treated as custom. It needs a value of that type
  // and a registered codec that can turn it into a container. Those entries are then written like
  // any container's, next to the numeric type.
  CustomDataType* custom = value.GetCustomDataType(value.GetType());
  const CustomDataCodec* codec = FindCustomDataCodec(value.GetType());
  BaseContainer bc;
  if (!custom || !codec || !codec->toContainer(*custom, bc))
  {
    reason = "values of data type " + std::to_string(value.GetType()) + " cannot be stored in a scene";
    return Json();
  }
  Json entries;
  if (!ContainerToJson(bc, links, entries, reason))
    return Json();
  return Json{{"type", value.GetType()}, {"entries", entries}};
}

// Dispatches on the name from the entry's "type" key. Each branch checks the shape of the value
// and throws at its exact place. Only "llong" accepts integers beyond 32 bits.
GeData ValueFromJson(const std::string& type, const Json& value, const std::string& place, const LinkReader& links)
{
  GeData data;
  if (type == "long")
    data.SetLong(LongFromJson(value, place));
  else if (type == "llong")
  {
    if (!value.is_number_integer())
      throw FormatError{place, "expected a whole number"};
    data.SetLLong((LLONG)value.get<long long>());
  }
  else if (type == "real")
    data.SetReal(RealFromJson(value, place));
  else if (type == "time")
  {
    if (!value.is_array() || value.size() != 2)
      throw FormatError{place, "expected [numerator, denominator]"};
    // Both parts go through RealFromJson, so "nan" and "inf" are accepted in a time.
    data.SetTime(BaseTime(RealFromJson(value[0], Place(place, 0)), RealFromJson(value[1], Place(place, 1))));
  }
  else if (type == "vector")
    data.SetVector(VectorFromJson(value, place));
  else if (type == "matrix")
    data.SetMatrix(MatrixFromJson(value, place));
  else if (type == "string")
    data.SetString(String(TextFromJson(value, place)));
  else if (type == "filename")
    data.SetFilename(Filename(String(TextFromJson(value, place))));
  else if (type == "container")
  {
    CheckObject(value, place, {"id", "entries"}, {"id", "entries"});
    // The nested entries are read with the same links, so links inside a container resolve against
    // the same scene IDs.
    BaseContainer bc(LongFromJson(value["id"], Place(place, "id")));
    MergeContainerFromJson(value["entries"], Place(place, "entries"), links, bc);
    data.SetContainer(bc);
  }
  else if (type == "link")
  {
    BaseLink link;
    // JSON null gives an empty link, matching what ValueToJson writes for a target without an ID.
    if (!value.is_null())
      link.SetLink(links.NodeOf(LongFromJson(value, place), place));
    data.SetBaseLink(link);
  }
  else if (type == "custom")
  {
    CheckObject(value, place, {"type", "entries"}, {"type", "entries"});
    // The number in "type" selects the codec. It must be a registered custom type, or the error
    // points at "type".
    LONG customType = LongFromJson(value["type"], Place(place, "type"));
    const CustomDataCodec* codec = FindCustomDataCodec(customType);
    if (!codec)
      throw FormatError{Place(place, "type"), "unknown custom data type " + std::to_string(customType)};
    BaseContainer bc;
    MergeContainerFromJson(value["entries"], Place(place, "entries"), links, bc);
    CustomDataType* custom = codec->fromContainer(bc);
    if (!custom)
      throw FormatError{place, "no value of custom data type " + std::to_string(customType) +
                                 " can be made from these entries (or memory ran out)"};
    data.SetCustomDataTypeOwned(custom);
  }
  else
    throw FormatError{place, UnknownTypeText(type)};
  return data;
}
} // namespace

// Walks entries by index until GetIndexId gives NOTOK. reason must come in empty, because any
// non-empty reason, including one set by a nested container, stops the walk and returns false with
// out partly filled.
bool ContainerToJson(const BaseContainer& bc, const LinkWriter& links, Json& out, std::string& reason)
{
  out = Json::array();
  for (LONG i = 0; bc.GetIndexId(i) != NOTOK; ++i)
  {
    const GeData* value = bc.GetIndexData(i);
    bool skip = false;
    Json json = ValueToJson(*value, links, reason, skip);
    if (!reason.empty())
      return false;
    if (skip)
      continue;
    // All custom types share the name "custom". The real type number travels inside the value's
    // own "type" key, as written at the end of ValueToJson.
    LONG type = value->GetType() >= DA_CUSTOMDATATYPE ? (LONG)DA_CUSTOMDATATYPE : value->GetType();
    out.push_back(Json{{"id", bc.GetIndexId(i)}, {"type", NameOfType(type)}, {"value", json}});
  }
  return true;
}

// Each entry needs exactly "id", "type" and "value". The name is checked against the table before
// ValueFromJson, so an unknown name errors at the entry's "type" and not at its "value".
void MergeContainerFromJson(const Json& entries, const std::string& place, const LinkReader& links, BaseContainer& bc)
{
  if (!entries.is_array())
    throw FormatError{place, "expected a list of entries"};
  for (size_t i = 0; i < entries.size(); ++i)
  {
    std::string at = Place(place, i);
    CheckObject(entries[i], at, {"id", "type", "value"}, {"id", "type", "value"});
    LONG id = LongFromJson(entries[i]["id"], Place(at, "id"));
    std::string type = TextFromJson(entries[i]["type"], Place(at, "type"));
    if (!IsValueType(type))
      throw FormatError{Place(at, "type"), UnknownTypeText(type)};
    GeData value = ValueFromJson(type, entries[i]["value"], Place(at, "value"), links);
    // A custom value is cloned into the container; a clone that runs out of memory leaves nil behind.
    const GeData* stored = bc.SetData(id, value);
    if (!stored || stored->GetType() != value.GetType() || value.GetType() == DA_NIL)
      throw FormatError{at, "out of memory for the value"};
  }
}

// Finds the entry holding id so that a later check can report at that entry's "value". With
// duplicate IDs the last one wins, and with no match the place of the whole list is returned. For
// example, id 5 at index 2 gives Place(Place(place, 2), "value").
std::string EntryPlace(const Json& entries, LONG id, const std::string& place)
{
  std::string at = place;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].is_object() && entries[i].contains("id") && entries[i]["id"] == id)
      at = Place(Place(place, i), "value");
  return at;
}

// Only the first non-finite parameter that NonFiniteParameters returns is reported.
void RefuseNonFiniteParameters(BaseList2D* node, const std::vector<host::resources::ParameterInfo>& parameters,
                               const Json& entries, const std::string& place)
{
  std::vector<LONG> ids = host::resources::NonFiniteParameters(node, parameters);
  if (!ids.empty())
    throw FormatError{EntryPlace(entries, ids[0], place),
                      "parameter " + std::to_string(ids[0]) + " is not a finite number"};
}

// Precondition: entries has already passed MergeContainerFromJson, because each entry's "id" is
// read here without checks. Each value is looked up in bc by that ID.
void RefuseNonFiniteEntries(const Json& entries, const std::string& place, const BaseContainer& bc)
{
  for (size_t i = 0; i < entries.size(); ++i)
  {
    const GeData* value = bc.GetDataPointer(entries[i]["id"].get<LONG>());
    if (value && !host::resources::IsFiniteValue(*value))
      throw FormatError{Place(Place(place, i), "value"), "expected finite numbers"};
  }
}

// Calling Find first runs the one-time built-in registration. A built-in codec for typeId is then
// already in the map, and this assignment replaces it instead of being replaced later.
void RegisterCustomDataCodec(LONG typeId, CustomDataCodec codec)
{
  FindCustomDataCodec(typeId); // the built-in codecs first, so that a registration can replace one
  Codecs& c = GetCodecs();
  std::lock_guard<std::mutex> guard(c.lock);
  c.byType[typeId] = std::move(codec);
}

// call_once runs RegisterBuiltInCodecs before the first lookup from any thread. The lock covers
// only the map lookup, and the returned pointer addresses the map's element.
const CustomDataCodec* FindCustomDataCodec(LONG typeId)
{
  Codecs& c = GetCodecs();
  static std::once_flag builtIns;
  std::call_once(builtIns, [&c]() { RegisterBuiltInCodecs(c); });
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.byType.find(typeId);
  return it == c.byType.end() ? nullptr : &it->second;
}
} // namespace scene
} // namespace host
