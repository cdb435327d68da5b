// The real Zoltane library through plugin_main and the time shift example through plughost: the things on the
// tagged spheres run out of step with the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api.h"
#include "api_basebitmap.h"
#include "host_loader.h"
#include "temp_folder.h"
#include "host_registry.h"
#include "read_file.h"

namespace
{
// Runs plughost on a scene; the empty text on success, else what it wrote.
std::string RunScene(const std::string& scene, const std::string& out)
{
  std::string command = std::string(PLUGHOST_PROGRAM) + " run " + scene + " --out " + out + " --plugins " +
                        PLUGHOST_PLUGIN_DIR + " > " + out + ".txt 2>&1";
  return std::system(command.c_str()) == 0 ? std::string() : ReadFile(out + ".txt");
}

// A rendered picture of the four spheres, one in each quarter of its width.
struct Picture
{
  std::vector<UWORD> rgb;
  LONG width = 0, height = 0;

  explicit Picture(const std::string& path)
  {
    BaseBitmap* bm = BaseBitmap::Alloc();
    EXPECT_EQ(bm->InitFromPng(path), IMAGERESULT_OK) << path;
    width = bm->GetBw();
    height = bm->GetBh();
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
      {
        UWORD r, g, b;
        bm->GetPixel(x, y, &r, &g, &b);
        rgb.insert(rgb.end(), {r, g, b});
      }
    BaseBitmap::Free(bm);
  }
  // The pixels of quarter q, row by row.
  std::vector<UWORD> Quarter(int q) const
  {
    std::vector<UWORD> out;
    for (LONG y = 0; y < height; ++y)
    {
      size_t row = (size_t)(y * width + q * width / 4) * 3;
      out.insert(out.end(), rgb.begin() + row, rgb.begin() + row + (size_t)(width / 4) * 3);
    }
    return out;
  }
  // Pixels of quarter q with the things' red or yellow, which the dark blue ground and the black sky lack.
  LONG ThingPixels(int q) const
  {
    std::vector<UWORD> pixels = Quarter(q);
    LONG count = 0;
    for (size_t i = 0; i < pixels.size(); i += 3)
      count += pixels[i] > 100 && pixels[i + 2] < 80;
    return count;
  }
};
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

// The time shift example: things on the surface, coloured by a moving gradient, on four spheres; the second and
// fourth are tagged 10 and 20 frames earlier. Every sphere shows things in every frame, and each shows at frame 10
// what it shows untagged at frame 10 minus its shift: the clones of the shader tree reach their own sub-shaders.
TEST(ZoltanePlugin, TimeShiftExampleShiftsTheThingsOfTaggedSpheres)
{
  TempFolder temp;
  const std::string example = std::string(PLUGHOST_SOURCE_DIR) + "/examples/timeshift.json";
  ASSERT_EQ(RunScene(example, temp.path + "/tagged"), "");

  // The same scene untagged, rendered at the times the tagged spheres show.
  nlohmann::json untagged = nlohmann::json::parse(ReadFile(example));
  for (nlohmann::json& object : untagged["objects"])
    if (object.contains("tags"))
      for (nlohmann::json& tag : object["tags"])
        tag.erase("userdata");
  nlohmann::json job = untagged["render"][0];
  untagged["render"] = nlohmann::json::array();
  for (int frame : {10, 0, -10})
  {
    job["output"] = "untagged" + std::to_string(frame + 10) + ".png";
    job["frame"] = frame;
    untagged["render"].push_back(job);
  }
  std::ofstream(temp.path + "/untagged.json") << untagged.dump();
  ASSERT_EQ(RunScene(temp.path + "/untagged.json", temp.path + "/untagged"), "");

  std::vector<Picture> frames;
  for (const char* name : {"timeshift-frame00.png", "timeshift-frame05.png", "timeshift-frame10.png"})
    frames.push_back(Picture(temp.path + "/tagged/" + name));
  for (size_t f = 0; f < frames.size(); ++f)
    for (int sphere = 0; sphere < 4; ++sphere)
      EXPECT_GT(frames[f].ThingPixels(sphere), 200) << "frame " << f << ", sphere " << sphere;
  const Picture& tagged10 = frames[2];
  Picture at10(temp.path + "/untagged/untagged20.png"), at0(temp.path + "/untagged/untagged10.png"),
    atMinus10(temp.path + "/untagged/untagged0.png");
  EXPECT_EQ(tagged10.Quarter(0), at10.Quarter(0));
  EXPECT_EQ(tagged10.Quarter(1), at0.Quarter(1));
  EXPECT_EQ(tagged10.Quarter(2), at10.Quarter(2));
  EXPECT_EQ(tagged10.Quarter(3), atMinus10.Quarter(3));
  EXPECT_NE(tagged10.Quarter(1), at10.Quarter(1)) << "the things move";
}
