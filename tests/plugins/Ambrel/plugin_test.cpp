// The real Ambrel library loaded through plugin_main: a render job with the colour map maps every final pixel of a
// rendered document through the curve.
#include <gtest/gtest.h>

#include <cmath>

#include "api.h"
#include "host_loader.h"
#include "host_renderjobs.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_registry.h"

TEST(AmbrelPlugin, ARenderJobMapsEveryPixelThroughTheCurve)
{
  host::plugins::Clear();
  host::plugins::Loader loader;
  // Only the library under test is started here, so the registry holds just what it registers, and
  // the lookup below proves the colour map is among it.
  loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Ambrel/Ambrel.so"});
  // The streamed message is evaluated only when the assertion fails, and then Problems() is
  // non-empty, so indexing its first entry is valid.
  ASSERT_TRUE(loader.Problems().empty()) << loader.Problems()[0];
  ASSERT_NE(host::plugins::Find(1024853), nullptr);
  TempFolder temp;
  // Both jobs render the same sphere at 24 by 16; only the second carries the colour map, with
  // entry 1000 set to 3 and entry 1002 set to 1, which the expected values below read as exposure
  // 3 with the toe on.
  std::string path = temp.Write("scene.json", R"({"format": "plughost-scene", "version": 1,
    "objects": [{"type": "sphere"}],
    "render": [{"output": "plain.png", "mode": "raytrace", "size": [24, 16]},
               {"output": "mapped.png", "mode": "raytrace", "size": [24, 16],
                "effects": [{"type": 1024853, "data": [{"id": 1000, "type": "real", "value": 3},
                                                       {"id": 1002, "type": "long", "value": 1}]}]}]})");
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  ASSERT_TRUE(host::scene::Load(path, doc, &error)) << error;
  {
    host::render::RenderJobs jobs;
    ASSERT_TRUE(host::scene::LoadRenderJobs(path, jobs, &error, doc)) << error;
    ASSERT_EQ(jobs.jobs.size(), 2u);
    // The preview was brought up to date when the job was read.
    EXPECT_NEAR(jobs.jobs[1].effects[0]->GetDataInstance()->GetReal(1006), 1.0 - std::exp(-300.0), 1e-15);
    host::render::Frame plain, mapped;
    std::string reason;
    ASSERT_EQ(host::render::RenderDocument(jobs.jobs[0].settings, jobs.jobs[0].view, doc, plain, nullptr, &reason), 0);
    ASSERT_EQ(host::render::RenderDocument(jobs.jobs[1].settings, jobs.jobs[1].view, doc, mapped, nullptr, &reason), 0);
    for (size_t i = 0; i < plain.pixels.size(); ++i)
      for (int k = 0; k < 3; ++k)
      {
        Real x = 3.0 * (float)plain.pixels[i][k];
        // Worked case: a plain component of 0.1 gives x = 0.3, below 1.413, so want = (0.38317 ×
        // 0.3)^(1/2.2), about 0.374.
        Real want = x < 1.413 ? (x > 0.0 ? std::pow(0.38317 * x, 1.0 / 2.2) : 0.0) : 1.0 - std::exp(-x);
        ASSERT_NEAR(mapped.pixels[i][k], want, 1e-6) << "pixel " << i;
      }
  }
  // The jobs end at the closing brace above, before the document and the loader are released.
  BaseDocument::Free(doc);
  loader.End();
}
