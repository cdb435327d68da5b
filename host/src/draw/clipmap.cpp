// GeClipMap: overlays drawn into a 32-bit bitmap with straight (not premultiplied) alpha.
#include "api_clipmap.h"

#include <algorithm>
#include <cmath>
#include "draw/font.h"
#include "ge_math.h"
#include "host_draw.h"

namespace
{
// Init refuses any side larger than this and reports it as IMAGERESULT_OUTOFMEMORY, the same
// result as a failed allocation.
const LONG kMaxSide = 8192;
}

GeClipMap* GeClipMap::Alloc()
{
  return new GeClipMap();
}

void GeClipMap::Free(GeClipMap*& map)
{
  delete map;
  // The caller's pointer is set to null so that it no longer points at the deleted map.
  map = nullptr;
}

GeClipMap::~GeClipMap()
{
  BaseBitmap::Free(bitmap_);
}

LONG GeClipMap::Init(LONG w, LONG h, LONG bits)
{
  // The old bitmap is released first, so after a failed Init the map has no bitmap and GetBw and
  // GetBh report 0.
  BaseBitmap::Free(bitmap_);
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
    return IMAGERESULT_OUTOFMEMORY;
  bitmap_ = BaseBitmap::Alloc();
  if (!bitmap_)
    return IMAGERESULT_OUTOFMEMORY;
  // Only a depth of 24 is kept as it is; any other value, such as 8 or 16, gives a 32-bit bitmap.
  LONG result = bitmap_->Init(w, h, bits == 24 ? 24 : 32);
  if (result != IMAGERESULT_OK)
    BaseBitmap::Free(bitmap_);
  return result;
}

LONG GeClipMap::GetBw() const
{
  return bitmap_ ? bitmap_->GetBw() : 0;
}
LONG GeClipMap::GetBh() const
{
  return bitmap_ ? bitmap_->GetBh() : 0;
}

void GeClipMap::SetColor(LONG r, LONG g, LONG b, LONG a)
{
  // Each channel is clamped to 0..255, so SetColor(300, -5, 128, 255) stores 255, 0, 128, 255.
  color_[0] = ClampValue<LONG>(r, 0, 255);
  color_[1] = ClampValue<LONG>(g, 0, 255);
  color_[2] = ClampValue<LONG>(b, 0, 255);
  color_[3] = ClampValue<LONG>(a, 0, 255);
}

void GeClipMap::FillRect(LONG x1, LONG y1, LONG x2, LONG y2)
{
  if (!drawing_ || !bitmap_)
    return;
  // The corners may come in either order and the range is inclusive, clipped to the bitmap. On an
  // 8x8 map, FillRect(10, 5, -3, 2) fills x 0..7 and y 2..5.
  LONG left = std::max<LONG>(std::min(x1, x2), 0), right = std::min<LONG>(std::max(x1, x2), GetBw() - 1);
  LONG top = std::max<LONG>(std::min(y1, y2), 0), bottom = std::min<LONG>(std::max(y1, y2), GetBh() - 1);
  for (LONG y = top; y <= bottom; ++y)
    for (LONG x = left; x <= right; ++x)
    {
      // FillRect overwrites the pixel's colour and alpha without blending.
      bitmap_->SetPixel(x, y, color_[0], color_[1], color_[2]);
      bitmap_->SetAlphaPixel(x, y, color_[3]);
    }
}

// The colour over the pixel with weight coverage * alpha ("over" compositing of straight alpha).
void GeClipMap::Blend(LONG x, LONG y, LONG coverage)
{
  // With no bitmap, GetBw and GetBh are 0, so every point fails this test and nothing is touched.
  if (x < 0 || y < 0 || x >= GetBw() || y >= GetBh())
    return;
  Real a = coverage / 255.0 * color_[3] / 255.0;
  // A 24-bit bitmap has no alpha channel and is treated as fully opaque.
  Real under = bitmap_->HasAlpha() ? bitmap_->GetAlphaPixel(x, y) / 255.0 : 1.0;
  Real out = a + under * (1.0 - a);
  UWORD rgb[3] = {0, 0, 0};
  bitmap_->GetPixel(x, y, &rgb[0], &rgb[1], &rgb[2]);
  LONG mixed[3];
  for (int k = 0; k < 3; ++k)
    mixed[k] = out > 0.0 ? (LONG)std::lround((color_[k] * a + rgb[k] * under * (1.0 - a)) / out) : 0;
  bitmap_->SetPixel(x, y, mixed[0], mixed[1], mixed[2]);
  if (bitmap_->HasAlpha())
    bitmap_->SetAlphaPixel(x, y, (LONG)std::lround(out * 255.0));
}

void GeClipMap::TextAt(LONG x, LONG y, const String& text)
{
  if (!drawing_ || !bitmap_)
    return;
  // Each covered pixel from the font is blended with its coverage, so glyph edges are antialiased.
  host::draw::font::DrawText(text.Std(), x, y, [this](LONG px, LONG py, LONG c) { Blend(px, py, c); });
}

LONG GeClipMap::GetTextWidth(const String& text) const
{
  return host::draw::font::TextWidth(text.Std());
}
LONG GeClipMap::GetTextHeight() const
{
  return host::draw::font::TextHeight();
}
