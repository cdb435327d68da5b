// Plug-in materials, volumes, lights and post effects in document renders, through the test plug-in: a segment
// inside a volume adds its light over what lies behind, shadow rays pass see-through surfaces by their
// transparency, light objects light the scene, and post effects change the final linear pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api.h"
#include "host_loader.h"
#include "host_renderjobs.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "test_plugin_scene.h"
#include "testshaders.h"
#include "host_output.h"

using host::output::Capture;
using host::output::Channel;

namespace
{
const Vector kBackground = host::render::DefaultScene().background;

std::string Vec(const Vector& v)
{
  return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

// A camera on the -Z axis (or at z) looking along +Z.
std::string Camera(Real z)
{
  return R"({"type": "camera", "name": "cam", "matrix": [[0, 0, )" + std::to_string(z) +
         R"(], [1, 0, 0], [0, 1, 0], [0, 0, 1]]})";
}

std::string Sphere(const Vector& at, Real radius, LONG materialId)
{
  return R"({"type": "sphere", "matrix": [)" + Vec(at) + R"(, [1, 0, 0], [0, 1, 0], [0, 0, 1]],
             "data": [{"id": 1110, "type": "real", "value": )" +
         std::to_string(radius) + R"(}],
             "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": )" +
         std::to_string(materialId) + "}]}]}";
}

std::string Scene(const std::string& materials, const std::string& objects)
{
  return R"({"format": "plughost-scene", "version": 1, "materials": [)" + materials + R"(], "objects": [)" + objects +
         "]}";
}

std::string Fog(LONG id, const Vector& emission, Real extinction, const Vector& filter)
{
  return R"({"type": 1999031, "name": "fog", "id": )" + std::to_string(id) +
         R"(, "data": [{"id": 1000, "type": "vector", "value": )" + Vec(emission) +
         R"(}, {"id": 1001, "type": "real", "value": )" + std::to_string(extinction) +
         R"(}, {"id": 1002, "type": "vector", "value": )" + Vec(filter) + "}]}";
}

class VolumeRenderTest : public TestPluginScene
{
protected:
  // The one camera ray of a 1 x 1 picture runs exactly along the camera's Z axis.
  Vector CentreRay(const host::render::DocumentView& view = host::render::DocumentView())
  {
    host::render::Settings s;
    s.width = s.height = 1;
    s.mode = host::render::Mode::RayTraced;
    host::render::Frame frame;
    std::string error;
    EXPECT_EQ(host::render::RenderDocument(s, view, doc, frame, nullptr, &error), 0) << error;
    return frame.pixels.empty() ? Vector(-1.0) : frame.pixels[0];
  }
};

void ExpectNear(const Vector& got, const Vector& want, Real tolerance, const std::string& what)
{
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(got[k], want[k], tolerance) << what << ", component " << k;
}
} // namespace

TEST_F(VolumeRenderTest, ASegmentInsideAVolumeAddsItsLightOverWhatLiesBehind)
{
  // A fog sphere of radius 100 at the origin: emission e and extinction s per unit length over the chord L give
  // e L + exp(-s L) x background, once per segment.
  const Vector e(0.001, 0.002, 0.003);
  const Real s = 0.01;
  struct Case
  {
    const char* name;
    Real cameraZ;
    Real chord;
  } cases[] = {{"through the whole sphere", -500.0, 200.0},
               {"from the centre outwards", 0.0, 100.0},
               {"the sphere behind the camera", 300.0, 0.0}};
  for (const Case& c : cases)
  {
    BaseDocument::Free(doc);
    doc = BaseDocument::Alloc();
    Load(Scene(Fog(1, e, s, Vector(1.0)), Sphere(Vector(), 100.0, 1) + "," + Camera(c.cameraZ)));
    Vector want = e * c.chord + kBackground * std::exp(-s * c.chord);
    // Within the step that takes a ray off a surface it passes.
    ExpectNear(CentreRay(), want, 1e-6, c.name);
  }
}

TEST_F(VolumeRenderTest, AnOpaqueSurfaceInsideAVolumeEndsTheSegment)
{
  // A grey standard sphere of radius 20 inside the fog: the segment runs from the fog's edge to it (80 units).
  const Vector e(0.002);
  const Real s = 0.005;
  Load(Scene(Fog(1, e, s, Vector(1.0)) + R"(, {"type": "material", "name": "black", "id": 2,
             "data": [{"id": 1001, "type": "vector", "value": [0, 0, 0]}]})",
             Sphere(Vector(), 100.0, 1) + "," + Sphere(Vector(), 20.0, 2) + "," + Camera(-500.0)));
  ExpectNear(CentreRay(), e * 80.0, 1e-6, "black core");
}

TEST_F(VolumeRenderTest, ShadowRaysPassSeeThroughSurfacesByTheirTransparency)
{
  // The probe at the origin (radius 50) is seen at (0, 0, -50) with its normal towards the camera; the distant
  // light comes from (-1, 0, -1), 45 degrees off the normal; a blocker of radius 30 sits on the shadow ray at
  // (-150, 0, -200), off the camera ray. Light colour (1, 0.5, 0.25) at brightness 2.
  const Vector light = Vector(1.0, 0.5, 0.25) * 2.0;
  const Real lambert = std::sqrt(0.5);
  const std::string distant = R"({"type": "light", "name": "sun",
      "matrix": [[0, 0, 0], [0.7071067811865476, 0, -0.7071067811865476], [0, 1, 0], [0.7071067811865476, 0, 0.7071067811865476]],
      "data": [{"id": 1000, "type": "long", "value": 1}, {"id": 1001, "type": "vector", "value": [1, 0.5, 0.25]},
               {"id": 1002, "type": "real", "value": 2}]})";
  const std::string point =
    R"({"type": "light", "name": "lamp", "matrix": [[0, 0, -300], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
      "data": [{"id": 1001, "type": "vector", "value": [1, 0.5, 0.25]}, {"id": 1002, "type": "real", "value": 2}]})";
  auto probe = [](LONG flags) {
    return R"({"type": 1999032, "name": "probe", "id": 1, "data": [{"id": 1003, "type": "long", "value": )" +
           std::to_string(flags) + "}]}";
  };
  const LONG both = ILLUMINATE_SHADOW_ON | ILLUMINATE_SHADOW_SEETHROUGH;
  const std::string filter = Fog(2, Vector(), 0.0, Vector(0.5, 0.8, 1.0));
  const std::string opaque = R"({"type": "material", "name": "stone", "id": 2})";
  const std::string blocker = Sphere(Vector(-150.0, 0.0, -200.0), 30.0, 2);
  struct Case
  {
    const char* name;
    LONG flags;
    std::string blockerMaterial;
    std::string lightObject;
    Vector want;
  } cases[] = {
    {"nothing in between", both, opaque, distant, light * lambert},
    {"two see-through surfaces", both, filter, distant, (light ^ Vector(0.25, 0.64, 1.0)) * lambert},
    {"see-through surfaces not asked", ILLUMINATE_SHADOW_ON, filter, distant, Vector()},
    {"no shadow ray", 0, opaque, distant, light * lambert},
    {"an opaque surface", both, opaque, distant, Vector()},
    {"a point light in front", both, opaque, point, light},
  };
  for (const Case& c : cases)
  {
    BaseDocument::Free(doc);
    doc = BaseDocument::Alloc();
    bool withBlocker = std::string(c.name) != "nothing in between";
    Load(Scene(probe(c.flags) + "," + c.blockerMaterial, Sphere(Vector(), 50.0, 1) +
                                                           (withBlocker ? "," + blocker : "") + "," + c.lightObject +
                                                           "," + Camera(-500.0)));
    ExpectNear(CentreRay(), c.want, 1e-9, c.name);
  }
}

TEST_F(VolumeRenderTest, LightObjectsLightStandardSurfacesThroughSeeThroughOnes)
{
  // A white standard sphere lit head-on by a distant light behind a filter (0.5 per surface, two surfaces): the
  // centre shows ambient + 0.25 x light; without light objects the default light shines.
  Load(Scene(
    R"({"type": "material", "name": "white", "id": 1, "data": [{"id": 1001, "type": "vector", "value": [1, 1, 1]}]},)" +
      Fog(2, Vector(), 0.0, Vector(0.5)),
    Sphere(Vector(), 50.0, 1) + "," + Sphere(Vector(0.0, 0.0, -200.0), 20.0, 2) + "," +
      R"({"type": "light", "data": [{"id": 1000, "type": "long", "value": 1}]},)" + Camera(-500.0)));
  host::render::DocumentView view;
  view.ambient = Vector(0.1);
  ExpectNear(CentreRay(view), Vector(0.1 + 0.25), 1e-9, "through the filter");
}

TEST_F(VolumeRenderTest, PostEffectsChangeTheFinalPixelsAndAFailedOpeningStopsTheRender)
{
  Load(Scene(R"({"type": "material", "name": "white", "id": 1})", Sphere(Vector(), 50.0, 1) + "," + Camera(-500.0)));
  host::render::Settings s;
  s.width = 8;
  s.height = 6;
  s.mode = host::render::Mode::RayTraced;
  host::render::Frame plain, gained;
  std::string error;
  ASSERT_EQ(host::render::RenderDocument(s, host::render::DocumentView(), doc, plain, nullptr, &error), 0) << error;

  BaseVideoPost* gain = BaseVideoPost::Alloc(TESTPOSTEFFECT_GAIN);
  BaseVideoPost* failing = BaseVideoPost::Alloc(TESTPOSTEFFECT_GAIN);
  ASSERT_TRUE(gain && failing);
  gain->SetName(String("gain"));
  gain->GetDataInstance()->SetReal(TESTPOSTEFFECT_FACTOR, 2.5);
  failing->SetName(String("failing"));
  failing->GetDataInstance()->SetLong(TESTPOSTEFFECT_FAIL, -7);
  host::render::DocumentView view;
  view.effects = {gain};
  ASSERT_EQ(host::render::RenderDocument(s, view, doc, gained, nullptr, &error), 0) << error;
  for (size_t i = 0; i < plain.pixels.size(); ++i)
    for (int k = 0; k < 3; ++k)
      ASSERT_FLOAT_EQ((float)gained.pixels[i][k], (float)plain.pixels[i][k] * 2.5f) << "pixel " << i;

  {
    Capture debug(Channel::Debug);
    view.effects = {gain, failing};
    host::render::Frame stopped;
    EXPECT_EQ(host::render::RenderDocument(s, view, doc, stopped, nullptr, &error), -7);
    EXPECT_NE(error.find("post effect"), std::string::npos) << error;
    // Both opened in order, both closed in reverse; no pixel went through the gain.
    EXPECT_NE(
      debug.Text().find("open gain\ntestplugin: open failing\ntestplugin: close failing\ntestplugin: close gain"),
      std::string::npos)
      << debug.Text();
    for (size_t i = 0; i < plain.pixels.size(); ++i)
      ASSERT_TRUE(stopped.pixels[i] == plain.pixels[i]) << "pixel " << i;
  }
  BaseVideoPost::Free(gain);
  BaseVideoPost::Free(failing);
}

TEST_F(VolumeRenderTest, RenderJobsReadTheirPostEffects)
{
  Load(Scene(R"({"type": "material", "name": "white", "id": 1})", Sphere(Vector(), 50.0, 1)));
  auto jobs = [&](const std::string& effects, host::render::RenderJobs& out, host::Error& error) {
    std::string text = R"({"format": "plughost-scene", "version": 1, "objects": [],
      "render": [{"output": "a.png", "mode": "raytrace", "effects": )" +
                       effects + "}]}";
    return host::scene::LoadRenderJobs(temp.Write("jobs.json", text), out, &error, doc);
  };
  host::render::RenderJobs out;
  host::Error error;
  ASSERT_TRUE(
    jobs(R"([{"type": 1999033, "name": "g", "data": [{"id": 1000, "type": "real", "value": 3}]}])", out, error))
    << error.Text();
  ASSERT_EQ(out.jobs.size(), 1u);
  ASSERT_EQ(out.jobs[0].view.effects.size(), 1u);
  EXPECT_EQ(out.jobs[0].view.effects[0]->GetType(), TESTPOSTEFFECT_GAIN);
  EXPECT_EQ(out.jobs[0].view.effects[0]->GetDataInstance()->GetReal(TESTPOSTEFFECT_FACTOR), 3.0);

  EXPECT_FALSE(jobs(R"([{"type": 1999021}])", out, error)) << "a shader is no post effect";
  EXPECT_EQ(error.place, "/render/0/effects/0/type");
  EXPECT_FALSE(jobs(R"({"type": 1999033})", out, error));
  EXPECT_TRUE(out.jobs.empty());
}
