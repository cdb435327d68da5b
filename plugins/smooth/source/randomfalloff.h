// RandomFalloff: the cone falloff shape, an outer and an inner body of revolution about local z; weight 1
// on the inner surface, 0 on the outer, with an optional blur, eight handles and wire outlines.
#pragma once
#include "api.h"
#include "falloffshape.h"

const LONG ID_CONE_FALLOFF = 1021329;

// Parameters (the owner's container): bottom extent, top extent, bottom radius, top radius of each body.
enum
{
  CONEFALLOFF_OUTER_BOTTOM = 105201,
  CONEFALLOFF_OUTER_TOP = 105202,
  CONEFALLOFF_OUTER_BOTTOMRADIUS = 105203,
  CONEFALLOFF_OUTER_TOPRADIUS = 105204,
  CONEFALLOFF_INNER_BOTTOM = 105205,
  CONEFALLOFF_INNER_TOP = 105206,
  CONEFALLOFF_INNER_BOTTOMRADIUS = 105207,
  CONEFALLOFF_INNER_TOPRADIUS = 105208,
  CONEFALLOFF_BLUR = 105209,
};

const LONG kConeHandleCount = 8;

class RandomFalloff : public FalloffData
{
public:
  static NodeData* Alloc();

  using NodeData::Init;
  Bool Init(FalloffDataData& data, BaseContainer* bc) override;
  Bool InitFalloff(BaseContainer* bc, FalloffDataData& data) override;
  void Sample(const Vector& p, const FalloffDataData& data, Real* res) override;
  LONG GetHandleCount(BaseContainer* bc, const FalloffDataData& data) override;
  void GetHandle(BaseContainer* bc, LONG i, HandleInfo& info, const FalloffDataData& data) override;
  void SetHandle(BaseContainer* bc, LONG i, Vector p, const FalloffDataData& data) override;
  Bool Draw(const FalloffDataData& data, LONG drawpass, BaseDraw* bd, BaseDrawHelp* bh) override;

  const FalloffShape& Outer() const { return outer_; }
  const FalloffShape& Inner() const { return inner_; }

private:
  FalloffShape outer_;
  FalloffShape inner_;
  Real blur_ = 0.0;
};

// Registers the shape; TRUE without registering when its name string is empty.
Bool RegisterRandomFalloff();
