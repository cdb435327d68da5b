// The host's own members of the interface classes are out of a plug-in's reach: they exist, and code that sees
// only the interface headers cannot name them.
#include <type_traits>
#include "api.h"

namespace
{
// Has: the class has a member of that name, whatever its access (naming it through a class that also inherits
// an int of that name is then ambiguous). Public: code outside the class can take its address.
#define HOST_ONLY_MEMBER_DETECTORS(name) \
  struct Named_##name \
  { \
    int name; \
  }; \
  template <class T> \
  struct Both_##name : T, Named_##name \
  { \
  }; \
  template <class T, class = void> \
  struct Has_##name : std::true_type \
  { \
  }; \
  template <class T> \
  struct Has_##name<T, std::void_t<decltype(&Both_##name<T>::name)>> : std::false_type \
  { \
  }; \
  template <class T, class = void> \
  struct Public_##name : std::false_type \
  { \
  }; \
  template <class T> \
  struct Public_##name<T, std::void_t<decltype(&T::name)>> : std::true_type \
  { \
  };

#define HOST_ONLY(Class, name) \
  HOST_ONLY_MEMBER_DETECTORS(name) \
  static_assert(Has_##name<Class>::value, #Class " has " #name); \
  static_assert(!Public_##name<Class>::value, #Class "::" #name " is the host's own: reach it through host_*.h");

// The detectors see a public member as public, and a missing one as missing.
HOST_ONLY_MEMBER_DETECTORS(GetFirstObject)
static_assert(Has_GetFirstObject<BaseDocument>::value && Public_GetFirstObject<BaseDocument>::value);
static_assert(!Has_GetFirstObject<BaseDraw>::value && !Public_GetFirstObject<BaseDraw>::value);

HOST_ONLY(BaseDocument, GetUndoStack)
HOST_ONLY(BaseDocument, GetUi)
HOST_ONLY(BaseDraw, GetDisplayList)
HOST_ONLY(BaseDraw, ClearDisplayList)
HOST_ONLY(BaseDraw, SetHighlightHandle)
HOST_ONLY(GeDialog, LoadDialogResourceFrom)
HOST_ONLY(GeDialog, FindGadget)
HOST_ONLY(GeDialog, GetGadgets)
HOST_ONLY(GeDialog, UserSet)
HOST_ONLY(GeDialog, UserPress)
HOST_ONLY(AliasTrans, Add)
HOST_ONLY(AliasTrans, SetShadersOnly)
HOST_ONLY(BaseObject, SetCache)
HOST_ONLY(BaseObject, SetDeformCache)
HOST_ONLY(BaseObject, SetIsoparm)
HOST_ONLY(PointObject, ResizePoints)
HOST_ONLY(SplineObject, UpdateLineCache)
HOST_ONLY(VariableTag, Resize)
HOST_ONLY(NgonBase, Refresh)
HOST_ONLY(NgonBase, GetEdgeBytes)
HOST_ONLY(NgonBase, GetEdgeByteCount)
HOST_ONLY(BaseThread, BreakAtTest)
HOST_ONLY(BaseThread, RequestBreak)
HOST_ONLY(BaseThread, GetTestCount)
HOST_ONLY(VolumeData, SetThread)
HOST_ONLY(VolumeData, SetScene)
HOST_ONLY(VolumeData, SetLightTracer)
HOST_ONLY(VolumeData, ShareRender)
HOST_ONLY(PriorityList, Sorted)
} // namespace
