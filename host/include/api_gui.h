// The user's input as tools see it: input messages, the mouse-drag loop of an editor window, the input
// state, the status bar, and the host calls a tool makes around input (redraws, events, sleeping).
#pragma once
#include "api_basecontainer.h"

class BaseDraw;

// Keys of an input message container (four-character codes).
enum
{
  BFM_INPUT_QUALIFIER = 0x69707161,   // 'ipqa': QSHIFT, QCTRL, QALT bits
  BFM_INPUT_DEVICE = 0x69706476,      // 'ipdv': BFM_INPUT_MOUSE or BFM_INPUT_KEYBOARD
  BFM_INPUT_CHANNEL = 0x69706361,     // 'ipca': mouse button or key code
  BFM_INPUT_VALUE = 0x6970766c,       // 'ipvl': 1 while the button or key is held
  BFM_INPUT_X = 0x69707678,           // 'ipvx': mouse x in view pixels (Real)
  BFM_INPUT_Y = 0x69707679,           // 'ipvy': mouse y in view pixels (Real)
  BFM_INPUT_ASC = 0x69707374,         // 'ipst': the key's text
  BFM_INPUT_MOUSE = 0x6d6f7573,       // 'mous'
  BFM_INPUT_KEYBOARD = 0x6b657962,    // 'keyb'
  BFM_CURSORINFO_REMOVE = 0x6369726d, // 'cirm': GetCursorInfo's container ID when the cursor left the view
};

// Mouse channels.
enum
{
  BFM_INPUT_MOUSELEFT = 1,
  BFM_INPUT_MOUSERIGHT = 2,
  BFM_INPUT_MOUSEMIDDLE = 3,
};

// Qualifier bits.
enum
{
  QSHIFT = 1,
  QCTRL = 2,
  QALT = 4,
};

// Key codes above the characters; printable keys are their character codes.
enum
{
  KEY_MLEFT = 0xF000,
  KEY_MRIGHT = 0xF001,
  KEY_MMIDDLE = 0xF002,
  KEY_SHIFT = 0xF010,
  KEY_CONTROL = 0xF011,
  KEY_ALT = 0xF012,
  KEY_ESC = 0xF020, // host number
};

// Answers of the mouse-drag loop.
enum
{
  MOUSEDRAGRESULT_ESCAPE = 1,
  MOUSEDRAGRESULT_FINISHED = 2,
  MOUSEDRAGRESULT_CONTINUE = 3,
};

// MouseDragStart flags (recorded; nothing is hidden or captured here).
enum
{
  MOUSEDRAGFLAGS_0 = 0,
  MOUSEDRAGFLAGS_DONTHIDEMOUSE = 1,
  MOUSEDRAGFLAGS_NOMOVE = 2,
};

// DrawViews flags.
enum
{
  DRAWFLAGS_0 = 0,
  DRAWFLAGS_ONLY_ACTIVE_VIEW = 0x2,
  DRAWFLAGS_NO_THREAD = 0x100,
  DRAWFLAGS_NO_ANIMATION = 0x400,
  DRAWFLAGS_ONLY_HIGHLIGHT = 0x2000,
};

// Special events tools post.
enum
{
  EVMSG_TOOLHIGHLIGHT = 200000073, // the highlight of the active tool changed
};

namespace host
{
namespace input
{
struct DragScript;
}
} // namespace host

// The window of a view, as a tool's MouseInput gets it. Its mouse-drag loop replays the scripted drag
// that the host is running (host_tools.h).
class EditorWindow
{
public:
  explicit EditorWindow(host::input::DragScript* script) : script_(script) {}
  // Starts the loop at the press position.
  void MouseDragStart(LONG button, Real mx, Real my, LONG flags);
  // The next event: MOUSEDRAGRESULT_CONTINUE with the movement since the last event in mx, my and the
  // input state (qualifier, channel, position) in channels; after the last step FINISHED, or ESCAPE when
  // the script ends with escape, with zero movement.
  LONG MouseDrag(Real* mx, Real* my, BaseContainer* channels);
  // ESCAPE when the drag was cancelled, else FINISHED; asking again answers the same.
  LONG MouseDragEnd();

private:
  host::input::DragScript* script_;
};

// The current state of a device's channel: BFM_INPUT_VALUE 1 while held, the qualifier, and for the mouse
// its position. FALSE for an unknown device.
Bool GetInputState(LONG askdevice, LONG askchannel, BaseContainer& res);

// The status bar's text.
void StatusSetText(const String& str);
void StatusClear();

// Redraws the views of the active document at once: each view draws the document, then the active tool's
// Draw. DRAWFLAGS_ONLY_ACTIVE_VIEW (or a given view) limits it to one view.
Bool DrawViews(LONG flags, BaseDraw* bd = nullptr);
// Stops the host's background work before a tool changes the scene; the host counts the calls.
void StopAllThreads();
// Posts an event to the host's message queue; the host records it.
void SpecialEventAdd(LONG messageid, ULONG p1 = 0, ULONG p2 = 0);
// The host never sleeps for a tool: it counts the calls and the time asked for.
void GeSleep(LONG milliseconds);
