// BaseBitmap::Save: uncompressed true-colour TGA files.
#include <cstdio>
#include <vector>

#include "api_basebitmap.h"
#include "ge_string.h"

namespace
{
const unsigned char kTrueColour = 2;
const unsigned char kTopLeftOrigin = 0x20;
const size_t kHeaderSize = 18;

LONG SaveTga(const BaseBitmap& bitmap, const std::string& path)
{
  LONG width = bitmap.GetBw(), height = bitmap.GetBh(), depth = bitmap.GetBt();
  if (!bitmap.GetData() || width <= 0 || height <= 0 || width > 0xffff || height > 0xffff)
    return IMAGERESULT_WRONGTYPE;
  // Unset bytes stay zero: no image id, no colour map, and an origin of 0, 0.
  unsigned char header[kHeaderSize] = {0};
  header[2] = kTrueColour;
  // Width and height are 16-bit little-endian fields, hence the 0xffff limit: a width of 640
  // (0x280) is stored as 0x80, 0x02.
  header[12] = (unsigned char)(width & 0xff);
  header[13] = (unsigned char)(width >> 8);
  header[14] = (unsigned char)(height & 0xff);
  header[15] = (unsigned char)(height >> 8);
  header[16] = (unsigned char)depth;
  // The 0x20 bit puts row 0 at the top, matching the bitmap's row order; 32-bit pixels also
  // declare 8 alpha bits.
  header[17] = kTopLeftOrigin | (depth == 32 ? 8 : 0);

  size_t bytesPerPixel = (size_t)depth / 8;
  size_t rowBytes = (size_t)width * bytesPerPixel;
  std::vector<unsigned char> row(rowBytes);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return IMAGERESULT_FILEERROR;
  bool written = std::fwrite(header, 1, kHeaderSize, file) == kHeaderSize;
  const UCHAR* data = bitmap.GetData();
  // Writing stops at the first short row, and the file is still closed.
  for (LONG y = 0; y < height && written; ++y)
  {
    // TGA stores blue, green, red (and alpha).
    const UCHAR* source = data + (size_t)y * rowBytes;
    for (size_t x = 0; x < rowBytes; x += bytesPerPixel)
    {
      row[x] = source[x + 2];
      row[x + 1] = source[x + 1];
      row[x + 2] = source[x];
      if (bytesPerPixel == 4)
        row[x + 3] = source[x + 3];
    }
    written = std::fwrite(row.data(), 1, rowBytes, file) == rowBytes;
  }
  // fclose is checked too, because buffered bytes may only fail to reach the file when it is
  // closed.
  written = (std::fclose(file) == 0) && written;
  return written ? IMAGERESULT_OK : IMAGERESULT_FILEERROR;
}
} // namespace

LONG BaseBitmap::Save(const Filename& name, LONG format, BaseContainer*, LONG) const
{
  // Only TGA is written; the container and the last argument are ignored.
  if (format != FILTER_TGA)
    return IMAGERESULT_WRONGTYPE;
  return SaveTga(*this, name.GetString().Std());
}
