// The star field's parameters in its container: Init values and enabling.
#include "starparams.h"

#include "api_basecontainer.h"
#include "api_baselist.h"
#include "api_splinedata.h"

namespace
{
// A curve from (0, y0) to (1, y1), both knots smooth, range 0..1 on both axes; null when memory runs out.
SplineData* MakeInitCurve(Real y0, Real y1)
{
  SplineData* curve = SplineData::Alloc();
  if (!curve)
    return nullptr;
  // Both axes run 0..1 with a step of 0.01.
  curve->SetRange(0.0, 1.0, 0.01, 0.0, 1.0, 0.01);
  for (Real x : {0.0, 1.0})
  {
    LONG i = curve->InsertKnot(x, x == 0.0 ? y0 : y1);
    // A null knot keeps the curve's own interpolation.
    if (SplineKnot* knot = curve->GetKnot(i))
      knot->interpolation = SPLINEKNOT_INTERPOLATION_SMOOTH;
  }
  return curve;
}
} // namespace

// Core strength and scale by width are not written here, so InitRender reads them with its read
// defaults 0 and FALSE.
void SetStarDefaults(BaseContainer& data)
{
  data.SetReal(STARS_SIZE, kStarSizeInit);
  data.SetReal(STARS_CELL_SIZE, kStarCellSizeInit);
  data.SetReal(STARS_REGULARITY, kStarRegularityInit);
  data.SetReal(STARS_DENSITY_GAMMA, kStarGammaInit);
  data.SetReal(STARS_BRIGHTNESS_GAMMA, kStarGammaInit);
  data.SetBool(STARS_SIZE_FOLLOWS_BRIGHTNESS, kStarSizeFollowsInit);
  data.SetLong(STARS_SEED, kStarSeedInit);
  for (const StarCurveInit& c : kStarCurveInits)
  {
    SplineData* curve = MakeInitCurve(c.y0, c.y1);
    // When a curve cannot be allocated, its entry is not written.
    if (curve)
      data.SetData(c.id, GeData(CUSTOMDATATYPE_SPLINE, *curve));
    SplineData::Free(curve);
  }
  data.SetReal(STARS_RIM_SATURATION, kStarRimSaturationInit);
  data.SetLong(STARS_REFERENCE_WIDTH, kStarReferenceWidthInit);
}

Bool StarParamEnabled(LONG id, const BaseContainer& data, Bool& enabled)
{
  switch (id)
  {
    // Density gamma follows the density shader link; brightness gamma and the dim curve both
    // follow the brightness link.
    case STARS_DENSITY_GAMMA: enabled = data.GetLink(STARS_DENSITY_SHADER, nullptr) != nullptr; return TRUE;
    case STARS_BRIGHTNESS_GAMMA:
    case STARS_DIM_BRIGHTNESS_CURVE: enabled = data.GetLink(STARS_BRIGHTNESS_SHADER, nullptr) != nullptr; return TRUE;
    case STARS_HUE_CURVE:
      // The hue curve is enabled when either colour parameter is above 0, a looser test than the
      // 1e-4 of HasColour.
      enabled = data.GetReal(STARS_RIM_SATURATION) > 0.0 || data.GetReal(STARS_CORE_STRENGTH) > 0.0;
      return TRUE;
    case STARS_REFERENCE_WIDTH: enabled = data.GetBool(STARS_SCALE_BY_WIDTH); return TRUE;
    // Other ids return FALSE, leaving the answer to the base class.
    default: return FALSE;
  }
}
