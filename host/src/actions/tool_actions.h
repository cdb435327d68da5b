// Scene-file actions of tools and scripted input: reading them and playing them on a document.
#pragma once
#include <string>
#include <vector>

#include "api_basebitmap.h"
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
// Writes bitmap (null when it could not be made) as a PNG file at path; false when it cannot, with the system's
// reason for the first failure in *reason (0 when there is none: no bitmap, no system error).
bool SavePicture(const BaseBitmap* bitmap, const std::string& path, int* reason);
// "the picture cannot be written to FOLDER (no space left on device)": the system's reason when there is one.
std::string PictureNotWritten(const std::string& outDir, int reason);
// Writes the active view of doc as it was drawn last (drawn now when it holds nothing yet); *reason as SavePicture's.
bool WriteActiveView(BaseDocument* doc, const std::string& path, int* reason);
} // namespace actions
} // namespace host
