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
// A document's undo groups (host_undo.h).
class UndoStack;
} // namespace undo
} // namespace host
