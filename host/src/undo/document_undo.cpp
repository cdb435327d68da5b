// A document's undo calls: its own undo stack, made on first use, and the groups and steps recorded on it.
#include "api_basedocument.h"
#include "host_undo.h"

host::undo::UndoStack* BaseDocument::GetUndoStack()
{
  if (!undo_)
    undo_.reset(host::undo::NewStack());
  return undo_.get();
}

Bool BaseDocument::StartUndo()
{
  return host::undo::StartUndo(*GetUndoStack());
}

Bool BaseDocument::AddUndo(LONG type, BaseList2D* data)
{
  return host::undo::AddUndo(*GetUndoStack(), type, data);
}

Bool BaseDocument::EndUndo()
{
  return host::undo::EndUndo(*GetUndoStack());
}

Bool BaseDocument::DoUndo(Bool multiple)
{
  (void)multiple;
  return host::undo::DoUndo(*GetUndoStack(), this);
}
