// Colour conversions: the sRGB transfer curve and HSV.
#include "api_color.h"

#include <cmath>

namespace
{
// Break points and coefficients of the piecewise sRGB curve.
const Real kSRGBEncodedBreak = 0.04045;
const Real kSRGBLinearBreak = 0.0031308;
const Real kSRGBSlope = 12.92;
const Real kSRGBOffset = 0.055;
const Real kSRGBGamma = 2.4;
} // namespace

// Values at or below the break (negatives included) follow the linear segment, so the curve is defined everywhere.
Real SRGBToLinear(Real c)
{
  if (c <= kSRGBEncodedBreak)
    return c / kSRGBSlope;
  // Example: 0.5 encoded is ((0.5 + 0.055) / 1.055)^2.4, about 0.214 linear.
  return std::pow((c + kSRGBOffset) / (1.0 + kSRGBOffset), kSRGBGamma);
}

Real LinearToSRGB(Real c)
{
  // The inverse of SRGBToLinear: 0.214 encodes back to about 0.5, and negatives take the linear
  // segment here too.
  if (c <= kSRGBLinearBreak)
    return c * kSRGBSlope;
  return (1.0 + kSRGBOffset) * std::pow(c, 1.0 / kSRGBGamma) - kSRGBOffset;
}

Vector TransformColor(const Vector& color, LONG conversion)
{
  switch (conversion)
  {
    case COLORSPACETRANSFORMATION_LINEAR_TO_SRGB:
      return Vector(LinearToSRGB(color.x), LinearToSRGB(color.y), LinearToSRGB(color.z));
    case COLORSPACETRANSFORMATION_SRGB_TO_LINEAR:
      return Vector(SRGBToLinear(color.x), SRGBToLinear(color.y), SRGBToLinear(color.z));
    // Any other conversion id returns the colour unchanged.
    default: return color;
  }
}

Vector RGBToHSV(const Vector& rgb)
{
  Real maxc = std::fmax(rgb.x, std::fmax(rgb.y, rgb.z));
  Real minc = std::fmin(rgb.x, std::fmin(rgb.y, rgb.z));
  Real range = maxc - minc;
  Real s = maxc > 0.0 ? range / maxc : 0.0;
  // Greys, black included, have no hue: they get hue 0 and saturation 0.
  if (range <= 0.0)
    return Vector(0.0, s, maxc);
  Real h;
  // Red is tested first, so it wins ties: yellow (1, 1, 0) gives h = 1, which becomes 1/6 below.
  if (maxc == rgb.x)
    h = (rgb.y - rgb.z) / range;
  else if (maxc == rgb.y)
    h = 2.0 + (rgb.z - rgb.x) / range;
  else
    h = 4.0 + (rgb.x - rgb.y) / range;
  h /= 6.0;
  // Hue ends in [0, 1): (1, 0, 0.5) gives -0.5 / 6, about -0.083, which is lifted to 0.917.
  if (h < 0.0)
    h += 1.0;
  return Vector(h, s, maxc);
}

Vector HSVToRGB(const Vector& hsv)
{
  Real h = hsv.x - std::floor(hsv.x); // hue wraps around
  Real s = hsv.y, v = hsv.z;
  Real sector = h * 6.0;
  int i = (int)std::floor(sector);
  // h is below 1, but h * 6 can round up to 6 when h is just under 1; the clamp keeps that case in
  // the last sector.
  if (i > 5)
    i = 5;
  Real f = sector - i;
  Real p = v * (1.0 - s);
  Real q = v * (1.0 - s * f);
  Real t = v * (1.0 - s * (1.0 - f));
  switch (i)
  {
    case 0: return Vector(v, t, p);
    // Example hue 0.25, s 1, v 1: sector 1.5, i 1, f 0.5, so p 0, q 0.5 and the result (0.5, 1,
    // 0).
    case 1: return Vector(q, v, p);
    case 2: return Vector(p, v, t);
    case 3: return Vector(p, q, v);
    case 4: return Vector(t, p, v);
    default: return Vector(v, p, q);
  }
}
