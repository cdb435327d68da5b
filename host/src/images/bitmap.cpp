// BaseBitmap: pixel storage from the host allocator, so failed allocations can be tested.
#include "api_basebitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ge_memory.h"

namespace
{
// 32768 per side: 32768 * 32768 * 4 bytes is 2^32, so the size computed in Init fits a 64-bit
// VLONG with room to spare.
const LONG kMaxSide = 1 << 15; // keeps width * height * 4 far inside 64 bits and a sane picture

// Limits a channel value to 0..255, so -5 stores 0 and 300 stores 255 instead of wrapping in the
// UCHAR cast.
LONG ClampByte(LONG v)
{
  return v < 0 ? 0 : (v > 255 ? 255 : v);
}
} // namespace

BaseBitmap* BaseBitmap::Alloc()
{
  return new (std::nothrow) BaseBitmap();
}

void BaseBitmap::Free(BaseBitmap*& bm)
{
  delete bm;
  bm = nullptr;
}

BaseBitmap::~BaseBitmap()
{
  Release();
  for (BaseBitmap* channel : channels_)
    delete channel;
  for (auto* list : {&layers_, &alphaLayers_, &hiddenLayers_})
    for (MultipassBitmap* layer : *list)
      delete static_cast<BaseBitmap*>(layer);
}

void BaseBitmap::Release()
{
  GeFree(data_);
  width_ = height_ = depth_ = 0;
}

LONG BaseBitmap::Init(LONG width, LONG height, LONG depth)
{
  // Only 24- or 32-bit pixels are accepted, 3 or 4 bytes each, stored row after row without
  // padding.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || (depth != 24 && depth != 32))
    return IMAGERESULT_WRONGTYPE;
  VLONG size = (VLONG)width * height * (depth / 8);
  UCHAR* data = (UCHAR*)GeAlloc(size);
  if (!data)
    return IMAGERESULT_OUTOFMEMORY;
  std::memset(data, 0, (size_t)size);
  // The old pixels are released only once the new block is in hand, so a failed Init leaves the
  // bitmap as it was.
  Release();
  data_ = data;
  width_ = width;
  height_ = height;
  depth_ = depth;
  return IMAGERESULT_OK;
}

UCHAR* BaseBitmap::PixelAt(LONG x, LONG y) const
{
  if (!data_ || x < 0 || y < 0 || x >= width_ || y >= height_)
    return nullptr;
  // Rows are packed: on a 10-wide 32-bit bitmap, pixel (3, 2) starts at (2 * 10 + 3) * 4 = 92.
  // Coordinates off the bitmap give null, which the pixel calls below treat as nothing to do.
  return data_ + ((VLONG)y * width_ + x) * BytesPerPixel();
}

void BaseBitmap::SetPixel(LONG x, LONG y, LONG r, LONG g, LONG b)
{
  UCHAR* p = PixelAt(x, y);
  if (!p)
    return;
  p[0] = (UCHAR)ClampByte(r);
  p[1] = (UCHAR)ClampByte(g);
  p[2] = (UCHAR)ClampByte(b);
}

void BaseBitmap::GetPixel(LONG x, LONG y, UWORD* r, UWORD* g, UWORD* b) const
{
  const UCHAR* p = PixelAt(x, y);
  *r = p ? p[0] : 0;
  *g = p ? p[1] : 0;
  *b = p ? p[2] : 0;
}

void BaseBitmap::SetAlphaPixel(LONG x, LONG y, LONG a)
{
  UCHAR* p = PixelAt(x, y);
  if (p && HasAlpha())
    p[3] = (UCHAR)ClampByte(a);
}

LONG BaseBitmap::GetAlphaPixel(LONG x, LONG y) const
{
  const UCHAR* p = PixelAt(x, y);
  if (!p)
    return 0;
  // A bitmap without alpha reads as fully opaque.
  return HasAlpha() ? p[3] : 255;
}

void BaseBitmap::Clear(LONG r, LONG g, LONG b)
{
  for (LONG y = 0; y < height_; ++y)
    for (LONG x = 0; x < width_; ++x)
      SetPixel(x, y, r, g, b);
}

void BaseBitmap::SetPen(LONG r, LONG g, LONG b)
{
  pen_[0] = ClampByte(r);
  pen_[1] = ClampByte(g);
  pen_[2] = ClampByte(b);
}

void BaseBitmap::Line(LONG x1, LONG y1, LONG x2, LONG y2)
{
  // Bresenham in 64 bits, so that ends far outside the bitmap cannot overflow the error terms.
  VLONG x = x1, y = y1;
  const VLONG dx = std::llabs((VLONG)x2 - x1), dy = -std::llabs((VLONG)y2 - y1);
  const VLONG sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Example (0, 0) to (3, 1): dx 3, dy -1, err 2, and the loop plots (0, 0), (1, 0), (2, 1), (3,
  // 1), stepping y only when 2 * err is at most dx.
  VLONG err = dx + dy;
  for (;;)
  {
    // Points off the bitmap are skipped rather than clipped, so a line partly outside draws only
    // its visible part.
    if (x >= 0 && x < width_ && y >= 0 && y < height_)
      SetPixel((LONG)x, (LONG)y, pen_[0], pen_[1], pen_[2]);
    if (x == x2 && y == y2)
      break;
    VLONG e2 = 2 * err;
    if (e2 >= dy)
    {
      err += dy;
      x += sx;
    }
    if (e2 <= dx)
    {
      err += dx;
      y += sy;
    }
  }
}

Bool BaseBitmap::CopyPartTo(BaseBitmap* dst, LONG x, LONG y, LONG w, LONG h) const
{
  if (!dst || !data_ || !dst->data_)
    return FALSE;
  for (LONG row = 0; row < h; ++row)
    for (LONG col = 0; col < w; ++col)
    {
      const UCHAR* s = PixelAt(x + col, y + row);
      // Source pixels outside this bitmap and targets outside dst are skipped; alpha lands only
      // when dst has alpha, and a source without alpha copies as 255.
      if (!s || !dst->PixelAt(col, row))
        continue;
      dst->SetPixel(col, row, s[0], s[1], s[2]);
      dst->SetAlphaPixel(col, row, HasAlpha() ? s[3] : 255);
    }
  return TRUE;
}

BaseBitmap* BaseBitmap::GetClone() const
{
  BaseBitmap* clone = Alloc();
  if (!clone)
    return nullptr;
  if (data_)
  {
    if (clone->Init(width_, height_, depth_) != IMAGERESULT_OK)
    {
      Free(clone);
      return nullptr;
    }
    // Only pixel data is copied; channels, layers and name of the source are not.
    std::memcpy(clone->data_, data_, (size_t)width_ * height_ * BytesPerPixel());
  }
  return clone;
}
