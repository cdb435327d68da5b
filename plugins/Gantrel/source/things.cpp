// The things-on-surface shader: parameters, render set-up (cells, tiling, scramble) and Output.
#include "things.h"

#include <cmath>

#include "api_basematerial.h"
#include "cellpermutation.h"
#include "thingsparams.h"

namespace
{
const LONG kFlagTile = 1, kFlagMirror = 2; // the texture flags a cell's density and size samples keep
const Real kScaleSpan = 0.949999988079071; // single-precision 0.95f and 0.05f
const Real kScaleFloor = 0.05000000074505806;
// Scales an unsigned 32-bit value into 0..1.
const Real kTwoToMinus32 = 1.0 / 4294967296.0;
const ULONG kScrambleSeedFactor = 913;
const ULONG kCellSeedFactor = 913;

Real Mean(const Vector& v)
{
  return (v.x + v.y + v.z) / 3.0;
}

// c floor-modulo n (n > 0) taken in double, so any coordinate gives an index in 0..n-1.
LONG WrapCell(Real c, LONG n)
{
  // For example WrapCell(-1, 4): fmod gives -1, adding 4 gives 3.
  Real w = std::fmod(c, (Real)n);
  if (w < 0.0)
    w += n;
  // Catches NaN and a tiny negative w that rounds to exactly n when n is added.
  if (!(w >= 0.0 && w < n))
    return 0;
  return (LONG)w;
}

// Cells per tile period P along an axis, with the cell size made to fit P; no tiling for P <= 0.
LONG TileCount(Real period, Real& cellSize)
{
  // Worked example: period 1.0 and cellSize 0.3 give n = floor(3.33) = 3 and cellSize becomes
  // 0.333, so the cells grow to fill the period exactly; a period shorter than the cell gives one
  // cell of unchanged size.
  if (!(period > 0.0))
    return kThingsNoTiling;
  if (cellSize >= period)
    return 1;
  Real n = std::floor(period / cellSize);
  if (n > MAXLONGl)
    n = MAXLONGl;
  cellSize = period / n;
  return (LONG)n;
}

LONG UsableTileCount(LONG n)
{
  // Counts outside 1..kThingsNoTiling fall back to kThingsNoTiling, which WrapCell then uses as
  // its modulus.
  return n <= 0 || n > kThingsNoTiling ? kThingsNoTiling : n;
}

BaseShader* Link(const BaseContainer& bc, LONG id, BaseDocument* doc)
{
  return static_cast<BaseShader*>(bc.GetLink(id, doc, Xbase));
}
} // namespace

Real ScrambledSequence(ULONG i, ULONG scramble)
{
  // Each set bit k of i XORs a mask of the top k+1 bits into v. With scramble 0: i=1 gives
  // 0x80000000 (0.5), i=2 gives 0xC0000000 (0.75), and i=3 gives 0x80000000 ^ 0xC0000000 =
  // 0x40000000 (0.25).
  ULONG v = scramble, m = 0x80000000u;
  for (; i; i >>= 1, m |= m >> 1)
    if (i & 1)
      v ^= m;
  return (float)((float)v * kTwoToMinus32);
}

// The colour and alpha that AddThing builds up over every thing covering one sample.
struct ThingsData::Sums
{
  Vector colour;
  Real alpha = 0.0;
};

NodeData* ThingsData::Alloc()
{
  return gNew ThingsData;
}

Bool ThingsData::Init(GeListNode* node)
{
  SetThingsDefaults(*static_cast<BaseList2D*>(node)->GetDataInstance());
  return TRUE;
}

Bool ThingsData::Message(GeListNode* node, LONG type, void* data)
{
  // Only the thing shader link receives the initial channel; messages then go to all four linked
  // shaders.
  HandleInitialChannel(node, THINGS_SHADER, type, data);
  const BaseContainer& bc = *static_cast<BaseList2D*>(node)->GetDataInstance();
  for (LONG id : {THINGS_SHADER, THINGS_MASK_SHADER, THINGS_DENSITY_SHADER, THINGS_SIZE_SHADER})
    HandleShaderMessage(node, Link(bc, id, nullptr), type, data);
  return TRUE;
}

LONG ThingsData::GetRenderInfo(BaseShader*)
{
  return SHADERINFO_BUMP_SUPPORT | SHADERINFO_ALPHA_SUPPORT;
}

INITRENDERRESULT ThingsData::InitRender(BaseShader* sh, const InitRenderStruct& irs)
{
  const BaseContainer& bc = *sh->GetDataInstance();
  size_ = bc.GetReal(THINGS_SIZE);
  thingsPerCell_ = bc.GetReal(THINGS_PER_CELL);
  sizeVariation_ = bc.GetReal(THINGS_SIZE_VARIATION);
  background_ = bc.GetVector(THINGS_BACKGROUND);
  opacity_ = bc.GetReal(THINGS_OPACITY);
  blend_ = bc.GetLong(THINGS_BLEND);
  maxRotation_ = bc.GetReal(THINGS_MAX_ROTATION);
  rotation_ = maxRotation_ > 0.0;
  // Stratification is 1 minus randomness, where a missing randomness falls back to 1 minus order.
  // For example, order 0.3 with no randomness gives randomness 0.7 and stratification 0.3.
  stratification_ = 1.0 - bc.GetReal(THINGS_RANDOMNESS, 1.0 - bc.GetReal(THINGS_ORDER));
  seed_ = bc.GetLong(THINGS_SEED, kThingsSeedReadDefault);
  LONG a = bc.GetLong(THINGS_ASPECT_WIDTH), b = bc.GetLong(THINGS_ASPECT_HEIGHT);
  // A non-positive aspect side makes the thing square.
  if (a <= 0 || b <= 0)
    a = b = 1;

  // The longer side takes the full size. For example, aspect 2:1 with size 1 gives 1 by 0.5.
  if (a >= b)
  {
    thingSizeX_ = size_;
    thingSizeY_ = size_ * b / a;
  }
  else
  {
    thingSizeY_ = size_;
    thingSizeX_ = size_ * a / b;
  }
  cellSizeX_ = thingSizeX_;
  cellSizeY_ = thingSizeY_;
  if (rotation_)
  {
    // Cells grow to hold a thing turned by up to maxRotation_, with the angle capped at the
    // diagonal where the box is widest. A square thing with maxRotation_ of at least pi/4 gets
    // cells 1.414 times its size.
    Real r1 = std::fmin(maxRotation_, std::atan((Real)b / a)), r2 = std::fmin(maxRotation_, std::atan((Real)a / b));
    cellSizeX_ = std::sin(r1) * thingSizeY_ + std::cos(r1) * thingSizeX_;
    cellSizeY_ = std::cos(r2) * thingSizeY_ + std::sin(r2) * thingSizeX_;
  }
  // TileCount may enlarge the cell sizes, so the inverses must be taken after it.
  tileCountX_ = TileCount(bc.GetReal(THINGS_TILE_U), cellSizeX_);
  tileCountY_ = TileCount(bc.GetReal(THINGS_TILE_V), cellSizeY_);
  inverseCellSizeX_ = 1.0 / cellSizeX_;
  inverseCellSizeY_ = 1.0 / cellSizeY_;

  Random rng;
  // Each of the 32 draws sets one bit of scramble_, so the seed fixes both the stratified sequence
  // and each cell's random stream.
  rng.Init((ULONG)seed_ * kScrambleSeedFactor);
  scramble_ = 0;
  for (LONG bit = 0; bit < 32; ++bit)
    if (rng.Get01() > 0.5)
      scramble_ |= 1u << bit;

  thingShader_ = Link(bc, THINGS_SHADER, irs.doc);
  maskShader_ = Link(bc, THINGS_MASK_SHADER, irs.doc);
  densityShader_ = Link(bc, THINGS_DENSITY_SHADER, irs.doc);
  sizeShader_ = Link(bc, THINGS_SIZE_SHADER, irs.doc);
  // The shaders are initialised in the order thing, mask, density, size; the first result that is
  // not OK is returned at once.
  for (BaseShader* linked : {thingShader_, maskShader_, densityShader_, sizeShader_})
    if (linked)
    {
      INITRENDERRESULT result = linked->InitRender(irs);
      if (result != INITRENDERRESULT_OK)
        return result;
    }
  // This decides whether Opacity may fall back to sampling the thing shader for its alpha.
  thingHasAlpha_ = thingShader_ && (thingShader_->GetRenderInfo() & SHADERINFO_ALPHA_SUPPORT);
  return INITRENDERRESULT_OK;
}

void ThingsData::FreeRender(BaseShader*)
{
  for (BaseShader* linked : {thingShader_, maskShader_, densityShader_, sizeShader_})
    if (linked)
      linked->FreeRender();
  // Cleared so that Output's null test shows only the background after a free.
  thingShader_ = maskShader_ = densityShader_ = sizeShader_ = nullptr;
}

void ThingsData::SampleCellShaders(ChannelData* cd, Real cellX, Real cellY, Real& density, Real& size) const
{
  // With neither shader present, density and size keep the caller's 1.0.
  if (!densityShader_ && !sizeShader_)
    return;
  const LONG texflag = cd->texflag;
  const Vector p = cd->p, d = cd->d;
  // Both shaders are sampled once per cell, at its centre with the cell as the sample size. For
  // example, cell 2 with size 0.5 gives p.x = 1.25. The fields are restored afterwards.
  cd->texflag = texflag & (kFlagTile | kFlagMirror);
  cd->p = Vector((cellX + 0.5) * cellSizeX_, (cellY + 0.5) * cellSizeY_, 0.0);
  cd->d = Vector(cellSizeX_, cellSizeY_, 0.0);
  if (densityShader_)
    density = Mean(densityShader_->Sample(cd));
  if (sizeShader_)
    size = Mean(sizeShader_->Sample(cd));
  cd->texflag = texflag;
  cd->p = p;
  cd->d = d;
}

Real ThingsData::Opacity(ChannelData* cd, LONG texflag) const
{
  // The opacity sample is an alpha sample with bump cleared. A mask takes precedence over the
  // thing's own alpha, and without either the opacity is opacity_ alone.
  cd->texflag = (texflag & ~TEX_BUMP) | TEX_ALPHA;
  Real t = opacity_;
  if (maskShader_)
    t = Mean(maskShader_->Sample(cd)) * opacity_;
  else if (thingHasAlpha_)
    t = Mean(thingShader_->Sample(cd)) * opacity_;
  cd->texflag = texflag;
  return t;
}

void ThingsData::AddThing(ChannelData* cd, const Vector& p, const Vector& d, LONG texflag, LONG i, LONG count,
                          Real cellX, Real cellY, Real density, Real size, Random& rng, Sums& sums) const
{
  // A fractional count thins out the last thing. With thingsPerCell 2.3 the count is 3, and the
  // third thing is kept with probability 1 - 0.7 = 0.3.
  const Real lastChance = 1.0 - (count - thingsPerCell_);
  if (i == count - 1 && rng.Get01() > lastChance)
    return;
  if (rng.Get01() > density)
    return;
  Real x = rng.Get01(), y = rng.Get01();
  if (stratification_ > 0.0)
  {
    // Stratification pulls x toward i/count and y toward the scrambled sequence; at 1 the
    // positions are fully ordered. For example, count 4 and i = 1 puts x at 0.25.
    x = x + ((float)i / (float)count - x) * stratification_;
    y = y + (ScrambledSequence((ULONG)i, scramble_) - y) * stratification_;
  }
  // With x in 0..1 the centre lies between this cell's middle and the next cell's middle, so a
  // thing can cover neighbouring cells, which is why Output visits neighbourOffsets.
  const Real tx = (x + 0.5 + cellX) * cellSizeX_, ty = (y + 0.5 + cellY) * cellSizeY_;
  // Size 1 with no variation gives 0.95 + 0.05 = 1; size 0 still leaves the 0.05 floor.
  const Real scale = (1.0 - rng.Get01() * sizeVariation_) * size * kScaleSpan + kScaleFloor;
  const Real hx = thingSizeX_ * 0.5 * scale, hy = thingSizeY_ * 0.5 * scale;
  // kx maps the half-width hx to 0.5, so local x runs 0..1 across the thing.
  const Real kx = 0.5 / hx, ky = 0.5 / hy;
  Real c = 1.0, s = 0.0, bx = hx, by = hy;
  if (rotation_)
  {
    Real angle = rng.Get11() * maxRotation_;
    c = std::cos(angle);
    s = std::sin(angle);
    bx = std::fabs(s) * hy + std::fabs(c) * hx;
    by = std::fabs(s) * hx + std::fabs(c) * hy;
  }
  // Every random draw for this thing happens before the tests that depend on p, so each sample in
  // the cell consumes the same stream and sees the same things.
  const Real ex = p.x - tx, ey = p.y - ty;
  if (!(std::fabs(ex) <= bx && std::fabs(ey) <= by))
    return;
  Vector local(kx * ex + 0.5, ky * ey + 0.5, p.z), localDelta(d.x * kx, d.y * ky, d.z);
  if (rotation_)
  {
    // The offset is turned into the thing's frame, and only points strictly inside 0..1 are kept;
    // the earlier box test was only a quick reject of the rotated bounds.
    local = Vector(kx * (ey * s + ex * c) + 0.5, ky * (ey * c - ex * s) + 0.5, p.z);
    if (!(local.x > 0.0 && local.x < 1.0 && local.y > 0.0 && local.y < 1.0))
      return;
    localDelta = Vector((d.y * s + d.x * c) * kx, (d.y * c - d.x * s) * ky, d.z);
  }
  cd->p = local;
  cd->d = localDelta;
  const Real t = Opacity(cd, texflag);
  // For example, with alpha 0 and t = 0.5, alpha becomes 0.25.
  sums.alpha = sums.alpha * (1.0 - t) + t * t;
  // An alpha pass needs only the alpha sum, so the thing's colour is never sampled.
  if (texflag & TEX_ALPHA)
    return;
  const Vector thing = thingShader_->Sample(cd);
  switch (blend_)
  {
    // Multiply mixes toward the component-wise product of the thing and the colour so far,
    // weighted by t.
    case THINGS_BLEND_MULTIPLY: sums.colour = sums.colour * (1.0 - t) + (thing ^ sums.colour) * t; break;
    case THINGS_BLEND_ADD: sums.colour = sums.colour + thing * t; break;
    default: sums.colour = sums.colour * (1.0 - t) + thing * t; break;
  }
}

Vector ThingsData::Output(BaseShader*, ChannelData* cd)
{
  // Without a thing, or with things of no size (whose cells would be infinitely many), only the background shows.
  if (!thingShader_ || !(size_ > 0.0) || !std::isfinite(inverseCellSizeX_ * inverseCellSizeY_))
    return background_;
  const LONG texflag = cd->texflag;
  const Vector p = cd->p, d = cd->d;
  Sums sums;
  sums.colour = background_;
  // This is the cell holding the sample; its neighbours come from neighbourOffsets.
  const Real cx = std::floor(p.x * inverseCellSizeX_), cy = std::floor(p.y * inverseCellSizeY_);
  const LONG nu = UsableTileCount(tileCountX_), nv = UsableTileCount(tileCountY_);
  const Real ceiling = std::ceil(thingsPerCell_);
  // Worked example: 2.3 gives 3, anything from 0 to 1 gives 1, and only non-positive values give
  // 0; the result is capped at kMaxThingsPerCell.
  const LONG count = ceiling > kMaxThingsPerCell ? kMaxThingsPerCell : (ceiling >= 1.0 ? (LONG)ceiling : 0);
  for (const ThingCellOffset& offset : neighbourOffsets)
  {
    const Real cellX = cx + offset.dx, cellY = cy + offset.dy;
    // The wrapped indices choose the random stream while the unwrapped cellX and cellY place the
    // things, so tiles repeat their contents but keep moving along the surface.
    const LONG X = WrapCell(cellX, nu), Y = WrapCell(cellY, nv);
    const ULONG k = (ULONG)cellPermutation[(cellPermutation[Y] + X) % kCellPermutationSize];
    Random rng;
    // The seed depends only on the cell and scramble_, so every sample in a cell replays the same
    // things.
    rng.Init(k * k * kCellSeedFactor + scramble_);
    Real density = 1.0, size = 1.0;
    SampleCellShaders(cd, cellX, cellY, density, size);
    for (LONG i = 0; i < count; ++i)
      AddThing(cd, p, d, texflag, i, count, cellX, cellY, density, size, rng, sums);
  }
  // AddThing and SampleCellShaders overwrite these fields of cd, so they are restored before
  // returning.
  cd->p = p;
  cd->d = d;
  cd->texflag = texflag;
  if (texflag & TEX_ALPHA)
    return Vector(ClampValue(sums.alpha, 0.0, 1.0));
  return Vector(ClampValue(sums.colour.x, 0.0, 1.0), ClampValue(sums.colour.y, 0.0, 1.0),
                ClampValue(sums.colour.z, 0.0, 1.0));
}
