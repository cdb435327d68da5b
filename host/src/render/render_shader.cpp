// Rendering a shader node: its InitRender, the frame, its FreeRender.
#include "api_shader.h"
#include "host_renderer.h"

namespace host
{
namespace render
{
namespace
{
// Presents a shader through the Channel interface, so the generic frame loop samples it like any
// other channel.
class ShaderChannel : public Channel
{
public:
  explicit ShaderChannel(BaseShader* shader) : shader_(shader) {}
  LONG GetRenderInfo() override { return shader_->GetRenderInfo(); }
  Vector Sample(ChannelData* cd) override { return shader_->Sample(cd); }

private:
  BaseShader* shader_;
};
} // namespace

InitRenderStruct MakeInitRenderStruct(const Settings& settings, BaseDocument* doc)
{
  InitRenderStruct irs;
  irs.doc = doc;
  irs.time = BaseTime(settings.Time());
  irs.fps = settings.fps;
  irs.xres = settings.width;
  irs.yres = settings.height;
  irs.linearWorkflow = settings.linearWorkflow;
  irs.documentColorProfile = settings.colorProfile;
  return irs;
}

LONG RenderShader(const Settings& settings, const Scene& scene, BaseShader* shader, BaseDocument* doc, Frame& frame,
                  const Progress& progress)
{
  if (!shader)
    return INITRENDERRESULT_UNKNOWNERROR;
  INITRENDERRESULT result = shader->InitRender(MakeInitRenderStruct(settings, doc));
  // A failed InitRender is returned as is, and FreeRender is not called for it.
  if (result != INITRENDERRESULT_OK)
    return result;
  ShaderChannel channel(shader);
  Bool rendered = Render(settings, scene, channel, frame, progress);
  // Runs whether or not Render succeeded, pairing the InitRender that did succeed.
  shader->FreeRender();
  return rendered ? INITRENDERRESULT_OK : INITRENDERRESULT_UNKNOWNERROR;
}
} // namespace render
} // namespace host
