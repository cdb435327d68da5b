// The falloff service: settings from the owner's container, the host's shapes, registered shapes through
// their FalloffData, sampling in the falloff's space, drawing and handles.
#include "api_falloff.h"

#include <algorithm>
#include <cmath>
#include "api_basedraw.h"
#include "api_baseobject.h"
#include "api_description.h"
#include "api_registry.h"
#include "host_registry.h"
#include "host_falloff.h"

// Defaults of a shape that overrides nothing: weight 1, no handles, nothing drawn.
Bool FalloffData::Init(FalloffDataData& data, BaseContainer* bc)
{
  // Init runs the same setup as InitFalloff, so a shape that overrides only InitFalloff is set up
  // both when SetMode makes it and on each later InitFalloff of the host.
  return InitFalloff(bc, data);
}
Bool FalloffData::InitFalloff(BaseContainer*, FalloffDataData&)
{
  return TRUE;
}
void FalloffData::Sample(const Vector&, const FalloffDataData&, Real* res)
{
  *res = 1.0;
}
LONG FalloffData::GetHandleCount(BaseContainer*, const FalloffDataData&)
{
  return 0;
}
void FalloffData::GetHandle(BaseContainer*, LONG, HandleInfo&, const FalloffDataData&) {}
void FalloffData::SetHandle(BaseContainer*, LONG, Vector, const FalloffDataData&) {}
Bool FalloffData::Draw(const FalloffDataData&, LONG, BaseDraw*, BaseDrawHelp*)
{
  return TRUE;
}

namespace
{
// The three shapes that HostFalloff samples and draws by itself, with no FalloffData.
bool IsHostShape(LONG type)
{
  return type == FALLOFF_SHAPE_INFINITE || type == FALLOFF_SHAPE_SPHERE || type == FALLOFF_SHAPE_LINEAR;
}

FalloffData* AllocRegisteredShape(LONG type)
{
  const host::plugins::Registration* r = host::plugins::Find(type);
  // Null for an unknown type, a registration of another kind, or one without an allocator.
  if (!r || r->kind != host::plugins::Kind::Falloff || !r->allocator)
    return nullptr;
  NodeData* made = r->allocator();
  FalloffData* shape = dynamic_cast<FalloffData*>(made);
  // A node that is not a FalloffData is deleted here, so that nothing the allocator made is left
  // behind.
  if (!shape)
    gDelete(made);
  return shape;
}

Vector ShapeScale(const FalloffDataData& data)
{
  // The extent along each axis: size (100, 50, 200) with scale 2 gives (200, 100, 400).
  return data.size * data.scale;
}

// The falloff's matrix with its axes scaled into the shape's units.
Matrix ShapeMatrix(const Matrix& mg, const Vector& s)
{
  return Matrix(mg.off, mg.v1 * s.x, mg.v2 * s.y, mg.v3 * s.z);
}
} // namespace

HostFalloff* HostFalloff::Alloc()
{
  return gNew HostFalloff;
}

void HostFalloff::Free(HostFalloff*& falloff)
{
  gDelete(falloff);
}

HostFalloff::~HostFalloff()
{
  gDelete(shape_);
}

Bool HostFalloff::MakeShape(LONG type)
{
  // For a host shape, any registered shape is released, because the host's own code samples and
  // draws it.
  if (IsHostShape(type))
  {
    gDelete(shape_);
    return TRUE;
  }
  // The new shape is made before the old one is deleted, so a failed allocation keeps the current
  // shape and mode.
  FalloffData* made = AllocRegisteredShape(type);
  if (!made)
    return FALSE;
  gDelete(shape_);
  shape_ = made;
  return TRUE;
}

Bool HostFalloff::SetMode(LONG type, BaseContainer* bc)
{
  // Same mode with its shape in place: only the container's mode is written, and the shape is
  // neither remade nor initialized again. A registered mode without a shape falls through and is
  // made again.
  if (type == data_.mode && (shape_ || IsHostShape(type)))
  {
    if (bc)
      bc->SetLong(FALLOFF_MODE, type);
    return TRUE;
  }
  if (!MakeShape(type))
    return FALSE;
  data_.mode = type;
  // Counted into GetDirty, so callers that compare dirty values see the change of shape.
  ++modeChanges_;
  if (!bc)
    return TRUE;
  bc->SetLong(FALLOFF_MODE, type);
  // Settings are read before the shape's Init, so Init sees the container's size, scale and other
  // values.
  ReadSettings(*bc);
  return shape_ ? shape_->Init(data_, bc) : TRUE;
}

void HostFalloff::ReadSettings(const BaseContainer& bc)
{
  // Defaults for entries the container lacks: size 100 on each axis, scale 1, strength 1, not
  // inverted, clamped.
  data_.size = bc.GetVector(FALLOFF_SIZE, Vector(100.0));
  data_.scale = bc.GetReal(FALLOFF_SCALE, 1.0);
  data_.strength = bc.GetReal(FALLOFF_STRENGTH, 1.0);
  data_.invert = bc.GetBool(FALLOFF_INVERT, FALSE);
  data_.clamp = bc.GetBool(FALLOFF_CLAMP, TRUE);
}

Bool HostFalloff::InitFalloff(BaseContainer* bc, BaseDocument*, BaseObject* op)
{
  if (!bc)
    return FALSE;
  // The falloff sits where its owner is.
  if (op)
    SetMg(op->GetMg());
  LONG mode = bc->GetLong(FALLOFF_MODE, FALLOFF_SHAPE_INFINITE);
  // Only a changed mode, or a registered mode whose shape is missing, goes through SetMode, which
  // also runs the shape's Init. Otherwise the settings are read again and only the shape's
  // InitFalloff runs.
  if (mode != data_.mode || (!shape_ && !IsHostShape(mode)))
  {
    if (!SetMode(mode, bc))
      return FALSE;
  }
  ReadSettings(*bc);
  return shape_ ? shape_->InitFalloff(bc, data_) : TRUE;
}

void HostFalloff::SetMg(const Matrix& mg)
{
  // Returning on an unchanged matrix keeps matrixChanges_, and with it GetDirty, from growing on
  // every InitFalloff.
  if (mg == data_.mg)
    return;
  data_.mg = mg;
  WorldToLocal toFalloff(mg);
  // Sample multiplies world points by imp to get them into the falloff's space. flattened_ records
  // a matrix that cannot be inverted, and Sample then gives 0.
  data_.imp = toFalloff.Inverse();
  flattened_ = !toFalloff.Invertible();
  ++matrixChanges_;
}

Real HostFalloff::SampleShape(const Vector& q) const
{
  // q is in shape units, each axis already divided by its extent.
  switch (data_.mode)
  {
    case FALLOFF_SHAPE_INFINITE: return 1.0;
    // The sphere weighs 1 at its centre and falls linearly to 0 at distance 1. A q of length 0.25
    // gives 0.75.
    case FALLOFF_SHAPE_SPHERE: return ClampValue(1.0 - Len(q), 0.0, 1.0);
    // The linear shape gives 1 at z = -1, 0.5 at z = 0 and 0 at z = +1, and is clamped beyond that
    // range.
    case FALLOFF_SHAPE_LINEAR: return ClampValue(0.5 - 0.5 * q.z, 0.0, 1.0);
    default: break;
  }
  // A registered shape starts from 1, so if its Sample leaves res alone, or if no shape is
  // present, the weight is full.
  Real res = 1.0;
  if (shape_)
    shape_->Sample(q, data_, &res);
  return res;
}

Bool HostFalloff::Sample(const Vector& p, Real* res, Bool usespline, Real)
{
  if (!res)
    return FALSE;
  Real value = 1.0;
  // The infinite mode skips the transform entirely and weighs 1 everywhere.
  if (data_.mode != FALLOFF_SHAPE_INFINITE)
  {
    Vector s = ShapeScale(data_);
    // A shape without extent along an axis covers nothing, nor does one that its matrix flattens (as the shape
    // shrinks toward a plane, a point off the plane leaves it).
    if (flattened_ || s.x == 0.0 || s.y == 0.0 || s.z == 0.0)
      value = 0.0;
    else
    {
      Vector local = data_.imp * p;
      value = SampleShape(Vector(local.x / s.x, local.y / s.y, local.z / s.z));
    }
  }
  // Invert and strength apply only when usespline is set. Example: a sphere of size 100 at scale 1
  // with local point (50, 0, 0) gives 0.5. Inverting gives 0.5 again, and strength 0.8 then gives
  // 0.4.
  if (usespline)
  {
    if (data_.invert)
      value = 1.0 - value;
    value *= data_.strength;
  }
  *res = value;
  return TRUE;
}

namespace
{
BaseContainer Parameter(const char* name, const GeData& def)
{
  BaseContainer bc;
  bc.SetString(DESC_NAME, String(name));
  bc.SetData(DESC_DEFAULT, def);
  return bc;
}
} // namespace

Bool HostFalloff::AddFalloffToDescription(Description* description, BaseContainer*)
{
  if (!description)
    return FALSE;
  const DescID group(DescLevel(FALLOFF_GROUP, DTYPE_GROUP, 0));
  BaseContainer groupBc;
  groupBc.SetString(DESC_NAME, String("Falloff"));
  description->SetParameter(group, groupBc, DescID());

  // The cycle lists every shape the host knows, its own and registered ones, keyed by id.
  BaseContainer mode = Parameter("Shape", GeData((LONG)FALLOFF_SHAPE_INFINITE));
  BaseContainer cycle;
  std::vector<host::falloff::ShapeInfo> shapes;
  host::falloff::ListShapes(shapes);
  for (const host::falloff::ShapeInfo& shape : shapes)
    cycle.SetString(shape.id, shape.name);
  mode.SetContainer(DESC_CYCLE, cycle);
  description->SetParameter(DescID(DescLevel(FALLOFF_MODE, DA_LONG, 0)), mode, group);

  // Without a shape the extent means nothing, so it is hidden.
  bool infinite = data_.mode == FALLOFF_SHAPE_INFINITE;
  BaseContainer size = Parameter("Size", GeData(Vector(100.0)));
  size.SetLong(DESC_UNIT, DESC_UNIT_METER);
  size.SetBool(DESC_HIDE, infinite);
  description->SetParameter(DescID(DescLevel(FALLOFF_SIZE, DA_VECTOR, 0)), size, group);
  BaseContainer scale = Parameter("Scale", GeData(1.0));
  scale.SetBool(DESC_HIDE, infinite);
  description->SetParameter(DescID(DescLevel(FALLOFF_SCALE, DA_REAL, 0)), scale, group);
  BaseContainer strength = Parameter("Strength", GeData(1.0));
  strength.SetLong(DESC_UNIT, DESC_UNIT_PERCENT);
  description->SetParameter(DescID(DescLevel(FALLOFF_STRENGTH, DA_REAL, 0)), strength, group);
  description->SetParameter(DescID(DescLevel(FALLOFF_INVERT, DTYPE_BOOL, 0)), Parameter("Invert", GeData((LONG)FALSE)),
                            group);
  description->SetParameter(DescID(DescLevel(FALLOFF_CLAMP, DTYPE_BOOL, 0)), Parameter("Clamp", GeData((LONG)TRUE)),
                            group);

  // A registered shape's own parameters are loaded after the common ones, and only when its
  // registration carries a description. The result of that load is then returned.
  const host::plugins::Registration* r = shape_ ? host::plugins::Find(data_.mode) : nullptr;
  if (r && r->description.Content())
    return description->LoadDescription(data_.mode);
  return TRUE;
}

Bool HostFalloff::Message(LONG type, BaseContainer*, void* data)
{
  // data must point to a HostFalloff*, which receives this. Every message answers TRUE.
  if (type == MSG_GETFALLOFF && data)
    *static_cast<HostFalloff**>(data) = this;
  return TRUE;
}

Bool HostFalloff::CopyTo(HostFalloff* dest) const
{
  if (!dest)
    return FALSE;
  if (dest == this)
    return TRUE;
  // A dest whose mode differs, or which lacks a shape the source has, gets a newly made shape of
  // the same type. Its Init is not run. If making the shape fails, dest is left unchanged.
  if (dest->data_.mode != data_.mode || (!dest->shape_ && shape_))
  {
    if (!dest->MakeShape(data_.mode))
      return FALSE;
    ++dest->modeChanges_;
  }
  dest->data_ = data_;
  dest->flattened_ = flattened_;
  // The copied matrix counts as a change, so dest's GetDirty moves.
  ++dest->matrixChanges_;
  return TRUE;
}

LONG HostFalloff::GetDirty(BaseContainer* bc)
{
  // The sum grows whenever either counter grows, in addition to the container's own dirty count.
  return (bc ? bc->GetDirty() : 0) + matrixChanges_ + modeChanges_;
}

Bool HostFalloff::Draw(BaseDraw* bd, BaseDrawHelp* bh, LONG drawpass, BaseContainer* bc)
{
  // Drawing happens only in the object pass. Missing arguments are not treated as an error.
  if (!bd || !bh || !bc || drawpass != DRAWPASS_OBJECT)
    return TRUE;
  if (shape_)
    return shape_->Draw(data_, drawpass, bd, bh);
  // The unit outlines below are drawn in the owner's matrix scaled by the extent, so the unit
  // sphere appears with radius size × scale along each axis.
  Matrix m = ShapeMatrix(bh->GetMg(), ShapeScale(data_));
  bd->SetMatrix_Matrix(nullptr, m);
  bd->SetPen(Vector(1.0, 1.0, 0.0));
  if (data_.mode == FALLOFF_SHAPE_SPHERE)
  {
    const Vector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Three unit circles, one for each pair of axes, outline the distance 1 at which the sphere's
    // weight reaches 0.
    bd->Circle3D(Matrix(Vector(), x, y, z));
    bd->Circle3D(Matrix(Vector(), z, y, x));
    bd->Circle3D(Matrix(Vector(), x, z, y));
  }
  else if (data_.mode == FALLOFF_SHAPE_LINEAR)
  {
    // The planes of full (z = -1) and no weight (z = +1), joined along the axis.
    for (Real z : {-1.0, 1.0})
    {
      Vector c[4] = {Vector(-1, -1, z), Vector(1, -1, z), Vector(1, 1, z), Vector(-1, 1, z)};
      for (int i = 0; i < 4; ++i)
        bd->DrawLine(c[i], c[(i + 1) % 4], 0);
    }
    bd->DrawLine(Vector(0, 0, -1), Vector(0, 0, 1), 0);
  }
  return TRUE;
}

LONG HostFalloff::GetHandleCount(BaseContainer* bc)
{
  // Only registered shapes have handles. Host shapes report none, and a null container reports
  // none too.
  return shape_ && bc ? shape_->GetHandleCount(bc, data_) : 0;
}

void HostFalloff::GetHandle(BaseContainer* bc, LONG i, HandleInfo& info)
{
  if (shape_ && bc)
    shape_->GetHandle(bc, i, info, data_);
}

void HostFalloff::SetHandle(BaseContainer* bc, LONG i, const Vector& p, const HandleInfo&)
{
  if (shape_ && bc)
    shape_->SetHandle(bc, i, p, data_);
}

namespace host
{
namespace falloff
{
void ListShapes(std::vector<ShapeInfo>& shapes)
{
  shapes = {{FALLOFF_SHAPE_INFINITE, String("Infinite")},
            {FALLOFF_SHAPE_SPHERE, String("Sphere")},
            {FALLOFF_SHAPE_LINEAR, String("Linear")}};
  // The host shapes come first and registered falloffs are appended. The sort by id then makes the
  // listed order independent of registration order.
  for (const host::plugins::Registration& r : host::plugins::All())
    if (r.kind == host::plugins::Kind::Falloff)
      shapes.push_back({r.id, r.name});
  std::sort(shapes.begin(), shapes.end(), [](const ShapeInfo& a, const ShapeInfo& b) { return a.id < b.id; });
}
} // namespace falloff
} // namespace host
