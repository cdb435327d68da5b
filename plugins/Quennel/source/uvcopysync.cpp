// The UV copy tag's evaluation: change fingerprints, the direction of each change, and the copies of
// geometry, selections and hidden states between the flat host object and the source's UVW tag.
#include "uvcopysync.h"

#include "changefingerprint.h"
#include "uvcomponentsmesh.h"

namespace
{
// The six selections of one object in slot order: polygon, point and edge selections, then the
// polygon, point and edge hidden states. CopySelectionKinds reads three neighbouring slots as
// polygon, point, edge, so this order must match the slot constants.
struct SelectionSet
{
  BaseSelect* kind[SLOT_COUNT];
};

SelectionSet SelectionsOf(const PolygonObject* op)
{
  return SelectionSet{
    {op->GetPolygonS(), op->GetPointS(), op->GetEdgeS(), op->GetPolygonH(), op->GetPointH(), op->GetEdgeH()}};
}

// Only a change on exactly one side is copied; SYNC_BOTH_CHANGED and SYNC_NOTHING leave both
// selections as they are.
Bool OneSideChanged(LONG code)
{
  return code == SYNC_HOST_TO_SOURCE || code == SYNC_SOURCE_TO_HOST;
}

// Corner k of a polygon for k 0 to 3. A triangle's d equals its c, so k == 3 repeats corner c.
LONG Corner(const CPolygon& p, LONG k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

// Compares only whether each polygon is a triangle or a quad, not its point indices. The caller
// must first make sure both objects have the same polygon count, since both arrays are read up to
// the host's count.
Bool SameTopology(const PolygonObject* host, const PolygonObject* source)
{
  const CPolygon* a = host->GetPolygonR();
  const CPolygon* b = source->GetPolygonR();
  for (LONG i = 0; i < host->GetPolygonCount(); ++i)
    if (a[i].IsTriangle() != b[i].IsTriangle())
      return FALSE;
  return TRUE;
}

// A whole selection copied by index (polygons and edges number alike on both objects).
void CopyIndexSelection(LONG code, BaseSelect* hostSelection, BaseSelect* sourceSelection)
{
  if (!hostSelection || !sourceSelection)
    return;
  if (code == SYNC_HOST_TO_SOURCE)
    hostSelection->CopyTo(sourceSelection);
  else if (code == SYNC_SOURCE_TO_HOST)
    sourceSelection->CopyTo(hostSelection);
}

// Records which object gets MSG_UPDATE after the copies.
void Mark(LONG code, Bool* markSource, Bool* markHost)
{
  if (code == SYNC_HOST_TO_SOURCE)
    *markSource = TRUE;
  else if (code == SYNC_SOURCE_TO_HOST)
    *markHost = TRUE;
}

// The polygon, point and edge codes (first three slots, or the hidden three) applied to both objects.
void CopySelectionKinds(const LONG* codes, BaseSelect* const* hostSelections, BaseSelect* const* sourceSelections,
                        const PolygonObject* host, const PolygonObject* source, Bool* markSource, Bool* markHost)
{
  // Polygons and edges are copied by index. Points go through polygon corners, because the host's
  // point numbering need not match the source's.
  CopyIndexSelection(codes[0], hostSelections[0], sourceSelections[0]);
  CopySelectionStates(codes[1], hostSelections[1], sourceSelections[1], host, source);
  CopyIndexSelection(codes[2], hostSelections[2], sourceSelections[2]);
  for (LONG i = 0; i < 3; ++i)
    Mark(codes[i], markSource, markHost);
}

// Keeps each selection's pointer and dirty count for the next CompareSelectionSlot; -1 stands for
// a missing selection.
void StoreSlots(UVCopyTag* data, const SelectionSet& host, const SelectionSet& source)
{
  for (LONG i = 0; i < SLOT_COUNT; ++i)
  {
    SelectionStateSlot& slot = data->slots[i];
    slot.hostSelection = host.kind[i];
    slot.hostDirty = host.kind[i] ? host.kind[i]->GetDirty() : -1;
    slot.sourceSelection = source.kind[i];
    slot.sourceDirty = source.kind[i] ? source.kind[i]->GetDirty() : -1;
  }
}

// Adds the raw UV records to the checksum, so a UV edit is seen even when dirty counts alone would
// miss it. The length is cut to a multiple of four: 30 bytes hash 28. Without a data block the
// checksum is returned unchanged.
ULONG FeedUVWData(ULONG crc, const UVWTag* uvwTag)
{
  const void* block = uvwTag->GetDataAddressR();
  if (!block)
    return crc;
  VLONG bytes = (VLONG)uvwTag->GetDataCount() * (VLONG)uvwTag->GetDataSize();
  return Crc32Update(crc, block, bytes - bytes % 4);
}
} // namespace

// Leaves the mesh empty, so BuildTagSplitMesh can refill a mesh that was used before.
void TagSplitMesh::Free()
{
  GeFree(polygons);
  GeFree(points);
  polygons = nullptr;
  points = nullptr;
  polygonCount = 0;
  pointCount = 0;
}

LONG SyncUVCopyTag(UVCopyTag* data, BaseTag* tag, BaseDocument*, BaseObject* op)
{
  if (!op || !op->IsInstanceOf(Opolygon))
    return UVCOPYTAG_ERROR_NOT_POLYGON;
  UVCopyTagLinks links;
  LONG code = ReadUVCopyTagLinks(tag, &links);
  if (code != UVCOPYTAG_OK)
    return code;
  // A matrix without an inverse would be replaced by the identity and put world coordinates into the UVs.
  code = CheckUVCopyTagMatrices(tag, links.frame);
  if (code != UVCOPYTAG_OK)
    return code;

  // These are compared with the fingerprints stored at the last evaluation to tell which side
  // changed.
  ChangeFingerprints now = ComputeChangeFingerprints(links.host, links.source, links.uvwTag, links.frame);
  SelectionSet hostSelections = SelectionsOf(links.host);
  SelectionSet sourceSelections = SelectionsOf(links.source);
  LONG codes[SLOT_COUNT];
  for (LONG i = 0; i < SLOT_COUNT; ++i)
    codes[i] = CompareSelectionSlot(hostSelections.kind[i], sourceSelections.kind[i], data->slots[i]);

  Bool selectionChanged =
    OneSideChanged(codes[SLOT_POLY]) || OneSideChanged(codes[SLOT_VERT]) || OneSideChanged(codes[SLOT_EDGE]);
  Bool hiddenChanged = OneSideChanged(codes[SLOT_POLY_HIDE]) || OneSideChanged(codes[SLOT_VERT_HIDE]) ||
                       OneSideChanged(codes[SLOT_EDGE_HIDE]);
  Bool hostChanged = now.host != data->hostFingerprint;
  Bool uvwChanged = now.uvw != data->uvwFingerprint;
  Bool frameChanged = now.frame != data->frameFingerprint;
  // With nothing changed, nothing is copied and nothing is stored.
  if (!selectionChanged && !hiddenChanged && !hostChanged && !uvwChanged && !frameChanged)
    return UVCOPYTAG_OK;

  // These errors return before anything is stored, so the same change is seen again once the
  // objects agree.
  if (links.host->GetPolygonCount() != links.source->GetPolygonCount())
    return UVCOPYTAG_ERROR_POLYGON_COUNT;
  if (!SameTopology(links.host, links.source))
    return UVCOPYTAG_ERROR_TOPOLOGY;

  Bool markSource = FALSE, markHost = FALSE, transferred = TRUE;
  LONG direction = SYNC_NOTHING;
  // A frame change, or a host change alone, rewrites the UVs from the host; a UV change alone
  // rebuilds the host. When host and UVs both changed and the frame did not, neither branch runs.
  // Direction stays SYNC_NOTHING, transferred stays TRUE, and both new fingerprints are stored, so
  // that state is kept as it is.
  if (frameChanged || (hostChanged && !uvwChanged))
  {
    direction = SYNC_HOST_TO_SOURCE;
    transferred = WriteUVsFromObject(links.uvwTag, links.host, GetHostToUVMatrix(tag, links.frame));
    // The selection codes follow the geometry's direction. They only take effect when a selection
    // slot changed, because selectionChanged was computed before this.
    codes[SLOT_POLY] = codes[SLOT_VERT] = codes[SLOT_EDGE] = SYNC_HOST_TO_SOURCE;
    markSource = TRUE;
  }
  else if (uvwChanged && !hostChanged)
  {
    direction = SYNC_SOURCE_TO_HOST;
    transferred = RebuildObjectFromUVs(links.host, links.uvwTag, GetUVToHostMatrix(tag, links.frame));
    codes[SLOT_POLY] = codes[SLOT_VERT] = codes[SLOT_EDGE] = SYNC_SOURCE_TO_HOST;
    markHost = TRUE;
  }

  if (selectionChanged)
    CopySelectionKinds(&codes[SLOT_POLY], &hostSelections.kind[SLOT_POLY], &sourceSelections.kind[SLOT_POLY],
                       links.host, links.source, &markSource, &markHost);
  if (hiddenChanged)
    CopySelectionKinds(&codes[SLOT_POLY_HIDE], &hostSelections.kind[SLOT_POLY_HIDE],
                       &sourceSelections.kind[SLOT_POLY_HIDE], links.host, links.source, &markSource, &markHost);

  // Updates are sent once, after geometry, selections and hidden states have all been written.
  if (markSource)
    links.source->Message(MSG_UPDATE);
  if (markHost)
    links.host->Message(MSG_UPDATE);

  // After a failed copy the changed side keeps its old fingerprint, so the next evaluation sees the same
  // change again and retries it.
  ChangeFingerprints stored = ComputeChangeFingerprints(links.host, links.source, links.uvwTag, links.frame);
  // The fingerprints are taken again after the writes, so this evaluation's own copy is not seen
  // as a change on the other side next time.
  if (!transferred && direction == SYNC_HOST_TO_SOURCE)
  {
    stored.host = data->hostFingerprint;
    stored.frame = data->frameFingerprint;
  }
  else if (!transferred)
    stored.uvw = data->uvwFingerprint;
  data->hostFingerprint = stored.host;
  data->uvwFingerprint = stored.uvw;
  data->frameFingerprint = stored.frame;
  // Stored after the copies for the same reason, so copied selections count as seen.
  StoreSlots(data, hostSelections, sourceSelections);
  return transferred ? UVCOPYTAG_OK : UVCOPYTAG_ERROR_TRANSFER;
}

ChangeFingerprints ComputeChangeFingerprints(const PolygonObject* host, const PolygonObject* source,
                                             const UVWTag* uvwTag, const BaseObject* frame)
{
  ChangeFingerprints f;
  // The host fingerprint covers its matrix, its data and its point and polygon tags. The UV
  // fingerprint covers the source's marker, the source's point tag and the UVW tag with its bytes.
  // The frame is hashed only when there is one. A null host or tag just adds nothing.
  f.host = Crc32UpdateNode(f.host, host, DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA);
  f.host = Crc32UpdateNode(f.host, host ? host->GetTag(Tpoint) : nullptr, DIRTYFLAGS_DATA);
  f.host = Crc32UpdateNode(f.host, host ? host->GetTag(Tpolygon) : nullptr, DIRTYFLAGS_DATA);

  f.uvw = Crc32UpdateMarker(f.uvw, source);
  f.uvw = Crc32UpdateNode(f.uvw, source ? source->GetTag(Tpoint) : nullptr, DIRTYFLAGS_DATA);
  f.uvw = Crc32UpdateNode(f.uvw, uvwTag, DIRTYFLAGS_DATA);
  if (uvwTag)
    f.uvw = FeedUVWData(f.uvw, uvwTag);

  if (frame)
    f.frame = Crc32UpdateNode(f.frame, frame, DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA);
  return f;
}

LONG CompareSelectionSlot(const BaseSelect* hostSelection, const BaseSelect* sourceSelection,
                          const SelectionStateSlot& slot)
{
  if (!hostSelection || !sourceSelection)
    return SYNC_NOTHING;
  // A replaced selection counts as changed even when its dirty count happens to match.
  Bool hostSide = hostSelection->GetDirty() != slot.hostDirty || hostSelection != slot.hostSelection;
  Bool sourceSide = sourceSelection->GetDirty() != slot.sourceDirty || sourceSelection != slot.sourceSelection;
  if (hostSide && sourceSide)
    return SYNC_BOTH_CHANGED;
  if (hostSide)
    return SYNC_HOST_TO_SOURCE;
  if (sourceSide)
    return SYNC_SOURCE_TO_HOST;
  return SYNC_NOTHING;
}

void CopySelectionStates(LONG direction, BaseSelect* hostSelection, BaseSelect* sourceSelection,
                         const PolygonObject* host, const PolygonObject* source)
{
  if (!hostSelection || !sourceSelection)
    return;
  if (direction != SYNC_HOST_TO_SOURCE && direction != SYNC_SOURCE_TO_HOST)
    return;
  Bool forward = direction == SYNC_HOST_TO_SOURCE;
  const PolygonObject* from = forward ? host : source;
  const PolygonObject* to = forward ? source : host;
  const BaseSelect* fromSelection = forward ? hostSelection : sourceSelection;
  BaseSelect* toSelection = forward ? sourceSelection : hostSelection;

  // The target is cleared first; if ToArray fails it stays empty.
  toSelection->DeselectAll();
  LONG fromPoints = from->GetPointCount(), toPoints = to->GetPointCount();
  UCHAR* flags = fromSelection->ToArray(fromPoints);
  if (!flags)
    return;
  // Corner k of polygon i on one side maps to corner k of polygon i on the other. Example: host
  // polygon (4,5,6,7) and source polygon (0,1,2,3) with host point 5 selected selects source point
  // 1. A target point is selected when any matching source point is.
  LONG n = LMin(host->GetPolygonCount(), source->GetPolygonCount());
  const CPolygon* fromPolygons = from->GetPolygonR();
  const CPolygon* toPolygons = to->GetPolygonR();
  for (LONG i = 0; i < n; ++i)
    for (LONG k = 0; k < 4; ++k)
    {
      LONG p = Corner(fromPolygons[i], k), q = Corner(toPolygons[i], k);
      if (p >= 0 && p < fromPoints && flags[p] && q >= 0 && q < toPoints)
        toSelection->Select(q);
    }
  GeFree(flags);
}

// Writes each polygon's corners after m as flat UVs. Returns TRUE without writing when the host
// has no polygons, and FALSE when a data block is missing.
Bool WriteUVsFromObject(UVWTag* uvwTag, const PolygonObject* host, const Matrix& m)
{
  LONG n = host->GetPolygonCount();
  if (n <= 0)
    return TRUE;
  const CPolygon* polygons = host->GetPolygonR();
  const Vector* points = host->GetPointR();
  void* uvw = uvwTag->GetDataAddressW();
  if (!polygons || !points || !uvw)
    return FALSE;
  // Only the records the tag has; the counts agree whenever the tag's object matches the host.
  n = LMin(n, uvwTag->GetDataCount());
  // z is dropped, so every written w is 0.
  auto flat = [&](LONG index) {
    Vector p = m * points[index];
    return Vector(p.x, p.y, 0.0);
  };
  for (LONG i = 0; i < n; ++i)
  {
    const CPolygon& p = polygons[i];
    UVWTag::Set(uvw, i, UVWStruct(flat(p.a), flat(p.b), flat(p.c), flat(p.d)));
  }
  return TRUE;
}

// Gives the host the tag's UV split mesh, with points placed by m. The host is resized only when
// its counts differ, and a failed resize returns FALSE before anything is written.
Bool RebuildObjectFromUVs(PolygonObject* host, const UVWTag* uvwTag, const Matrix& m)
{
  TagSplitMesh mesh;
  if (!BuildTagSplitMesh(uvwTag, &mesh))
    return FALSE;
  if (host->GetPolygonCount() != mesh.polygonCount || host->GetPointCount() != mesh.pointCount)
    if (!host->ResizeObject(mesh.pointCount, mesh.polygonCount, 0))
      return FALSE;
  CPolygon* polygons = host->GetPolygonW();
  Vector* points = host->GetPointW();
  for (LONG i = 0; i < mesh.polygonCount; ++i)
    polygons[i] = mesh.polygons[i];
  for (LONG i = 0; i < mesh.pointCount; ++i)
    points[i] = m * mesh.points[i];
  return TRUE;
}

// Any earlier contents are freed first, so a FALSE return leaves the mesh empty. The tag must
// belong to a polygon object; its neighbour table is passed to BuildUVSplitMesh.
Bool BuildTagSplitMesh(const UVWTag* uvwTag, TagSplitMesh* mesh)
{
  mesh->Free();
  BaseObject* owner = uvwTag ? uvwTag->GetObject() : nullptr;
  if (!owner || !owner->IsInstanceOf(Opolygon))
    return FALSE;
  const PolygonObject* object = static_cast<const PolygonObject*>(owner);
  const CPolygon* polygons = object->GetPolygonR();
  LONG polygonCount = object->GetPolygonCount();
  LONG pointCount = object->GetPointCount();
  Neighbor neighbor;
  if (!neighbor.Init(pointCount, polygons, polygonCount, nullptr))
    return FALSE;
  LONG vertexCount = 0;
  if (!BuildUVSplitMesh(polygons, uvwTag, polygonCount, pointCount, &neighbor, &mesh->polygons, &mesh->points,
                        &vertexCount))
    return FALSE;
  // A mesh without points splits into nothing.
  mesh->polygonCount = mesh->polygons ? polygonCount : 0;
  // Counts the split mesh's vertices, which can exceed the object's point count.
  mesh->pointCount = vertexCount;
  return TRUE;
}
