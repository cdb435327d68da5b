// plughost run against hostile scenes: refused before anything is written, colliding outputs, inputs in the
// output folder, out-of-range values clamped with a warning, and the documented exit status for usage errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace
{
struct Result
{
  int status;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Result RunPlughost(const std::string& arguments)
{
  TempFolder capture;
  std::string command = std::string(PLUGHOST_PROGRAM) + " " + arguments + " >" + capture.path + "/out 2>" + capture.path + "/err";
  int raw = std::system(command.c_str());
  return Result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(capture.path + "/out"), ReadFile(capture.path + "/err")};
}

const std::string kTestPlugins = std::string("--plugins ") + PLUGHOST_TEST_PLUGIN_DIR;

std::string SceneWith(const std::string& sections)
{
  return R"({"format": "plughost-scene", "version": 1,
    "objects": [{"type": "polygon", "name": "Cube", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]]}])" +
         sections + "}";
}

size_t FilesIn(const std::string& folder)
{
  size_t count = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator(); ++it)
    ++count;
  return count;
}
} // namespace

TEST(PlughostHostile, ARefusedSceneWritesNothing)
{
  struct Case
  {
    std::string sections;
    std::string message;
  };
  const Case cases[] = {
      {R"(, "render": [{"material": "none", "output": "a.png"}])", "at /render/0/material: no material is named"},
      {R"(, "render": [{"material": "none", "output": "a.png", "size": [0, 0]}])", "at /render/0/size/0: a picture side"},
      {R"(, "actions": [{"snapshot": "scene.json"}])", "at /actions/0/snapshot: the output name \"scene.json\" is kept"},
      {R"(, "actions": [{"snapshot": "Cube.OBJ"}])", "at /actions/0/snapshot: the output name \"Cube.OBJ\" is kept"},
      {R"(, "actions": [{"snapshot": "v.png"}, {"snapshot": "v.png"}])",
       "at /actions/1/snapshot: the output name \"v.png\" is used at /actions/0/snapshot too"},
      {R"(, "actions": [{"teleport": 1}])", "at /actions/0: an action has"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.sections);
    TempFolder folder;
    std::string scene = folder.Write("s.json", SceneWith(c.sections));
    std::string out = folder.path + "/out";
    Result r = RunPlughost("run " + scene + " --out " + out + " " + kTestPlugins);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(FilesIn(out), 0u) << "neither the meshes nor scene.json are written";
  }
}

TEST(PlughostHostile, AnOutputFolderHoldingTheInputsIsRefused)
{
  TempFolder folder;
  std::string mesh = folder.Write("in/meshes/Cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  std::string scene = folder.Write("in/s.json", R"({"format": "plughost-scene", "version": 1,
    "objects": [{"type": "polygon", "name": "Cube", "obj": "meshes/Cube.obj"}]})");
  for (const std::string& out : {folder.path + "/in", folder.path + "/in/meshes"})
  {
    Result r = RunPlughost("run " + scene + " --out " + out + " " + kTestPlugins);
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_NE(r.err.find("which the scene reads"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFile(mesh), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n") << "the input is untouched";
  Result fine = RunPlughost("run " + scene + " --out " + folder.path + "/in/out " + kTestPlugins);
  EXPECT_EQ(fine.status, 0) << fine.err;
}

TEST(PlughostHostile, OutOfRangeValuesAreClampedWithAWarning)
{
  TempFolder folder;
  std::string scene = folder.Write("s.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": 1999001, "name": "Probe", "data": [{"id": 1000, "type": "real", "value": -100}]}]})");
  Result r = RunPlughost("run " + scene + " --out " + folder.path + "/out " + kTestPlugins);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: " + scene + ": at /objects/0/data/0/value: parameter 1000: -100 lies outside its range, 0 is used"),
            std::string::npos)
      << r.err;
  EXPECT_NE(ReadFile(folder.path + "/out/scene.json").find(R"({"id": 1000, "type": "real", "value": 0.0})"),
            std::string::npos);
}

TEST(PlughostHostile, UsageErrorsExitWithOne)
{
  EXPECT_EQ(RunPlughost("run").status, 1);
  EXPECT_EQ(RunPlughost("run x.json").status, 1);
  EXPECT_EQ(RunPlughost("--frobnicate").status, 1);
  EXPECT_EQ(RunPlughost("--help").status, 0);
}

TEST(PlughostHostile, ManyObjectsOfOneNameGetDistinctFiles)
{
  TempFolder folder;
  std::string objects;
  for (int i = 0; i < 300; ++i)
    objects += std::string(i ? ", " : "") + R"({"type": "polygon", "name": "Cube", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]]})";
  std::string scene = folder.Write("s.json", R"({"format": "plughost-scene", "version": 1, "objects": [)" + objects + "]}");
  Result r = RunPlughost("run " + scene + " --out " + folder.path + "/out " + kTestPlugins);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(folder.path + "/out"), 301u);
  EXPECT_TRUE(std::filesystem::exists(folder.path + "/out/Cube_300.obj"));
}
