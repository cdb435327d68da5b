// The Dravik library through plugin_main: its three registrations and the missing-string case, the copy buffer
// released on message 1001 with every block, a failed split that keeps the old buffer, targets that are not
// polygon objects, and pastes that run out of memory at any point.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dravik_fixture.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_registry.h"
#include "host_ui.h"
#include "host_document.h"
#include "host_undo.h"

using namespace draviktest;
using host::plugins::Kind;

TEST(DravikPlugin, ThreeCommandRegistrationsWithTheirNamesHelpAndIcons)
{
  LoadedDravik d;
  const struct
  {
    LONG id;
    const char* name;
    const char* icon;
  } expected[] = {{ID_COPYPOLYGONS, "Copy Polygons", "copy.tif"},
                  {ID_PASTEPOLYGONS, "Paste Polygons", "paste.tif"},
                  {ID_PASTESELECTEDPOLYGONS, "Paste Polygons Selected", "paste.tif"}};
  // The registry must list Dravik's commands in exactly this order.
  std::vector<LONG> ids;
  for (const host::plugins::Registration& r : host::plugins::All())
    if (r.library == "Dravik")
      ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<LONG>{ID_COPYPOLYGONS, ID_PASTEPOLYGONS, ID_PASTESELECTEDPOLYGONS}));
  for (const auto& e : expected)
  {
    const host::plugins::Registration* r = host::plugins::Find(e.id);
    ASSERT_NE(r, nullptr) << e.id;
    EXPECT_EQ(r->kind, Kind::Command);
    EXPECT_EQ(r->name, String(e.name));
    EXPECT_EQ(r->icon, String(e.icon));
    EXPECT_EQ(r->info, 0);
    // Help text must be present and must differ from the command's name.
    EXPECT_TRUE(r->help.Content());
    EXPECT_NE(r->help, r->name);
    EXPECT_NE(r->instance, nullptr);
  }
}

TEST(DravikPlugin, AMissingNameRegistersNothingAndStillStarts)
{
  TempFolder folder;
  std::string from = std::string(PLUGHOST_PLUGIN_DIR) + "/Dravik";
  // Copies the installed plug-in folder into the temp folder, so that its strings file can be
  // replaced without touching the shared copy.
  ASSERT_EQ(std::system(("cp -r '" + from + "' '" + folder.path + "/Dravik'").c_str()), 0);
  // The replacement strings file has no key "2". The library must still start with no loader
  // problems, but the copy and paste-selected commands must not be registered.
  folder.Write("Dravik/res/strings.json", R"({"0": "Copy", "1": "Paste", "3": "a", "4": "b", "5": "c"})");
  host::plugins::Loader loader;
  loader.StartLibraries({folder.path + "/Dravik/Dravik.so"});
  EXPECT_TRUE(loader.Problems().empty());
  EXPECT_EQ(host::plugins::Find(ID_COPYPOLYGONS), nullptr);
  EXPECT_EQ(host::plugins::Find(ID_PASTESELECTEDPOLYGONS), nullptr);
  loader.End();
}

TEST(DravikPlugin, TheEndOfActivityReleasesThePiecesAndTheBuffer)
{
  host::memory::Watch watch;
  {
    LoadedDravik d;
    Scene scene{d.Insert(MakeSource(), "Source"), d.Insert(MakeTarget(), "Target")};
    d.Activate({scene.source, scene.target});
    ASSERT_TRUE(d.Run(ID_COPYPOLYGONS));
    // A copy leaves one block allocated from copybuffer.cpp plus dynamic arrays for the copied
    // pieces.
    EXPECT_EQ(host::memory::LiveBlocks("copybuffer.cpp"), 1);
    EXPECT_GE(host::memory::LiveBlocks("dynamicArray"), 1);
    // Freeing the document leaves the pieces: they belong to no document.
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(d.doc);
    // A fresh document gives the fixture's teardown one to free.
    d.doc = BaseDocument::Alloc();
    // Blocks are still live here because the buffer's pieces outlive the document. Only d.End()
    // releases them, which the checks after the scope confirm.
    EXPECT_GT(watch.LeakedBlocks(), 0);
    d.End();
  }
  EXPECT_EQ(host::memory::LiveBlocks("copybuffer.cpp"), 0);
  EXPECT_EQ(host::memory::LiveBlocks("dynamicArray"), 0);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(DravikPlugin, AFailedSplitKeepsTheOldBufferAndReportsFailure)
{
  LoadedDravik d;
  PolygonObject* source = d.Insert(MakeSource(), "Source");
  PolygonObject* target = d.Insert(MakeTarget(), "Target");
  BaseObject* null = d.Insert(BaseObject::Alloc(Onull), "Null");
  d.Activate({source});
  ASSERT_TRUE(d.Run(ID_COPYPOLYGONS));
  // The selection now includes a null object, so the split fails, Run returns false and the buffer
  // from the first copy stays.
  d.Activate({null, target}); // the split takes polygon objects only
  EXPECT_FALSE(d.Run(ID_COPYPOLYGONS));
  ASSERT_TRUE(d.Run(ID_PASTEPOLYGONS));
  // The old pieces were pasted into the target; the null, not a polygon object, was left alone with no undo step.
  EXPECT_EQ(target->GetPolygonCount(), 2 + 3);
  // One undo group holding one entry: only the target was recorded.
  EXPECT_EQ(host::undo::LastGroupSize(*host::DocumentAccess::GetUndoStack(d.doc)), 1);
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(d.doc)), 1);
  EXPECT_EQ(null->GetFirstTag(), nullptr);
}

TEST(DravikPlugin, APasteThatRunsOutOfMemoryLeavesTheTargetRestorableAndLeaksNothing)
{
  LoadedDravik d;
  PolygonObject* source = d.Insert(MakeSource(), "Source", Rotated(Vector(1, 2, 3), 0.3));
  d.Activate({source});
  ASSERT_TRUE(d.Run(ID_COPYPOLYGONS));
  bool succeeded = false;
  LONG failures = 0;
  // Fails the n-th allocation of each paste, for n = 1, 2, ..., until one paste succeeds. Every
  // point that can fail is hit once, each time in a fresh document and target.
  for (VLONG n = 1; n < 500 && !succeeded; ++n)
  {
    host::memory::Watch watch;
    BaseDocument* doc = BaseDocument::Alloc();
    PolygonObject* target = MakeTarget();
    doc->InsertObject(target, nullptr, nullptr);
    doc->SetActiveObject(target);
    // The target's points before the paste, so the failed case can be compared against them.
    std::vector<Vector> points = meshtest::PointsOf(target);
    host::memory::FailNthAllocation(n);
    Bool ok = host::commands::Run(ID_PASTEPOLYGONS, doc);
    host::memory::ClearFailures();
    if (ok)
    {
      succeeded = target->GetPolygonCount() == 5;
      EXPECT_TRUE(succeeded) << n;
    }
    else
    {
      ++failures;
      // A failure before any undo step was opened leaves nothing to undo. Otherwise undoing must
      // restore the target.
      if (host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(doc)) > 0)
      {
        EXPECT_TRUE(doc->DoUndo());
      }
      EXPECT_EQ(meshtest::PointsOf(target), points) << n;
      EXPECT_EQ(target->GetPolygonCount(), 2) << n;
    }
    BaseDocument::Free(doc);
    // Each attempt, failed or not, must release every block once its document is freed.
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
  }
  EXPECT_TRUE(succeeded);
  // More than five failed attempts show that the injected failures reached the paste's own
  // allocations rather than ending early.
  EXPECT_GT(failures, 5);
}
