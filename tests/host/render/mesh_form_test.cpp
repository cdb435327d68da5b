// A textured sphere renders alike traced by its exact form and as its mesh: under a smoothing deformer of strength 0
// and copied by the duplicate generator as a clone or as an instance (both plug-ins loaded through plugin_main); under
// a deformer that changes it, it is traced as its deformed mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "host_registry.h"
#include "host_renderer.h"
#include "host_scene.h"
#include "temp_folder.h"

namespace
{
const LONG kSide = 96;

const std::string kKeyLight =
  R"({"type": "light", "name": "key", "matrix": [[-600, 700, -900], [1, 0, 0], [0, 1, 0], [0, 0, 1]]})";

// A sphere of radius 100 at the origin with a gradient in u from red to blue (the texture tag's default projection
// is UVW), lit from the upper left (or by the given light) and seen from the front; objects stands in for the sphere.
std::string Scene(const std::string& objects, const std::string& light = kKeyLight)
{
  return R"({"format": "plughost-scene", "version": 1,
  "materials": [{"type": "material", "name": "u", "id": 1, "data": [{"id": 1003, "type": "link", "value": 2}],
    "shaders": [{"type": 5950, "id": 2, "name": "u", "data": [{"id": 1000, "type": "vector", "value": [0.9, 0.1, 0.1]},
                                                           {"id": 1001, "type": "vector", "value": [0.1, 0.2, 0.9]}]}]}],
  "objects": [)" +
         objects + ", " + light + R"(,
    {"type": "camera", "name": "cam", "matrix": [[0, 0, -400], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1000, "type": "real", "value": 0.6}]}]})";
}

const std::string kSphere = R"({"type": "sphere", "name": "ball", "data": [{"id": 1110, "type": "real", "value": 100}],
  "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}]})";

std::string WithChildren(const std::string& parent, const std::string& children)
{
  return parent.substr(0, parent.size() - 1) + R"(, "children": [)" + children + "]}";
}

std::string Duplicated(LONG mode)
{
  return WithChildren(R"({"type": 1017821, "name": "copies", "data": [{"id": 10000, "type": "long", "value": 1},
    {"id": 10001, "type": "long", "value": )" +
                        std::to_string(mode) + "}]}",
                      kSphere);
}

class MeshFormTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Fennick/Fennick.so",
                           std::string(PLUGHOST_PLUGIN_DIR) + "/smooth/smooth.so"});
  }
  void TearDown() override { loader.End(); }

  host::render::Frame Render(const std::string& objects, const std::string& light = kKeyLight, LONG side = kSide)
  {
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error loadError;
    EXPECT_TRUE(host::scene::Load(temp.Write("scene.json", Scene(objects, light)), doc, &loadError)) << loadError;
    host::render::Settings s;
    s.width = s.height = side;
    s.samples = 2;
    s.mode = host::render::Mode::RayTraced;
    host::render::DocumentView view;
    view.camera = "cam";
    host::render::Frame frame;
    std::string error;
    EXPECT_EQ(host::render::RenderDocument(s, view, doc, frame, nullptr, &error), 0) << error;
    BaseDocument::Free(doc);
    return frame;
  }

  TempFolder temp;
  host::plugins::Loader loader;
};

// The largest channel difference of each pixel, sorted.
std::vector<Real> Differences(const host::render::Frame& a, const host::render::Frame& b)
{
  std::vector<Real> d;
  for (size_t i = 0; i < a.pixels.size(); ++i)
  {
    const Vector e = a.pixels[i] - b.pixels[i];
    d.push_back(std::max({std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)}));
  }
  std::sort(d.begin(), d.end());
  return d;
}
} // namespace

// The mesh differs from the sphere by its 36 x 18 facets: along the silhouette a pixel may be in one and not the
// other, and the smoothed normals lean a little; everywhere else the pictures agree closely. Without the mesh's UVW
// tag the mesh is one colour (u = 0, red) and without its Phong tag it is shaded in rows of facets.
TEST_F(MeshFormTest, AMeshFormRendersAsTheExactForm)
{
  const host::render::Frame exact = Render(kSphere);
  ASSERT_EQ(exact.pixels.size(), (size_t)(kSide * kSide));
  struct Variant
  {
    const char* name;
    std::string objects;
  };
  const Variant variants[] = {
    {"under a smoothing deformer of strength 0",
     WithChildren(kSphere, R"({"type": 1021149, "name": "off", "data": [{"id": 1000, "type": "real", "value": 0}]})")},
    {"a duplicate generator's clone", Duplicated(0)},
    {"a duplicate generator's instance", Duplicated(1)},
  };
  for (const Variant& v : variants)
  {
    const std::vector<Real> d = Differences(exact, Render(v.objects));
    ASSERT_EQ(d.size(), exact.pixels.size()) << v.name;
    EXPECT_LT(d[d.size() * 97 / 100], 0.02) << v.name << ": 97% of the pixels within 0.02";
    EXPECT_LT(d[d.size() * 99 / 100], 0.05) << v.name << ": 99% within 0.05";
  }
}

// A deformer that changes the mesh: the render follows the deformed mesh, not the exact sphere. Smoothing shrinks
// the sphere's mesh, so pixels inside the exact sphere's outline show the background.
TEST_F(MeshFormTest, ADeformedSphereIsTracedAsItsDeformedMesh)
{
  const host::render::Frame exact = Render(kSphere);
  const host::render::Frame deformed = Render(WithChildren(kSphere, R"({"type": 1021149, "name": "on", "data": [
    {"id": 1000, "type": "real", "value": 100}, {"id": 2000, "type": "long", "value": 20}]})"));
  const Vector background = host::render::DefaultScene().background;
  LONG uncovered = 0;
  for (size_t i = 0; i < exact.pixels.size(); ++i)
    uncovered += !(exact.pixels[i] == background) && deformed.pixels[i] == background;
  EXPECT_GT(uncovered, 200);
}

namespace
{
// Per column, the first row from the top that lies at the ambient level: where the light no longer reaches.
std::vector<LONG> FirstUnlitRows(const host::render::Frame& frame, Real ambientLevel)
{
  std::vector<LONG> rows;
  for (LONG x = 0; x < frame.width; ++x)
  {
    LONG row = -1;
    for (LONG y = 0; y < frame.height && row < 0; ++y)
      if (std::fabs(frame.At(x, y).x - ambientLevel) < 1e-6)
        row = y;
    rows.push_back(row);
  }
  return rows;
}
} // namespace

// A grey sphere lit from above and behind: the terminator crosses its upper part. As a smooth mesh (under a deformer
// that leaves it as it is) its shadow rays pass the mesh's own facets, so its terminator follows the exact sphere's
// instead of stepping along the facets.
TEST_F(MeshFormTest, ASmoothMeshsTerminatorFollowsTheExactSpheres)
{
  const std::string grey =
    R"({"type": "sphere", "name": "ball", "data": [{"id": 1110, "type": "real", "value": 100}]})";
  const std::string above =
    R"({"type": "light", "name": "key", "matrix": [[300, 1500, 600], [1, 0, 0], [0, 1, 0], [0, 0, 1]]})";
  const LONG side = 200;
  const Real ambientLevel = 0.8 * 0.15;
  const host::render::Frame exactFrame = Render(grey, above, side);
  const std::vector<LONG> exact = FirstUnlitRows(exactFrame, ambientLevel);
  const std::vector<LONG> mesh = FirstUnlitRows(
    Render(
      WithChildren(grey, R"({"type": 1021149, "name": "off", "data": [{"id": 1000, "type": "real", "value": 0}]})"),
      above, side),
    ambientLevel);
  // Columns within the outline by more than a facet's width: at the outline the mesh's facets stand out of the sphere.
  const Vector background = host::render::DefaultScene().background;
  LONG first = side, last = -1;
  for (LONG x = 0; x < side; ++x)
    if (!(exactFrame.At(x, side / 2) == background))
    {
      first = std::min(first, x);
      last = x;
    }
  const LONG facet = 8;
  LONG columns = 0, farthest = 0;
  for (LONG x = first + facet; x <= last - facet; ++x)
    if (exact[(size_t)x] >= 0 && mesh[(size_t)x] >= 0)
    {
      ++columns;
      farthest = std::max(farthest, std::abs(exact[(size_t)x] - mesh[(size_t)x]));
    }
  EXPECT_GT(columns, 100);
  EXPECT_LE(farthest, 2);
}
