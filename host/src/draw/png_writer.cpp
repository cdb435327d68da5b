// PNG output of rasterised views through libpng.
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include "c4d_basedraw.h"

namespace host
{
namespace draw
{
Bool WritePng(const RasterImage& image, const char* path)
{
  // The buffer must hold tightly packed RGB rows, exactly width * height * 3 bytes; a 4x2 image
  // needs 24.
  if (!path || image.width <= 0 || image.height <= 0 || image.rgb.size() != (size_t)image.width * image.height * 3)
    return FALSE;
  FILE* file = std::fopen(path, "wb");
  if (!file)
    return FALSE;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // ok is volatile so that its value stays defined after libpng's longjmp returns to the setjmp.
  volatile bool ok = false;
  // When libpng hits an error it jumps back here with a nonzero value, which skips the writing and
  // leaves ok false.
  if (png && info && !setjmp(png_jmpbuf(png)))
  {
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)image.width, (png_uint_32)image.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (LONG y = 0; y < image.height; ++y)
      png_write_row(png, (png_const_bytep)&image.rgb[(size_t)y * image.width * 3]);
    png_write_end(png, nullptr);
    ok = true;
  }
  // Null is passed for any struct that was never created.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // A failed close counts as a failure, since buffered data may only be written then.
  bool closed = std::fclose(file) == 0;
  return ok && closed ? TRUE : FALSE;
}
} // namespace draw
} // namespace host
