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

// Works out the records of tag to rewrite when start is welded onto target in op, through the UV-split mesh
// (neighbor initialised over op's points and polygons): corner j of a polygon that uses start takes the UV of the
// split vertex that the start's split vertex maps to; the map is built from the polygons that hold both points.
// A tag with fewer records than polygons gives no edits. FALSE (edits empty) when memory runs out.
Bool PrepareUVCollapse(const PolygonObject* op, const Neighbor& neighbor, const UVWTag* tag, LONG start, LONG target,
                       DynamicArray<UVRecordEdit>& edits);

// Writes the edits' new records (or, with restore, the old ones back) into tag.
void WriteUVEdits(UVWTag* tag, const DynamicArray<UVRecordEdit>& edits, Bool restore);
