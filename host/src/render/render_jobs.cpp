// Render jobs of scene files: reading the materials and render settings, rendering them to PNG files.
#include "host_renderjobs.h"

#include "c4d_shader.h"
#include "files/json_file.h"
#include "host_panel.h"
#include "host_stop.h"
#include "host_scene.h"
#include "scene/scene_json.h"

namespace host
{
namespace render
{
namespace
{
using scene::Json;
using scene::CheckObject;
using scene::LongFromJson;
using scene::RealFromJson;
using scene::TextFromJson;
using scene::BoolFromJson;
using files::FormatError;
using files::Place;

const LONG kMaxRenderSide = 8192;

MaterialChannel ReadMaterial(const Json& m, const std::string& place)
{
  CheckObject(m, place, {"name", "color"}, {"name", "color"});
  MaterialChannel channel;
  channel.name = TextFromJson(m["name"], Place(place, "name"));
  const Json& color = m["color"];
  std::string at = Place(place, "color");
  CheckObject(color, at, {"type", "data"}, {"type"});
  LONG type = LongFromJson(color["type"], Place(at, "type"));
  channel.shader = BaseShader::Alloc(type);
  if (!channel.shader)
    throw FormatError{Place(at, "type"), "no shader plug-in is registered as " + std::to_string(type)};
  if (color.contains("data"))
  {
    try
    {
      scene::MergeContainerFromJson(color["data"], Place(at, "data"), scene::LinkReader(),
                                    *channel.shader->GetDataInstance());
    }
    catch (...)
    {
      BaseShader::Free(channel.shader);
      throw;
    }
  }
  return channel;
}

LONG ReadSide(const Json& v, const std::string& place)
{
  LONG side = LongFromJson(v, place);
  if (side < 1 || side > kMaxRenderSide)
    throw FormatError{place, "a picture side lies in 1.." + std::to_string(kMaxRenderSide)};
  return side;
}

RenderJob ReadJob(const Json& r, const std::string& place, const RenderJobs& jobs)
{
  CheckObject(r, place, {"material", "output", "size", "mode", "view", "frame", "fps", "samples", "tiles", "linear",
                         "bump", "threads"},
              {"material", "output"});
  RenderJob job;
  job.place = place;
  job.material = TextFromJson(r["material"], Place(place, "material"));
  if (!jobs.Shader(job.material))
    throw FormatError{Place(place, "material"), "no material is named \"" + job.material + "\""};
  job.output = TextFromJson(r["output"], Place(place, "output"));
  if (job.output.empty() || job.output.find('/') != std::string::npos || job.output[0] == '.')
    throw FormatError{Place(place, "output"), "the output is a plain file name"};
  Settings& s = job.settings;
  if (r.contains("size"))
  {
    const Json& size = r["size"];
    if (!size.is_array() || size.size() != 2)
      throw FormatError{Place(place, "size"), "expected [width, height]"};
    s.width = ReadSide(size[0], Place(Place(place, "size"), 0));
    s.height = ReadSide(size[1], Place(Place(place, "size"), 1));
  }
  if (r.contains("mode"))
  {
    std::string mode = TextFromJson(r["mode"], Place(place, "mode"));
    if (mode != "uv" && mode != "raytrace")
      throw FormatError{Place(place, "mode"), "the mode is \"uv\" or \"raytrace\""};
    s.mode = mode == "uv" ? Mode::UvPlane : Mode::RayTraced;
  }
  if (r.contains("view"))
  {
    std::string view = TextFromJson(r["view"], Place(place, "view"));
    if (view != "color" && view != "bump")
      throw FormatError{Place(place, "view"), "the view is \"color\" or \"bump\""};
    s.view = view == "color" ? View::Color : View::Bump;
  }
  if (r.contains("frame"))
    s.frame = RealFromJson(r["frame"], Place(place, "frame"));
  if (r.contains("fps"))
  {
    s.fps = RealFromJson(r["fps"], Place(place, "fps"));
    if (!(s.fps > 0.0))
      throw FormatError{Place(place, "fps"), "the frame rate is above 0"};
  }
  if (r.contains("samples"))
  {
    s.samples = LongFromJson(r["samples"], Place(place, "samples"));
    if (s.samples < 1 || s.samples > 16)
      throw FormatError{Place(place, "samples"), "samples per pixel and axis lie in 1..16"};
  }
  if (r.contains("tiles"))
  {
    s.tiles = LongFromJson(r["tiles"], Place(place, "tiles"));
    if (s.tiles < 1 || s.tiles > 64)
      throw FormatError{Place(place, "tiles"), "tiles lie in 1..64"};
  }
  if (r.contains("linear"))
    s.linearWorkflow = BoolFromJson(r["linear"], Place(place, "linear")) ? TRUE : FALSE;
  if (r.contains("bump"))
    s.bumpHeight = RealFromJson(r["bump"], Place(place, "bump"));
  if (r.contains("threads"))
  {
    s.threads = LongFromJson(r["threads"], Place(place, "threads"));
    if (s.threads < 0 || s.threads > 256)
      throw FormatError{Place(place, "threads"), "threads lie in 0..256 (0: one per CPU)"};
  }
  return job;
}

void ReadSections(const Json& document, RenderJobs& jobs)
{
  if (document.contains("materials"))
  {
    const Json& list = document["materials"];
    if (!list.is_array())
      throw FormatError{"/materials", "expected a list of materials"};
    for (size_t i = 0; i < list.size(); ++i)
    {
      MaterialChannel m = ReadMaterial(list[i], Place("/materials", i));
      bool duplicate = jobs.Shader(m.name) != nullptr;
      jobs.materials.push_back(m);
      if (duplicate)
        throw FormatError{Place(Place("/materials", i), "name"), "the material name \"" + m.name + "\" is used twice"};
    }
  }
  if (document.contains("render"))
  {
    const Json& list = document["render"];
    if (!list.is_array())
      throw FormatError{"/render", "expected a list of renders"};
    for (size_t i = 0; i < list.size(); ++i)
      jobs.jobs.push_back(ReadJob(list[i], Place("/render", i), jobs));
  }
}
// Shader values outside their parameters' ranges are brought within them, as in scene files.
std::vector<Error> ClampShaderValues(const std::string& path, const Json& document, const RenderJobs& jobs)
{
  std::vector<Error> found;
  for (size_t m = 0; m < jobs.materials.size(); ++m)
  {
    std::string place = Place(Place(Place("/materials", m), "color"), "data");
    const Json& color = document["materials"][m]["color"];
    for (const resources::ClampedValue& c : resources::ClampToDescription(jobs.materials[m].shader))
    {
      std::string at = place;
      if (color.contains("data"))
        for (size_t i = 0; i < color["data"].size(); ++i)
          if (color["data"][i]["id"] == c.id)
            at = Place(Place(place, i), "value");
      found.push_back(Error{path, at, resources::DescribeClamp(c)});
    }
  }
  return found;
}
} // namespace

RenderJobs::~RenderJobs() { Clear(); }

void RenderJobs::Clear()
{
  for (MaterialChannel& m : materials)
    BaseShader::Free(m.shader);
  materials.clear();
  jobs.clear();
}

BaseShader* RenderJobs::Shader(const std::string& material) const
{
  for (const MaterialChannel& m : materials)
    if (m.name == material)
      return m.shader;
  return nullptr;
}

bool LoadRenderJobs(const std::string& path, RenderJobs& jobs, Error* error, std::vector<Error>* warnings)
{
  jobs.Clear();
  Json document;
  if (!files::ReadJsonFile(path, document, error))
    return false;
  if (!files::ReadChecked(path, error, [&] { ReadSections(document, jobs); }))
  {
    jobs.Clear();
    return false;
  }
  scene::ReportWarnings(ClampShaderValues(path, document, jobs), warnings);
  return true;
}

bool RunRenderJobs(const std::string& path, const RenderJobs& jobs, BaseDocument* doc, const std::string& outDir,
                   const JobProgress& progress, Error* error)
{
  Scene scene = DefaultScene();
  for (const RenderJob& job : jobs.jobs)
  {
    if (host::StopRequested())
      return Fail(error, path, job.place, "stopped before this render");
    Frame frame;
    Progress rows;
    if (progress)
      rows = [&](LONG done, LONG total) { progress(job, done, total); };
    LONG result = RenderShader(job.settings, scene, jobs.Shader(job.material), doc, frame, rows);
    std::string file = outDir + "/" + job.output;
    if (result != INITRENDERRESULT_OK)
      return Fail(error, path, job.place,
                  "the shader of " + job.material + " failed to start its render (" + std::to_string(result) + ")");
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    bool written = !host::StopRequested() && bitmap && FrameToBitmap(frame, job.settings, bitmap) && bitmap->SavePng(file) == IMAGERESULT_OK;
    BaseBitmap::Free(bitmap);
    if (!written)
      return Fail(error, file, "", "cannot be written");
  }
  return true;
}
} // namespace render
} // namespace host
