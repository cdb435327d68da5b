// JSON forms of host values and containers in scene files.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <nlohmann/json.hpp>
#include "api_basecontainer.h"
#include "api_baselist.h"
#include "files/json_file.h"
#include "host_panel.h"
#include "host_scene.h"

namespace host
{
namespace scene
{
using Json = nlohmann::ordered_json;
using host::files::FormatError;
using host::files::Place;

// Links in a scene file name nodes by their scene ID.
struct LinkWriter
{
  std::map<std::pair<ULONG, ULONG>, LONG> idOfMarker;
  // The scene ID of the node a link points to, or -1 when it points to nothing in the scene.
  LONG IdOf(const BaseLink& link) const;
};

struct LinkReader
{
  std::map<LONG, BaseList2D*> nodeOfId;
  // The node of a scene ID; throws when no node has that ID.
  BaseList2D* NodeOf(LONG id, const std::string& place) const;
};

// Reals: numbers with enough digits to read back bit for bit; "nan", "inf" and "-inf" as texts.
Json RealToJson(Real value);
Real RealFromJson(const Json& value, const std::string& place);
Json VectorToJson(const Vector& v);
Vector VectorFromJson(const Json& value, const std::string& place);
// A matrix as [offset, v1, v2, v3].
Json MatrixToJson(const Matrix& m);
Matrix MatrixFromJson(const Json& value, const std::string& place);
// The same, refusing NaN and infinities at their place: coordinates, cameras and edits that are not finite spread
// through every result made from them.
Real FiniteRealFromJson(const Json& value, const std::string& place);
Vector FiniteVectorFromJson(const Json& value, const std::string& place);
Matrix FiniteMatrixFromJson(const Json& value, const std::string& place);
LONG LongFromJson(const Json& value, const std::string& place);
bool BoolFromJson(const Json& value, const std::string& place);
std::string TextFromJson(const Json& value, const std::string& place);
// Throws when the object has a key that is not allowed, or lacks a required one.
void CheckObject(const Json& object, const std::string& place, const std::vector<std::string>& allowed,
                 const std::vector<std::string>& required = {});

// A container as a list of {"id", "type", "value"} entries in its order. Values of a type that a scene
// cannot hold (pointers) are left out; a custom data type without a codec is refused (false, reason).
bool ContainerToJson(const BaseContainer& bc, const LinkWriter& links, Json& out, std::string& reason);
// Merges the entries of a list into bc in their order (an existing ID keeps its place).
void MergeContainerFromJson(const Json& entries, const std::string& place, const LinkReader& links, BaseContainer& bc);

// The place of the value of entry id in a list of container entries (the last one of that ID, which the merge
// kept); the list's own place when it is not there.
std::string EntryPlace(const Json& entries, LONG id, const std::string& place);

// After a merge of entries into node's container: throws at the first of node's parameters (NodeParameters) whose
// value is not finite (no range holds NaN or an infinity).
void RefuseNonFiniteParameters(BaseList2D* node, const std::vector<host::resources::ParameterInfo>& parameters,
                               const Json& entries, const std::string& place);

// After a merge of entries into bc: throws at the first entry whose value is a real, vector or matrix that is not
// finite.
void RefuseNonFiniteEntries(const Json& entries, const std::string& place, const BaseContainer& bc);

// The registered codecs of custom data types.
struct Codecs
{
  std::mutex lock;
  std::map<LONG, CustomDataCodec> byType;
};
// Adds the codecs of the host's own custom types.
void RegisterBuiltInCodecs(Codecs& codecs);
} // namespace scene
} // namespace host
