// The duplicate generator: plug-in ID, parameter IDs, its settings as read, the axis rotations and the node class.
#pragma once
#include "api.h"

const LONG ID_FENNICK = 1017821;

enum
{
  ODUPLICATE_COUNT = 10000,
  ODUPLICATE_INSTANCES = 10001,
  ODUPLICATE_OFFSET = 10002,
  ODUPLICATE_START_ANGLE = 10003,
  ODUPLICATE_END_ANGLE = 10004,
  ODUPLICATE_AXIS = 10005,
};

// Rotation axes (ODUPLICATE_AXIS); any other value turns about +Y.
enum
{
  ODUPLICATE_AXIS_XPLUS = 0,
  ODUPLICATE_AXIS_XMINUS = 1,
  ODUPLICATE_AXIS_YPLUS = 2,
  ODUPLICATE_AXIS_YMINUS = 3,
  ODUPLICATE_AXIS_ZPLUS = 4,
  ODUPLICATE_AXIS_ZMINUS = 5,
};

const LONG kCountInit = 1;
const LONG kCountReadDefault = 0;
const LONG kAxisInit = ODUPLICATE_AXIS_YPLUS;
const LONG kAxisReadDefault = ODUPLICATE_AXIS_XPLUS;
// Upper bound of the count (also the description's maximum): a scene file cannot ask for unbounded copies.
const LONG kMaxCount = 10000;
// Upper bound of the objects in one result, nested duplicates included (whose counts multiply): each is a mesh a
// user sees and a file plughost writes.
const LONG kMaxResultObjects = 100000;

// The registration's name string and disk level.
const LONG kFennickNameString = 10000;
const LONG kFennickDiskLevel = 0;

// The generator's parameters as GetVirtualObjects reads them, with their read defaults.
struct DuplicateSettings
{
  LONG count = kCountReadDefault; // objects per child, the child included; at most kMaxCount
  Bool instances = FALSE;
  Vector offset;
  Real startAngle = 0.0;
  Real endAngle = 0.0;
  LONG axis = kAxisReadDefault;
};

DuplicateSettings ReadDuplicateSettings(const BaseContainer& bc);

// The rotation (zero offset) by angle about the axis of an ODUPLICATE_AXIS code.
Matrix AxisRotation(LONG axis, Real angle);

// The angle between neighbouring copies: the range start..end spread over count copies, or over count steps when
// the range is a whole number of turns (so that the last copy does not land on the first). 0 for count <= 1.
Real DuplicateStep(LONG count, Real startAngle, Real endAngle);

class Fennick : public ObjectData
{
public:
  static NodeData* Alloc();
  Bool Init(GeListNode* node) override;
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override;
};

Bool RegisterFennick();
