// plughost run, in-process, when the allocator refuses blocks: exit 3 with the reason, no partial file, nothing
// leaked; a failure swept over the allocations of every example scene; a second stop signal during a write, and a
// stop that is not answered within a second; the evaluation's progress fraction.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "files/file_io.h"
#include "ge_memory.h"
#include "run_checks.h"
#include "read_file.h"
#include "temp_folder.h"
#include "host_memory.h"

namespace
{
// Scenes named host_* play the host's own test tool, which lives with the test plug-ins (as in the showcase).
plughost::Options PluginsFor(const std::string& scene)
{
  plughost::Options options;
  bool hostScene = std::filesystem::path(scene).filename().string().rfind("host_", 0) == 0;
  options.pluginFolder = hostScene ? PLUGHOST_TEST_PLUGIN_DIR : PLUGHOST_PLUGIN_DIR;
  return options;
}

bool HasPartialFile(const std::vector<std::string>& names)
{
  for (const std::string& name : names)
    if (name.find(".partial-") != std::string::npos)
      return true;
  return false;
}

struct RunOutcome
{
  int status;
  std::string err;
  std::vector<std::string> written;
  VLONG leakedBlocks;
  VLONG allocations;
};

// One whole run of a scene into a fresh folder; what it printed on the error stream, wrote and left allocated.
RunOutcome RunOnce(const std::string& scene, VLONG failAt = 0, const std::string& failTag = "")
{
  TempFolder folder;
  std::string out = folder.path + "/out";
  host::memory::Watch watch;
  VLONG allocationsBefore = host::memory::AllocationCount();
  if (failAt > 0)
    host::memory::FailNthAllocation(failAt);
  if (!failTag.empty())
    host::memory::FailTag(failTag);
  plughost::EnableUVIslandsAction(); // as the program does before it runs a scene
  testing::internal::CaptureStderr();
  int status = plughost::RunScene(PluginsFor(scene), scene, out);
  std::string err = testing::internal::GetCapturedStderr();
  host::memory::ClearFailures();
  return RunOutcome{status, err, FileNamesIn(out), watch.LeakedBlocks(),
                    host::memory::AllocationCount() - allocationsBefore};
}

std::string Example(const std::string& name)
{
  return std::string(PLUGHOST_SOURCE_DIR) + "/examples/" + name;
}

std::vector<std::string> ExampleScenes()
{
  std::vector<std::string> scenes;
  for (const std::string& name : FileNamesIn(std::string(PLUGHOST_SOURCE_DIR) + "/examples"))
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
      scenes.push_back(name);
  return scenes;
}

// Which allocation requests of a run get refused: an even spread of at most 12 that holds the first and the
// last. PLUGHOST_SWEEP_RUNS=N allows N runs per scene; 0 refuses each request in turn.
std::vector<VLONG> FailurePoints(VLONG allocations)
{
  const char* wanted = std::getenv("PLUGHOST_SWEEP_RUNS");
  const VLONG mostRuns = wanted ? std::atoll(wanted) : 12;
  VLONG stride = mostRuns <= 0 || allocations <= mostRuns ? 1 : (allocations + mostRuns - 1) / mostRuns;
  std::vector<VLONG> points;
  for (VLONG n = 1; n <= allocations; n += stride)
    points.push_back(n);
  if (!points.empty() && points.back() != allocations)
    points.push_back(allocations);
  return points;
}
} // namespace

TEST(PlughostMemory, ARefusedBlockInAPluginExitsWithThreeAndWritesNothing)
{
  // Every array of the smoothing deformer refused: its evaluation fails and keeps the points, which would look
  // like a finished run.
  RunOutcome whole = RunOnce(Example("smooth.json"));
  ASSERT_EQ(whole.status, plughost::kOk) << whole.err;
  RunOutcome refused = RunOnce(Example("smooth.json"), 0, "dynamicArray");
  EXPECT_EQ(refused.status, plughost::kOutOfMemory);
  EXPECT_NE(refused.err.find("memory ran out during the run"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
  EXPECT_TRUE(refused.written.empty()) << refused.written.front();
  EXPECT_EQ(refused.leakedBlocks, 0);
}

TEST(PlughostMemory, ARefusalWhileLoadingIsReportedAsMemoryNotAsBadInput)
{
  // The cube's points and polygons live in variable tags.
  RunOutcome refused = RunOnce(Example("cube.json"), 0, "basetag.cpp");
  RunOutcome byCount = RunOnce(Example("cube.json"), 1);
  for (const RunOutcome& r : {refused, byCount})
  {
    EXPECT_EQ(r.status, plughost::kOutOfMemory) << r.err;
    EXPECT_NE(r.err.find("memory ran out"), std::string::npos) << r.err;
    EXPECT_TRUE(r.written.empty());
    EXPECT_EQ(r.leakedBlocks, 0);
  }
}

// Each example scene run with one allocation request refused: never a crash, a leak, a partial file or exit 0.
class ExampleSweep : public testing::TestWithParam<std::string>
{
};

TEST_P(ExampleSweep, SurvivesARefusalAtEachAllocation)
{
  const std::string scene = Example(GetParam());
  RunOutcome whole = RunOnce(scene);
  ASSERT_EQ(whole.status, plughost::kOk) << whole.err;
  ASSERT_EQ(whole.leakedBlocks, 0);
  std::vector<VLONG> points = FailurePoints(whole.allocations);
  RecordProperty("allocations", std::to_string(whole.allocations));
  RecordProperty("refused", std::to_string(points.size()));
  for (VLONG n : points)
  {
    SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(whole.allocations));
    RunOutcome r = RunOnce(scene, n);
    EXPECT_EQ(r.status, plughost::kOutOfMemory) << r.err;
    EXPECT_NE(r.err.find("memory ran out"), std::string::npos) << r.err;
    EXPECT_EQ(r.leakedBlocks, 0);
    EXPECT_FALSE(HasPartialFile(r.written));
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleSweep, testing::ValuesIn(ExampleScenes()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.size() - 5);
                           for (char& c : name)
                             if (!std::isalnum((unsigned char)c))
                               c = '_';
                           return name;
                         });

TEST(PlughostProgress, FractionOfStepsDone)
{
  EXPECT_EQ(plughost::Fraction(3, 7), "42% (3 of 7 steps)");
  EXPECT_EQ(plughost::Fraction(7, 7), "100% (7 of 7 steps)");
  EXPECT_EQ(plughost::Fraction(9, 7), "100% (7 of 7 steps)");
  EXPECT_EQ(plughost::Fraction(0, 0), "0%");
}

TEST(PlughostStops, ASecondSignalDuringAWriteEndsTheProgramWithoutItsTemporary)
{
  // In a child process with plughost's handlers: the first signal asks for a stop, the second ends the program
  // at once, while the write is under way. It ends by that signal, which a shell reports as 128 + its number
  // (130 for SIGINT, 143 for SIGTERM).
  for (int stopSignal : {SIGINT, SIGTERM})
  {
    SCOPED_TRACE(stopSignal == SIGINT ? "SIGINT" : "SIGTERM");
    TempFolder folder;
    std::string path = folder.path + "/Grid.obj";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
      plughost::InstallStopHandlers();
      host::files::WriteThroughTemporary(
        path,
        [stopSignal](const std::string& temporary) {
          std::FILE* file = std::fopen(temporary.c_str(), "w");
          std::fputs("v 0 0 0\n", file);
          std::fflush(file);
          raise(stopSignal);
          raise(stopSignal);
          return true;
        },
        nullptr);
      _exit(0); // not reached
    }
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == stopSignal) << raw;
    EXPECT_TRUE(FileNamesIn(folder.path).empty()) << FileNamesIn(folder.path).front();
  }
}

TEST(PlughostStops, AStopNotAnsweredWithinASecondEndsTheProgramAsStoppedWithoutTheWriteUnderWay)
{
  // In a child process with plughost's handlers and deadline: one file is written whole, then a write starts, the
  // signal comes, and the writer computes on without testing for a stop. A second later the program ends with
  // status 2: the whole file stays, the write under way leaves nothing, and a line says why.
  TempFolder folder, capture;
  const std::string whole = folder.path + "/Whole.obj";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    std::FILE* err = std::fopen((capture.path + "/err").c_str(), "w");
    dup2(fileno(err), 2);
    plughost::InstallStopHandlers();
    plughost::StopDeadline deadline("s.json");
    auto writeLine = [](const std::string& temporary) {
      std::FILE* file = std::fopen(temporary.c_str(), "w");
      std::fputs("v 0 0 0\n", file);
      return std::fclose(file) == 0;
    };
    host::files::WriteThroughTemporary(whole, writeLine, nullptr);
    host::files::WriteThroughTemporary(
      folder.path + "/Cut.obj",
      [&](const std::string& temporary) {
        writeLine(temporary);
        raise(SIGTERM);
        // A computation that asks for no stop, far longer than the deadline.
        for (int i = 0; i < 600; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
      },
      nullptr);
    _exit(0); // not reached
  }
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  const std::string err = ReadFile(capture.path + "/err");
  ASSERT_TRUE(WIFEXITED(raw)) << raw;
  EXPECT_EQ(WEXITSTATUS(raw), plughost::kStopped);
  EXPECT_EQ(err, "error: s.json: stopped: the run did not answer the stop within a second (a computation that tests "
                 "for no stop), so plughost ended it there; the files written so far are whole\n");
  EXPECT_EQ(FileNamesIn(folder.path), std::vector<std::string>{"Whole.obj"});
  EXPECT_EQ(ReadFile(whole), "v 0 0 0\n");
}
