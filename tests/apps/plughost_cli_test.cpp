// plughost as a user runs it: help, the registration table, running a scene into an output folder, and a
// clear message with a non-zero exit status for bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "api.h"
#include "host_scene.h"
#include "run_plughost.h"
#include "temp_folder.h"

namespace
{
using Result = PlughostResult;
} // namespace

TEST(PlughostCli, HelpNamesTheCommands)
{
  Result r = RunPlughost("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("plugins"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run"), std::string::npos) << r.out;
  Result runHelp = RunPlughost("run --help");
  EXPECT_EQ(runHelp.status, 0);
  EXPECT_NE(runHelp.out.find("--out"), std::string::npos) << runHelp.out;
}

TEST(PlughostCli, PluginsListsEveryRegistrationAsATable)
{
  Result r = RunPlughost("plugins " + kTestPlugins);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ID       kind         name             plug-in library\n"
                   "1999021  shader       Test Constant    testplugin\n"
                   "1999022  shader       Test Gradient    testplugin\n"
                   "1999023  shader       Test Checker     testplugin\n"
                   "1999024  shader       Test Stripe      testplugin\n"
                   "1999025  shader       Test Disc        testplugin\n"
                   "1999026  shader       Test Failing     testplugin\n"
                   "1999031  material     Test Fog         testplugin\n"
                   "1999032  material     Test Probe       testplugin\n"
                   "1999033  post effect  Test Gain        testplugin\n"
                   "1999001  object       Test Object      testplugin\n"
                   "1999010  object       Test Generator   testplugin\n"
                   "1999011  object       Test Input       testplugin\n"
                   "1999012  object       Test Line Shift  testplugin\n"
                   "1999101  tool         Test Tool        testplugin\n"
                   "1999002  object       Test Object      testplugin2\n"
                   "1999102  tool         Test Tool        testplugin2\n");
  EXPECT_EQ(r.err, "");
}

TEST(PlughostCli, BadInputGivesAMessageAndANonZeroStatus)
{
  TempFolder folder;
  std::string bad =
    folder.Write("bad.json", R"({"format": "plughost-scene", "version": 1, "objects": [{"type": "teapot"}]})");
  std::string file = folder.Write("file.txt", "not a folder");
  struct Case
  {
    std::string arguments;
    std::string message;
  };
  for (const Case& c : {
         Case{"", "A subcommand is required"},
         Case{"frobnicate", "subcommand"},
         Case{"run " + bad, "--out is required"},
         Case{"run " + folder.path + "/missing.json --out " + folder.path + "/o1 " + kTestPlugins,
              "error: " + folder.path + "/missing.json: cannot be read"},
         Case{"run " + bad + " --out " + folder.path + "/o2 " + kTestPlugins,
              "error: " + bad + ": at /objects/0/type: unknown type \"teapot\""},
         Case{"run " + bad + " --out " + file + "/o3 " + kTestPlugins, "cannot be made as an output folder"},
         Case{"plugins --plugins " + folder.path + "/nowhere", "error: plug-in folder \"" + folder.path + "/nowhere\""},
       })
  {
    SCOPED_TRACE(c.arguments);
    Result r = RunPlughost(c.arguments);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(PlughostCli, RunWritesEveryPolygonObjectAsObjAndTheSceneAsJson)
{
  TempFolder folder;
  folder.Write("meshes/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  std::string scene = folder.Write("scene.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "null", "name": "Parent", "matrix": [[10, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]], "children": [
      {"type": "polygon", "name": "Quad", "matrix": [[0, 5, 0], [2, 0, 0], [0, 1, 0], [0, 0, 1]],
       "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], "polygons": [[0, 1, 2, 3]]},
      {"type": "polygon", "name": "Quad", "obj": "meshes/tri.obj"},
      {"type": 1999001, "name": "Probe", "data": [{"id": 1000, "type": "real", "value": 12.5}]}
    ]}]})");
  std::string out = folder.path + "/out";
  Result r = RunPlughost("run " + scene + " --out " + out + " " + kTestPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 OBJ file(s)"), std::string::npos) << r.out;

  // Points in global space: parent offset 10 in x, child offset 5 in y with its x axis doubled.
  std::string quad = ReadFile(out + "/Quad.obj");
  EXPECT_NE(quad.find("v 10 5 0\nv 12 5 0\nv 12 6 0\nv 10 6 0\nf 1 2 3 4\n"), std::string::npos) << quad;
  std::string tri = ReadFile(out + "/Quad_2.obj");
  EXPECT_NE(tri.find("v 10 0 0\nv 11 0 0\nv 10 1 0\nf 1 2 3\n"), std::string::npos) << tri;

  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  EXPECT_FALSE(host::scene::Load(out + "/scene.json", doc, &error)) << "the test plug-in is not loaded here";
  EXPECT_NE(error.Text().find("unknown object type 1999001"), std::string::npos) << error;
  BaseDocument::Free(doc);
  std::string saved = ReadFile(out + "/scene.json");
  EXPECT_NE(saved.find(R"({"id": 1000, "type": "real", "value": 12.5})"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("level": 2)"), std::string::npos) << saved;
}

// The splines example: each spline as OBJ lines of its line object (closed segments end where they start),
// a generator's cache in place of its touched input, and the snapshot.
TEST(PlughostCli, RunWritesSplinesAsLinesAndGeneratorsByTheirCaches)
{
  TempFolder folder;
  std::string out = folder.path + "/splines";
  Result r =
    RunPlughost("run " + std::string(PLUGHOST_SOURCE_DIR) + "/examples/splines.json --out " + out + " " + kTestPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3 OBJ file(s)"), std::string::npos) << r.out;
  std::string linear = ReadFile(out + "/Linear.obj");
  EXPECT_NE(linear.find("v -550 -100 0\nv -500 100 0\nv -450 -100 0\nv -400 100 0\nv -350 -100 0\nl 1 2 3 4 5\n"),
            std::string::npos)
    << linear;
  std::string closed = ReadFile(out + "/Closed.obj");
  EXPECT_NE(closed.find(" 35 1\nl 36 "), std::string::npos) << closed;
  EXPECT_TRUE(std::filesystem::exists(out + "/splines.png"));

  std::string scene = folder.Write("gen.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": 1999010, "name": "Gen", "children": [
      {"type": "polygon", "name": "Quad", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0]], "polygons": [[0, 1, 2]]},
      {"type": "spline", "name": "Path", "points": [[0, 0, 0], [0, 0, 1]]}]}]})");
  r = RunPlughost("run " + scene + " --out " + folder.path + "/gen " + kTestPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path + "/gen/Gen_Quad.obj"));
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/gen/Quad.obj")) << "the touched input is left out";
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/gen/Path.obj"));
}

// The UV islands example: the cube's cross layout is one component, exported flat at UV x 100 with its
// triangles; a mesh the builder refuses names the reason.
TEST(PlughostCli, UVIslandsActionExportsEachComponentFlat)
{
  TempFolder folder;
  std::string out = folder.path + "/islands";
  Result r = RunPlughost("run " + std::string(PLUGHOST_SOURCE_DIR) + "/examples/uvislands.json --out " + out + " " +
                         kTestPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string flat = ReadFile(out + "/Cube-comp0.obj");
  size_t vertices = 0, faces = 0;
  std::istringstream lines(flat);
  for (std::string line; std::getline(lines, line);)
  {
    vertices += line.rfind("v ", 0) == 0;
    faces += line.rfind("f ", 0) == 0;
  }
  EXPECT_EQ(vertices, 14u); // a cube's cross net
  EXPECT_EQ(faces, 12u);
  EXPECT_NE(flat.find("v 25 0 0\n"), std::string::npos) << flat;
  EXPECT_FALSE(std::filesystem::exists(out + "/Cube-comp1.obj"));
  EXPECT_TRUE(std::filesystem::exists(out + "/flat.png"));

  std::string scene = folder.Write("fin.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "polygon", "name": "Fin", "points": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, -1, 0], [0, 0, 1]],
     "polygons": [[0, 1, 2], [1, 0, 3], [0, 1, 4]],
     "tags": [{"type": "uvw", "uvw": [[0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0], [1, 0, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0],
                                     [0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 2, 0]]}]}],
    "actions": [{"uvislands": "Fin"}]})");
  r = RunPlughost("run " + scene + " --out " + folder.path + "/fin " + kTestPlugins);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("edges of more than two polygons"), std::string::npos) << r.err;
}

// Meshes the builder completes with slivers or closed components in its report still export: a cube whose UVs are
// all one point (one closed component), a strip with a triangle of no area.
TEST(PlughostCli, UVIslandsActionExportsMeshesWithSliversAndClosedComponents)
{
  const std::string kZeroUV = "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
  struct Case
  {
    const char* name;
    std::string object;
  };
  const Case cases[] = {
    {"cube with one UV point",
     R"({"type": "polygon", "name": "Mesh", "points": [[0,0,0], [1,0,0], [1,1,0], [0,1,0], [0,0,1], [1,0,1], [1,1,1], [0,1,1]],
        "polygons": [[0,3,2,1], [4,5,6,7], [0,1,5,4], [1,2,6,5], [2,3,7,6], [3,0,4,7]],
        "tags": [{"type": "uvw", "uvw": [)" +
       kZeroUV + "," + kZeroUV + "," + kZeroUV + "," + kZeroUV + "," + kZeroUV + "," + kZeroUV + "]}]}"},
    {"strip with a triangle of no area",
     R"({"type": "polygon", "name": "Mesh", "points": [[0,0,0], [1,0,0], [2,0,0], [0,1,0], [1,1,0]],
        "polygons": [[0,1,4,3], [0,2,1]],
        "tags": [{"type": "uvw", "uvw": [[0,0,0, 1,0,0, 1,1,0, 0,1,0], [0,0,0, 2,0,0, 1,0,0, 1,0,0]]}]})"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::string scene = folder.Write("mesh.json", R"({"format": "plughost-scene", "version": 1, "objects": [)" +
                                                    c.object + R"(], "actions": [{"uvislands": "Mesh"}]})");
    Result r = RunPlughost("run " + scene + " --out " + folder.path + "/out " + kTestPlugins);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/out/Mesh-comp0.obj"));
  }
}
