// The subdivision-weights tag (Tsds): one weight per point and four per polygon for subdivision surfaces.
#pragma once
#include "api_basetag.h"

// One polygon's weights, one per side (a-b, b-c, c-d, d-a).
struct PolygonWeight
{
  SReal ab = 0.0f, bc = 0.0f, cd = 0.0f, da = 0.0f;
};

// The tag's data record. Each array is a host allocation (GeAlloc) holding its count of values, or null; the
// tag owns the arrays and frees them. A caller may put new arrays in (freeing the old ones with GeFree) and
// must then set the count to the new array's length. The counts are the tag's own: they need not match the
// object's, and readers compare them before use.
struct SubdivisionWeightData
{
  LONG pointCount = 0;
  LONG polygonCount = 0;
  SReal* pointWeights = nullptr;
  PolygonWeight* polygonWeights = nullptr;
  Bool changed = FALSE; // set by whoever changes the weights, for the subdivision to rebuild
};

class SubdivisionWeightTag : public BaseTag
{
public:
  static SubdivisionWeightTag* Alloc();
  SubdivisionWeightData* GetWeightData() { return &data_; }
  const SubdivisionWeightData* GetWeightData() const { return &data_; }
  // Replaces the arrays by copies of points (pointCount values) and polygons (polygonCount records); a null
  // array or a count of 0 or less leaves that kind empty. FALSE (unchanged) when memory runs out.
  Bool SetWeights(const SReal* points, LONG pointCount, const PolygonWeight* polygons, LONG polygonCount);
  ~SubdivisionWeightTag() override;

protected:
  SubdivisionWeightTag() : BaseTag(Tsds) {}
  Bool CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const override;
  friend struct NodeAccess;

private:
  SubdivisionWeightData data_;
};
