// Modelling commands: geometry operations of the host, asked for by number through one entry.
#pragma once
#include "api_baseobject.h"

class BaseDocument;

// Commands.
enum
{
  // Smooth tangents for the chosen points of a spline: each point's tangent is the Catmull-Rom tangent through its
  // neighbours in its segment (wrapping in closed segments, one-sided at open ends) as Bezier handles,
  // right = tangent / 3 and left = -tangent / 3, so a Bezier spline follows the cubic spline through its points.
  MCOMMAND_SPLINE_SOFTTANGENTS = 101,
  // Split: for each polygon object of the array, a new detached polygon object (in the result array, in input
  // order) holding its selected polygons, or all of it when none is selected, with the points they use
  // renumbered in their order and every tag, selection and n-gon restricted to them.
  MCOMMAND_SPLIT = 220,
};

// The elements a command works on.
enum
{
  MODELINGCOMMANDMODE_ALL = 0,            // the whole object (or what the command itself picks)
  MODELINGCOMMANDMODE_POINTSELECTION = 1, // the object's selected points
};

// What a command is given: the document (may be null), the object, its settings (may be null), the mode and
// flags, the objects to work on (used in place of op when given) and the array of new objects it made. A
// command that makes objects allocates the result array when it is null; the caller frees it with
// AtomArray::Free and owns the objects in it.
struct ModelingCommandData
{
  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
  BaseContainer* bc = nullptr;
  LONG mode = MODELINGCOMMANDMODE_POINTSELECTION;
  LONG flags = 0;
  AtomArray* arr = nullptr;
  AtomArray* result = nullptr;
};

// Runs command on data.op (or data.arr). FALSE for an unknown command or mode, or an object the command does not
// apply to (soft tangents: a spline with one tangent per point; split: anything but polygon objects, or memory
// running out); the objects are then unchanged and the split makes nothing (data.result stays as it was).
Bool SendModelingCommand(LONG command, ModelingCommandData& data);
