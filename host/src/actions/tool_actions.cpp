// Scene-file actions of tools: activating a tool, choosing the view and its camera, key presses, cursor
// moves, drags given as pixels or points of named objects (with qualifiers, escape and snapshots in the
// middle), undo, and switching the document's mode.
#include "actions/tool_actions.h"

#include <cerrno>

#include "api_basebitmap.h"
#include "api_basedocument.h"
#include "api_basedraw.h"
#include "files/file_io.h"
#include "files/json_file.h"
#include "host_tools.h"
#include "picking/displayed_mesh.h"
#include "scene/description_checks.h"
#include "scene/view_setup.h"
#include "host_draw.h"
#include "host_error.h"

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

// Two shapes are accepted. An array must hold exactly two finite numbers, which become a pixel
// place, e.g. [120, 80] gives x 120, y 80. An object must hold "object", which becomes a point of
// a named object; "point" defaults to 0 and must not be negative. Whether the object or the point
// exists is checked only when the action runs, in Resolve.
ScreenPlace PlaceFromJson(const Json& v, const std::string& place)
{
  ScreenPlace p;
  if (v.is_array())
  {
    if (v.size() != 2)
      throw FormatError{place, "expected [x, y] in pixels or {\"object\", \"point\"}"};
    p.x = scene::FiniteRealFromJson(v[0], Place(place, 0));
    p.y = scene::FiniteRealFromJson(v[1], Place(place, 1));
    return p;
  }
  if (!v.is_object() || !v.contains("object"))
    throw FormatError{place, "expected [x, y] in pixels or {\"object\", \"point\"}"};
  p.pixel = false;
  p.object = TextFromJson(v["object"], Place(place, "object"));
  p.point = v.contains("point") ? LongFromJson(v["point"], Place(place, "point")) : 0;
  if (p.point < 0)
    throw FormatError{Place(place, "point"), "a point index is 0 or more"};
  return p;
}

// The settings are merged first, then checked for non-finite values, then checked against the tool
// number, so both checks see the merged container.
void ReadTool(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"tool", "settings"}, {"tool"});
  action.kind = Action::Kind::Tool;
  action.tool = LongFromJson(a["tool"], Place(place, "tool"));
  if (a.contains("settings"))
  {
    scene::MergeContainerFromJson(a["settings"], Place(place, "settings"), scene::LinkReader(), action.settings);
    scene::RefuseNonFiniteEntries(a["settings"], Place(place, "settings"), action.settings);
    scene::CheckToolSettings(action.tool, a["settings"], Place(place, "settings"), action.settings);
  }
}

void ReadView(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"view", "size", "camera", "frame", "direction"}, {"view"});
  action.kind = Action::Kind::View;
  action.view = LongFromJson(a["view"], Place(place, "view"));
  // The valid range is 0 to kMaxViews - 1, and the message prints that upper bound.
  if (action.view < 0 || action.view >= views::kMaxViews)
    throw FormatError{Place(place, "view"), "a view number lies in 0.." + std::to_string(views::kMaxViews - 1)};
  scene::ViewSetupParts parts;
  parts.cameraMatrix = true;
  parts.cameraObject = true;
  parts.framing = true;
  scene::ReadViewSetup(a, place, parts, action.setup);
  // A framing read by ReadViewSetup and an explicit "camera" would both set the view's camera, so
  // the two are refused together.
  if (action.setup.framed && a.contains("camera"))
    throw FormatError{place, "a view takes a camera or a framing, not both"};
}

void ReadKey(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"key", "qualifiers"}, {"key"});
  action.kind = Action::Kind::Key;
  const Json& k = a["key"];
  // A string must be exactly one byte, and that byte becomes the key code, e.g. "a" gives 97. The
  // unsigned char cast keeps bytes above 127 positive. A multi-byte character fails the size
  // check, so such a key must be given as a number.
  if (k.is_string())
  {
    std::string text = TextFromJson(k, Place(place, "key"));
    if (text.size() != 1)
      throw FormatError{Place(place, "key"), "a key is one character or a key code"};
    action.key = (unsigned char)text[0];
  }
  else
    action.key = LongFromJson(k, Place(place, "key"));
  if (a.contains("qualifiers"))
    action.qualifier = QualifierFromJson(a["qualifiers"], Place(place, "qualifiers"));
}

void ReadHover(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"hover"}, {"hover"});
  action.kind = Action::Kind::Hover;
  const Json& h = a["hover"];
  if (h.is_string())
  {
    // The only string accepted is "leave"; it returns early, so hover keeps its default place.
    if (TextFromJson(h, Place(place, "hover")) != "leave")
      throw FormatError{Place(place, "hover"), "expected a position or \"leave\""};
    action.leave = true;
    return;
  }
  action.hover = PlaceFromJson(h, Place(place, "hover"));
}

void ReadDrag(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"drag", "qualifiers", "escape"}, {"drag"});
  action.kind = Action::Kind::Drag;
  const Json& events = a["drag"];
  std::string ep = Place(place, "drag");
  if (!events.is_array() || events.empty())
    throw FormatError{ep, "a drag is a list of one or more positions, the press first"};
  if (a.contains("qualifiers"))
    action.qualifier = QualifierFromJson(a["qualifiers"], Place(place, "qualifiers"));
  if (a.contains("escape"))
    action.escape = scene::BoolFromJson(a["escape"], Place(place, "escape"));
  // An event has one of three forms: a bare [x, y] array, an object with "pixel", or an object
  // with "object". Only the object forms may also carry "qualifiers" or "snapshot".
  for (size_t i = 0; i < events.size(); ++i)
  {
    const Json& e = events[i];
    std::string p = Place(ep, i);
    DragEvent event;
    // An object without "object" can only be the "pixel" form, so this test is what separates the
    // two object forms.
    if (e.is_object() && !e.contains("object"))
    {
      CheckObject(e, p, {"pixel", "qualifiers", "snapshot"}, {"pixel"});
      event.place = PlaceFromJson(e["pixel"], Place(p, "pixel"));
    }
    else
    {
      if (e.is_object())
        CheckObject(e, p, {"object", "point", "qualifiers", "snapshot"}, {"object"});
      event.place = PlaceFromJson(e, p);
    }
    if (e.is_object() && e.contains("qualifiers"))
    {
      // hasQualifier is recorded on its own because an empty list still overrides the action's
      // qualifiers, with 0.
      event.hasQualifier = true;
      event.qualifier = QualifierFromJson(e["qualifiers"], Place(p, "qualifiers"));
    }
    if (e.is_object() && e.contains("snapshot"))
    {
      event.snapshot = TextFromJson(e["snapshot"], Place(p, "snapshot"));
      // The snapshot name is later appended to the output folder, so it must be a plain file name.
      if (!files::IsPlainFileName(event.snapshot))
        throw FormatError{Place(p, "snapshot"), "the snapshot is a plain file name"};
    }
    action.drag.push_back(event);
  }
}

void ReadUndo(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"undo"}, {"undo"});
  action.kind = Action::Kind::Undo;
  action.undo = LongFromJson(a["undo"], Place(place, "undo"));
  if (action.undo < 1 || action.undo > 1000)
    throw FormatError{Place(place, "undo"), "the number of undo steps lies in 1..1000"};
}

void ReadMode(const Json& a, const std::string& place, Action& action)
{
  CheckObject(a, place, {"mode"}, {"mode"});
  action.kind = Action::Kind::Mode;
  action.mode = LongFromJson(a["mode"], Place(place, "mode"));
  if (action.mode != Mpoints && action.mode != Medges && action.mode != Mpolygons && action.mode != Mmodel)
    throw FormatError{Place(place, "mode"), "the mode is one of 5 (points), 6 (edges), 7 (polygons), 11 (model)"};
}

// Stores the reason only when the caller passed somewhere to keep it, and always returns false, so
// callers can write "return Fail(...)".
bool Fail(std::string* error, const std::string& reason)
{
  if (error)
    *error = reason;
  return false;
}

// A pixel place passes through unchanged. An object place takes the chosen point of the displayed
// mesh, moves it to world space with the object's global matrix, and projects it with WS. Only x
// and y are kept; the depth is dropped.
bool Resolve(BaseDocument* doc, BaseDraw* bd, const ScreenPlace& place, Real* x, Real* y, std::string* error)
{
  if (place.pixel)
  {
    *x = place.x;
    *y = place.y;
    return true;
  }
  BaseObject* op = doc->SearchObject(String(place.object.c_str()));
  if (!op)
    return Fail(error, "no object is named \"" + place.object + "\"");
  if (!op->IsInstanceOf(Opoint))
    return Fail(error, "\"" + place.object + "\" has no points");
  // The deformed mesh when its counts match, as the picker shows it.
  const PointObject* mesh = host::services::DisplayedMesh(static_cast<PointObject*>(op), DISPLAYEDITSTATE_DEFORM);
  // Reading already refused negative indices, so only the upper bound is checked here.
  if (place.point >= mesh->GetPointCount())
    return Fail(error, "\"" + place.object + "\" has no point " + std::to_string(place.point));
  Vector s = bd->WS(op->GetMg() * mesh->GetPointR()[place.point]);
  *x = s.x;
  *y = s.y;
  return true;
}

bool RunView(const Action& a, BaseDocument* doc, std::string* error)
{
  if (!views::SetActiveView(doc, a.view))
    return Fail(error, "view " + std::to_string(a.view) + " cannot be made");
  BaseDraw* bd = doc->GetActiveBaseDraw();
  const scene::ViewSetup& setup = a.setup;
  if (setup.hasSize)
    bd->SetFrame(setup.width, setup.height);
  // Once a scene camera is set, GetMg, GetProjection and GetZoom read it instead of this matrix.
  if (setup.hasCamera)
    bd->SetCamera(setup.camera, setup.projection, setup.zoom);
  if (!setup.cameraObject.empty())
  {
    BaseObject* camera = doc->SearchObject(String(setup.cameraObject.c_str()));
    if (!camera)
      return Fail(error, "no camera object is named \"" + setup.cameraObject + "\"");
    if (!bd->SetSceneCamera(camera))
      return Fail(error, "\"" + setup.cameraObject + "\" is not a camera object");
  }
  if (setup.framed)
  {
    // An empty frame name passes a null target to FrameObjects.
    BaseObject* target = setup.frame.empty() ? nullptr : doc->SearchObject(String(setup.frame.c_str()));
    if (!setup.frame.empty() && !target)
      return Fail(error, "no object is named \"" + setup.frame + "\"");
    host::draw::FrameObjects(*bd, doc, target, setup.direction);
  }
  return true;
}

bool RunDrag(const Action& a, BaseDocument* doc, const std::string& outDir, std::vector<std::string>* written,
             std::string* error)
{
  BaseDraw* bd = doc->GetActiveBaseDraw();
  if (!bd)
    return Fail(error, "out of memory");
  input::DragScript script;
  script.escape = a.escape;
  // Every place is resolved before anything is pressed, so a missing object or point fails the
  // action before any input is played.
  for (const DragEvent& e : a.drag)
  {
    input::DragStep step;
    if (!Resolve(doc, bd, e.place, &step.x, &step.y, error))
      return false;
    step.qualifier = e.hasQualifier ? e.qualifier : a.qualifier;
    script.steps.push_back(step);
  }
  std::string failure;
  // Runs after each step is handled. Once one snapshot fails, later ones are skipped while the
  // drag itself continues. Only names of pictures actually written are added to written.
  script.stepHandled = [&](size_t i) {
    const std::string& name = a.drag[i].snapshot;
    if (name.empty() || !failure.empty())
      return;
    int reason = 0;
    if (!WriteActiveView(doc, outDir + "/" + name, &reason))
      failure = "snapshot " + name + ": " + PictureNotWritten(outDir, reason);
    else if (written)
      written->push_back(name);
  };
  // An error from Press is reported in preference to a snapshot failure.
  if (!tools::Press(doc, script, nullptr, error))
    return false;
  if (!failure.empty())
    return Fail(error, failure);
  return true;
}

bool RunUndo(const Action& a, BaseDocument* doc, std::string* error)
{
  // Stops at the first step with nothing to undo; the steps already undone stay undone. E.g. undo
  // 3 with two steps of history reports "undo 3 of 3: nothing to undo".
  for (LONG i = 0; i < a.undo; ++i)
    if (!doc->DoUndo())
      return Fail(error, "undo " + std::to_string(i + 1) + " of " + std::to_string(a.undo) + ": nothing to undo");
  return true;
}
} // namespace

bool IsToolAction(const Json& a)
{
  if (!a.is_object())
    return false;
  // Any one of these keys is enough. When several are present, the order in ReadToolAction decides
  // which reader handles the object.
  for (const char* key : {"tool", "view", "key", "hover", "drag", "undo", "mode"})
    if (a.contains(key))
      return true;
  return false;
}

void ReadToolAction(const Json& a, const std::string& place, Action& action)
{
  // The fixed order is tool, view, key, hover, drag, mode. Anything else falls to undo, since
  // IsToolAction has already required one of these keys.
  if (a.contains("tool"))
    ReadTool(a, place, action);
  else if (a.contains("view"))
    ReadView(a, place, action);
  else if (a.contains("key"))
    ReadKey(a, place, action);
  else if (a.contains("hover"))
    ReadHover(a, place, action);
  else if (a.contains("drag"))
    ReadDrag(a, place, action);
  else if (a.contains("mode"))
    ReadMode(a, place, action);
  else
    ReadUndo(a, place, action);
}

LONG QualifierFromJson(const Json& names, const std::string& place)
{
  if (!names.is_array())
    throw FormatError{place, "expected a list of \"shift\", \"ctrl\", \"alt\""};
  // Names are ORed together, so a repeated name changes nothing and an empty list gives 0. E.g.
  // ["shift", "ctrl"] gives QSHIFT | QCTRL.
  LONG q = 0;
  for (size_t i = 0; i < names.size(); ++i)
  {
    std::string name = TextFromJson(names[i], Place(place, i));
    if (name == "shift")
      q |= QSHIFT;
    else if (name == "ctrl")
      q |= QCTRL;
    else if (name == "alt")
      q |= QALT;
    else
      throw FormatError{Place(place, i), "expected \"shift\", \"ctrl\" or \"alt\""};
  }
  return q;
}

bool SavePicture(const BaseBitmap* bitmap, const std::string& path, int* reason)
{
  // errno is cleared first, so an error left over from an earlier call is not reported as this
  // save's reason. A null bitmap fails with reason 0.
  errno = 0;
  const bool ok = bitmap && bitmap->SavePng(path) == IMAGERESULT_OK;
  *reason = ok ? 0 : errno;
  return ok;
}

std::string PictureNotWritten(const std::string& outDir, int reason)
{
  const std::string why = SystemReason(reason);
  return "the picture cannot be written to " + outDir + (why.empty() ? "" : " (" + why + ")");
}

bool WriteActiveView(BaseDocument* doc, const std::string& path, int* reason)
{
  *reason = 0;
  BaseDraw* bd = doc->GetActiveBaseDraw();
  if (!bd)
    return false;
  // An empty display list means nothing has been recorded yet, so the view is drawn once before
  // rasterizing.
  if (host::DrawAccess::GetDisplayList(*bd).empty())
    views::RedrawView(doc, bd);
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  // The && chain stops at the first failure. A failed allocation or rasterization leaves *reason
  // at the 0 set above.
  bool ok = bitmap && host::draw::Rasterize(*bd, bitmap) && SavePicture(bitmap, path, reason);
  BaseBitmap::Free(bitmap);
  return ok;
}

bool RunToolAction(const Action& a, BaseDocument* doc, const std::string& outDir, std::vector<std::string>* written,
                   std::string* error)
{
  switch (a.kind)
  {
    case Action::Kind::Tool: return tools::Activate(doc, a.tool, &a.settings, error);
    case Action::Kind::View: return RunView(a, doc, error);
    case Action::Kind::Key: return tools::Key(doc, a.key, a.qualifier, nullptr, error);
    case Action::Kind::Hover:
    {
      Real x = 0.0, y = 0.0;
      BaseDraw* bd = doc->GetActiveBaseDraw();
      if (!bd)
        return Fail(error, "out of memory");
      // Leaving the view needs no place, so Resolve is skipped and x and y stay 0.
      if (!a.leave && !Resolve(doc, bd, a.hover, &x, &y, error))
        return false;
      return tools::Cursor(doc, x, y, a.leave, error);
    }
    case Action::Kind::Drag: return RunDrag(a, doc, outDir, written, error);
    case Action::Kind::Undo: return RunUndo(a, doc, error);
    // The mode needs no check here, because ReadMode accepted only the four allowed values.
    case Action::Kind::Mode: doc->SetMode(a.mode); return true;
    default: return Fail(error, "not a tool action");
  }
}
} // namespace actions
} // namespace host
