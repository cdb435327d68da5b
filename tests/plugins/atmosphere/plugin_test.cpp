// The real atmosphere library loaded through plugin_main, rendering a planet through a document: rays that miss the
// shell keep the background, the limb is blue and the atmosphere reddens the light that reaches the ground; a
// light list picks the lights that scatter; single pixels near the terminator against a brute-force march of
// single scattering that owns every step (the view ray's in-scattering, the sunlight reaching each point through
// the air or stopped by the planet, the ground lit through the air and seen through it).
#include <gtest/gtest.h>

#include <cmath>

#include "api.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_registry.h"

namespace
{
const std::string kLibrary = std::string(PLUGHOST_PLUGIN_DIR) + "/atmosphere/atmosphere.so";

// A planet of radius 100 under a shell of 110 wearing the atmosphere (km per unit 6.36, so the shell of 40 km is
// 6.3 units), a sun from the right, a camera seeing the whole planet. The atmosphere's light list is `lights`;
// `shellMatrix`, when given, is the shell's "matrix" entry with its comma.
std::string PlanetScene(const std::string& lights, const std::string& shellMatrix = "")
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
    {"type": "sphere", "name": "shell", )" +
         shellMatrix + R"("data": [{"id": 1110, "type": "real", "value": 110}],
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

// The reference scene: a planet of 100 units (2000 km) in a shell of 104 units wearing the atmosphere with its
// Init values otherwise, a grey ground, a unit sun shining along -X.
const Real kPlanetUnits = 100.0;
const Real kPlanetKm = 2000.0;
const Real kKmPerUnit = kPlanetKm / kPlanetUnits;
const Real kShellUnits = 104.0;
const Real kIntensity = 10.0;
const Real kGroundAlbedo = 0.6;
const LONG kSteps = 256;
const Vector kToSun(1.0, 0.0, 0.0);

// One density component as the material's Init values make it: scale height, coefficients per km, its shell's
// height (5 scale heights), Rayleigh or Cornette-Shanks phase.
struct Component
{
  Real scaleHeight;
  Vector scattering;
  Vector absorption;
  bool rayleigh;
};
const Component kComponents[] = {{8.0, Vector(5.8e-3, 13.5e-3, 33.1e-3), Vector(0.0), true},
                                 {1.2, Vector(20e-3), Vector(2e-3), false}};

Real AltitudeKm(const Vector& p)
{
  return (Len(p) - kPlanetUnits) * kKmPerUnit;
}

Real Density(const Component& c, const Vector& p)
{
  return std::exp(-std::max(AltitudeKm(p), 0.0) / c.scaleHeight);
}

// Phases per steradian from their textbook forms; cosAngle is 1 for light going on towards the viewer.
Real Phase(const Component& c, Real cosAngle)
{
  const Real pi = 3.14159265358979323846;
  if (c.rayleigh)
    return 3.0 / (16.0 * pi) * (1.0 + cosAngle * cosAngle);
  const Real g = 0.76;
  return 3.0 / (8.0 * pi) * (1.0 - g * g) * (1.0 + cosAngle * cosAngle) /
         ((2.0 + g * g) * std::pow(1.0 + g * g - 2.0 * g * cosAngle, 1.5));
}

// Extinction per km at p: a component attenuates only inside its own shell.
Vector Extinction(const Vector& p)
{
  Vector e;
  for (const Component& c : kComponents)
    if (AltitudeKm(p) <= 5.0 * c.scaleHeight)
      e += (c.scattering + c.absorption) * Density(c, p);
  return e;
}

Vector Exp(const Vector& depth)
{
  return Vector(std::exp(-depth.x), std::exp(-depth.y), std::exp(-depth.z));
}

// Distance along the unit direction v from p to the sphere of radius r around the origin: the far crossing when
// far, else the near one in front; -1 when the line misses it or it lies behind.
Real SphereCrossing(const Vector& p, const Vector& v, Real r, bool far)
{
  Real b = p * v, disc = b * b - p * p + r * r;
  if (disc < 0.0)
    return -1.0;
  Real q = std::sqrt(disc);
  Real t = far ? q - b : -q - b;
  return t > 0.0 ? t : -1.0;
}

// The sunlight reaching p: none when the planet stands in the way, else attenuated by a fine march out of the air.
Vector Sunlight(const Vector& p)
{
  if (SphereCrossing(p, kToSun, kPlanetUnits, false) > 0.0)
    return Vector(0.0);
  const Real out = SphereCrossing(p, kToSun, kShellUnits, true);
  const int steps = 2000;
  Vector depth;
  for (int i = 0; i < steps; ++i)
    depth += Extinction(p + kToSun * (out * (i + 0.5) / steps));
  return Exp(depth * (out / steps * kKmPerUnit));
}

// The pixel of a ray from o along v that ends on the planet: light scattered towards the viewer along the air
// it crosses, plus the ground lit by the attenuated sun and seen through the air.
Vector ReferencePixel(const Vector& o, const Vector& v)
{
  const Real enter = SphereCrossing(o, v, kShellUnits, false);
  const Real ground = SphereCrossing(o, v, kPlanetUnits, false);
  const Real shellTop = kPlanetUnits + 5.0 * kComponents[0].scaleHeight / kKmPerUnit;
  const int steps = 4000;
  const Real h = (ground - enter) / steps;
  Vector depth, light;
  for (int i = 0; i < steps; ++i)
  {
    Vector p = o + v * (enter + (i + 0.5) * h);
    Vector half = Extinction(p) * (0.5 * h * kKmPerUnit);
    depth += half;
    if (Len(p) <= shellTop)
    {
      Vector scattered;
      for (const Component& c : kComponents)
        scattered += c.scattering * (Density(c, p) * Phase(c, kToSun * v));
      light += (scattered ^ Sunlight(p) ^ Exp(depth)) * (h * kKmPerUnit * kIntensity);
    }
    depth += half;
  }
  Vector hit = o + v * ground;
  Real lambert = std::max(!hit * kToSun, 0.0);
  return light + (Sunlight(hit) ^ Exp(depth)) * (kGroundAlbedo * lambert);
}

std::string Real3(Real x, Real y, Real z)
{
  return "[" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "]";
}

// The scene with a camera at eye looking along +Z.
std::string ReferenceScene(const Vector& eye)
{
  return R"({"format": "plughost-scene", "version": 1,
  "materials": [
    {"type": 1024852, "name": "air", "id": 1, "data": [
      {"id": 1000, "type": "real", "value": )" +
         std::to_string(kPlanetUnits) + R"(}, {"id": 1001, "type": "real", "value": )" + std::to_string(kPlanetKm) +
         R"(},
      {"id": 1006, "type": "real", "value": )" +
         std::to_string(kIntensity) + R"(}, {"id": 1008, "type": "long", "value": )" + std::to_string(kSteps) + R"(}]},
    {"type": "material", "name": "ground", "id": 2, "data": [{"id": 1001, "type": "vector", "value": )" +
         Real3(kGroundAlbedo, kGroundAlbedo, kGroundAlbedo) + R"(}]}],
  "objects": [
    {"type": "sphere", "name": "planet", "data": [{"id": 1110, "type": "real", "value": )" +
         std::to_string(kPlanetUnits) + R"(}],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 2}]}]},
    {"type": "sphere", "name": "shell", "data": [{"id": 1110, "type": "real", "value": )" +
         std::to_string(kShellUnits) + R"(}],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}]},
    {"type": "light", "name": "sun", "matrix": [[0, 0, 0], [0, 0, 1], [0, 1, 0], [-1, 0, 0]],
     "data": [{"id": 1000, "type": "long", "value": 1}]},
    {"type": "camera", "name": "cam", "matrix": [)" +
         Real3(eye.x, eye.y, eye.z) + R"(, [1, 0, 0], [0, 1, 0], [0, 0, 1]]}]})";
}

// Two small planets' airs wearing the atmosphere (planet radius 10 units, 200 km): A's around a planet body at the
// origin, B's alone at (60, 0, 6), between A and the sun, so shadow rays from A's air cross B's. B wears the same
// material as A when shared, else a copy of it.
std::string TwoAirsScene(bool shared)
{
  const std::string air = R"({"id": 1000, "type": "real", "value": 10}, {"id": 1001, "type": "real", "value": 200},
      {"id": 1008, "type": "long", "value": 32})";
  return R"({"format": "plughost-scene", "version": 1,
  "materials": [
    {"type": 1024852, "name": "air", "id": 1, "data": [)" +
         air + R"(]},
    {"type": 1024852, "name": "same air", "id": 3, "data": [)" +
         air + R"(]},
    {"type": "material", "name": "ground", "id": 2, "data": [{"id": 1001, "type": "vector", "value": [0.6, 0.6, 0.6]}]}],
  "objects": [
    {"type": "sphere", "name": "planet", "data": [{"id": 1110, "type": "real", "value": 10}],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 2}]}]},
    {"type": "sphere", "name": "A", "data": [{"id": 1110, "type": "real", "value": 12.5}],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}]},
    {"type": "sphere", "name": "B", "matrix": [[60, 0, 6], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1110, "type": "real", "value": 12.5}],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": )" +
         std::string(shared ? "1" : "3") + R"(}]}]},
    {"type": "light", "name": "sun", "matrix": [[0, 0, 0], [0, 0, 1], [0, 1, 0], [-1, 0, 0]],
     "data": [{"id": 1000, "type": "long", "value": 1}]},
    {"type": "camera", "name": "cam", "matrix": [[0, 0, -60], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}]})";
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

  host::render::Frame Render(const std::string& scene, LONG width = 64, LONG height = 48)
  {
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    EXPECT_TRUE(host::scene::Load(temp.Write("planet.json", scene), doc, &error)) << error;
    host::render::Settings s;
    s.width = width;
    s.height = height;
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

TEST_F(AtmospherePlugin, ThePlanetCentreFollowsTheAirObjectsMatrix)
{
  // The shell turned a quarter about y and moved by (2, 1, -2) (still holding the whole air, whose top lies 6.3
  // units above the ground), with a centre parameter that its matrix takes back to the planet's centre.
  const std::string intensity = R"({"id": 1006, "type": "real", "value": 10})";
  host::render::Frame plain = Render(PlanetScene(intensity));
  host::render::Frame moved =
    Render(PlanetScene(intensity + R"(, {"id": 1004, "type": "vector", "value": [-2, -1, -2]})",
                       R"("matrix": [[2, 1, -2], [0, 0, -1], [0, 1, 0], [1, 0, 0]], )"));
  ASSERT_EQ(plain.pixels.size(), moved.pixels.size());
  Real worst = 0.0, brightest = 0.0;
  for (size_t i = 0; i < plain.pixels.size(); ++i)
  {
    worst = std::max(worst, Len(plain.pixels[i] - moved.pixels[i]));
    brightest = std::max(brightest, Len(plain.pixels[i]));
  }
  EXPECT_GT(brightest, 0.01);
  EXPECT_LT(worst, 1e-9 * brightest);
}

TEST_F(AtmospherePlugin, PixelsAcrossTheTerminatorMatchAMarchedReference)
{
  // Ground points by the sun's elevation there, seen from far off along +Z: day side, low sun, the sun on the
  // horizon, and twilight where only the air above the planet's shadow is lit.
  const Real degrees[] = {30.0, 8.0, 2.0, -2.0, -6.0};
  for (Real e : degrees)
  {
    const Real a = e * 3.14159265358979323846 / 180.0;
    const Vector ground(kPlanetUnits * std::sin(a), 0.0, -kPlanetUnits * std::cos(a));
    const Vector eye = ground - Vector(0.0, 0.0, 300.0);
    Vector got = Render(ReferenceScene(eye), 1, 1).At(0, 0), want = ReferencePixel(eye, Vector(0.0, 0.0, 1.0));
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], want[k], 0.01 * want[k])
        << "elevation " << e << " channel " << k << ": got " << got.x << " " << got.y << " " << got.z << ", want "
        << want.x << " " << want.y << " " << want.z;
  }
}

TEST_F(AtmospherePlugin, AShadowRayThroughAnotherObjectWearingTheMaterialLeavesTheIntegrationAlone)
{
  // A shadow ray of A's in-scattering crosses B: with one material for both, B's transparency is worked out on
  // the same render thread's integrator in the middle of A's integration. A's light must be what it is when B
  // wears a copy of the material.
  host::render::Frame shared = Render(TwoAirsScene(true), 48, 32);
  host::render::Frame copied = Render(TwoAirsScene(false), 48, 32);
  ASSERT_EQ(shared.pixels.size(), copied.pixels.size());
  Real worst = 0.0, brightest = 0.0;
  for (size_t i = 0; i < shared.pixels.size(); ++i)
  {
    worst = std::max(worst, Len(shared.pixels[i] - copied.pixels[i]));
    brightest = std::max(brightest, Len(copied.pixels[i]));
  }
  EXPECT_GT(brightest, 0.01) << "the scene shows light";
  EXPECT_LT(worst, 1e-12);
}
