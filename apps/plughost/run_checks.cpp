// plughost run: output names and folder checked before anything is written, stop signals, the progress line.
#include "run_checks.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <system_error>
#include <thread>

#include "api_basedocument.h"
#include "commands.h"
#include "host_files.h"
#include "host_scene.h"
#include "host_stop.h"

namespace plughost
{
namespace
{
volatile sig_atomic_t stopSignals = 0;

// A stop that the run has not answered this long after the first signal ends the program.
const long long kStopAnswerNanoseconds = 1000000000LL;
// Sent by the deadline's watcher to the run's thread, which then waits for the end without touching a file.
const int kParkSignal = SIGUSR1;

// When the first stop signal came (CLOCK_MONOTONIC, in nanoseconds; 0 before it).
std::atomic<long long> firstStopAt{0};
// The write end of a pipe whose bytes wake the deadline's watcher; -1 before the first deadline. Never closed, so
// that a signal handler never writes into a descriptor that another file took over.
std::atomic<int> wakeWriteFd{-1};
int wakeReadFd = -1;
// Set by the watcher before it parks the run's thread; the run's thread sets runParked once it waits.
volatile sig_atomic_t endingRun = 0;
volatile sig_atomic_t runParked = 0;
// Whether the progress line stands unfinished on the terminal, so that the deadline's line starts on a new one.
std::atomic<bool> progressShown{false};

long long MonotonicNanoseconds()
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Async-signal-safe: one byte to the watcher, which then looks at the time and the state again.
void WakeDeadline()
{
  int fd = wakeWriteFd.load();
  if (fd < 0)
    return;
  const char byte = 1;
  ssize_t ignored = write(fd, &byte, 1);
  (void)ignored;
}

// Async-signal-safe: the signal again, delivered with its default action once the handler returns.
void EndByDefaultAction(int signal)
{
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

// The first signal asks for a stop (and starts the deadline); a second ends the program at once, without leaving
// the temporary files of writes under way.
void OnStopSignal(int signal)
{
  if (stopSignals++ == 0)
  {
    const int savedErrno = errno;
    long long unset = 0;
    firstStopAt.compare_exchange_strong(unset, MonotonicNanoseconds());
    host::RequestStop();
    WakeDeadline();
    errno = savedErrno;
    return;
  }
  host::files::RemoveTemporaries();
  EndByDefaultAction(signal);
}

// On the run's thread when the watcher ends the run: it waits there for the end, so it starts no write that the
// watcher's clean-up would miss. The signal from anywhere else keeps its default action.
void OnParkSignal(int signal)
{
  if (!endingRun)
    return EndByDefaultAction(signal);
  runParked = 1;
  for (;;)
    pause();
}

void WriteAll(int fd, const std::string& text)
{
  const char* at = text.data();
  size_t left = text.size();
  while (left > 0)
  {
    ssize_t written = write(fd, at, left);
    if (written <= 0)
      return;
    at += written;
    left -= (size_t)written;
  }
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
  if (text.size() < suffix.size())
    return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower((unsigned char)text[text.size() - suffix.size() + i]) != suffix[i])
      return false;
  return true;
}

// An extension: after the name's last dot (not its first character), up to this many letters and digits, one of
// them a letter. So "view.jpg" and "view.heif" have one and "frame.001", "v1.5" and "view" have none.
const size_t kMaxExtensionLength = 8;

// The name's extension in lowercase with its dot (".jpg"), or empty for a name without one.
std::string ExtensionOf(const std::string& name)
{
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot - 1 > kMaxExtensionLength)
    return "";
  std::string extension = ".";
  bool letter = false;
  for (size_t i = dot + 1; i < name.size(); ++i)
  {
    const unsigned char c = (unsigned char)name[i];
    if (!std::isalnum(c) || c >= 0x80)
      return "";
    letter = letter || std::isalpha(c);
    extension += (char)std::tolower(c);
  }
  return letter ? extension : "";
}

// Pictures are written as PNG only: a name ending in another extension would promise bytes the file does not hold.
const char* const kPictureExtension = ".png";

// What to write instead: the name with .png in place of its extension ("view.png" for "view.jpg").
std::string PngNameFor(const std::string& name, const std::string& extension)
{
  const std::string stem = name.substr(0, name.size() - extension.size());
  return ExtensionOf(stem) == kPictureExtension ? stem : stem + kPictureExtension;
}

std::string Resolved(const std::string& path)
{
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string FolderOf(const std::string& path)
{
  return path.substr(0, path.rfind('/'));
}
} // namespace

std::string Fraction(long done, long total)
{
  if (total <= 0)
    return "0%";
  done = std::min(std::max(done, 0L), total);
  return std::to_string(done * 100 / total) + "% (" + std::to_string(done) + " of " + std::to_string(total) + " steps)";
}

void InstallStopHandlers()
{
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

namespace
{
enum
{
  kDeadlineArmed,
  kDeadlineAnswered,
  kDeadlineEnding,
};

// How long the watcher waits for the run's thread to be held before it cleans up all the same.
const int kParkWaitMilliseconds = 200;

// Once per process: the pipe the first signal writes to.
bool OpenWakePipe()
{
  if (wakeWriteFd.load() >= 0)
    return true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    return false;
  wakeReadFd = ends[0];
  wakeWriteFd = ends[1];
  return true;
}

// Prints what the run left in the standard output's buffer, unless a thread holds the stream (the held run's
// thread may): those lines are then lost rather than the end waiting for ever.
void FlushStandardOutput()
{
  for (int tries = 0; tries < 10; ++tries)
  {
    if (ftrylockfile(stdout) == 0)
    {
      std::fflush(stdout);
      funlockfile(stdout);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
} // namespace

StopDeadline::StopDeadline(const std::string& scene)
  : line_("error: " + scene +
          ": stopped: the run did not answer the stop within a second (a computation that tests for no stop), so "
          "plughost ended it there; the files written so far are whole\n"),
    run_(pthread_self())
{
  if (!OpenWakePipe())
    return; // the run then answers a stop where it tests for one
  struct sigaction park = {};
  park.sa_handler = OnParkSignal;
  sigemptyset(&park.sa_mask);
  sigaction(kParkSignal, &park, nullptr);
  try
  {
    watcher_ = std::thread([this] { Watch(); });
  }
  catch (const std::system_error&)
  {
  }
}

StopDeadline::~StopDeadline()
{
  Answered();
  if (watcher_.joinable())
    watcher_.join();
}

void StopDeadline::Answered()
{
  int state = kDeadlineArmed;
  if (!state_.compare_exchange_strong(state, kDeadlineAnswered) && state == kDeadlineEnding)
    for (;;)
      pause(); // the watcher ends the program
  WakeDeadline();
}

void StopDeadline::Watch()
{
  for (;;)
  {
    int timeout = -1;
    if (long long signalled = firstStopAt.load())
    {
      long long left = signalled + kStopAnswerNanoseconds - MonotonicNanoseconds();
      if (left <= 0)
        return EndRunUnlessAnswered();
      timeout = (int)(left / 1000000) + 1;
    }
    pollfd wake = {wakeReadFd, POLLIN, 0};
    poll(&wake, 1, timeout);
    char bytes[64];
    while (read(wakeReadFd, bytes, sizeof(bytes)) > 0)
    {
    }
    if (state_.load() != kDeadlineArmed)
      return;
  }
}

void StopDeadline::EndRunUnlessAnswered()
{
  int state = kDeadlineArmed;
  if (!state_.compare_exchange_strong(state, kDeadlineEnding))
    return;
  // The run's thread is held first, so that it neither starts a write nor renames one into place while the
  // temporaries are removed; the other threads write no files.
  endingRun = 1;
  if (pthread_kill(run_, kParkSignal) == 0)
    for (int waited = 0; !runParked && waited < kParkWaitMilliseconds; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  host::files::RemoveTemporaries();
  FlushStandardOutput();
  if (progressShown)
    WriteAll(STDOUT_FILENO, "\n");
  WriteAll(STDERR_FILENO, line_);
  // No destructor or exit handler runs: threads still compute with what they would free.
  _exit(kStopped);
}

namespace
{
using host::actions::Action;

// The object names an action asks for, each with its place in the scene file.
std::vector<std::pair<std::string, std::string>> NamedObjects(const Action& a)
{
  std::vector<std::pair<std::string, std::string>> named;
  auto add = [&](const std::string& name, const std::string& key) {
    if (!name.empty())
      named.emplace_back(name, a.place + "/" + key);
  };
  switch (a.kind)
  {
    case Action::Kind::Edit: add(a.object, "edit"); break;
    case Action::Kind::Button: add(a.object, "object"); break;
    case Action::Kind::SetParameter: add(a.object, "set"); break;
    case Action::Kind::MoveHandle: add(a.object, "handle"); break;
    case Action::Kind::MoveObject: add(a.object, "move"); break;
    case Action::Kind::MenuPrepare: add(a.object, "menuprepare"); break;
    case Action::Kind::UVIslands: add(a.object, "uvislands"); break;
    case Action::Kind::Preview: add(a.object, "object"); break;
    case Action::Kind::Snapshot:
      add(a.setup.frame, "frame");
      add(a.highlightObject, "highlight/object");
      break;
    case Action::Kind::View:
      add(a.setup.frame, "frame");
      add(a.setup.cameraObject, "camera");
      break;
    case Action::Kind::Hover:
      if (!a.hover.pixel)
        add(a.hover.object, "hover/object");
      break;
    case Action::Kind::Drag:
      for (size_t i = 0; i < a.drag.size(); ++i)
        if (!a.drag[i].place.pixel)
          add(a.drag[i].place.object, "drag/" + std::to_string(i) + "/object");
      break;
    case Action::Kind::Command:
      for (size_t i = 0; i < a.active.size(); ++i)
        add(a.active[i], "active/" + std::to_string(i));
      break;
    default: break;
  }
  return named;
}
} // namespace

bool CheckActionObjects(const std::string& scene, const std::vector<host::actions::Action>& actions, BaseDocument* doc,
                        host::Error* error)
{
  for (const Action& a : actions)
  {
    for (const auto& named : NamedObjects(a))
      if (!doc->SearchObject(String(named.first.c_str())))
        return host::Fail(error, scene, named.second, "no object is named \"" + named.first + "\"");
    // Commands and the UV islands export may add objects; what follows them is found when it runs.
    if (a.kind == Action::Kind::Command || a.kind == Action::Kind::UVIslands)
      return true;
  }
  return true;
}

bool CheckOutputNames(const std::string& scene, const std::vector<host::actions::Action>& actions,
                      const host::render::RenderJobs& jobs, host::Error* error)
{
  std::map<std::string, std::string> placeOfName;
  auto claim = [&](const std::string& name, const std::string& place) {
    if (name == "scene.json" || EndsWith(name, ".obj"))
      return host::Fail(error, scene, place, "the output name \"" + name + "\" is kept for the scene and its meshes");
    const std::string extension = ExtensionOf(name);
    if (!extension.empty() && extension != kPictureExtension)
      return host::Fail(error, scene, place,
                        "the picture name \"" + name + "\" ends in " + extension +
                          ", but pictures are written as PNG: end it in .png (\"" + PngNameFor(name, extension) +
                          "\")");
    auto it = placeOfName.emplace(name, place);
    if (!it.second)
      return host::Fail(error, scene, place,
                        "the output name \"" + name + "\" is used at " + it.first->second + " too");
    return true;
  };
  for (const host::actions::Action& a : actions)
  {
    if (a.kind == host::actions::Action::Kind::Snapshot && !claim(a.output, a.place + "/snapshot"))
      return false;
    if (a.kind == host::actions::Action::Kind::Preview && !claim(a.output, a.place + "/preview"))
      return false;
    for (size_t i = 0; i < a.drag.size(); ++i)
      if (!a.drag[i].snapshot.empty() &&
          !claim(a.drag[i].snapshot, a.place + "/drag/" + std::to_string(i) + "/snapshot"))
        return false;
  }
  for (const host::render::RenderJob& job : jobs.jobs)
    if (!claim(job.output, job.place + "/output"))
      return false;
  return true;
}

// A file can be made in folder: probed with a hidden file that is removed at once, since permissions alone do
// not tell (a read-only file system, a folder of a virtual file system, the super-user).
bool CanWriteIn(const std::string& folder, host::Error* error)
{
  std::string probe = folder + "/.plughost-probe-XXXXXX";
  int fd = mkstemp(&probe[0]);
  if (fd < 0)
    return host::Fail(error, folder, "", "the output folder cannot be written (" + host::SystemReason(errno) + ")");
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool CheckOutputFolder(const std::string& scene, const std::string& outFolder, host::Error* error)
{
  if (!CanWriteIn(outFolder, error))
    return false;
  std::string out = Resolved(outFolder);
  std::vector<std::string> inputs;
  if (!host::scene::InputFiles(scene, inputs, error))
    return false;
  for (const std::string& input : inputs)
    if (!out.empty() && FolderOf(input) == out)
      return host::Fail(error, outFolder, "",
                        "the output folder holds " + input + ", which the scene reads; choose another folder");
  return true;
}

ProgressLine::ProgressLine(const std::string& what) : what_(what)
{
  if (isatty(fileno(stdout)))
    ticker_ = std::thread([this] { Run(); });
}

ProgressLine::~ProgressLine()
{
  {
    std::lock_guard<std::mutex> guard(lock_);
    finished_ = true;
  }
  done_.notify_all();
  if (ticker_.joinable())
    ticker_.join();
  if (shown_)
  {
    std::printf("\n");
    progressShown = false;
  }
}

void ProgressLine::Update(long done, long total)
{
  stepsDone_ = done;
  stepsTotal_ = total;
}

void ProgressLine::Run()
{
  auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> guard(lock_);
  while (!done_.wait_for(guard, std::chrono::seconds(1), [this] { return finished_; }))
  {
    long seconds =
      (long)std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("\r%s: %s, %lds%s", what_.c_str(), Fraction(stepsDone_, stepsTotal_).c_str(), seconds,
                host::StopRequested() ? " (stopping)" : "");
    std::fflush(stdout);
    shown_ = true;
    progressShown = true;
  }
}
} // namespace plughost
