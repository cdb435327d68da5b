// The example scene through the loaded plug-in: the deformers, the command run with the dialog settings the
// scene gives, and the viewport snapshots; and the actions section's errors.
#include <gtest/gtest.h>

#include "host_actions.h"
#include "host_scene.h"
#include "plugin_fixture.h"
#include "temp_folder.h"
#include "oracle.h"
#include "host_evaluation.h"

using namespace smoothtest;

namespace
{
const std::string kExample = std::string(PLUGHOST_SOURCE_DIR) + "/examples/smooth.json";

meshtest::Mesh MeshOf(PolygonObject* op)
{
  meshtest::Mesh m;
  m.points = PointsOf(op);
  m.polygons.assign(op->GetPolygonR(), op->GetPolygonR() + op->GetPolygonCount());
  return m;
}

// Counts pixels of a colour in a PNG and reports its size.
LONG CountColour(const std::string& path, LONG r, LONG g, LONG b, LONG* width, LONG* height)
{
  BaseBitmap* bm = BaseBitmap::Alloc();
  LONG count = -1;
  if (bm->InitFromPng(path) == IMAGERESULT_OK)
  {
    count = 0;
    *width = bm->GetBw();
    *height = bm->GetBh();
    for (LONG y = 0; y < bm->GetBh(); ++y)
      for (LONG x = 0; x < bm->GetBw(); ++x)
      {
        UWORD cr, cg, cb;
        bm->GetPixel(x, y, &cr, &cg, &cb);
        count += cr == r && cg == g && cb == b;
      }
  }
  BaseBitmap::Free(bm);
  return count;
}
} // namespace

TEST(SmoothScene, TheExampleSmoothsRunsTheCommandAndDrawsTheCone)
{
  LoadedSmooth plugin;
  host::Error error;
  ASSERT_TRUE(host::scene::Load(kExample, plugin.doc, &error)) << error;
  PolygonObject* command = static_cast<PolygonObject*>(plugin.doc->SearchObject(String("Command")));
  ASSERT_NE(command, nullptr);
  meshtest::Mesh before = MeshOf(command);
  ASSERT_TRUE(host::Evaluate(plugin.doc));

  std::vector<host::actions::Action> actions;
  ASSERT_TRUE(host::actions::LoadActions(kExample, actions, &error)) << error;
  ASSERT_EQ(actions.size(), 3u);
  TempFolder out;
  std::vector<std::string> written;
  ASSERT_TRUE(host::actions::RunActions(kExample, actions, plugin.doc, out.path, &written, &error)) << error;
  EXPECT_EQ(written, (std::vector<std::string>{"cone.png", "overview.png"}));

  // The command smoothed the selected patch of the active mesh with the scene's settings, in polygon mode.
  std::vector<float> w(before.points.size(), 1.0f);
  for (size_t p = 0; p < before.polygons.size(); ++p)
    if (!command->GetPolygonS()->IsSelected((LONG)p))
      for (int k = 0; k < 4; ++k)
        w[oracle::Corner(before.polygons[p], k)] = 0.0f;
  std::vector<Vector> expected = oracle::SmoothPoints(before, &w, true, 1, 3001, 2.0, 3, false);
  EXPECT_LT(MaxDistance(PointsOf(command), expected), 1e-6);
  EXPECT_NE(PointsOf(command), before.points);
  EXPECT_EQ(plugin.doc->GetDataInstance()->GetContainer(kCommand).GetReal(1000), 2.0);

  // Every scheme's mesh was deformed.
  for (const char* name : {"Uniform", "Inverse edge length", "Cotangent area", "Area over length", "Cotangent sum"})
  {
    PolygonObject* op = static_cast<PolygonObject*>(plugin.doc->SearchObject(String(name)));
    ASSERT_NE(op, nullptr) << name;
    EXPECT_FALSE(Deformed(op).empty()) << name;
    EXPECT_GT(MaxDistance(Deformed(op), PointsOf(op)), 0.5) << name;
  }

  // The snapshots have their sizes and show the cone's outer body in yellow and its handles.
  LONG w1 = 0, h1 = 0;
  EXPECT_GT(CountColour(out.path + "/cone.png", 255, 255, 0, &w1, &h1), 200);
  EXPECT_EQ(w1, 800);
  EXPECT_EQ(h1, 600);
  EXPECT_GT(CountColour(out.path + "/cone.png", 51, 204, 255, &w1, &h1), 8 * 20);
  EXPECT_GT(CountColour(out.path + "/overview.png", 191, 191, 191, &w1, &h1), 1000);
  EXPECT_EQ(w1, 1200);
}

TEST(SmoothScene, BadActionsAreRefusedWithTheirPlace)
{
  struct Case
  {
    const char* actions;
    const char* place;
  };
  const Case cases[] = {
    {R"([{"snapshot": "a.png", "size": [0, 10]}])", "/actions/0/size/0"},
    {R"([{"snapshot": "../a.png"}])", "/actions/0/snapshot"},
    {R"([{"command": 5, "press": 200000}])", "/actions/0/press"},
    {R"([{"command": 5, "colour": 1}])", "/actions/0/colour"},
    {R"([{"paint": true}])", "/actions/0"},
    {R"({"command": 5})", "/actions"},
    {R"([{"snapshot": "a.png", "camera": {"matrix": [[0,0,0],[1,0,0],[0,1,0],[0,0,1]], "zoom": -1}}])",
     "/actions/0/camera/zoom"},
  };
  for (const Case& c : cases)
  {
    TempFolder folder;
    std::string path = folder.Write(
      "scene.json", std::string(R"({"format": "plughost-scene", "version": 1, "actions": )") + c.actions + "}");
    std::vector<host::actions::Action> actions;
    host::Error error;
    EXPECT_FALSE(host::actions::LoadActions(path, actions, &error)) << c.actions;
    EXPECT_NE(error.Text().find(std::string("at ") + c.place + ":"), std::string::npos) << error;
    EXPECT_TRUE(actions.empty());
  }
}

TEST(SmoothScene, FailingActionsStopWithAReason)
{
  LoadedSmooth plugin;
  TempFolder out;
  host::Error error;
  host::actions::Action unknown;
  unknown.command = 1234567;
  EXPECT_FALSE(host::actions::RunActions("scene.json", {unknown}, plugin.doc, out.path, nullptr, &error));
  EXPECT_NE(error.Text().find("1234567"), std::string::npos);

  // The smoothing command opens its dialog, but a gadget it does not have cannot be set.
  host::actions::Action command;
  command.command = kCommand;
  command.gadgets.SetReal(4242, 1.0);
  EXPECT_FALSE(host::actions::RunActions("scene.json", {command}, plugin.doc, out.path, nullptr, &error));
  EXPECT_NE(error.Text().find("gadget 4242"), std::string::npos) << error;

  host::actions::Action snapshot;
  snapshot.kind = host::actions::Action::Kind::Snapshot;
  snapshot.output = "x.png";
  snapshot.setup.frame = "Nobody";
  EXPECT_FALSE(host::actions::RunActions("scene.json", {snapshot}, plugin.doc, out.path, nullptr, &error));
  EXPECT_NE(error.Text().find("Nobody"), std::string::npos);
  snapshot.setup.frame.clear();
  EXPECT_FALSE(host::actions::RunActions("scene.json", {snapshot}, plugin.doc, out.path + "/missing", nullptr, &error));
  EXPECT_TRUE(host::actions::RunActions("scene.json", {snapshot}, plugin.doc, out.path, nullptr, &error)) << error;
}

TEST(SmoothScene, AFalloffFlattenedByItsMatrixCoversNothing)
{
  // The same sphere falloff flattened along y 50 units above the grid's centre, and round at the centre: the flat
  // one smoothed the centre as if it stood round at the origin (and through a pseudo-inverse it would smooth it as
  // a cylinder along y).
  LoadedSmooth plugin;
  host::Error error;
  ASSERT_TRUE(host::scene::Load(std::string(PLUGHOST_SOURCE_DIR) + "/tests/plugins/smooth/scenes/flat_falloff.json",
                                plugin.doc, &error))
    << error;
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  PolygonObject* flat = static_cast<PolygonObject*>(plugin.doc->SearchObject(String("Flat hills")));
  PolygonObject* round = static_cast<PolygonObject*>(plugin.doc->SearchObject(String("Round hills")));
  ASSERT_NE(flat, nullptr);
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(Deformed(flat), PointsOf(flat));
  EXPECT_GT(MaxDistance(Deformed(round), PointsOf(round)), 1e-3);
}
