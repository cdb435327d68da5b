// The copy buffer's creation, fill, clear and release.
#include "copybuffer.h"

namespace
{
// Created on first request and owned for the whole process until ReleaseCopyBuffer.
CopyBuffer* copyBuffer = nullptr;

void FreePiece(PolygonObject* piece)
{
  // BaseObject::Free takes a BaseObject pointer variable, so the piece is passed through one.
  BaseObject* op = piece;
  BaseObject::Free(op);
}
} // namespace

CopyBuffer* GetCopyBuffer()
{
  if (!copyBuffer)
    copyBuffer = gNew CopyBuffer;
  return copyBuffer;
}

CopyBuffer* PeekCopyBuffer()
{
  return copyBuffer;
}

void ClearCopyBuffer(CopyBuffer* buffer)
{
  if (!buffer)
    return;
  for (LONG i = 0; i < buffer->pieces.count; ++i)
    FreePiece(buffer->pieces[i]);
  // The pointers are removed only after their objects are freed, so the array never holds freed
  // pieces.
  buffer->pieces.Clear();
}

void FillCopyBuffer(CopyBuffer* buffer, const AtomArray& results)
{
  ClearCopyBuffer(buffer);
  for (LONG i = 0; i < results.GetCount(); ++i)
  {
    Atom* atom = results.GetIndex(i);
    if (!atom || !atom->IsInstanceOf(Obase))
      continue;
    BaseObject* op = static_cast<BaseObject*>(atom);
    // Removal detaches the object before it is stored or freed, so no document still lists it.
    op->Remove();
    if (!op->IsInstanceOf(Opolygon))
    {
      BaseObject::Free(op);
      continue;
    }
    PolygonObject* piece = static_cast<PolygonObject*>(op);
    if (buffer->pieces.Append(piece) < 0)
      FreePiece(piece);
  }
}

void ReleaseCopyBuffer()
{
  if (!copyBuffer)
    return;
  ClearCopyBuffer(copyBuffer);
  copyBuffer->pieces.Free();
  gDelete(copyBuffer);
}
