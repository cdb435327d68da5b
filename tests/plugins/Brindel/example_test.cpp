// plughost run on the cellular example scene, as the showcase runs it: every picture is written, and the
// periodic tiles meet without a seam.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "api_basebitmap.h"
#include "temp_folder.h"
#include "read_file.h"

TEST(CellularExample, PlughostRendersEveryPictureWithoutSeams)
{
  TempFolder temp;
  // The command line joins the host program, the example scene under the source folder, an output
  // folder inside the temporary folder and the plug-in folder; both standard output and standard
  // error go to stdout.txt so that a failure can show everything the run printed.
  std::string command = std::string(PLUGHOST_PROGRAM) + " run " + PLUGHOST_SOURCE_DIR +
                        "/examples/cellular.json --out " + temp.path + "/out --plugins " + PLUGHOST_PLUGIN_DIR + " > " +
                        temp.path + "/stdout.txt 2>&1";
  // std::system returns 0 only when the shell ran the command and it exited with status 0, so any
  // failure of plughost stops the test here with its captured output.
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(temp.path + "/stdout.txt");
  std::string out = ReadFile(temp.path + "/stdout.txt");
  // The progress line of the first picture must reach 100% at 320x240, and the closing count must
  // say all 12 pictures were written.
  EXPECT_NE(out.find("rendering grad-f1-uvw-tiled.png (320x240): 100%"), std::string::npos) << out;
  EXPECT_NE(out.find("12 picture(s) written"), std::string::npos) << out;

  const char* pictures[] = {"grad-f1-uvw-tiled",        "grad-f1-uvw-tiled-bump",    "grad-borders-texture",
                            "grad-sum-fractal-world",   "grad-max-fractal8-uv",      "grad-minkowski-bump",
                            "solid-euclid-texture",     "solid-euclid-texture-bump", "solid-uvw-sphere-periodic",
                            "solid-max-fractal-object", "solid-animated-uv-frame0",  "solid-animated-uv-frame15"};
  // One bitmap is reused for every picture: each InitFromPng loads a new file into it, and a
  // failed load stops the test with the picture's name.
  BaseBitmap* bm = BaseBitmap::Alloc();
  for (const char* name : pictures)
  {
    ASSERT_EQ(bm->InitFromPng(temp.path + "/out/" + name + ".png"), IMAGERESULT_OK) << name;
    EXPECT_EQ(bm->GetBw(), 320);
    EXPECT_EQ(bm->GetBh(), 240);
  }

  // Two tiles across and down of a pattern whose period is one texture unit: each half repeats the other.
  for (const char* name : {"grad-f1-uvw-tiled", "grad-f1-uvw-tiled-bump"})
  {
    ASSERT_EQ(bm->InitFromPng(temp.path + "/out/" + name + ".png"), IMAGERESULT_OK);
    // worst holds the largest difference of any colour channel between a pixel of the top-left
    // quarter and the pixels half a width (160) to its right and half a height (120) below it. A
    // limit of 1 allows only rounding in the written values.
    LONG worst = 0;
    for (LONG y = 0; y < 120; ++y)
      for (LONG x = 0; x < 160; ++x)
      {
        UWORD a[3], b[3], c[3];
        bm->GetPixel(x, y, &a[0], &a[1], &a[2]);
        bm->GetPixel(x + 160, y, &b[0], &b[1], &b[2]);
        bm->GetPixel(x, y + 120, &c[0], &c[1], &c[2]);
        for (int k = 0; k < 3; ++k)
          worst = std::max<LONG>(worst, std::max(std::abs(a[k] - b[k]), std::abs(a[k] - c[k])));
      }
    EXPECT_LE(worst, 1) << name;
  }
  // The animation moves the cells.
  BaseBitmap* later = BaseBitmap::Alloc();
  ASSERT_EQ(bm->InitFromPng(temp.path + "/out/solid-animated-uv-frame0.png"), IMAGERESULT_OK);
  ASSERT_EQ(later->InitFromPng(temp.path + "/out/solid-animated-uv-frame15.png"), IMAGERESULT_OK);
  // Every fourth pixel in each direction gives 80 × 60 = 4800 samples; more than 1000 of them must
  // differ between frame 0 and frame 15.
  LONG changed = 0;
  for (LONG y = 0; y < 240; y += 4)
    for (LONG x = 0; x < 320; x += 4)
    {
      UWORD r1, g1, b1, r2, g2, b2;
      bm->GetPixel(x, y, &r1, &g1, &b1);
      later->GetPixel(x, y, &r2, &g2, &b2);
      changed += (r1 != r2 || g1 != g2 || b1 != b2);
    }
  EXPECT_GT(changed, 1000);
  // Both bitmaps were allocated with Alloc and are freed with the matching Free.
  BaseBitmap::Free(later);
  BaseBitmap::Free(bm);
}
