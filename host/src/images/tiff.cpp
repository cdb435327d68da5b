// TIFF reading of BaseBitmap through libtiff (plug-in icons): any layout libtiff can turn into RGBA rows.
#include <tiffio.h>

#include <cstdio>
#include <cstring>

#include "api_basebitmap.h"
#include "ge_memory.h"

namespace
{
// 8192 per side bounds the RGBA raster below to 8192 * 8192 * 4 = 268,435,456 bytes.
const LONG kMaxTiffSide = 8192;

// libtiff would print its complaints on the error stream; a damaged file is reported by the result instead.
void Quiet(const char*, const char*, va_list) {}

struct TiffFile
{
  TIFF* tif = nullptr;
  // Closes the file on every return from InitFromTiff, failed ones included.
  ~TiffFile()
  {
    if (tif)
      TIFFClose(tif);
  }
};

bool HasAlphaSamples(TIFF* tif)
{
  uint16_t count = 0;
  uint16_t* kinds = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds))
    return false;
  for (uint16_t i = 0; i < count; ++i)
    if (kinds[i] == EXTRASAMPLE_ASSOCALPHA || kinds[i] == EXTRASAMPLE_UNASSALPHA)
      return true;
  return false;
}
// libtiff hands out colours multiplied by alpha; bitmaps keep straight alpha.
void Unpremultiply(UCHAR* rgba, UCHAR alpha)
{
  rgba[3] = alpha;
  if (alpha == 0 || alpha == 255)
    return;
  for (int c = 0; c < 3; ++c)
  {
    // Rounded division: premultiplied 64 under alpha 128 gives (64 * 255 + 64) / 128 = 128; a
    // colour above its alpha is clamped to 255.
    unsigned straight = (rgba[c] * 255u + alpha / 2u) / alpha;
    rgba[c] = (UCHAR)(straight > 255u ? 255u : straight);
  }
}
} // namespace

LONG BaseBitmap::InitFromTiff(const std::string& path)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return IMAGERESULT_NOTEXISTING;
  // Opening the file first tells a missing file (NOTEXISTING) from one libtiff cannot read
  // (FILESTRUCTURE).
  std::fclose(f);
  // These handlers are process-wide in libtiff and stay set after this call returns.
  TIFFSetErrorHandler(Quiet);
  TIFFSetWarningHandler(Quiet);
  TiffFile file;
  file.tif = TIFFOpen(path.c_str(), "r");
  uint32_t width = 0, height = 0;
  if (!file.tif || !TIFFGetField(file.tif, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(file.tif, TIFFTAG_IMAGELENGTH, &height))
    return IMAGERESULT_FILESTRUCTURE;
  if (width == 0 || height == 0 || width > (uint32_t)kMaxTiffSide || height > (uint32_t)kMaxTiffSide)
    return IMAGERESULT_WRONGTYPE;
  uint32_t* raster = (uint32_t*)GeAlloc((VLONG)width * (VLONG)height * (VLONG)sizeof(uint32_t));
  if (!raster)
    return IMAGERESULT_OUTOFMEMORY;
  bool alpha = HasAlphaSamples(file.tif);
  LONG result = IMAGERESULT_FILESTRUCTURE;
  // Top-left orientation makes raster row 0 the top row, as in the bitmap; Init runs only after
  // the whole read succeeded, so a failed read keeps the old pixels.
  if (TIFFReadRGBAImageOriented(file.tif, width, height, raster, ORIENTATION_TOPLEFT, 0))
    result = Init((LONG)width, (LONG)height, alpha ? 32 : 24);
  if (result == IMAGERESULT_OK)
  {
    LONG bytes = alpha ? 4 : 3;
    // width * height is at most 8192 * 8192, well within 32 bits.
    for (uint32_t i = 0; i < width * height; ++i)
    {
      uint32_t pixel = raster[i];
      UCHAR* out = data_ + (size_t)i * (size_t)bytes;
      out[0] = (UCHAR)TIFFGetR(pixel);
      out[1] = (UCHAR)TIFFGetG(pixel);
      out[2] = (UCHAR)TIFFGetB(pixel);
      if (alpha)
        Unpremultiply(out, (UCHAR)TIFFGetA(pixel));
    }
  }
  GeFree(raster);
  return result;
}
