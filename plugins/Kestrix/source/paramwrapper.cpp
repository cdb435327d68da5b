// The parameter wrappers of the primitives and the measurement of size derivatives on a clone.
#include "paramwrapper.h"

#include <cmath>

namespace
{
// No hierarchy, no bits, no material preview, no branches.
const LONG kMeasureCloneFlags = 404;
// The measuring step is 10% of a value's magnitude; a step at or below kMinimumMeasureStep
// restarts the value at kZeroValueStart with the minimum step.
const Real kMeasureStepFactor = 0.1;
const Real kMinimumMeasureStep = 1e-4;
const Real kZeroValueStart = 0.001;
// A vector parameter's components are addressed as kVectorComponent + 0, 1 and 2 under the
// vector's level.
const LONG kVectorComponent = 1000;

// One row per object type; ids holds up to three real parameters, but a vector row uses only
// ids[0].
struct SizeParameters
{
  LONG type;
  LONG ids[3];
  LONG idCount;
  bool isVector;
};

// Size parameters by object type; a vector parameter contributes its three components.
const SizeParameters kSizeParameters[] = {
  {Ocube, {PRIMITIVE_CUBE_SIZE}, 1, true},
  {Osphere, {PRIMITIVE_SPHERE_RADIUS}, 1, false},
  {Oplatonic, {PRIMITIVE_PLATONIC_RADIUS}, 1, false},
  {Ocone, {PRIMITIVE_CONE_TOP_RADIUS, PRIMITIVE_CONE_BOTTOM_RADIUS, PRIMITIVE_CONE_HEIGHT}, 3, false},
  {Otorus, {PRIMITIVE_TORUS_RING_RADIUS, PRIMITIVE_TORUS_PIPE_RADIUS}, 2, false},
  {Odisc, {PRIMITIVE_DISC_OUTER_RADIUS}, 1, false},
  {Otube, {PRIMITIVE_TUBE_OUTER_RADIUS, PRIMITIVE_TUBE_HEIGHT}, 2, false},
  {Ofigure, {PRIMITIVE_FIGURE_HEIGHT}, 1, false},
  {Opyramid, {PRIMITIVE_PYRAMID_SIZE}, 1, true},
  {Oplane, {PRIMITIVE_PLANE_WIDTH, PRIMITIVE_PLANE_DEPTH}, 2, false},
  {Olandscape, {PRIMITIVE_LANDSCAPE_SIZE}, 1, true},
  {Ocylinder, {PRIMITIVE_CYLINDER_RADIUS, PRIMITIVE_CYLINDER_HEIGHT}, 2, false},
  {Ocapsule, {PRIMITIVE_CAPSULE_RADIUS, PRIMITIVE_CAPSULE_HEIGHT}, 2, false},
  {Ooiltank, {PRIMITIVE_OILTANK_RADIUS, PRIMITIVE_OILTANK_HEIGHT}, 2, false},
  {Orelief, {PRIMITIVE_RELIEF_SIZE}, 1, true},
  {Osinglepolygon, {PRIMITIVE_SINGLEPOLYGON_WIDTH, PRIMITIVE_SINGLEPOLYGON_DEPTH}, 2, false},
  {5181, {2012}, 1, false},
  {5186, {2060, 2061}, 2, false},
};

Real ReadReal(BaseObject* op, const DescID& id)
{
  GeData data;
  op->GetParameter(id, data);
  return data.GetReal();
}

void WriteReal(BaseObject* op, const DescID& id, Real value)
{
  op->SetParameter(id, GeData(value));
}
} // namespace

ParamWrapper::ParamWrapper(BaseObject* op) : object(op)
{
  FillIds();
}

void ParamWrapper::FillIds()
{
  count = 0;
  for (const SizeParameters& s : kSizeParameters)
  {
    // Only the first row matching the type is used; with no row, count stays 0 and Get and Set do
    // nothing.
    if (s.type != object->GetType())
      continue;
    if (s.isVector)
    {
      for (LONG c = 0; c < 3; ++c)
        ids[count++] = DescID(DescLevel(s.ids[0], DA_VECTOR, 0), DescLevel(kVectorComponent + c, DA_REAL, 0));
    }
    else
    {
      for (LONG i = 0; i < s.idCount; ++i)
        ids[count++] = DescID(DescLevel(s.ids[i], DA_REAL, 0));
    }
    return;
  }
}

void ParamWrapper::Get(Real* values) const
{
  for (LONG i = 0; i < count; ++i)
    values[i] = ReadReal(object, ids[i]);
}

void ParamWrapper::Set(const Real* values)
{
  for (LONG i = 0; i < count; ++i)
    WriteReal(object, ids[i], values[i]);
}

void ParamWrapperOcone::Get(Real* values) const
{
  Real top = ReadReal(object, ids[0]), bottom = ReadReal(object, ids[1]);
  // Count is 2 here although three ids are filled: values[0] is the larger radius and values[1]
  // the height.
  values[0] = FMax(top, bottom);
  values[1] = ReadReal(object, ids[2]);
}

void ParamWrapperOcone::Set(const Real* values)
{
  Real top = ReadReal(object, ids[0]), bottom = ReadReal(object, ids[1]);
  Real r = values[0];
  // Both radii scale by the ratio of the new to the old larger radius, e.g. top 2, bottom 1, r 4
  // gives top 4 and bottom 2; a tie drives the bottom radius, and a larger radius of 0 keeps the
  // ratio 1.
  if (top > bottom)
  {
    Real f = top > 0.0 ? r / top : 1.0;
    top = r;
    bottom *= f;
  }
  else
  {
    Real f = bottom > 0.0 ? r / bottom : 1.0;
    top *= f;
    bottom = r;
  }
  WriteReal(object, ids[0], top);
  WriteReal(object, ids[1], bottom);
  WriteReal(object, ids[2], values[1]);
}

void ParamWrapperOtorus::Get(Real* values) const
{
  Real ring = ReadReal(object, ids[0]), pipe = ReadReal(object, ids[1]);
  // values[0] is the outer reach; Set inverts it, e.g. ring 100 and pipe 10 read as (110, 10), and
  // writing (220, 20) gives ring 200 and pipe 20.
  values[0] = ring + pipe;
  values[1] = pipe;
}

void ParamWrapperOtorus::Set(const Real* values)
{
  WriteReal(object, ids[0], values[0] - values[1]);
  WriteReal(object, ids[1], values[1]);
}

ParamWrapper* CreateParamWrapper(BaseObject* op)
{
  if (!op)
    return nullptr;
  ParamWrapper* wrapper = nullptr;
  switch (op->GetType())
  {
    case Ocone: wrapper = gNew ParamWrapperOcone(op); break;
    case Otorus: wrapper = gNew ParamWrapperOtorus(op); break;
    default: wrapper = gNew ParamWrapper(op); break;
  }
  // Retain gives the new wrapper a count of 1 and passes a failed allocation through as null.
  return Retain(wrapper);
}

Matrix MeasureSizeDerivatives(BaseObject* op)
{
  Matrix D = ZeroMatrix();
  // Measuring on a clone leaves op's own parameters untouched.
  BaseObject* clone = op ? static_cast<BaseObject*>(op->GetClone(kMeasureCloneFlags)) : nullptr;
  ParamWrapper* wrapper = CreateParamWrapper(clone);
  if (clone && wrapper)
  {
    Real v[kMaxWrappedValues] = {0.0, 0.0, 0.0};
    // The count is capped at three because D has three axes.
    LONG count = LMin(wrapper->Count(), kMaxWrappedValues);
    wrapper->Get(v);
    Vector* axes[3] = {&D.v1, &D.v2, &D.v3};
    for (LONG i = 0; i < count; ++i)
    {
      Real d = kMeasureStepFactor * std::fabs(v[i]);
      // E.g. a value of 50 steps by 5; a value of 0 becomes 0.001 with a step of 0.0001, and the
      // replaced value stays in v for the values measured after it.
      if (d <= kMinimumMeasureStep)
      {
        v[i] = kZeroValueStart;
        d = kMinimumMeasureStep;
      }
      // The base values are written and the clone updated before r0 is read, because v may have
      // just been changed.
      wrapper->Set(v);
      clone->Message(MSG_UPDATE);
      Vector r0 = clone->GetRad();
      // A separate stepped copy keeps v at the base values for the next value's measurement.
      Real stepped[kMaxWrappedValues] = {v[0], v[1], v[2]};
      stepped[i] += d;
      wrapper->Set(stepped);
      clone->Message(MSG_UPDATE);
      // Forward difference: if GetRad's x grows from 50 to 55 for a step of 5, axis i gets an x of
      // 1.
      Vector r1 = clone->GetRad();
      *axes[i] = (r1 - r0) / d;
    }
  }
  // Release drops the wrapper's only hold, so it is deleted; a null wrapper is passed over.
  Release(wrapper);
  if (clone)
    BaseObject::Free(clone);
  return D;
}
