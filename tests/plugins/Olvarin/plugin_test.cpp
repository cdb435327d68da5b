// The real Olvarin library through plugin_main (registration, an empty name skips it) and the star example through
// plughost: the density gradient leaves the left of the picture sparse and the right dense.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "api.h"
#include "api_basebitmap.h"
#include "host_loader.h"
#include "temp_folder.h"
#include "host_registry.h"
#include "read_file.h"

namespace
{
// Folder of the built Olvarin plug-in; the second run below copies it whole so that its strings
// file can be replaced without touching the built one.
const std::string kFolder = std::string(PLUGHOST_PLUGIN_DIR) + "/Olvarin";

// Pixels of a band of columns brighter than a threshold.
LONG LitPixels(BaseBitmap* bm, LONG x0, LONG x1)
{
  // Counts pixels whose channel sum is above 120; the comparison adds 1 or 0, so (50, 40, 40) sums
  // to 130 and counts while (40, 40, 40) does not.
  LONG lit = 0;
  for (LONG y = 0; y < bm->GetBh(); ++y)
    for (LONG x = x0; x < x1; ++x)
    {
      UWORD r, g, b;
      bm->GetPixel(x, y, &r, &g, &b);
      lit += r + g + b > 120;
    }
  return lit;
}
} // namespace

TEST(OlvarinPlugin, RegistersTheStarFieldAndSkipsItWithoutAName)
{
  // Two runs: "" loads the built library as it stands, and "{}" loads a copy whose strings file
  // has no entries, after which nothing may be registered.
  for (const char* strings : {"", "{}"})
  {
    host::plugins::Clear();
    TempFolder temp;
    std::string library = kFolder + "/Olvarin.so";
    // The first character is the terminator for "", so only the "{}" run copies the folder.
    if (*strings)
    {
      std::filesystem::copy(kFolder, temp.path + "/Olvarin", std::filesystem::copy_options::recursive);
      temp.Write("Olvarin/res/strings.json", strings);
      library = temp.path + "/Olvarin/Olvarin.so";
    }
    host::plugins::Loader loader;
    loader.StartLibraries({library});
    // The streamed message is only evaluated when the assertion fails, that is, when the list has
    // an entry to show.
    ASSERT_TRUE(loader.Problems().empty()) << loader.Problems()[0];
    std::vector<host::plugins::Registration> all = host::plugins::All();
    if (*strings)
      EXPECT_TRUE(all.empty());
    else
    {
      ASSERT_EQ(all.size(), 1u);
      EXPECT_EQ(all[0].id, 1025032);
      EXPECT_EQ(all[0].name, String("Surfaces/Star Field"));
      EXPECT_EQ(all[0].description, String("Xolvarinext"));
      EXPECT_EQ(all[0].library, "Olvarin");
      BaseShader* sh = BaseShader::Alloc(1025032);
      ASSERT_NE(sh, nullptr);
      EXPECT_EQ(sh->GetDataInstance()->GetReal(2000), 3.0);
      BaseShader::Free(sh);
    }
    // Ended inside the loop, so the second run starts from a cleared registry and a fresh loader.
    loader.End();
  }
  host::plugins::Clear();
}

TEST(OlvarinPlugin, StarExampleGoesFromSparseToDense)
{
  TempFolder temp;
  // Output and errors go to a file so that a failing run prints them with the assertion.
  std::string command = std::string(PLUGHOST_PROGRAM) + " run " + PLUGHOST_SOURCE_DIR + "/examples/stars.json --out " +
                        temp.path + "/out --plugins " + PLUGHOST_PLUGIN_DIR + " > " + temp.path + "/stdout.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(temp.path + "/stdout.txt");
  BaseBitmap* bm = BaseBitmap::Alloc();
  ASSERT_EQ(bm->InitFromPng(temp.path + "/out/stars-density.png"), IMAGERESULT_OK);
  // Columns 0..127 against 384..511.
  LONG left = LitPixels(bm, 0, 128), right = LitPixels(bm, 384, 512);
  EXPECT_GT(right, 50);
  // Four times as many lit pixels: a left count of 20 needs more than 80 on the right.
  EXPECT_GT(right, 4 * left) << left << " " << right;
  ASSERT_EQ(bm->InitFromPng(temp.path + "/out/stars-colour.png"), IMAGERESULT_OK);
  LONG coloured = 0;
  for (LONG y = 0; y < bm->GetBh(); ++y)
    for (LONG x = 0; x < bm->GetBw(); ++x)
    {
      UWORD r, g, b;
      bm->GetPixel(x, y, &r, &g, &b);
      // A pixel counts as coloured when its largest and smallest channels differ by more than 40,
      // so (200, 150, 140) counts and grey does not.
      coloured += std::max({r, g, b}) - std::min({r, g, b}) > 40;
    }
  EXPECT_GT(coloured, 20);
  BaseBitmap::Free(bm);
}
