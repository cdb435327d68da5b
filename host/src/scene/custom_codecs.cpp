// Scene-file codecs of the host's own custom data types.
#include "api_inexclude.h"
#include "api_splinedata.h"
#include "scene/scene_json.h"

namespace host
{
namespace scene
{
namespace
{
// The include/exclude list: one sub-container per live entry, with the link (1) and the flags (2).
// Entries whose node is gone are not written: they can never resolve again.
enum
{
  kEntryLink = 1,
  kEntryFlags = 2,
};

Bool InExcludeToContainer(const CustomDataType& value, BaseContainer& out)
{
  const InExcludeData& list = static_cast<const InExcludeData&>(value);
  for (LONG i = 0; i < list.GetObjectCount(); ++i)
  {
    BaseList2D* node = list.ObjectFromIndex(nullptr, i);
    if (!node)
      continue;
    BaseContainer entry;
    entry.SetLink(kEntryLink, node);
    entry.SetLong(kEntryFlags, list.GetFlags(i));
    out.SetContainer(out.GetEntryCount() + 1, entry);
  }
  return TRUE;
}

CustomDataType* InExcludeFromContainer(const BaseContainer& in)
{
  InExcludeData* list = new InExcludeData();
  if (!list)
    return nullptr;
  for (LONG i = 0; in.GetIndexId(i) != NOTOK; ++i)
  {
    const BaseContainer* entry = in.GetIndexData(i)->GetContainer();
    BaseList2D* node = entry ? entry->GetLink(kEntryLink, nullptr) : nullptr;
    if (!node || !list->InsertObject(node, entry->GetLong(kEntryFlags)))
    {
      delete list;
      return nullptr;
    }
  }
  return list;
}

// The curve: its range (1 to 6: x min, max, steps, y min, max, steps) and one sub-container per knot from 100 on,
// in order, with position (1), flags (2), interpolation (3) and the left (4) and right (5) tangents.
enum
{
  kRangeFirst = 1,
  kKnotFirst = 100,
  kKnotPosition = 1,
  kKnotFlags = 2,
  kKnotInterpolation = 3,
  kKnotTangentLeft = 4,
  kKnotTangentRight = 5,
};

Bool SplineToContainer(const CustomDataType& value, BaseContainer& out)
{
  const SplineData& curve = static_cast<const SplineData&>(value);
  Real range[6];
  curve.GetRange(&range[0], &range[1], &range[2], &range[3], &range[4], &range[5]);
  for (LONG i = 0; i < 6; ++i)
    out.SetReal(kRangeFirst + i, range[i]);
  for (LONG i = 0; i < curve.GetKnotCount(); ++i)
  {
    const SplineKnot* k = curve.GetKnot(i);
    BaseContainer knot;
    knot.SetVector(kKnotPosition, k->pos);
    knot.SetLong(kKnotFlags, k->flags);
    knot.SetLong(kKnotInterpolation, k->interpolation);
    knot.SetVector(kKnotTangentLeft, k->tangentLeft);
    knot.SetVector(kKnotTangentRight, k->tangentRight);
    out.SetContainer(kKnotFirst + i, knot);
  }
  return TRUE;
}

CustomDataType* SplineFromContainer(const BaseContainer& in)
{
  SplineData* curve = SplineData::Alloc();
  if (!curve)
    return nullptr;
  curve->SetRange(in.GetReal(kRangeFirst, 0.0), in.GetReal(kRangeFirst + 1, 1.0), in.GetReal(kRangeFirst + 2, 1.0),
                  in.GetReal(kRangeFirst + 3, 0.0), in.GetReal(kRangeFirst + 4, 1.0), in.GetReal(kRangeFirst + 5, 1.0));
  for (LONG i = 0; in.HasEntry(kKnotFirst + i); ++i)
  {
    const BaseContainer* knot = in.GetContainerInstance(kKnotFirst + i);
    Vector pos = knot ? knot->GetVector(kKnotPosition) : Vector();
    LONG index = knot ? curve->InsertKnot(pos.x, pos.y, knot->GetLong(kKnotFlags)) : -1;
    if (index < 0)
    {
      SplineData::Free(curve);
      return nullptr;
    }
    SplineKnot* k = curve->GetKnot(index);
    k->interpolation = knot->GetLong(kKnotInterpolation);
    k->tangentLeft = knot->GetVector(kKnotTangentLeft);
    k->tangentRight = knot->GetVector(kKnotTangentRight);
  }
  return curve;
}
} // namespace

void RegisterBuiltInCodecs(Codecs& codecs)
{
  std::lock_guard<std::mutex> guard(codecs.lock);
  codecs.byType[CUSTOMDATATYPE_INEXCLUDE_LIST] = CustomDataCodec{InExcludeToContainer, InExcludeFromContainer};
  codecs.byType[CUSTOMDATATYPE_SPLINE] = CustomDataCodec{SplineToContainer, SplineFromContainer};
}
} // namespace scene
} // namespace host
