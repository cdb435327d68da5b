// The transform tool's parts on their own: the nearest handle, the working-frame text, the button row and its hit
// tests, tinted screen bitmaps, the icon set's loading, and the settings and modes of the tool object.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "api.h"
#include "editorbuttons.h"
#include "host_loader.h"
#include "kestrix.h"
#include "mouseinput.h"
#include "temp_folder.h"
#include "tooldraw.h"
#include "host_memory.h"
#include "host_draw.h"

namespace
{
std::string BuiltFolder()
{
  return std::string(PLUGHOST_PLUGIN_DIR) + "/Kestrix";
}

BaseDraw* FrontView(BaseDraw& bd)
{
  bd.SetFrame(600, 400);
  Matrix camera;
  camera.off = Vector(0, 0, -1000);
  bd.SetCamera(camera, CAMERA_PARALLEL, 1.0);
  return &bd;
}

BoxHandle HandleAt(const Vector& p)
{
  BoxHandle h;
  h.position = p;
  return h;
}
} // namespace

// Screen distances 14.9 and exactly 15 from the cursor; of two handles on one pixel the earlier is taken.
TEST(KestrixParts, TheNearestHandleLiesStrictlyWithinFifteenPixels)
{
  BaseDraw bd;
  FrontView(bd);
  HandleList handles;
  handles.Append(HandleAt(Vector(15.0, 0, 0)));  // pixel (315, 200)
  handles.Append(HandleAt(Vector(0, 14.9, 0)));  // pixel (300, 185.1)
  handles.Append(HandleAt(Vector(0, 14.9, 50))); // the same pixel, farther away
  EXPECT_EQ(FindNearestHandle(nullptr, &bd, handles, 300, 200, 15.0), 1);
  handles.data[1].position = handles.data[2].position = Vector(0, -15.0, 0);
  EXPECT_EQ(FindNearestHandle(nullptr, &bd, handles, 300, 200, 15.0), -1) << "15 pixels away is not taken";
  handles.data[1].position = handles.data[2].position = Vector(3, 4, 0);
  EXPECT_EQ(FindNearestHandle(nullptr, &bd, handles, 300, 200, 15.0), 1) << "the earlier of two on one pixel";
}

TEST(KestrixParts, TheWorkingFrameTextListsAxesThenOffsetWithTwoDecimals)
{
  Matrix W(Vector(1.0, -2.5, 0.125), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1));
  EXPECT_EQ(WorkingFrameText(W).Std(),
            "\n { (0.00|1.00|0.00)\n   (-1.00|0.00|0.00)\n   (0.00|0.00|1.00)\n   (1.00|-2.50|0.12) }");
}

// A box whose top-most right-most corner shows at (400, 100): the row of 32-pixel icons ends there, its top
// edge at ceil(100 - 44.8) = 56; a press is strict, the cursor inclusive.
TEST(KestrixParts, TheButtonRowEndsAtTheReferenceCornerAndHitTestsDifferAtTheEdges)
{
  host::plugins::FolderContext context("Kestrix", BuiltFolder());
  EditorIconSet* set = new EditorIconSet();
  ASSERT_TRUE(LoadEditorIconSet(set));
  BaseDraw bd;
  FrontView(bd);
  Manipulator* box = Manipulator::Alloc();
  box->valid = TRUE;
  box->halfSize = Vector(100, 100, 100);
  ButtonList buttons;
  ASSERT_TRUE(LayoutEditorButtons(box, &bd, set, buttons));
  ASSERT_EQ(buttons.count, 4);
  const LONG ids[4] = {2, 0, 1, 3};
  for (LONG i = 0; i < 4; ++i)
  {
    EXPECT_EQ(buttons.data[i].id, ids[i]);
    EXPECT_EQ(buttons.data[i].x, 400.0 - 32.0 * (i + 1));
    EXPECT_EQ(buttons.data[i].y, 56.0);
    EXPECT_EQ(buttons.data[i].width, 32.0);
  }
  EXPECT_EQ(PressedButton(buttons, 272.0, 70.0), -1) << "the Move button's left edge";
  EXPECT_EQ(PressedButton(buttons, 272.5, 70.0), 3);
  ASSERT_NE(ButtonUnderCursor(buttons, 272.0, 70.0), nullptr);
  EXPECT_EQ(ButtonUnderCursor(buttons, 272.0, 70.0)->id, 3);
  EXPECT_EQ(ButtonUnderCursor(buttons, 271.9, 70.0), nullptr);

  // Turning the view about y brings another corner to the right: the row follows it.
  Matrix turned(Vector(), Vector(std::cos(0.4), 0, std::sin(0.4)), Vector(0, 1, 0),
                Vector(-std::sin(0.4), 0, std::cos(0.4)));
  turned.off = turned.v3 * -1000.0;
  bd.SetCamera(turned, CAMERA_PARALLEL, 1.0);
  Vector c = ReferenceCorner(box->ScaledMatrix(), &bd);
  Vector expected = bd.WS(Vector(100, 100, 100));
  EXPECT_NEAR(c.x, expected.x, 1e-9);
  EXPECT_NEAR(c.y, expected.y, 1e-9);
  ASSERT_TRUE(LayoutEditorButtons(box, &bd, set, buttons));
  EXPECT_EQ(buttons.data[0].x, std::ceil(expected.x - 32.0));

  box->valid = FALSE;
  ASSERT_TRUE(LayoutEditorButtons(box, &bd, set, buttons));
  EXPECT_EQ(buttons.count, 0) << "no valid box, no buttons";
  Release(box);
  FreeEditorIconSet(set);
}

TEST(KestrixParts, AnIconSetWithoutItsStripFailsAndLeaksNothing)
{
  TempFolder folder;
  folder.Write("res/pivotbtn.png", "not an image");
  host::memory::Watch watch;
  {
    host::plugins::FolderContext context("Kestrix", folder.path);
    EditorIconSet* set = new EditorIconSet();
    EXPECT_FALSE(LoadEditorIconSet(set));
    FreeEditorIconSet(set);
  }
  {
    // The built strip with each of its first allocations refused in turn: the first (the strip) fails the
    // set; none leaks once the set is freed.
    host::plugins::FolderContext context("Kestrix", BuiltFolder());
    LONG failed = 0;
    for (VLONG n = 1; n <= 12; ++n)
    {
      EditorIconSet* set = new EditorIconSet();
      host::memory::FailNthAllocation(n);
      Bool ok = LoadEditorIconSet(set);
      host::memory::ClearFailures();
      failed += ok ? 0 : 1;
      if (n == 1)
      {
        EXPECT_FALSE(ok) << "the strip's bitmap";
      }
      FreeEditorIconSet(set);
    }
    EXPECT_GT(failed, 1);
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

// A tint multiplies each channel and truncates; white leaves the bitmap as it is.
TEST(KestrixParts, ScreenBitmapsAreTintedOnACopyChannelByChannel)
{
  BaseDraw bd;
  FrontView(bd);
  BaseBitmap* icon = BaseBitmap::Alloc();
  icon->Init(2, 1, 32);
  icon->SetPixel(0, 0, 200, 101, 255);
  icon->SetAlphaPixel(0, 0, 77);
  DrawScreenBitmap(&bd, icon, Vector(10, 20, 0), Vector(0.5, 0.5, 0.1), Vector(1, 1, 1));
  DrawScreenBitmap(&bd, icon, Vector(10, 20, 0), Vector(1, 1, 1), Vector(2, 3, 1));
  const std::vector<host::draw::DrawRecord>& list = host::DrawAccess::GetDisplayList(bd);
  ASSERT_EQ(list.size(), 2u);
  UWORD r, g, b;
  list[0].texture->GetPixel(0, 0, &r, &g, &b);
  EXPECT_EQ(r, 100);
  EXPECT_EQ(g, 50);
  EXPECT_EQ(b, 25);
  EXPECT_EQ(list[0].texture->GetAlphaPixel(0, 0), 77);
  EXPECT_EQ(list[0].alphaMode, DRAW_ALPHA_NORMAL);
  EXPECT_EQ(list[0].points[2], Vector(12, 21, 0));
  list[1].texture->GetPixel(0, 0, &r, &g, &b);
  EXPECT_EQ(r, 200);
  EXPECT_EQ(list[1].points[2], Vector(14, 23, 0)) << "scaled by (2, 3)";
  icon->GetPixel(0, 0, &r, &g, &b);
  EXPECT_EQ(g, 101) << "the source is not changed";
  BaseBitmap::Free(icon);
}

TEST(KestrixParts, InitToolWritesOnlyAbsentSettingsAndUnknownModesReadAsScale)
{
  KestrixData* tool = gNew KestrixData();
  BaseContainer settings;
  settings.SetReal(1001, 2.5);
  ASSERT_TRUE(tool->InitTool(nullptr, settings, nullptr));
  EXPECT_EQ(settings.GetReal(1001), 2.5) << "kept";
  EXPECT_EQ(settings.GetReal(1002), 0.1);
  EXPECT_EQ(settings.GetReal(1003), 0.0872664626);
  EXPECT_EQ(settings.GetReal(1004), 0.1);
  EXPECT_EQ(settings.GetBool(2001), TRUE);
  EXPECT_EQ(settings.GetBool(2002), TRUE);
  EXPECT_EQ(settings.GetLong(3000), 0);
  EXPECT_EQ(tool->mode, 0);
  GlobOperation* first = tool->operation;
  ASSERT_NE(first, nullptr);
  tool->InitTool(nullptr, settings, nullptr);
  EXPECT_EQ(tool->operation, first) << "an unchanged mode keeps its operation";

  struct Case
  {
    LONG type;
    LONG mode;
    LONG lastMode;
  } cases[] = {{4, 4, 0}, {5, 0, 0}, {1, 1, 1}, {4, 4, 1}, {5, 1, 1}, {9, 0, 0}, {-3, 0, 0}};
  for (const Case& c : cases)
  {
    tool->SetToolMode(c.type, settings);
    EXPECT_EQ(tool->mode, c.mode) << c.type;
    EXPECT_EQ(tool->lastMode, c.lastMode) << c.type;
    EXPECT_EQ(settings.GetLong(3000), c.mode) << c.type;
    ASSERT_NE(tool->operation, nullptr) << c.type;
  }
  delete tool;

  // A return to the last mode before any was set reads as Scale.
  KestrixData* fresh = gNew KestrixData();
  fresh->SetToolMode(5, settings);
  EXPECT_EQ(fresh->mode, 0);
  EXPECT_NE(fresh->operation, nullptr);
  delete fresh;
}
