// Renders trace what the views show: meshes without holes along shared edges, polygons lit from either side,
// spheres and planes in the shape of their meshes under any matrix, sheared meshes shaded as their points placed by
// hand; scenes far out or scaled as at home; lit spheres without specks of their own shadow at any distance; a sky
// sphere around the scene against the lights' shadow rays.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "api.h"
#include "host_draw.h"
#include "host_renderer.h"
#include "host_scene.h"
#include "temp_folder.h"

namespace
{
const Vector kBackground = host::render::DefaultScene().background;

// Loads a scene file's text (with the named files of the project copied beside it) and renders it ray traced
// through its first camera; with a view, the document's wires are drawn into it afterwards, through the camera
// object named "cam" when throughCamera.
host::render::Frame RenderScene(const std::string& text, LONG width, LONG height,
                                const std::vector<std::string>& projectFiles = {}, BaseDraw* view = nullptr,
                                bool throughCamera = false)
{
  TempFolder temp;
  for (const std::string& file : projectFiles)
  {
    std::filesystem::path target = std::filesystem::path(temp.path) / file;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::string(PLUGHOST_SOURCE_DIR) + "/examples/" + file, target);
  }
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error loadError;
  host::render::Frame frame;
  EXPECT_TRUE(host::scene::Load(temp.Write("scene.json", text), doc, &loadError)) << loadError;
  host::render::Settings settings;
  settings.width = width;
  settings.height = height;
  settings.mode = host::render::Mode::RayTraced;
  std::string error;
  EXPECT_EQ(host::render::RenderDocument(settings, host::render::DocumentView(), doc, frame, nullptr, &error), 0)
    << error;
  if (view && throughCamera)
  {
    EXPECT_TRUE(view->SetSceneCamera(doc->SearchObject(String("cam"))));
  }
  if (view)
    host::draw::DrawDocument(doc, view);
  if (view && throughCamera)
  {
    // The camera object goes with the document: the view keeps the framing it drew through it.
    view->SetCamera(view->GetMg(), view->GetProjection(), view->GetZoom());
    view->SetSceneCamera(nullptr);
  }
  BaseDocument::Free(doc);
  return frame;
}

// Background pixels of the frame inside the rectangle [x0, x1] × [y0, y1].
LONG Holes(const host::render::Frame& frame, LONG x0, LONG y0, LONG x1, LONG y1)
{
  LONG holes = 0;
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x)
      holes += frame.At(x, y) == kBackground;
  return holes;
}

// A camera at z = -200 whose horizontal field is 200 units wide at z = 0: on a 200 × 200 picture, pixel centres
// lie at whole numbers + 0.5 there.
const char* kPixelCamera =
  R"({"type": "camera", "name": "cam", "matrix": [[0, 0, -200], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
      "data": [{"id": 1000, "type": "real", "value": 0.9272952180016122}]})";

// n × n quads of the size from start in x and y, seen by the pixel camera with everything scaled by scale.
std::string GridScene(int n, Real size, Real start, Real scale)
{
  std::ostringstream s;
  s.precision(17);
  s << R"({"format": "plughost-scene", "version": 1, "objects": [{"type": "polygon", "name": "grid", "points": [)";
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      s << (i || j ? ", " : "") << "[" << start + size * i << ", " << start + size * j << ", 0]";
  s << R"(], "polygons": [)";
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
    {
      const int a = j * (n + 1) + i;
      s << (i || j ? ", " : "") << "[" << a << ", " << a + 1 << ", " << a + n + 2 << ", " << a + n + 1 << "]";
    }
  s << R"(]}, {"type": "camera", "name": "cam", "matrix": [[0, 0, )" << -200 * scale
    << R"(], [1, 0, 0], [0, 1, 0], [0, 0, 1]], "data": [{"id": 1000, "type": "real", "value": 0.9272952180016122}]}]})";
  return s.str();
}
} // namespace

TEST(RenderFidelity, RaysAlongSharedEdgesAndThroughSharedCornersMeetTheMesh)
{
  // 20 × 20 quads of 5 units from -49.5: every edge runs along a row or column of pixel centres. The grid covers
  // pixel columns 50..150 and rows 49..149; its outer edges lie on pixel centres too, so only the pixels within
  // them count.
  host::render::Frame grid = RenderScene(GridScene(20, 5.0, -49.5, 1.0), 200, 200);
  EXPECT_EQ(Holes(grid, 51, 50, 149, 148), 0);
  EXPECT_EQ(Holes(grid, 0, 0, 199, 40), 200 * 41); // a companion: background is counted where nothing is

  // A wall of 108 × 108 quads of 0.05 units (numbers that single precision does not hold exactly) whose corners lie
  // on pixel centres: a ray through a corner that six triangles share meets one of them. It covers pixel columns
  // 46..154 and rows 45..153.
  host::render::Frame wall = RenderScene(GridScene(108, 0.05, -2.675, 0.05), 200, 200);
  EXPECT_EQ(Holes(wall, 47, 46, 153, 152), 0);

  // A UV sphere of radius 100 on the camera axis: its equator's edges lie along the centre row.
  const std::string sphere = std::string(R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "polygon", "name": "ball", "obj": "meshes/uvsphere.obj"}, )") +
                             kPixelCamera + "]}";
  host::render::Frame ball = RenderScene(sphere, 201, 201, {"meshes/uvsphere.obj"});
  // The sphere spans about 100 pixels about the centre (radius 100 at 200 units, less near its outline).
  EXPECT_EQ(Holes(ball, 60, 100, 140, 100), 0);
}

namespace
{
// A quad in the XZ plane (its corners' order turns its normal down) lit by a light beside a camera that looks at
// it from above or from below; with a Phong tag or flat.
std::string QuadScene(bool fromBelow, bool phong)
{
  const char* side = fromBelow ? "-300" : "300";
  const char* axes = fromBelow ? "[1, 0, 0], [0, 0, -1], [0, 1, 0]" : "[1, 0, 0], [0, 0, 1], [0, -1, 0]";
  return std::string(R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "polygon", "name": "quad", "points": [[-100, 0, -100], [100, 0, -100], [100, 0, 100], [-100, 0, 100]],
     "polygons": [[0, 1, 2, 3]], "tags": [)") +
         (phong ? R"({"type": "phong"})" : "") + R"(]},
    {"type": "light", "name": "light", "matrix": [[0, )" +
         side + R"(, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]},
    {"type": "camera", "name": "cam", "matrix": [[0, )" +
         side + ", 0], " + axes + "]}]}";
}
} // namespace

TEST(RenderFidelity, APolygonSeenFromBehindIsLitLikeItsFront)
{
  const Real unlit = 0.8 * 0.15; // grey under the ambient light alone
  for (bool phong : {false, true})
  {
    const Vector front = RenderScene(QuadScene(true, phong), 9, 9).At(4, 4);
    const Vector back = RenderScene(QuadScene(false, phong), 9, 9).At(4, 4);
    EXPECT_GT(front.x, unlit + 0.5) << "phong " << phong;
    EXPECT_NEAR(back.x, front.x, 1e-12) << "phong " << phong;
  }
}

namespace
{
const LONG kViewWidth = 160, kViewHeight = 120;
const Real kViewFov = 0.8;
// Above the front, looking at the origin.
const Matrix kViewCamera(Vector(0, 250, -600), Vector(1, 0, 0), Vector(0, 600, 250) / 650.0,
                         Vector(0, -250, 600) / 650.0);

struct ShapeCase
{
  const char* name;
  const char* object; // a scene object at the origin
};

// A picture's pixels that are not background.
std::vector<bool> Covered(const host::render::Frame& frame)
{
  std::vector<bool> covered;
  for (const Vector& c : frame.pixels)
    covered.push_back(!(c == kBackground));
  return covered;
}

// The outline of a convex object's wires: every pixel of a row between its first and last drawn pixel.
std::vector<bool> WireOutline(const BaseDraw& view)
{
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  EXPECT_TRUE(host::draw::Rasterize(view, bitmap, Vector(0.0)));
  std::vector<bool> inside((size_t)kViewWidth * kViewHeight, false);
  for (LONG y = 0; y < kViewHeight; ++y)
  {
    LONG first = kViewWidth, last = -1;
    for (LONG x = 0; x < kViewWidth; ++x)
    {
      UWORD r = 0, g = 0, b = 0;
      bitmap->GetPixel(x, y, &r, &g, &b);
      if (r || g || b)
      {
        first = std::min(first, x);
        last = x;
      }
    }
    for (LONG x = first; x <= last; ++x)
      inside[(size_t)y * kViewWidth + x] = true;
  }
  BaseBitmap::Free(bitmap);
  return inside;
}

bool At(const std::vector<bool>& mask, LONG x, LONG y)
{
  return x >= 0 && y >= 0 && x < kViewWidth && y < kViewHeight && mask[(size_t)y * kViewWidth + x];
}

// Whether the mask changes within a pixel of (x, y).
bool NearEdge(const std::vector<bool>& mask, LONG x, LONG y)
{
  for (LONG cy = y - 1; cy <= y + 1; ++cy)
    for (LONG cx = x - 1; cx <= x + 1; ++cx)
      for (LONG dy = -1; dy <= 1; ++dy)
        for (LONG dx = -1; dx <= 1; ++dx)
          if (At(mask, cx, cy) != At(mask, cx + dx, cy + dy))
            return true;
  return false;
}

// Pixels where the render and the outline differ away from the outline's edge (pixels along a line drawn one
// pixel wide meet the edge's pixels within a pixel of it).
LONG DifferencesOffTheEdge(const std::vector<bool>& rendered, const std::vector<bool>& outline)
{
  LONG off = 0;
  for (LONG y = 0; y < kViewHeight; ++y)
    for (LONG x = 0; x < kViewWidth; ++x)
      off += At(rendered, x, y) != At(outline, x, y) && !NearEdge(outline, x, y);
  return off;
}
// The rendered pixels cover the outline of the wires the view drew, up to its edge, and the outline is no speck.
void ExpectTheOutlineOfTheWires(const std::vector<bool>& rendered, const BaseDraw& view, const char* name)
{
  const std::vector<bool> drawn = WireOutline(view);
  LONG area = 0;
  for (bool inside : drawn)
    area += inside;
  EXPECT_GT(area, 500) << name;
  EXPECT_EQ(DifferencesOffTheEdge(rendered, drawn), 0) << name;
}
} // namespace

TEST(RenderFidelity, ExactFormsHaveTheOutlineOfTheirMeshUnderAnyMatrix)
{
  const ShapeCase cases[] = {
    {"sphere squashed", R"({"type": "sphere", "name": "s", "matrix": [[0, 0, 0], [1, 0, 0], [0, 0.4, 0], [0, 0, 1]],
                            "data": [{"id": 1110, "type": "real", "value": 80}]})"},
    {"sphere sheared and mirrored",
     R"({"type": "sphere", "name": "s", "matrix": [[0, 0, 0], [1, 0.5, 0], [0, 1, 0], [0, 0, -1]],
         "data": [{"id": 1110, "type": "real", "value": 60}]})"},
    {"sphere flattened (no inverse)",
     R"({"type": "sphere", "name": "s", "matrix": [[0, 0, 0], [1, 0, 0], [0, 0, 0], [0, 0, 1]],
         "data": [{"id": 1110, "type": "real", "value": 100}]})"},
    {"plane turned under a stretched parent",
     R"({"type": "null", "name": "n", "matrix": [[0, 0, 0], [2, 0, 0], [0, 1, 0], [0, 0, 1]], "children": [
         {"type": "plane", "name": "p", "matrix": [[0, 0, 0], [0.8, 0, 0.6], [0, 1, 0], [-0.6, 0, 0.8]],
          "data": [{"id": 1230, "type": "real", "value": 100}, {"id": 1231, "type": "real", "value": 150}]}]})"},
    {"plane sheared and mirrored",
     R"({"type": "plane", "name": "p", "matrix": [[0, 0, 0], [1.5, 0, 0.5], [0, 1, 0.4], [0, 0, -1]],
         "data": [{"id": 1230, "type": "real", "value": 150}, {"id": 1231, "type": "real", "value": 200}]})"},
  };
  std::ostringstream camera;
  camera << R"({"type": "camera", "name": "cam", "matrix": [[0, 250, -600], [1, 0, 0], [0, )" << 600.0 / 650.0 << ", "
         << 250.0 / 650.0 << "], [0, " << -250.0 / 650.0 << ", " << 600.0 / 650.0
         << R"(]], "data": [{"id": 1000, "type": "real", "value": 0.8}]})";
  for (const ShapeCase& c : cases)
  {
    BaseDraw view;
    view.SetFrame(kViewWidth, kViewHeight);
    view.SetCamera(kViewCamera, CAMERA_PERSPECTIVE, kViewWidth / (2.0 * std::tan(0.5 * kViewFov)));
    const std::string scene =
      std::string(R"({"format": "plughost-scene", "version": 1, "objects": [)") + c.object + ", " + camera.str() + "]}";
    const std::vector<bool> rendered = Covered(RenderScene(scene, kViewWidth, kViewHeight, {}, &view));
    ExpectTheOutlineOfTheWires(rendered, view, c.name);
  }
}

// One camera model for views and renders: a camera's render covers what its view draws, whether its field of view
// or its zoom frames it, in perspective or parallel (where objects behind the camera show too).
TEST(RenderFidelity, ACameraRendersWhatItsViewShows)
{
  const char* const sphere = R"({"type": "sphere", "name": "s", "data": [{"id": 1110, "type": "real", "value": 60}]})";
  struct CameraCase
  {
    const char* name;
    const char* position;
    const char* data;
  };
  const CameraCase cases[] = {
    {"perspective, its field of view", "[40, 20, -600]", R"([{"id": 1000, "type": "real", "value": 0.8}])"},
    {"perspective, its zoom", "[40, 20, -600]",
     R"([{"id": 1000, "type": "real", "value": 0.8}, {"id": 1002, "type": "real", "value": 300}])"},
    {"parallel, its zoom", "[40, 20, -600]",
     R"([{"id": 1001, "type": "long", "value": 1}, {"id": 1002, "type": "real", "value": 0.6}])"},
    {"parallel, the sphere behind it", "[40, 20, 200]",
     R"([{"id": 1001, "type": "long", "value": 1}, {"id": 1002, "type": "real", "value": 0.6}])"},
  };
  for (const CameraCase& c : cases)
  {
    const std::string scene = std::string(R"({"format": "plughost-scene", "version": 1, "objects": [)") + sphere +
                              R"(, {"type": "camera", "name": "cam", "matrix": [)" + c.position +
                              R"(, [1, 0, 0], [0, 1, 0], [0, 0, 1]], "data": )" + c.data + "}]}";
    BaseDraw view;
    view.SetFrame(kViewWidth, kViewHeight);
    const std::vector<bool> rendered = Covered(RenderScene(scene, kViewWidth, kViewHeight, {}, &view, true));
    ExpectTheOutlineOfTheWires(rendered, view, c.name);
  }
}

namespace
{
// A sphere and a cube standing on a floor slab (a mesh), lit by a point light, and a small cube 3.5 units in front of the camera;
// everything scaled by scale about the origin, then moved by offset.
std::string StandingScene(const Vector& offset, Real scale = 1.0)
{
  auto number = [](Real x) {
    std::ostringstream s;
    s.precision(17);
    s << x;
    return s.str();
  };
  auto text = [&](Real x, Real y, Real z) { return "[" + number(x) + ", " + number(y) + ", " + number(z) + "]"; };
  auto place = [&](Real x, Real y, Real z) {
    return text(x * scale + offset.x, y * scale + offset.y, z * scale + offset.z);
  };
  auto size = [&](Real x, Real y, Real z) { return text(x * scale, y * scale, z * scale); };
  const std::string axes = "[1, 0, 0], [0, 1, 0], [0, 0, 1]";
  return R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "sphere", "name": "ball", "matrix": [)" +
         place(0, 60, 0) + ", " + axes + R"(], "data": [{"id": 1110, "type": "real", "value": )" + number(60 * scale) +
         R"(}]},
    {"type": "cube", "name": "floor", "matrix": [)" +
         place(0, -1, 0) + ", " + axes + R"(], "data": [{"id": 1100, "type": "vector", "value": )" + size(600, 2, 600) +
         R"(}]},
    {"type": "cube", "name": "box", "matrix": [)" +
         place(150, 40, -60) + ", " + axes + R"(], "data": [{"id": 1100, "type": "vector", "value": )" +
         size(80, 80, 80) + R"(}]},
    {"type": "cube", "name": "near", "matrix": [)" +
         place(0.8, 148.51, -296.29) + ", " + axes + R"(], "data": [{"id": 1100, "type": "vector", "value": )" +
         size(0.5, 0.5, 0.5) + R"(}]},
    {"type": "light", "name": "key", "matrix": [)" +
         place(-300, 500, -200) + ", " + axes + R"(]},
    {"type": "camera", "name": "cam", "matrix": [)" +
         place(0, 150, -300) + R"(, [1, 0, 0], [0, 0.9284767, 0.3713907], [0, -0.3713907, 0.9284767]],
     "data": [{"id": 1000, "type": "real", "value": 0.9}]}]})";
}

LONG DifferentPixels(const host::render::Frame& a, const host::render::Frame& b)
{
  const Real level = 1.0 / 255.0;
  LONG different = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
  {
    const Vector d = a.pixels[i] - b.pixels[i];
    different += std::fabs(d.x) > level || std::fabs(d.y) > level || std::fabs(d.z) > level;
  }
  return different;
}
} // namespace

TEST(RenderFidelity, ASceneFarFromTheOriginOrScaledRendersAsAtTheOrigin)
{
  const LONG width = 240, height = 160;
  const host::render::Frame home = RenderScene(StandingScene(Vector()), width, height);
  // The sphere's shadow on the floor, and the near cube's edge against the floor at the right.
  EXPECT_LT(home.At(130, 105).x, 0.5 * home.At(40, 150).x);
  EXPECT_GT(std::fabs(home.At(215, 80).x - home.At(205, 80).x), 0.02);
  for (const Vector& offset : {Vector(1e6, 1e6, -1e6), Vector(5e6, 5e6, -5e6), Vector(-3e7, 0, 0)})
  {
    const host::render::Frame moved = RenderScene(StandingScene(offset), width, height);
    EXPECT_LE(DifferentPixels(home, moved), 4) << offset.x;
  }
  // Scaled, even far beyond single precision's range for the meshes' triangles (1e13 and up lost them).
  for (Real scale : {1e-6, 1e6, 1e15, 1e25})
    EXPECT_LE(DifferentPixels(home, RenderScene(StandingScene(Vector(), scale), width, height)), 4) << scale;
}

namespace
{
// A quad in its object's x-y plane under a matrix that doubles x and y and moves it; with a flat projection its
// gradient runs across the quad's own width. Flattened along z (an axis the quad does not use), the object looks
// the same in the view, so its render must too: the texture frame goes through the axes the matrix keeps.
std::string FlatTexturedQuad(double zAxis)
{
  std::ostringstream s;
  s << R"({"format": "plughost-scene", "version": 1,
  "materials": [{"type": "material", "name": "u", "id": 1, "data": [{"id": 1003, "type": "link", "value": 2}],
    "shaders": [{"type": 5950, "id": 2, "name": "u", "data": [{"id": 1000, "type": "vector", "value": [0.9, 0.1, 0.1]},
                                                           {"id": 1001, "type": "vector", "value": [0.1, 0.2, 0.9]}]}]}],
  "objects": [{"type": "polygon", "name": "quad", "matrix": [[30, 10, 0], [2, 0, 0], [0, 2, 0], [0, 0, )"
    << zAxis << R"(]],
    "points": [[-25, -25, 0], [25, -25, 0], [25, 25, 0], [-25, 25, 0]], "polygons": [[0, 1, 2, 3]],
    "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}, {"id": 1011, "type": "long", "value": 1},
                                          {"id": 1016, "type": "vector", "value": [25, 25, 25]}]}]},
    {"type": "light", "name": "key", "matrix": [[0, 0, -600], [1, 0, 0], [0, 1, 0], [0, 0, 1]]},
    {"type": "camera", "name": "cam", "matrix": [[30, 10, -300], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1000, "type": "real", "value": 0.6}]}]})";
  return s.str();
}
} // namespace

TEST(RenderFidelity, ATextureOnAFlattenedObjectFollowsTheAxesItKeeps)
{
  const host::render::Frame whole = RenderScene(FlatTexturedQuad(1.0), 64, 64);
  const host::render::Frame flattened = RenderScene(FlatTexturedQuad(0.0), 64, 64);
  ASSERT_EQ(whole.pixels.size(), flattened.pixels.size());
  LONG quadPixels = 0, differing = 0;
  for (size_t i = 0; i < whole.pixels.size(); ++i)
  {
    quadPixels += !(whole.pixels[i] == kBackground);
    differing += Len(whole.pixels[i] - flattened.pixels[i]) > 0.02;
  }
  EXPECT_GT(quadPixels, 1000);
  EXPECT_EQ(differing, 0);
}

namespace
{
const LONG kSide = 41;      // the ball fills the middle pixel, which it shows head-on
const Real kGrey = 0.8;     // an object without a texture tag
const Real kAmbient = 0.15; // the render's default

// A grey ball of radius 100 at the origin seen head-on from z = -400, a sky sphere of radius 5000 around it or not,
// and the given light.
std::string SkyScene(bool sky, const std::string& light)
{
  return std::string(R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "sphere", "name": "ball"},)") +
         (sky ? R"({"type": "sphere", "name": "sky", "data": [{"id": 1110, "type": "real", "value": 5000}]},)" : "") +
         light + R"(,
    {"type": "camera", "name": "cam", "matrix": [[0, 0, -400], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}]})";
}

// The middle pixel of the scene's ray-traced render.
Vector MiddlePixel(const std::string& text)
{
  const host::render::Frame frame = RenderScene(text, kSide, kSide);
  return frame.width == kSide ? frame.At(kSide / 2, kSide / 2) : Vector(-1.0);
}
} // namespace

TEST(RenderFidelity, AnEnclosingSkyBlocksADistantLightUnlessItCastsNoShadowOrAPointLightStandsInside)
{
  // Every light shines on the ball's middle head-on (Lambert 1) from the camera's side: a distant one along +z, a
  // point light behind the camera, inside the sky.
  const std::string distant = R"({"type": "light", "name": "sun", "data": [{"id": 1000, "type": "long", "value": 1}]})";
  const std::string distantWithoutShadow = R"({"type": "light", "name": "sun", "data": [
    {"id": 1000, "type": "long", "value": 1}, {"id": 1003, "type": "long", "value": 0}]})";
  const std::string pointInside =
    R"({"type": "light", "name": "lamp", "matrix": [[0, 0, -1000], [1, 0, 0], [0, 1, 0], [0, 0, 1]]})";
  const Real lit = kGrey * (kAmbient + 1.0);
  const Real ambientOnly = kGrey * kAmbient;
  struct Case
  {
    const char* what;
    bool sky;
    const std::string& light;
    Real expected;
  } cases[] = {
    {"distant light, no sky", false, distant, lit},
    {"distant light under the sky", true, distant, ambientOnly},
    {"distant light without shadows under the sky", true, distantWithoutShadow, lit},
    {"point light inside the sky", true, pointInside, lit},
  };
  for (const Case& c : cases)
  {
    Vector pixel = MiddlePixel(SkyScene(c.sky, c.light));
    EXPECT_NEAR(pixel.x, c.expected, 1e-6) << c.what;
    EXPECT_NEAR(pixel.y, c.expected, 1e-6) << c.what;
    EXPECT_NEAR(pixel.z, c.expected, 1e-6) << c.what;
  }
}

namespace
{
// A light from the upper left front: a point light 3 radii out, or a distant light along the same way.
std::string SideLight(Real radius, bool distant)
{
  std::ostringstream s;
  s.precision(17);
  if (distant)
    s << R"({"type": "light", "name": "sun", "matrix": [[0, 0, 0], [0.7190, 0, -0.6950], [0.3466, 0.8667, 0.3586],
           [0.6025, -0.4988, 0.6233]], "data": [{"id": 1000, "type": "long", "value": 1}]})";
  else
    s << R"({"type": "light", "name": "lamp", "matrix": [[)" << -3 * radius << ", " << 2 * radius << ", " << -2 * radius
      << R"(], [1, 0, 0], [0, 1, 0], [0, 0, 1]]})";
  return s.str();
}

// A lone grey sphere of the radius at the origin, or the UV sphere mesh of radius 100 scaled to it, seen along +z
// from the distance with the field of view.
std::string LoneSphere(Real radius, Real distance, Real fov, bool distant, bool mesh)
{
  std::ostringstream s;
  s.precision(17);
  s << R"({"format": "plughost-scene", "version": 1, "objects": [)";
  if (mesh)
    s << R"({"type": "polygon", "name": "ball", "obj": "meshes/uvsphere.obj", "tags": [{"type": "phong"}],
            "matrix": [[0, 0, 0], [)"
      << radius / 100 << ", 0, 0], [0, " << radius / 100 << ", 0], [0, 0, " << radius / 100 << "]]}, ";
  else
    s << R"({"type": "sphere", "name": "ball", "data": [{"id": 1110, "type": "real", "value": )" << radius << "}]}, ";
  s << SideLight(radius, distant) << R"(,
    {"type": "camera", "name": "cam", "matrix": [[0, 0, )"
    << -distance << R"(], [1, 0, 0], [0, 1, 0], [0, 0, 1]], "data": [{"id": 1000, "type": "real", "value": )" << fov
    << "}]}]}";
  return s.str();
}

// Pixels at the ambient level (a surface its lights do not reach) among eight lit neighbours.
LONG DarkSpecks(const host::render::Frame& frame, Real ambientLevel)
{
  LONG specks = 0;
  for (LONG y = 1; y + 1 < frame.height; ++y)
    for (LONG x = 1; x + 1 < frame.width; ++x)
    {
      if (std::fabs(frame.At(x, y).x - ambientLevel) > 1e-3)
        continue;
      bool litAround = true;
      for (LONG dy = -1; dy <= 1; ++dy)
        for (LONG dx = -1; dx <= 1; ++dx)
          litAround = litAround && ((dx == 0 && dy == 0) || frame.At(x + dx, y + dy).x > ambientLevel + 0.02);
      specks += litAround;
    }
  return specks;
}
} // namespace

TEST(RenderFidelity, ALitSphereShadesNoPixelDarkAtAnyCameraDistance)
{
  struct Case
  {
    Real radius;
    Real radii; // the camera's distance in radii
    Real field; // the field of view's width in radii at the sphere (the camera takes 0.001 radians at least)
    bool distant;
    bool mesh;
  } cases[] = {
    {1, 4, 3, false, false},       {1, 40, 2.5, false, false},    {100, 41, 2.5, false, false},
    {1000, 41, 2.5, false, false}, {1000, 41, 0.6, false, false}, {50, 120, 2.5, true, false},
    {1, 10000, 10, false, false},  {1, 10000, 10, true, false},   {1e-3, 10000, 10, true, false},
    {1e5, 3000, 3, true, false},   {100, 10000, 10, false, true},
  };
  const Real ambientLevel = kGrey * kAmbient;
  for (const Case& c : cases)
  {
    const Real fov = 2.0 * std::atan(0.5 * c.field / c.radii);
    const host::render::Frame frame =
      RenderScene(LoneSphere(c.radius, c.radius * c.radii, fov, c.distant, c.mesh), 160, 120, {"meshes/uvsphere.obj"});
    EXPECT_EQ(DarkSpecks(frame, ambientLevel), 0)
      << (c.mesh ? "mesh, " : "") << "radius " << c.radius << ", " << c.radii << " radii away, field " << c.field
      << " radii, " << (c.distant ? "distant" : "point") << " light";
  }

  // A ball on a floor seen from 10,000 radii straight above, under a sun from the upper left: its shadow on the floor
  // stays (the floor at (2, 0, 0), 16 pixels right of the middle, lies in it; at (-2, 0, 0) it is lit), and the floor
  // has no specks either.
  const std::string ballOnFloor = R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "sphere", "name": "ball", "matrix": [[0, 1, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1110, "type": "real", "value": 1}]},
    {"type": "plane", "name": "floor", "data": [{"id": 1230, "type": "real", "value": 8},
                                                {"id": 1231, "type": "real", "value": 8}]},
    {"type": "light", "name": "sun", "matrix": [[0, 0, 0], [0, 0, -1], [0.7071067811865476, 0.7071067811865476, 0],
      [0.7071067811865476, -0.7071067811865476, 0]], "data": [{"id": 1000, "type": "long", "value": 1}]},
    {"type": "camera", "name": "cam", "matrix": [[0, 10000, 0], [1, 0, 0], [0, 0, 1], [0, -1, 0]],
     "data": [{"id": 1000, "type": "real", "value": 0.001}]}]})";
  const host::render::Frame floor = RenderScene(ballOnFloor, 80, 40);
  EXPECT_NEAR(floor.At(56, 20).x, ambientLevel, 1e-6) << "in the ball's shadow";
  EXPECT_GT(floor.At(24, 20).x, ambientLevel + 0.3) << "lit";
  EXPECT_EQ(DarkSpecks(floor, ambientLevel), 0);
}

namespace
{
// An octahedron of flat faces lit from the upper left: placed by the matrix, or with its points placed by hand.
std::string Octahedron(const Matrix& m, bool byHand)
{
  const Vector corners[] = {Vector(60, 0, 0),  Vector(-60, 0, 0), Vector(0, 60, 0),
                            Vector(0, -60, 0), Vector(0, 0, 60),  Vector(0, 0, -60)};
  std::ostringstream s;
  s.precision(17);
  auto vector = [&](const Vector& v) { s << "[" << v.x << ", " << v.y << ", " << v.z << "]"; };
  s << R"({"format": "plughost-scene", "version": 1, "objects": [{"type": "polygon", "name": "octahedron", "points": [)";
  for (int i = 0; i < 6; ++i)
  {
    s << (i ? ", " : "");
    vector(byHand ? m * corners[i] : corners[i]);
  }
  s << R"(], "polygons": [[0, 2, 4], [2, 1, 4], [1, 3, 4], [3, 0, 4], [2, 0, 5], [1, 2, 5], [3, 1, 5], [0, 3, 5]])";
  if (!byHand)
  {
    s << R"(, "matrix": [)";
    const Vector rows[] = {m.off, m.v1, m.v2, m.v3};
    for (int i = 0; i < 4; ++i)
    {
      s << (i ? ", " : "");
      vector(rows[i]);
    }
    s << "]";
  }
  s << R"(}, {"type": "light", "name": "lamp", "matrix": [[-200, 250, -300], [1, 0, 0], [0, 1, 0], [0, 0, 1]]},
    {"type": "camera", "name": "cam", "matrix": [[0, 0, -400], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}]})";
  return s.str();
}
} // namespace

TEST(RenderFidelity, AShearedMeshIsShadedAsItsPointsPlacedByHand)
{
  // Scaled unevenly and sheared: its faces' normals are the inverse transpose's, not the matrix's.
  const Matrix sheared(Vector(10, 5, 0), Vector(1.5, 0, 0.5), Vector(0.3, 1, 0.4), Vector(0, 0.2, -0.8));
  const host::render::Frame placed = RenderScene(Octahedron(sheared, false), 120, 90);
  const host::render::Frame byHand = RenderScene(Octahedron(sheared, true), 120, 90);
  ASSERT_EQ(placed.pixels.size(), byHand.pixels.size());
  LONG covered = 0, differing = 0;
  for (size_t i = 0; i < placed.pixels.size(); ++i)
  {
    covered += !(byHand.pixels[i] == kBackground);
    differing += Len(placed.pixels[i] - byHand.pixels[i]) > 1e-6;
  }
  EXPECT_GT(covered, 1000);
  EXPECT_EQ(differing, 0);
}

namespace
{
// A smooth wavy sheet of 100 × 100 quads (a Phong tag) under a point light, seen from above its front.
std::string WavySheet()
{
  const int n = 100;
  std::ostringstream s;
  s.precision(17);
  s << R"({"format": "plughost-scene", "version": 1, "objects": [{"type": "polygon", "name": "sheet", "points": [)";
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
    {
      const Real x = (i - n / 2) * 4.0, z = (j - n / 2) * 4.0;
      s << (i || j ? ", " : "") << "[" << x << ", " << 12.0 * std::sin(x / 23.0) * std::cos(z / 31.0) << ", " << z
        << "]";
    }
  s << R"(], "polygons": [)";
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
    {
      const int a = j * (n + 1) + i;
      s << (i || j ? ", " : "") << "[" << a << ", " << a + n + 1 << ", " << a + n + 2 << ", " << a + 1 << "]";
    }
  s << R"(], "tags": [{"type": "phong"}]},
    {"type": "light", "name": "lamp", "matrix": [[-150, 120, -80], [1, 0, 0], [0, 1, 0], [0, 0, 1]]},
    {"type": "camera", "name": "cam", "matrix": [[0, 260, -380], [1, 0, 0], [0, 0.8320503, 0.5547002],
                                                 [0, -0.5547002, 0.8320503]],
     "data": [{"id": 1000, "type": "real", "value": 0.9}]}]})";
  return s.str();
}

// Pixels far darker than each of their eight neighbours.
LONG IsolatedDarkPixels(const host::render::Frame& frame)
{
  LONG dark = 0;
  for (LONG y = 1; y + 1 < frame.height; ++y)
    for (LONG x = 1; x + 1 < frame.width; ++x)
    {
      Real darkest = 1e30;
      for (LONG dy = -1; dy <= 1; ++dy)
        for (LONG dx = -1; dx <= 1; ++dx)
          if (dx || dy)
            darkest = std::fmin(darkest, frame.At(x + dx, y + dy).x);
      dark += frame.At(x, y).x < 0.7 * darkest - 0.02;
    }
  return dark;
}
} // namespace

TEST(RenderFidelity, ASmoothMeshShadesNoPixelDarkInsideItsLitParts)
{
  // Shadow rays from the sheet once met the plane of a neighbouring triangle just beside their own, which Embree's
  // single precision took for a hit.
  const host::render::Frame sheet = RenderScene(WavySheet(), 600, 450);
  EXPECT_EQ(IsolatedDarkPixels(sheet), 0);
}
