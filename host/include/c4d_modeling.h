// Modelling commands: geometry operations of the host, asked for by number through one entry.
#pragma once
#include "c4d_baseobject.h"

class BaseDocument;

// Commands.
enum
{
  // Smooth tangents for the chosen points of a spline: each point's tangent is the Catmull-Rom tangent through its
  // neighbours in its segment (wrapping in closed segments, one-sided at open ends) as Bezier handles,
  // right = tangent / 3 and left = -tangent / 3, so a Bezier spline follows the cubic spline through its points.
  MCOMMAND_SPLINE_SOFTTANGENTS = 101,
};

// The elements a command works on.
enum
{
  MODELINGCOMMANDMODE_POINTSELECTION = 1, // the object's selected points
};

// What a command is given: the document (may be null), the object, its settings (may be null), the mode and flags.
struct ModelingCommandData
{
  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
  BaseContainer* bc = nullptr;
  LONG mode = MODELINGCOMMANDMODE_POINTSELECTION;
  LONG flags = 0;
};

// Runs command on data.op. FALSE for an unknown command or mode, or an object the command does not apply to
// (soft tangents: a spline with one tangent per point); the object is then unchanged.
Bool SendModelingCommand(LONG command, ModelingCommandData& data);
