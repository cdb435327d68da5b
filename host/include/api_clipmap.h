// A drawing surface for screen overlays (GeClipMap): a 32-bit bitmap with a colour that has alpha, filled
// rectangles and text in the editor's font; GetBitmap hands the picture to screen drawing.
#pragma once
#include "api_basebitmap.h"
#include "ge_hostalloc.h"
#include "ge_string.h"

class GeClipMap : public HostAllocated
{
public:
  static GeClipMap* Alloc();
  static void Free(GeClipMap*& map);

  // Sizes the map (bits 32; 24 keeps no alpha) and clears it to transparent black. IMAGERESULT_OK, or
  // IMAGERESULT_OUTOFMEMORY for a size outside 1..8192 or when memory runs out (the map is then empty).
  LONG Init(LONG w, LONG h, LONG bits = 32);
  LONG GetBw() const;
  LONG GetBh() const;

  // Drawing happens between BeginDraw and EndDraw; calls outside them are ignored, as the host's are.
  void BeginDraw() { drawing_ = true; }
  void EndDraw() { drawing_ = false; }

  // The colour of what follows; components clamped to 0..255.
  void SetColor(LONG r, LONG g, LONG b, LONG a = 255);
  // Sets the pixels of the rectangle (x1, y1) .. (x2, y2), corners included, to the colour and its alpha.
  void FillRect(LONG x1, LONG y1, LONG x2, LONG y2);
  // Text with its line's top-left corner at (x, y), blended over the map by the glyphs' coverage and the alpha.
  void TextAt(LONG x, LONG y, const String& text);
  LONG GetTextWidth(const String& text) const;
  LONG GetTextHeight() const;

  // The map's picture, owned by the map (null before Init).
  BaseBitmap* GetBitmap() { return bitmap_; }

private:
  GeClipMap() = default;
  ~GeClipMap();
  GeClipMap(const GeClipMap&) = delete;
  GeClipMap& operator=(const GeClipMap&) = delete;
  void Blend(LONG x, LONG y, LONG coverage);

  BaseBitmap* bitmap_ = nullptr;
  bool drawing_ = false;
  LONG color_[4] = {0, 0, 0, 255};
};
