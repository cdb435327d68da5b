// Scene actions that act on one node as a user of the parameter panel or of a view would: set parameters, move
// a handle, move an object, create it from the menu.
#pragma once
#include <string>

#include "api_handle.h"
#include "host_actions.h"
#include "scene/scene_json.h"

namespace host
{
namespace actions
{
// Whether the action object is a node action ("set", "handle", "move" or "menuprepare").
bool IsNodeAction(const scene::Json& a);
// Reads a node action; throws files::FormatError with the place.
void ReadNodeAction(const scene::Json& a, const std::string& place, Action& action);
// Runs a node action on doc; false with the reason.
bool RunNodeAction(const Action& a, BaseDocument* doc, std::string* reason);
// The handle position a drag to p gives under the handle's constraint.
Vector ConstrainHandle(const HandleInfo& info, const Vector& p);
} // namespace actions
} // namespace host
