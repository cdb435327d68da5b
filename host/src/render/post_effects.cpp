// Post effects: their nodes, the defaults of VideoPostData, and running them over a finished linear frame.
#include "api_videopost.h"

#include <algorithm>

#include "api_registry.h"
#include "host_renderer.h"
#include "nodes/node_access.h"
#include "host_registry.h"
#include "host_threads.h"

// The default reports no VIDEOPOSTINFO bits, so an effect that does not override this never gets
// ExecutePixel calls from RunPostEffects.
LONG VideoPostData::GetRenderInfo(BaseVideoPost*)
{
  return 0;
}

void VideoPostData::AllocateBuffers(BaseVideoPost*, BaseDocument*) {}

// The default succeeds, so opening a sequence does not stop at an effect without its own Execute.
RENDERRESULT VideoPostData::Execute(BaseVideoPost*, VideoPostStruct*)
{
  return RENDERRESULT_OK;
}

void VideoPostData::ExecutePixel(BaseVideoPost*, PixelPost*) {}

BaseVideoPost::BaseVideoPost(LONG type) : BaseList2D(type) {}

// Null for a type that is not registered as a video post; a node whose data cannot be instantiated
// is destroyed, so callers get either a node with data or null.
BaseVideoPost* BaseVideoPost::Alloc(LONG type)
{
  const host::plugins::Registration* reg = host::plugins::Find(type);
  if (!reg || reg->kind != host::plugins::Kind::VideoPost)
    return nullptr;
  BaseVideoPost* node = NodeAccess::New<BaseVideoPost>(type);
  if (node && !host::plugins::InstantiateNodeData(node))
  {
    NodeAccess::Destroy(node);
    node = nullptr;
  }
  return node;
}

// Clears the caller's pointer in every case, also when it was already null.
void BaseVideoPost::Free(BaseVideoPost*& node)
{
  if (node)
    NodeAccess::Destroy(node);
  node = nullptr;
}

Atom* BaseVideoPost::AllocEmpty() const
{
  return BaseVideoPost::Alloc(GetType());
}

// A node without data reports no bits, so it is left out of the per-pixel pass.
LONG BaseVideoPost::GetRenderInfo()
{
  VideoPostData* data = Data();
  return data ? data->GetRenderInfo(this) : 0;
}

void BaseVideoPost::AllocateBuffers(BaseDocument* doc)
{
  if (VideoPostData* data = Data())
    data->AllocateBuffers(this, doc);
}

RENDERRESULT BaseVideoPost::Execute(VideoPostStruct* vps)
{
  VideoPostData* data = Data();
  return data ? data->Execute(this, vps) : RENDERRESULT_OK;
}

void BaseVideoPost::ExecutePixel(PixelPost* pp)
{
  if (VideoPostData* data = Data())
    data->ExecutePixel(this, pp);
}

namespace host
{
namespace render
{
namespace
{
// Calls each effect in list order with open set; opened counts the effects that were called, a
// failing one included. Example: with three effects and the second failing, opened is 2 and the
// first error is returned.
RENDERRESULT OpenSequence(const std::vector<BaseVideoPost*>& effects, VideoPostStruct& vps, size_t& opened)
{
  vps.vp = VIDEOPOSTCALL_FRAMESEQUENCE;
  vps.open = TRUE;
  for (opened = 0; opened < effects.size(); ++opened)
  {
    RENDERRESULT result = effects[opened]->Execute(&vps);
    if (result != RENDERRESULT_OK)
    {
      ++opened; // a failed opening is still closed
      return result;
    }
  }
  return RENDERRESULT_OK;
}

void CloseSequence(const std::vector<BaseVideoPost*>& effects, VideoPostStruct& vps, size_t opened)
{
  vps.open = FALSE;
  // Closes the opened effects in reverse order and ignores their results; with opened 0 nothing
  // runs.
  for (size_t i = opened; i-- > 0;)
    effects[i]->Execute(&vps);
}

// Each pixel goes through every per-pixel effect in list order, in single precision as the effects see it.
void RunRow(const std::vector<BaseVideoPost*>& pixelEffects, Frame& frame, LONG y)
{
  for (LONG x = 0; x < frame.width; ++x)
  {
    Vector& c = frame.pixels[(size_t)y * frame.width + x];
    // The effects change col in place, and it is copied back as the pixel's new colour.
    SReal col[3] = {(SReal)c.x, (SReal)c.y, (SReal)c.z};
    PixelPost pp;
    pp.col = col;
    pp.x = x;
    pp.y = y;
    for (BaseVideoPost* effect : pixelEffects)
      effect->ExecutePixel(&pp);
    c = Vector(col[0], col[1], col[2]);
  }
}

// Bands of whole rows on up to threads threads: a pixel depends only on itself, so the frame is the same for any
// count.
void RunPixels(const std::vector<BaseVideoPost*>& pixelEffects, Frame& frame, LONG threads)
{
  // At least one band, even for a height of 0. The product is taken in VLONG so that height × band
  // cannot overflow. Example: height 10 in 3 bands gives rows 0–2, 3–5 and 6–9.
  const LONG bands = std::max<LONG>(1, std::min(threads, frame.height));
  host::threads::RunOnWorkers((int)bands, [&](int band) {
    const LONG first = (LONG)((VLONG)frame.height * band / bands);
    const LONG last = (LONG)((VLONG)frame.height * (band + 1) / bands);
    for (LONG y = first; y < last; ++y)
      RunRow(pixelEffects, frame, y);
  });
}
} // namespace

// Buffers are allocated before the render info is read. Pixels are processed only if every effect
// opened, and the opened effects are closed either way.
LONG RunPostEffects(const std::vector<BaseVideoPost*>& effects, BaseDocument* doc, Frame& frame, LONG threads)
{
  std::vector<BaseVideoPost*> pixelEffects;
  for (BaseVideoPost* effect : effects)
  {
    effect->AllocateBuffers(doc);
    if (effect->GetRenderInfo() & VIDEOPOSTINFO_EXECUTEPIXEL)
      pixelEffects.push_back(effect);
  }
  VideoPostStruct vps;
  vps.doc = doc;
  vps.xres = frame.width;
  vps.yres = frame.height;
  size_t opened = 0;
  RENDERRESULT result = OpenSequence(effects, vps, opened);
  if (result == RENDERRESULT_OK && !pixelEffects.empty())
    RunPixels(pixelEffects, frame, threads);
  CloseSequence(effects, vps, opened);
  return result;
}
} // namespace render
} // namespace host
