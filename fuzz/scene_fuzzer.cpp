// Fuzzes the scene reader with its actions and render sections: any input gives a document or a clear error.
#include "api.h"
#include "fuzz_file.h"
#include "host_actions.h"
#include "host_renderjobs.h"
#include "host_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string& path = WriteScratch(data, size, ".json");
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  std::vector<host::Error> warnings;
  if (host::scene::Load(path, doc, &error, &warnings))
  {
    std::vector<host::actions::Action> actions;
    host::actions::LoadActions(path, actions, &error);
    host::render::RenderJobs jobs;
    host::scene::LoadRenderJobs(path, jobs, &error, doc);
    // What was read must also be writable.
    host::scene::Save(doc, path + ".out", &error);
  }
  BaseDocument::Free(doc);
  return 0;
}
