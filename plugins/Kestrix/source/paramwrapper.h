// Size parameters of the host's primitives as a short vector of values, and how their bounding box
// depends on them.
#pragma once
#include "api.h"
#include "refcounted.h"

const LONG kMaxWrappedValues = 3;
const LONG kMaxWrappedIds = 6;

class ParamWrapper : public RefCounted
{
public:
  BaseObject* object;
  DescID ids[kMaxWrappedIds];
  LONG count = 0;

  explicit ParamWrapper(BaseObject* op);
  virtual ~ParamWrapper() {}
  // Fills ids and count from the object's type (none for a type without size parameters).
  virtual void FillIds();
  // Number of values (at most kMaxWrappedValues).
  virtual LONG Count() const { return count; }
  virtual void Get(Real* values) const;
  virtual void Set(const Real* values);
};

// Cone: values [larger radius, height]; setting a radius scales both radii together.
class ParamWrapperOcone : public ParamWrapper
{
public:
  explicit ParamWrapperOcone(BaseObject* op) : ParamWrapper(op) {}
  LONG Count() const override { return 2; }
  void Get(Real* values) const override;
  void Set(const Real* values) override;
};

// Torus: values [ring + pipe, pipe].
class ParamWrapperOtorus : public ParamWrapper
{
public:
  explicit ParamWrapperOtorus(BaseObject* op) : ParamWrapper(op) {}
  void Get(Real* values) const override;
  void Set(const Real* values) override;
};

// The matrix with every component 0.
inline Matrix ZeroMatrix()
{
  return Matrix(Vector(), Vector(), Vector(), Vector());
}

// The wrapper for op's type with a count of 1, or null when memory runs out.
ParamWrapper* CreateParamWrapper(BaseObject* op);

// D: axis i = the derivative of the half size (GetRad) by value i, measured on a clone of op; the zero
// matrix when no clone or wrapper can be made.
Matrix MeasureSizeDerivatives(BaseObject* op);
