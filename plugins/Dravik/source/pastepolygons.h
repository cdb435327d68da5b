// Pasting the copy buffer's pieces into a polygon object: points in world space, polygons, n-gons,
// selections and the data of six kinds of tag, in one undo step per target.
#pragma once
#include "api.h"
#include "copybuffer.h"

// Where one piece lands in the target: the target's counts before the paste plus those of earlier pieces.
struct PieceOffsets
{
  LONG ngonOffset;
  LONG pointOffset;
  LONG polygonOffset;
};

// The tag types that travel with a paste, in the order a tag is tested against them.
const LONG kCopiedTagTypeCount = 6;
extern const LONG CopiedTagTypes[kCopiedTagTypeCount];

// The copied type a tag is an instance of (the first in CopiedTagTypes order), or 0.
LONG CopiedTagType(const BaseTag* tag);

// Appends every piece to target; select adds the pasted polygons to its polygon selection, else the pieces'
// own polygon selections are carried. TRUE when nothing had to change (no target, not a polygon object, empty
// pieces); FALSE when the target could not be grown, after its undo step was recorded.
Bool PasteInto(const PieceArray& buffer, BaseObject* target, BaseDocument* doc, Bool select);
// Selects index + offset in target for every index selected in source (nothing when either is missing).
void ShiftSelection(const BaseSelect* source, BaseSelect* target, LONG offset);
// The same for edges (4 * polygon + side): the polygon part moves by polygonOffset, the side stays.
void ShiftEdgeSelection(const BaseSelect* source, BaseSelect* target, LONG polygonOffset);
// Copies the data of a piece tag into the target's tag of the same type and name (for the n-th unnamed piece tag
// of a type, the target's n-th unnamed tag of the type), at the piece's offsets.
void CopyTagData(const BaseTag* pieceTag, const PolygonObject* piece, PolygonObject* target, LONG polygonOffset,
                 LONG pointOffset);
