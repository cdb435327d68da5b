// plughost run against hostile scenes: refused before anything is written, colliding outputs, inputs in the
// output folder, out-of-range values clamped with a warning, loops of shader links, and the documented exit status
// for usage errors.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "run_plughost.h"
#include "temp_folder.h"

namespace
{
// A run that takes far longer than the wait before its signal, even in the fastest build.
const int kSignalGridCells = 200;
const int kSignalAfterMs = 700;

using Result = PlughostResult;

// plughost started in the background with the real plug-ins, its outputs going to files.
pid_t StartPlughost(const std::string& scene, const std::string& out, const std::string& capture)
{
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, (capture + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, (capture + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string plugins = PLUGHOST_PLUGIN_DIR;
  const char* argv[] = {PLUGHOST_PROGRAM, "run",       scene.c_str(),   "--out",
                        out.c_str(),      "--plugins", plugins.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, PLUGHOST_PROGRAM, &files, nullptr, const_cast<char* const*>(argv), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// A smoothing deformer at its most iterations on a grid of cells x cells quads.
// Whether the process catches sig yet (Linux: the SigCgt mask of /proc/PID/status); under a loaded sanitizer build
// the program can take longer than any fixed pause to install its handlers.
bool Catches(pid_t pid, int sig)
{
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  return false;
}

bool WaitUntilCatching(pid_t pid, int sig)
{
  for (int waited = 0; waited < 60000; waited += 10)
  {
    if (Catches(pid, sig))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string LongSmoothingScene(TempFolder& folder, int cells, int iterations = 20, const std::string& actions = "")
{
  std::string obj;
  for (int y = 0; y <= cells; ++y)
    for (int x = 0; x <= cells; ++x)
      obj += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * 7 + y * 13) % 5) + "\n";
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x)
    {
      int p = y * (cells + 1) + x + 1;
      obj += "f " + std::to_string(p) + " " + std::to_string(p + 1) + " " + std::to_string(p + cells + 2) + " " +
             std::to_string(p + cells + 1) + "\n";
    }
  folder.Write("in/meshes/grid.obj", obj);
  return folder.Write("in/s.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "polygon", "name": "Grid", "obj": "meshes/grid.obj", "children": [
      {"type": 1021149, "name": "Smooth", "data": [{"id": 2000, "type": "long", "value": )" +
                                     std::to_string(iterations) + "}]}]}]" + actions + "}");
}

// Starts plughost on scene, sends SIGTERM a little after it catches signals and returns its exit status (-1 when
// the signal itself ended it, or it could not be started), with its error stream in err.
int StopWithSignal(const std::string& scene, const std::string& out, TempFolder& folder, std::string* err)
{
  pid_t pid = StartPlughost(scene, out, folder.path);
  if (pid <= 0 || !WaitUntilCatching(pid, SIGTERM))
    return -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(kSignalAfterMs));
  int raw = 0;
  if (kill(pid, SIGTERM) != 0 || waitpid(pid, &raw, 0) != pid)
    return -1;
  *err = ReadFile(folder.path + "/err");
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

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
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       ++it)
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
    {R"(, "actions": [{"tool": 1999101}, {"drag": [[10, 10], {"pixel": [20, 20], "snapshot": "scene.json"}]}])",
     "at /actions/1/drag/1/snapshot: the output name \"scene.json\" is kept"},
    {R"(, "actions": [{"snapshot": "v.png"}, {"tool": 1999101}, {"drag": [[10, 10], {"pixel": [20, 20], "snapshot": "v.png"}]}])",
     "at /actions/2/drag/1/snapshot: the output name \"v.png\" is used at /actions/0/snapshot too"},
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
  EXPECT_NE(r.err.find("warning: " + scene +
                       ": at /objects/0/data/0/value: parameter 1000: -100 lies outside its range, 0 is used"),
            std::string::npos)
    << r.err;
  EXPECT_NE(ReadFile(folder.path + "/out/scene.json").find(R"({"id": 1000, "type": "real", "value": 0.0})"),
            std::string::npos);

  // A value set by an action is brought within the range as well, as an edit in the panel would be.
  std::string set = folder.Write("set.json", R"({"format": "plughost-scene", "version": 1,
    "objects": [{"type": 1999001, "name": "Probe"}],
    "actions": [{"set": "Probe", "data": [{"id": 1000, "type": "real", "value": -100}]}]})");
  Result setRun = RunPlughost("run " + set + " --out " + folder.path + "/set " + kTestPlugins);
  EXPECT_EQ(setRun.status, 0) << setRun.err;
  EXPECT_NE(ReadFile(folder.path + "/set/scene.json").find(R"({"id": 1000, "type": "real", "value": 0.0})"),
            std::string::npos)
    << ReadFile(folder.path + "/set/scene.json");
}

TEST(PlughostHostile, ALoopOfShaderLinksFailsTheRenderInsteadOfRecursing)
{
  // The material's colour channel shows shader 2; each case gives the shaders below it and their links. A loop
  // would start (and free) the same shader inside itself for ever.
  struct Case
  {
    const char* what;
    const char* shaders;
    int status;
  };
  const Case cases[] = {
    {"things linked to itself", R"({"type": 1013018, "id": 2, "data": [{"id": 1000, "type": "link", "value": 2}]})", 1},
    {"star density linked to itself",
     R"({"type": 1025032, "id": 2, "data": [{"id": 10000, "type": "link", "value": 2}]})", 1},
    {"time shift of itself", R"({"type": 1025504, "id": 2, "data": [{"id": 1000, "type": "link", "value": 2}]})", 1},
    {"things of stars whose density is the things",
     R"({"type": 1013018, "id": 2, "data": [{"id": 1000, "type": "link", "value": 3}], "shaders": [
       {"type": 1025032, "id": 3, "data": [{"id": 10000, "type": "link", "value": 2}]}]})",
     1},
    {"one star shader as thing and mask (no loop)",
     R"({"type": 1013018, "id": 2, "data": [{"id": 1000, "type": "link", "value": 3},
       {"id": 8000, "type": "link", "value": 3}], "shaders": [{"type": 1025032, "id": 3}]})",
     0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::string scene = folder.Write("s.json", std::string(R"({"format": "plughost-scene", "version": 1,
      "materials": [{"type": "material", "name": "looped", "id": 1, "data": [{"id": 1003, "type": "link", "value": 2}],
        "shaders": [)") + c.shaders + R"(]}],
      "objects": [
        {"type": "sphere", "name": "ball", "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}]},
        {"type": "camera", "name": "camera", "matrix": [[0, 0, -800], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}],
      "render": [{"output": "g.png", "size": [16, 16], "mode": "raytrace", "camera": "camera"}]})");
    Result r = RunPlughost("run " + scene + " --out " + folder.path + "/out");
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status != 0)
    {
      EXPECT_NE(r.err.find("the material \"looped\" failed to start its render (-102)"), std::string::npos) << r.err;
    }
  }
}

TEST(PlughostHostile, ASignalDuringAnActionsEvaluationWritesNoMeshes)
{
  // The first evaluation smooths once; the action asks for twenty iterations, and the signal comes during that
  // evaluation: its half-smoothed meshes are not written.
  TempFolder folder;
  std::string scene =
    LongSmoothingScene(folder, kSignalGridCells, 1,
                       R"(, "actions": [{"set": "Smooth", "data": [{"id": 2000, "type": "long", "value": 20}]}])");
  std::string out = folder.path + "/result"; // "out" and "err" take the program's streams
  std::string err;
  EXPECT_EQ(StopWithSignal(scene, out, folder, &err), 2) << err;
  EXPECT_EQ(FilesIn(out), 0u) << err;
}

TEST(PlughostHostile, ASignalDuringARenderStopsItAndWritesNoPicture)
{
  // A render far longer than the wait before the signal: the frame stops at the next row and is not written.
  TempFolder folder;
  std::string scene = folder.Write("in/s.json", R"({"format": "plughost-scene", "version": 1,
    "objects": [{"type": "sphere", "name": "Ball"},
      {"type": "camera", "name": "Cam", "matrix": [[0, 0, -400], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}],
    "render": [{"output": "big.png", "size": [2000, 2000], "samples": 16, "mode": "raytrace", "camera": "Cam"}]})");
  std::string out = folder.path + "/result"; // "out" and "err" take the program's streams
  std::string err;
  EXPECT_EQ(StopWithSignal(scene, out, folder, &err), 2) << err;
  EXPECT_NE(err.find("stopped"), std::string::npos) << err;
  EXPECT_EQ(err.find("cannot be written"), std::string::npos) << "the render ran to its end first: " << err;
  EXPECT_FALSE(std::filesystem::exists(out + "/big.png"));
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
    objects += std::string(i ? ", " : "") +
               R"({"type": "polygon", "name": "Cube", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]]})";
  std::string scene =
    folder.Write("s.json", R"({"format": "plughost-scene", "version": 1, "objects": [)" + objects + "]}");
  Result r = RunPlughost("run " + scene + " --out " + folder.path + "/out " + kTestPlugins);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(folder.path + "/out"), 301u);
  EXPECT_TRUE(std::filesystem::exists(folder.path + "/out/Cube_300.obj"));
}

TEST(PlughostHostile, ASignalDuringARealRunStopsItWithTwoAndWritesNothing)
{
  using Clock = std::chrono::steady_clock;
  TempFolder folder;
  std::string scene = LongSmoothingScene(folder, kSignalGridCells);
  for (int signal : {SIGINT, SIGTERM})
  {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    std::string out = folder.path + "/out" + std::to_string(signal);
    pid_t pid = StartPlughost(scene, out, folder.path);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntilCatching(pid, signal));
    std::this_thread::sleep_for(std::chrono::milliseconds(kSignalAfterMs));
    Clock::time_point sent = Clock::now();
    ASSERT_EQ(kill(pid, signal), 0);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    double stopSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
    std::string err = ReadFile(folder.path + "/err");
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself: " << err;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << err;
    EXPECT_NE(err.find("the evaluation was stopped; nothing was written"), std::string::npos) << err;
    EXPECT_EQ(FilesIn(out), 0u);
    EXPECT_LT(stopSeconds, 10.0) << "the break test is asked between iterations";
  }
}
