// Renders named in a scene file: materials whose colour channel is a shader, and render settings per picture.
//
//   "materials": [{"name": "cells", "color": {"type": 1011219, "data": [container entries]}}],
//   "render": [{"material": "cells", "output": "cells.png", "size": [256, 256], "mode": "uv" | "raytrace",
//               "view": "color" | "bump", "frame": 0, "fps": 30, "samples": 1, "tiles": 1,
//               "linear": false, "bump": 4.0, "threads": 0}]
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host_error.h"
#include "host_renderer.h"

class BaseShader;
class BaseDocument;

namespace host
{
namespace render
{
struct MaterialChannel
{
  std::string name;
  BaseShader* shader = nullptr; // owned
};

struct RenderJob
{
  std::string material;
  std::string output; // file name inside the output folder
  std::string place;  // where the job stands in its scene file ("/render/0")
  Settings settings;
};

class RenderJobs
{
public:
  RenderJobs() = default;
  ~RenderJobs();
  RenderJobs(const RenderJobs&) = delete;
  RenderJobs& operator=(const RenderJobs&) = delete;

  std::vector<MaterialChannel> materials;
  std::vector<RenderJob> jobs;

  BaseShader* Shader(const std::string& material) const;
  void Clear();
};

// Reads the "materials" and "render" sections of a scene file (a file without them gives no jobs). Shaders are
// allocated through their registrations and initialised, then the stored entries are merged over the Init
// values (values outside their parameters' ranges brought within them, with warnings as scene files give).
// On a bad section nothing is kept and error names the file and the place.
bool LoadRenderJobs(const std::string& path, RenderJobs& jobs, Error* error, std::vector<Error>* warnings = nullptr);

// Called with the job, rows done and rows in all.
typedef std::function<void(const RenderJob& job, LONG done, LONG total)> JobProgress;

// Renders every job in the default scene into outDir; stops at the first failure, naming the file written or
// the job's place in the scene file path.
bool RunRenderJobs(const std::string& path, const RenderJobs& jobs, BaseDocument* doc, const std::string& outDir,
                   const JobProgress& progress, Error* error);
} // namespace render
} // namespace host
