// Scene-file actions: commands with their dialogs' gadgets and buttons, and viewport snapshots.
#include "host_actions.h"

#include "api_basebitmap.h"
#include "api_bitmapbutton.h"
#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_commanddata.h"
#include "api_evaluation.h"
#include "api_gedialog.h"
#include "api_thread.h"
#include "actions/node_actions.h"
#include "actions/tool_actions.h"
#include "host_panel.h"
#include "files/file_io.h"
#include "files/json_file.h"
#include "host_stop.h"
#include "host_tools.h"
#include "scene/scene_json.h"
#include "scene/view_setup.h"
#include "host_evaluation.h"
#include "host_draw.h"
#include "host_resources.h"
#include "host_ui.h"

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

// Reads a command action: the command ID is required, and "active", "gadgets", "press" and
// "qualifiers" are optional. Any other key is refused by CheckObject.
void ReadCommand(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"command", "active", "gadgets", "press", "qualifiers"}, {"command"});
  action.kind = Action::Kind::Command;
  action.command = LongFromJson(a["command"], Place(place, "command"));
  if (a.contains("gadgets"))
  {
    // Gadget values are merged into a container keyed by gadget ID. Non-finite numbers are then
    // refused, so a bad value fails while the file is read rather than in the dialog.
    scene::MergeContainerFromJson(a["gadgets"], Place(place, "gadgets"), scene::LinkReader(), action.gadgets);
    scene::RefuseNonFiniteEntries(a["gadgets"], Place(place, "gadgets"), action.gadgets);
  }
  if (a.contains("press"))
  {
    const Json& press = a["press"];
    if (!press.is_array())
      throw FormatError{Place(place, "press"), "expected a list of gadget IDs"};
    for (size_t i = 0; i < press.size(); ++i)
      action.press.push_back(LongFromJson(press[i], Place(Place(place, "press"), i)));
  }
  if (a.contains("active"))
  {
    const Json& active = a["active"];
    if (!active.is_array())
      throw FormatError{Place(place, "active"), "expected a list of object names"};
    // The flag is set even for an empty list. At run time "active": [] then clears the selection
    // instead of leaving it as it was.
    action.setsActive = true;
    for (size_t i = 0; i < active.size(); ++i)
      action.active.push_back(TextFromJson(active[i], Place(Place(place, "active"), i)));
  }
  if (a.contains("qualifiers"))
    action.qualifier = QualifierFromJson(a["qualifiers"], Place(place, "qualifiers"));
}

// [index, numbers...] with count numbers after the index.
std::vector<Real> IndexedNumbers(const Json& entry, const std::string& place, size_t count, LONG* index)
{
  // The entry must have exactly count + 1 elements. For count 3, [5, 1.0, 2.0, 3.0] gives index 5
  // and the numbers {1, 2, 3}, while [5, 1.0, 2.0] is refused. Only negative indices are refused
  // here; the upper bound depends on the object and is checked when the action runs.
  if (!entry.is_array() || entry.size() != count + 1)
    throw FormatError{place, "expected an index and " + std::to_string(count) + " numbers"};
  *index = LongFromJson(entry[0], Place(place, 0));
  if (*index < 0)
    throw FormatError{Place(place, 0), "an index is 0 or more"};
  std::vector<Real> numbers;
  for (size_t i = 1; i <= count; ++i)
    numbers.push_back(scene::FiniteRealFromJson(entry[i], Place(place, i)));
  return numbers;
}

// Callers check contains(key) before calling. The helper only gives a missing list or a wrong type
// a place-aware error.
const Json& ListAt(const Json& a, const std::string& key, const std::string& place)
{
  const Json& list = a[key];
  if (!list.is_array())
    throw FormatError{Place(place, key), "expected a list"};
  return list;
}

void ReadEdit(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"edit", "points", "uvw"}, {"edit"});
  action.kind = Action::Kind::Edit;
  action.object = TextFromJson(a["edit"], Place(place, "edit"));
  if (a.contains("points"))
  {
    const Json& list = ListAt(a, "points", place);
    for (size_t i = 0; i < list.size(); ++i)
    {
      LONG index = 0;
      std::vector<Real> v = IndexedNumbers(list[i], Place(Place(place, "points"), i), 3, &index);
      action.points.emplace_back(index, Vector(v[0], v[1], v[2]));
    }
  }
  if (a.contains("uvw"))
  {
    const Json& list = ListAt(a, "uvw", place);
    for (size_t i = 0; i < list.size(); ++i)
    {
      LONG index = 0;
      // Each UVW entry holds 12 numbers after the polygon index. These are the four corners of a
      // UVWStruct, three numbers each, taken in order.
      std::vector<Real> v = IndexedNumbers(list[i], Place(Place(place, "uvw"), i), 12, &index);
      action.uvws.emplace_back(index, UVWStruct(Vector(v[0], v[1], v[2]), Vector(v[3], v[4], v[5]),
                                                Vector(v[6], v[7], v[8]), Vector(v[9], v[10], v[11])));
    }
  }
}

void ReadUVIslands(const Json& a, const std::string& place, Action& action)
{
  // "innerFirst" is optional and keeps the Action's default when absent.
  CheckObject(a, place, {"uvislands", "innerFirst"}, {"uvislands"});
  action.kind = Action::Kind::UVIslands;
  action.object = TextFromJson(a["uvislands"], Place(place, "uvislands"));
  if (a.contains("innerFirst"))
    action.innerFirst = scene::BoolFromJson(a["innerFirst"], Place(place, "innerFirst"));
}

void ReadButton(const Json& a, const std::string& place, Action& action)
{
  // Without "tag", tagType stays 0 and the button is pressed on the object itself. With "tag", it
  // is pressed on the object's tag of that type.
  CheckObject(a, place, {"button", "object", "tag"}, {"button", "object"});
  action.kind = Action::Kind::Button;
  action.button = LongFromJson(a["button"], Place(place, "button"));
  action.object = TextFromJson(a["object"], Place(place, "object"));
  if (a.contains("tag"))
    action.tagType = LongFromJson(a["tag"], Place(place, "tag"));
}

void ReadSnapshot(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"snapshot", "size", "frame", "direction", "camera", "highlight", "view"}, {"snapshot"});
  action.kind = Action::Kind::Snapshot;
  action.output = TextFromJson(a["snapshot"], Place(place, "snapshot"));
  // The output is joined to the output directory at run time, so only a plain file name is
  // accepted.
  if (!files::IsPlainFileName(action.output))
    throw FormatError{Place(place, "snapshot"), "the snapshot is a plain file name"};
  scene::ViewSetupParts parts;
  // Snapshots may take both a camera matrix and framing in their view setup, so both parts are
  // enabled before reading.
  parts.cameraMatrix = true;
  parts.framing = true;
  scene::ReadViewSetup(a, place, parts, action.setup);
  if (a.contains("highlight"))
  {
    const Json& h = a["highlight"];
    std::string at = Place(place, "highlight");
    CheckObject(h, at, {"object", "handle"}, {"object", "handle"});
    action.highlightObject = TextFromJson(h["object"], Place(at, "object"));
    action.highlightHandle = LongFromJson(h["handle"], Place(at, "handle"));
  }
  if (a.contains("view"))
  {
    action.activeView = scene::BoolFromJson(a["view"], Place(place, "view"));
    // "view": true draws the active view as the editor shows it, so any key that sets up a
    // separate view conflicts with it. "view": false behaves as if the key were absent.
    if (action.activeView && (a.contains("size") || a.contains("frame") || a.contains("direction") ||
                              a.contains("camera") || a.contains("highlight")))
      throw FormatError{place, "a snapshot of the active view takes the view's own size, camera and highlight"};
  }
}

void ReadPreview(const Json& a, const std::string& place, Action& action)
{
  // All three keys are required: the output file, the object and the parameter ID whose bitmap is
  // saved.
  CheckObject(a, place, {"preview", "object", "parameter"}, {"preview", "object", "parameter"});
  action.kind = Action::Kind::Preview;
  action.output = TextFromJson(a["preview"], Place(place, "preview"));
  if (!files::IsPlainFileName(action.output))
    throw FormatError{Place(place, "preview"), "the preview is a plain file name"};
  action.object = TextFromJson(a["object"], Place(place, "object"));
  action.parameter = LongFromJson(a["parameter"], Place(place, "parameter"));
}

// Stores the reason and returns false, so a failing check can be a single return statement.
bool Refuse(std::string* error, const std::string& reason)
{
  *error = reason;
  return false;
}

// Sets the error only when no object has that name. On success the caller's error is left
// untouched.
BaseObject* FindNamed(BaseDocument* doc, const std::string& name, const std::string& what, std::string* error)
{
  BaseObject* op = doc->SearchObject(String(name.c_str()));
  if (!op)
    *error = what + ": no object is named \"" + name + "\"";
  return op;
}

bool MakeActive(const Action& a, BaseDocument* doc, const std::string& what, std::string* error)
{
  if (!a.setsActive)
    return true;
  // Every name is resolved before the selection changes. An unknown name therefore fails with the
  // selection unchanged.
  std::vector<BaseObject*> objects;
  for (const std::string& name : a.active)
  {
    BaseObject* op = FindNamed(doc, name, what, error);
    if (!op)
      return false;
    objects.push_back(op);
  }
  // SELECTION_NEW with null clears the selection, and each object is then added. The result is
  // exactly the listed objects in list order.
  doc->SetActiveObject(nullptr, SELECTION_NEW);
  for (BaseObject* op : objects)
    doc->SetActiveObject(op, SELECTION_ADD);
  return true;
}

bool RunCommand(const Action& a, BaseDocument* doc, std::string* error)
{
  std::string name = "command " + std::to_string(a.command);
  if (!MakeActive(a, doc, name, error))
    return false;
  // The qualifiers are held only while the command runs. Resetting to 0 keeps them from leaking
  // into later actions.
  host::input::SetQualifier(a.qualifier);
  Bool ran = host::commands::Run(a.command, doc);
  host::input::SetQualifier(0);
  if (!ran)
  {
    *error = name + " is not registered, not enabled, or failed";
    return false;
  }
  if (a.gadgets.GetEntryCount() > 0 || !a.press.empty())
  {
    // The dialog is looked up by the command's ID. A command that was meant to open a dialog but
    // did not fails here whenever gadgets or presses are given.
    GeDialog* dlg = host::ui::FindOpenDialog(a.command);
    if (!dlg)
    {
      *error = name + " opened no dialog for its gadgets";
      return false;
    }
    // Walks the container by index until GetIndexId returns NOTOK, setting gadgets in container
    // order. The first missing or disabled gadget stops the run, and gadgets set before it keep
    // their values.
    for (LONG i = 0; a.gadgets.GetIndexId(i) != NOTOK; ++i)
      if (!host::DialogAccess::UserSet(*dlg, a.gadgets.GetIndexId(i), *a.gadgets.GetIndexData(i)))
      {
        *error = name + ": gadget " + std::to_string(a.gadgets.GetIndexId(i)) + " is missing or disabled";
        return false;
      }
    // Presses come after all gadget values are set. A button therefore acts on the values the
    // action gave.
    for (LONG id : a.press)
      if (!host::DialogAccess::UserPress(*dlg, id))
      {
        *error = name + ": button " + std::to_string(id) + " is missing or disabled";
        return false;
      }
  }
  // Only sent after a complete success, mirroring the host's notice to open dialogs after document
  // changes.
  host::ui::SendCoreMessage(EVMSG_CHANGE);
  return true;
}

// Stays null until SetUVIslandsExport stores a function, and RunUVIslands refuses to run without
// it.
UVIslandsExport uvIslandsExport = nullptr;

bool RunUVIslands(const Action& a, BaseDocument* doc, std::string* error)
{
  std::string name = "uvislands";
  // The object is looked up before the export is checked. An unknown name is reported even when no
  // export is set.
  BaseObject* op = FindNamed(doc, a.object, name, error);
  if (!op)
    return false;
  if (!uvIslandsExport)
    return Refuse(error, name + ": this program does not compile the author library in");
  return uvIslandsExport(doc, op, a.innerFirst, error);
}

bool RunEdit(const Action& a, BaseDocument* doc, std::string* error)
{
  std::string what = "edit of " + a.object;
  BaseObject* op = FindNamed(doc, a.object, what, error);
  if (!op)
    return false;
  if (!a.points.empty())
  {
    if (!op->IsInstanceOf(Opoint))
      return Refuse(error, what + ": the object has no points");
    PointObject* points = static_cast<PointObject*>(op);
    // All indices are checked before any point is written, so a bad index leaves the points
    // unchanged. Indices were already checked to be 0 or more when read.
    for (const auto& p : a.points)
      if (p.first >= points->GetPointCount())
        return Refuse(error, what + ": point " + std::to_string(p.first) + " is beyond the point count " +
                               std::to_string(points->GetPointCount()));
    for (const auto& p : a.points)
      points->GetPointW()[p.first] = p.second;
  }
  if (!a.uvws.empty())
  {
    UVWTag* uvw = static_cast<UVWTag*>(op->GetTag(Tuvw));
    if (!uvw)
      return Refuse(error, what + ": the object has no UVW tag");
    // Checked against the tag's data count before writing, as with points. If the points were
    // already written, they stay written when this check fails.
    for (const auto& u : a.uvws)
      if (u.first >= uvw->GetDataCount())
        return Refuse(error, what + ": polygon " + std::to_string(u.first) + " is beyond the UVW tag's count " +
                               std::to_string(uvw->GetDataCount()));
    for (const auto& u : a.uvws)
      uvw->Set(u.first, u.second);
  }
  // Sent after every successful edit, even one with no points and no UVWs.
  op->Message(MSG_UPDATE);
  return true;
}

bool RunButton(const Action& a, BaseDocument* doc, std::string* error)
{
  std::string what = "button " + std::to_string(a.button);
  BaseObject* op = FindNamed(doc, a.object, what, error);
  if (!op)
    return false;
  BaseList2D* node = op;
  // A tag type of 0 means the object itself is the target. Otherwise the first tag of that type
  // found by GetTag is used.
  if (a.tagType != 0)
  {
    node = op->GetTag(a.tagType);
    if (!node)
      return Refuse(error, what + ": " + a.object + " has no tag of type " + std::to_string(a.tagType));
  }
  if (!host::resources::PressButton(node, a.button))
    return Refuse(error, what + " is not in the panel, or is hidden or disabled");
  return true;
}

bool RunSnapshot(const Action& a, BaseDocument* doc, const std::string& outDir, std::string* error)
{
  if (a.activeView)
  {
    // The active view is redrawn first, so the written picture shows the document as it stands
    // after this action's evaluation.
    host::views::RedrawView(doc, doc->GetActiveBaseDraw());
    int reason = 0;
    if (WriteActiveView(doc, outDir + "/" + a.output, &reason))
      return true;
    *error = "snapshot " + a.output + ": " + PictureNotWritten(outDir, reason);
    return false;
  }
  const scene::ViewSetup& setup = a.setup;
  // A separate view sized by the setup. It does not touch the document's own views.
  BaseDraw bd;
  bd.SetFrame(setup.width, setup.height);
  if (setup.hasCamera)
    bd.SetCamera(setup.camera, setup.projection, setup.zoom);
  else
  {
    // With no frame name the target is null and FrameObjects is given no object. With a name that
    // matches nothing, the snapshot fails rather than falling back.
    BaseObject* target = setup.frame.empty() ? nullptr : doc->SearchObject(String(setup.frame.c_str()));
    if (!setup.frame.empty() && !target)
    {
      *error = "snapshot " + a.output + ": no object is named \"" + setup.frame + "\"";
      return false;
    }
    host::draw::FrameObjects(bd, doc, target, setup.direction);
  }
  if (!a.highlightObject.empty())
  {
    BaseObject* op = doc->SearchObject(String(a.highlightObject.c_str()));
    if (!op)
    {
      *error = "snapshot " + a.output + ": no object is named \"" + a.highlightObject + "\"";
      return false;
    }
    host::DrawAccess::SetHighlightHandle(bd, op, a.highlightHandle);
  }
  host::draw::DrawDocument(doc, &bd);
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  int reason = 0;
  // Each step runs only if the previous one succeeded. The bitmap is freed afterwards whichever
  // step failed, and reason stays 0 unless SavePicture sets it.
  bool ok = bitmap && host::draw::Rasterize(bd, bitmap) && SavePicture(bitmap, outDir + "/" + a.output, &reason);
  BaseBitmap::Free(bitmap);
  if (!ok)
    *error = "snapshot " + a.output + ": " + PictureNotWritten(outDir, reason);
  return ok;
}
bool RunPreview(const Action& a, BaseDocument* doc, const std::string& outDir, std::string* error)
{
  BaseObject* op = doc->SearchObject(String(a.object.c_str()));
  if (!op)
  {
    *error = "preview " + a.output + ": no object is named \"" + a.object + "\"";
    return false;
  }
  // The bitmap returned belongs to the caller and is freed after saving, whether or not saving
  // succeeded.
  BaseBitmap* bitmap = host::resources::RequestParameterBitmap(op, DescID(a.parameter));
  if (!bitmap)
  {
    *error =
      "preview " + a.output + ": \"" + a.object + "\" draws no bitmap for parameter " + std::to_string(a.parameter);
    return false;
  }
  int reason = 0;
  bool ok = SavePicture(bitmap, outDir + "/" + a.output, &reason);
  BaseBitmap::Free(bitmap);
  if (!ok)
    *error = "preview " + a.output + ": " + PictureNotWritten(outDir, reason);
  return ok;
}
} // namespace

bool LoadActions(const std::string& path, std::vector<Action>& actions, Error* error)
{
  // Cleared first, so the vector never keeps actions from an earlier load, even when reading the
  // file fails.
  actions.clear();
  Json document;
  files::ReleasedAtEnd<Json> release(document);
  if (!files::ReadJsonFile(path, document, error, files::StopTest::Answer))
    return false;
  // A file that is not an object, or has no "actions" key, is a valid file with no actions.
  if (!document.is_object() || !document.contains("actions"))
    return true;
  return files::ReadChecked(
           path, error,
           [&] {
             const Json& list = document["actions"];
             if (!list.is_array())
               throw FormatError{"/actions", "expected a list of actions"};
             for (size_t i = 0; i < list.size(); ++i)
             {
               std::string place = Place("/actions", i);
               Action action;
               action.place = place;
               // The first key that matches decides the kind. {"command": 1, "snapshot": "a.png"}
               // is read as a command, and CheckObject then refuses "snapshot" as a key a command
               // does not take.
               if (list[i].is_object() && list[i].contains("command"))
                 ReadCommand(list[i], place, action);
               else if (list[i].is_object() && list[i].contains("snapshot"))
                 ReadSnapshot(list[i], place, action);
               else if (list[i].is_object() && list[i].contains("preview"))
                 ReadPreview(list[i], place, action);
               else if (list[i].is_object() && list[i].contains("edit"))
                 ReadEdit(list[i], place, action);
               else if (list[i].is_object() && list[i].contains("button"))
                 ReadButton(list[i], place, action);
               else if (list[i].is_object() && list[i].contains("uvislands"))
                 ReadUVIslands(list[i], place, action);
               else if (IsNodeAction(list[i]))
                 ReadNodeAction(list[i], place, action);
               else if (IsToolAction(list[i]))
                 ReadToolAction(list[i], place, action);
               else
                 throw FormatError{
                   place, "an action has \"command\", \"snapshot\", \"preview\", \"edit\", \"button\", "
                          "\"set\", \"handle\", \"move\", \"menuprepare\", \"uvislands\", \"tool\", \"view\", \"key\", "
                          "\"hover\", \"drag\" or \"undo\""};
               // An action is appended only after it was read in full. On any failure the trailing
               // clear empties the list, so a caller never sees part of a file.
               actions.push_back(std::move(action));
             }
           }) ||
         (actions.clear(), false);
}

void SetUVIslandsExport(UVIslandsExport run)
{
  // Storing null turns UV island actions off again.
  uvIslandsExport = run;
}

bool RunActions(const std::string& path, const std::vector<Action>& actions, BaseDocument* doc,
                const std::string& outDir, std::vector<std::string>* written, Error* error)
{
  std::string reason;
  for (const Action& a : actions)
  {
    // A stop request is checked before each action, and the error names the first action that did
    // not run.
    if (host::StopRequested())
      return Fail(error, path, a.place, "stopped before this action");
    bool ok = true;
    // Snapshot and preview are left out of this dispatch and run only after the evaluation below.
    // Every kind not listed here is treated as a tool action.
    if (a.kind == Action::Kind::Command)
      ok = RunCommand(a, doc, &reason);
    else if (a.kind == Action::Kind::Edit)
      ok = RunEdit(a, doc, &reason);
    else if (a.kind == Action::Kind::Button)
      ok = RunButton(a, doc, &reason);
    else if (a.kind == Action::Kind::UVIslands)
      ok = RunUVIslands(a, doc, &reason);
    else if (a.kind == Action::Kind::SetParameter || a.kind == Action::Kind::MoveHandle ||
             a.kind == Action::Kind::MoveObject || a.kind == Action::Kind::MenuPrepare)
      ok = RunNodeAction(a, doc, &reason);
    else if (a.kind != Action::Kind::Snapshot && a.kind != Action::Kind::Preview)
      ok = RunToolAction(a, doc, outDir, written, &reason);
    BaseThread thread;
    // The document is evaluated after every successful action, with a fresh thread for each. A
    // stopped evaluation fails the action.
    if (ok && !host::Evaluate(doc, &thread))
    {
      reason = "the evaluation was stopped";
      ok = false;
    }
    // The editor redraws its views after every event, so an active tool's drawing (and what it lays out from
    // it, such as buttons) follows what the action changed before the next press.
    if (ok && a.kind != Action::Kind::Snapshot && a.kind != Action::Kind::Preview && host::tools::ActiveTool(doc))
      host::views::RedrawView(doc, doc->GetActiveBaseDraw());
    // A picture is taken after evaluation, so it shows the evaluated scene. Only pictures that
    // were written are added to the list.
    if (ok && (a.kind == Action::Kind::Snapshot || a.kind == Action::Kind::Preview))
    {
      ok =
        a.kind == Action::Kind::Snapshot ? RunSnapshot(a, doc, outDir, &reason) : RunPreview(a, doc, outDir, &reason);
      if (ok && written)
        written->push_back(a.output);
    }
    // The first failing action ends the run. Earlier actions' changes stay in the document, and
    // their pictures stay on disk.
    if (!ok)
      return Fail(error, path, a.place, reason);
  }
  return true;
}
} // namespace actions
} // namespace host
