// Screen drawing: clip maps with alpha and text in a real font, textured quads rasterised once per pixel with
// their texels, tint and alpha, and plug-in bitmaps loaded from PNG files.
#include <gtest/gtest.h>

#include <string>

#include "api.h"
#include "api_clipmap.h"
#include "temp_folder.h"
#include "host_draw.h"

namespace
{
// Channels are held as LONG so that sums and comparisons need no casts.
struct Rgba
{
  LONG r, g, b, a;
};

// A bitmap without alpha reports 255, so opaque pictures compare as fully opaque.
Rgba PixelOf(const BaseBitmap* bm, LONG x, LONG y)
{
  UWORD r = 0, g = 0, b = 0;
  bm->GetPixel(x, y, &r, &g, &b);
  return Rgba{r, g, b, bm->HasAlpha() ? bm->GetAlphaPixel(x, y) : 255};
}

// The label of an overlay text: a black box with alpha 180 and the text in white inset by (4, 2).
GeClipMap* Label(const String& text, LONG* w, LONG* h)
{
  GeClipMap* map = GeClipMap::Alloc();
  // This first 1 by 1 map exists only to measure the text. It is then re-initialised to the text
  // size plus margins.
  map->Init(1, 1, 32);
  *w = map->GetTextWidth(text);
  *h = map->GetTextHeight();
  map->Init(*w + 8, *h + 4, 32);
  map->BeginDraw();
  map->SetColor(0, 0, 0, 180);
  // FillRect takes inclusive corners, so (w + 7, h + 3) covers every pixel of the (w + 8) by (h +
  // 4) map.
  map->FillRect(0, 0, *w + 7, *h + 3);
  map->SetColor(255, 255, 255, 255);
  map->TextAt(4, 2, text);
  map->EndDraw();
  return map;
}
} // namespace

TEST(ClipMap, ALabelKeepsItsTextInsideTheMeasuredBoxOverTheTranslucentBackground)
{
  LONG w = 0, h = 0;
  GeClipMap* map = Label(String("x: 12.50 y: -3.00"), &w, &h);
  ASSERT_GT(w, 40);
  ASSERT_GE(h, 10);
  BaseBitmap* bm = map->GetBitmap();
  ASSERT_EQ(bm->GetBw(), w + 8);
  ASSERT_EQ(bm->GetBh(), h + 4);
  LONG inked = 0, full = 0;
  for (LONG y = 0; y < bm->GetBh(); ++y)
    for (LONG x = 0; x < bm->GetBw(); ++x)
    {
      Rgba p = PixelOf(bm, x, y);
      // Outside the measured text box at (4, 2) every pixel must be exactly the background, so no
      // glyph may spill past its measured size.
      bool inBox = x >= 4 && x < 4 + w && y >= 2 && y < 2 + h;
      if (!inBox)
      {
        EXPECT_EQ(p.r + p.g + p.b, 0) << x << ", " << y;
        EXPECT_EQ(p.a, 180) << x << ", " << y;
        continue;
      }
      // Text blends white over the background: grey levels only, never less opaque than the background.
      EXPECT_TRUE(p.r == p.g && p.g == p.b) << x << ", " << y;
      EXPECT_GE(p.a, 180);
      // inked counts any lit pixel, while full counts only near-white, near-opaque ones, so the
      // glyphs need solid cores and not just soft edges.
      inked += p.r > 0 ? 1 : 0;
      full += p.r >= 200 && p.a >= 240 ? 1 : 0;
    }
  EXPECT_GT(inked, 60);
  EXPECT_GT(full, 10);
  GeClipMap::Free(map);
  // Free also nulls the caller's pointer.
  EXPECT_EQ(map, nullptr);
}

TEST(ClipMap, TextIsMeasuredAndDrawnInAProportionalFontTheSameWhereverItIsPut)
{
  GeClipMap* map = GeClipMap::Alloc();
  ASSERT_EQ(map->Init(120, 40, 32), IMAGERESULT_OK);
  // Empty text measures 0 wide, and iiii measuring narrower than WWWW shows a proportional font.
  EXPECT_EQ(map->GetTextWidth(String("")), 0);
  EXPECT_LT(map->GetTextWidth(String("iiii")), map->GetTextWidth(String("WWWW")));
  // One more digit makes the text wider.
  EXPECT_GT(map->GetTextWidth(String("Angle: 45.00")), map->GetTextWidth(String("Angle: 5.00")));
  map->BeginDraw();
  map->SetColor(255, 255, 255, 255);
  map->TextAt(3, 2, String("Slope"));
  // The second copy is offset by exactly (50, 18) whole pixels, so its alpha must match the first
  // copy pixel for pixel.
  map->TextAt(53, 20, String("Slope"));
  // Spaces at column 100 may leave no ink, and no other text may reach the columns from 100 to the
  // right edge.
  map->TextAt(100, 2, String("   "));
  map->EndDraw();
  BaseBitmap* bm = map->GetBitmap();
  LONG inked = 0;
  for (LONG y = 0; y < 18; ++y)
    for (LONG x = 0; x < 50; ++x)
    {
      Rgba first = PixelOf(bm, x, y), second = PixelOf(bm, x + 50, y + 18);
      EXPECT_EQ(first.a, second.a) << x << ", " << y;
      inked += first.a > 0 ? 1 : 0;
    }
  EXPECT_GT(inked, 20);
  for (LONG y = 0; y < 40; ++y)
    for (LONG x = 100; x < 120; ++x)
      EXPECT_EQ(PixelOf(bm, x, y).a, 0) << "spaces draw nothing";
  GeClipMap::Free(map);
}

TEST(ClipMap, DrawingOutsideBeginAndEndOrOfABadSizeDoesNothing)
{
  GeClipMap* map = GeClipMap::Alloc();
  // A zero width fails and leaves no bitmap.
  EXPECT_EQ(map->Init(0, 5, 32), IMAGERESULT_OUTOFMEMORY);
  EXPECT_EQ(map->GetBitmap(), nullptr);
  // A very wide map is refused as well.
  EXPECT_EQ(map->Init(9000, 5, 32), IMAGERESULT_OUTOFMEMORY);
  ASSERT_EQ(map->Init(4, 4, 32), IMAGERESULT_OK);
  map->SetColor(255, 0, 0, 255);
  // Drawing before BeginDraw is ignored, so the map stays transparent.
  map->FillRect(0, 0, 3, 3);
  EXPECT_EQ(PixelOf(map->GetBitmap(), 1, 1).a, 0);
  map->BeginDraw();
  // Only the part from (2, 2) to (3, 3) lies inside the 4 by 4 map. (1, 1) stays empty while (3,
  // 3) becomes opaque red.
  map->FillRect(2, 2, 10, 10); // clipped to the map
  map->EndDraw();
  EXPECT_EQ(PixelOf(map->GetBitmap(), 1, 1).a, 0);
  Rgba p = PixelOf(map->GetBitmap(), 3, 3);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.a, 255);
  GeClipMap::Free(map);
}

TEST(ScreenDrawing, ATexturedQuadDrawsEachPixelOnceWithItsTexelTintAndAlpha)
{
  BaseBitmap* texture = BaseBitmap::Alloc();
  // Texel (x, y) is (60x, 200, 100y), with alpha 255, 255, 128 and 0 in columns 0 to 3.
  ASSERT_EQ(texture->Init(4, 2, 32), IMAGERESULT_OK);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x)
    {
      texture->SetPixel(x, y, 60 * x, 200, 100 * y);
      texture->SetAlphaPixel(x, y, x == 3 ? 0 : (x == 2 ? 128 : 255));
    }
  BaseDraw bd;
  bd.SetFrame(40, 30);
  bd.SetMatrix_Screen();
  // Twice the bitmap's size at (10, 10); the tint halves green.
  Vector corners[4] = {Vector(10, 10, 0), Vector(18, 10, 0), Vector(18, 14, 0), Vector(10, 14, 0)};
  Vector uvs[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  Vector tint[4] = {Vector(1, 0.5, 1), Vector(1, 0.5, 1), Vector(1, 0.5, 1), Vector(1, 0.5, 1)};
  bd.DrawTexture(texture, corners, tint, nullptr, uvs, 4, DRAW_ALPHA_NORMAL, 0);
  BaseBitmap::Free(texture); // the view keeps its own copy
  BaseBitmap* picture = BaseBitmap::Alloc();
  ASSERT_TRUE(host::draw::Rasterize(bd, picture, Vector(0, 0, 0)));
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 40; ++x)
    {
      Rgba p = PixelOf(picture, x, y);
      // Outside the quad the black background shows.
      if (x < 10 || x >= 18 || y < 10 || y >= 14)
      {
        EXPECT_EQ(p.r + p.g + p.b, 0) << x << ", " << y;
        continue;
      }
      // Each texel covers a 2 by 2 block of pixels, so pixel (15, 12) takes texel (2, 1).
      LONG tx = (x - 10) / 2, ty = (y - 10) / 2;
      // Over black, a pixel shows the tinted texel times alpha: pixel (15, 12) expects red 120 ·
      // 0.502 ≈ 60, green 100 · 0.502 ≈ 50 and blue 100 · 0.502 ≈ 50. Blended twice it would reach
      // 120 · 0.752 ≈ 90, so the tolerance of 1 also catches pixels drawn more than once.
      Real alpha = tx == 3 ? 0.0 : (tx == 2 ? 128.0 / 255.0 : 1.0);
      EXPECT_NEAR(p.r, 60 * tx * alpha, 1.0) << x << ", " << y;
      EXPECT_NEAR(p.g, 100 * alpha, 1.0) << x << ", " << y;
      EXPECT_NEAR(p.b, 100 * ty * alpha, 1.0) << x << ", " << y;
    }
  BaseBitmap::Free(picture);
}

// An arrowhead (reflex at its fourth corner) is filled inside its outline only: a fan from the first corner would
// also fill the notch between its last corners and its first.
TEST(ScreenDrawing, AConcaveTexturedQuadFillsOnlyItsInside)
{
  BaseBitmap* white = BaseBitmap::Alloc();
  // A single white texel is read at uv (0.5, 0.5) by every corner, so every filled pixel is white.
  ASSERT_EQ(white->Init(1, 1, 24), IMAGERESULT_OK);
  white->SetPixel(0, 0, 255, 255, 255);
  BaseDraw bd;
  bd.SetFrame(40, 40);
  bd.SetMatrix_Screen();
  // The outline runs (0, 0), (40, 0), (0, 40), (10, 10). The notch is the triangle (0, 0), (0,
  // 40), (10, 10), which at row 15 spans columns 0 to about 8.3.
  Vector corners[4] = {Vector(0, 0, 0), Vector(40, 0, 0), Vector(0, 40, 0), Vector(10, 10, 0)};
  Vector uvs[4] = {Vector(0.5, 0.5, 0), Vector(0.5, 0.5, 0), Vector(0.5, 0.5, 0), Vector(0.5, 0.5, 0)};
  Vector tint[4] = {Vector(1), Vector(1), Vector(1), Vector(1)};
  bd.DrawTexture(white, corners, tint, nullptr, uvs, 4, DRAW_ALPHA_NONE, 0);
  BaseBitmap::Free(white);
  BaseBitmap* picture = BaseBitmap::Alloc();
  ASSERT_TRUE(host::draw::Rasterize(bd, picture, Vector(0, 0, 0)));
  // (5, 15) and (2, 20) lie in the notch, while (20, 2) and (15, 5) lie in the arrowhead beyond
  // its edge from (0, 0) to (10, 10).
  EXPECT_EQ(PixelOf(picture, 5, 15).r, 0) << "in the notch";
  EXPECT_EQ(PixelOf(picture, 2, 20).r, 0) << "in the notch";
  EXPECT_EQ(PixelOf(picture, 20, 2).r, 255) << "inside";
  EXPECT_EQ(PixelOf(picture, 15, 5).r, 255) << "inside";
  BaseBitmap::Free(picture);
}

TEST(ScreenDrawing, PluginBitmapsLoadFromPngAndTiffFilesOnly)
{
  TempFolder folder;
  BaseBitmap* icon = BaseBitmap::Alloc();
  // Only pixel (2, 1) is given a colour and alpha, and the PNG round trip must keep both, alpha 77
  // included.
  ASSERT_EQ(icon->Init(3, 2, 32), IMAGERESULT_OK);
  icon->SetPixel(2, 1, 10, 20, 30);
  icon->SetAlphaPixel(2, 1, 77);
  ASSERT_EQ(icon->SavePng(folder.path + "/icon.png"), IMAGERESULT_OK);
  BaseBitmap* loaded = BaseBitmap::Alloc();
  // The folder path becomes a Filename, and each file is joined to it with +.
  Filename res(String(folder.path.c_str()));
  ASSERT_EQ(loaded->Init(res + Filename("icon.png")), IMAGERESULT_OK);
  EXPECT_EQ(loaded->GetBw(), 3);
  EXPECT_EQ(loaded->GetBh(), 2);
  Rgba p = PixelOf(loaded, 2, 1);
  EXPECT_EQ(p.r, 10);
  EXPECT_EQ(p.b, 30);
  EXPECT_EQ(p.a, 77);
  folder.Write("icon.jpg", "\xFF\xD8\xFF");
  // A file with a .jpg name is refused as the wrong type instead of being read.
  EXPECT_EQ(loaded->Init(res + Filename("icon.jpg")), IMAGERESULT_WRONGTYPE);
  folder.Write("icon.tif", "II*");
  EXPECT_EQ(loaded->Init(res + Filename("icon.tif")), IMAGERESULT_FILESTRUCTURE) << "read as TIFF, and damaged";
  // A missing file only has to fail; its exact result is not pinned.
  EXPECT_NE(loaded->Init(res + Filename("missing.png")), IMAGERESULT_OK);
  BaseBitmap::Free(loaded);
  BaseBitmap::Free(icon);
}
