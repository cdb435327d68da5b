// The active tool of a document and the scripted person: presses with their drags, keys and cursor moves,
// each handed to the active tool in the active view.
#include "host_tools.h"

#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_commanddata.h"
#include "api_registry.h"
#include "api_thread.h"
#include "tools/document_ui.h"
#include "host_registry.h"
#include "host_document.h"

namespace host
{
namespace ui
{
namespace
{
// This is installed as the DocumentUi freer, so the active tool's FreeTool sees its settings
// before the ui that holds them is deleted.
void FreeUiWithItsTool(DocumentUi* ui)
{
  if (ToolData* tool = tools::FindTool(ui->activeTool))
    tool->FreeTool(ui->doc, ui->toolSettings[ui->activeTool]);
  delete ui;
}

// The comma expression installs the freer while this file's statics are initialized. The stored
// true only gives the call a place to run.
const bool kFreesDocumentUi = (SetDocumentUiFreer(FreeUiWithItsTool), true);
} // namespace
} // namespace ui

namespace tools
{
namespace
{
// A null document yields a null ui, and every public function below treats that as a refusal or
// does nothing.
ui::DocumentUi* Ui(BaseDocument* doc)
{
  return doc ? host::DocumentAccess::GetUi(doc) : nullptr;
}

// Always returns false, so callers can write return Refuse(...). The error pointer may be null.
bool Refuse(std::string* error, const std::string& reason)
{
  if (error)
    *error = reason;
  return false;
}

// Precondition: script.steps is not empty, which Press checks before calling this. The message
// describes only the first step.
BaseContainer MouseMessage(const input::DragScript& script)
{
  const input::DragStep& press = script.steps.front();
  BaseContainer msg;
  msg.SetLong(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  msg.SetLong(BFM_INPUT_CHANNEL, script.button);
  msg.SetLong(BFM_INPUT_VALUE, 1);
  msg.SetLong(BFM_INPUT_QUALIFIER, press.qualifier);
  msg.SetReal(BFM_INPUT_X, press.x);
  msg.SetReal(BFM_INPUT_Y, press.y);
  return msg;
}

BaseContainer KeyMessage(LONG key, LONG qualifier)
{
  BaseContainer msg;
  msg.SetLong(BFM_INPUT_DEVICE, BFM_INPUT_KEYBOARD);
  msg.SetLong(BFM_INPUT_CHANNEL, key);
  msg.SetLong(BFM_INPUT_VALUE, 1);
  msg.SetLong(BFM_INPUT_QUALIFIER, qualifier);
  // Only printable ASCII codes 32 to 126 carry a one-character text. For example, key 97 gets "a",
  // while key 13 gets none.
  if (key >= 32 && key < 127)
  {
    char text[2] = {(char)key, 0};
    msg.SetString(BFM_INPUT_ASC, String(text));
  }
  return msg;
}
} // namespace

// Returns null for an unknown ID, for a registration of another kind, and for an instance that is
// not a ToolData.
ToolData* FindTool(LONG id)
{
  const plugins::Registration* reg = plugins::Find(id);
  if (!reg || reg->kind != plugins::Kind::Tool)
    return nullptr;
  return dynamic_cast<ToolData*>(reg->instance);
}

// On the first call for a tool, an empty container is inserted and the tool fills its defaults.
// Later calls return that same container, so edits persist across activations. The pointer points
// into ui->toolSettings.
BaseContainer* Settings(BaseDocument* doc, LONG id)
{
  ToolData* tool = FindTool(id);
  ui::DocumentUi* ui = Ui(doc);
  if (!tool || !ui)
    return nullptr;
  auto found = ui->toolSettings.find(id);
  if (found != ui->toolSettings.end())
    return &found->second;
  BaseContainer& bc = ui->toolSettings[id];
  tool->InitDefaultSettings(doc, bc);
  return &bc;
}

// All checks run before Deactivate, so a refused request leaves the current tool active. Passed
// settings overwrite stored entries and persist. If InitTool fails, the old tool has already been
// freed and activeTool stays 0.
bool Activate(BaseDocument* doc, LONG id, const BaseContainer* settings, std::string* error)
{
  std::string name = "tool " + std::to_string(id);
  ToolData* tool = FindTool(id);
  if (!tool)
    return Refuse(error, name + " is not registered");
  ui::DocumentUi* ui = Ui(doc);
  if (!ui)
    return Refuse(error, name + ": out of memory");
  if (!(tool->GetState(doc) & CMD_ENABLED))
    return Refuse(error, name + " is not enabled in this document");
  Deactivate(doc);
  BaseContainer* bc = Settings(doc, id);
  if (settings)
    bc->MergeContainer(*settings);
  // The thread object lives only for the InitTool call.
  BaseThread thread;
  if (!tool->InitTool(doc, *bc, &thread))
    return Refuse(error, name + ": InitTool failed");
  ui->activeTool = id;
  return true;
}

// activeTool is cleared before FreeTool runs, so ActiveToolId returns 0 during FreeTool. An ID
// that no longer resolves to a tool is simply cleared.
void Deactivate(BaseDocument* doc)
{
  ui::DocumentUi* ui = Ui(doc);
  if (!ui || ui->activeTool == 0)
    return;
  LONG id = ui->activeTool;
  ui->activeTool = 0;
  if (ToolData* tool = FindTool(id))
    tool->FreeTool(doc, ui->toolSettings[id]);
}

// Returns 0 when no tool is active or when the stored ID no longer finds a registered tool.
LONG ActiveToolId(BaseDocument* doc)
{
  ui::DocumentUi* ui = Ui(doc);
  return ui && FindTool(ui->activeTool) ? ui->activeTool : 0;
}

ToolData* ActiveTool(BaseDocument* doc)
{
  return FindTool(ActiveToolId(doc));
}

// Returns true whenever the tool was called, even if it declined; the tool's own answer goes to
// result. The whole MouseInput call sits in one undo group, so every AddUndo made during the drag
// undoes together.
bool Press(BaseDocument* doc, input::DragScript& script, Bool* result, std::string* error)
{
  ToolData* tool = ActiveTool(doc);
  if (!tool)
    return Refuse(error, "no tool is active");
  if (script.steps.empty())
    return Refuse(error, "a press needs a position");
  // doc cannot be null here, because ActiveTool already returned null for a null document.
  BaseDraw* bd = doc->GetActiveBaseDraw();
  BaseContainer* settings = Settings(doc, ActiveToolId(doc));
  if (!bd || !settings)
    return Refuse(error, "out of memory");
  const input::DragStep& press = script.steps.front();
  // Qualifier and mouse state are set to the press before the tool reads them. Afterwards they
  // move to the last step and the qualifier is reset to 0.
  input::SetQualifier(press.qualifier);
  input::SetMouse(press.x, press.y, true);
  EditorWindow window(&script);
  BaseContainer msg = MouseMessage(script);
  doc->StartUndo();
  Bool answer = tool->MouseInput(doc, *settings, bd, &window, msg);
  doc->EndUndo();
  script.ReportPending();
  script.ReportRest();
  const input::DragStep& last = script.steps.back();
  input::SetMouse(last.x, last.y, false);
  input::SetQualifier(0);
  if (result)
    *result = answer;
  return true;
}

// The key counts as held only for the KeyboardInput call. Unlike Press, this opens no undo group.
bool Key(BaseDocument* doc, LONG key, LONG qualifier, Bool* result, std::string* error)
{
  ToolData* tool = ActiveTool(doc);
  if (!tool)
    return Refuse(error, "no tool is active");
  BaseDraw* bd = doc->GetActiveBaseDraw();
  BaseContainer* settings = Settings(doc, ActiveToolId(doc));
  if (!bd || !settings)
    return Refuse(error, "out of memory");
  input::SetQualifier(qualifier);
  input::SetKeyHeld(key, true);
  EditorWindow window(nullptr);
  Bool answer = tool->KeyboardInput(doc, *settings, bd, &window, KeyMessage(key, qualifier));
  input::SetKeyHeld(key, false);
  input::SetQualifier(0);
  if (result)
    *result = answer;
  return true;
}

// With remove set, the container passed to the tool carries the BFM_CURSORINFO_REMOVE ID. The
// mouse position is updated before the tool is asked.
bool Cursor(BaseDocument* doc, Real x, Real y, bool remove, std::string* error)
{
  ToolData* tool = ActiveTool(doc);
  if (!tool)
    return Refuse(error, "no tool is active");
  BaseDraw* bd = doc->GetActiveBaseDraw();
  BaseContainer* settings = Settings(doc, ActiveToolId(doc));
  if (!bd || !settings)
    return Refuse(error, "out of memory");
  BaseContainer bc;
  if (remove)
    bc.SetId(BFM_CURSORINFO_REMOVE);
  input::SetMouse(x, y, false);
  tool->GetCursorInfo(doc, *settings, bd, x, y, bc);
  return true;
}
} // namespace tools
} // namespace host
