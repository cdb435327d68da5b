// Actions named in a scene file, run after the scene is loaded and evaluated, in their order:
//
//   "actions": [
//     {"command": 1016317, "gadgets": [container entries], "press": [200000]},
//     {"snapshot": "view.png", "size": [640, 480], "frame": "Object name", "direction": [x, y, z],
//      "camera": {"matrix": [offset, v1, v2, v3], "projection": "parallel" | "perspective", "zoom": 100}},
//     {"preview": "noise.png", "object": "Object name", "parameter": 3006}
//   ]
//
// A command runs as a menu would (when enabled); its open dialog then gets the gadget values as a user's
// edits, one after the other, and the buttons are pressed in order; the document is evaluated afterwards.
// A snapshot evaluates the document, draws it into a view (without a camera: a parallel view along direction,
// default (1, -1, 2), that frames the named object or else everything) and writes the view as PNG.
// A preview asks the named object for the bitmap of a bitmap button parameter, as the parameter panel does,
// and writes it as PNG.
#pragma once
#include <string>
#include <vector>

#include "c4d_basecontainer.h"
#include "host_error.h"

class BaseDocument;

namespace host
{
namespace actions
{
struct Action
{
  enum class Kind
  {
    Command,
    Snapshot,
    Preview,
  };
  Kind kind = Kind::Command;
  std::string place; // where the action stands in its scene file ("/actions/2")

  LONG command = 0;
  BaseContainer gadgets; // in the order they are set
  std::vector<LONG> press;

  std::string output; // a plain file name inside the output folder
  LONG width = 640;
  LONG height = 480;
  std::string frame;          // object to frame (snapshot) or to ask (preview); empty for everything
  LONG parameter = 0;         // the bitmap button of a preview
  Vector direction = Vector(1.0, -1.0, 2.0);
  bool hasCamera = false;
  Matrix camera;
  LONG projection = 1; // CAMERA_PARALLEL
  Real zoom = 100.0;
};

// Reads the "actions" section of a scene file (none when absent); false with the file and the place named.
bool LoadActions(const std::string& path, std::vector<Action>& actions, Error* error);

// Runs the actions of the scene file path on doc; snapshots are written into outDir. Stops at the first
// failure with the file, the action's place and the reason.
bool RunActions(const std::string& path, const std::vector<Action>& actions, BaseDocument* doc,
                const std::string& outDir, std::vector<std::string>* written, Error* error);
} // namespace actions
} // namespace host
