// The host side of undo: a document's stack of undo groups.
#pragma once
#include "api_undo.h"

class BaseDocument;
class BaseList2D;

namespace host
{
namespace undo
{
UndoStack* NewStack();
void FreeStack(UndoStack* stack);

Bool StartUndo(UndoStack& stack);
// FALSE for an unknown kind, a null node, or when the snapshot cannot be made.
Bool AddUndo(UndoStack& stack, LONG kind, BaseList2D* node);
Bool EndUndo(UndoStack& stack);
// Restores the last group (closing an open one first); FALSE when there is nothing to undo.
Bool DoUndo(UndoStack& stack, BaseDocument* doc);
// Closed groups on the stack, and steps in the last of them.
LONG GroupCount(const UndoStack& stack);
LONG LastGroupSize(const UndoStack& stack);
// The kind of step index (in the order added) of the last group; 0 when there is no such step.
LONG LastGroupStepKind(const UndoStack& stack, LONG index);
} // namespace undo
} // namespace host
