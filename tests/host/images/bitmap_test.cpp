// BaseBitmap: sizes and depths, clamped pixels, failed allocations, PNG round trips and errors, part copies, pen lines.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>

#include "api_basebitmap.h"
#include "ge_memory.h"
#include "host_memory.h"

namespace
{
std::string TempPath(const char* name)
{
  return std::string(PLUGHOST_BINARY_DIR) + "/" + name;
}

// Fills a bitmap with a pattern where every pixel differs from its neighbours.
void FillPattern(BaseBitmap* bm)
{
  for (LONG y = 0; y < bm->GetBh(); ++y)
    for (LONG x = 0; x < bm->GetBw(); ++x)
    {
      bm->SetPixel(x, y, x * 17 + y, y * 29, (x * y) & 255);
      bm->SetAlphaPixel(x, y, 255 - x);
    }
}
} // namespace

TEST(BaseBitmap, InitRefusesBadSizesAndDepths)
{
  BaseBitmap* bm = BaseBitmap::Alloc();
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->Init(0, 10), IMAGERESULT_WRONGTYPE);
  EXPECT_EQ(bm->Init(10, -1), IMAGERESULT_WRONGTYPE);
  EXPECT_EQ(bm->Init(10, 10, 16), IMAGERESULT_WRONGTYPE);
  EXPECT_EQ(bm->Init(1 << 20, 2), IMAGERESULT_WRONGTYPE);
  EXPECT_EQ(bm->GetBt(), 0);
  ASSERT_EQ(bm->Init(3, 2), IMAGERESULT_OK);
  EXPECT_EQ(bm->GetBw(), 3);
  EXPECT_EQ(bm->GetBh(), 2);
  EXPECT_EQ(bm->GetBt(), 24);
  BaseBitmap::Free(bm);
  EXPECT_EQ(bm, nullptr);
}

TEST(BaseBitmap, PixelsClampAndIgnoreOutsideCoordinates)
{
  BaseBitmap* bm = BaseBitmap::Alloc();
  ASSERT_EQ(bm->Init(4, 4), IMAGERESULT_OK);
  bm->SetPixel(1, 2, 300, -5, 128);
  bm->SetPixel(4, 0, 1, 1, 1);
  bm->SetPixel(-1, 0, 1, 1, 1);
  UWORD r, g, b;
  bm->GetPixel(1, 2, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 128);
  bm->GetPixel(9, 9, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(bm->GetAlphaPixel(1, 2), 255); // no alpha channel reads opaque
  BaseBitmap::Free(bm);
}

TEST(BaseBitmap, FailedAllocationLeavesTheBitmapAsItWasAndLeaksNothing)
{
  host::memory::Watch watch;
  BaseBitmap* bm = BaseBitmap::Alloc();
  ASSERT_EQ(bm->Init(5, 5), IMAGERESULT_OK);
  bm->SetPixel(0, 0, 9, 9, 9);
  host::memory::FailNthAllocation(1);
  EXPECT_EQ(bm->Init(50, 50), IMAGERESULT_OUTOFMEMORY);
  host::memory::ClearFailures();
  EXPECT_EQ(bm->GetBw(), 5);
  UWORD r, g, b;
  bm->GetPixel(0, 0, &r, &g, &b);
  EXPECT_EQ(r, 9);
  host::memory::FailNthAllocation(1);
  EXPECT_EQ(bm->GetClone(), nullptr);
  host::memory::ClearFailures();
  BaseBitmap::Free(bm);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(BaseBitmap, PngRoundTripKeepsEveryPixel)
{
  for (LONG depth : {24, 32})
  {
    BaseBitmap* bm = BaseBitmap::Alloc();
    ASSERT_EQ(bm->Init(37, 11, depth), IMAGERESULT_OK);
    FillPattern(bm);
    std::string path = TempPath(depth == 24 ? "bitmap_rgb.png" : "bitmap_rgba.png");
    ASSERT_EQ(bm->SavePng(path), IMAGERESULT_OK);
    BaseBitmap* back = BaseBitmap::Alloc();
    ASSERT_EQ(back->InitFromPng(path), IMAGERESULT_OK);
    EXPECT_EQ(back->GetBw(), 37);
    EXPECT_EQ(back->GetBh(), 11);
    EXPECT_EQ(back->GetBt(), depth);
    for (LONG y = 0; y < 11; ++y)
      for (LONG x = 0; x < 37; ++x)
      {
        UWORD r1, g1, b1, r2, g2, b2;
        bm->GetPixel(x, y, &r1, &g1, &b1);
        back->GetPixel(x, y, &r2, &g2, &b2);
        ASSERT_EQ(r1, r2);
        ASSERT_EQ(g1, g2);
        ASSERT_EQ(b1, b2);
        ASSERT_EQ(bm->GetAlphaPixel(x, y), back->GetAlphaPixel(x, y));
      }
    BaseBitmap::Free(back);
    BaseBitmap::Free(bm);
    std::remove(path.c_str());
  }
}

TEST(BaseBitmap, PngErrorsAreReported)
{
  BaseBitmap* bm = BaseBitmap::Alloc();
  EXPECT_EQ(bm->SavePng(TempPath("never.png")), IMAGERESULT_WRONGTYPE); // no pixels yet
  EXPECT_EQ(bm->InitFromPng(TempPath("does-not-exist.png")), IMAGERESULT_NOTEXISTING);
  std::string junk = TempPath("junk.png");
  std::ofstream(junk) << "not a picture";
  EXPECT_EQ(bm->InitFromPng(junk), IMAGERESULT_FILESTRUCTURE);
  ASSERT_EQ(bm->Init(2, 2), IMAGERESULT_OK);
  EXPECT_EQ(bm->SavePng("/nonexistent-dir/x.png"), IMAGERESULT_FILEERROR);
  BaseBitmap::Free(bm);
  std::remove(junk.c_str());
}

namespace
{
// Writes a picture of about 200 KB under a file size limit of 1 KB and exits with 0 when SavePng failed with
// errno at EFBIG, saying what it met on the error stream.
void SavePngUnderAFileSizeLimit()
{
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {1024, 1024};
  setrlimit(RLIMIT_FSIZE, &limit);
  BaseBitmap* bm = BaseBitmap::Alloc();
  bm->Init(256, 256);
  FillPattern(bm);
  errno = 0;
  const bool failed = bm->SavePng(TempPath("too-large.png")) == IMAGERESULT_FILEERROR;
  const int reason = errno;
  std::fprintf(stderr, "%s, %s\n", failed ? "failed" : "written", std::strerror(reason));
  std::exit(failed && reason == EFBIG ? 0 : 1);
}
} // namespace

// A PNG file cut short by the system (a file size limit here, a full disk alike) leaves errno at the system's reason,
// though libpng removes the file and the writer then removes its temporary: callers report what errno holds.
TEST(BaseBitmap, APngWriteTheSystemRefusesLeavesItsReasonInErrno)
{
  EXPECT_EXIT(SavePngUnderAFileSizeLimit(), testing::ExitedWithCode(0), "failed, File too large");
}

TEST(BaseBitmap, CopyPartClipsToTheSource)
{
  BaseBitmap* src = BaseBitmap::Alloc();
  BaseBitmap* dst = BaseBitmap::Alloc();
  ASSERT_EQ(src->Init(6, 4), IMAGERESULT_OK);
  ASSERT_EQ(dst->Init(3, 3, 32), IMAGERESULT_OK);
  FillPattern(src);
  EXPECT_TRUE(src->CopyPartTo(dst, 4, 2, 3, 3));
  UWORD r, g, b, er, eg, eb;
  dst->GetPixel(1, 1, &r, &g, &b);
  src->GetPixel(5, 3, &er, &eg, &eb);
  EXPECT_EQ(r, er);
  EXPECT_EQ(g, eg);
  EXPECT_EQ(b, eb);
  EXPECT_EQ(dst->GetAlphaPixel(1, 1), 255);
  dst->GetPixel(2, 2, &r, &g, &b); // outside the source: untouched
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(dst->GetAlphaPixel(2, 2), 0);
  EXPECT_FALSE(src->CopyPartTo(nullptr, 0, 0, 1, 1));
  BaseBitmap::Free(src);
  BaseBitmap::Free(dst);
}

// Lines against a brute-force oracle: every lit pixel lies within half a pixel of the segment (in the
// minor axis), exactly one pixel per step along the major axis, both ends lit, clipped at the edges.
TEST(BaseBitmap, PenLinesLightOnePixelPerStepAndClip)
{
  BaseBitmap* bm = BaseBitmap::Alloc();
  ASSERT_EQ(bm->Init(20, 12), IMAGERESULT_OK);
  struct Seg
  {
    LONG x1, y1, x2, y2;
  };
  const Seg segs[] = {{0, 0, 19, 0}, {0, 0, 0, 11}, {2, 3, 17, 9}, {15, 10, 1, 2}, {5, 5, 5, 5}, {-10, 6, 30, 6}};
  for (const Seg& s : segs)
  {
    bm->Clear(0, 0, 0);
    bm->SetPen(10, 200, 300);
    bm->Line(s.x1, s.y1, s.x2, s.y2);
    bool steep = std::abs(s.y2 - s.y1) > std::abs(s.x2 - s.x1);
    LONG lit = 0;
    for (LONG y = 0; y < 12; ++y)
      for (LONG x = 0; x < 20; ++x)
      {
        UWORD r, g, b;
        bm->GetPixel(x, y, &r, &g, &b);
        if (r == 0 && g == 0 && b == 0)
          continue;
        ++lit;
        EXPECT_TRUE(r == 10 && g == 200 && b == 255);
        // Distance along the minor axis from the ideal line.
        double t, minor;
        if (!steep && s.x2 != s.x1)
        {
          t = double(x - s.x1) / (s.x2 - s.x1);
          minor = std::fabs(s.y1 + t * (s.y2 - s.y1) - y);
        }
        else if (s.y2 != s.y1)
        {
          t = double(y - s.y1) / (s.y2 - s.y1);
          minor = std::fabs(s.x1 + t * (s.x2 - s.x1) - x);
        }
        else
        {
          t = 0.0;
          minor = std::abs(x - s.x1) + std::abs(y - s.y1);
        }
        EXPECT_LE(minor, 0.5 + 1e-9) << s.x1 << "," << s.y1 << " " << x << "," << y;
        EXPECT_GE(t, -1e-9);
        EXPECT_LE(t, 1.0 + 1e-9);
      }
    LONG span = steep ? std::abs(s.y2 - s.y1) : std::abs(s.x2 - s.x1);
    LONG visible = s.x1 < 0 ? 20 : span + 1; // the clipped row shows only the bitmap's width
    EXPECT_EQ(lit, visible) << s.x1 << "," << s.y1;
  }
  BaseBitmap::Free(bm);
}
