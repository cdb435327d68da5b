// The working frame of a drag and the arithmetic that turns a view ray into the drag point on its plane.
#pragma once
#include "api.h"
#include "globoperation.h"
#include "manipulator.h"

// The box axis (0, 1, 2) among the allowed ones along which direction lies most, the later one on a tie;
// -1 when none is allowed.
LONG PickBoxAxis(const Matrix& box, const Vector& direction, const Bool allowed[3]);

// The axes of W (offset 0) from the box axes most aligned with the reference frame C; axes with a tiny
// half size are left out when skip is set. The identity when no axis is allowed.
Matrix ComputeWorkingFrame(const Matrix& box, const Vector& halfSize, const Matrix& C, Bool skip);

// The reference frame turned so that its x axis points from anchor to the handle (face handles of the
// operations whose drag plane follows the handle).
Matrix HandleReferenceFrame(const Matrix& camera, const Vector& handlePosition, const Vector& anchor);

// Sets up the operation's frame and start point for a drag of handle: W from the box and the reference
// frame C, its offset at the anchor; start and plane offset from the handle.
void BeginDragFrame(GlobOperation* op, const DragContext& context, Manipulator* box, const BoxHandle& handle,
                    const Matrix& camera);

// The drag point of a view ray (origin and direction in world space) on the drag plane z = plane offset,
// else on the plane y = start.y, else the start point; z is set to 0.
Vector DragPlanePoint(const GlobOperation* op, const Vector& origin, const Vector& direction);
