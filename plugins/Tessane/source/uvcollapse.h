// The UV step of a point collapse: the corners of the start point take the UV of the target point on their own
// side of every UV seam.
#pragma once
#include "api.h"
#include "dynamicArray.h"

// One UVW record to rewrite: the polygon, its record now and as it becomes.
struct UVRecordEdit
{
  LONG polygon;
  UVWStruct before;
  UVWStruct after;
};

// Works out the records of tag to rewrite when start is welded onto target in op, through the points' split
// vertices (the corners of a point grouped by agreeing UVs, as in the UV-split mesh): corner j of a polygon that
// uses start takes the UV of the split vertex that the start's split vertex maps to; the map is built from the
// polygons that hold both points. Reads only the polygons around the two points (and each polygon's corners once).
// A tag with fewer records than polygons gives no edits. FALSE (edits empty) when memory runs out.
Bool PrepareUVCollapse(const PolygonObject* op, const UVWTag* tag, LONG start, LONG target,
                       DynamicArray<UVRecordEdit>& edits);

// Writes the edits' new records (or, with restore, the old ones back) into tag.
void WriteUVEdits(UVWTag* tag, const DynamicArray<UVRecordEdit>& edits, Bool restore);
