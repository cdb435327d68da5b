// Scripted input: the editor window's mouse-drag loop replaying a drag script, the input state the host
// reports, and the record of what tools asked of the host (status text, events, redraws, sleeps).
#include <mutex>
#include <set>

#include "host_stop.h"
#include "api_gui.h"
#include "host_tools.h"

namespace host
{
namespace input
{
namespace
{
// One lock guards every field: mouse, qualifier and keys are what GetInputState reports, and
// record is what tools asked of the host.
struct InputState
{
  std::mutex lock;
  LONG qualifier = 0;
  Real mouseX = 0.0;
  Real mouseY = 0.0;
  bool leftHeld = false;
  std::set<LONG> keysHeld;
  Record record;
};

InputState& State()
{
  // Allocated once and never destroyed, so calls made while static objects are torn down still
  // find it.
  static InputState* state = new InputState();
  return *state;
}

void FillChannels(BaseContainer* channels, const DragScript& script, const DragStep& step)
{
  if (!channels)
    return;
  channels->SetLong(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  channels->SetLong(BFM_INPUT_CHANNEL, script.button);
  // The value is 1 while the drag runs (result still 0) and 0 once it has ended.
  channels->SetLong(BFM_INPUT_VALUE, script.result == 0 ? 1 : 0);
  channels->SetLong(BFM_INPUT_QUALIFIER, step.qualifier);
  channels->SetReal(BFM_INPUT_X, step.x);
  channels->SetReal(BFM_INPUT_Y, step.y);
}
} // namespace

void DragScript::ReportPending()
{
  if (pending < 0)
    return;
  size_t step = (size_t)pending;
  // Cleared before the callback, so each handed-out step is reported at most once.
  pending = -1;
  if (stepHandled)
    stepHandled(step);
}

void DragScript::ReportRest()
{
  // The press is handled even when the tool never started a loop.
  if (!started && next == 1 && !steps.empty())
  {
    // Step 0 is the press; rewinding to it reports it along with the rest.
    next = 0;
  }
  // A stop ends the reports too: a long replay's rest may be thousands of snapshots.
  for (; next < steps.size() && !host::StopRequested(); ++next)
    if (stepHandled)
      stepHandled(next);
}

void SetQualifier(LONG qualifier)
{
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.qualifier = qualifier;
}

LONG GetQualifier()
{
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.qualifier;
}

void SetMouse(Real x, Real y, bool leftHeld)
{
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.mouseX = x;
  s.mouseY = y;
  s.leftHeld = leftHeld;
}

void SetKeyHeld(LONG key, bool held)
{
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (held)
    s.keysHeld.insert(key);
  else
    s.keysHeld.erase(key);
}

Record& Recorded()
{
  return State().record;
}

void ResetRecord()
{
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.record = Record();
}
} // namespace input
} // namespace host

using host::input::DragScript;
using host::input::DragStep;

void EditorWindow::MouseDragStart(LONG button, Real, Real, LONG flags)
{
  if (!script_)
    return;
  // The start position is ignored: steps[0] is the press, and the first MouseDrag moves from it.
  script_->started = true;
  script_->startButton = button;
  script_->startFlags = flags;
  script_->next = 1;
  script_->result = 0;
  // Step 0 becomes pending: it is reported when the tool next calls MouseDrag or MouseDragEnd,
  // that is, after it has handled the press.
  script_->pending = script_->steps.empty() ? -1 : 0;
}

LONG EditorWindow::MouseDrag(Real* mx, Real* my, BaseContainer* channels)
{
  if (mx)
    *mx = 0.0;
  if (my)
    *my = 0.0;
  if (!script_ || !script_->started || script_->steps.empty())
    return MOUSEDRAGRESULT_FINISHED;
  DragScript& s = *script_;
  // The step handed out by the previous call is reported now that the tool has come back for the
  // next one.
  s.ReportPending();
  // A stop ends a long replay as the escape key would: the tool takes its drag back.
  if (s.result == 0 && s.next < s.steps.size() && host::StopRequested())
    s.result = MOUSEDRAGRESULT_ESCAPE;
  if (s.result == 0 && s.next < s.steps.size())
  {
    // Deltas between neighbouring steps: steps (10, 10) then (14, 7) give *mx 4 and *my -3, while
    // GetInputState reports the mouse at (14, 7) with the left button held.
    const DragStep& from = s.steps[s.next - 1];
    const DragStep& to = s.steps[s.next];
    if (mx)
      *mx = to.x - from.x;
    if (my)
      *my = to.y - from.y;
    host::input::FillChannels(channels, s, to);
    host::input::SetQualifier(to.qualifier);
    host::input::SetMouse(to.x, to.y, true);
    s.pending = (long)s.next;
    ++s.next;
    return MOUSEDRAGRESULT_CONTINUE;
  }
  // Past the last step the result is fixed, so further calls repeat it with the last step's
  // channels and value 0.
  if (s.result == 0)
    s.result = s.escape ? MOUSEDRAGRESULT_ESCAPE : MOUSEDRAGRESULT_FINISHED;
  host::input::FillChannels(channels, s, s.steps[s.next - 1]);
  return s.result;
}

LONG EditorWindow::MouseDragEnd()
{
  if (!script_)
    return MOUSEDRAGRESULT_FINISHED;
  // A step handed out by the last MouseDrag is reported here; a drag ended before its last step
  // still gets escape or finished from the script.
  script_->ReportPending();
  if (script_->result == 0)
    script_->result = script_->escape ? MOUSEDRAGRESULT_ESCAPE : MOUSEDRAGRESULT_FINISHED;
  return script_->result;
}

Bool GetInputState(LONG askdevice, LONG askchannel, BaseContainer& res)
{
  host::input::InputState& s = host::input::State();
  std::lock_guard<std::mutex> guard(s.lock);
  res.SetLong(BFM_INPUT_DEVICE, askdevice);
  res.SetLong(BFM_INPUT_CHANNEL, askchannel);
  res.SetLong(BFM_INPUT_QUALIFIER, s.qualifier);
  // These fields are written before the device is checked, so res carries them even when FALSE is
  // returned.
  if (askdevice == BFM_INPUT_MOUSE)
  {
    res.SetLong(BFM_INPUT_VALUE, askchannel == BFM_INPUT_MOUSELEFT && s.leftHeld ? 1 : 0);
    res.SetReal(BFM_INPUT_X, s.mouseX);
    res.SetReal(BFM_INPUT_Y, s.mouseY);
    return TRUE;
  }
  if (askdevice == BFM_INPUT_KEYBOARD)
  {
    // A modifier counts as held when either source says so: SetQualifier(QSHIFT) alone makes
    // KEY_SHIFT read 1.
    bool held = s.keysHeld.count(askchannel) != 0 || (askchannel == KEY_SHIFT && (s.qualifier & QSHIFT)) ||
                (askchannel == KEY_CONTROL && (s.qualifier & QCTRL)) || (askchannel == KEY_ALT && (s.qualifier & QALT));
    res.SetLong(BFM_INPUT_VALUE, held ? 1 : 0);
    return TRUE;
  }
  return FALSE;
}

void StatusSetText(const String& str)
{
  host::input::InputState& s = host::input::State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.record.status = str;
}

void StatusClear()
{
  // Clearing is recorded as empty status text.
  StatusSetText(String());
}

void StopAllThreads()
{
  host::input::InputState& s = host::input::State();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.record.stopAllThreads;
}

void SpecialEventAdd(LONG messageid, ULONG p1, ULONG p2)
{
  host::input::InputState& s = host::input::State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.record.specialEvents.push_back({(ULONG)messageid, p1, p2});
}

void GeSleep(LONG milliseconds)
{
  host::input::InputState& s = host::input::State();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.record.sleeps;
  // Nothing waits here: a sleep is only counted, and only positive durations add to the total.
  if (milliseconds > 0)
    s.record.sleptMilliseconds += milliseconds;
}
