// Scene-file actions of tools and scripted input: reading them and playing them on a document.
#pragma once
#include <string>
#include <vector>

#include "host_actions.h"
#include "scene/scene_json.h"

namespace host
{
namespace actions
{
// The keys that start a tool action.
bool IsToolAction(const scene::Json& a);
// Reads a tool action; throws files::FormatError.
void ReadToolAction(const scene::Json& a, const std::string& place, Action& action);
// Qualifier names ("shift", "ctrl", "alt") to bits; throws files::FormatError.
LONG QualifierFromJson(const scene::Json& names, const std::string& place);
// Plays a tool action; pictures it writes are added to written.
bool RunToolAction(const Action& a, BaseDocument* doc, const std::string& outDir, std::vector<std::string>* written,
                   std::string* error);
// Writes the active view of doc as it was drawn last (drawn now when it holds nothing yet).
bool WriteActiveView(BaseDocument* doc, const std::string& path);
} // namespace actions
} // namespace host
