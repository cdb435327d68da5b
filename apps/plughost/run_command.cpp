// plughost run: load the plug-ins and a scene, evaluate it, write the results.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <string>

#include <unistd.h>

#include "api.h"
#include "api_evaluation.h"
#include "commands.h"
#include "host_files.h"
#include "host_loader.h"
#include "host_memory.h"
#include "host_actions.h"
#include "host_renderjobs.h"
#include "host_scene.h"
#include "host_stop.h"
#include "run_checks.h"
#include "host_evaluation.h"
#include "host_document.h"

namespace plughost
{
namespace
{
// Output file names: the object's name with anything but letters, digits, '.', '-' and '_' replaced, made
// unique within the run.
class FileNames
{
public:
  std::string Next(const std::string& name, const char* suffix)
  {
    std::string base;
    for (char c : name)
      base += std::isalnum((unsigned char)c) || c == '.' || c == '-' || c == '_' ? c : '_';
    if (base.empty() || base[0] == '.')
      base = "object" + base;
    // Room for a number, the suffix and the write's temporary name within a file name's 255 bytes.
    if (base.size() > kMaxBaseBytes)
      base.resize(kMaxBaseBytes);
    // Each base remembers the next number to try, so many equal names cost no more than distinct ones.
    std::string candidate = base;
    int& next = nextNumber_[base];
    if (next < 2)
      next = 2;
    while (used_.count(candidate))
      candidate = base + "_" + std::to_string(next++);
    used_.insert(candidate);
    return candidate + suffix;
  }

private:
  static const size_t kMaxBaseBytes = 200;
  std::set<std::string> used_;
  std::map<std::string, int> nextNumber_;
};

// Writes what a user sees of the scene (host::VisitResults): polygon objects as faces, line objects (splines)
// as lines; objects that a generator took as input (control objects) are not written.
class MeshWriter
{
public:
  MeshWriter(const std::string& folder) : folder_(folder) {}

  bool WriteList(BaseObject* first, host::Error* error)
  {
    bool ok = true;
    host::VisitResults(first, Matrix(), [&](const host::Result& r) {
      if (!ok || host::StopRequested())
        return;
      ++written_;
      ok = host::scene::WriteObj(static_cast<PointObject*>(r.object), r.mg, folder_ + "/" + names_.Next(r.name, ".obj"),
                                 error);
    });
    return ok;
  }

  int Written() const { return written_; }

  // Every result can be written: checked before the first file, so a run that fails writes nothing.
  static bool CheckList(BaseObject* first, const std::string& scene, host::Error* error)
  {
    std::string reason;
    host::VisitResults(first, Matrix(), [&](const host::Result& r) {
      if (reason.empty())
        reason = host::scene::NonFiniteInMesh(static_cast<PointObject*>(r.object), r.mg);
    });
    return reason.empty() || host::Fail(error, scene, "", reason + ", so nothing is written");
  }

private:
  std::string folder_;
  FileNames names_;
  int written_ = 0;
};

// The evaluation of the loaded scene: one pass at the document's time, with a progress line when it is long.
bool EvaluateScene(const std::string& scene, BaseDocument* doc)
{
  ProgressLine line("evaluating " + scene);
  BaseThread thread;
  return host::Evaluate(doc, &thread, [&](LONG done, LONG total) { line.Update(done, total); }) != FALSE;
}

bool MakeFolder(const std::string& folder, host::Error* error)
{
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec))
    return host::Fail(error, folder, "", "cannot be made as an output folder");
  return true;
}

// Everything the scene file holds, read and checked before anything is evaluated or written.
struct SceneParts
{
  std::vector<host::actions::Action> actions;
  host::render::RenderJobs jobs;
};

bool LoadScene(const std::string& scene, BaseDocument* doc, SceneParts& parts, host::Error* error)
{
  std::vector<host::Error> warnings;
  bool loaded =
    host::scene::Load(scene, doc, error, &warnings) && host::actions::LoadActions(scene, parts.actions, error) &&
    host::scene::LoadRenderJobs(scene, parts.jobs, error, doc) &&
    CheckOutputNames(scene, parts.actions, parts.jobs, error) && CheckActionObjects(scene, parts.actions, doc, error);
  warnings.insert(warnings.end(), parts.jobs.warnings.begin(), parts.jobs.warnings.end());
  for (const host::Error& w : warnings)
  {
    if (host::StopRequested())
      break;
    std::fprintf(stderr, "warning: %s\n", w.Text().c_str());
  }
  return loaded;
}

// The renders the scene names, through its document, each with a progress line.
bool RenderScene(const std::string& scene, const host::render::RenderJobs& jobs, BaseDocument* doc,
                 const std::string& outFolder, host::Error* error)
{
  // On a terminal the line is rewritten as rows finish; elsewhere only the finished line is printed.
  const bool terminal = isatty(fileno(stdout)) != 0;
  LONG lastPercent = -1;
  auto progress = [&](const host::render::RenderJob& job, LONG done, LONG total) {
    LONG percent = total > 0 ? done * 100 / total : 100;
    if (percent == lastPercent || (!terminal && done < total))
      return;
    lastPercent = percent;
    std::printf("%srendering %s (%dx%d): %3d%%", terminal ? "\r" : "", job.output.c_str(), job.settings.width,
                job.settings.height, percent);
    if (done == total)
    {
      std::printf("\n");
      lastPercent = -1;
    }
    std::fflush(stdout);
  };
  if (!host::render::RunRenderJobs(scene, jobs, doc, outFolder, progress, error))
  {
    std::printf("\n");
    return false;
  }
  if (!jobs.jobs.empty())
    std::printf("%s: %d picture(s) written to %s\n", scene.c_str(), (int)jobs.jobs.size(), outFolder.c_str());
  return true;
}

// The scene's actions (commands, snapshots, previews) after the first evaluation; false with the reason in error.
bool RunSceneActions(const std::string& scene, const std::vector<host::actions::Action>& actions, BaseDocument* doc,
                     const std::string& outFolder, host::Error* error)
{
  std::vector<std::string> pictures;
  if (!host::actions::RunActions(scene, actions, doc, outFolder, &pictures, error))
    return false;
  for (const std::string& p : pictures)
    std::printf("%s: picture %s written to %s\n", scene.c_str(), p.c_str(), outFolder.c_str());
  return true;
}

int Fail(const std::string& message, int status)
{
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return status;
}

// Memory that ran out anywhere in the run makes its results doubtful, even where every step reported success.
bool MemoryHeld(VLONG refusedBefore, host::Error* error)
{
  VLONG refused = host::memory::RefusedAllocations() - refusedBefore;
  if (refused == 0)
    return true;
  return host::Fail(error, "", "",
                    "memory ran out during the run (" + std::to_string(refused) +
                      " allocation(s) refused), so its results cannot be trusted");
}

// A step that failed while the allocator refused blocks most likely failed for that: the run says so, and ends
// as out of memory rather than as bad input.
int FailRun(const std::string& message, int status, VLONG refusedBefore)
{
  host::Error memory;
  if (status == kBadInput && !MemoryHeld(refusedBefore, &memory))
  {
    Fail(message, status);
    return Fail(memory.Text(), kOutOfMemory);
  }
  return Fail(message, status);
}

// The run after the plug-ins are loaded: load and check, evaluate, act, write; returns the exit status.
int RunStages(const std::string& scene, BaseDocument* doc, const std::string& outFolder, VLONG refusedBefore)
{
  host::Error error;
  SceneParts parts;
  if (!LoadScene(scene, doc, parts, &error))
    return FailRun(error.Text(), host::StopRequested() ? kStopped : kBadInput, refusedBefore);
  if (host::StopRequested())
    return Fail(scene + ": the reading was stopped; nothing was written", kStopped);
  if (!EvaluateScene(scene, doc) || host::StopRequested())
    return Fail(scene + ": the evaluation was stopped; nothing was written", kStopped);
  if (!MemoryHeld(refusedBefore, &error))
    return Fail(error.Text() + "; nothing was written", kOutOfMemory);
  if (!MeshWriter::CheckList(doc->GetFirstObject(), scene, &error))
    return FailRun(error.Text(), kBadInput, refusedBefore);
  if (!RunSceneActions(scene, parts.actions, doc, outFolder, &error))
    return FailRun(error.Text(), host::StopRequested() ? kStopped : kBadInput, refusedBefore);
  // An action's evaluation that was stopped leaves the meshes half made.
  if (host::StopRequested())
    return Fail(scene + ": the actions were stopped; no meshes were written, the files written so far are whole",
                kStopped);
  MeshWriter meshes(outFolder);
  if (!MeshWriter::CheckList(doc->GetFirstObject(), scene, &error))
    return FailRun(error.Text(), kBadInput, refusedBefore);
  if (!meshes.WriteList(doc->GetFirstObject(), &error) || !host::scene::Save(doc, outFolder + "/scene.json", &error))
    return FailRun(error.Text(), kBadInput, refusedBefore);
  std::printf("%s: %d OBJ file(s) and scene.json written to %s\n", scene.c_str(), meshes.Written(), outFolder.c_str());
  if (!RenderScene(scene, parts.jobs, doc, outFolder, &error))
    return FailRun(error.Text(), host::StopRequested() ? kStopped : kBadInput, refusedBefore);
  if (host::StopRequested())
    return Fail(scene + ": stopped; the files written so far are whole", kStopped);
  if (!MemoryHeld(refusedBefore, &error))
    return Fail(error.Text(), kOutOfMemory);
  return kOk;
}

// A run that fails leaves none of its files: they would look like the results of a run that ended well. A stopped
// run keeps its whole files.
void RemoveWrittenFiles(int status)
{
  if (status != kBadInput && status != kOutOfMemory)
    return;
  for (const std::string& file : host::files::WrittenFiles())
    std::remove(file.c_str());
  host::files::ForgetWrittenFiles();
}

// The document of a run, freed before the plug-ins end (its nodes hold plug-in code) however the run ends.
class RunDocument
{
public:
  RunDocument() : doc_(BaseDocument::Alloc()) { host::document::SetActiveDocument(doc_); }
  ~RunDocument()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc_);
  }
  BaseDocument* Get() const { return doc_; }

private:
  BaseDocument* doc_;
};

// Tells the deadline, however the stages end, that the run's outcome is decided before the document is freed and
// the plug-ins end: those are no longer ended by a stop.
class AnswerWhenDone
{
public:
  explicit AnswerWhenDone(StopDeadline& deadline) : deadline_(deadline) {}
  ~AnswerWhenDone() { deadline_.Answered(); }

private:
  StopDeadline& deadline_;
};

// The run from the output folder on; returns the exit status.
int RunAll(const Options& options, const std::string& scene, const std::string& outFolder, VLONG refusedBefore,
           StopDeadline& deadline)
{
  host::Error error;
  if (!MakeFolder(outFolder, &error) || !CheckOutputFolder(scene, outFolder, &error))
    return FailRun(error.Text(), host::StopRequested() ? kStopped : kBadInput, refusedBefore);
  host::plugins::Loader loader;
  std::string loadError;
  if (!loader.StartFolder(options.pluginFolder, &loadError))
    return FailRun(loadError, kBadInput, refusedBefore);
  ReportProblems(loader.Problems());
  RunDocument doc;
  AnswerWhenDone answer(deadline);
  return RunStages(scene, doc.Get(), outFolder, refusedBefore);
}
} // namespace

int RunScene(const Options& options, const std::string& scene, const std::string& outFolder)
{
  host::files::ForgetWrittenFiles();
  InstallStopHandlers();
  StopDeadline deadline(scene);
  VLONG refusedBefore = host::memory::RefusedAllocations();
  int status = kOk;
  try
  {
    status = RunAll(options, scene, outFolder, refusedBefore, deadline);
  }
  catch (const std::bad_alloc&)
  {
    // Memory that ran out where no step could report it; every write's temporary is removed as it unwinds.
    host::memory::NoteRefusedAllocation();
    status = Fail(scene + ": memory ran out during the run, so its results cannot be trusted", kOutOfMemory);
  }
  deadline.Answered();
  RemoveWrittenFiles(status);
  return status;
}
} // namespace plughost
