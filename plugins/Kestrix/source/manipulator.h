// The manipulator box around the selection: its fit, handles, pivot, and the selection fingerprint.
#pragma once
#include "api.h"
#include "dynamicArray.h"
#include "objinfo.h"
#include "refcounted.h"

// Allocation tag of every box.
const char* const kManipulatorTagFile = "manipulator.h";
const LONG kManipulatorTagLine = 291;

enum
{
  PIVOT_CUSTOM = 3,
  PIVOT_DEFAULT = 4,
};

enum
{
  HANDLE_CORNER = 1,
  HANDLE_FACE = 2,
  HANDLE_PIVOT = 4,
};

struct BoxHandle
{
  Vector position; // world space
  LONG kind = HANDLE_CORNER;
  LONG offsets[3] = {0, 0, 0}; // -1, 0 or +1 along each box axis
};

typedef DynamicArray<BoxHandle> HandleList;

class Manipulator : public HostAllocated
{
public:
  LONG refCount = 0;
  Bool valid = FALSE;
  Matrix matrix;                 // offset = centre in world space, axes = box directions
  Vector halfSize = Vector(1.0); // along each axis, in units of that axis
  Vector pivot;                  // in box coordinates, in half sizes
  LONG pivotState = PIVOT_DEFAULT;

  // A new box with a count of 0, or null when memory runs out.
  static Manipulator* Alloc();
  // A copy of every field but the count (which starts at 0), or null.
  Manipulator* Copy() const;
  // Takes every field but the count from src.
  void AssignFrom(const Manipulator& src);

  // Refits to the records that have something to work on; returns valid.
  Bool FitBox(BaseDocument* doc, BaseDraw* view, BaseContainer* settings, ObjInfoList& list, Bool resetFrame);
  // Fills the list with the corner and face handles asked for; FALSE when the list cannot grow.
  Bool BuildHandles(HandleList& list, Bool corners, Bool faces) const;
  // The world position of the pivot for a drag from handle (the default pivot follows the handle).
  Vector PivotPoint(const BoxHandle& handle);
  // Makes the world point p the custom pivot.
  void SetPivotFromPoint(const Vector& p);
  // Transforms the box by the world matrix M; the pivot stays in box coordinates.
  void ApplyMatrixToBox(const Matrix& M);
  // The box matrix with each axis scaled by its half size.
  Matrix ScaledMatrix() const;
  // World position of box coordinates c (in half sizes).
  Vector BoxPoint(const Vector& c) const { return ScaledMatrix() * c; }
};

// Minimum and maximum of the record's points (point objects) or bounding box corners (others) under T;
// FALSE when nothing was found.
Bool FitObjectBounds(const ObjInfo* record, const Matrix& T, Vector* minimum, Vector* maximum);

// CRC-32 over the document's marker and mode and each record's object marker and dirty count (matrix and data).
ULONG SelectionHash(BaseDocument* doc, const ObjInfoList& list);

// The part of the tool that keeps the box fitted to the selection.
struct ToolBoxState
{
  Bool busy = FALSE;
  Manipulator* box = nullptr;
  ULONG lastFingerprint = 0xFFFFFFFFu;
};

// Keeps state's box fitted to the current selection (of list, or of a list built here). FALSE when memory
// runs out (no box, or no list could be built).
Bool RefreshToolState(ToolBoxState& state, BaseDocument* doc, BaseDraw* view, BaseContainer* settings,
                      ObjInfoList* list);
