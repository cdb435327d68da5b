// PNG writing and reading of BaseBitmap through libpng's simplified interface.
#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "api_basebitmap.h"
#include "files/file_io.h"
#include "ge_string.h"
#include "ge_memory.h"

LONG BaseBitmap::SavePng(const std::string& path) const
{
  if (!data_)
    return IMAGERESULT_WRONGTYPE;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)width_;
  image.height = (png_uint_32)height_;
  // Pixels are written as they lie, three or four bytes each; the row stride of 0 tells libpng the
  // rows are packed, which matches Init's layout.
  image.format = HasAlpha() ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Through a temporary name, so that a failed write leaves no truncated picture.
  bool ok = host::files::WriteThroughTemporary(
    path,
    [&](const std::string& temporary) {
      return png_image_write_to_file(&image, temporary.c_str(), 0, data_, 0, nullptr) != 0;
    },
    nullptr);
  // errno is kept across png_image_free so the caller still sees why the write failed.
  const int reason = errno;
  png_image_free(&image);
  errno = reason;
  return ok ? IMAGERESULT_OK : IMAGERESULT_FILEERROR;
}

LONG BaseBitmap::InitFromPng(const std::string& path)
{
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
  {
    // libpng reports a missing file and a damaged one alike; tell them apart by opening it.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
      return IMAGERESULT_NOTEXISTING;
    std::fclose(f);
    // The file does open, so the failed read means contents libpng could not take.
    return IMAGERESULT_FILESTRUCTURE;
  }
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Any PNG layout (grey, palette, 16-bit) is asked for as 8-bit RGB or RGBA, so the pixels fit
  // the bitmap's 24 or 32 bits.
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Init refuses sides over kMaxSide with IMAGERESULT_WRONGTYPE before libpng decodes any pixels.
  LONG result = Init((LONG)image.width, (LONG)image.height, alpha ? 32 : 24);
  if (result != IMAGERESULT_OK)
  {
    png_image_free(&image);
    return result;
  }
  if (!png_image_finish_read(&image, nullptr, data_, 0, nullptr))
  {
    png_image_free(&image);
    Release();
    return IMAGERESULT_FILESTRUCTURE;
  }
  return IMAGERESULT_OK;
}

LONG BaseBitmap::Init(const Filename& name, LONG, Bool* ismovie)
{
  if (ismovie)
    *ismovie = FALSE;
  std::string suffix = name.GetSuffix().Std();
  for (char& c : suffix)
    c = (char)std::tolower((unsigned char)c);
  // The suffix is compared in lower case, so "PNG" and "Tiff" are read too; any other suffix is
  // refused without opening the file.
  if (suffix == "tif" || suffix == "tiff")
    return InitFromTiff(name.GetString().Std());
  if (suffix != "png")
    return IMAGERESULT_WRONGTYPE;
  return InitFromPng(name.GetString().Std());
}
