// Colour conversions of the renderer: sRGB transfer curve (IEC 61966-2-1) and HSV with hue in 0..1.
#pragma once
#include "ge_math.h"

// Conversions of TransformColor.
enum
{
  COLORSPACETRANSFORMATION_NONE = 0,
  COLORSPACETRANSFORMATION_LINEAR_TO_SRGB = 1,
  COLORSPACETRANSFORMATION_SRGB_TO_LINEAR = 2,
};

// Document colour profiles.
enum
{
  DOCUMENT_COLORPROFILE_SRGB = 0,
  DOCUMENT_COLORPROFILE_LINEAR = 1,
};

// Applies the transfer curve to each component; an unknown conversion leaves the colour unchanged.
Vector TransformColor(const Vector& color, LONG conversion);
Real SRGBToLinear(Real c);
Real LinearToSRGB(Real c);

// (h, s, v) with h in [0, 1): red 0, green 1/3, blue 2/3.
Vector RGBToHSV(const Vector& rgb);
Vector HSVToRGB(const Vector& hsv);
