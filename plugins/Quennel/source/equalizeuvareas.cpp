// The equalize-UV-areas command: measures every UVW tag reached from the selection once (through a UV copy
// tag's flat host where the object carries one), then scales all islands to the common ratio in one undo group.
#include "equalizeuvareas.h"

#include "debugdump.h"
#include "mycontainersmem.h"
#include "uvareaequalizer.h"
#include "uvcopysync.h"
#include "uvcopytag.h"

namespace
{
const LONG kCommandNameString = 100013;
const LONG kCommandHelpString = 100014;
const LONG kProcessedBuckets = 128;

// One UVW tag of the run and how it was reached.
struct ProcessedEntry
{
  PolygonObject* host = nullptr; // the UV copy tag's flat object, or null
  BaseTag* copyTag = nullptr;    // the UV copy tag, or null
  UVWTag* uvwTag = nullptr;
  PolygonObject* keyObject = nullptr; // the object that carries the UVW tag
};

typedef HashContainer<const UVWTag*, ProcessedEntry> ProcessedSet;

Bool Contains(const ProcessedSet& processed, const UVWTag* uvwTag)
{
  HashPosition<const UVWTag*, ProcessedEntry> position;
  return processed.Find(uvwTag, position);
}

enum class Measured
{
  Skipped,
  Added,
  Failed,
};

// Through the tag: islands and UV areas from the flat host, surface areas from the source.
Measured MeasureThroughCopyTag(BaseTag* copyTag, ProcessedSet& processed, UVAreaEqualizer& equalizer)
{
  UVCopyTagLinks links;
  Matrix uvToHost;
  if (ResolveUVCopyTag(copyTag, &links, &uvToHost) != UVCOPYTAG_OK || Contains(processed, links.uvwTag))
    return Measured::Skipped;
  // The tag keeps the counts equal; an object caught between edits is left alone.
  if (links.host->GetPolygonCount() != links.source->GetPolygonCount())
    return Measured::Skipped;
  if (!processed.Insert(links.uvwTag, ProcessedEntry{links.host, copyTag, links.uvwTag, links.source}))
    return Measured::Failed;
  Bool added = equalizer.AddObject(links.source, links.uvwTag, links.host->GetPolygonR(), links.host->GetPointR(),
                                   links.host->GetPolygonCount(), links.host->GetPointCount(), !uvToHost);
  return added ? Measured::Added : Measured::Failed;
}

// Directly: islands and UV areas from the tag's UV split mesh, surface areas from the object.
Measured MeasureOwnTag(PolygonObject* op, ProcessedSet& processed, UVAreaEqualizer& equalizer)
{
  UVWTag* uvwTag = FindUVWTag(op);
  if (!uvwTag || Contains(processed, uvwTag))
    return Measured::Skipped;
  TagSplitMesh mesh;
  if (!BuildTagSplitMesh(uvwTag, &mesh))
    return Measured::Failed;
  if (!processed.Insert(uvwTag, ProcessedEntry{nullptr, nullptr, uvwTag, op}))
    return Measured::Failed;
  Bool added =
    equalizer.AddObject(op, uvwTag, mesh.polygons, mesh.points, mesh.polygonCount, mesh.pointCount, Matrix());
  return added ? Measured::Added : Measured::Failed;
}

Bool MeasureSelection(const AtomArray& selection, ProcessedSet& processed, UVAreaEqualizer& equalizer)
{
  for (LONG i = 0; i < selection.GetCount(); ++i)
  {
    Atom* atom = selection.GetIndex(i);
    if (!atom || !atom->IsInstanceOf(Opolygon))
      continue;
    PolygonObject* op = static_cast<PolygonObject*>(atom);
    BaseTag* copyTag = op->GetTag(ID_UVCOPYTAG);
    Measured result =
      copyTag ? MeasureThroughCopyTag(copyTag, processed, equalizer) : MeasureOwnTag(op, processed, equalizer);
    if (result == Measured::Failed)
      return FALSE;
  }
  return TRUE;
}

// An equalize whose scaled UVs would not be finite changes nothing: such UVs cannot be drawn, mapped or written.
Bool ScalesFinitely(const ProcessedSet& processed, const UVAreaEqualizer& equalizer)
{
  for (HashIterator<const UVWTag*, ProcessedEntry> it = processed.Begin(); !it.AtEnd(); it.Next())
    if (!equalizer.ScalesFinitely(it.node->value.keyObject, it.node->value.uvwTag))
      return FALSE;
  return TRUE;
}

// Every measured tag scaled in one undo group; stops at the first failure.
Bool ApplyScales(BaseDocument* doc, const ProcessedSet& processed, UVAreaEqualizer& equalizer)
{
  if (!doc->StartUndo())
    return FALSE;
  Bool ok = TRUE;
  for (HashIterator<const UVWTag*, ProcessedEntry> it = processed.Begin(); !it.AtEnd(); it.Next())
  {
    const ProcessedEntry& entry = it.node->value;
    if (!doc->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, entry.uvwTag) || !equalizer.ApplyToTag(entry.keyObject, entry.uvwTag))
    {
      ok = FALSE;
      break;
    }
    entry.keyObject->Message(MSG_UPDATE);
  }
  return doc->EndUndo() && ok;
}

Bool EqualizeSelection(BaseDocument* doc, const AtomArray& selection)
{
  ProcessedSet processed(kProcessedBuckets);
  UVAreaEqualizer equalizer;
  if (processed.BucketCount() <= 0 || equalizer.islandMap.BucketCount() <= 0)
    return FALSE;
  if (!MeasureSelection(selection, processed, equalizer))
    return FALSE;
  equalizer.ComputeScales();
  if (!ScalesFinitely(processed, equalizer) || !ApplyScales(doc, processed, equalizer))
    return FALSE;
  EventAdd();
  return TRUE;
}
} // namespace

UVWTag* FindUVWTag(const BaseObject* op)
{
  BaseTag* tag = FindActiveTag(op, Tuvw);
  if (!tag)
    tag = op->GetTag(Tuvw);
  return static_cast<UVWTag*>(tag);
}

Bool UVEqualizeArea::Execute(BaseDocument* doc)
{
  if (!doc)
    return FALSE;
  AtomArray* selection = AtomArray::Alloc();
  if (!selection)
    return FALSE;
  doc->GetActiveObjectsFilter(*selection, FALSE, NOTOK, Opolygon);
  Bool ok = EqualizeSelection(doc, *selection);
  AtomArray::Free(selection);
  return ok;
}

Bool RegisterUVEqualizeArea()
{
  return RegisterCommandPlugin(ID_UVEQUALIZEAREA, GeLoadString(kCommandNameString), 0, String("equalizearea.png"),
                               GeLoadString(kCommandHelpString), gNew UVEqualizeArea);
}
