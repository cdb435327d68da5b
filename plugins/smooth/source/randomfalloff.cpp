// The cone falloff shape as a registered FalloffData: parameters, sampling, handles and drawing.
#include "randomfalloff.h"

#include <algorithm>

namespace
{
// Resource ID of the shape's name; an empty name skips registration.
const LONG kNameString = 500000;

struct BodyDefault
{
  LONG id;
  Real initValue;
};

// Written at initialisation where absent; the blur is not written.
const BodyDefault kDefaults[] = {
  {CONEFALLOFF_OUTER_BOTTOM, 1.0},        {CONEFALLOFF_OUTER_TOP, 1.0},         {CONEFALLOFF_OUTER_BOTTOMRADIUS, 0.5},
  {CONEFALLOFF_OUTER_TOPRADIUS, 0.25},    {CONEFALLOFF_INNER_BOTTOM, 0.5},      {CONEFALLOFF_INNER_TOP, 0.5},
  {CONEFALLOFF_INNER_BOTTOMRADIUS, 0.25}, {CONEFALLOFF_INNER_TOPRADIUS, 0.125},
};

// What a read of a container without the entry gives.
const Real kExtentReadDefault = 1.0;
// Radius and blur defaults used only when the container lacks the entry.
const Real kRadiusReadDefault = 0.5;
const Real kBlurReadDefault = 0.0;

// Floor for radii, applied both when reading and when dragging a radius handle.
const Real kMinRadius = 0.001;

// Reads the four parameters of a body from its first ID and rebuilds it when they changed.
void ReadBody(FalloffShape& shape, const BaseContainer& bc, LONG first)
{
  // The bottom extent is stored as a distance below the origin, so a stored 1 becomes bottom -1.
  // The four IDs of a body are consecutive: bottom, top, bottom radius, top radius.
  Real bottom = -bc.GetReal(first, kExtentReadDefault);
  Real top = bc.GetReal(first + 1, kExtentReadDefault);
  Real bottomRadius = std::max(kMinRadius, bc.GetReal(first + 2, kRadiusReadDefault));
  Real topRadius = std::max(kMinRadius, bc.GetReal(first + 3, kRadiusReadDefault));
  SetFalloffShape(shape, bottom, top, bottomRadius, topRadius);
}

struct HandleDef
{
  LONG parameter;
  bool radius;   // a radius handle (along x) rather than an extent handle (along z)
  bool top;      // at the top end rather than the bottom end
  LONG endParam; // the extent that places a radius handle
};

// Handle index i selects row i: four outer handles, then four inner ones. endParam is the extent
// whose end a radius handle sits at.
const HandleDef kHandles[kConeHandleCount] = {
  {CONEFALLOFF_OUTER_BOTTOMRADIUS, true, false, CONEFALLOFF_OUTER_BOTTOM},
  {CONEFALLOFF_OUTER_TOPRADIUS, true, true, CONEFALLOFF_OUTER_TOP},
  {CONEFALLOFF_OUTER_TOP, false, true, CONEFALLOFF_OUTER_TOP},
  {CONEFALLOFF_OUTER_BOTTOM, false, false, CONEFALLOFF_OUTER_BOTTOM},
  {CONEFALLOFF_INNER_BOTTOMRADIUS, true, false, CONEFALLOFF_INNER_BOTTOM},
  {CONEFALLOFF_INNER_TOPRADIUS, true, true, CONEFALLOFF_INNER_TOP},
  {CONEFALLOFF_INNER_TOP, false, true, CONEFALLOFF_INNER_TOP},
  {CONEFALLOFF_INNER_BOTTOM, false, false, CONEFALLOFF_INNER_BOTTOM},
};

Vector HandleScale(const FalloffDataData& data)
{
  return data.size * data.scale;
}
} // namespace

NodeData* RandomFalloff::Alloc()
{
  return gNew RandomFalloff;
}

// Only absent entries are written, so parameters already set survive; the bodies and blur are then
// read through InitFalloff.
Bool RandomFalloff::Init(FalloffDataData& data, BaseContainer* bc)
{
  if (!bc)
    return FALSE;
  for (const BodyDefault& d : kDefaults)
    if (!bc->HasEntry(d.id))
      bc->SetReal(d.id, d.initValue);
  return InitFalloff(bc, data);
}

Bool RandomFalloff::InitFalloff(BaseContainer* bc, FalloffDataData&)
{
  if (!bc)
    return FALSE;
  ReadBody(outer_, *bc, CONEFALLOFF_OUTER_BOTTOM);
  ReadBody(inner_, *bc, CONEFALLOFF_INNER_BOTTOM);
  blur_ = bc->GetReal(CONEFALLOFF_BLUR, kBlurReadDefault);
  return TRUE;
}

void RandomFalloff::Sample(const Vector& p, const FalloffDataData& data, Real* res)
{
  if (res)
    *res = SampleConeFalloff(outer_, inner_, blur_, data.clamp, p);
}

LONG RandomFalloff::GetHandleCount(BaseContainer*, const FalloffDataData&)
{
  return kConeHandleCount;
}

// info is zeroed first, so an out-of-range index yields zero vectors. A radius handle moves along
// x from the axis at its end's height. An extent handle moves along plus or minus z from the
// origin.
void RandomFalloff::GetHandle(BaseContainer* bc, LONG i, HandleInfo& info, const FalloffDataData& data)
{
  info.position = info.direction = info.center = Vector();
  if (!bc || i < 0 || i >= kConeHandleCount)
    return;
  const HandleDef& h = kHandles[i];
  Vector s = HandleScale(data);
  // The bottom extent is stored as a distance below the origin.
  Real endZ = bc->GetReal(h.endParam, 0.0) * s.z * (h.top ? 1.0 : -1.0);
  if (h.radius)
  {
    info.position = Vector(bc->GetReal(h.parameter, 0.0) * s.x, 0.0, endZ);
    info.direction = Vector(1.0, 0.0, 0.0);
    info.center = Vector(0.0, 0.0, endZ);
  }
  else
  {
    info.position = Vector(0.0, 0.0, endZ);
    info.direction = Vector(0.0, 0.0, h.top ? 1.0 : -1.0);
    info.center = Vector();
  }
  info.type = HANDLECONSTRAINTTYPE_LINEAR;
}

// The dragged point, relative to the handle centre and divided by the scale, is projected onto the
// handle direction. For the bottom extent with s.z 2 and p.z -3: -1.5 times direction -1 stores
// 1.5. A zero scale component would divide by zero, so the drag is ignored.
void RandomFalloff::SetHandle(BaseContainer* bc, LONG i, Vector p, const FalloffDataData& data)
{
  if (!bc || i < 0 || i >= kConeHandleCount)
    return;
  Vector s = HandleScale(data);
  if (s.x == 0.0 || s.y == 0.0 || s.z == 0.0)
    return;
  HandleInfo info;
  GetHandle(bc, i, info, data);
  Vector rel = p - info.center;
  Real value = info.direction * Vector(rel.x / s.x, rel.y / s.y, rel.z / s.z);
  bc->SetReal(kHandles[i].parameter, kHandles[i].radius ? std::max(kMinRadius, value) : std::max(0.0, value));
}

Bool RandomFalloff::Draw(const FalloffDataData& data, LONG, BaseDraw* bd, BaseDrawHelp* bh)
{
  if (!bd || !bh)
    return TRUE;
  Vector s = HandleScale(data);
  Matrix mg = bh->GetMg();
  // Scaling the axes lets DrawFalloffShape work in unscaled local units.
  Matrix m(mg.off, mg.v1 * s.x, mg.v2 * s.y, mg.v3 * s.z);
  DrawFalloffShape(outer_, bd, m, Vector((Real)1.0f, (Real)1.0f, (Real)0.0f));
  DrawFalloffShape(inner_, bd, m, Vector((Real)0.7f, (Real)0.1f, (Real)0.0f));
  return TRUE;
}

Bool RegisterRandomFalloff()
{
  String name = GeLoadString(kNameString);
  if (!name.Content())
    return TRUE;
  return RegisterFalloffPlugin(ID_CONE_FALLOFF, name, 0, &RandomFalloff::Alloc, String("ofalloff_cone"));
}
