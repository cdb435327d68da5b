// The falloff service: a falloff object that weights points by a shape in its own space. Shapes are the
// host's (infinite, sphere, linear) or registered by plug-ins as FalloffData.
#pragma once
#include "api_basecontainer.h"
#include "api_handle.h"
#include "api_nodedata.h"

class BaseDraw;
class BaseDrawHelp;
class BaseDocument;
class BaseObject;
class Description;

// The host's shapes.
enum
{
  FALLOFF_SHAPE_INFINITE = 1019543, // weight 1 everywhere: the owner's falloff is off
  FALLOFF_SHAPE_SPHERE = 1019544,   // 1 at the centre, 0 on the ellipsoid of the size
  FALLOFF_SHAPE_LINEAR = 1019545,   // 1 at -size.z, 0 at +size.z along local z
};

// The falloff's entries in its owner's container.
enum
{
  FALLOFF_MODE = 5105,     // Long: the shape
  FALLOFF_SIZE = 5106,     // Vector: the shape's extent per axis
  FALLOFF_SCALE = 5107,    // Real: a factor on the size
  FALLOFF_STRENGTH = 5108, // Real: a factor on the value
  FALLOFF_INVERT = 5109,   // Bool: 1 - value
  FALLOFF_CLAMP = 5110,    // Bool: shapes that can leave 0..1 keep to it
  FALLOFF_GROUP = 5100,    // the description group of the entries above
};

// The question an owner of a falloff answers: data points to a HostFalloff* that the owner fills.
enum
{
  MSG_GETFALLOFF = 1019678,
};

// What a shape is given of its falloff.
struct FalloffDataData
{
  LONG mode = FALLOFF_SHAPE_INFINITE;
  Real scale = 1.0;
  Vector size = Vector(100.0);
  Bool clamp = TRUE;
  Real strength = 1.0;
  Bool invert = FALSE;
  Matrix mg;  // the falloff's global matrix
  Matrix imp; // its inverse
};

// A registered shape. Sample receives the point in the shape's own space: the falloff's space divided by
// scale * size per axis, so a shape drawn and handled in units scaled by scale * size matches its samples.
// Registered as a node data class (its allocation function returns NodeData*), though a shape is no node.
class FalloffData : public NodeData
{
public:
  using NodeData::Init;
  // A new shape for a container: writes the shape's defaults where absent; the result of InitFalloff.
  virtual Bool Init(FalloffDataData& data, BaseContainer* bc);
  // Reads the shape's parameters before sampling.
  virtual Bool InitFalloff(BaseContainer* bc, FalloffDataData& data);
  virtual void Sample(const Vector& p, const FalloffDataData& data, Real* res);
  virtual LONG GetHandleCount(BaseContainer* bc, const FalloffDataData& data);
  virtual void GetHandle(BaseContainer* bc, LONG i, HandleInfo& info, const FalloffDataData& data);
  virtual void SetHandle(BaseContainer* bc, LONG i, Vector p, const FalloffDataData& data);
  virtual Bool Draw(const FalloffDataData& data, LONG drawpass, BaseDraw* bd, BaseDrawHelp* bh);
};

typedef FalloffData* FalloffDataAllocator();

class HostFalloff : public HostAllocated
{
public:
  static HostFalloff* Alloc();
  static void Free(HostFalloff*& falloff);

  // Reads the falloff's entries (and switches to the shape of FALLOFF_MODE) and prepares the shape.
  // FALSE without a container or when the shape fails.
  Bool InitFalloff(BaseContainer* bc, BaseDocument* doc, BaseObject* op);
  // The value at a world point into res. With usespline, strength and invert apply. weight is accepted for
  // the interface; the host's shapes do not use it.
  Bool Sample(const Vector& p, Real* res, Bool usespline = TRUE, Real weight = 0.0);

  LONG GetMode() const { return data_.mode; }
  // Selects a shape (a host shape or a registered falloff plug-in ID) and writes it to FALLOFF_MODE.
  // FALSE for an unknown ID or when the shape cannot be made.
  Bool SetMode(LONG type, BaseContainer* bc);
  // Adds the falloff's group (shape, size, scale, strength, invert, clamp) and the description of a
  // registered shape to an owner's description. FALSE when the shape's description cannot be loaded.
  Bool AddFalloffToDescription(Description* description, BaseContainer* bc);
  // Owners pass their messages on; MSG_GETFALLOFF is answered with this falloff.
  Bool Message(LONG type, BaseContainer* bc, void* data);
  // The destination takes the shape, the settings and the matrix.
  Bool CopyTo(HostFalloff* dest) const;
  // A count that changes whenever the falloff's container, matrix or shape changed.
  LONG GetDirty(BaseContainer* bc);

  void SetMg(const Matrix& mg);
  Matrix GetMg() const { return data_.mg; }
  const FalloffDataData& GetData() const { return data_; }

  Bool Draw(BaseDraw* bd, BaseDrawHelp* bh, LONG drawpass, BaseContainer* bc);
  LONG GetHandleCount(BaseContainer* bc);
  void GetHandle(BaseContainer* bc, LONG i, HandleInfo& info);
  void SetHandle(BaseContainer* bc, LONG i, const Vector& p, const HandleInfo& info);

  ~HostFalloff();

private:
  HostFalloff() = default;
  Bool MakeShape(LONG type);
  void ReadSettings(const BaseContainer& bc);
  Real SampleShape(const Vector& local) const;

  FalloffDataData data_;
  FalloffData* shape_ = nullptr; // the registered shape's instance, null for host shapes
  LONG matrixChanges_ = 0;
  Bool flattened_ = FALSE; // the matrix has no inverse: a shape then covers nothing
  LONG modeChanges_ = 0;
};
