// A concave n-gon read from an OBJ file (a U of eight corners) renders and draws with its notch empty: its
// triangles stay inside it in the render and in the view's wires.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api.h"
#include "host_draw.h"
#include "host_evaluation.h"
#include "host_renderer.h"
#include "host_scene.h"
#include "temp_folder.h"

namespace
{
// 300 wide and 200 high about the origin, its notch 100 wide and 100 deep from the top edge's middle. The first
// corner is the bottom left one, from which a fan crosses the notch.
const char* kU = "v -150 -100 0\nv 150 -100 0\nv 150 100 0\nv 50 100 0\nv 50 0 0\nv -50 0 0\nv -50 100 0\n"
                 "v -150 100 0\nf 1 2 3 4 5 6 7 8\n";
const char* kScene = R"({"format": "plughost-scene", "version": 1, "objects": [
  {"type": "polygon", "name": "U", "obj": "u.obj"},
  {"type": "camera", "name": "cam", "matrix": [[0, 0, -600], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
   "data": [{"id": 1000, "type": "real", "value": 0.8}]}]})";
const LONG kWidth = 160, kHeight = 120;
const Real kFov = 0.8, kDistance = 600.0;

// Points well inside the notch, inside the U's arms and its base.
const Vector kNotch[] = {Vector(0, 50, 0), Vector(-35, 85, 0), Vector(35, 15, 0), Vector(0, 95, 0)};
const Vector kSolid[] = {Vector(-100, 50, 0), Vector(100, 50, 0), Vector(0, -50, 0), Vector(120, -80, 0)};

class ConcaveNgonTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    doc = BaseDocument::Alloc();
    temp.Write("u.obj", kU);
    host::Error error;
    ASSERT_TRUE(host::scene::Load(temp.Write("scene.json", kScene), doc, &error)) << error;
    ASSERT_TRUE(host::Evaluate(doc));
  }
  void TearDown() override { BaseDocument::Free(doc); }

  TempFolder temp;
  BaseDocument* doc = nullptr;
};
} // namespace

TEST_F(ConcaveNgonTest, TheNotchRendersEmpty)
{
  host::render::Settings s;
  s.width = kWidth;
  s.height = kHeight;
  s.mode = host::render::Mode::RayTraced;
  host::render::DocumentView view;
  view.camera = "cam";
  host::render::Frame frame;
  std::string error;
  ASSERT_EQ(host::render::RenderDocument(s, view, doc, frame, nullptr, &error), 0) << error;
  const Vector background = host::render::DefaultScene().background;
  const Real halfWidth = kDistance * std::tan(0.5 * kFov);
  auto pixel = [&](const Vector& p) {
    return frame.At((LONG)((p.x / halfWidth * 0.5 + 0.5) * kWidth),
                    (LONG)(kHeight / 2 - p.y / halfWidth * 0.5 * kWidth));
  };
  for (const Vector& p : kNotch)
    EXPECT_TRUE(pixel(p) == background) << "notch at " << p.x << ", " << p.y;
  for (const Vector& p : kSolid)
    EXPECT_FALSE(pixel(p) == background) << "U at " << p.x << ", " << p.y;
}

// The view draws the polygons' edges: none runs through the notch.
TEST_F(ConcaveNgonTest, NoWireCrossesTheNotch)
{
  const Real zoom = 0.4;
  BaseDraw bd;
  bd.SetFrame(kWidth, kHeight);
  bd.SetCamera(Matrix(Vector(0.0, 0.0, -kDistance), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), CAMERA_PARALLEL,
               zoom);
  host::draw::DrawDocument(doc, &bd);
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  ASSERT_TRUE(host::draw::Rasterize(bd, bitmap, Vector(0.0)));
  // Every pixel whose centre lies more than two pixels inside the notch.
  const Vector lo = bd.WS(Vector(-50, 100, 0)), hi = bd.WS(Vector(50, 0, 0));
  LONG drawn = 0, inside = 0;
  for (LONG y = (LONG)std::ceil(std::fmin(lo.y, hi.y) + 2.0); y + 0.5 < std::fmax(lo.y, hi.y) - 2.0; ++y)
    for (LONG x = (LONG)std::ceil(std::fmin(lo.x, hi.x) + 2.0); x + 0.5 < std::fmax(lo.x, hi.x) - 2.0; ++x)
    {
      UWORD r = 0, g = 0, b = 0;
      bitmap->GetPixel(x, y, &r, &g, &b);
      drawn += (r || g || b) ? 1 : 0;
      ++inside;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(drawn, 0);
  // The wires do show elsewhere: the U's outline through its base.
  const Vector base = bd.WS(Vector(0, -100, 0));
  bool outline = false;
  for (LONG y = (LONG)base.y - 1; y <= (LONG)base.y + 1; ++y)
  {
    UWORD r = 0, g = 0, b = 0;
    bitmap->GetPixel((LONG)base.x, y, &r, &g, &b);
    outline = outline || r || g || b;
  }
  EXPECT_TRUE(outline);
  BaseBitmap::Free(bitmap);
}
