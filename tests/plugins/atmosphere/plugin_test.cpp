// The real atmosphere library loaded through c4d_main, rendering a planet through a document: rays that miss the
// shell keep the background, the limb is blue and the atmosphere reddens the light that reaches the ground; a
// light list picks the lights that scatter.
#include <gtest/gtest.h>

#include "c4d.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "host_scene.h"
#include "temp_folder.h"

namespace
{
const std::string kLibrary = std::string(PLUGHOST_PLUGIN_DIR) + "/atmosphere/atmosphere.so";

// A planet of radius 100 under a shell of 110 wearing the atmosphere (km per unit 6.36, so the shell of 40 km is
// 6.3 units), a sun from the right, a camera seeing the whole planet. The atmosphere's light list is `lights`.
std::string PlanetScene(const std::string& lights)
{
  return R"({"format": "plughost-scene", "version": 1,
  "materials": [
    {"type": 1024852, "name": "air", "id": 1, "data": [
      {"id": 1001, "type": "real", "value": 636}, {"id": 1008, "type": "long", "value": 16}, )" +
         lights + R"(]},
    {"type": "material", "name": "ground", "id": 2, "data": [{"id": 1001, "type": "vector", "value": [0.6, 0.6, 0.6]}]}],
  "objects": [
    {"type": "sphere", "name": "planet", "data": [{"id": 1110, "type": "real", "value": 100}],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 2}]}]},
    {"type": "sphere", "name": "shell", "data": [{"id": 1110, "type": "real", "value": 110}],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}]},
    {"type": "light", "name": "sun", "id": 7, "matrix": [[0, 0, 0], [0, 0, 1], [0, 1, 0], [-1, 0, 0]],
     "data": [{"id": 1000, "type": "long", "value": 1}]},
    {"type": "light", "name": "moon", "id": 8, "matrix": [[0, 0, 0], [0, 0, -1], [0, 1, 0], [1, 0, 0]],
     "data": [{"id": 1000, "type": "long", "value": 1}, {"id": 1002, "type": "real", "value": 0.5}]},
    {"type": "camera", "name": "cam", "matrix": [[0, 0, -400], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}]})";
}

std::string ListOf(int id)
{
  return R"({"id": 1010, "type": "custom", "value": {"type": 1009290, "entries": [{"id": 1, "type": "container",
      "value": {"id": 0, "entries": [{"id": 1, "type": "link", "value": )" +
         std::to_string(id) + R"(}, {"id": 2, "type": "long", "value": 1}]}}]}})";
}

class AtmospherePlugin : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    loader.StartLibraries({kLibrary});
    ASSERT_TRUE(loader.Problems().empty()) << loader.Problems()[0];
  }
  void TearDown() override { loader.End(); }

  host::render::Frame Render(const std::string& scene)
  {
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    EXPECT_TRUE(host::scene::Load(temp.Write("planet.json", scene), doc, &error)) << error;
    host::render::Settings s;
    s.width = 64;
    s.height = 48;
    s.mode = host::render::Mode::RayTraced;
    host::render::Frame frame;
    std::string reason;
    host::render::DocumentView view;
    view.ambient = Vector(0.0);
    EXPECT_EQ(host::render::RenderDocument(s, view, doc, frame, nullptr, &reason), 0) << reason;
    BaseDocument::Free(doc);
    return frame;
  }

  TempFolder temp;
  host::plugins::Loader loader;
};
} // namespace

TEST_F(AtmospherePlugin, RegistersTheMaterialAndRendersAPlanet)
{
  const host::plugins::Registration* r = host::plugins::Find(1024852);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, host::plugins::Kind::Material);
  EXPECT_EQ(r->name, String("Materials/Planet Atmosphere"));
  EXPECT_EQ(r->library, "atmosphere");

  host::render::Frame frame = Render(PlanetScene(R"({"id": 1006, "type": "real", "value": 10})"));
  const Vector background = host::render::DefaultScene().background;
  // A corner ray misses the shell: the background, untouched.
  EXPECT_TRUE(frame.At(0, 0) == background);
  // The limb on the lit side: blue over the background, bluer than red.
  Vector limb;
  for (LONG x = 32; x < 64; ++x)
    for (LONG y = 20; y < 28; ++y)
    {
      Vector c = frame.At(x, y);
      if (c.z > limb.z && Len(c - background) > 1e-6)
        limb = c;
    }
  EXPECT_GT(limb.z, limb.x * 1.5) << limb.x << " " << limb.y << " " << limb.z;
  // The ground under the sun: lit through the atmosphere, so red passes better than blue.
  Vector ground = frame.At(44, 24);
  EXPECT_GT(ground.x, 0.05);
}

TEST_F(AtmospherePlugin, TheLightListPicksTheLightsThatScatter)
{
  // The moon lights the left side only; with the sun alone in the list the left limb stays dark.
  host::render::Frame all = Render(PlanetScene(R"({"id": 1006, "type": "real", "value": 10})"));
  host::render::Frame sunOnly = Render(PlanetScene(ListOf(7)));
  host::render::Frame moonOnly = Render(PlanetScene(ListOf(8)));
  auto leftLimb = [](const host::render::Frame& f) {
    Real sum = 0.0;
    for (LONG x = 0; x < 20; ++x)
      sum += f.At(x, 24).z;
    return sum;
  };
  EXPECT_GT(leftLimb(all), leftLimb(sunOnly) + 1e-3);
  EXPECT_NEAR(leftLimb(moonOnly), leftLimb(all), 1e-9);
}
