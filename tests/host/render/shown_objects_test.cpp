// A render shows the objects the views show: a disabled sphere is left out; a sphere reached through an instance,
// a sphere made by the duplicate generator (loaded through plugin_main), a cube primitive and an instance of it are
// traced; the render and a snapshot of the views agree, and the picture is the same on 1 and 8 threads. Lights shine
// from what the scene shows: copies and instances of a lamp as lamps placed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "host_scene.h"
#include "render_scene_text.h"
#include "temp_folder.h"
#include "host_registry.h"
#include "host_evaluation.h"
#include "host_draw.h"

namespace
{
const Real kRadius = 30.0;
const Real kCameraDistance = 900.0;
const Real kFov = 0.8;
const LONG kWidth = 180, kHeight = 40;

// Along X: a sphere, a disabled sphere, an instance of the first, one copy of a sphere made by the duplicate
// generator (a polygon object), a cube and an instance of the cube.
const char* kScene = R"({"format": "plughost-scene", "version": 1,
  "objects": [
    {"type": "sphere", "name": "shown", "id": 1, "matrix": [[-250, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1110, "type": "real", "value": 30}]},
    {"type": "sphere", "name": "disabled", "enabled": false, "matrix": [[-150, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1110, "type": "real", "value": 30}]},
    {"type": "instance", "name": "copy", "matrix": [[-50, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1001, "type": "link", "value": 1}]},
    {"type": 1017821, "name": "generator", "matrix": [[50, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 10000, "type": "long", "value": 1}],
     "children": [{"type": "sphere", "name": "made", "data": [{"id": 1110, "type": "real", "value": 30}]}]},
    {"type": "cube", "name": "cube", "id": 2, "matrix": [[150, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1100, "type": "vector", "value": [50, 50, 50]}]},
    {"type": "instance", "name": "cube copy", "matrix": [[250, 0, 0], [0.8, 0.6, 0], [-0.6, 0.8, 0], [0, 0, 1]],
     "data": [{"id": 1001, "type": "link", "value": 2}]},
    {"type": "camera", "name": "cam", "matrix": [[0, 0, -900], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1000, "type": "real", "value": 0.8}]}]})";

const Real kCentres[] = {-250.0, -150.0, -50.0, 50.0, 150.0, 250.0};

class ShownObjectsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Fennick/Fennick.so"});
    doc = BaseDocument::Alloc();
    host::Error error;
    ASSERT_TRUE(host::scene::Load(temp.Write("scene.json", kScene), doc, &error)) << error;
  }
  void TearDown() override
  {
    BaseDocument::Free(doc);
    loader.End();
  }

  // Whether the render hits something at each sphere's centre.
  host::render::Frame Render(LONG threads)
  {
    host::render::Settings s;
    s.width = kWidth;
    s.height = kHeight;
    s.mode = host::render::Mode::RayTraced;
    s.threads = threads;
    host::render::Frame frame;
    std::string error;
    EXPECT_EQ(host::render::RenderDocument(s, host::render::DocumentView(), doc, frame, nullptr, &error), 0) << error;
    return frame;
  }

  std::vector<bool> Rendered()
  {
    host::render::Frame frame = Render(0);
    const Vector background = host::render::DefaultScene().background;
    std::vector<bool> shown;
    const Real halfWidth = kCameraDistance * std::tan(0.5 * kFov);
    for (Real x : kCentres)
    {
      LONG px = (LONG)((x / halfWidth * 0.5 + 0.5) * kWidth);
      shown.push_back(!(frame.At(px, kHeight / 2) == background));
    }
    return shown;
  }

  // Whether a front view draws any wire within each sphere's outline.
  std::vector<bool> Snapshot()
  {
    const Real zoom = 0.3;
    BaseDraw bd;
    bd.SetFrame(kWidth, kHeight);
    bd.SetCamera(Matrix(Vector(0.0, 0.0, -kCameraDistance), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)),
                 CAMERA_PARALLEL, zoom);
    host::draw::DrawDocument(doc, &bd);
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    const Vector background(0.0);
    EXPECT_TRUE(host::draw::Rasterize(bd, bitmap, background));
    std::vector<bool> shown;
    for (Real x : kCentres)
    {
      Vector c = bd.WS(Vector(x, 0.0, 0.0));
      LONG reach = (LONG)(kRadius * zoom);
      bool any = false;
      for (LONG py = (LONG)c.y - reach; py <= (LONG)c.y + reach; ++py)
        for (LONG px = (LONG)c.x - reach; px <= (LONG)c.x + reach; ++px)
        {
          UWORD r = 0, g = 0, b = 0;
          bitmap->GetPixel(px, py, &r, &g, &b);
          any = any || r || g || b;
        }
      shown.push_back(any);
    }
    BaseBitmap::Free(bitmap);
    return shown;
  }

  TempFolder temp;
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
};
} // namespace

TEST_F(ShownObjectsTest, RenderAndSnapshotShowTheSameObjects)
{
  ASSERT_TRUE(host::Evaluate(doc));
  const std::vector<bool> expected = {true, false, true, true, true, true};
  EXPECT_EQ(Snapshot(), expected);
  EXPECT_EQ(Rendered(), expected);
}

TEST_F(ShownObjectsTest, MeshesRenderTheSameOnOneAndEightThreads)
{
  host::render::Frame one = Render(1), eight = Render(8);
  ASSERT_EQ(one.pixels.size(), eight.pixels.size());
  EXPECT_TRUE(one.pixels == eight.pixels);
}

namespace
{
// A floor seen from above, lit by the given objects (no shadows, so only where each light stands counts).
std::string LampScene(const std::string& lights)
{
  return R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "plane", "name": "floor", "data": [{"id": 1230, "type": "real", "value": 1000},
                                                {"id": 1231, "type": "real", "value": 1000}]},
    {"type": "camera", "name": "cam", "matrix": [[0, 800, 0], [1, 0, 0], [0, 0, 1], [0, -1, 0]]})" +
         (lights.empty() ? "" : ", " + lights) + "]}";
}

// A point lamp at a place, enabled or not, with a scene ID when id is not 0.
std::string Lamp(const std::string& position, bool enabled = true, int id = 0)
{
  return R"({"type": "light", "name": "lamp", )" + (id ? R"("id": )" + std::to_string(id) + ", " : std::string()) +
         R"("matrix": [)" + position + R"(, [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1002, "type": "real", "value": 0.4}, {"id": 1003, "type": "long", "value": 0}])" +
         (enabled ? "}" : R"(, "enabled": false})");
}

// The duplicate generator at (0, 150, 0) making three copies of its children 200 apart along X from x = -200.
std::string Row(const std::string& children, bool instances = false, bool enabled = true)
{
  return R"({"type": 1017821, "name": "row", "matrix": [[-200, 150, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],)" +
         std::string(enabled ? "" : R"( "enabled": false,)") +
         R"( "data": [{"id": 10000, "type": "long", "value": 3}, {"id": 10001, "type": "long", "value": )" +
         (instances ? "1" : "0") + R"(}, {"id": 10002, "type": "vector", "value": [200, 0, 0]}],
    "children": [)" +
         children + "]}";
}

host::render::Frame RenderLamps(const std::string& lights)
{
  return RenderSceneText(LampScene(lights), 60, 60);
}

class ShownLightsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Fennick/Fennick.so"});
  }
  void TearDown() override { loader.End(); }

  host::plugins::Loader loader;
};

// Pixels whose colour differs by more than one level of an 8-bit picture.
LONG Differing(const host::render::Frame& a, const host::render::Frame& b)
{
  LONG differing = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    differing += Len(a.pixels[i] - b.pixels[i]) > 1.0 / 255.0;
  return differing + (LONG)(a.pixels.size() != b.pixels.size());
}
} // namespace

TEST_F(ShownLightsTest, CopiesAndInstancesOfALampShineLikeLampsPlacedByHand)
{
  const std::string row = Lamp("[-200, 150, 0]") + ", " + Lamp("[0, 150, 0]") + ", " + Lamp("[200, 150, 0]");
  struct Case
  {
    const char* name;
    std::string arranged;
    std::string byHand;
  };
  const Case cases[] = {
    {"copies by the duplicate generator (its input is hidden)", Row(Lamp("[0, 0, 0]")), row},
    {"instances made by the duplicate generator", Row(Lamp("[0, 0, 0]"), true), row},
    {"an instance of a lamp",
     Lamp("[-200, 150, 0]", true, 7) +
       R"(, {"type": "instance", "name": "copy", "matrix": [[200, 150, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
             "data": [{"id": 1001, "type": "link", "value": 7}]})",
     Lamp("[-200, 150, 0]") + ", " + Lamp("[200, 150, 0]")},
    {"a lamp under a disabled parent",
     R"({"type": "null", "name": "off", "enabled": false, "matrix": [[0, 150, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
         "children": [)" +
       Lamp("[100, 0, 0]") + "]}",
     Lamp("[100, 150, 0]")},
    {"a disabled generator's input", Row(Lamp("[0, 0, 0]"), false, false), Lamp("[-200, 150, 0]")},
    {"copies of a disabled lamp", Row(Lamp("[0, 0, 0]", false)), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Differing(RenderLamps(c.arranged), RenderLamps(c.byHand)), 0) << c.name;
  // A companion: where the lamps stand shows in the picture.
  EXPECT_GT(Differing(RenderLamps(row), RenderLamps(Lamp("[-200, 150, 0]"))), 100);
}
