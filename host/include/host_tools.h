// The host side of tools and scripted input: the active tool of a document with its settings, the views of a
// document, and the person a scene script plays (presses, drags, keys, cursor moves), all deterministic.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "api_basecontainer.h"
#include "api_tooldata.h"

class BaseDocument;
class BaseDraw;

namespace host
{
namespace input
{
// One event of a scripted drag: where the mouse is (view pixels) and which qualifiers are held.
struct DragStep
{
  Real x = 0.0;
  Real y = 0.0;
  LONG qualifier = 0;
};

// A press, the moves of a drag and the release (or escape), as the editor window replays them.
struct DragScript
{
  LONG button = BFM_INPUT_MOUSELEFT;
  std::vector<DragStep> steps; // steps[0] is the press; the release is at the last step
  bool escape = false;         // the user presses escape after the last step instead of releasing
  // Called when the tool has handled a step: when it asks for the next event or ends the loop.
  std::function<void(size_t step)> stepHandled;

  // Replay state.
  bool started = false;
  size_t next = 1;
  long pending = -1; // the step handed out last whose handling is not reported yet
  LONG startButton = 0;
  LONG startFlags = 0;
  LONG result = 0; // MOUSEDRAGRESULT_* once the loop ended, else 0

  // Reports the pending step as handled (if any).
  void ReportPending();
  // The steps not handed to the tool (a tool that ended early), reported once after MouseInput.
  void ReportRest();
};

// The input state the host reports (GetInputState): qualifiers held, the mouse and its left button, the keys held.
void SetQualifier(LONG qualifier);
LONG GetQualifier();
void SetMouse(Real x, Real y, bool leftHeld);
void SetKeyHeld(LONG key, bool held);

// What tools asked of the host, for tests: StopAllThreads and GeSleep calls, the milliseconds asked for,
// DrawViews calls, special events in order, the status bar's text.
struct Record
{
  LONG stopAllThreads = 0;
  LONG sleeps = 0;
  LONG sleptMilliseconds = 0;
  LONG redraws = 0;
  std::vector<LONG> redrawFlags;
  std::vector<std::vector<ULONG>> specialEvents; // id, p1, p2
  String status;
};
Record& Recorded();
void ResetRecord();
} // namespace input

namespace views
{
// At most this many views per document (the editor's four).
const LONG kMaxViews = 4;
// View num of a document, made with the default frame and camera when asked for the first time; null
// outside 0 .. kMaxViews - 1.
BaseDraw* GetView(BaseDocument* doc, LONG num);
LONG ViewCount(BaseDocument* doc);
// Makes view num (made when missing) the active one; FALSE outside the range.
Bool SetActiveView(BaseDocument* doc, LONG num);
LONG ActiveViewIndex(BaseDocument* doc);
// Redraws one view of doc as DrawViews does: clears its display list, draws the document, then the active
// tool's Draw for the normal and the highlight pass.
void RedrawView(BaseDocument* doc, BaseDraw* bd);
} // namespace views

namespace tools
{
// The registered tool instance of an ID, or null.
ToolData* FindTool(LONG id);
// Makes the tool active in doc: refused (FALSE with the reason) when it is not registered or its GetState is
// not enabled. The previous tool gets FreeTool; the settings container is made with InitDefaultSettings on
// first use, settings (when given) are merged into it, then InitTool runs.
bool Activate(BaseDocument* doc, LONG id, const BaseContainer* settings, std::string* error);
// FreeTool of the active tool; none is active afterwards.
void Deactivate(BaseDocument* doc);
LONG ActiveToolId(BaseDocument* doc);
ToolData* ActiveTool(BaseDocument* doc);
// The tool's settings container in doc, made with InitDefaultSettings on first use; null for an unknown tool.
BaseContainer* Settings(BaseDocument* doc, LONG id);

// A press in the active view replayed through the active tool's MouseInput, wrapped in one undo group.
// FALSE with the reason when no tool is active; otherwise MouseInput's answer in result.
bool Press(BaseDocument* doc, input::DragScript& script, Bool* result, std::string* error);
// A key press (character code or KEY_*) with qualifiers: KeyboardInput of the active tool in the active view.
bool Key(BaseDocument* doc, LONG key, LONG qualifier, Bool* result, std::string* error);
// The cursor at (x, y) of the active view, or leaving it (remove): GetCursorInfo of the active tool.
bool Cursor(BaseDocument* doc, Real x, Real y, bool remove, std::string* error);
} // namespace tools
} // namespace host
