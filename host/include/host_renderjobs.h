// Renders named in a scene file: render settings per picture, rendered through the scene's document. The scene
// reader makes the jobs (host::scene::LoadRenderJobs in host_scene.h); the renderer only takes them.
//
//   "render": [{"output": "cells.png", "size": [256, 256], "mode": "uv" | "raytrace", "material": "cells" (uv),
//               "camera": "name" (raytrace), "ambient": [r, g, b] (raytrace), "view": "color" | "bump" | "alpha",
//               "frame": 0, "fps": 30, "samples": 1, "tiles": 1, "linear": false, "bump": 4.0, "threads": 0,
//               "effects": [{"type": post effect ID, "name": "...", "data": [container entries]}]}]
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_error.h"
#include "host_renderer.h"

class BaseDocument;

namespace host
{
namespace render
{
struct RenderJob
{
  std::string output; // file name inside the output folder
  std::string place;  // where the job stands in its scene file ("/render/0")
  Settings settings;
  DocumentView view;                                   // view.effects point into effects
  std::vector<std::shared_ptr<BaseVideoPost>> effects; // the job's post effect nodes, in order
};

struct RenderJobs
{
  std::vector<RenderJob> jobs;
  std::vector<Error> warnings; // values clamped to their description's ranges, each at its place
};

// Called with the job, rows done and rows in all.
typedef std::function<void(const RenderJob& job, LONG done, LONG total)> JobProgress;

// Renders every job of the document into outDir; stops at the first failure, naming the file written or the job's
// place in the scene file path.
bool RunRenderJobs(const std::string& path, const RenderJobs& jobs, BaseDocument* doc, const std::string& outDir,
                   const JobProgress& progress, Error* error);
} // namespace render
} // namespace host
