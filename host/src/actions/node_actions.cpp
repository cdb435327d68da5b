// Scene actions on one node: parameters set through SetParameter, handle moves within their constraint, an
// object moved to a new local matrix, and the message of a node created from the menu.
#include "actions/node_actions.h"

#include "api_basedocument.h"
#include "api_baseobject.h"
#include "api_basetag.h"
#include "api_handle.h"
#include "api_nodedata.h"
#include "files/json_file.h"
#include "host_panel.h"
#include "scene/description_checks.h"

namespace host
{
namespace actions
{
namespace
{
using files::FormatError;
using files::Place;
using scene::CheckObject;
using scene::Json;
using scene::LongFromJson;
using scene::TextFromJson;

const char* const kNodeActionKeys[] = {"set", "handle", "move", "menuprepare"};

void ReadTarget(const Json& a, const char* key, const std::string& place, Action& action)
{
  action.object = TextFromJson(a[key], Place(place, key));
  if (a.contains("tag"))
    action.tagType = LongFromJson(a["tag"], Place(place, "tag"));
}

// The object named by the action, or its first tag of the action's type.
BaseList2D* FindTarget(const Action& a, BaseDocument* doc, std::string* reason)
{
  BaseObject* op = doc->SearchObject(String(a.object.c_str()));
  if (!op)
  {
    *reason = "no object is named \"" + a.object + "\"";
    return nullptr;
  }
  if (a.tagType == 0)
    return op;
  BaseTag* tag = op->GetTag(a.tagType);
  if (!tag)
    *reason = "\"" + a.object + "\" has no tag of type " + std::to_string(a.tagType);
  return tag;
}

bool SetParameters(const Action& a, BaseList2D* node, std::string* reason)
{
  // As in the panel, a value outside its parameter's range is brought within it (the scene's own values were
  // when the scene was read).
  BaseContainer values = a.values;
  std::vector<resources::ParameterInfo> parameters;
  resources::NodeParameters(node, parameters);
  if (!scene::ToParameterTypes(parameters, values, nullptr, reason))
    return false;
  LONG refused = 0;
  if (resources::EditParameters(node, values, &refused))
    return true;
  *reason = "parameter " + std::to_string(refused) + " cannot be set";
  return false;
}

bool MoveHandle(const Action& a, BaseList2D* node, std::string* reason)
{
  BaseObject* op = node->IsInstanceOf(Obase) ? static_cast<BaseObject*>(node) : nullptr;
  ObjectData* data = op ? dynamic_cast<ObjectData*>(op->GetNodeData()) : nullptr;
  if (!data || a.id < 0 || a.id >= data->GetHandleCount(op))
  {
    *reason = "\"" + a.object + "\" has no handle " + std::to_string(a.id);
    return false;
  }
  HandleInfo info;
  data->GetHandle(op, a.id, info);
  data->SetHandle(op, a.id, ConstrainHandle(info, a.position), info);
  op->Message(MSG_UPDATE);
  return true;
}

// As a drag of the object in a view: its local matrix changes and so does its matrix dirty count. A move names
// no tag, so the node found is the object.
void MoveObject(const Action& a, BaseList2D* node)
{
  static_cast<BaseObject*>(node)->SetMl(a.matrix);
}
} // namespace

Vector ConstrainHandle(const HandleInfo& info, const Vector& p)
{
  Real length = Len(info.direction);
  if (length == 0.0 || info.type == HANDLECONSTRAINTTYPE_FREE)
    return p;
  Vector axis = info.direction / length;
  Real along = Dot(p - info.position, axis);
  if (info.type == HANDLECONSTRAINTTYPE_PLANAR)
    return p - axis * along;
  return info.position + axis * along;
}

bool IsNodeAction(const Json& a)
{
  if (!a.is_object())
    return false;
  for (const char* key : kNodeActionKeys)
    if (a.contains(key))
      return true;
  return false;
}

void ReadNodeAction(const Json& a, const std::string& place, Action& action)
{
  if (a.contains("set"))
  {
    CheckObject(a, place, {"set", "tag", "data"}, {"set", "data"});
    action.kind = Action::Kind::SetParameter;
    ReadTarget(a, "set", place, action);
    scene::MergeContainerFromJson(a["data"], Place(place, "data"), scene::LinkReader(), action.values);
    scene::RefuseNonFiniteEntries(a["data"], Place(place, "data"), action.values);
  }
  else if (a.contains("handle"))
  {
    CheckObject(a, place, {"handle", "index", "position"}, {"handle", "index", "position"});
    action.kind = Action::Kind::MoveHandle;
    action.object = TextFromJson(a["handle"], Place(place, "handle"));
    action.id = LongFromJson(a["index"], Place(place, "index"));
    action.position = scene::FiniteVectorFromJson(a["position"], Place(place, "position"));
  }
  else if (a.contains("move"))
  {
    CheckObject(a, place, {"move", "matrix"}, {"move", "matrix"});
    action.kind = Action::Kind::MoveObject;
    action.object = TextFromJson(a["move"], Place(place, "move"));
    action.matrix = scene::FiniteMatrixFromJson(a["matrix"], Place(place, "matrix"));
  }
  else
  {
    CheckObject(a, place, {"menuprepare", "tag"}, {"menuprepare"});
    action.kind = Action::Kind::MenuPrepare;
    ReadTarget(a, "menuprepare", place, action);
  }
}

bool RunNodeAction(const Action& a, BaseDocument* doc, std::string* reason)
{
  BaseList2D* node = FindTarget(a, doc, reason);
  if (!node)
    return false;
  switch (a.kind)
  {
    case Action::Kind::SetParameter: return SetParameters(a, node, reason);
    case Action::Kind::MoveHandle: return MoveHandle(a, node, reason);
    case Action::Kind::MoveObject: MoveObject(a, node); return true;
    case Action::Kind::MenuPrepare: node->Message(MSG_MENUPREPARE); return true;
    default: *reason = "not a node action"; return false;
  }
}
} // namespace actions
} // namespace host
