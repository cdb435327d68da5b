// TGA output: header and pixels top row first in BGR; other formats, empty bitmaps and unwritable places refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api_basebitmap.h"
#include "ge_string.h"

namespace
{
// Reads the whole file as bytes; a file that cannot be opened yields an empty vector, which the
// size check below then rejects.
std::vector<unsigned char> ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempPath(const char* name)
{
  return std::string(PLUGHOST_BINARY_DIR) + "/" + name;
}
} // namespace

TEST(TgaFiles, HeaderAndPixelsTopRowFirstInBlueGreenRed)
{
  for (LONG depth : {24, 32})
  {
    BaseBitmap* bm = BaseBitmap::Alloc();
    ASSERT_EQ(bm->Init(3, 2, depth), IMAGERESULT_OK);
    bm->SetPixel(0, 0, 10, 20, 30);
    bm->SetPixel(2, 1, 200, 100, 50);
    if (depth == 32)
      bm->SetAlphaPixel(0, 0, 77);
    std::string path = TempPath("tga_test.tga");
    EXPECT_EQ(bm->Save(Filename(path.c_str()), FILTER_TGA, nullptr, 0), IMAGERESULT_OK);
    BaseBitmap::Free(bm);

    std::vector<unsigned char> file = ReadFile(path);
    size_t pixel = (size_t)depth / 8;
    // An 18-byte header is followed by 3 x 2 = 6 pixels: 18 + 18 = 36 bytes at 24 bits, and 18 +
    // 24 = 42 at 32 bits.
    ASSERT_EQ(file.size(), 18 + 6 * pixel);
    EXPECT_EQ(file[2], 2);  // uncompressed true colour
    EXPECT_EQ(file[12], 3); // width
    EXPECT_EQ(file[14], 2); // height
    EXPECT_EQ(file[16], depth);
    // Bit 0x20 marks the top-left origin and the low four bits count the alpha bits, so 0x28 means
    // eight bits of alpha.
    EXPECT_EQ(file[17], depth == 32 ? 0x28 : 0x20); // top-left origin, alpha bits
    const unsigned char* first = &file[18];
    // SetPixel(0, 0, 10, 20, 30) is stored reversed as 30, 20, 10.
    EXPECT_EQ(std::vector<unsigned char>(first, first + 3), (std::vector<unsigned char>{30, 20, 10}));
    if (depth == 32)
    {
      EXPECT_EQ(first[3], 77);
    }
    // In top-row-first order, pixel (2, 1) has index 1 * 3 + 2 = 5, the last in the file.
    const unsigned char* last = &file[18 + 5 * pixel];
    EXPECT_EQ(std::vector<unsigned char>(last, last + 3), (std::vector<unsigned char>{50, 100, 200}));
    std::remove(path.c_str());
  }
}

TEST(TgaFiles, RefusesOtherFormatsEmptyBitmapsAndUnwritablePlaces)
{
  BaseBitmap* bm = BaseBitmap::Alloc();
  // Saving before Init is refused as WRONGTYPE, and so is a filter code other than FILTER_TGA
  // below; a path inside a missing directory gives FILEERROR instead.
  EXPECT_EQ(bm->Save(Filename(TempPath("empty.tga").c_str()), FILTER_TGA, nullptr, 0), IMAGERESULT_WRONGTYPE);
  ASSERT_EQ(bm->Init(2, 2, 24), IMAGERESULT_OK);
  EXPECT_EQ(bm->Save(Filename(TempPath("other.png").c_str()), 1102, nullptr, 0), IMAGERESULT_WRONGTYPE);
  EXPECT_EQ(bm->Save(Filename("/nonexistent-dir/x.tga"), FILTER_TGA, nullptr, 0), IMAGERESULT_FILEERROR);
  BaseBitmap::Free(bm);
}
