// The one reader of a view set-up (size, camera, framing) for snapshots, views and renders in scene files.
#pragma once
#include <string>

#include "host_scene.h"
#include "scene/scene_json.h"

namespace host
{
namespace scene
{
// Largest side of a snapshot, a view or a render, in pixels.
const LONG kMaxPictureSide = 8192;

// Which parts of a view set-up a scene entry may give; keys of parts it may not give are left to the caller.
struct ViewSetupParts
{
  bool cameraMatrix = false; // "camera": {"matrix", "projection", "zoom"}
  bool cameraObject = false; // "camera": a camera object's name
  bool framing = false;      // "frame" (an object's name) and "direction"
};

// Reads the parts of entry's view set-up that it gives into setup, leaving the rest as it is; throws a FormatError
// at the place of a bad value.
void ReadViewSetup(const Json& entry, const std::string& place, const ViewSetupParts& parts, ViewSetup& setup);
} // namespace scene
} // namespace host
