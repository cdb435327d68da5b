// plughost run against hostile scenes: refused before anything is written, colliding outputs, inputs in the
// output folder, out-of-range values clamped with a warning, loops of shader links, signals that stop a run (within
// a second where no break test answers), and the documented exit status for usage errors.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run_plughost.h"
#include "temp_folder.h"

namespace
{
// A run that takes far longer than the wait before its signal, even in the fastest build.
const int kSignalGridCells = 200;
const int kSignalAfterMs = 700;

using Result = PlughostResult;

// plughost started in the background with the real plug-ins, its outputs going to files.
pid_t StartPlughost(const std::string& scene, const std::string& out, const std::string& capture,
                    const std::string& plugins = PLUGHOST_PLUGIN_DIR)
{
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, (capture + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, (capture + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

// A grid of cells x cells quads as an OBJ file, its heights varying.
std::string GridObj(int cells)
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
  return obj;
}

std::string LongSmoothingScene(TempFolder& folder, int cells, int iterations = 20, const std::string& actions = "")
{
  folder.Write("in/meshes/grid.obj", GridObj(cells));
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
    // Snapshots, views and renders read their size through one reader with one limit.
    {R"(, "render": [{"mode": "raytrace", "output": "a.png", "size": [8193, 1]}])",
     "at /render/0/size/0: a picture side lies in 1..8192"},
    {R"(, "actions": [{"snapshot": "v.png", "size": [8193, 1]}])",
     "at /actions/0/size/0: a picture side lies in 1..8192"},
    {R"(, "actions": [{"view": 0, "size": [64, 0]}])", "at /actions/0/size/1: a picture side lies in 1..8192"},
    {R"(, "actions": [{"snapshot": "scene.json"}])", "at /actions/0/snapshot: the output name \"scene.json\" is kept"},
    {R"(, "actions": [{"snapshot": "Cube.OBJ"}])", "at /actions/0/snapshot: the output name \"Cube.OBJ\" is kept"},
    {R"(, "actions": [{"snapshot": "v.png"}, {"snapshot": "v.png"}])",
     "at /actions/1/snapshot: the output name \"v.png\" is used at /actions/0/snapshot too"},
    // Pictures are PNG whatever their name: a name with any other extension is refused, case aside, with the name
    // to write.
    {R"(, "actions": [{"snapshot": "a.jpg"}])",
     "at /actions/0/snapshot: the picture name \"a.jpg\" ends in .jpg, but pictures are written as PNG: end it in "
     ".png (\"a.png\")"},
    {R"(, "actions": [{"snapshot": "a.heif"}])", "the picture name \"a.heif\" ends in .heif"},
    {R"(, "actions": [{"snapshot": "a.JXL"}])", "the picture name \"a.JXL\" ends in .jxl"},
    {R"(, "render": [{"mode": "raytrace", "output": "r.svg"}])", "the picture name \"r.svg\" ends in .svg"},
    {R"(, "actions": [{"snapshot": "my view.final"}])",
     "the picture name \"my view.final\" ends in .final, but pictures are written as PNG: end it in .png (\"my "
     "view.png\")"},
    {R"(, "actions": [{"snapshot": "v.png.bak"}])", "ends in .bak, but pictures are written as PNG: end it in .png "
                                                    "(\"v.png\")"},
    {R"(, "render": [{"mode": "raytrace", "output": "b.TIFF"}])",
     "at /render/0/output: the picture name \"b.TIFF\" ends in .tiff"},
    {R"(, "actions": [{"tool": 1999101}, {"drag": [[10, 10], {"pixel": [20, 20], "snapshot": "d.jpeg"}]}])",
     "at /actions/1/drag/1/snapshot: the picture name \"d.jpeg\" ends in .jpeg"},
    {R"(, "actions": [{"preview": "p.tga", "object": "Cube", "parameter": 1000}])",
     "at /actions/0/preview: the picture name \"p.tga\" ends in .tga"},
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

// Names without an extension, or whose last dot starts no extension (digits only, or more than eight characters),
// promise no format and are taken as they are, as is .png in any case.
TEST(PlughostHostile, PictureNamesWithoutAnotherExtensionAreTaken)
{
  const char* const names[] = {"view", "frame.001", "v1.5", "shot.PNG", "take.twelveletters", "a.png"};
  std::string actions;
  for (const char* name : names)
    actions += std::string(actions.empty() ? "" : ", ") + R"({"snapshot": ")" + name + R"(", "size": [8, 8]})";
  TempFolder folder;
  std::string scene = folder.Write("s.json", SceneWith(R"(, "actions": [)" + actions + "]"));
  std::string out = folder.path + "/out";
  Result r = RunPlughost("run " + scene + " --out " + out + " " + kTestPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : names)
  {
    std::ifstream in(out + "/" + name, std::ios::binary);
    char signature[8] = {};
    in.read(signature, sizeof(signature));
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << name;
  }
}

// A picture the disk cannot take is reported with the first failure, not with what removing its temporary met
// afterwards (libpng removes its file itself). A file size limit stands in for a full disk: it needs no mount.
TEST(PlughostHostile, APictureThatCannotBeWrittenIsReportedWithTheSystemsReason)
{
  struct Case
  {
    std::string sections;
    std::string message; // after the output folder
  };
  const Case cases[] = {
    {R"(, "render": [{"mode": "raytrace", "output": "r.png", "size": [1000, 800]}])",
     "/r.png: cannot be written (file too large)\n"},
    {R"(, "actions": [{"snapshot": "v.png", "size": [1000, 800]}])",
     "snapshot v.png: the picture cannot be written to OUT (file too large)\n"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.sections);
    TempFolder folder;
    std::string scene = folder.Write("s.json", SceneWith(c.sections));
    std::string out = folder.path + "/out";
    // 2 blocks (1 KB in dash's blocks, 2 KB in bash's): the mesh and scene.json fit, the pictures (over 4 KB) do not.
    std::string command = "trap '' XFSZ; ulimit -f 2; " + std::string(PLUGHOST_PROGRAM) + " run " + scene + " --out " +
                          out + " " + kTestPlugins + " >/dev/null 2>" + folder.path + "/err";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::ifstream in(folder.path + "/err");
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string message = c.message;
    if (message.find("OUT") != std::string::npos)
      message.replace(message.find("OUT"), 3, out);
    else
      message = out + message;
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_EQ(FilesIn(out), 0u) << "a failed run removes what it wrote";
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
  EXPECT_NE(
    r.err.find("warning: " + scene +
               ": at /objects/0/data/0/value: parameter 1000 (Strength): -100 lies outside its range, 0 is used"),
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

TEST(PlughostHostile, ALoopOfShaderLinksIsRefusedWhenTheSceneIsRead)
{
  // The material's colour channel shows shader 2; each case gives the shaders below it and their links. A loop
  // would start (and free) the same shader inside itself for ever: it is refused at the link that closes it,
  // before anything is written.
  struct Case
  {
    const char* what;
    const char* shaders;
    int status;
    const char* place;
  };
  const Case cases[] = {
    {"things linked to itself", R"({"type": 1013018, "id": 2, "data": [{"id": 1000, "type": "link", "value": 2}]})", 1,
     "shaders/0/data/0/value"},
    {"star density linked to itself",
     R"({"type": 1025032, "id": 2, "data": [{"id": 10000, "type": "link", "value": 2}]})", 1, "shaders/0/data/0/value"},
    {"time shift of itself", R"({"type": 1025504, "id": 2, "data": [{"id": 1000, "type": "link", "value": 2}]})", 1,
     "shaders/0/data/0/value"},
    {"things of stars whose density is the things",
     R"({"type": 1013018, "id": 2, "data": [{"id": 1000, "type": "link", "value": 3}], "shaders": [
       {"type": 1025032, "id": 3, "data": [{"id": 10000, "type": "link", "value": 2}]}]})",
     1, "shaders/0/shaders/0/data/0/value"},
    {"two time shifts linking each other",
     R"({"type": 1025504, "id": 2, "data": [{"id": 1000, "type": "link", "value": 3}]},
       {"type": 1025504, "id": 3, "data": [{"id": 1000, "type": "link", "value": 2}]})",
     1, "shaders/1/data/0/value"},
    {"one star shader as thing and mask (no loop)",
     R"({"type": 1013018, "id": 2, "data": [{"id": 1000, "type": "link", "value": 3},
       {"id": 8000, "type": "link", "value": 3}], "shaders": [{"type": 1025032, "id": 3}]})",
     0, ""},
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
      EXPECT_NE(r.err.find(std::string("at /materials/0/") + c.place + ": this link closes a loop of shader links"),
                std::string::npos)
        << r.err;
      EXPECT_EQ(FilesIn(folder.path + "/out"), 0u);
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
    // On a loaded machine the signal can come while the scene or its OBJ file is still read, which answers it too,
    // and an iteration can outlast the second after which plughost ends a run that has not answered.
    EXPECT_TRUE(err.find("the evaluation was stopped; nothing was written") != std::string::npos ||
                err.find("the run did not answer the stop within a second") != std::string::npos ||
                err.find("stopped while it was read") != std::string::npos ||
                err.find("the reading was stopped") != std::string::npos)
      << err;
    EXPECT_EQ(FilesIn(out), 0u);
    EXPECT_LT(stopSeconds, 10.0) << "the break test is asked between iterations";
  }
}

// A signal during the largest render a scene may ask for (8192 x 8192, 16 x 16 samples a pixel, so a row takes
// long too; two threads, to leave the machine to the other tests) is answered at once: the threads stop between
// pixels and the frame is let go, not cleared. The answer took 10 to 25 s when the rows not rendered were cleared
// on one thread and each thread finished its row first.
TEST(PlughostHostile, ASignalDuringABigRenderIsAnsweredAtOnceWithoutAPicture)
{
  using Clock = std::chrono::steady_clock;
  const int kRenderingMs = 1500; // the scene is read, evaluated and written long before
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer writes the shadow of the freed frame, 200 MB of memory touched afresh: 2 to 4 s here.
  const double kAnswerSeconds = 10.0;
#else
  const double kAnswerSeconds = 3.0; // a second is promised; the rest is room for a loaded machine
#endif
  TempFolder folder;
  std::string scene = folder.Write("in/s.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "sphere", "name": "Ball", "data": [{"id": 1110, "type": "real", "value": 100}]},
    {"type": "camera", "name": "Cam", "matrix": [[0, 0, -400], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}],
    "render": [{"output": "big.png", "size": [8192, 8192], "samples": 16, "threads": 2,
                 "mode": "raytrace"}]})");
  std::string out = folder.path + "/result";
  pid_t pid = StartPlughost(scene, out, folder.path);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilCatching(pid, SIGINT));
  std::this_thread::sleep_for(std::chrono::milliseconds(kRenderingMs));
  Clock::time_point sent = Clock::now();
  ASSERT_EQ(kill(pid, SIGINT), 0);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  const double answerSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
  RecordProperty("answer_ms", std::to_string((int)(answerSeconds * 1000.0)));
  std::string err = ReadFile(folder.path + "/err");
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself: " << err;
  EXPECT_EQ(WEXITSTATUS(raw), 2) << err;
  // The render answers before its next row; where a row takes longer than a second (a sanitizer build), plughost
  // ends the run itself a second after the signal.
  EXPECT_TRUE(err.find("stopped during this render; its picture was not written") != std::string::npos ||
              err.find("the run did not answer the stop within a second") != std::string::npos)
    << err;
  EXPECT_FALSE(std::filesystem::exists(out + "/big.png"));
  EXPECT_LT(answerSeconds, kAnswerSeconds);
}

namespace
{
// A stop that no break test answers ends the run this long after the signal at the latest: the second plughost
// waits, and time for a loaded machine to schedule its watcher and end a process holding a large factorisation.
const double kStopAnswerBoundSeconds = 3.0;
// A smoothing whose one iteration takes far longer than that (many seconds in the fastest build): the squared
// operator of a grid of this many cells a side.
const int kUnansweredGridCells = 500;

// plughost started as StartPlughost starts it, with its standard output on a pseudo-terminal as on a user's
// terminal, so that it shows its progress line; terminal is the other end (-1 when none could be made).
pid_t StartPlughostOnATerminal(const std::string& scene, const std::string& out, const std::string& capture,
                               int& terminal)
{
  terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0 || !ptsname(terminal))
    return -1;
  const std::string side = ptsname(terminal);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, side.c_str(), O_WRONLY | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&files, 2, (capture + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const char* argv[] = {PLUGHOST_PROGRAM, "run",       scene.c_str(),       "--out",
                        out.c_str(),      "--plugins", PLUGHOST_PLUGIN_DIR, nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, PLUGHOST_PROGRAM, &files, nullptr, const_cast<char* const*>(argv), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// Reads the terminal until text shows on it (TRUE), it closes, or two minutes pass.
bool WaitForText(int terminal, const std::string& text)
{
  std::string shown;
  for (int waited = 0; waited < 120000; waited += 100)
  {
    pollfd ready = {terminal, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0)
      continue;
    char bytes[256];
    ssize_t got = read(terminal, bytes, sizeof(bytes));
    if (got <= 0)
      return false;
    shown.append(bytes, (size_t)got);
    if (shown.find(text) != std::string::npos)
      return true;
  }
  return false;
}

bool WaitForFile(const std::string& path)
{
  for (int waited = 0; waited < 120000 && !std::filesystem::exists(path); waited += 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return std::filesystem::exists(path);
}

// Whether the file holds a whole PNG: its signature first and its end chunk last.
bool IsWholePng(const std::string& path)
{
  const std::string bytes = ReadFile(path);
  const std::string signature = "\x89PNG\r\n\x1a\n", end = std::string("IEND\xae\x42\x60\x82", 8);
  return bytes.size() > signature.size() + end.size() && bytes.compare(0, signature.size(), signature) == 0 &&
         bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}
} // namespace

// A stop that the run cannot answer, because the computation under way asks no break test (the sparse solve of a
// smoothing, as the deformer evaluates it or as the command runs it), ends the run a second after the signal: status
// 2, a line saying so, the files already written kept whole and no temporary left.
TEST(PlughostHostile, AStopThatAComputationDoesNotAnswerEndsTheRunWithinASecond)
{
  using Clock = std::chrono::steady_clock;
  const std::string squared = R"({"id": 2000, "type": "long", "value": 1}, {"id": 6000, "type": "long", "value": 1})";
  struct Case
  {
    const char* what;
    std::string sections; // after the grid, which is smoothed by a deformer when the objects' list stays open
    bool onTerminal; // the signal comes once the evaluation shows its progress line; else once before.png is written
    std::vector<std::string> kept;
  };
  const Case cases[] = {
    {"the deformer, evaluated",
     R"(, "children": [{"type": 1021149, "name": "Smooth", "data": [)" + squared + "]}]}]",
     true,
     {}},
    {"the command, run by an action",
     R"(}], "actions": [{"snapshot": "before.png", "size": [64, 64]}, {"command": 1016317, "active": ["Grid"],
       "gadgets": [{"id": 1000, "type": "real", "value": 100}, )" +
       squared + R"(], "press": [200000]}])",
     false,
     {"before.png"}},
  };
  TempFolder folder;
  folder.Write("in/meshes/grid.obj", GridObj(kUnansweredGridCells));
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string scene = folder.Write("in/s.json", R"({"format": "plughost-scene", "version": 1, "objects": [
      {"type": "polygon", "name": "Grid", "obj": "meshes/grid.obj")" +
                                                          c.sections + "}");
    const std::string out = folder.path + "/result" + std::to_string(&c - cases);
    int terminal = -1;
    pid_t pid = c.onTerminal ? StartPlughostOnATerminal(scene, out, folder.path, terminal)
                             : StartPlughost(scene, out, folder.path);
    ASSERT_GT(pid, 0);
    // The progress line shows once the evaluation has run a second; the command starts right after the snapshot.
    const bool started = c.onTerminal ? WaitForText(terminal, "evaluating") : WaitForFile(out + "/before.png");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    if (terminal >= 0)
      close(terminal);
    std::printf("%s: the stop was answered %.2f s after the signal\n", c.what, seconds);
    const std::string err = ReadFile(folder.path + "/err");
    ASSERT_TRUE(started) << err;
    ASSERT_TRUE(WIFEXITED(raw)) << err;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << err;
    EXPECT_NE(err.find(": stopped: the run did not answer the stop within a second"), std::string::npos) << err;
    EXPECT_LT(seconds, kStopAnswerBoundSeconds) << err;
    EXPECT_EQ(FileNamesIn(out), c.kept) << "no temporary is left";
    for (const std::string& name : c.kept)
      EXPECT_TRUE(IsWholePng(out + "/" + name)) << name;
  }
}

// A signal while a large OBJ file is read: the reading asks for a stop as evaluation does.
TEST(PlughostHostile, ASignalWhileAnObjIsReadStopsTheRunWithTwo)
{
  const int kPoints = 2500000;
  TempFolder folder;
  std::string obj;
  obj.reserve((size_t)kPoints * 8);
  for (int i = 0; i < kPoints; ++i)
    obj += "v 1 2 3\n";
  folder.Write("in/big.obj", obj);
  std::string scene = folder.Write("in/s.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "polygon", "name": "Big", "obj": "big.obj"}]})");
  std::string out = folder.path + "/result"; // "out" and "err" hold what plughost prints
  pid_t pid = StartPlughost(scene, out, folder.path);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  std::string err = ReadFile(folder.path + "/err");
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself: " << err;
  EXPECT_EQ(WEXITSTATUS(raw), 2) << err;
  // The signal comes as the run starts: the reading, the first step that asks, stops it (the scene's own reading
  // when the signal comes before the OBJ's; the OBJ reader's stop alone is tested in obj_stop_test.cpp). On a
  // machine so loaded that the reading ends before the signal comes, the evaluation stops it instead.
  EXPECT_TRUE(err.find("big.obj: line ") != std::string::npos ||
              err.find("s.json: stopped while it was read") != std::string::npos ||
              err.find("evaluation was stopped") != std::string::npos)
    << err;
  EXPECT_EQ(FilesIn(out), 0u);
}

namespace
{
const std::string kPlugins = std::string("--plugins ") + PLUGHOST_PLUGIN_DIR;

const char* const kTriangle =
  R"({"type": "polygon", "name": "Tri", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]]})";

std::string Scene(const std::string& objects, const std::string& sections = "")
{
  return R"({"format": "plughost-scene", "version": 1, "objects": [)" + objects + "]" + sections + "}";
}

// A run of a scene with the real plug-ins into a fresh folder.
Result RunScene(TempFolder& folder, const std::string& text, const std::string& out = "out")
{
  std::string scene = folder.Write("s.json", text);
  return RunPlughost("run " + scene + " --out " + folder.path + "/" + out + " " + kPlugins);
}

struct RefusedCase
{
  const char* what;
  std::string scene;
  const char* message;
};

// What a run of a scene ends with: its status, a message on the error stream, and for a run that succeeds an
// entry of the written scene.json (the value the node held).
struct OutcomeCase
{
  const char* what;
  std::string scene;
  int status;
  const char* message;
  const char* saved;
};

void ExpectOutcomes(const std::vector<OutcomeCase>& cases)
{
  for (const OutcomeCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Result r = RunScene(folder, c.scene);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status != 0)
      EXPECT_EQ(FilesIn(folder.path + "/out"), 0u) << r.err;
    else
      EXPECT_NE(ReadFile(folder.path + "/out/scene.json").find(c.saved), std::string::npos)
        << ReadFile(folder.path + "/out/scene.json");
  }
}

// Each case fails with status 1, names its place or cause, and leaves the output folder empty.
void ExpectRefusedWithNothingWritten(const std::vector<RefusedCase>& cases)
{
  std::vector<OutcomeCase> outcomes;
  for (const RefusedCase& c : cases)
    outcomes.push_back({c.what, c.scene, 1, c.message, ""});
  ExpectOutcomes(outcomes);
}
} // namespace

TEST(PlughostHostile, NonFiniteValuesAreRefusedAtTheirPlaceAndNonFiniteResultsWriteNothing)
{
  const std::string duplicate = R"({"type": 1017821, "name": "Dup", "data": [{"id": 10000, "type": "long", "value": 3},
    {"id": 10002, "type": "vector", "value": OFFSET}], "children": [)" +
                                std::string(kTriangle) + "]}";
  auto withOffset = [&](const std::string& offset) {
    std::string text = duplicate;
    return text.replace(text.find("OFFSET"), 6, offset);
  };
  const std::string snapshot = R"(, "actions": [{"snapshot": "v.png", "size": [32, 32]}])";
  ExpectRefusedWithNothingWritten({
    {"a parameter that is not a number", Scene(withOffset(R"(["nan", 0, 0])")),
     "at /objects/0/data/1/value: parameter 10002 is not a finite number"},
    {"an infinite parameter", Scene(withOffset(R"([0, "-inf", 0])")), "at /objects/0/data/1/value: parameter 10002"},
    {"a spline tangent", Scene(R"({"type": "spline", "name": "S", "points": [[0,0,0], [1,0,0]],
       "tangents": [[0,0,0, "nan",0,0], [0,0,0, 0,0,0]]})"),
     "at /objects/0/tangents/0/3: expected a finite number"},
    {"a UV coordinate",
     Scene(R"({"type": "polygon", "name": "Tri", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]],
       "tags": [{"type": "uvw", "uvw": [[0,0,0, 1,0,0, 0,"inf",0, 0,1,0]]}]})"),
     "at /objects/0/tags/0/uvw/0/7: expected a finite number"},
    {"an edited point", Scene(kTriangle, R"(, "actions": [{"edit": "Tri", "points": [[0, "nan", 0, 0]]}])"),
     "at /actions/0/points/0/1: expected a finite number"},
    {"edited UVs", Scene(kTriangle, R"(, "actions": [{"edit": "Tri", "uvw": [[0, 0,0,0, 0,0,0, 0,0,0, 0,0,"nan"]]}])"),
     "at /actions/0/uvw/0/12: expected a finite number"},
    {"a set value",
     Scene(withOffset("[0, 0, 0]"),
           R"(, "actions": [{"set": "Dup", "data": [{"id": 10002, "type": "vector", "value": [0, "nan", 0]}]}])"),
     "at /actions/0/data/0/value: expected finite numbers"},
    {"geometry that a finite offset makes infinite", Scene(withOffset("[1e308, 0, 0]"), snapshot),
     "point 0 of Tri.3 is not finite, so nothing is written"},
  });
}

TEST(PlughostHostile, NonFiniteUVsAreNeitherMadeNorWritten)
{
  // UVs near the largest numbers: the island's centre overflows, and scaling about it would make NaN.
  ExpectRefusedWithNothingWritten({
    {"equalize over huge UVs",
     Scene(R"({"type": "polygon", "name": "Tri", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]],
       "tags": [{"type": "uvw", "uvw": [[1e308,0,0, 1e308,1e308,0, 0,1e308,0, 0,1e308,0]]}]})",
           R"(, "actions": [{"command": 1034411, "active": ["Tri"]}])"),
     "command 1034411 is not registered, not enabled, or failed"},
  });
}

TEST(PlughostHostile, FailuresThatTheSceneShowsAreFoundWhenItIsRead)
{
  const std::string longName(300, 'n');
  ExpectRefusedWithNothingWritten({
    {"a render output holding NUL", Scene(kTriangle, R"(, "render": [{"output": "a\u0000b.png", "mode": "raytrace"}])"),
     "at /render/0/output: the output is a plain file name"},
    {"a render output longer than a file name",
     Scene(kTriangle, R"(, "render": [{"output": ")" + longName + R"(.png", "mode": "raytrace"}])"),
     "at /render/0/output: the output is a plain file name"},
    {"a snapshot named with NUL", Scene(kTriangle, R"(, "actions": [{"snapshot": "v\u0000.png"}])"),
     "at /actions/0/snapshot: the snapshot is a plain file name"},
    {"set on an object that does not exist", Scene(kTriangle, R"(, "actions": [{"snapshot": "v.png", "size": [32, 32]},
       {"set": "Nobody", "data": [{"id": 1000, "type": "real", "value": 1}]}])"),
     "at /actions/1/set: no object is named \"Nobody\""},
    {"an edit before a command", Scene(kTriangle, R"(, "actions": [{"edit": "Nobody", "points": [[0, 1, 1, 1]]},
       {"command": 1016317}])"),
     "at /actions/0/edit: no object is named \"Nobody\""},
  });

  // An object name longer than a file name gives a shortened file name, not a failure.
  TempFolder folder;
  Result r = RunScene(folder, Scene(R"({"type": "polygon", "name": ")" + longName +
                                    R"(", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]]})"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path + "/out/" + std::string(200, 'n') + ".obj"));
}

TEST(PlughostHostile, AFailingActionOrRenderLeavesNoFilesOfTheRun)
{
  // Each fails after a snapshot (and for the render, the meshes and scene.json) was written: the button lies in
  // a dialog that only the command opens.
  ExpectRefusedWithNothingWritten({
    {"a button the dialog does not have", Scene(kTriangle, R"(, "actions": [{"snapshot": "v.png", "size": [32, 32]},
       {"command": 1016317, "active": ["Tri"], "press": [424242]}])"),
     "command 1016317: button 424242 is missing or disabled"},
  });

  // A render that cannot be written (a folder stands at its name) fails after the meshes and scene.json.
  TempFolder folder;
  std::filesystem::create_directories(folder.path + "/out/r.png");
  Result r =
    RunScene(folder, Scene(kTriangle, R"(, "render": [{"output": "r.png", "size": [8, 8], "mode": "raytrace"}])"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("r.png: cannot be written (is a directory)"), std::string::npos) << r.err;
  EXPECT_EQ(FilesIn(folder.path + "/out"), 1u) << "only the folder that was there before";
}

namespace
{
// A ball, a box and the camera placed from `where` (the camera `camera` farther along), rendered under the default
// light, whose shadow rays leave the ball and the box.
std::string PlacedScene(const std::string& where, const std::string& camera)
{
  return Scene(R"({"type": "sphere", "name": "Ball", "matrix": [)" + where + R"(, [1,0,0], [0,1,0], [0,0,1]],
      "data": [{"id": 1110, "type": "real", "value": 60}]},
    {"type": "cube", "name": "Box", "matrix": [)" +
                 where + R"(, [1,0,0], [0,1,0], [0,0,1]]},
    {"type": "camera", "name": "Cam", "matrix": [)" +
                 camera + R"(, [1,0,0], [0,1,0], [0,0,1]]})",
               R"(, "render": [{"output": "r.png", "size": [24, 16], "mode": "raytrace"}])");
}
} // namespace

TEST(PlughostHostile, ScenesAtAnyDistanceRenderOrAreRefusedWithoutAborting)
{
  auto far = [](const char* at) { return std::string("[") + at + ", " + at + ", " + at + "]"; };
  struct Case
  {
    const char* what;
    std::string scene;
    const char* refusal; // null: the picture is written
  } cases[] = {
    {"a scene 1e20 from the origin", PlacedScene(far("1e20"), far("1e20")), nullptr},
    {"1e30", PlacedScene(far("1e30"), far("1e30")), nullptr},
    {"1e34, where shadow rays start beyond single precision's reach", PlacedScene(far("1e34"), far("1e34")), nullptr},
    {"1e300", PlacedScene(far("1e300"), far("1e300")), nullptr},
    {"a scene 1e34 from a camera at the origin", PlacedScene(far("1e34"), "[0, 0, -500]"),
     "at /render/0: a mesh lies too far from the camera for the ray tracer"},
    {"a box 1e-6 across beside one 1e7 across",
     Scene(R"({"type": "cube", "name": "Speck", "data": [{"id": 1100, "type": "vector", "value": [1e-6, 1e-6, 1e-6]}]},
       {"type": "cube", "name": "Hall", "data": [{"id": 1100, "type": "vector", "value": [1e7, 1e7, 1e7]}]})",
           R"(, "render": [{"output": "r.png", "size": [24, 16], "mode": "raytrace"}])"),
     "or the meshes' sizes lie more than 1e12 apart"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Result r = RunScene(folder, c.scene);
    EXPECT_EQ(r.status, c.refusal ? 1 : 0) << r.err;
    if (c.refusal)
    {
      EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
      EXPECT_EQ(FilesIn(folder.path + "/out"), 0u);
    }
    else
      EXPECT_TRUE(std::filesystem::exists(folder.path + "/out/r.png")) << r.err;
  }
}

TEST(PlughostHostile, ClampedRenderValuesWarnAndNonFiniteCamerasAreRefused)
{
  const std::string effect = R"(, "render": [{"output": "r.png", "size": [8, 8], "mode": "raytrace",
    "effects": [{"type": 1024853, "data": [{"id": 1000, "type": "real", "value": EXPOSURE}]}]}])";
  auto withExposure = [&](const std::string& exposure) {
    std::string text = effect;
    return Scene(kTriangle, text.replace(text.find("EXPOSURE"), 8, exposure));
  };
  TempFolder folder;
  Result clamped = RunScene(folder, withExposure("-5"));
  EXPECT_EQ(clamped.status, 0) << clamped.err;
  EXPECT_NE(
    clamped.err.find("warning: " + folder.path +
                     "/s.json: at /render/0/effects/0/data/0/value: parameter 1000 (Exposure): -5 lies outside its "
                     "range, 0 is used"),
    std::string::npos)
    << clamped.err;

  ExpectRefusedWithNothingWritten({
    {"an exposure that is not a number", withExposure(R"("nan")"),
     "at /render/0/effects/0/data/0/value: parameter 1000 is not a finite number"},
    {"a snapshot camera of NaN",
     Scene(kTriangle,
           R"(, "actions": [{"snapshot": "v.png", "camera": {"matrix": [[0,0,"nan"], [1,0,0], [0,1,0], [0,0,1]]}}])"),
     "at /actions/0/camera/matrix/0/2: expected a finite number"},
    {"an infinite zoom",
     Scene(kTriangle, R"(, "actions": [{"snapshot": "v.png", "camera": {"matrix": [[0,0,-5], [1,0,0], [0,1,0], [0,0,1]],
       "zoom": "inf"}}])"),
     "at /actions/0/camera/zoom: expected a finite number"},
    {"a camera object of infinite zoom", Scene(std::string(kTriangle) + R"(, {"type": "camera", "name": "Cam",
       "data": [{"id": 1002, "type": "real", "value": "inf"}]})"),
     "at /objects/1/data/0/value: parameter 1002 is not a finite number"},
    {"a view camera of NaN",
     Scene(kTriangle, R"(, "actions": [{"view": 0, "camera": {"matrix": [[0,0,0], ["nan",0,0], [0,1,0], [0,0,1]]}}])"),
     "at /actions/0/camera/matrix/1/0: expected a finite number"},
  });
}

TEST(PlughostHostile, AnOutputFolderThatCannotBeWrittenIsFoundFirst)
{
  // A folder of a virtual file system refuses new files even to the super-user. The scene itself is broken too:
  // the folder is checked before the scene is read.
  TempFolder folder;
  std::string scene = folder.Write("s.json", "{ not json");
  Result r = RunPlughost("run " + scene + " --out /sys/kernel " + kPlugins);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/sys/kernel: the output folder cannot be written ("), std::string::npos) << r.err;
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(PlughostHostile, MemoryThatRunsOutAnywhereEndsWithThree)
{
  // Under a lowered address-space limit: a frame too large to allocate, and a scene too large to hold while it is
  // read. (Address sanitizers reserve more address space than any such limit.)
  const std::string limit = "ulimit -v 300000; ";
  TempFolder folder;
  std::string render = folder.Write("render.json", Scene(kTriangle, R"(, "render": [{"output": "big.png",
    "size": [8192, 8192], "mode": "raytrace"}])"));
  std::string points = "[0, 0, 0]";
  for (int i = 1; i < 3000000; ++i)
    points += ", [" + std::to_string(i % 1000) + ", " + std::to_string(i / 1000) + ", 0]";
  std::string big = folder.Write(
    "big.json", Scene(R"({"type": "polygon", "name": "P", "points": [)" + points + R"(], "polygons": [[0, 1, 2]]})"));
  for (const std::string& scene : {render, big})
  {
    SCOPED_TRACE(scene);
    std::string out = folder.path + "/out";
    TempFolder capture;
    std::string command = "sh -c '" + limit + PLUGHOST_PROGRAM + " run " + scene + " --out " + out + " " + kPlugins +
                          "' >" + capture.path + "/out 2>" + capture.path + "/err";
    int raw = std::system(command.c_str());
    std::string err = ReadFile(capture.path + "/err");
    ASSERT_TRUE(WIFEXITED(raw)) << err;
    EXPECT_EQ(WEXITSTATUS(raw), 3) << err;
    EXPECT_NE(err.find("memory ran out"), std::string::npos) << err;
    EXPECT_EQ(FilesIn(out), 0u) << err;
  }
}

// plughost run of scene into out, its address space limited to limitKb (in a child: setrlimit, then exec); its exit
// status (-1 when a signal ended it) and its error stream.
int RunWithAddressLimit(const std::string& scene, const std::string& out, rlim_t limitKb, std::string* err)
{
  TempFolder capture;
  std::string errPath = capture.path + "/err";
  pid_t pid = fork();
  if (pid == 0)
  {
    rlimit limit{limitKb * 1024, limitKb * 1024};
    int errFile = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int nothing = open("/dev/null", O_WRONLY);
    if (setrlimit(RLIMIT_AS, &limit) != 0 || errFile < 0 || nothing < 0 || dup2(errFile, 2) < 0 || dup2(nothing, 1) < 0)
      _exit(100);
    execl(PLUGHOST_PROGRAM, PLUGHOST_PROGRAM, "run", scene.c_str(), "--out", out.c_str(), "--plugins",
          PLUGHOST_PLUGIN_DIR, (char*)nullptr);
    _exit(101);
  }
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid)
    return -2;
  *err = ReadFile(errPath);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(PlughostHostile, ALargeSceneUnderAnAddressSpaceLimitEndsWithThreeAndWritesNothing)
{
  // 1.5 M points in 24 MB. Under these limits memory ran out while the parsed scene was freed, whose destructor
  // needs memory of its own, at the end of reading or while the run unwound; others end elsewhere in the run.
  const rlim_t limitsKb[] = {290000, 300000, 330000, 340000, 350000};
  std::string points, polygons;
  for (int i = 0; i < 1500000; ++i)
    points += (i ? ", [" : "[") + std::to_string(i % 1000) + ", " + std::to_string(i / 1000) + ", " +
              std::to_string(i * 7 % 13) + "]";
  for (int p = 0; p < 40 * 1000; ++p)
    if (p % 1000 != 999)
      polygons += (polygons.empty() ? "[" : ", [") + std::to_string(p) + ", " + std::to_string(p + 1) + ", " +
                  std::to_string(p + 1001) + ", " + std::to_string(p + 1000) + "]";
  TempFolder folder;
  std::string scene = folder.Write("big.json", R"({"format": "plughost-scene", "version": 1, "objects": [{"type":
    "polygon", "name": "P", "points": [)" + points +
                                                 R"(], "polygons": [)" + polygons + "]}]}");
  for (rlim_t limitKb : limitsKb)
  {
    SCOPED_TRACE(limitKb);
    std::string out = folder.path + "/out" + std::to_string(limitKb), err;
    EXPECT_EQ(RunWithAddressLimit(scene, out, limitKb, &err), 3) << err;
    EXPECT_NE(err.find("memory ran out"), std::string::npos) << err;
    EXPECT_EQ(FilesIn(out), 0u) << err;
  }
}
#endif

TEST(PlughostHostile, ASplineAskingForEndlessIntermediatePointsIsBoundedWithAWarning)
{
  // A cubic spline of two spans with natural intermediate points, a billion asked per span.
  TempFolder folder;
  Result r = RunScene(folder, Scene(R"({"type": "spline", "name": "S", "points": [[0,0,0], [1,1,0], [2,0,0]],
    "data": [{"id": 1000, "type": "long", "value": 1}, {"id": 1001, "type": "long", "value": 1},
      {"id": 1003, "type": "long", "value": 1000000000}]})"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("at /objects/0/data/2/value: parameter 1003 (Intermediate Points): 1000000000 lies outside its "
                       "range, 1000 is used"),
            std::string::npos)
    << r.err;
  std::istringstream obj(ReadFile(folder.path + "/out/S.obj"));
  size_t points = 0;
  for (std::string line; std::getline(obj, line);)
    points += line.rfind("v ", 0) == 0;
  EXPECT_EQ(points, 2u * 1001u + 1u) << "each span: its start and 1000 intermediate points; then the end";
}

TEST(PlughostHostile, ASignalStopsALongDragReplay)
{
  // Every step writes a snapshot, so the replay takes long; the signal comes once the first one is written. The
  // replay ends there, as an escape would, and the snapshot of its last step is never written. The host's test
  // tool drags through every step; the transform tool, pressed on nothing, drags none, and the steps it left are
  // reported after it.
  struct Case
  {
    const char* plugins;
    const char* tool;
  };
  const Case cases[] = {{PLUGHOST_TEST_PLUGIN_DIR, "1999101"}, {PLUGHOST_PLUGIN_DIR, "1025505"}};
  std::string steps;
  for (int i = 0; i < 3000; ++i)
    steps +=
      R"({"pixel": [)" + std::to_string(10 + i % 50) + R"(, 20], "snapshot": "s)" + std::to_string(i) + R"(.png"}, )";
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.tool);
    TempFolder folder;
    std::string scene = folder.Write(
      "in/s.json",
      Scene(R"({"type": "camera", "name": "Front", "matrix": [[0, 0, -500], [1, 0, 0], [0, 1, 0], [0, 0, 1]]})",
            R"(, "actions": [{"view": 0, "size": [100, 60], "camera": "Front"}, {"tool": )" + std::string(c.tool) +
              R"(}, {"drag": [)" + steps + R"({"pixel": [5, 5], "snapshot": "last.png"}]}])"));
    std::string out = folder.path + "/result";
    pid_t pid = StartPlughost(scene, out, folder.path, c.plugins);
    ASSERT_GT(pid, 0);
    for (int waited = 0; waited < 120000 && !std::filesystem::exists(out + "/s0.png"); waited += 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    std::string err = ReadFile(folder.path + "/err");
    ASSERT_TRUE(WIFEXITED(raw)) << err;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << err;
    EXPECT_FALSE(std::filesystem::exists(out + "/last.png")) << "the replay ran to its end: " << err;
  }
}

namespace
{
// A smoothing deformer under a triangle, with the given data entries, and the scene's other sections.
std::string SmoothingScene(const std::string& entries, const std::string& sections = "")
{
  return Scene(R"({"type": "polygon", "name": "Tri", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]],
    "children": [{"type": 1021149, "name": "Smooth", "data": [)" +
                 entries + "]}]}",
               sections);
}

const char* const kSet = R"(, "actions": [{"set": "Smooth", "data": [ENTRY]}])";

std::string SetAction(const std::string& entry)
{
  std::string text = kSet;
  return text.replace(text.find("ENTRY"), 5, entry);
}

// The transform tool taken up with one setting.
std::string ToolAction(const std::string& entry)
{
  return R"(, "actions": [{"tool": 1025505, "settings": [)" + entry + "]}]";
}
} // namespace

// Every number reaches the node (or the tool) as its parameter's type and within its range, however the scene, an
// action or a tool's settings give it; another type is refused at its place.
TEST(PlughostHostile, AValueOfAnotherTypeIsConvertedAndClampedOrRefusedAtItsPlace)
{
  const std::string iterations = R"({"id": 2000, "type": "long", "value": 1})";
  ExpectOutcomes({
    {"an llong for a long", SmoothingScene(R"({"id": 2000, "type": "llong", "value": 25})"), 0,
     "at /objects/0/children/0/data/0/value: parameter 2000 (Iterations): 25 lies outside its range, 20 is used",
     R"({"id": 2000, "type": "long", "value": 20})"},
    // Below 32 bits rather than above, where the run without the conversion would smooth for ever.
    {"an llong beyond 32 bits for a long",
     SmoothingScene(R"({"id": 2000, "type": "llong", "value": -9007199254740993})"), 0,
     "parameter 2000 (Iterations) is a long: the llong -9007199254740993 is taken as -2147483648",
     R"({"id": 2000, "type": "long", "value": 1})"},
    {"an llong for a real", SmoothingScene(R"({"id": 1000, "type": "llong", "value": 200000})"), 0,
     "parameter 1000 (Strength): 200000 lies outside its range, 100000 is used",
     R"({"id": 1000, "type": "real", "value": 100000.0})"},
    {"a vector for a real", SmoothingScene(R"({"id": 1000, "type": "vector", "value": [1, 2, 3]})"), 1,
     "at /objects/0/children/0/data/0/type: parameter 1000 (Strength) holds a real, and a vector cannot be converted "
     "to one",
     ""},
    {"a string for a real", SmoothingScene(R"({"id": 1000, "type": "string", "value": "strong"})"), 1,
     "at /objects/0/children/0/data/0/type: parameter 1000 (Strength) holds a real, and a string cannot be", ""},
    {"a link for a long", SmoothingScene(R"({"id": 2000, "type": "link", "value": null})"), 1,
     "at /objects/0/children/0/data/0/type: parameter 2000 (Iterations) holds a long, and a link cannot be", ""},
    {"an action's llong for a long",
     SmoothingScene(iterations, SetAction(R"({"id": 2000, "type": "llong", "value": 25})")), 0, "",
     R"({"id": 2000, "type": "long", "value": 20})"},
    {"an action's vector for a real",
     SmoothingScene(iterations, SetAction(R"({"id": 1000, "type": "vector", "value": [1, 2, 3]})")), 1,
     "at /actions/0: parameter 1000 (Strength) holds a real, and a vector cannot be converted to one", ""},
    {"a tool's vector for a real",
     SmoothingScene(iterations, ToolAction(R"({"id": 1003, "type": "vector", "value": [1, 2, 3]})")), 1,
     "at /actions/0/settings/0/type: parameter 1003 (Rotate step) holds a real, and a vector cannot be", ""},
    {"a tool's llong for a real",
     SmoothingScene(iterations, ToolAction(R"({"id": 1001, "type": "llong", "value": 10})")), 0, "",
     R"({"id": 2000, "type": "long", "value": 1})"},
  });
}

// A boolean is a menu of two choices: other numbers are refused, not clamped, since a clamp would turn -1 (which
// the node reads as on) into off. Booleans inside a group are checked too.
TEST(PlughostHostile, BooleansOtherThanZeroOrOneAreRefused)
{
  ExpectOutcomes({
    {"minus one", SmoothingScene(R"({"id": 4000, "type": "long", "value": -1})"), 1,
     "at /objects/0/children/0/data/0/value: parameter 4000 (Keep border fixed) is a boolean, long 0 (off) or 1 (on): "
     "-1 is neither",
     ""},
    {"two", SmoothingScene(R"({"id": 4000, "type": "long", "value": 2})"), 1, "2 is neither", ""},
    {"a real five", SmoothingScene(R"({"id": 4000, "type": "real", "value": 5.0})"), 1, "5 is neither", ""},
    {"five in the falloff's group", SmoothingScene(R"({"id": 5109, "type": "long", "value": 5})"), 1,
     "parameter 5109 (Invert) is a boolean, long 0 (off) or 1 (on): 5 is neither", ""},
    {"an action's five",
     SmoothingScene(R"({"id": 4000, "type": "long", "value": 1})",
                    SetAction(R"({"id": 4000, "type": "long", "value": 5})")),
     1, "at /actions/0: parameter 4000 (Keep border fixed) is a boolean", ""},
    {"a tool's five",
     SmoothingScene(R"({"id": 4000, "type": "long", "value": 1})",
                    ToolAction(R"({"id": 2001, "type": "long", "value": 5})")),
     1, "at /actions/0/settings/0/value: parameter 2001 (Refit box after drag) is a boolean", ""},
    {"zero", SmoothingScene(R"({"id": 4000, "type": "long", "value": 0})"), 0, "",
     R"({"id": 4000, "type": "long", "value": 0})"},
  });
}

// A menu value that makes the plug-in refuse its description (the falloff's shape, in the falloff's group) is
// refused with the choices the description lists, as every other menu's is.
TEST(PlughostHostile, AMenuValueThePluginCannotShowIsRefusedWithItsChoices)
{
  ExpectOutcomes({
    {"an unknown shape", SmoothingScene(R"({"id": 5105, "type": "long", "value": 12345})"), 1,
     "at /objects/0/children/0/data/0/value: parameter 5105 (Shape): 12345 is not one of its choices: 1019543 "
     "\"Infinite\", 1019544 \"Sphere\", 1019545 \"Linear\", 1021329 \"Cone\"",
     ""},
    {"an unknown shape beside an iteration count out of range",
     SmoothingScene(R"({"id": 2000, "type": "long", "value": 1000}, {"id": 5105, "type": "long", "value": 12345})"), 1,
     "parameter 5105 (Shape): 12345 is not one of its choices", ""},
    {"a tool's unknown mode",
     SmoothingScene(R"({"id": 4000, "type": "long", "value": 1})",
                    ToolAction(R"({"id": 3000, "type": "long", "value": 9})")),
     1, "at /actions/0/settings/0/value: parameter 3000 (Mode): 9 is not one of its choices: 0 \"Scale\"", ""},
    {"the sphere", SmoothingScene(R"({"id": 5105, "type": "long", "value": 1019544})"), 0, "",
     R"({"id": 5105, "type": "long", "value": 1019544})"},
  });
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(PlughostHostile, RenderThreadsThatCannotStartLeaveTheirRowsToTheOthers)
{
  // 64 render threads' stacks do not fit under the limit: the threads that start render the whole picture, the
  // same as without the limit. (Address sanitizers reserve more address space than the limit.)
  TempFolder folder;
  std::string scene = folder.Write("s.json", Scene(R"({"type": "cube", "name": "Box"})", R"(, "render": [{"output":
    "box.png", "size": [64, 64], "mode": "raytrace", "threads": 64}])"));
  std::string pictures[2];
  for (const char* limit : {"", "ulimit -v 1000000; "})
  {
    SCOPED_TRACE(limit);
    std::string out = folder.path + (*limit ? "/limited" : "/free");
    TempFolder capture;
    std::string command = "sh -c '" + std::string(limit) + PLUGHOST_PROGRAM + " run " + scene + " --out " + out + " " +
                          kPlugins + "' >" + capture.path + "/out 2>" + capture.path + "/err";
    int raw = std::system(command.c_str());
    std::string err = ReadFile(capture.path + "/err");
    ASSERT_TRUE(WIFEXITED(raw)) << err;
    ASSERT_EQ(WEXITSTATUS(raw), 0) << err;
    pictures[*limit ? 1 : 0] = ReadFile(out + "/box.png");
  }
  EXPECT_FALSE(pictures[0].empty());
  EXPECT_TRUE(pictures[0] == pictures[1]);
}
#endif

// A scene that repeats one mistake thousands of times gets a few warnings of each kind and the count of the rest,
// without a cost that grows with the square of the entries.
TEST(PlughostHostile, RepeatedWarningsOfOneKindAreSummarised)
{
  struct Case
  {
    const char* what;
    std::string scene;
    const char* shown; // the start of each warning shown, the folder's path left out
    const char* summary;
    int objFiles; // m1.obj ... each with a line record, which is warned about
  };
  std::string unknownIds;
  for (int i = 0; i < 50000; ++i)
    unknownIds +=
      (i ? ", " : "") + std::string(R"({"id": )") + std::to_string(1000000 + i) + R"(, "type": "real", "value": 1})";
  std::string strongDeformers;
  for (int i = 0; i < 20; ++i)
    strongDeformers +=
      std::string(i ? ", " : "") + R"({"type": 1021149, "data": [{"id": 1000, "type": "real", "value": -1}]})";
  std::string objObjects;
  for (int i = 1; i <= 7; ++i)
    objObjects += std::string(i > 1 ? ", " : "") + R"({"type": "polygon", "obj": "m)" + std::to_string(i) + R"(.obj"})";
  const Case cases[] = {
    {"50,000 unknown IDs on one node", SmoothingScene(unknownIds), "warning: s.json: at /objects/0/children/0/data/",
     "warning: s.json: 49995 more warnings like these: IDs that are not parameters of their node\n", 0},
    {"20 values out of range",
     Scene(R"({"type": "polygon", "name": "Tri", "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]],
       "children": [)" +
           strongDeformers + "]}"),
     "warning: s.json: at /objects/0/children/",
     "warning: s.json: 15 more warnings like these: values outside their parameter's range\n", 0},
    {"7 OBJ files with line records", Scene(objObjects), "warning: m",
     "warning: m7.obj: 2 more warnings like these: OBJ files holding records that are not read\n", 7},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write("s.json", c.scene);
    for (int i = 1; i <= c.objFiles; ++i)
      folder.Write("m" + std::to_string(i) + ".obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nl 1 2\n");
    Result r = RunPlughost("run s.json --out out " + kPlugins, folder.path);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    std::string inFolder = std::filesystem::canonical(folder.path).string() + "/";
    for (size_t at; (at = r.err.find(inFolder)) != std::string::npos;)
      r.err.erase(at, inFolder.size());
    std::istringstream lines(r.err);
    std::vector<std::string> warnings;
    for (std::string line; std::getline(lines, line);)
      warnings.push_back(line + "\n");
    ASSERT_EQ(warnings.size(), 6u) << r.err.substr(0, 2000);
    for (size_t i = 0; i < 5; ++i)
      EXPECT_EQ(warnings[i].rfind(c.shown, 0), 0u) << warnings[i];
    EXPECT_EQ(warnings[5], c.summary);
  }
}

// A signal while a large scene is read is answered there, not once the whole file is read and checked.
TEST(PlughostHostile, ASignalWhileTheSceneIsReadStopsTheReading)
{
  TempFolder folder;
  std::string points;
  for (int i = 0; i < 600000; ++i)
    points += (i ? ", [" : "[") + std::to_string(i % 1000) + ".5, " + std::to_string(i / 1000) + ".25, 0.125]";
  std::string scene = folder.Write(
    "in/s.json", Scene(R"({"type": "polygon", "name": "P", "points": [)" + points + R"(], "polygons": [[0, 1, 2]]})"));
  std::string out = folder.path + "/result";
  std::string err;
  EXPECT_EQ(StopWithSignal(scene, out, folder, &err), 2) << err;
  EXPECT_NE(err.find("s.json: stopped while it was read"), std::string::npos) << err;
  EXPECT_EQ(FilesIn(out), 0u);
}

namespace
{
// The area a written OBJ's faces cover, each face counted as the fan of its corners and every triangle as positive
// (faces lie in the xy plane).
double CoveredArea(const std::string& obj)
{
  std::vector<std::pair<double, double>> points;
  double sum = 0.0;
  std::istringstream lines(obj);
  for (std::string line; std::getline(lines, line);)
  {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "v")
    {
      double x = 0.0, y = 0.0;
      words >> x >> y;
      points.push_back({x, y});
    }
    if (kind != "f")
      continue;
    std::vector<size_t> corners;
    for (std::string word; words >> word;)
      corners.push_back(std::stoul(word) - 1);
    for (size_t k = 1; k + 1 < corners.size(); ++k)
    {
      const auto &a = points.at(corners[0]), &b = points.at(corners[k]), &c = points.at(corners[k + 1]);
      sum += std::fabs((b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first)) / 2;
    }
  }
  return sum;
}
} // namespace

// OBJ faces with each corner twice, or with a spike of corners on a line, are split inside their outline: their
// triangles cover the face's area once (a fan from the first corner covers the U's 7 as 11, the square's 4 as 5).
TEST(PlughostHostile, FacesWithRepeatedOrCollinearCornersAreSplitInsideThem)
{
  struct Face
  {
    const char* name;
    const char* obj;
    double area;
  };
  const Face faces[] = {
    {"U", "v 0 0 0\nv 3 0 0\nv 3 3 0\nv 2 3 0\nv 2 1 0\nv 1 1 0\nv 1 3 0\nv 0 3 0\nf 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8\n",
     7.0},
    {"Spike", "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 1 2 0\nv 1 3 0\nv 0 2 0\nf 1 2 3 4 5 4 6\n", 4.0},
  };
  TempFolder folder;
  std::string objects;
  for (const Face& f : faces)
  {
    folder.Write(std::string("in/") + f.name + ".obj", f.obj);
    objects += std::string(objects.empty() ? "" : ", ") + R"({"type": "polygon", "name": ")" + f.name +
               R"(", "obj": ")" + f.name + R"(.obj"})";
  }
  std::string scene = folder.Write("in/s.json", Scene(objects));
  Result r = RunPlughost("run " + scene + " --out " + folder.path + "/out " + kPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Face& f : faces)
    EXPECT_NEAR(CoveredArea(ReadFile(folder.path + "/out/" + f.name + ".obj")), f.area, 1e-9) << f.name;
}
