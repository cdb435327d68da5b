// Rendering documents with the test plug-in's shaders: shader chains render the same at any thread count, the
// materials' shaders start and stop in a defined order, a failing sub-shader's code reaches the render job's error,
// and samples carry the object's textures in tag order with the tag's projection and tiling; an object without a
// texture tag wears its nearest ancestor's.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "host_renderjobs.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "render_scene_text.h"
#include "test_plugin_scene.h"
#include "testshaders.h"
#include "host_output.h"
#include "host_registry.h"

using host::output::Capture;
using host::output::Channel;

namespace
{
// A material whose stripe shader links a checker, another with a constant red, on a sphere and a plane, and a
// camera looking at them.
const char* kChainScene = R"({"format": "plughost-scene", "version": 1,
  "materials": [
    {"type": "material", "name": "chain", "id": 1, "data": [{"id": 1003, "type": "link", "value": 2}],
     "shaders": [{"type": 1999024, "id": 2, "name": "stripe",
                  "data": [{"id": 1000, "type": "vector", "value": [1, 0.9, 0.2]}, {"id": 1002, "type": "real", "value": 6},
                           {"id": 1003, "type": "link", "value": 3}],
                  "shaders": [{"type": 1999023, "id": 3, "name": "checker",
                               "data": [{"id": 1000, "type": "vector", "value": [0.1, 0.3, 1]},
                                        {"id": 1001, "type": "vector", "value": [0, 0, 0]},
                                        {"id": 1002, "type": "real", "value": 12}]}]}]},
    {"type": "material", "name": "red", "id": 4, "data": [{"id": 1003, "type": "link", "value": 5}],
     "shaders": [{"type": 1999021, "id": 5, "name": "constant", "data": [{"id": 1000, "type": "vector", "value": [1, 0, 0]}]}]}],
  "objects": [
    {"type": "sphere", "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}]},
    {"type": "plane", "matrix": [[0, -100, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1230, "type": "real", "value": 800}, {"id": 1231, "type": "real", "value": 800}],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 4}]}]},
    {"type": "camera", "name": "cam", "matrix": [[0, 100, -400], [1, 0, 0], [0, 0.9701425, 0.2425356], [0, -0.2425356, 0.9701425]]}]})";

class DocumentRenderTest : public TestPluginScene
{
protected:
  host::render::Settings Small(host::render::Mode mode, LONG threads)
  {
    host::render::Settings s;
    s.width = 48;
    s.height = 36;
    s.samples = 2;
    s.mode = mode;
    s.threads = threads;
    return s;
  }
};

std::vector<std::string> Lines(const std::string& text, const std::string& containing)
{
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size())
  {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.find(containing) != std::string::npos)
      lines.push_back(line);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}
} // namespace

TEST_F(DocumentRenderTest, AShaderChainRendersBitIdenticallyAtAnyThreadCount)
{
  Load(kChainScene);
  for (host::render::Mode mode : {host::render::Mode::RayTraced, host::render::Mode::UvPlane})
  {
    host::render::DocumentView view;
    view.material = mode == host::render::Mode::UvPlane ? "chain" : "";
    host::render::Frame reference;
    std::string error;
    ASSERT_EQ(host::render::RenderDocument(Small(mode, 1), view, doc, reference, nullptr, &error), 0) << error;
    // Both levels of the chain show: the stripe's yellow, the checker's blue and black between.
    int yellow = 0, blue = 0, red = 0;
    for (const Vector& c : reference.pixels)
    {
      yellow += c.x > 0.3 && c.y > 0.25 && c.z < c.y * 0.5;
      blue += c.z > 2.0 * c.x && c.z > 0.1;
      red += c.x > 0.2 && c.y < 0.05 && c.z < 0.05;
    }
    EXPECT_GT(yellow, 50);
    EXPECT_GT(blue, 50);
    if (mode == host::render::Mode::RayTraced)
    {
      EXPECT_GT(red, 50) << "the plane wears the red material";
    }
    for (LONG threads : {4, 16})
    {
      host::render::Frame frame;
      ASSERT_EQ(host::render::RenderDocument(Small(mode, threads), view, doc, frame, nullptr, &error), 0) << error;
      ASSERT_EQ(frame.pixels.size(), reference.pixels.size());
      for (size_t i = 0; i < frame.pixels.size(); ++i)
        ASSERT_TRUE(frame.pixels[i] == reference.pixels[i]) << "pixel " << i << " at " << threads << " threads";
    }
  }
}

TEST_F(DocumentRenderTest, MaterialsStartInDocumentOrderAndStopInReverse)
{
  Load(kChainScene);
  Capture debug(Channel::Debug);
  host::render::Settings s = Small(host::render::Mode::RayTraced, 3);
  s.frame = 15.0;
  s.fps = 30.0;
  host::render::Frame frame;
  std::string error;
  ASSERT_EQ(host::render::RenderDocument(s, host::render::DocumentView(), doc, frame, nullptr, &error), 0) << error;
  EXPECT_EQ(Lines(debug.Text(), "render "),
            (std::vector<std::string>{"testplugin: initrender stripe", "testplugin: initrender checker",
                                      "testplugin: initrender constant", "testplugin: freerender constant",
                                      "testplugin: freerender stripe", "testplugin: freerender checker"}));
  // The stripe saw the render's time.
  BaseShader* stripe = doc->GetFirstMaterial()->GetFirstShader();
  EXPECT_EQ(stripe->GetDataInstance()->GetReal(TESTSHADER_RECORDED_TIME), 0.5);
}

TEST_F(DocumentRenderTest, AMaterialNothingWearsIsNotStarted)
{
  Load(kChainScene);
  BaseObject* plane = doc->GetFirstObject()->GetNext();
  BaseObject::Free(plane);
  Capture debug(Channel::Debug);
  host::render::Frame frame;
  std::string error;
  ASSERT_EQ(host::render::RenderDocument(Small(host::render::Mode::RayTraced, 2), host::render::DocumentView(), doc,
                                         frame, nullptr, &error),
            0)
    << error;
  EXPECT_EQ(Lines(debug.Text(), "constant").size(), 0u);
  EXPECT_EQ(Lines(debug.Text(), "initrender stripe").size(), 1u);
}

TEST_F(DocumentRenderTest, AFailingSubShadersCodeReachesTheRenderJobsError)
{
  std::string scene = kChainScene;
  // The checker under the stripe becomes a shader that fails with -102.
  scene.replace(scene.find("\"type\": 1999023, \"id\": 3"), 24, "\"type\": 1999026, \"id\": 3");
  const std::string count = "{\"id\": 1002, \"type\": \"real\", \"value\": 12}";
  scene.replace(scene.find(count), count.size(), count + ", {\"id\": 1004, \"type\": \"long\", \"value\": -102}");
  scene.insert(scene.size() - 1, ", \"render\": [{\"output\": \"a.png\", \"mode\": \"raytrace\", \"size\": [8, 8]}]");
  Load(scene);
  Capture debug(Channel::Debug);
  host::render::RenderJobs jobs;
  host::Error error;
  std::string path = temp.path + "/scene.json";
  ASSERT_TRUE(host::scene::LoadRenderJobs(path, jobs, &error, doc)) << error;
  EXPECT_FALSE(host::render::RunRenderJobs(path, jobs, doc, temp.path, nullptr, &error));
  EXPECT_EQ(error.place, "/render/0");
  EXPECT_NE(error.reason.find("\"chain\""), std::string::npos) << error;
  EXPECT_NE(error.reason.find("(-102)"), std::string::npos) << error;
  // Every shader that was asked to start is stopped again, the failing one too; the other material never started.
  EXPECT_EQ(Lines(debug.Text(), "render "),
            (std::vector<std::string>{"testplugin: initrender stripe", "testplugin: initrender checker",
                                      "testplugin: freerender stripe", "testplugin: freerender checker"}));
}

namespace
{
const LONG kProbeShader = 990401;

// Records what one sample carries.
struct ProbeRecord
{
  LONG texcnt = 0;
  BaseTag* tags[2] = {nullptr, nullptr};
  BaseTag* shading = nullptr;
  Vector p, uvw, surface;
};
std::mutex probeLock;
std::vector<ProbeRecord> probes;

class ProbeShader : public ShaderData
{
public:
  static NodeData* Alloc() { return gNew ProbeShader; }
  Vector Output(BaseShader*, ChannelData* cd) override
  {
    ProbeRecord r;
    r.texcnt = cd->vd->op->texcnt;
    for (LONG i = 0; i < 2 && i < r.texcnt; ++i)
      r.tags[i] = cd->vd->op->tex[i]->tag;
    r.shading = cd->vd->tex->tag;
    r.p = cd->p;
    r.uvw = cd->vd->uvw;
    r.surface = cd->vd->p;
    std::lock_guard<std::mutex> guard(probeLock);
    probes.push_back(r);
    return Vector(1.0);
  }
};

BaseMaterial* ProbeMaterial()
{
  BaseMaterial* mat = BaseMaterial::Alloc(Mmaterial);
  BaseShader* sh = BaseShader::Alloc(kProbeShader);
  mat->InsertShader(sh);
  mat->GetDataInstance()->SetLink(MATERIAL_COLOR_SHADER, sh);
  return mat;
}
} // namespace

TEST(DocumentTextures, SamplesCarryTheTexturesInTagOrderWithTheirProjectionAndTiling)
{
  host::plugins::Clear();
  ASSERT_TRUE(RegisterShaderPlugin(kProbeShader, String("Probe"), 0, ProbeShader::Alloc, String(), 0));
  struct Case
  {
    LONG projection;
    // (u, v) expected of a surface point p of a sphere of radius 100 at the origin, texture size 100.
    Vector (*expected)(const Vector& p);
  };
  auto spherical = [](const Vector& p) {
    Vector q = p / 100.0;
    Real phi = std::atan2(q.z, q.x);
    if (phi < 0.0)
      phi += pi2;
    return Vector(phi / pi2, std::acos(ClampValue(q.y / Len(q), -1.0, 1.0)) / pi, 0.0);
  };
  auto flat = [](const Vector& p) { return Vector(0.5 * (p.x / 100.0 + 1.0), 0.5 * (1.0 - p.y / 100.0), 0.0); };
  const Case cases[] = {{TEXTURETAG_PROJECTION_UVW, spherical}, // a sphere's own coordinates are spherical
                        {TEXTURETAG_PROJECTION_SPHERICAL, spherical},
                        {TEXTURETAG_PROJECTION_FLAT, flat}};
  for (const Case& c : cases)
  {
    BaseDocument* doc = BaseDocument::Alloc();
    BaseMaterial* first = ProbeMaterial();
    BaseMaterial* second = ProbeMaterial();
    doc->InsertMaterial(first);
    doc->InsertMaterial(second, first);
    BaseObject* sphere = BaseObject::Alloc(Osphere);
    doc->InsertObject(sphere, nullptr, nullptr);
    BaseTag* tag1 = sphere->MakeTag(Ttexture);
    BaseTag* tag2 = sphere->MakeTag(Ttexture, tag1);
    tag1->GetDataInstance()->SetLink(TEXTURETAG_MATERIAL, first);
    BaseContainer* bc = tag2->GetDataInstance();
    bc->SetLink(TEXTURETAG_MATERIAL, second);
    bc->SetLong(TEXTURETAG_PROJECTION, c.projection);
    bc->SetReal(TEXTURETAG_OFFSETX, 0.25);
    bc->SetReal(TEXTURETAG_OFFSETY, -0.5);
    bc->SetReal(TEXTURETAG_LENGTHX, 0.5);
    bc->SetReal(TEXTURETAG_LENGTHY, 2.0);
    BaseObject* camera = BaseObject::Alloc(Ocamera);
    camera->SetMl(Matrix(Vector(0.0, 0.0, -500.0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    doc->InsertObject(camera, nullptr, sphere);
    probes.clear();
    host::render::Settings s;
    s.width = s.height = 16;
    s.mode = host::render::Mode::RayTraced;
    host::render::Frame frame;
    std::string error;
    ASSERT_EQ(host::render::RenderDocument(s, host::render::DocumentView(), doc, frame, nullptr, &error), 0) << error;
    ASSERT_GT(probes.size(), 20u);
    for (const ProbeRecord& r : probes)
    {
      EXPECT_EQ(r.texcnt, 2);
      EXPECT_EQ(r.tags[0], tag1);
      EXPECT_EQ(r.tags[1], tag2);
      EXPECT_EQ(r.shading, tag2); // the last tag shades
      Vector uv = c.expected(r.surface);
      EXPECT_NEAR(r.uvw.x, uv.x, 1e-9) << c.projection;
      EXPECT_NEAR(r.uvw.y, uv.y, 1e-9) << c.projection;
      EXPECT_NEAR(r.p.x, (uv.x - 0.25) / 0.5, 1e-8);
      EXPECT_NEAR(r.p.y, (uv.y + 0.5) / 2.0, 1e-8);
    }
    BaseDocument::Free(doc);
  }
  host::plugins::Clear();
}

TEST_F(DocumentRenderTest, InitialChannelAndShaderMessagesReachTheShaderTree)
{
  Load(kChainScene);
  BaseShader* stripe = doc->GetFirstMaterial()->GetFirstShader();
  BaseShader* checker = stripe->GetFirstShader();
  BaseShader* constant = doc->GetFirstMaterial()->GetNext()->GetFirstShader();

  // A message to the stripe reaches the checker it owns.
  LONG before = checker->GetDirty(DIRTYFLAGS_DATA);
  stripe->Message(MSG_UPDATE);
  EXPECT_GT(checker->GetDirty(DIRTYFLAGS_DATA), before);
  // Not so for a linked shader that the stripe does not own.
  stripe->GetDataInstance()->SetLink(TESTSHADER_INPUT, constant);
  before = constant->GetDirty(DIRTYFLAGS_DATA);
  stripe->Message(MSG_UPDATE);
  EXPECT_EQ(constant->GetDirty(DIRTYFLAGS_DATA), before);

  // The offered shader fills an empty link and becomes the node's own; past an occupied link the offer goes on
  // down the tree, to the first shader with an empty link.
  InitialChannelData offer;
  offer.shader = BaseShader::Alloc(TESTSHADER_DISC);
  ASSERT_NE(offer.shader, nullptr);
  constant->Message(MSG_INITIALCHANNEL, &offer);
  EXPECT_TRUE(offer.used);
  EXPECT_EQ(constant->GetFirstShader(), offer.shader);
  EXPECT_EQ(constant->GetDataInstance()->GetLink(TESTSHADER_INPUT, doc, Xbase), offer.shader);
  InitialChannelData second;
  second.shader = BaseShader::Alloc(TESTSHADER_DISC);
  constant->Message(MSG_INITIALCHANNEL, &second);
  EXPECT_TRUE(second.used);
  EXPECT_EQ(constant->GetDataInstance()->GetLink(TESTSHADER_INPUT, doc, Xbase), offer.shader);
  EXPECT_EQ(offer.shader->GetFirstShader(), second.shader);
  // A message that nobody takes up leaves the shader to the caller.
  InitialChannelData third;
  third.shader = BaseShader::Alloc(TESTSHADER_DISC);
  checker->GetDataInstance()->SetLink(TESTSHADER_INPUT, constant);
  checker->Message(MSG_INITIALCHANNEL, &third);
  EXPECT_FALSE(third.used);
  EXPECT_EQ(third.shader->GetListHead(), nullptr);
  BaseShader::Free(third.shader);
}

namespace
{
// Red, green and blue materials; along X, seen by a parallel camera 800 units across 160 pixels: a sphere and a
// cube under a red null, a blue-tagged sphere under it too, a sphere under a green null under a red null, and an
// instance of a red null holding a sphere (the null itself stands out of sight).
const char* kGroupTextureScene = R"({"format": "plughost-scene", "version": 1,
  "materials": [
    {"type": "material", "name": "red", "id": 1, "data": [{"id": 1001, "type": "vector", "value": [0.9, 0.1, 0.1]}]},
    {"type": "material", "name": "green", "id": 2, "data": [{"id": 1001, "type": "vector", "value": [0.1, 0.9, 0.1]}]},
    {"type": "material", "name": "blue", "id": 3, "data": [{"id": 1001, "type": "vector", "value": [0.1, 0.1, 0.9]}]}],
  "objects": [
    {"type": "null", "name": "red group", "matrix": [[-300, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}],
     "children": [
       {"type": "sphere", "name": "plain", "data": [{"id": 1110, "type": "real", "value": 40}]},
       {"type": "cube", "name": "box", "matrix": [[150, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
        "data": [{"id": 1100, "type": "vector", "value": [80, 80, 80]}]},
       {"type": "sphere", "name": "own", "matrix": [[300, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
        "data": [{"id": 1110, "type": "real", "value": 40}],
        "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 3}]}]}]},
    {"type": "null", "name": "outer", "matrix": [[150, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}],
     "children": [{"type": "null", "name": "inner", "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 2}]}],
                   "children": [{"type": "sphere", "name": "nested", "data": [{"id": 1110, "type": "real", "value": 40}]}]}]},
    {"type": "null", "name": "referenced", "id": 20, "matrix": [[0, 5000, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}],
     "children": [{"type": "sphere", "name": "inside", "data": [{"id": 1110, "type": "real", "value": 40}]}]},
    {"type": "instance", "name": "shown", "matrix": [[300, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1001, "type": "link", "value": 20}]},
    {"type": "camera", "name": "cam", "matrix": [[0, 0, -500], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1001, "type": "long", "value": 1}, {"id": 1002, "type": "real", "value": 0.2}]}]})";

// 'r', 'g' or 'b' for the channel that outshines the others, '-' for grey.
char Hue(const Vector& c)
{
  if (c.x > 2.0 * c.y && c.x > 2.0 * c.z)
    return 'r';
  if (c.y > 2.0 * c.x && c.y > 2.0 * c.z)
    return 'g';
  if (c.z > 2.0 * c.x && c.z > 2.0 * c.y)
    return 'b';
  return '-';
}
} // namespace

TEST(DocumentTextures, AnObjectWithoutATextureTagWearsItsNearestAncestors)
{
  const host::render::Frame frame = RenderSceneText(kGroupTextureScene, 160, 40);
  struct Case
  {
    const char* name;
    LONG x; // pixel column of the object's centre
    char hue;
  };
  const Case cases[] = {{"a sphere under a red null", 20, 'r'},
                        {"a cube under a red null", 50, 'r'},
                        {"its own blue tag wins", 80, 'b'},
                        {"the nearest of two tagged nulls", 110, 'g'},
                        {"an instance of a red null's sphere", 140, 'r'}};
  for (const Case& c : cases)
    EXPECT_EQ(Hue(frame.At(c.x, 20)), c.hue) << c.name;
}
