// The transform from UV space to the generator's rectangle: fit none, uniform or stretch, flips and centre.
#include "recttransform.h"

#include <cmath>

#include "mapperlinks.h"

namespace
{
// The display rectangle is drawn a hair inside the real one (a single-precision factor).
const Real kDisplayShrink = (Real)0.9999f;
// Half extents below this cannot be fitted.
const Real kMinFitExtent = 1e-18;

void SetDisplayRect(Box2D& rect, Real cx, Real cy, Real hx, Real hy)
{
  rect.minX = cx - hx;
  rect.maxX = cx + hx;
  rect.minY = cy - hy;
  rect.maxY = cy + hy;
}

// Fit 1 also serves degenerate layouts and generators without mapper links.
LONG EffectiveFit(LONG fit, Real hu, Real hv, Bool hasMappers)
{
  // The tests are negated rather than written as `<`, so a NaN half extent also falls back to fit
  // none, because NaN fails every comparison.
  if (!hasMappers || !(hu >= kMinFitExtent) || !(hv >= kMinFitExtent))
    return AGEN_FIT_NONE;
  return fit;
}
} // namespace

Bool HasFlatTwin(const BaseContainer* bc, const BaseDocument* doc)
{
  // A null container counts as having no twin.
  if (!bc)
    return FALSE;
  if (bc->GetBool(AGEN_FIRSTCHILD_IS_TARGET))
    return bc->GetBool(AGEN_SECOND_CHILD_IS_TWIN);
  return bc->GetLink(AGEN_TWIN_LINK, doc, Obase) != nullptr;
}

void ComputeUVRectTransform(AGenerator* gen, BaseObject* op, BaseDocument* doc)
{
  BaseContainer* bc = op->GetDataInstance();
  UVRectTransform& t = gen->transform;
  const Box2D& uv = gen->uvBox;
  // With a twin the transform is left at its default, the scale is 1, and the display rectangle is
  // the UV box itself, shrunk slightly about its centre.
  if (HasFlatTwin(bc, doc))
  {
    t = UVRectTransform();
    gen->transformScale = 1.0;
    SetDisplayRect(gen->displayRect, (uv.minX + uv.maxX) * 0.5, (uv.minY + uv.maxY) * 0.5,
                   (uv.maxX - uv.minX) * 0.5 * kDisplayShrink, (uv.maxY - uv.minY) * 0.5 * kDisplayShrink);
    return;
  }
  Real w = bc->GetReal(AGEN_WIDTH, kRectSizeInit), h = bc->GetReal(AGEN_HEIGHT, kRectSizeInit);
  Real ox = bc->GetReal(AGEN_CENTER_X), oy = bc->GetReal(AGEN_CENTER_Y);
  SetDisplayRect(gen->displayRect, ox, oy, w * 0.5 * kDisplayShrink, h * 0.5 * kDisplayShrink);
  Real sx = bc->GetBool(AGEN_FLIP_X) ? -w : w;
  // Without the flip the y scale is -h, so the V axis is turned over by default and the flip
  // setting is what undoes it.
  Real sy = bc->GetBool(AGEN_FLIP_Y) ? h : -h;
  Real cu = (uv.minX + uv.maxX) * 0.5, cv = (uv.minY + uv.maxY) * 0.5;
  Real hu = (uv.maxX - uv.minX) * 0.5, hv = (uv.maxY - uv.minY) * 0.5;
  t.d = 0.0;
  t.e = 0.0;
  switch (EffectiveFit(bc->GetLong(AGEN_FIT, AGEN_FIT_NONE), hu, hv, gen->mappers != nullptr))
  {
    case AGEN_FIT_NONE:
      t.c = sx;
      t.f = sy;
      // UV (0, 0) goes to ox - sx/2, so the UV unit square is centred on the rectangle: with w = 2
      // and ox = 0, u = 0 lands on -1, u = 0.5 on 0 and u = 1 on 1.
      t.gx = ox - sx * 0.5;
      t.gy = oy - sy * 0.5;
      break;
    case AGEN_FIT_UNIFORM:
    {
      // The longer half extent sets k, so the longer side of the UV box spans the rectangle while
      // its centre (cu, cv) lands on (ox, oy); hu = 0.25 and hv = 0.5 give k = 1.
      Real k = 0.5 / FMax(Abs(hu), Abs(hv));
      t.c = k * sx;
      t.f = k * sy;
      t.gx = ox - cu * k * sx;
      t.gy = oy - cv * k * sy;
      break;
    }
    case AGEN_FIT_STRETCH:
    {
      // Each axis is scaled on its own so the UV box fills the rectangle; hu is at least
      // kMinFitExtent here, so the division is finite.
      Real ku = 0.5 / hu, kv = 0.5 / hv;
      t.c = ku * sx;
      t.f = kv * sy;
      t.gx = ox - ku * cu * sx;
      t.gy = oy - kv * cv * sy;
      break;
    }
    // An unknown fit value scales by the rectangle's size and puts UV (0, 0) at its centre.
    default:
      t.c = sx;
      t.f = sy;
      t.gx = ox;
      t.gy = oy;
      break;
  }
  // The square root of the absolute determinant is the mean scale of the two axes; d and e are
  // zero, so w = 2 and h = 3 under fit none give sqrt(6), about 2.449.
  gen->transformScale = std::sqrt(Abs(t.c * t.f - t.d * t.e));
}
