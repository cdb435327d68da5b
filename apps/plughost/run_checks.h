// What plughost run checks before it writes anything, and how it stops and shows that it is working.
#pragma once
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_actions.h"
#include "host_error.h"
#include "host_renderjobs.h"

namespace plughost
{
// SIGINT and SIGTERM ask the host to stop (its break test answers TRUE from then on); a second signal ends the
// program at once.
void InstallStopHandlers();

// While it lives, a stop that the run has not answered a second after the first SIGINT or SIGTERM ends the program
// as a stopped run: a computation that tests for no stop (a plug-in's sparse solve) would keep it going for minutes.
// The run's thread is held where it is, the temporary of a write under way removed, a line says so, and the program
// ends at once with status 2 (no destructor runs under threads that still compute); the files already written are
// whole and stay. Made on the run's thread, after InstallStopHandlers.
class StopDeadline
{
public:
  explicit StopDeadline(const std::string& scene);
  ~StopDeadline();

  // The run answered the stop, or ended without one: the deadline no longer applies. Called on the run's thread;
  // when the program is already being ended, it does not return.
  void Answered();

private:
  void Watch();
  void EndRunUnlessAnswered();

  std::string line_;
  pthread_t run_;
  std::atomic<int> state_{0};
  std::thread watcher_;
};

// Snapshot and render file names are distinct and collide with no other output: not "scene.json", and not
// ending in ".obj" (the meshes' names) nor in an image format's extension other than PNG's.
bool CheckOutputNames(const std::string& scene, const std::vector<host::actions::Action>& actions,
                      const host::render::RenderJobs& jobs, host::Error* error);

// The objects that actions name exist in the loaded document, up to the first action that may add objects (a
// command, the UV islands export).
bool CheckActionObjects(const std::string& scene, const std::vector<host::actions::Action>& actions, BaseDocument* doc,
                        host::Error* error);

// The output folder can be written, and holds none of the files the scene reads, so a run never overwrites its
// own input.
bool CheckOutputFolder(const std::string& scene, const std::string& outFolder, host::Error* error);

// "43% (3 of 7 steps)": how much of a pass is done.
std::string Fraction(long done, long total);

// While it lives, a line on a terminal that says what runs, how much of it is done and for how long, once it
// has run a second.
class ProgressLine
{
public:
  explicit ProgressLine(const std::string& what);
  ~ProgressLine();

  // Steps done of a total; may be called from any thread.
  void Update(long done, long total);

private:
  void Run();

  std::string what_;
  std::atomic<long> stepsDone_{0};
  std::atomic<long> stepsTotal_{0};
  std::mutex lock_;
  std::condition_variable done_;
  bool finished_ = false;
  bool shown_ = false;
  std::thread ticker_;
};
} // namespace plughost
