// BaseBitmap::Init with TIFF files written by libtiff here: RGB and RGBA pixels arrive as written (alpha
// straight), and missing, damaged and oversized files give their results.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api.h"
#include "temp_folder.h"
#include "host_memory.h"

namespace
{
// Writes an 8-bit interleaved RGB file with all rows in one strip; with four samples the extra one
// is declared unassociated, that is straight, alpha. If the file cannot be created, the ASSERT
// leaves only this helper, not the calling test.
void WriteTiff(const std::string& path, int w, int h, int samples, const std::vector<uint8_t>& pixels)
{
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  if (samples == 4)
  {
    uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
  for (int y = 0; y < h; ++y)
    TIFFWriteScanline(t, const_cast<uint8_t*>(&pixels[(size_t)(y * w * samples)]), (uint32_t)y, 0);
  TIFFClose(t);
}

std::vector<int> Pixel(const BaseBitmap& bmp, LONG x, LONG y)
{
  // Assumes rows are packed without padding, so the byte offset is (y * width + x) * bytes per
  // pixel: x = 2, y = 1 in a 3-wide 24-bit bitmap is (3 + 2) * 3 = 15.
  const UCHAR* p = bmp.GetData() + ((size_t)y * (size_t)bmp.GetBw() + (size_t)x) * (size_t)(bmp.GetBt() / 8);
  std::vector<int> out(p, p + bmp.GetBt() / 8);
  return out;
}
} // namespace

TEST(TiffBitmaps, RgbAndRgbaPixelsArriveAsWrittenTopRowFirst)
{
  TempFolder folder;
  std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  std::string rgbPath = folder.path + "/rgb.tif";
  WriteTiff(rgbPath, 3, 2, 3, rgb);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(Filename(rgbPath.c_str())), IMAGERESULT_OK);
  EXPECT_EQ(bmp->GetBw(), 3);
  EXPECT_EQ(bmp->GetBh(), 2);
  EXPECT_EQ(bmp->GetBt(), 24);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x)
    {
      // Source pixel (x, y) sits at (y * 3 + x) * 3 in the written buffer.
      const uint8_t* w = &rgb[(size_t)(y * 3 + x) * 3];
      EXPECT_EQ(Pixel(*bmp, x, y), std::vector<int>({w[0], w[1], w[2]})) << x << ", " << y;
    }

  // Straight alpha: a half-transparent pixel keeps its colour (within rounding), a clear one keeps alpha 0.
  std::vector<uint8_t> rgba = {200, 100, 50, 128, 10, 20, 30, 255, 0, 0, 0, 0, 255, 255, 255, 64};
  // A file in a subfolder with an upper-case extension must still load.
  std::string rgbaPath = folder.Write("icons/icon.TIFF");
  WriteTiff(rgbaPath, 2, 2, 4, rgba);
  ASSERT_EQ(bmp->Init(Filename(rgbaPath.c_str())), IMAGERESULT_OK);
  EXPECT_EQ(bmp->GetBt(), 32);
  for (LONG i = 0; i < 4; ++i)
  {
    std::vector<int> got = Pixel(*bmp, i % 2, i / 2);
    EXPECT_EQ(got[3], rgba[(size_t)i * 4 + 3]) << "pixel " << i;
    // Colour is checked only where alpha is above zero, so pixel 2 (alpha 0) is tested for alpha
    // alone; each channel may be off by 2.
    for (int c = 0; c < 3 && rgba[(size_t)i * 4 + 3] > 0; ++c)
      EXPECT_NEAR(got[(size_t)c], rgba[(size_t)i * 4 + (size_t)c], 2) << "pixel " << i << " channel " << c;
  }
  BaseBitmap::Free(bmp);
}

TEST(TiffBitmaps, MissingDamagedAndUnknownFiles)
{
  TempFolder folder;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  // The bitmap was allocated before the Watch, so only blocks that the failed loads leave behind
  // count toward LeakedBlocks.
  host::memory::Watch watch;
  EXPECT_EQ(bmp->Init(Filename((folder.path + "/none.tif").c_str())), IMAGERESULT_NOTEXISTING);
  // The explicit length 11 keeps the embedded NUL after the TIFF byte-order and magic bytes, which
  // a C string would cut short.
  EXPECT_EQ(bmp->Init(Filename(folder.Write("bad.tif", std::string("II*\0garbage", 11)).c_str())),
            IMAGERESULT_FILESTRUCTURE);
  EXPECT_EQ(bmp->Init(Filename(folder.Write("text.tif", "not a picture").c_str())), IMAGERESULT_FILESTRUCTURE);
  // A .bmp name is refused as WRONGTYPE rather than read as TIFF.
  EXPECT_EQ(bmp->Init(Filename(folder.Write("picture.bmp", "BM").c_str())), IMAGERESULT_WRONGTYPE);
  EXPECT_EQ(bmp->GetBw(), 0) << "nothing was loaded";
  std::string big = folder.path + "/big.tif";
  WriteTiff(big, 8193, 1, 3, std::vector<uint8_t>(8193 * 3, 0));
  EXPECT_EQ(bmp->Init(Filename(big.c_str())), IMAGERESULT_WRONGTYPE) << "wider than a bitmap may be";
  EXPECT_EQ(watch.LeakedBlocks(), 0);
  BaseBitmap::Free(bmp);
}
