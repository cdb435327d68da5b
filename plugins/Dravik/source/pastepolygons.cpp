// Pasting pieces into a target: offsets, tags, the resize, transformed points, shifted polygons and n-gons,
// selections and tag data.
#include "pastepolygons.h"

#include <cstring>
#include "debugdump.h"
#include "mycontainersarray.h"
#include "polygoncommands.h"

const LONG CopiedTagTypes[kCopiedTagTypeCount] = {Tvertexmap,      Tuvw,           Tpolygonselection,
                                                  Tpointselection, Tedgeselection, Tsds};

namespace
{
// The target's counts after the paste; the n-gons only count pieces that have an n-gon base.
struct PasteTotals
{
  LLONG ngons;
  LLONG points;
  LLONG polygons;
};

// Every piece's offsets from the running totals. FALSE when the totals leave the range the host's counts and
// edge numbers (4 * polygon + side) can hold, or memory runs out.
Bool PlanOffsets(const PieceArray& buffer, const PolygonObject* target, ContainerArray<PieceOffsets>& offsets,
                 PasteTotals& totals)
{
  if (!offsets.Resize(buffer.count))
    return FALSE;
  totals = PasteTotals{target->GetNgonCount(), target->GetPointCount(), target->GetPolygonCount()};
  for (LONG i = 0; i < buffer.count; ++i)
  {
    const PolygonObject* piece = buffer[i];
    offsets[i] = PieceOffsets{(LONG)totals.ngons, (LONG)totals.points, (LONG)totals.polygons};
    if (piece->GetNgonBase())
      totals.ngons += piece->GetNgonCount();
    totals.points += piece->GetPointCount();
    totals.polygons += piece->GetPolygonCount();
    if (totals.ngons > MAXLONGl || totals.points > MAXLONGl || totals.polygons > MAXLONGl / 4)
      return FALSE;
  }
  // N-gon outline entries hold edge numbers in their low bits only.
  return totals.ngons == 0 || 4 * totals.polygons - 1 <= (LLONG)PGONEDGE_EDGEMASK;
}

Bool RecordUndo(BaseDocument* doc, PolygonObject* target)
{
  if (!doc)
    return TRUE;
  doc->StartUndo();
  Bool recorded = doc->AddUndo(UNDOTYPE_CHANGE, target);
  doc->EndUndo();
  return recorded;
}

Bool IsUnnamedOfType(const BaseTag* tag, LONG type)
{
  return tag->IsInstanceOf(type) && !tag->GetName().Content();
}

// How many unnamed tags of type come before tag on its object.
LONG UnnamedOrdinal(const BaseTag* tag, LONG type)
{
  LONG ordinal = 0;
  for (const BaseTag* before = tag->GetPred(); before; before = before->GetPred())
    ordinal += IsUnnamedOfType(before, type) ? 1 : 0;
  return ordinal;
}

// The n-th (from 0) unnamed tag of type on object, or null.
BaseTag* NthUnnamedTag(const BaseObject* object, LONG type, LONG n)
{
  for (BaseTag* tag = object->GetFirstTag(); tag && n >= 0; tag = tag->GetNext())
    if (IsUnnamedOfType(tag, type) && n-- == 0)
      return tag;
  return nullptr;
}

// The target's tag that takes a piece tag's data: the one of its type and name, or for the n-th unnamed piece tag
// of a type the n-th unnamed one of that type. (A search by name never matches an empty name: unnamed tags, such
// as the UVs of an imported mesh, would lose their data and leave one more empty tag on every paste; pairing them
// in order keeps two unnamed tags of one kind from being written into one.)
BaseTag* MatchingTag(const BaseTag* pieceTag, const BaseObject* target, LONG type)
{
  if (pieceTag->GetName().Content())
    return FindTagByName(pieceTag->GetName(), target, type);
  return NthUnnamedTag(target, type, UnnamedOrdinal(pieceTag, type));
}

// A tag of each copied kind and name that the target lacks; FALSE when one cannot be made. A missing unnamed tag
// goes after the target's last unnamed one of its kind, so that the order pairs the next piece tag with it.
Bool MakeMissingTags(const PieceArray& buffer, PolygonObject* target)
{
  for (LONG i = 0; i < buffer.count; ++i)
    for (BaseTag* tag = buffer[i]->GetFirstTag(); tag; tag = tag->GetNext())
    {
      LONG type = CopiedTagType(tag);
      if (!type || MatchingTag(tag, target, type))
        continue;
      BaseTag* after = tag->GetName().Content() ? nullptr : NthUnnamedTag(target, type, UnnamedOrdinal(tag, type) - 1);
      BaseTag* made = target->MakeTag(type, after);
      if (!made)
        return FALSE;
      made->SetName(tag->GetName());
    }
  return TRUE;
}

// The piece's points carried from where it was copied into the target's space; a target whose matrix lost axes
// takes each point as near its place as it can.
void PastePoints(const PolygonObject* piece, PolygonObject* target, const WorldToLocal& toTarget, LONG pointOffset)
{
  Matrix m = toTarget.Inverse() * piece->GetMl();
  const Vector* from = piece->GetPointR();
  Vector* to = target->GetPointW() + pointOffset;
  // Counts are read once: each read looks the object's geometry up.
  const LONG count = piece->GetPointCount();
  for (LONG k = 0; k < count; ++k)
    to[k] = m * from[k];
}

void PastePolygons(const PolygonObject* piece, PolygonObject* target, LONG polygonOffset, LONG pointOffset)
{
  const CPolygon* from = piece->GetPolygonR();
  CPolygon* to = target->GetPolygonW() + polygonOffset;
  const LONG count = piece->GetPolygonCount();
  for (LONG k = 0; k < count; ++k)
    to[k] =
      CPolygon(from[k].a + pointOffset, from[k].b + pointOffset, from[k].c + pointOffset, from[k].d + pointOffset);
}

// Each n-gon's outline entries name polygons 4 * polygon + side; the polygon part moves by the offset, flags stay.
Bool PasteNgons(const PolygonObject* piece, PolygonObject* target, const PieceOffsets& at)
{
  const NgonBase* from = piece->GetNgonBase();
  NgonBase* to = target->GetNgonBase();
  if (!from || !to)
    return TRUE;
  for (LONG k = 0; k < from->GetCount(); ++k)
  {
    Pgon& ngon = to->GetNgons()[at.ngonOffset + k];
    if (!ngon.CopyFrom(from->GetNgons()[k]))
      return FALSE;
    for (LONG e = 0; e < ngon.GetCount(); ++e)
    {
      ULONG entry = ngon.GetEdge(e);
      ULONG edge = (entry & PGONEDGE_EDGEMASK) + 4 * (ULONG)at.polygonOffset;
      ngon.SetEdge(e, (entry & PGONEDGE_FLAGMASK) | (edge & PGONEDGE_EDGEMASK));
    }
  }
  return TRUE;
}

Bool PasteGeometry(const PieceArray& buffer, const ContainerArray<PieceOffsets>& offsets, PolygonObject* target,
                   const WorldToLocal& toTarget)
{
  for (LONG i = 0; i < buffer.count; ++i)
  {
    PastePoints(buffer[i], target, toTarget, offsets[i].pointOffset);
    PastePolygons(buffer[i], target, offsets[i].polygonOffset, offsets[i].pointOffset);
    if (!PasteNgons(buffer[i], target, offsets[i]))
      return FALSE;
  }
  if (target->GetNgonBase())
    target->RefreshNgons();
  target->Message(MSG_UPDATE);
  return TRUE;
}

void PasteSelections(const PieceArray& buffer, const ContainerArray<PieceOffsets>& offsets, PolygonObject* target,
                     Bool select)
{
  for (LONG i = 0; i < buffer.count; ++i)
  {
    const PolygonObject* piece = buffer[i];
    const PieceOffsets& at = offsets[i];
    ShiftSelection(piece->GetPointS(), target->GetPointS(), at.pointOffset);
    ShiftEdgeSelection(piece->GetEdgeS(), target->GetEdgeS(), at.polygonOffset);
    if (select)
    {
      if (piece->GetPolygonCount() > 0)
        target->GetPolygonS()->SelectAll(at.polygonOffset, at.polygonOffset + piece->GetPolygonCount() - 1);
    }
    else
      ShiftSelection(piece->GetPolygonS(), target->GetPolygonS(), at.polygonOffset);
    for (BaseTag* tag = piece->GetFirstTag(); tag; tag = tag->GetNext())
      CopyTagData(tag, piece, target, at.polygonOffset, at.pointOffset);
  }
}

// Selects first + offset .. last + offset, clipped to the index range.
void SelectShifted(BaseSelect* target, LONG first, LONG last, LLONG offset)
{
  LLONG a = (LLONG)first + offset, b = (LLONG)last + offset;
  if (b < 0 || a > MAXLONGl)
    return;
  target->SelectAll((LONG)(a < 0 ? 0 : a), (LONG)(b > MAXLONGl ? MAXLONGl : b));
}

// The target's weight array made at least needed long: old values kept, new ones 0. FALSE when memory runs out.
template <class T>
Bool GrowWeights(T*& values, LONG& count, LONG needed)
{
  if (values && count >= needed)
    return TRUE;
  T* grown = (T*)GeAlloc((VLONG)(needed > 0 ? needed : 1) * (VLONG)sizeof(T));
  if (!grown)
    return FALSE;
  LONG keep = values ? (count < needed ? count : needed) : 0;
  if (keep > 0)
    std::memcpy((void*)grown, (const void*)values, (size_t)keep * sizeof(T));
  if (needed > keep)
    std::memset((void*)(grown + keep), 0, (size_t)(needed - keep) * sizeof(T));
  GeFree(values);
  values = grown;
  count = needed > count ? needed : count;
  return TRUE;
}

void CopyVertexMap(const VariableTag* from, const PolygonObject* piece, VariableTag* to, const PolygonObject* target,
                   LONG pointOffset)
{
  if (from->GetDataCount() != piece->GetPointCount() || to->GetDataCount() != target->GetPointCount())
    return;
  const SReal* values = static_cast<const SReal*>(from->GetDataAddressR());
  SReal* into = static_cast<SReal*>(to->GetDataAddressW());
  for (LONG i = 0; i < from->GetDataCount(); ++i)
    into[pointOffset + i] = values[i];
}

// Records the piece tag lacks are pasted as zero, records past the target tag's end are left out (as the tag's
// checked reads and writes would), through the data addresses so that no record looks the counts up again.
void CopyUVW(const UVWTag* from, const PolygonObject* piece, UVWTag* to, LONG polygonOffset)
{
  const UVWStruct* source = static_cast<const UVWStruct*>(from->GetDataAddressR());
  UVWStruct* into = static_cast<UVWStruct*>(to->GetDataAddressW());
  const LONG sourceCount = from->GetDataCount(), targetCount = to->GetDataCount();
  const LONG count = piece->GetPolygonCount();
  for (LONG i = 0; i < count; ++i)
  {
    LLONG at = (LLONG)polygonOffset + i;
    if (at >= 0 && at < targetCount)
      into[at] = i < sourceCount ? source[i] : UVWStruct();
  }
}

// Weights only from a piece tag whose counts match the piece; the target's arrays are grown to its current
// counts first (a tag made before the resize, or left behind by an earlier edit, is shorter).
void CopySubdivisionWeights(const SubdivisionWeightTag* from, const PolygonObject* piece, SubdivisionWeightTag* to,
                            const PolygonObject* target, LONG polygonOffset, LONG pointOffset)
{
  const SubdivisionWeightData* source = from->GetWeightData();
  if (!source->pointWeights || !source->polygonWeights || source->pointCount != piece->GetPointCount() ||
      source->polygonCount != piece->GetPolygonCount())
    return;
  SubdivisionWeightData* data = to->GetWeightData();
  if (data->pointCount == 0)
    data->pointCount = target->GetPointCount();
  if (data->polygonCount == 0)
    data->polygonCount = target->GetPolygonCount();
  if (!GrowWeights(data->polygonWeights, data->polygonCount, target->GetPolygonCount()) ||
      !GrowWeights(data->pointWeights, data->pointCount, target->GetPointCount()))
    return;
  for (LONG i = 0; i < source->polygonCount; ++i)
    data->polygonWeights[polygonOffset + i] = source->polygonWeights[i];
  for (LONG i = 0; i < source->pointCount; ++i)
    data->pointWeights[pointOffset + i] = source->pointWeights[i];
  data->changed = TRUE;
}

const BaseSelect* SelectionOf(const BaseTag* tag)
{
  return static_cast<const SelectionTag*>(tag)->GetBaseSelect();
}
} // namespace

LONG CopiedTagType(const BaseTag* tag)
{
  for (LONG type : CopiedTagTypes)
    if (tag->IsInstanceOf(type))
      return type;
  return 0;
}

void ShiftSelection(const BaseSelect* source, BaseSelect* target, LONG offset)
{
  if (!source || !target)
    return;
  LONG a = 0, b = 0;
  for (LONG seg = 0; source->GetRange(seg, MAXLONGl, &a, &b); ++seg)
    SelectShifted(target, a, b, offset);
}

void ShiftEdgeSelection(const BaseSelect* source, BaseSelect* target, LONG polygonOffset)
{
  if (!source || !target)
    return;
  LONG a = 0, b = 0;
  for (LONG seg = 0; source->GetRange(seg, MAXLONGl, &a, &b); ++seg)
    SelectShifted(target, a, b, 4 * (LLONG)polygonOffset);
}

void CopyTagData(const BaseTag* pieceTag, const PolygonObject* piece, PolygonObject* target, LONG polygonOffset,
                 LONG pointOffset)
{
  LONG type = CopiedTagType(pieceTag);
  BaseTag* targetTag = type ? MatchingTag(pieceTag, target, type) : nullptr;
  if (!targetTag)
    return;
  switch (type)
  {
    case Tvertexmap:
      CopyVertexMap(static_cast<const VariableTag*>(pieceTag), piece, static_cast<VariableTag*>(targetTag), target,
                    pointOffset);
      break;
    case Tuvw:
      CopyUVW(static_cast<const UVWTag*>(pieceTag), piece, static_cast<UVWTag*>(targetTag), polygonOffset);
      break;
    case Tpolygonselection:
      ShiftSelection(SelectionOf(pieceTag), static_cast<SelectionTag*>(targetTag)->GetBaseSelect(), polygonOffset);
      break;
    case Tpointselection:
      ShiftSelection(SelectionOf(pieceTag), static_cast<SelectionTag*>(targetTag)->GetBaseSelect(), pointOffset);
      break;
    case Tedgeselection:
      ShiftEdgeSelection(SelectionOf(pieceTag), static_cast<SelectionTag*>(targetTag)->GetBaseSelect(), polygonOffset);
      break;
    case Tsds:
      CopySubdivisionWeights(static_cast<const SubdivisionWeightTag*>(pieceTag), piece,
                             static_cast<SubdivisionWeightTag*>(targetTag), target, polygonOffset, pointOffset);
      break;
  }
}

Bool PasteInto(const PieceArray& buffer, BaseObject* target, BaseDocument* doc, Bool select)
{
  // Only polygon objects take pasted polygons; anything else is left as it is.
  if (!target || !target->IsInstanceOf(Opolygon))
    return TRUE;
  PolygonObject* poly = static_cast<PolygonObject*>(target);
  ContainerArray<PieceOffsets> offsets;
  PasteTotals totals;
  if (!PlanOffsets(buffer, poly, offsets, totals))
    return FALSE;
  if (totals.ngons == poly->GetNgonCount() && totals.points == poly->GetPointCount() &&
      totals.polygons == poly->GetPolygonCount())
    return TRUE;
  // A target whose matrix keeps no axis would take every pasted point onto its origin: it stays as it is.
  WorldToLocal toTarget(poly->GetMg());
  if (!toTarget.CanHold())
  {
    GePrint(poly->GetName() + GeLoadString(IDS_PASTE_TARGET_FLAT));
    return TRUE;
  }
  if (!RecordUndo(doc, poly) || !MakeMissingTags(buffer, poly))
    return FALSE;
  if (!poly->ResizeObject((LONG)totals.points, (LONG)totals.polygons, (LONG)totals.ngons))
    return FALSE;
  if (totals.ngons > 0 && (!poly->BuildNgonBase() || !poly->GetNgonBase()))
    return FALSE;
  if (!PasteGeometry(buffer, offsets, poly, toTarget))
    return FALSE;
  PasteSelections(buffer, offsets, poly, select);
  poly->Message(MSG_UPDATE);
  return TRUE;
}
