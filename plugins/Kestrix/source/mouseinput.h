// The parts of a press in the view: the nearest handle, picking objects under the cursor, and a drag's working
// frame, drag point and debug text.
#pragma once
#include "api.h"
#include "dragcontext.h"
#include "globoperation.h"
#include "manipulator.h"

// Handles farther than this many pixels from the cursor are not taken.
const Real kHandleRadius = 15.0;
// Screen depths of the two points that give the view ray of a drag step.
const Real kRayNearDepth = 0.1;
const Real kRayFarDepth = 1.0;
// Posted after every drag step.
const LONG kDragStepEvent = 0x65646D76; // 'edmv'

// The index of the handle nearest to (x, y) on screen closer than radius pixels (the first of equally near
// ones), or -1.
LONG FindNearestHandle(const Manipulator* box, BaseDraw* bd, const HandleList& handles, Real x, Real y, Real radius);

// Picks the objects at the screen point; the same list as last time walks on to its next object, another list
// starts at its first. That object becomes the selection, or is added to it.
void CyclePickedObject(AtomArray*& pickList, LONG& pickIndex, BaseDocument* doc, BaseDraw* bd, const Vector& point,
                       Bool add);

// Sets up a drag of handle: the working frame and start point in op, the debug text, the snapping base point
// and the screen position of the handle.
void BeginDrag(GlobOperation* op, DragContext& context, Manipulator* box, const BoxHandle& handle);
// Moves the drag point by (dx, dy) pixels onto the drag plane, snaps it when the document snaps, and applies op.
void DragStep(GlobOperation* op, DragContext& context, Manipulator* box, const BoxHandle& handle, Real dx, Real dy);

// The working frame's three axes and offset as the debug text shows them.
String WorkingFrameText(const Matrix& W);
// Prints WorkingFrameText on the host's debug output.
void PrintWorkingFrame(const Matrix& W);
