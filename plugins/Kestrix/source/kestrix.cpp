// The transform tool object: registration, settings, modes and keys, enabling, the status text and the lock.
#include "kestrix.h"

#include "api_resource.h"
#include "editorbuttons.h"

namespace
{
// Qualifiers that make a digit key a mode shortcut: ALT, or the qualifier bit 8 on its own.
const LONG kQualifierCommand = 8;

Bool IsToolMode(LONG mode)
{
  return mode >= KESTRIX_MODE_SCALE && mode <= KESTRIX_MODE_PIVOT;
}

// The mode a digit key selects, or -1.
LONG ModeOfKey(LONG key)
{
  switch (key)
  {
    case '1': return KESTRIX_MODE_MOVE;
    case '2': return KESTRIX_MODE_ROTATE;
    case '3': return KESTRIX_MODE_SCALE;
    case '4': return KESTRIX_MODE_SHEAR;
    default: return -1;
  }
}

void WriteRealIfAbsent(BaseContainer& data, LONG id, Real value)
{
  // Existing values are kept, so settings already in the container survive InitTool.
  if (!data.HasEntry(id))
    data.SetReal(id, value);
}

void WriteBoolIfAbsent(BaseContainer& data, LONG id, Bool value)
{
  if (!data.HasEntry(id))
    data.SetBool(id, value);
}

void WriteLongIfAbsent(BaseContainer& data, LONG id, LONG value)
{
  if (!data.HasEntry(id))
    data.SetLong(id, value);
}
} // namespace

ToolLock::ToolLock(KestrixData* tool) : tool_(tool), taken_(!tool->busy)
{
  if (taken_)
    GeSpinLock(&tool_->lock);
}

ToolLock::~ToolLock()
{
  if (taken_)
    GeSpinUnlock(&tool_->lock);
}

KestrixData::KestrixData() : pickList(AtomArray::Alloc()) {}

KestrixData::~KestrixData()
{
  // operation and box are reference counted and released; pickList, allocated in the constructor,
  // is freed.
  Release(operation);
  Release(box);
  AtomArray::Free(pickList);
}

Bool KestrixData::InitTool(BaseDocument*, BaseContainer& data, BaseThread*)
{
  WriteRealIfAbsent(data, KESTRIX_MOVE_STEP, kMoveStepInit);
  WriteRealIfAbsent(data, KESTRIX_SCALE_STEP, kScaleStepInit);
  WriteRealIfAbsent(data, KESTRIX_ROTATE_STEP, kRotateStepInit);
  WriteRealIfAbsent(data, KESTRIX_SHEAR_STEP, kShearStepInit);
  WriteBoolIfAbsent(data, KESTRIX_REFIT_AFTER_DRAG, kRefitAfterDragInit);
  WriteBoolIfAbsent(data, KESTRIX_AUTO_ALIGN_BOX, kAutoAlignBoxInit);
  WriteLongIfAbsent(data, KESTRIX_MODE, kModeInit);
  // A stored mode outside 0 to 4 comes back as Scale through SetToolMode, which also creates the
  // first operation.
  SetToolMode(data.GetLong(KESTRIX_MODE, kModeInit), data);
  return TRUE;
}

void KestrixData::SetToolMode(LONG type, BaseContainer& settings)
{
  LONG previous = mode;
  if (type != KESTRIX_MODE_LAST && !IsToolMode(type))
    type = KESTRIX_MODE_SCALE;
  if (type == KESTRIX_MODE_LAST)
  {
    // Pivot never becomes lastMode, so Rotate, then Pivot, then LAST returns to Rotate. Before any
    // mode was set, lastMode is -1 and Scale results.
    mode = IsToolMode(lastMode) ? lastMode : KESTRIX_MODE_SCALE;
  }
  else
  {
    mode = type;
    if (type != KESTRIX_MODE_PIVOT)
      lastMode = type;
  }
  // An operation that could not be made last time is made again, so a mouse press always finds one.
  if (mode == previous && operation)
    return;
  ReplaceOperation(settings);
}

void KestrixData::ReplaceOperation(BaseContainer& settings)
{
  // The old operation is released before the new one exists; a failed creation leaves operation
  // null while the setting still records the mode.
  Release(operation);
  operation = CreateGlobOperation(mode);
  settings.SetLong(KESTRIX_MODE, mode);
}

Bool KestrixData::KeyboardInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow*,
                                const BaseContainer& msg)
{
  if (msg.GetLong(BFM_INPUT_DEVICE) != BFM_INPUT_KEYBOARD)
    return FALSE;
  LONG entryMode = mode;
  LONG key = msg.GetLong(BFM_INPUT_CHANNEL);
  LONG qualifier = msg.GetLong(BFM_INPUT_QUALIFIER);
  // These are equality tests, so ALT combined with another qualifier is not a shortcut.
  if (qualifier == QALT || qualifier == kQualifierCommand)
  {
    // The lock covers only the mode switch; it is released at the closing brace, before the
    // refresh and redraw.
    ToolLock hold(this);
    LONG selected = ModeOfKey(key);
    if (selected >= 0)
    {
      mode = lastMode = selected;
      if (mode != entryMode)
        ReplaceOperation(data);
    }
  }
  if (mode != entryMode)
  {
    RefreshToolState(doc, bd, data, nullptr);
    Redraw();
  }
  return FALSE;
}

LONG KestrixData::GetState(BaseDocument* doc)
{
  if (!doc)
    return 0;
  switch (doc->GetMode())
  {
    case Mpoints:
    case Medges:
    case Mpolygons:
    // Enabled in point, edge, polygon and model modes; any other mode, or a null document,
    // disables the tool.
    case Mmodel: return CMD_ENABLED;
    default: return 0;
  }
}

Bool KestrixData::GetCursorInfo(BaseDocument*, BaseContainer&, BaseDraw* bd, Real x, Real y, BaseContainer& bc)
{
  ToolLock hold(this);
  ButtonList buttons;
  const EditorButton* under = nullptr;
  // The buttons are laid out afresh for each query from the current box. On the remove message the
  // list stays empty and the status is cleared.
  if (bc.GetId() != BFM_CURSORINFO_REMOVE && LayoutEditorButtons(box, bd, gEditorIconSet, buttons))
    under = ButtonUnderCursor(buttons, x, y);
  if (under)
    StatusSetText(gEditorIconSet->help[under->id]);
  else
    StatusClear();
  return TRUE;
}

Bool KestrixData::Message(BaseDocument* doc, BaseContainer& data, LONG type, void* t_data)
{
  return DescriptionToolData::Message(doc, data, type, t_data) ? TRUE : FALSE;
}

Bool KestrixData::RefreshToolState(BaseDocument* doc, BaseDraw* bd, BaseContainer& settings, ObjInfoList* list)
{
  ToolBoxState state;
  state.busy = busy;
  state.box = box;
  state.lastFingerprint = lastFingerprint;
  // The free function works on copies of the three fields; only box and fingerprint are written
  // back.
  Bool ok = ::RefreshToolState(state, doc, bd, &settings, list);
  box = state.box;
  lastFingerprint = state.lastFingerprint;
  return ok;
}

void KestrixData::Redraw()
{
  // busy is restored rather than cleared, so a redraw nested in one already running keeps the
  // outer state.
  Bool wasBusy = busy;
  busy = TRUE;
  DrawViews(kRedrawFlags);
  inDrag = FALSE;
  busy = wasBusy;
}

void KestrixData::RedrawDragStep()
{
  Bool wasBusy = busy;
  busy = TRUE;
  inDrag = TRUE;
  DrawViews(kDragStepRedrawFlags);
  inDrag = FALSE;
  busy = wasBusy;
}

Bool RegisterKestrixTool()
{
  String name = GeLoadString(KESTRIX_STRING_NAME);
  // An empty name string skips registration yet still reports success.
  if (!name.Content())
    return TRUE;
  gEditorIconSet = new (__LINE__, __FILE__) EditorIconSet();
  // On failure the partly loaded set stays in gEditorIconSet for FreeKestrixResources.
  if (!gEditorIconSet || !LoadEditorIconSet(gEditorIconSet))
    return FALSE;
  KestrixData* tool = gNew KestrixData();
  BaseBitmap* icon = BaseBitmap::Alloc();
  if (icon && icon->Init(GeGetPluginPath() + Filename("res") + Filename("icon.png")) != IMAGERESULT_OK)
    BaseBitmap::Free(icon);
  return RegisterToolPlugin(ID_KESTRIX_TOOL, name, KESTRIX_TOOL_INFO, icon, name, tool);
}

void FreeKestrixResources()
{
  FreeEditorIconSet(gEditorIconSet);
  // Reset to null so that a second call finds null and does nothing.
  gEditorIconSet = nullptr;
}
