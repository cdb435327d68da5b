// Bitmap parameters, alpha channels and the layers of multipass bitmaps.
#include <new>

#include "api_basebitmap.h"
#include "api_gedata.h"

namespace
{
const LONG kChannelDepth = 24; // an alpha channel keeps its values in the red component
} // namespace

Bool BaseBitmap::GetParameter(LONG id, GeData& data) const
{
  // Only depth and name can be read; any other id gives FALSE and leaves data as it was.
  if (id == BASEBITMAP_PARAM_DEPTH)
  {
    data = GeData(depth_);
    return TRUE;
  }
  if (id == BASEBITMAP_PARAM_NAME)
  {
    data = GeData(String(name_));
    return TRUE;
  }
  return FALSE;
}

Bool BaseBitmap::SetParameter(LONG id, const GeData& data)
{
  // The name is the only writable parameter, and it must come as a string.
  if (id != BASEBITMAP_PARAM_NAME || data.GetType() != DA_STRING)
    return FALSE;
  name_ = data.GetString().Std();
  return TRUE;
}

BaseBitmap* BaseBitmap::AddChannel(Bool internal, Bool straight)
{
  (void)straight;
  // There is at most one internal channel: asking for a second gives null and adds nothing.
  if (internal && internal_)
    return nullptr;
  BaseBitmap* channel = BaseBitmap::Alloc();
  if (!channel)
    return nullptr;
  // A channel added while the bitmap has no pixels gets none of its own, since Init runs only when
  // width_ is set.
  if (width_ > 0 && channel->Init(width_, height_, kChannelDepth) != IMAGERESULT_OK)
  {
    BaseBitmap::Free(channel);
    return nullptr;
  }
  // The bitmap owns each channel it adds and deletes it in its destructor; channel numbers follow
  // the order of adding.
  channels_.push_back(channel);
  if (internal)
    internal_ = channel;
  return channel;
}

BaseBitmap* BaseBitmap::GetChannelNum(LONG num) const
{
  return num >= 0 && num < GetChannelCount() ? channels_[(size_t)num] : nullptr;
}

MultipassBitmap* MultipassBitmap::Alloc(LONG width, LONG height, LONG depth)
{
  MultipassBitmap* bm = new (std::nothrow) MultipassBitmap();
  // When Init fails, Free nulls bm, so a bad size or a failed allocation gives null.
  if (bm && bm->Init(width, height, depth) != IMAGERESULT_OK)
    Free(bm);
  return bm;
}

void MultipassBitmap::Free(MultipassBitmap*& bm)
{
  BaseBitmap* base = bm;
  BaseBitmap::Free(base);
  bm = nullptr;
}

MultipassBitmap* MultipassBitmap::NewLayer(LONG depth, std::vector<MultipassBitmap*>& list)
{
  // A layer takes the parent's width and height at the time it is added, with its own depth, and
  // is deleted with the parent.
  MultipassBitmap* layer = Alloc(GetBw(), GetBh(), depth);
  if (layer)
    list.push_back(layer);
  return layer;
}

MultipassBitmap* MultipassBitmap::AddLayer(LONG depth, Bool hidden)
{
  return NewLayer(depth, hidden ? hiddenLayers_ : layers_);
}

MultipassBitmap* MultipassBitmap::AddAlpha(LONG depth)
{
  return NewLayer(depth, alphaLayers_);
}

namespace
{
MultipassBitmap* LayerAt(const std::vector<MultipassBitmap*>& list, LONG num)
{
  // Out-of-range numbers, negative ones included, give null.
  return num >= 0 && num < (LONG)list.size() ? list[(size_t)num] : nullptr;
}
} // namespace

MultipassBitmap* MultipassBitmap::GetLayerNum(LONG num) const
{
  return LayerAt(layers_, num);
}
MultipassBitmap* MultipassBitmap::GetAlphaLayerNum(LONG num) const
{
  return LayerAt(alphaLayers_, num);
}
MultipassBitmap* MultipassBitmap::GetHiddenLayerNum(LONG num) const
{
  return LayerAt(hiddenLayers_, num);
}
