// The transform tool: its registration, settings, modes, keys, mouse handling and drawing.
#pragma once
#include "api.h"
#include "dragcontext.h"
#include "globoperation.h"
#include "manipulator.h"

const LONG ID_KESTRIX_TOOL = 1025505;
const LONG KESTRIX_TOOL_INFO = 64;

// String resource IDs: the tool's name (also its help), the help texts of the icon set's six slots, and the status text
// of an object whose points cannot follow a drag (after its name).
enum
{
  KESTRIX_STRING_NAME = 1000,
  KESTRIX_STRING_HELP_FIRST = 2000,
  KESTRIX_STRING_POINTS_KEPT = 2100,
};

// What SetToolMode also accepts: return to the last mode other than the pivot mode.
const LONG KESTRIX_MODE_LAST = 5;

// Settings written by InitTool when absent, and the fallbacks used when they are read.
const Real kMoveStepInit = 5.0;
const Real kScaleStepInit = 0.1;
const Real kRotateStepInit = 0.0872664626; // 5 degrees
const Real kShearStepInit = 0.1;
const Bool kRefitAfterDragInit = TRUE;
const Bool kRefitAfterDragReadDefault = TRUE;
const Bool kAutoAlignBoxInit = TRUE;
const LONG kModeInit = KESTRIX_MODE_SCALE;

// Flags of the tool's redraws: the active view at once; a drag step's redraw adds the highlight flag.
const LONG kRedrawFlags = DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_ANIMATION;
const LONG kDragStepRedrawFlags = kRedrawFlags | DRAWFLAGS_ONLY_HIGHLIGHT;

class KestrixData : public DescriptionToolData
{
public:
  Bool busy = FALSE; // set while the tool's own mouse handling redraws the views
  LONG lock = 0;     // host spin lock over the fields below
  AtomArray* pickList = nullptr;
  LONG pickIndex = 0;
  Manipulator* box = nullptr;
  GlobOperation* operation = nullptr;
  ULONG lastFingerprint = 0xFFFFFFFFu;
  LONG mode = -1;
  LONG lastMode = -1;
  Bool inDrag = FALSE; // only while the views are redrawn for one drag step

  KestrixData();
  ~KestrixData() override;

  Bool InitTool(BaseDocument* doc, BaseContainer& data, BaseThread* bt) override;
  const String GetResourceSymbol() override { return String("tooltransform"); }
  Bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                  const BaseContainer& msg) override;
  Bool KeyboardInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                     const BaseContainer& msg) override;
  LONG GetState(BaseDocument* doc) override;
  Bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Real x, Real y, BaseContainer& bc) override;
  TOOLDRAW Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
                TOOLDRAWFLAGS flags) override;
  Bool Message(BaseDocument* doc, BaseContainer& data, LONG type, void* t_data) override;
  LONG GetToolPluginId() override { return ID_KESTRIX_TOOL; }

  // Switches to mode 0 to 4, or back to the last mode (KESTRIX_MODE_LAST); a new operation and setting 3000
  // follow a change. A value outside these, or a return before any mode was set, reads as Scale.
  void SetToolMode(LONG type, BaseContainer& settings);
  // Keeps the box fitted to the selection (of list, or of a list built here); nothing while busy.
  Bool RefreshToolState(BaseDocument* doc, BaseDraw* bd, BaseContainer& settings, ObjInfoList* list);

private:
  // Redraws the active view with busy set; a drag step's redraw sets inDrag during the call.
  void Redraw();
  void RedrawDragStep();
  // Replaces the operation with a new one of the current mode and writes setting 3000.
  void ReplaceOperation(BaseContainer& settings);
  // A press on a handle of the box: the whole drag with its undo group. moved is set by any movement.
  void HandleDrag(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win, const BaseContainer& msg,
                  ObjInfoList& pressList, const BoxHandle& handle, Real x, Real y, Bool* moved);
  // A press in the pivot mode: the pivot follows the drag.
  void PivotDrag(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win, Real x, Real y, Bool* moved);
  // The drag loop of a press away from the handles: only whether the mouse moved.
  static void WaitForRelease(EditorWindow* win, Real x, Real y, Bool* moved);

  friend class ToolLock;
};

// Holds the tool's spin lock for a scope, taken only when the tool is not busy (its own redraws run inside).
class ToolLock
{
public:
  explicit ToolLock(KestrixData* tool);
  ~ToolLock();
  ToolLock(const ToolLock&) = delete;
  ToolLock& operator=(const ToolLock&) = delete;

private:
  KestrixData* tool_;
  Bool taken_;
};

// Registers the tool (and loads the icon set) unless its name string is empty.
Bool RegisterKestrixTool();
// Releases the icon set at the end of activity.
void FreeKestrixResources();
