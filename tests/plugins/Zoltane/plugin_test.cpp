// The real Zoltane library through plugin_main and the time shift example through plughost: the three spheres' stripes
// move from frame to frame, each out of step with the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "api.h"
#include "api_basebitmap.h"
#include "host_loader.h"
#include "temp_folder.h"

namespace
{
std::string ReadFile(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The picture's row through the spheres' centres.
std::vector<LONG> MiddleRow(BaseBitmap* bm)
{
  std::vector<LONG> row;
  for (LONG x = 0; x < bm->GetBw(); ++x)
  {
    UWORD r, g, b;
    bm->GetPixel(x, bm->GetBh() / 2, &r, &g, &b);
    row.push_back(r + g + b);
  }
  return row;
}
} // namespace

TEST(ZoltanePlugin, RegistersTheTimeShiftShader)
{
  host::plugins::Clear();
  host::plugins::Loader loader;
  loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Zoltane/Zoltane.so"});
  ASSERT_TRUE(loader.Problems().empty()) << loader.Problems()[0];
  std::vector<host::plugins::Registration> all = host::plugins::All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 1025504);
  EXPECT_EQ(all[0].name, String("Effects/Time Shift"));
  EXPECT_EQ(all[0].description, String("Xzoltane"));
  EXPECT_EQ(all[0].library, "Zoltane");
  loader.End();
  host::plugins::Clear();
}

TEST(ZoltanePlugin, TimeShiftExampleRunsTheSpheresOutOfStep)
{
  TempFolder temp;
  std::string command = std::string(PLUGHOST_PROGRAM) + " run " + PLUGHOST_SOURCE_DIR +
                        "/examples/timeshift.json --out " + temp.path + "/out --plugins " + PLUGHOST_PLUGIN_DIR +
                        " > " + temp.path + "/stdout.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(temp.path + "/stdout.txt");
  BaseBitmap* bm = BaseBitmap::Alloc();
  std::vector<std::vector<LONG>> rows;
  for (const char* name : {"timeshift-frame00.png", "timeshift-frame05.png", "timeshift-frame10.png"})
  {
    ASSERT_EQ(bm->InitFromPng(temp.path + "/out/" + name), IMAGERESULT_OK) << name;
    rows.push_back(MiddleRow(bm));
  }
  EXPECT_NE(rows[0], rows[1]);
  EXPECT_NE(rows[1], rows[2]);
  // The spheres stand 220 units apart, one third of the picture: the same place on each sphere differs.
  const LONG third = bm->GetBw() / 3;
  LONG differ = 0;
  for (LONG x = 0; x < third; ++x)
    differ += rows[0][(size_t)x] != rows[0][(size_t)(x + third)];
  EXPECT_GT(differ, 10);
  BaseBitmap::Free(bm);
}
