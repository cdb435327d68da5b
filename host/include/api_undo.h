// Undo: groups of steps, each a snapshot of what a change will touch, taken before the change.
#pragma once
#include "ge_types.h"

class BaseDocument;
class BaseList2D;

// Undo kinds of AddUndo.
enum
{
  UNDOTYPE_CHANGE = 40,            // points, polygons, tags, selections, container and matrix, and the direct
                                   // children's matrices
  UNDOTYPE_CHANGE_NOCHILDREN = 41, // the same, for a change of data
  UNDOTYPE_CHANGE_SMALL = 42,      // container and matrix
  UNDOTYPE_NEW = 44,               // a new object: undone by removing it
};

namespace host
{
namespace undo
{
class UndoStack;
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
