// Render jobs of a scene file: materials and settings read and pictures written, bad sections refused with their place.
#include <gtest/gtest.h>

#include "api.h"
#include "host_renderjobs.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_registry.h"

namespace
{
// Registers a shader plugin that outputs one flat colour and builds scene files whose materials
// use it. It then checks that LoadRenderJobs turns each render entry into settings and a view, and
// that RunRenderJobs writes the pictures. Bad entries must be refused with an error naming the
// file and a place such as /render/0/size/0. The fixture clears the plugin registry before and
// after each test, so the ID is registered fresh each time. A memory Watch around each test body
// shows any block that loading, rendering or refusing leaves behind.
const LONG kFlatShader = 990101;

// Colour from its container entry 1 (default grey).
class FlatShader : public ShaderData
{
public:
  // Factory registered in SetUp for kFlatShader nodes; the shader entries in kDocument use the
  // same numeric type.
  static NodeData* Alloc() { return gNew FlatShader; }
  Bool Init(GeListNode* node) override
  {
    // Default grey in entry 1. A scene shader with its own data, like the red one, overrides it.
    // One without data, like the grey material's, keeps 0.5, which is the 128 read back from
    // grey.png.
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetVector(1, Vector(0.5));
    return TRUE;
  }
  INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct&) override
  {
    // The colour is read once per render, so Output, called for every sample and with threads set
    // to 3 from several threads, only returns the stored value.
    color_ = sh->GetDataInstance()->GetVector(1);
    return INITRENDERRESULT_OK;
  }
  Vector Output(BaseShader*, ChannelData*) override { return color_; }

private:
  Vector color_;
};

std::string Scene(const std::string& sections)
{
  // Each sections string must start with a comma, as kDocument does, since it follows the version
  // key directly.
  return "{\"format\": \"plughost-scene\", \"version\": 1" + sections + "}";
}

// A red and a grey material (flat shaders in their colour channels), a sphere wearing the red one, a camera.
const char* kDocument = ", \"materials\": [{\"type\": \"material\", \"name\": \"red\", \"id\": 1, \"data\": [{\"id\": "
                        "1003, \"type\": \"link\", "
                        "\"value\": 2}], \"shaders\": [{\"type\": 990101, \"id\": 2, \"data\": [{\"id\": 1, \"type\": "
                        "\"vector\", \"value\": [1, 0, 0]}]}]},"
                        " {\"type\": \"material\", \"name\": \"grey\", \"id\": 3, \"data\": [{\"id\": 1003, \"type\": "
                        "\"link\", \"value\": 4}], "
                        "\"shaders\": [{\"type\": 990101, \"id\": 4}]}],"
                        " \"objects\": [{\"type\": \"sphere\", \"tags\": [{\"type\": \"texture\", \"data\": [{\"id\": "
                        "1010, \"type\": \"link\", "
                        "\"value\": 1}]}]}, {\"type\": \"camera\", \"name\": \"cam\", \"matrix\": [[0, 0, -400], [1, "
                        "0, 0], [0, 1, 0], [0, 0, 1]]}]";

class RenderJobsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    ASSERT_TRUE(RegisterShaderPlugin(kFlatShader, String("Flat"), 0, FlatShader::Alloc, String(), 0));
  }
  void TearDown() override { host::plugins::Clear(); }
  // Each test gets its own folder for scene files and written pictures; the job outputs are
  // resolved against temp.path.
  TempFolder temp;
};
} // namespace

TEST_F(RenderJobsTest, ReadsSettingsAndRendersTheDocument)
{
  // Three jobs. The first sets every key. The second names only a material and an output, so it
  // takes the defaults. The third ray traces 40 by 40 under full ambient light with no camera
  // named.
  std::string path = temp.Write(
    "scene.json",
    Scene(
      std::string(kDocument) +
      ", \"render\": [{\"camera\": \"cam\", \"output\": \"red.png\", \"size\": [20, 10], \"mode\": \"raytrace\","
      " \"view\": \"bump\", \"frame\": 3, \"fps\": 24, \"samples\": 2, \"tiles\": 2, \"linear\": true, \"bump\": 2.5,"
      " \"threads\": 3, \"ambient\": [0.5, 0.25, 0]}, {\"material\": \"grey\", \"output\": \"grey.png\"},"
      " {\"output\": \"sphere.png\", \"mode\": \"raytrace\", \"size\": [40, 40], \"ambient\": [1, 1, 1]}]"));
  // Opened before the inner scope so that the document, the jobs and the bitmap, all released at
  // its end, count as freed when LeakedBlocks is read.
  host::memory::Watch watch;
  {
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    ASSERT_TRUE(host::scene::Load(path, doc, &error)) << error;
    host::render::RenderJobs jobs;
    // The same file is read a second time for its render section, with the loaded doc passed in;
    // the next test shows unknown camera or material names being refused.
    ASSERT_TRUE(host::scene::LoadRenderJobs(path, jobs, &error, doc)) << error;
    ASSERT_EQ(jobs.jobs.size(), 3u);
    const host::render::Settings& s = jobs.jobs[0].settings;
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 10);
    EXPECT_EQ(s.mode, host::render::Mode::RayTraced);
    EXPECT_EQ(s.view, host::render::View::Bump);
    EXPECT_EQ(s.frame, 3.0);
    EXPECT_EQ(s.fps, 24.0);
    EXPECT_EQ(s.samples, 2);
    EXPECT_EQ(s.tiles, 2);
    EXPECT_TRUE(s.linearWorkflow);
    EXPECT_EQ(s.bumpHeight, 2.5);
    EXPECT_EQ(s.threads, 3);
    EXPECT_EQ(jobs.jobs[0].view.camera, "cam");
    EXPECT_EQ(jobs.jobs[0].view.ambient, Vector(0.5, 0.25, 0.0));
    EXPECT_EQ(jobs.jobs[1].settings.mode, host::render::Mode::UvPlane); // defaults
    // A job without size gets a width of 256, and the grey picture below shows that this default
    // reaches the written file.
    EXPECT_EQ(jobs.jobs[1].settings.width, 256);
    EXPECT_EQ(jobs.jobs[1].view.material, "grey");

    std::vector<std::pair<std::string, LONG>> calls;
    // The callback gets the job and the rows done so far. The last call names the last job at its
    // full 40 rows, so jobs run in file order.
    ASSERT_TRUE(host::render::RunRenderJobs(
      path, jobs, doc, temp.path,
      [&](const host::render::RenderJob& job, LONG done, LONG) {
        calls.push_back({job.output, done});
      },
      &error))
      << error;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(std::string("sphere.png"), (LONG)40));
    BaseBitmap* bm = BaseBitmap::Alloc();
    ASSERT_EQ(bm->InitFromPng(temp.path + "/grey.png"), IMAGERESULT_OK);
    EXPECT_EQ(bm->GetBw(), 256);
    UWORD r, g, b;
    bm->GetPixel(100, 100, &r, &g, &b);
    EXPECT_EQ(r, 128); // 0.5 as it stands: the job is not in linear workflow
    ASSERT_EQ(bm->InitFromPng(temp.path + "/red.png"), IMAGERESULT_OK);
    EXPECT_EQ(bm->GetBw(), 20);
    // Full ambient light: the sphere in the middle shows its material's red at full strength or more.
    ASSERT_EQ(bm->InitFromPng(temp.path + "/sphere.png"), IMAGERESULT_OK);
    // (20, 20) is the centre of the 40 by 40 picture, where the camera at z = -400 looks along +z
    // at the sphere, which has no matrix.
    bm->GetPixel(20, 20, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    BaseBitmap::Free(bm);
    BaseDocument::Free(doc);
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

// Each case adds one bad piece to kDocument. LoadRenderJobs must then fail with the file path and
// "at <place>:" in the message, keeping no jobs. A case with an empty place expects success
// instead.
TEST_F(RenderJobsTest, BadSectionsAreRefusedWithTheirPlace)
{
  struct Case
  {
    std::string sections;
    const char* place;
  };
  const std::string m = kDocument;
  // A UV job needs a material and refuses a camera. A ray traced job refuses a material, and a job
  // with neither is refused at /render/0. Other cases point at the key or the element that is
  // wrong.
  const Case cases[] = {
    {m + ", \"render\": {}", "/render"},
    {m + ", \"materials2\": []", ""},
    {m + ", \"render\": [{\"material\": \"blue\", \"output\": \"a.png\"}]", "/render/0/material"},
    {m + ", \"render\": [{\"output\": \"a.png\"}]", "/render/0"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"a.png\", \"camera\": \"cam\"}]", "/render/0/camera"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"a.png\", \"mode\": \"raytrace\"}]",
     "/render/0/material"},
    {m + ", \"render\": [{\"camera\": \"nobody\", \"output\": \"a.png\", \"mode\": \"raytrace\"}]", "/render/0/camera"},
    {m + ", \"render\": [{\"output\": \"a.png\", \"mode\": \"raytrace\", \"ambient\": [1, -1, 0]}]",
     "/render/0/ambient"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"../a.png\"}]", "/render/0/output"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"a.png\", \"size\": [0, 10]}]", "/render/0/size/0"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"a.png\", \"size\": [10]}]", "/render/0/size"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"a.png\", \"mode\": \"film\"}]", "/render/0/mode"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"a.png\", \"view\": \"x\"}]", "/render/0/view"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"a.png\", \"samples\": 0}]", "/render/0/samples"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"a.png\", \"fps\": 0}]", "/render/0/fps"},
    {m + ", \"render\": [{\"material\": \"red\", \"output\": \"a.png\", \"colour\": 1}]", "/render/0/colour"},
  };
  host::memory::Watch watch;
  for (const Case& c : cases)
  {
    std::string path = temp.Write("bad.json", Scene(c.sections));
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    // The document always comes from kDocument alone, so only the bad file's render section can
    // cause the refusal.
    ASSERT_TRUE(host::scene::Load(temp.Write("doc.json", Scene(m)), doc, &error)) << error;
    host::render::RenderJobs jobs;
    if (std::string(c.place).empty())
    {
      // Keys the render jobs do not know are left to the scene reader.
      EXPECT_TRUE(host::scene::LoadRenderJobs(path, jobs, &error, doc)) << c.sections;
    }
    else
    {
      EXPECT_FALSE(host::scene::LoadRenderJobs(path, jobs, &error, doc)) << c.sections;
      EXPECT_NE(error.Text().find(path), std::string::npos) << error;
      EXPECT_NE(error.Text().find(std::string("at ") + c.place + ":"), std::string::npos) << error;
      // A refusal keeps no entries at all, not even those before the bad one.
      EXPECT_TRUE(jobs.jobs.empty());
    }
    BaseDocument::Free(doc);
  }
  // Checked once after all cases, so a failing load that leaks anything shows here.
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
