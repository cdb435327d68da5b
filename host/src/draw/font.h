// Text drawn with a real font (DejaVu Sans from fonts-dejavu-core, read through stb_truetype): measured and
// rasterised into coverage, as the editor's overlay texts are.
#pragma once
#include <functional>
#include <string>

#include "ge_types.h"

namespace host
{
namespace draw
{
namespace font
{
// The face and its size in pixels (the editor's small interface text).
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const Real kPixelHeight = 12.0;

// Whether the font could be read; without it texts measure 0 and draw nothing.
bool Available();
// The advance of a UTF-8 text, kerning included, rounded up to whole pixels.
LONG TextWidth(const std::string& text);
// The line height: ascent and descent, each rounded up.
LONG TextHeight();
// Rasterises the text with its line's top-left corner at (x, y): plot(px, py, coverage 1..255) for each covered
// pixel, glyph after glyph.
void DrawText(const std::string& text, LONG x, LONG y, const std::function<void(LONG, LONG, LONG)>& plot);
} // namespace font
} // namespace draw
} // namespace host
