/*
 * Tests the host's scripted input. An EditorWindow built on a DragScript replays the script's
 * steps as drags: each move is the change from the previous step and carries that step's
 * qualifiers, and once the steps run out it keeps answering the script's ending. Each step index
 * goes to stepHandled once, whether the tool consumed it or ReportRest handed it over afterwards.
 * GetInputState reads mouse, qualifier and key state set through the host::input setters, and a
 * host record counts sleeps, thread stops, special events and status text without waiting.
 */
#include <gtest/gtest.h>

#include "api.h"
#include "host_tools.h"

using host::input::DragScript;
using host::input::DragStep;

namespace
{
// Builds four steps despite the name: the first matches the drag start, and the second and third
// repeat one position to make a pause.
DragScript ThreeSteps(bool escape)
{
  DragScript s;
  s.steps = {DragStep{10.0, 20.0, 0}, DragStep{13.0, 18.0, QSHIFT}, DragStep{13.0, 18.0, QSHIFT},
             DragStep{20.5, 25.0, QCTRL}};
  s.escape = escape;
  return s;
}
} // namespace

TEST(EditorWindow, ReplaysMovesAsDeltasWithTheirQualifiersThenEnds)
{
  for (bool escape : {false, true})
  {
    DragScript script = ThreeSteps(escape);
    std::vector<size_t> handled;
    script.stepHandled = [&](size_t i) { handled.push_back(i); };
    EditorWindow win(&script);
    // The start equals step 0, so the first delta is step 1 minus step 0: (13 - 10, 18 - 20) = (3,
    // -2).
    win.MouseDragStart(KEY_MLEFT, 10.0, 20.0, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
    struct Expected
    {
      LONG result;
      Real dx, dy;
      LONG q;
    } expected[] = {
      {MOUSEDRAGRESULT_CONTINUE, 3.0, -2.0, QSHIFT},
      {MOUSEDRAGRESULT_CONTINUE, 0.0, 0.0, QSHIFT}, // a pause: no movement
      {MOUSEDRAGRESULT_CONTINUE, 7.5, 7.0, QCTRL},
      {escape ? MOUSEDRAGRESULT_ESCAPE : MOUSEDRAGRESULT_FINISHED, 0.0, 0.0, QCTRL},
      {escape ? MOUSEDRAGRESULT_ESCAPE : MOUSEDRAGRESULT_FINISHED, 0.0, 0.0, QCTRL},
    };
    // After the last step, MouseDrag keeps returning the ending with zero movement and the last
    // qualifier, QCTRL; dx and dy start at -1, so a call that left them unwritten would fail.
    for (const Expected& e : expected)
    {
      Real dx = -1.0, dy = -1.0;
      BaseContainer channels;
      EXPECT_EQ(win.MouseDrag(&dx, &dy, &channels), e.result);
      EXPECT_EQ(dx, e.dx);
      EXPECT_EQ(dy, e.dy);
      EXPECT_EQ(channels.GetLong(BFM_INPUT_QUALIFIER), e.q);
      // The channel follows the KEY_MLEFT button given to MouseDragStart.
      EXPECT_EQ(channels.GetLong(BFM_INPUT_CHANNEL), BFM_INPUT_MOUSELEFT);
    }
    LONG end = escape ? MOUSEDRAGRESULT_ESCAPE : MOUSEDRAGRESULT_FINISHED;
    EXPECT_EQ(win.MouseDragEnd(), end);
    EXPECT_EQ(win.MouseDragEnd(), end) << "asking again answers the same";
    EXPECT_EQ(handled, (std::vector<size_t>{0, 1, 2, 3})) << "each step is reported once the tool asked for more";
    EXPECT_EQ(script.startFlags, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  }
}

TEST(EditorWindow, ToolEndingEarlyLeavesTheRestForTheHostToReport)
{
  DragScript script = ThreeSteps(false);
  std::vector<size_t> handled;
  script.stepHandled = [&](size_t i) { handled.push_back(i); };
  EditorWindow win(&script);
  win.MouseDragStart(KEY_MLEFT, 10.0, 20.0, 0);
  Real dx, dy;
  // The tool reads only the first move before ending.
  EXPECT_EQ(win.MouseDrag(&dx, &dy, nullptr), MOUSEDRAGRESULT_CONTINUE);
  EXPECT_EQ(win.MouseDragEnd(), MOUSEDRAGRESULT_FINISHED);
  // ReportRest must report the steps the tool left, with no index repeated.
  script.ReportRest();
  EXPECT_EQ(handled, (std::vector<size_t>{0, 1, 2, 3}));

  DragScript untouched = ThreeSteps(false);
  std::vector<size_t> none;
  untouched.stepHandled = [&](size_t i) { none.push_back(i); };
  untouched.ReportRest();
  EXPECT_EQ(none, (std::vector<size_t>{0, 1, 2, 3})) << "a tool that never started a drag still saw the press";
}

TEST(InputState, ReportsTheHeldMouseQualifiersAndKeys)
{
  host::input::SetMouse(4.0, 5.0, true);
  host::input::SetQualifier(QCTRL | QSHIFT);
  host::input::SetKeyHeld('a', true);
  BaseContainer res;
  ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, res));
  EXPECT_EQ(res.GetLong(BFM_INPUT_VALUE), 1);
  EXPECT_EQ(res.GetReal(BFM_INPUT_X), 4.0);
  EXPECT_EQ(res.GetReal(BFM_INPUT_Y), 5.0);
  EXPECT_EQ(res.GetLong(BFM_INPUT_QUALIFIER), QCTRL | QSHIFT);
  struct Case
  {
    LONG key;
    LONG held;
  } cases[] = {{KEY_CONTROL, 1}, {KEY_SHIFT, 1}, {KEY_ALT, 0}, {'a', 1}, {'b', 0}};
  // CONTROL and SHIFT read as held from the qualifier mask alone, though only 'a' was set through
  // SetKeyHeld.
  for (const Case& c : cases)
  {
    ASSERT_TRUE(GetInputState(BFM_INPUT_KEYBOARD, c.key, res));
    EXPECT_EQ(res.GetLong(BFM_INPUT_VALUE), c.held) << c.key;
  }
  // The state is global, so it is cleared again for later tests.
  host::input::SetMouse(4.0, 5.0, false);
  host::input::SetQualifier(0);
  host::input::SetKeyHeld('a', false);
  ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, res));
  EXPECT_EQ(res.GetLong(BFM_INPUT_VALUE), 0);
  ASSERT_TRUE(GetInputState(BFM_INPUT_KEYBOARD, KEY_CONTROL, res));
  EXPECT_EQ(res.GetLong(BFM_INPUT_VALUE), 0);
  // An unknown device code gives false.
  EXPECT_FALSE(GetInputState(12345, 1, res));
}

TEST(HostRecord, CountsSleepsThreadsEventsAndStatusWithoutWaiting)
{
  // Clears the record so the counts below start from zero.
  host::input::ResetRecord();
  GeSleep(50);
  GeSleep(70000); // never waits
  StopAllThreads();
  SpecialEventAdd(EVMSG_TOOLHIGHLIGHT, 1, 2);
  StatusSetText(String("hello"));
  const host::input::Record& r = host::input::Recorded();
  EXPECT_EQ(r.sleeps, 2);
  // The record sums 50 + 70000 = 70050 milliseconds, though neither call waits.
  EXPECT_EQ(r.sleptMilliseconds, 70050);
  EXPECT_EQ(r.stopAllThreads, 1);
  ASSERT_EQ(r.specialEvents.size(), 1u);
  EXPECT_EQ(r.specialEvents[0], (std::vector<ULONG>{(ULONG)EVMSG_TOOLHIGHLIGHT, 1, 2}));
  EXPECT_EQ(r.status, String("hello"));
  StatusClear();
  EXPECT_EQ(host::input::Recorded().status, String());
}
