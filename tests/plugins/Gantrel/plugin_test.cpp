// The real Gantrel library through plugin_main and the things example through plughost: the tiled picture repeats
// every UV unit, and the alpha view is the things' coverage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "api.h"
#include "api_basebitmap.h"
#include "host_loader.h"
#include "temp_folder.h"
#include "host_registry.h"
#include "read_file.h"

TEST(GantrelPlugin, RegistersTheThingsShader)
{
  // Clearing first makes the single registration below come only from Gantrel.so; the final Clear
  // leaves the registry empty again.
  host::plugins::Clear();
  host::plugins::Loader loader;
  loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Gantrel/Gantrel.so"});
  ASSERT_TRUE(loader.Problems().empty()) << loader.Problems()[0];
  std::vector<host::plugins::Registration> all = host::plugins::All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 1013018);
  EXPECT_EQ(all[0].name, String("Surfaces/Things on Surface"));
  EXPECT_EQ(all[0].description, String("Xgantrel"));
  EXPECT_EQ(all[0].library, "Gantrel");
  loader.End();
  host::plugins::Clear();
}

TEST(GantrelPlugin, ThingsExampleRepeatsEveryUvUnitAndShowsItsAlpha)
{
  TempFolder temp;
  // Both output streams go to stdout.txt, so a non-zero exit shows the run's log in the failure
  // message.
  std::string command = std::string(PLUGHOST_PROGRAM) + " run " + PLUGHOST_SOURCE_DIR + "/examples/things.json --out " +
                        temp.path + "/out --plugins " + PLUGHOST_PLUGIN_DIR + " > " + temp.path + "/stdout.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(temp.path + "/stdout.txt");
  BaseBitmap* bm = BaseBitmap::Alloc();
  for (const char* name : {"things-uv.png", "things-uv-alpha.png"})
  {
    ASSERT_EQ(bm->InitFromPng(temp.path + "/out/" + name), IMAGERESULT_OK) << name;
    // Only the width is checked; the loops compare each pixel of the top-left 200 by 200 square
    // with the pixels 200 to its right and 200 below, and worst keeps the largest channel
    // difference, which may be at most 1.
    ASSERT_EQ(bm->GetBw(), 400);
    LONG worst = 0, opaque = 0, clear = 0;
    for (LONG y = 0; y < 200; ++y)
      for (LONG x = 0; x < 200; ++x)
      {
        UWORD a[3], b[3], c[3];
        bm->GetPixel(x, y, &a[0], &a[1], &a[2]);
        bm->GetPixel(x + 200, y, &b[0], &b[1], &b[2]);
        bm->GetPixel(x, y + 200, &c[0], &c[1], &c[2]);
        for (int k = 0; k < 3; ++k)
          worst = std::max<LONG>(worst, std::max(std::abs(a[k] - b[k]), std::abs(a[k] - c[k])));
        // Only the red channel is counted; in the alpha picture more than 4000 of the square's
        // 40000 pixels must be fully on and more than 4000 fully off.
        opaque += a[0] == 255;
        clear += a[0] == 0;
      }
    EXPECT_LE(worst, 1) << name;
    if (std::string(name) == "things-uv-alpha.png")
    {
      EXPECT_GT(opaque, 4000);
      EXPECT_GT(clear, 4000);
    }
  }
  BaseBitmap::Free(bm);
}
