// Actions named in a scene file, run after the scene is loaded and evaluated, in their order:
//
//   "actions": [
//     {"command": 1016317, "active": ["Object name", ...], "gadgets": [container entries], "press": [200000]},
//     {"edit": "Object name", "points": [[index, x, y, z], ...], "uvw": [[polygon, 12 numbers], ...]},
//     {"button": 1005, "object": "Object name", "tag": 1023530},
//     {"snapshot": "view.png", "size": [640, 480], "frame": "Object name", "direction": [x, y, z],
//      "camera": {"matrix": [offset, v1, v2, v3], "projection": "parallel" | "perspective", "zoom": 100}},
//     {"preview": "noise.png", "object": "Object name", "parameter": 3006}
//   ]
//
// A command runs as a menu would (when enabled), on the named objects made the active ones when "active" is
// given; its open dialog then gets the gadget values as a user's edits, one after the other, and the buttons
// are pressed in order; the document is evaluated afterwards.
// An edit sets points of the named object and records of its first UVW tag (u, v, w of corners a to d), then
// sends MSG_UPDATE to the object, as a user's edit would.
// A button is pressed in the parameter panel of the named object, or of its first tag of the given type.
// A snapshot evaluates the document, draws it into a view (without a camera: a parallel view along direction,
// default (1, -1, 2), that frames the named object or else everything) and writes the view as PNG.
// A preview asks the named object for the bitmap of a bitmap button parameter, as the parameter panel does,
// and writes it as PNG.
//
// Tools and scripted input (docs/host.md, "actions"):
//     {"tool": 1005985, "settings": [container entries]}
//     {"view": 1, "size": [w, h], "camera": {...} | "camera object name", "frame": "name", "direction": [x, y, z]}
//     {"key": "1" | code, "qualifiers": ["alt"]}
//     {"hover": [x, y] | {"object": "name", "point": 3} | "leave"}
//     {"drag": [[x, y] | {"object": "name", "point": 3, "qualifiers": [...], "snapshot": "mid.png"}, ...],
//      "qualifiers": ["ctrl"], "escape": true}
//     {"undo": 1}
//     {"mode": 7}: the document's mode (5 points, 6 edges, 7 polygons, 11 model), as the editor's mode buttons
//     {"snapshot": "file.png", "view": true}: the document's active view as it stands, the tool's drawing included
// A command action may also name "qualifiers" held while it runs.
#pragma once
#include <string>
#include <vector>

#include "api_basecontainer.h"
#include "api_basetag.h"
#include "host_error.h"
#include "host_scene.h"

class BaseDocument;

namespace host
{
namespace actions
{
// A position of a scripted mouse: pixels of the active view, or where a point of an object's displayed mesh
// shows in it.
struct ScreenPlace
{
  bool pixel = true;
  Real x = 0.0;
  Real y = 0.0;
  std::string object;
  LONG point = 0;
};

// One event of a scripted drag.
struct DragEvent
{
  ScreenPlace place;
  bool hasQualifier = false; // else the drag's qualifiers
  LONG qualifier = 0;
  std::string snapshot; // written once the tool has handled this event
};

struct Action
{
  enum class Kind
  {
    Command,
    Snapshot,
    Preview,
    Edit,
    Button,
    SetParameter, // "set": parameters of an object or its tag through SetParameter, so validation runs
    MoveHandle,   // "handle": an object's handle moved to a position, within its constraint
    MoveObject,   // "move": an object given a new local matrix, as a drag in a view does
    MenuPrepare,  // "menuprepare": the message a node gets when a user creates it from the menu
    UVIslands,    // "uvislands": the UV components of an object exported as flat objects
    Tool,
    View,
    Key,
    Hover,
    Drag,
    Undo,
    Mode,
  };
  Kind kind = Kind::Command;
  std::string place; // where the action stands in its scene file ("/actions/2")

  LONG command = 0;
  BaseContainer gadgets; // in the order they are set
  std::vector<LONG> press;
  std::vector<std::string> active; // objects made active before the command (none for an empty list)
  bool setsActive = false;         // "active" was given: without it the selection stays as it is

  std::string object;                           // the edited object, the button's owner, the previewed object
  std::vector<std::pair<LONG, Vector>> points;  // point index, new position
  std::vector<std::pair<LONG, UVWStruct>> uvws; // polygon index, new UVW record
  LONG button = 0;
  LONG tagType = 0; // the button lies on the object's first tag of this type; 0 for the object itself

  std::string output;          // a plain file name inside the output folder
  scene::ViewSetup setup;      // snapshots and views: size, camera and the objects framed
  LONG parameter = 0;          // the bitmap button of a preview
  std::string highlightObject; // the snapshot shows this object's handle highlightHandle as under the cursor
  LONG highlightHandle = -1;

  // Node actions act on object (or its first tag of tagType, when not 0).
  BaseContainer values; // parameters to set, in order
  LONG id = 0;          // the handle's index
  Vector position;      // the handle's new position in the object's space
  Matrix matrix;        // the moved object's new local matrix

  bool innerFirst = false; // "uvislands": inner vertices numbered first
  LONG qualifier = 0;      // commands, keys and drags: the qualifiers held
  bool activeView = false; // snapshot of the document's active view as it stands
  LONG tool = 0;           // tool to activate
  BaseContainer settings;  // merged into the tool's settings
  LONG view = 0;           // view to make active
  LONG key = 0;
  ScreenPlace hover;  // where the cursor moves
  bool leave = false; // hover: the cursor leaves the view
  std::vector<DragEvent> drag;
  bool escape = false;
  LONG undo = 0;
  LONG mode = 0; // the document mode to switch to
};

// The export behind the "uvislands" action: the UV components of op (a polygon object with a UVW tag) added
// to doc as flat objects. The author library does the work, so the program that compiles it in sets this;
// without it the action fails.
using UVIslandsExport = bool (*)(BaseDocument* doc, BaseObject* op, bool innerFirst, std::string* error);
void SetUVIslandsExport(UVIslandsExport run);

// Reads the "actions" section of a scene file (none when absent); false with the file and the place named.
bool LoadActions(const std::string& path, std::vector<Action>& actions, Error* error);

// Runs the actions of the scene file path on doc; snapshots are written into outDir. Stops at the first
// failure with the file, the action's place and the reason.
bool RunActions(const std::string& path, const std::vector<Action>& actions, BaseDocument* doc,
                const std::string& outDir, std::vector<std::string>* written, Error* error);
} // namespace actions
} // namespace host
