// plughost run: load the plug-ins and a scene, evaluate it, write the results.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "c4d.h"
#include "c4d_evaluation.h"
#include "commands.h"
#include "host_loader.h"
#include "host_actions.h"
#include "host_renderjobs.h"
#include "host_scene.h"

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
    std::string candidate = base;
    for (int n = 2; used_.count(candidate); ++n)
      candidate = base + "_" + std::to_string(n);
    used_.insert(candidate);
    return candidate + suffix;
  }

private:
  std::set<std::string> used_;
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
      if (!ok)
        return;
      ++written_;
      ok = host::scene::WriteObj(static_cast<PointObject*>(r.object), r.mg, folder_ + "/" + names_.Next(r.name, ".obj"),
                                 error);
    });
    return ok;
  }

  int Written() const { return written_; }

private:
  std::string folder_;
  FileNames names_;
  int written_ = 0;
};

// The evaluation of the loaded scene: one pass at the document's time.
bool EvaluateScene(BaseDocument* doc)
{
  BaseThread thread;
  return host::Evaluate(doc, &thread) != FALSE;
}

bool MakeFolder(const std::string& folder, host::Error* error)
{
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec))
    return host::Fail(error, folder, "", "cannot be made as an output folder");
  return true;
}

// The renders the scene names, each with a progress line; the shaders are freed before the plug-ins end.
bool RenderScene(const std::string& scene, BaseDocument* doc, const std::string& outFolder, host::Error* error)
{
  host::render::RenderJobs jobs;
  if (!host::render::LoadRenderJobs(scene, jobs, error))
    return false;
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

// The scene's actions (commands, snapshots) after the first evaluation; false with the reason in error.
bool RunSceneActions(const std::string& scene, BaseDocument* doc, const std::string& outFolder, host::Error* error)
{
  std::vector<host::actions::Action> actions;
  if (!host::actions::LoadActions(scene, actions, error))
    return false;
  std::vector<std::string> pictures;
  if (!host::actions::RunActions(scene, actions, doc, outFolder, &pictures, error))
    return false;
  for (const std::string& p : pictures)
    std::printf("%s: snapshot %s written to %s\n", scene.c_str(), p.c_str(), outFolder.c_str());
  return true;
}

int Fail(const std::string& message, int status)
{
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return status;
}
} // namespace

int RunScene(const Options& options, const std::string& scene, const std::string& outFolder)
{
  host::Error error;
  if (!MakeFolder(outFolder, &error))
    return Fail(error.Text(), kBadInput);
  host::plugins::Loader loader;
  std::string loadError;
  if (!loader.StartFolder(options.pluginFolder, &loadError))
    return Fail(loadError, kBadInput);
  ReportProblems(loader.Problems());

  // The document goes before the plug-ins end: its nodes hold plug-in code.
  BaseDocument* doc = BaseDocument::Alloc();
  host::document::SetActiveDocument(doc);
  int status = kOk;
  if (!host::scene::Load(scene, doc, &error))
    status = Fail(error.Text(), kBadInput);
  else if (!EvaluateScene(doc))
    status = Fail(scene + ": the evaluation was stopped", kStopped);
  else if (!RunSceneActions(scene, doc, outFolder, &error))
    status = Fail(error.Text(), kBadInput);
  else
  {
    MeshWriter meshes(outFolder);
    if (!meshes.WriteList(doc->GetFirstObject(), &error) ||
        !host::scene::Save(doc, outFolder + "/scene.json", &error))
      status = Fail(error.Text(), kBadInput);
    else
      std::printf("%s: %d OBJ file(s) and scene.json written to %s\n", scene.c_str(), meshes.Written(), outFolder.c_str());
    if (status == kOk && !RenderScene(scene, doc, outFolder, &error))
      status = Fail(error.Text(), kBadInput);
  }
  host::document::SetActiveDocument(nullptr);
  BaseDocument::Free(doc);
  loader.End();
  return status;
}
} // namespace plughost
