// The host's colour helpers: the sRGB curve and HSV conversions.
#include <gtest/gtest.h>

#include "api_color.h"

TEST(ColorTransform, SRGBCurveMatchesTheStandard)
{
  struct Case
  {
    Real in;
    LONG conversion;
    Real out;
  };
  // Values from the IEC 61966-2-1 formulas, computed independently.
  const Case cases[] = {
    {0.0, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR, 0.0},
    {0.02, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR, 0.0015479876160990713},
    {0.04045, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR, 0.0031308049535603713},
    {0.5, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR, 0.21404114048223255},
    {0.75, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR, 0.5225215539683921},
    {1.0, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR, 1.0},
    {0.001, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB, 0.01292},
    {0.18, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB, 0.46135612950044164},
    {0.5, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB, 0.7353569830524495},
    {1.0, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB, 1.0},
    {0.3, COLORSPACETRANSFORMATION_NONE, 0.3},
    {0.3, 77, 0.3},
  };
  // Below 0.04045 the curve is a straight line, so 0.02 / 12.92 = 0.0015479876 going to linear and
  // 0.001 * 12.92 = 0.01292 going back; the other rows check the power part, and the last two
  // expect the NONE code and the unlisted code 77 to pass the value through unchanged.
  for (const Case& c : cases)
  {
    Vector v = TransformColor(Vector(c.in, 0.5 * c.in, 0.0), c.conversion);
    EXPECT_NEAR(v.x, c.out, 1e-12) << c.in << " conversion " << c.conversion;
    // The tolerance is zero: green, given half the red value, must equal exactly what that value
    // yields in the x channel of its own vector, so each channel is converted on its own.
    EXPECT_NEAR(v.y, TransformColor(Vector(0.5 * c.in), c.conversion).x, 0.0);
    // Blue stays zero under every conversion.
    EXPECT_NEAR(v.z, 0.0, 1e-15);
  }
}

// Walks 0..1 in 1001 steps of 0.001; previous starts at -1 so the first value, 0, passes the
// strictly increasing check.
TEST(ColorTransform, RoundTripsAndStaysMonotonic)
{
  Real previous = -1.0;
  for (int i = 0; i <= 1000; ++i)
  {
    Real c = i / 1000.0;
    Real lin = SRGBToLinear(c);
    EXPECT_NEAR(LinearToSRGB(lin), c, 1e-12);
    EXPECT_GT(lin, previous);
    previous = lin;
  }
}

TEST(ColorHSV, KnownColoursAndRoundTrip)
{
  struct Case
  {
    Vector rgb, hsv;
  };
  // Reference values from an independent HSV implementation (hue in 0..1).
  const Case cases[] = {
    {Vector(1, 0, 0), Vector(0.0, 1.0, 1.0)},
    {Vector(0, 1, 0), Vector(1.0 / 3.0, 1.0, 1.0)},
    {Vector(0, 0, 1), Vector(2.0 / 3.0, 1.0, 1.0)},
    {Vector(1, 1, 0), Vector(1.0 / 6.0, 1.0, 1.0)},
    {Vector(0.2, 0.4, 0.8), Vector(0.6111111111111112, 0.75, 0.8)},
    {Vector(0.9, 0.1, 0.5), Vector(0.9166666666666666, 0.888888888888889, 0.9)},
    {Vector(0.3, 0.7, 0.2), Vector(0.3, 0.7142857142857143, 0.7)},
    {Vector(0.5, 0.5, 0.5), Vector(0.0, 0.0, 0.5)},
    {Vector(0, 0, 0), Vector(0.0, 0.0, 0.0)},
  };
  // For (0.2, 0.4, 0.8) the maximum is 0.8 and the minimum 0.2, so saturation is 0.6 / 0.8 = 0.75,
  // and with blue largest the hue is (4 + (0.2 - 0.4) / 0.6) / 6 = 0.6111; grey and black expect
  // hue and saturation 0 rather than a division by zero.
  for (const Case& c : cases)
  {
    Vector hsv = RGBToHSV(c.rgb);
    EXPECT_NEAR(hsv.x, c.hsv.x, 1e-12);
    EXPECT_NEAR(hsv.y, c.hsv.y, 1e-12);
    EXPECT_NEAR(hsv.z, c.hsv.z, 1e-12);
    Vector back = HSVToRGB(c.hsv);
    EXPECT_NEAR(back.x, c.rgb.x, 1e-12);
    EXPECT_NEAR(back.y, c.rgb.y, 1e-12);
    EXPECT_NEAR(back.z, c.rgb.z, 1e-12);
  }
  // Hue 1 is hue 0 again.
  Vector red = HSVToRGB(Vector(1.0, 1.0, 1.0));
  // The comparison is exact, so wrapping hue 1 must leave no rounding in pure red.
  EXPECT_EQ(red, Vector(1, 0, 0));
}
