// The overlay font: one DejaVu Sans face loaded once, metrics and glyph coverage from stb_truetype.
#include "draw/font.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include <stb_truetype.h>

namespace host
{
namespace draw
{
namespace font
{
namespace
{
struct Face
{
  std::vector<unsigned char> file;
  stbtt_fontinfo info{};
  bool ready = false;
  float scale = 0.0f;
  int ascent = 0;
  int descent = 0;
};

const Face& LoadedFace()
{
  static Face face;
  static std::once_flag once;
  std::call_once(once, [] {
    std::ifstream in(kFontFile, std::ios::binary);
    face.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (face.file.empty() ||
        !stbtt_InitFont(&face.info, face.file.data(), stbtt_GetFontOffsetForIndex(face.file.data(), 0)))
      return;
    face.scale = stbtt_ScaleForPixelHeight(&face.info, (float)kPixelHeight);
    int lineGap = 0;
    stbtt_GetFontVMetrics(&face.info, &face.ascent, &face.descent, &lineGap);
    face.ready = true;
  });
  return face;
}

// Code points of a UTF-8 text; a broken sequence reads as U+FFFD and moves on by one byte.
std::vector<int> CodePoints(const std::string& text)
{
  std::vector<int> out;
  for (size_t i = 0; i < text.size();)
  {
    unsigned char c = (unsigned char)text[i];
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    int cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    bool whole = length > 0 && i + (size_t)length <= text.size();
    for (int k = 1; whole && k < length; ++k)
    {
      unsigned char next = (unsigned char)text[i + (size_t)k];
      whole = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!whole)
    {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += (size_t)length;
  }
  return out;
}

// Pen positions (in font units scaled to pixels) of each glyph, and the end of the text.
std::vector<float> PenPositions(const Face& face, const std::vector<int>& cps, float* end)
{
  std::vector<float> pens;
  float pen = 0.0f;
  for (size_t i = 0; i < cps.size(); ++i)
  {
    pens.push_back(pen);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face.info, cps[i], &advance, &bearing);
    pen += advance * face.scale;
    if (i + 1 < cps.size())
      pen += stbtt_GetCodepointKernAdvance(&face.info, cps[i], cps[i + 1]) * face.scale;
  }
  *end = pen;
  return pens;
}
// Whole pixels above the baseline; with those below it they hold every glyph's rounded-out box.
LONG Baseline(const Face& face)
{
  return (LONG)std::ceil(face.ascent * face.scale);
}
} // namespace

bool Available()
{
  return LoadedFace().ready;
}

LONG TextWidth(const std::string& text)
{
  const Face& face = LoadedFace();
  if (!face.ready)
    return 0;
  float end = 0.0f;
  PenPositions(face, CodePoints(text), &end);
  return (LONG)std::ceil(end);
}

LONG TextHeight()
{
  const Face& face = LoadedFace();
  if (!face.ready)
    return 0;
  return Baseline(face) + (LONG)std::ceil(-face.descent * face.scale);
}

void DrawText(const std::string& text, LONG x, LONG y, const std::function<void(LONG, LONG, LONG)>& plot)
{
  const Face& face = LoadedFace();
  if (!face.ready)
    return;
  std::vector<int> cps = CodePoints(text);
  float end = 0.0f;
  std::vector<float> pens = PenPositions(face, cps, &end);
  LONG baseline = Baseline(face);
  for (size_t i = 0; i < cps.size(); ++i)
  {
    // The sub-pixel offset comes from the pen alone, so a text looks the same wherever it is drawn.
    float shift = pens[i] - std::floor(pens[i]);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&face.info, cps[i], face.scale, face.scale, shift, 0.0f, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0)
      continue;
    std::vector<unsigned char> coverage((size_t)w * (size_t)h);
    stbtt_MakeCodepointBitmapSubpixel(&face.info, coverage.data(), w, h, w, face.scale, face.scale, shift, 0.0f,
                                      cps[i]);
    LONG left = x + (LONG)std::floor(pens[i]) + x0, top = y + baseline + y0;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col)
        if (unsigned char c = coverage[(size_t)row * (size_t)w + (size_t)col])
          plot(left + col, top + row, c);
  }
}
} // namespace font
} // namespace draw
} // namespace host
