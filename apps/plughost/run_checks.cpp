// plughost run: output names and folder checked before anything is written, stop signals, the progress line.
#include "run_checks.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>

#include "host_scene.h"
#include "host_stop.h"

namespace plughost
{
namespace
{
void OnStopSignal(int)
{
  host::RequestStop();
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
  action.sa_flags = SA_RESETHAND; // a second signal takes the default action
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool CheckOutputNames(const std::string& scene, const std::vector<host::actions::Action>& actions,
                      const host::render::RenderJobs& jobs, host::Error* error)
{
  std::map<std::string, std::string> placeOfName;
  auto claim = [&](const std::string& name, const std::string& place) {
    if (name == "scene.json" || EndsWith(name, ".obj"))
      return host::Fail(error, scene, place, "the output name \"" + name + "\" is kept for the scene and its meshes");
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

bool CheckOutputFolder(const std::string& scene, const std::string& outFolder, host::Error* error)
{
  std::string out = Resolved(outFolder);
  for (const std::string& input : host::scene::InputFiles(scene))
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
    std::printf("\n");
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
  }
}
} // namespace plughost
