// The point picker: fingerprints of the view and the active polygon objects decide when the host's viewport
// picker is built again; picking itself only asks it.
#include "pointpicker.h"

#include "changefingerprint.h"

namespace
{
// The only-visible setting as four bytes, the same for every true value.
ULONG SettingsHash(const BaseContainer& settings)
{
  return Crc32UpdateLong(kFingerprintStart, settings.GetBool(TOOLTESSANE_ONLYVISIBLE, kOnlyVisibleDefault) ? 1u : 0u);
}

ULONG UpdateMarker(ULONG crc, const GeMarker& marker)
{
  return Crc32UpdateLong(Crc32UpdateLong(crc, marker.first), marker.second);
}
} // namespace

ULONG ViewStateHash(BaseDocument* doc, BaseDraw* bd)
{
  ULONG crc = kFingerprintStart;
  if (bd)
    crc = UpdateMarker(crc, bd->GetMarker());
  else
    crc = Crc32UpdateLong(Crc32UpdateLong(crc, kNoHash), kNoHash);
  crc = Crc32UpdateLong(crc, bd ? (ULONG)bd->GetDirty(DIRTYFLAGS_DATA) : 0u);
  BaseObject* camera = nullptr;
  if (bd)
    camera = bd->GetSceneCamera(doc) ? bd->GetSceneCamera(doc) : bd->GetEditorCamera();
  crc = Crc32UpdateNode(crc, camera, kCameraDirtyFlags);
  crc = Crc32UpdateLong(crc, doc ? (ULONG)doc->GetMode() : 0u);
  // With no view, the frame stays 0, 0, -1, -1, which Rebuild would read as a size of 0 by 0.
  LONG left = 0, top = 0, right = -1, bottom = -1;
  if (bd)
    bd->GetFrame(&left, &top, &right, &bottom);
  crc = Crc32UpdateLong(crc, (ULONG)left);
  crc = Crc32UpdateLong(crc, (ULONG)top);
  crc = Crc32UpdateLong(crc, (ULONG)right);
  return Crc32UpdateLong(crc, (ULONG)bottom);
}

ObjectStamp StampOf(const BaseObject* op)
{
  if (!op)
    return ObjectStamp{{kNoHash, kNoHash}, 0};
  const GeMarker& marker = op->GetMarker();
  return ObjectStamp{{marker.first, marker.second}, op->GetDirty(kStampDirtyFlags)};
}

Bool PointPicker::FillObjects(BaseDocument* doc)
{
  // Allocated once and then reused. Each call empties it, so with no document the picker sees no
  // objects.
  if (!objects_)
    objects_ = AtomArray::Alloc();
  if (!objects_)
    return FALSE;
  objects_->Flush();
  if (doc)
    doc->GetActiveObjects(*objects_, GETACTIVEOBJECTFLAGS_CHILDREN);
  return TRUE;
}

Bool PointPicker::BuildStamps(DynamicArray<ObjectStamp>& stamps) const
{
  // This expects FillObjects to have succeeded. Stamps follow the active-object order, so a
  // reordered selection also counts as a change.
  for (LONG i = 0; i < objects_->GetCount(); ++i)
  {
    Atom* atom = objects_->GetIndex(i);
    // Every point object the picker shows, splines too: a changed one must rebuild it, or picks name old indices.
    if (atom && atom->IsInstanceOf(Opoint) && stamps.Append(StampOf(static_cast<BaseObject*>(atom))) < 0)
      return FALSE;
  }
  return TRUE;
}

Bool PointPicker::SameAsStored(ULONG viewHash, ULONG settingsHash, const DynamicArray<ObjectStamp>& stamps) const
{
  // Counts are compared before the loop, so stamps_[i] stays in range.
  if (viewHash != viewHash_ || settingsHash != settingsHash_ || stamps.count != stamps_.count)
    return FALSE;
  for (LONG i = 0; i < stamps.count; ++i)
    if (!(stamps[i] == stamps_[i]))
      return FALSE;
  return TRUE;
}

Bool PointPicker::Rebuild(BaseDraw* bd, Bool onlyVisible)
{
  // The old picker is freed before the new one is allocated, so a failure never leaves a stale
  // picker behind.
  ViewportSelect::Free(viewportSelect_);
  viewportSelect_ = ViewportSelect::Alloc();
  if (!viewportSelect_ || !bd)
    return FALSE;
  LONG left = 0, top = 0, right = -1, bottom = -1;
  bd->GetFrame(&left, &top, &right, &bottom);
  // A frame of 0, 0, 639, 479 gives a picker 640 by 480 pixels.
  return viewportSelect_->Init(right - left + 1, bottom - top + 1, bd, objects_, VIEWPORTSELECT_POINTS, onlyVisible,
                               bd->GetEditState() & (DISPLAYEDITSTATE_SDS | DISPLAYEDITSTATE_DEFORM));
}

Bool PointPicker::Prepare(BaseDocument* doc, BaseDraw* bd, const BaseContainer& settings, Bool* rebuilt)
{
  if (rebuilt)
    *rebuilt = FALSE;
  if (!FillObjects(doc))
    return FALSE;
  ULONG viewHash = ViewStateHash(doc, bd);
  ULONG settingsHash = SettingsHash(settings);
  DynamicArray<ObjectStamp> stamps;
  if (!BuildStamps(stamps))
    return FALSE;
  // The radius is read on every call because it is not part of the settings hash; only Pick uses
  // it, not the build.
  radius_ = settings.GetLong(TOOLTESSANE_RADIUS, kRadiusDefault);
  // A stored match counts only while a picker exists. After a failed build viewportSelect_ is
  // null, so the next call builds again.
  if (viewportSelect_ && SameAsStored(viewHash, settingsHash, stamps))
    return TRUE;
  if (rebuilt)
    *rebuilt = TRUE;
  // The hashes and stamps are stored before building, so a failure must undo them.
  viewHash_ = viewHash;
  settingsHash_ = settingsHash;
  stamps_ = static_cast<DynamicArray<ObjectStamp>&&>(stamps);
  if (Rebuild(bd, settings.GetBool(TOOLTESSANE_ONLYVISIBLE, kOnlyVisibleDefault)))
    return TRUE;
  // A picker that failed to build is not kept as up to date.
  ViewportSelect::Free(viewportSelect_);
  viewHash_ = kNoHash;
  return FALSE;
}

void PointPicker::Pick(BaseObject* op, Real x, Real y, PointHit* hit)
{
  hit->Clear();
  if (!viewportSelect_)
    return;
  // The casts truncate toward zero, for example 12.9 becomes 12.
  LONG px = (LONG)x, py = (LONG)y;
  ViewportPixel* found = viewportSelect_->GetNearestPoint(op, px, py, radius_);
  // Only hits with an object and an index of 0 or more are copied.
  if (found && found->op && found->i >= 0)
    hit->record = *found;
}

void PointPicker::Release()
{
  // After this, FillObjects allocates the array again and the next Prepare always rebuilds.
  ViewportSelect::Free(viewportSelect_);
  AtomArray::Free(objects_);
  stamps_.Free();
  viewHash_ = kNoHash;
  settingsHash_ = kNoHash;
}
