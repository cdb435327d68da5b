// A render shows the objects the views show: a disabled sphere is left out; a sphere reached through an instance,
// a sphere made by the duplicate generator (loaded through plugin_main), a cube primitive and an instance of it are
// traced; the render and a snapshot of the views agree, and the picture is the same on 1 and 8 threads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "host_scene.h"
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
