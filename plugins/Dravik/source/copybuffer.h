// The process-wide copy buffer: the pieces of the last copy, detached from every document and owned here.
#pragma once
#include "api.h"
#include "dynamicArray.h"

typedef DynamicArray<PolygonObject*> PieceArray;

class CopyBuffer : public HostAllocated
{
public:
  PieceArray pieces;
};

// The buffer, created from host memory on first use; null when it cannot be created.
CopyBuffer* GetCopyBuffer();
// The buffer when it exists, without creating it.
CopyBuffer* PeekCopyBuffer();
// Frees every piece and empties the buffer.
void ClearCopyBuffer(CopyBuffer* buffer);
// Replaces the pieces by the objects of results, in order, each taken out of any list it is in; an object that
// is not a polygon object or cannot be stored is freed. The buffer owns them from here on.
void FillCopyBuffer(CopyBuffer* buffer, const AtomArray& results);
// Frees every piece and the buffer itself (the host ends its activity).
void ReleaseCopyBuffer();
