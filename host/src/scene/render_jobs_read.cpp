// Render jobs of scene files: the "render" section read into plain job descriptions that the renderer takes.
#include "api_basedocument.h"
#include "api_videopost.h"
#include "files/file_io.h"
#include "files/json_file.h"
#include "host_panel.h"
#include "host_renderjobs.h"
#include "scene/description_checks.h"
#include "scene/scene_json.h"
#include "scene/view_setup.h"

namespace host
{
namespace scene
{
namespace
{
using files::FormatError;
using files::Place;
using render::DocumentView;
using render::Mode;
using render::RenderJob;
using render::RenderJobs;
using render::Settings;
using render::View;

// Searches op, each sibling after it and, depth first, each one's children for a camera object
// whose name equals name exactly; the first match ends the search, and a null op gives false.
bool HasCamera(const BaseObject* op, const std::string& name)
{
  for (; op; op = op->GetNext())
    if ((op->GetType() == Ocamera && op->GetName().Std() == name) || HasCamera(op->GetDown(), name))
      return true;
  return false;
}

// What the picture shows: a material over the UV plane, or the document through a camera.
void ReadView(const Json& r, const std::string& place, Mode mode, const ViewSetup& setup, const BaseDocument* doc,
              DocumentView& view)
{
  // A UV-plane render must name a material and may name neither camera nor ambient; it returns
  // before the ray-traced checks below.
  if (mode == Mode::UvPlane)
  {
    // A render without a mode is a UV-plane render, which a user who meant the scene may not know of.
    if (!r.contains("material") && !r.contains("mode"))
      throw FormatError{place, "a render without \"mode\" is a UV-plane render, which names its \"material\"; "
                               "\"mode\": \"raytrace\" renders the scene's objects through a camera"};
    // Reached when "mode" is given as "uv" but no material is named.
    if (!r.contains("material"))
      throw FormatError{place, "a UV-plane render names its \"material\""};
    for (const char* key : {"camera", "ambient"})
      if (r.contains(key))
        throw FormatError{Place(place, key), "a UV-plane render shows a material, not the scene"};
    view.material = TextFromJson(r["material"], Place(place, "material"));
    // With no document, the material name is kept without a lookup; the camera check below does
    // the same.
    if (doc && !doc->SearchMaterial(String(view.material)))
      throw FormatError{Place(place, "material"), "no material is named \"" + view.material + "\""};
    return;
  }
  if (r.contains("material"))
    throw FormatError{Place(place, "material"),
                      "a ray-traced render shows the scene's objects with the materials of their texture tags"};
  if (r.contains("camera"))
  {
    // The name comes from the setup that ReadJob's ReadViewSetup filled, which reads a camera
    // object only in ray-traced mode.
    view.camera = setup.cameraObject;
    if (doc && !HasCamera(doc->GetFirstObject(), view.camera))
      throw FormatError{Place(place, "camera"), "no camera object is named \"" + view.camera + "\""};
  }
  if (r.contains("ambient"))
  {
    view.ambient = VectorFromJson(r["ambient"], Place(place, "ambient"));
    // The negated range test also refuses NaN: 0 and 16 pass, while -0.1 and 16.5 are refused.
    for (int k = 0; k < 3; ++k)
      if (!(view.ambient[k] >= 0.0 && view.ambient[k] <= 16.0))
        throw FormatError{Place(place, "ambient"), "the ambient light's components lie in 0..16"};
  }
}

// Names are matched exactly, so "Color" is refused.
View ViewFromName(const std::string& name, const std::string& place)
{
  if (name == "color")
    return View::Color;
  if (name == "bump")
    return View::Bump;
  if (name == "alpha")
    return View::Alpha;
  throw FormatError{place, "the view is \"color\", \"bump\" or \"alpha\""};
}

// Post effect nodes of a job, each a registered post effect with its container entries, checked against its
// description and validated as every node read from a scene file is.
void ReadEffects(const Json& list, const std::string& place, RenderJob& job, WarningList& warnings,
                 const std::string& path)
{
  if (!list.is_array())
    throw FormatError{place, "expected a list of post effects"};
  // One reader serves every effect in the list.
  LinkReader noLinks;
  for (size_t i = 0; i < list.size(); ++i)
  {
    std::string at = Place(place, i);
    const Json& json = list[i];
    CheckObject(json, at, {"type", "name", "data"}, {"type"});
    LONG type = LongFromJson(json["type"], Place(at, "type"));
    // The deleter frees the effect through BaseVideoPost::Free, so an effect that fails a later
    // check is freed as the throw unwinds; job.effects keeps it alive afterwards.
    std::shared_ptr<BaseVideoPost> effect(BaseVideoPost::Alloc(type),
                                          [](BaseVideoPost* vp) { BaseVideoPost::Free(vp); });
    // A null allocation is taken to mean the type is not registered.
    if (!effect)
      throw FormatError{Place(at, "type"), std::to_string(type) + " is not a registered post effect"};
    if (json.contains("name"))
      effect->SetName(String(TextFromJson(json["name"], Place(at, "name"))));
    std::vector<host::resources::ParameterInfo> parameters;
    if (json.contains("data"))
      parameters = MergeCheckedEntries(effect.get(), json["data"], Place(at, "data"), noLinks, path, warnings);
    // Validation comes after the merge, and the menu values are checked only after it, against the
    // parameters the merge returned.
    effect->Message(MSG_DESCRIPTION_VALIDATE, nullptr);
    if (json.contains("data"))
      CheckMenuValues(effect.get(), parameters, json["data"], Place(at, "data"));
    // view.effects holds only raw pointers; each stays valid while the shared pointer in
    // job.effects does.
    job.view.effects.push_back(effect.get());
    job.effects.push_back(effect);
  }
}

RenderJob ReadJob(const Json& r, const std::string& place, const BaseDocument* doc, WarningList& warnings,
                  const std::string& path)
{
  // The first list names every key a render may have, and the second the keys it must have: here
  // only "output".
  CheckObject(r, place,
              {"material", "camera", "ambient", "output", "size", "mode", "view", "frame", "fps", "samples", "tiles",
               "linear", "bump", "threads", "effects"},
              {"output"});
  RenderJob job;
  job.place = place;
  job.output = TextFromJson(r["output"], Place(place, "output"));
  if (!files::IsPlainFileName(job.output))
    throw FormatError{Place(place, "output"), "the output is a plain file name"};
  Settings& s = job.settings;
  // Without "mode", the default in Settings is kept, and ReadView treats that as a UV-plane
  // render.
  if (r.contains("mode"))
  {
    std::string mode = TextFromJson(r["mode"], Place(place, "mode"));
    if (mode != "uv" && mode != "raytrace")
      throw FormatError{Place(place, "mode"), "the mode is \"uv\" or \"raytrace\""};
    s.mode = mode == "uv" ? Mode::UvPlane : Mode::RayTraced;
  }
  // A render's "frame" is a time, not an object to frame; a UV-plane render has no camera.
  ViewSetup setup;
  ViewSetupParts parts;
  // The mode must be known before the setup is read, because only a ray-traced render reads a
  // camera object.
  parts.cameraObject = s.mode == Mode::RayTraced;
  ReadViewSetup(r, place, parts, setup);
  // A size replaces the default width and height only when the record gives one.
  if (setup.hasSize)
  {
    s.width = setup.width;
    s.height = setup.height;
  }
  // ReadView runs after ReadViewSetup because it takes the camera name from setup.
  ReadView(r, place, s.mode, setup, doc, job.view);
  if (r.contains("view"))
  {
    std::string view = TextFromJson(r["view"], Place(place, "view"));
    s.view = ViewFromName(view, Place(place, "view"));
  }
  if (r.contains("frame"))
    s.frame = RealFromJson(r["frame"], Place(place, "frame"));
  if (r.contains("fps"))
  {
    s.fps = RealFromJson(r["fps"], Place(place, "fps"));
    // The negated test refuses 0, negative rates and NaN.
    if (!(s.fps > 0.0))
      throw FormatError{Place(place, "fps"), "the frame rate is above 0"};
  }
  if (r.contains("samples"))
  {
    s.samples = LongFromJson(r["samples"], Place(place, "samples"));
    // Both bounds are inclusive: 1 and 16 are accepted, while 0 and 17 are refused.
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
    // 0 is accepted; the message reads it as one thread per CPU.
    if (s.threads < 0 || s.threads > 256)
      throw FormatError{Place(place, "threads"), "threads lie in 0..256 (0: one per CPU)"};
  }
  if (r.contains("effects"))
    ReadEffects(r["effects"], Place(place, "effects"), job, warnings, path);
  return job;
}

void ReadSections(const Json& document, RenderJobs& jobs, const BaseDocument* doc, const std::string& path)
{
  // Warnings from every job gather in one list, which is summarised once into jobs.warnings.
  WarningList warnings;
  if (document.contains("render"))
  {
    const Json& list = document["render"];
    if (!list.is_array())
      throw FormatError{"/render", "expected a list of renders"};
    // Jobs are appended in list order; a throw at job i leaves the earlier jobs in place for
    // LoadRenderJobs to clear.
    for (size_t i = 0; i < list.size(); ++i)
      jobs.jobs.push_back(ReadJob(list[i], Place("/render", i), doc, warnings, path));
  }
  jobs.warnings = warnings.Summary();
}
} // namespace

bool LoadRenderJobs(const std::string& path, RenderJobs& jobs, Error* error, const BaseDocument* doc)
{
  // Both lists are cleared first, so a failed load never returns jobs left over from an earlier
  // call.
  jobs.jobs.clear();
  jobs.warnings.clear();
  Json document;
  files::ReleasedAtEnd<Json> release(document);
  if (!files::ReadJsonFile(path, document, error, files::StopTest::Answer))
    return false;
  // When ReadChecked returns false the reading has failed part way, and the jobs and warnings
  // gathered so far are discarded below.
  if (files::ReadChecked(path, error, [&] { ReadSections(document, jobs, doc, path); }))
    return true;
  jobs.jobs.clear();
  jobs.warnings.clear();
  return false;
}

} // namespace scene
} // namespace host
