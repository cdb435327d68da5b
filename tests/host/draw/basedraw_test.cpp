// BaseDraw and the rasteriser: screen and world transforms, recorded calls, pixels against hand-computed ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include "api_basebitmap.h"
#include "api_basedraw.h"
#include "host_draw.h"

namespace
{
// Only the offset is set, so the camera keeps the identity axes and looks along +z from eye.
Matrix LookAlongZFrom(const Vector& eye)
{
  Matrix m;
  m.off = eye;
  return m;
}

// A rotated camera so that the tests do not rely on an axis-aligned view.
Matrix TiltedCamera()
{
  // Rotations of 0.3 radians about y and -0.7 about x are combined and then moved off the origin,
  // so every screen coordinate mixes all three world axes.
  Real a = 0.3, b = -0.7;
  Matrix ry(Vector(), Vector(std::cos(a), 0, -std::sin(a)), Vector(0, 1, 0), Vector(std::sin(a), 0, std::cos(a)));
  Matrix rx(Vector(), Vector(1, 0, 0), Vector(0, std::cos(b), std::sin(b)), Vector(0, -std::sin(b), std::cos(b)));
  Matrix m = ry * rx;
  m.off = Vector(1.5, -2.0, -8.0);
  return m;
}

// Compares by Euclidean distance, so eps bounds the error of the whole vector.
bool Near(const Vector& a, const Vector& b, Real eps)
{
  return Len(a - b) <= eps;
}

// All three channels must match exactly; alpha is not read.
bool IsPen(const BaseBitmap* img, LONG x, LONG y, int r, int g, int b)
{
  UWORD cr, cg, cb;
  img->GetPixel(x, y, &cr, &cg, &cb);
  return cr == r && cg == g && cb == b;
}

// A rasterised view, freed with the holder.
struct Picture
{
  BaseBitmap* bm = BaseBitmap::Alloc();
  // The picture is rasterised over a black background, and a failed rasterise is reported without
  // stopping the test.
  explicit Picture(const BaseDraw& bd) { EXPECT_TRUE(host::draw::Rasterize(bd, bm, Vector(0, 0, 0))); }
  ~Picture() { BaseBitmap::Free(bm); }
  bool AllBlack() const
  {
    // Returns at the first pixel that is not pure black.
    for (LONG y = 0; y < bm->GetBh(); ++y)
      for (LONG x = 0; x < bm->GetBw(); ++x)
        if (!IsPen(bm, x, y, 0, 0, 0))
          return false;
    return true;
  }
};
} // namespace

TEST(BaseDraw, ScreenAndWorldAreInverses)
{
  struct Case
  {
    LONG projection;
    Real zoom;
    Matrix camera;
  };
  // Both projections are tried with an axis-aligned and a tilted camera, each at its own zoom.
  const Case cases[] = {
    {CAMERA_PARALLEL, 50.0, LookAlongZFrom(Vector(0, 0, -10))},
    {CAMERA_PARALLEL, 120.0, TiltedCamera()},
    {CAMERA_PERSPECTIVE, 400.0, LookAlongZFrom(Vector(0, 0, -10))},
    {CAMERA_PERSPECTIVE, 800.0, TiltedCamera()},
  };
  const Vector points[] = {Vector(0, 0, 0), Vector(1, 2, 3), Vector(-4, 0.5, 7), Vector(0.25, -3, -2)};
  for (const Case& c : cases)
  {
    BaseDraw bd;
    bd.SetFrame(320, 200);
    bd.SetCamera(c.camera, c.projection, c.zoom);
    for (const Vector& p : points)
    {
      // WS maps world to screen and SW maps back, so the round trip in either direction must
      // return the point within 1e-9.
      EXPECT_TRUE(Near(bd.SW(bd.WS(p)), p, 1e-9)) << "projection " << c.projection;
      // The screen point's z is a depth, which SW needs to place the point along its ray.
      Vector s(17.0, 150.0, 4.0);
      EXPECT_TRUE(Near(bd.WS(bd.SW(s)), s, 1e-9));
    }
  }
}

TEST(BaseDraw, ProjectionMatchesHandComputedPixels)
{
  BaseDraw bd;
  bd.SetFrame(200, 100);
  bd.SetCamera(LookAlongZFrom(Vector(0, 0, -10)), CAMERA_PERSPECTIVE, 300.0);
  // A point 20 units in front of the camera and 2 units right lies 300 * 2 / 20 = 30 pixels right of centre.
  Vector s = bd.WS(Vector(2, 1, 10));
  EXPECT_NEAR(s.x, 130.0, 1e-12);
  // Screen y grows downward from the centre row 50: 50 − 300 · 1 / 20 = 35. z keeps the distance
  // 20 from the camera.
  EXPECT_NEAR(s.y, 35.0, 1e-12);
  EXPECT_NEAR(s.z, 20.0, 1e-12);
  // A parallel view scales by the zoom alone and ignores depth: x = 100 + 10 · 2 = 120 and y = 50
  // − 10 · 1 = 40.
  bd.SetCamera(LookAlongZFrom(Vector(0, 0, -10)), CAMERA_PARALLEL, 10.0);
  s = bd.WS(Vector(2, 1, 10));
  EXPECT_NEAR(s.x, 120.0, 1e-12);
  EXPECT_NEAR(s.y, 40.0, 1e-12);
}

TEST(BaseDraw, RecordsCallsWithTheStateInForce)
{
  BaseDraw bd;
  Matrix m;
  m.off = Vector(5, 0, 0);
  bd.SetDrawPass(DRAWPASS_HANDLES);
  // Each call below is recorded with the pass, matrix and pen in force when it is made, so later
  // state changes must not alter earlier records.
  bd.SetMatrix_Matrix(nullptr, m);
  bd.SetPen(Vector(1, 0, 0));
  bd.DrawLine(Vector(0, 0, 0), Vector(1, 0, 0), 0);
  bd.SetPen(Vector(0, 1, 0));
  bd.LineStripBegin();
  bd.LineStrip(Vector(0, 0, 0), Vector(0, 0, 1), 0);
  bd.LineStrip(Vector(0, 1, 0), Vector(0, 1, 1), 0);
  bd.LineStrip(Vector(0, 2, 0), Vector(1, 1, 1), 0);
  bd.LineStripEnd();
  bd.SetMatrix_Screen();
  bd.Handle3D(Vector(10, 10, 0), DRAWHANDLE_BIG);

  const auto& list = host::DrawAccess::GetDisplayList(bd);
  // The line, the whole strip between LineStripBegin and LineStripEnd, and the handle make three
  // records.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, host::draw::RecordKind::Line);
  EXPECT_EQ(list[0].matrix, m);
  EXPECT_EQ(list[0].color, Vector(1, 0, 0));
  EXPECT_EQ(list[0].pass, DRAWPASS_HANDLES);
  EXPECT_EQ(list[1].kind, host::draw::RecordKind::LineStrip);
  ASSERT_EQ(list[1].points.size(), 3u);
  // A strip point carries the colour passed with it, not the pen, so the second point's colour is
  // (0, 1, 1).
  EXPECT_EQ(list[1].colors[1], Vector(0, 1, 1));
  // The handle follows SetMatrix_Screen, so it is recorded in screen space.
  EXPECT_EQ(list[2].space, host::draw::Space::Screen);
  EXPECT_EQ(list[2].handleType, DRAWHANDLE_BIG);
  host::DrawAccess::ClearDisplayList(bd);
  EXPECT_TRUE(host::DrawAccess::GetDisplayList(bd).empty());
}

// Each editor colour differs from every other, and a tint in the current-choice colour changes white.
TEST(BaseDraw, ViewColoursAreDistinct)
{
  const LONG ids[] = {VIEWCOLOR_ACTIVEPOINT,
                      VIEWCOLOR_INACTIVEPOINT,
                      VIEWCOLOR_ACTIVEPOLYGON,
                      VIEWCOLOR_INACTIVEPOLYGON,
                      VIEWCOLOR_TANGENT,
                      VIEWCOLOR_ACTIVEBOX,
                      VIEWCOLOR_CAMERA,
                      VIEWCOLOR_PARTICLE,
                      VIEWCOLOR_PMODIFIER,
                      VIEWCOLOR_BONE,
                      VIEWCOLOR_MODIFIER,
                      VIEWCOLOR_ACTIVECHILDBOX,
                      VIEWCOLOR_SPLINESTART,
                      VIEWCOLOR_SPLINEEND,
                      47};
  // Comparing only pairs with a < b checks each unordered pair of distinct ids once.
  for (LONG a : ids)
    for (LONG b : ids)
    {
      if (a < b)
      {
        EXPECT_NE(GetViewColor(a), GetViewColor(b)) << a << " and " << b;
      }
    }
  EXPECT_NE(GetViewColor(VIEWCOLOR_SPLINESTART), Vector(1.0, 1.0, 1.0));
  EXPECT_EQ(GetViewColor(14), Vector());
}

TEST(Rasterize, ScreenLineAndHandleLandOnTheirPixels)
{
  BaseDraw bd;
  bd.SetFrame(40, 30);
  bd.SetMatrix_Screen();
  bd.SetPen(Vector(1, 0, 0));
  // The endpoints sit on pixel centres of row 10, so columns 5 to 30 are expected lit, both ends
  // included.
  bd.DrawLine(Vector(5.5, 10.5, 0), Vector(30.5, 10.5, 0));
  bd.SetPen(Vector(0, 0, 1));
  // The mini handle is expected to fill the 3 by 3 block around pixel (20, 20); the 5 by 5 window
  // checked around it must show nothing more.
  bd.DrawHandle(Vector(20.5, 20.5, 0), DRAWHANDLE_MINI, 0);
  Picture pic(bd);
  const BaseBitmap* img = pic.bm;
  ASSERT_EQ(img->GetBw(), 40);
  ASSERT_EQ(img->GetBh(), 30);
  for (LONG x = 0; x < 40; ++x)
    EXPECT_EQ(IsPen(img, x, 10, 255, 0, 0), x >= 5 && x <= 30) << x;
  // The row above stays unlit, so the line is one pixel thick.
  EXPECT_FALSE(IsPen(img, 15, 9, 255, 0, 0));
  for (LONG y = 18; y <= 22; ++y)
    for (LONG x = 18; x <= 22; ++x)
      EXPECT_EQ(IsPen(img, x, y, 0, 0, 255), std::abs(x - 20) <= 1 && std::abs(y - 20) <= 1);
}

// Screen lines from pixel corner to pixel corner, one per row (and per column), of every length to 60 pixels and
// slopes 0, 1/2 and 1: every column (row) the line crosses holds one of its pixels, none skipped by rounding.
TEST(Rasterize, ALineFromPixelCornerToPixelCornerSkipsNoPixelOfItsLongerAxis)
{
  const LONG kLongest = 60;
  for (bool alongX : {true, false})
    for (LONG rise : {0, 1, 2})
      for (LONG length = 1; length <= kLongest; ++length)
      {
        BaseDraw bd;
        // The longest line runs from 2 to 62, leaving a margin inside the 64-pixel frame.
        bd.SetFrame(kLongest + 4, kLongest + 4);
        bd.SetMatrix_Screen();
        bd.SetPen(Vector(1, 1, 1));
        // The product is divided as integers before the cast, so the end stays on a pixel corner:
        // for rise 1, a line of length 5 rises 5 · 1 / 2 = 2.
        Real minor = (Real)(length * rise / 2);
        Vector from(2.0, 2.0, 0.0),
          to = alongX ? Vector(2.0 + length, 2.0 + minor, 0) : Vector(2.0 + minor, 2.0 + length, 0);
        bd.DrawLine(from, to);
        Picture pic(bd);
        // Checks length + 1 columns or rows, from 2 to 2 + length, both ends included.
        for (LONG major = 2; major <= 2 + length; ++major)
        {
          bool lit = false;
          // Scans across the minor axis only until the first lit pixel.
          for (LONG other = 0; other < kLongest + 4 && !lit; ++other)
            lit = alongX ? IsPen(pic.bm, major, other, 255, 255, 255) : IsPen(pic.bm, other, major, 255, 255, 255);
          EXPECT_TRUE(lit) << (alongX ? "column " : "row ") << major << " of a line of length " << length << ", rise "
                           << rise << "/2";
        }
      }
}

TEST(Rasterize, CircleThroughTheCameraLiesOnItsProjectedRadius)
{
  BaseDraw bd;
  // The 101-pixel frame has its centre at (50.5, 50.5) in pixel units, and zoom 10 turns the
  // radius of 4 into 40 pixels.
  bd.SetFrame(101, 101);
  bd.SetCamera(LookAlongZFrom(Vector(0, 0, -10)), CAMERA_PARALLEL, 10.0);
  bd.SetMatrix_Matrix(nullptr, Matrix());
  bd.SetPen(Vector(1, 1, 1));
  // Axes of length 4 give a circle of radius 4 in the xy plane, facing the camera.
  Matrix circle(Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0), Vector(0, 0, 4));
  bd.Circle3D(circle);
  Picture pic(bd);
  const BaseBitmap* img = pic.bm;
  LONG lit = 0;
  for (LONG y = 0; y < img->GetBh(); ++y)
    for (LONG x = 0; x < img->GetBw(); ++x)
      if (IsPen(img, x, y, 255, 255, 255))
      {
        ++lit;
        // Pixel (x, y) is measured from its centre at (x + 0.5, y + 0.5), and 1.5 pixels of error
        // are allowed for rounding onto the grid.
        Real d = std::hypot(x + 0.5 - 50.5, y + 0.5 - 50.5);
        EXPECT_NEAR(d, 40.0, 1.5) << x << "," << y;
      }
  // The circumference is about 251 pixels.
  EXPECT_GT(lit, 200);
}

TEST(Rasterize, PerspectiveClipsWhatLiesBehindTheCamera)
{
  BaseDraw bd;
  bd.SetFrame(64, 64);
  // The camera sits at z = -10, so every point drawn first, at z from -15 to -30, lies behind it.
  bd.SetCamera(LookAlongZFrom(Vector(0, 0, -10)), CAMERA_PERSPECTIVE, 32.0);
  bd.SetMatrix_Matrix(nullptr, Matrix());
  bd.SetPen(Vector(1, 1, 1));
  bd.DrawLine(Vector(1, 1, -20), Vector(2, 2, -30)); // wholly behind
  bd.DrawHandle(Vector(0, 0, -15), DRAWHANDLE_BIG, 0);
  // The temporary picture frees its bitmap at the end of this statement.
  EXPECT_TRUE(Picture(bd).AllBlack());
  // A line from behind to in front is drawn from the frame edge to the visible end.
  bd.DrawLine(Vector(0, 0, -20), Vector(0, 0, 10));
  Picture pic(bd);
  // The visible part of the line lies on the view axis, so it projects onto the centre pixel (32,
  // 32).
  EXPECT_TRUE(IsPen(pic.bm, 32, 32, 255, 255, 255));
}

TEST(Rasterize, BackgroundFillsTheFrameAndANullBitmapFails)
{
  BaseDraw bd;
  bd.SetFrame(9, 4);
  BaseBitmap* bm = BaseBitmap::Alloc();
  // The bitmap is sized to the frame and filled with the background colour; 0.5 · 255 = 127.5 is
  // expected to round to 128.
  ASSERT_TRUE(host::draw::Rasterize(bd, bm, Vector(1.0, 0.5, 0.0)));
  EXPECT_EQ(bm->GetBw(), 9);
  EXPECT_EQ(bm->GetBh(), 4);
  EXPECT_TRUE(IsPen(bm, 8, 3, 255, 128, 0));
  BaseBitmap::Free(bm);
  // Without a bitmap to draw into, Rasterize fails.
  EXPECT_FALSE(host::draw::Rasterize(bd, nullptr));
}
