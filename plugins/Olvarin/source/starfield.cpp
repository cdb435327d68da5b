// The star field shader: parameters, render set-up (cell hash, distribution tables, statistics) and Output.
#include "starfield.h"

#include <cfloat>
#include <cmath>

#include "api_basematerial.h"
#include "api_splinedata.h"
#include "starparams.h"

namespace
{
// With the Init value of 10, the cells are 0.01 UV units wide.
const Real kCellSizeUnit = 0.001;   // the cell size parameter counts thousandths of a UV unit
const Real kMinimumCellSize = 1e-9; // keeps 1 / cell size and the cell indices finite
const Real kGammaTolerance = 0.01;
const Real kRadiusPerSize = 5e-5;
const Real kRadiusRange = 10.0; // maximum radius / minimum radius
const Real kPi = 3.14;          // the area factor of a star's disc
// Stars drawn by StarStatistics; its sums are scaled by 0.001, which must stay 1 / this count.
const LONG kStatisticsStars = 1000;
const Real kColourThreshold = 1e-4;
const Real kBlendThreshold = 1e-4;
const Real kCoreWeight = 0.25; // weights of core and rim in a star's mean colour
const Real kRimWeight = 0.1;
const ULONG kCellSeedFactor = 913;

// The cell index of a coordinate wrapped into 0..4095 by floor modulo, taken in double so that any finite or
// non-finite coordinate gives a valid index.
LONG WrapCell(Real cell)
{
  // std::fmod keeps the coordinate's sign, so -1 gives -1 and then 4095 after the shift. A tiny
  // negative such as -1e-20 rounds to 4096 after the shift, and NaN or infinity stay NaN; both
  // fail the range test and give 0.
  Real w = std::fmod(cell, (Real)kStarCellHashSize);
  if (w < 0.0)
    w += kStarCellHashSize;
  if (!(w >= 0.0 && w < kStarCellHashSize))
    return 0;
  return (LONG)w;
}

const SplineData* Curve(const BaseContainer& data, LONG id)
{
  return static_cast<const SplineData*>(data.GetCustomDataType(id, CUSTOMDATATYPE_SPLINE));
}

Real Mean(const Vector& v)
{
  return (v.x + v.y + v.z) * 0.3333333333333333;
}
} // namespace

NodeData* ThingsData::Alloc()
{
  return gNew ThingsData;
}

ThingsData::ThingsData() {}

ThingsData::~ThingsData()
{
  ReleaseArrays();
}

void ThingsData::ReleaseArrays()
{
  starCellHash_.Free();
  brightnessTable_.Free();
  dimBrightnessTable_.Free();
  sizeTable_.Free();
  hueTable_.Free();
}

Bool ThingsData::Init(GeListNode* node)
{
  SetStarDefaults(*static_cast<BaseList2D*>(node)->GetDataInstance());
  return TRUE;
}

Bool ThingsData::Message(GeListNode* node, LONG type, void* data)
{
  HandleInitialChannel(node, STARS_DENSITY_SHADER, type, data);
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  HandleShaderMessage(node, static_cast<BaseShader*>(bc->GetLink(STARS_BRIGHTNESS_SHADER, nullptr, Xbase)), type, data);
  return TRUE;
}

Bool ThingsData::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                              const BaseContainer* itemdesc)
{
  Bool enabled = TRUE;
  if (StarParamEnabled(id[0].id, *static_cast<BaseList2D*>(node)->GetDataInstance(), enabled))
    return enabled;
  return ShaderData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

LONG ThingsData::GetRenderInfo(BaseShader*)
{
  return 0;
}

Bool ThingsData::BuildCellHash(LONG seed)
{
  starCellHash_.Free();
  // Filled with 0..4095 in order, then shuffled: step j swaps entry j with a random k in j..4095,
  // so the result is a permutation fixed by the seed.
  if (!starCellHash_.SetCount(kStarCellHashSize, 0, TRUE))
    return FALSE;
  for (LONG i = 0; i < kStarCellHashSize; ++i)
    starCellHash_[i] = i;
  Random rng;
  rng.Init((ULONG)seed);
  for (LONG j = 0; j < kStarCellHashSize - 1; ++j)
  {
    Real w = rng.Get01();
    // The factor 0.999999 keeps k below 4096 even when Get01 is close to 1: at j = 0, 0.9999999 *
    // 4096 * 0.999999 is about 4095.996, giving 4095.
    LONG k = (LONG)(w * (kStarCellHashSize - j) * 0.999999 + j);
    LONG swap = starCellHash_[j];
    starCellHash_[j] = starCellHash_[k];
    starCellHash_[k] = swap;
  }
  return TRUE;
}

Bool ThingsData::BuildTables(const BaseContainer& data)
{
  return BuildStarDistribution(Curve(data, STARS_BRIGHTNESS_CURVE), brightnessTable_) &&
         BuildStarDistribution(Curve(data, STARS_DIM_BRIGHTNESS_CURVE), dimBrightnessTable_) &&
         BuildStarDistribution(Curve(data, STARS_SIZE_CURVE), sizeTable_) &&
         BuildStarDistribution(Curve(data, STARS_HUE_CURVE), hueTable_);
}

INITRENDERRESULT ThingsData::InitRender(BaseShader* sh, const InitRenderStruct& irs)
{
  const BaseContainer& data = *sh->GetDataInstance();
  starSize_ = data.GetReal(STARS_SIZE, kStarSizeReadDefault);
  Real cellSize = data.GetReal(STARS_CELL_SIZE, kStarCellSizeReadDefault) * kCellSizeUnit;
  // A NaN, infinite, zero or negative cell size becomes 1e-9, so 1 / cellSize_ below stays finite.
  cellSize_ = cellSize > kMinimumCellSize && std::isfinite(cellSize) ? cellSize : kMinimumCellSize;
  regularity_ = data.GetReal(STARS_REGULARITY, kStarRegularityInit);
  densityShader_ = static_cast<BaseShader*>(data.GetLink(STARS_DENSITY_SHADER, irs.doc, Xbase));
  brightnessShader_ = static_cast<BaseShader*>(data.GetLink(STARS_BRIGHTNESS_SHADER, irs.doc, Xbase));
  densityGamma_ = data.GetReal(STARS_DENSITY_GAMMA, kStarGammaInit);
  brightnessGamma_ = data.GetReal(STARS_BRIGHTNESS_GAMMA, kStarGammaInit);
  // A gamma within 0.01 of 1 counts as off; SampleLinked then gets -1 and skips the power.
  densityGammaOn_ = std::fabs(densityGamma_ - 1.0) > kGammaTolerance;
  brightnessGammaOn_ = std::fabs(brightnessGamma_ - 1.0) > kGammaTolerance;
  sizeFollowsBrightness_ = data.GetBool(STARS_SIZE_FOLLOWS_BRIGHTNESS, kStarSizeFollowsInit);
  seed_ = data.GetLong(STARS_SEED, kStarSeedInit);
  referenceWidth_ = data.GetLong(STARS_REFERENCE_WIDTH, kStarReferenceWidthInit);
  rimSaturation_ = data.GetReal(STARS_RIM_SATURATION, kStarRimSaturationInit);
  coreStrength_ = data.GetReal(STARS_CORE_STRENGTH, kStarCoreStrengthReadDefault);
  linearWorkflow_ = irs.linearWorkflow;
  // This applies only to a render with volume data. The size is scaled by reference width over
  // render width, so 1920 / 3840 halves the stars.
  if (irs.vd && data.GetBool(STARS_SCALE_BY_WIDTH, kStarScaleByWidthReadDefault) && irs.xres > 0)
    starSize_ *= referenceWidth_ / irs.xres;

  if (!BuildCellHash(seed_) || !BuildTables(data))
    return INITRENDERRESULT_OUTOFMEMORY;
  cellSizeX_ = cellSizeY_ = cellSize_;
  inverseCellSizeX_ = inverseCellSizeY_ = 1.0 / cellSize_;
  for (BaseShader* linked : {densityShader_, brightnessShader_})
    if (linked)
    {
      INITRENDERRESULT result = linked->InitRender(irs);
      // The first linked shader that does not return OK ends set-up with its result, and the radii
      // and statistics are then not computed.
      if (result != INITRENDERRESULT_OK)
        return result;
    }
  // With the Init size 3, the radii run from 1.5e-4 to 1.5e-3. StarStatistics must come after this
  // because it reads these radii and the tables.
  minimumRadius_ = starSize_ * kRadiusPerSize;
  maximumRadius_ = kRadiusRange * minimumRadius_;
  StarStatistics();
  return INITRENDERRESULT_OK;
}

void ThingsData::FreeRender(BaseShader*)
{
  if (densityShader_)
    densityShader_->FreeRender();
  if (brightnessShader_)
    brightnessShader_->FreeRender();
  densityShader_ = brightnessShader_ = nullptr;
  ReleaseArrays();
}

Bool ThingsData::HasColour() const
{
  return rimSaturation_ > kColourThreshold || coreStrength_ > kColourThreshold;
}

StarColours ThingsData::StarColour(Real hue) const
{
  Vector rgb = HSVToRGB(Vector(hue, 1.0, 1.0));
  if (linearWorkflow_)
    rgb = TransformColor(rgb, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
  StarColours c;
  // Core strength 0 gives white and 1 the pure hue; rim saturation 0 gives the hue's grey mean and
  // 1 the pure hue.
  c.core = Vector(1.0) + (rgb - Vector(1.0)) * coreStrength_;
  Vector grey(Mean(rgb));
  c.rim = grey + (rgb - grey) * rimSaturation_;
  return c;
}

void ThingsData::StarStatistics()
{
  // The generator is not seeded here. Dim brightness and size share g when size follows
  // brightness, just as Output shares t between them.
  Random rng;
  Vector bright, dim;
  for (LONG i = 0; i < kStatisticsStars; ++i)
  {
    Vector colour(kCoreWeight);
    if (HasColour())
    {
      StarColours c = StarColour(LookUpStar(hueTable_, rng.Get01()));
      colour = c.core * kCoreWeight + c.rim * kRimWeight;
    }
    Real f = rng.Get01(), g = rng.Get01(), h = rng.Get01();
    Real m = LookUpStar(dimBrightnessTable_, g);
    Real b = LookUpStar(brightnessTable_, f);
    Real radius =
      minimumRadius_ + (maximumRadius_ - minimumRadius_) * LookUpStar(sizeTable_, sizeFollowsBrightness_ ? g : h);
    Real area = radius * radius * kPi;
    bright += colour * (b * area);
    dim += colour * (m * area);
  }
  brightStatistics_ = bright * 0.001;
  dimStatistics_ = dim * 0.001;
}

Real ThingsData::SampleLinked(BaseShader* shader, Real gamma, ChannelData* cd) const
{
  Vector c = shader->Sample(cd);
  if (!linearWorkflow_)
    c = TransformColor(c, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
  Real v = ClampValue(Mean(c), 0.0, 1.0);
  if (!(v >= 0.0)) // NaN
    v = 0.0;
  if (gamma > 0.0)
    v = v > 0.0 ? std::pow(v, 1.0 / gamma) : 0.0;
  return v;
}

ULONG ThingsData::CellSeed(LONG x, LONG y) const
{
  const LONG* h = starCellHash_.data;
  // Expects x and y in 0..4095, as WrapCell gives them. x + h[y] reaches at most 8190 and the
  // modulo folds it back, so 5 + 4094 gives 3.
  return (ULONG)h[(x + h[y]) % kStarCellHashSize] * kCellSeedFactor;
}

Bool ThingsData::StarExists(ChannelData* cd, const Vector& origin, Random& rng, Real& density) const
{
  density = 1.0;
  if (!densityShader_)
    return TRUE;
  const Vector p = cd->p, d = cd->d;
  const Real off = cd->off, scale = cd->scale;
  VolumeData* vd = cd->vd;
  Vector neighbours[3];
  cd->p = origin;
  // Without footprint: where the star may exist is decided at one point.
  cd->d.x = cd->d.y = 0.0;
  cd->off = 0.0;
  cd->scale = 1.0;
  if (vd)
    for (LONG i = 0; i < 3; ++i)
    {
      neighbours[i] = vd->neighbour[i];
      // The three neighbour points are set to vd->p, so a footprint derived from them is zero too.
      vd->neighbour[i] = vd->p;
    }
  Real c = SampleLinked(densityShader_, densityGammaOn_ ? densityGamma_ : -1.0, cd);
  cd->d = d;
  cd->off = off;
  cd->scale = scale;
  if (vd)
    for (LONG i = 0; i < 3; ++i)
      vd->neighbour[i] = neighbours[i];
  // The second sample is still at the origin, now with the sample's own footprint restored; it
  // gives the density returned to Output.
  density = SampleLinked(densityShader_, densityGammaOn_ ? densityGamma_ : -1.0, cd);
  cd->p = p;
  // A draw is taken from the cell's generator only when a density shader is linked, which shifts
  // the later position and hue draws. A density of 0.3 keeps the star when the draw is at most
  // 0.3.
  return !(rng.Get01() > c);
}

Vector ThingsData::Output(BaseShader*, ChannelData* cd)
{
  // An unbuilt or freed hash (before InitRender, after FreeRender or after a failed set-up) gives
  // black.
  if (starCellHash_.count != kStarCellHashSize)
    return Vector();
  const Vector p = cd->p;
  Real sx = cellSizeX_, sy = cellSizeY_;
  if (cd->vd && cd->vd->tex)
  {
    Real a = std::fabs(cd->vd->tex->lenx), b = std::fabs(cd->vd->tex->leny);
    // A length of 0 (or not finite) leaves the cells square.
    if (a > 0.0 && b > 0.0 && std::isfinite(a) && std::isfinite(b))
    {
      // The longer texture length narrows the other axis: lenx 2 and leny 1 make sx half the cell
      // size.
      if (a > b)
        sx *= b / a;
      else
        sy *= a / b;
    }
  }
  const Real f = cd->scale * std::fmax(cd->d.x, cd->d.y) + cd->off;
  const Real F2 = f * f;
  const Real cellArea = cellSize_ * cellSize_;
  // area is the footprint disc measured in cells. attenuation is 1 up to one cell and 0.5 when the
  // footprint covers four.
  const Real area = F2 * kPi / cellArea;
  // m blends towards the mean. It is 0 without footprint, 0.5 when F2 equals the squared cell
  // diagonal, and near 1 for a footprint much larger than a cell.
  const Real m = F2 / (sx * sx + sy * sy + F2);
  const Real cx = std::floor(p.x * inverseCellSizeX_), cy = std::floor(p.y * inverseCellSizeY_);
  const Real attenuation = 1.0 / std::sqrt(std::fmax(area, 1.0));
  Vector result;
  // A star lies 0.5 to 1.5 cells past its cell origin on each axis, so only the sample's cell and
  // the cells at -1 can reach the sample.
  for (const StarCellOffset& offset : neighbourOffsets)
  {
    const Real cellX = cx + offset.dx, cellY = cy + offset.dy;
    Random rng;
    // Seeded from the wrapped cell, so a cell draws the same star at every sample and the pattern
    // repeats every 4096 cells on each axis.
    rng.Init(CellSeed(WrapCell(cellX), WrapCell(cellY)));
    // The order of draws fixes each star: o is brightness, t is dim brightness (and size when size
    // follows brightness), s is size otherwise, then come density, position and hue.
    const Real o = rng.Get01(), t = rng.Get01(), s = rng.Get01();
    const Real radius =
      minimumRadius_ + (maximumRadius_ - minimumRadius_) * LookUpStar(sizeTable_, sizeFollowsBrightness_ ? t : s);
    const Vector origin(cellX * cellSize_, cellY * cellSize_, p.z);
    Real density = 1.0;
    const Bool exists = StarExists(cd, origin, rng, density);
    const Real R2 = radius * radius;
    if (!(R2 + F2 > 0.0)) // a star without size seen without footprint: nothing to see
      continue;
    const Real q = R2 / (R2 + F2);
    Real A = DBL_MAX;
    if (exists)
    {
      Real y1 = rng.Get01(), x1 = rng.Get01();
      if (regularity_ > 0.0)
      {
        y1 *= 1.0 - regularity_;
        x1 *= 1.0 - regularity_;
      }
      Real starX = origin.x + (x1 + 0.5) * sx, starY = origin.y + (y1 + 0.5) * sy;
      // A is the squared distance over R2 + F2, so the disc never gets smaller than the footprint;
      // A <= 1 lies inside it.
      A = ((p.x - starX) * (p.x - starX) + (p.y - starY) * (p.y - starY)) / (R2 + F2);
    }
    // A cell whose disc misses the sample and whose blend is below 1e-4 adds nothing, its
    // statistics share S included.
    if (!((exists && A <= 1.0) || m >= kBlendThreshold))
      continue;
    Real D = 1.0, b = LookUpStar(brightnessTable_, o);
    if (brightnessShader_)
    {
      cd->p = origin;
      D = SampleLinked(brightnessShader_, brightnessGammaOn_ ? brightnessGamma_ : -1.0, cd);
      cd->p = p;
      Real dim = LookUpStar(dimBrightnessTable_, t);
      // D 0 gives the dim-curve value and D 1 the brightness-curve value; without a brightness
      // shader D stays 1.
      b = dim + (b - dim) * D;
    }
    Vector term;
    if (exists)
    {
      // e is 1 at the star's centre and 0 at its rim; the colour moves from rim to core as e
      // cubed.
      Real e = 1.0 - std::fmin(1.0, A);
      Real energy = b * kPi * R2;
      Vector starColour(1.0), meanColour(kCoreWeight);
      if (HasColour())
      {
        StarColours c = StarColour(LookUpStar(hueTable_, rng.Get01()));
        meanColour = c.core * kCoreWeight + c.rim * kRimWeight;
        starColour = c.rim + (c.core - c.rim) * (e * e * e);
      }
      Vector star = starColour * (b * q * e);
      Vector mean = meanColour * (energy / cellArea);
      term = star + (mean - star) * m;
    }
    // Each of the four cells adds a quarter of the statistics mean, scaled by the density at the
    // footprint.
    Vector S = (dimStatistics_ + (brightStatistics_ - dimStatistics_) * D) * (density / cellArea * 0.25);
    // With attenuation 1 the cell's own term is kept; a footprint over many cells leaves mostly S.
    result += S + (term - S) * attenuation;
  }
  cd->p = p;
  if (!linearWorkflow_)
    result = TransformColor(result, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB);
  return result;
}
