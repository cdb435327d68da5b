// The duplicate generator: each child turned to the start angle, followed by copies (clones or instances) turned
// by further steps about one axis and shifted by the offset.
#include <cmath>

#include "fennick.h"

namespace
{
const Real kTwoPi = 6.283185307179586;
const Real kPi = 3.141592653589793;
// An angular range this close to a whole number of turns counts as whole turns (0.001 as a 32-bit float).
const Real kWholeTurnTolerance = (Real)0.001f;
// Copy flags of the clones; the hierarchy is copied with the object.
const LONG kCloneFlags = 0x4100;

// A matrix of zero offset whose axes are the columns of a rotation; c and s are cosine and sine.
Matrix RotationAboutX(Real c, Real s)
{
  return Matrix(Vector(), Vector(1, 0, 0), Vector(0, c, -s), Vector(0, s, c));
}
Matrix RotationAboutY(Real c, Real s)
{
  return Matrix(Vector(), Vector(c, 0, s), Vector(0, 1, 0), Vector(-s, 0, c));
}
Matrix RotationAboutZ(Real c, Real s)
{
  return Matrix(Vector(), Vector(c, -s, 0), Vector(s, c, 0), Vector(0, 0, 1));
}

// The copy that stands at index i of o: an instance linking o, or a full clone; null when it cannot be made.
BaseObject* MakeCopy(BaseObject* o, Bool instances)
{
  if (!instances)
    return static_cast<BaseObject*>(o->GetClone(kCloneFlags, nullptr));
  BaseObject* instance = BaseObject::Alloc(Oinstance);
  if (!instance)
    return nullptr;
  instance->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, o);
  instance->SetMl(o->GetMl());
  return instance;
}

// Turns o to the start angle and inserts its count - 1 copies after it; returns the last object inserted (o when
// none). A copy that cannot be made ends the copies of o.
BaseObject* DuplicateTopObject(BaseObject* o, const DuplicateSettings& s, Real step)
{
  o->SetMl(AxisRotation(s.axis, s.startAngle) * o->GetMl());
  BaseObject* prev = o;
  for (LONG i = 1; i < s.count; ++i)
  {
    BaseObject* copy = MakeCopy(o, s.instances);
    if (!copy)
      break;
    Matrix m = AxisRotation(s.axis, (Real)i * step) * copy->GetMl();
    m.off += s.offset * (Real)i;
    copy->SetMl(m);
    copy->SetName(o->GetName() + String(".") + LongToString(i + 1));
    copy->InsertAfter(prev);
    prev = copy;
  }
  return prev;
}
// Objects in o and everything under it.
LONG CountObjects(const BaseObject* o)
{
  LONG count = 1;
  for (const BaseObject* child = o->GetDown(); child && count < kMaxResultObjects; child = child->GetNext())
    count += CountObjects(child);
  return count;
}

// Nested generators multiply their counts: the copies are limited so that the result holds at most
// kMaxResultObjects objects (an instance counts as what it shows), with a warning naming the generator.
void LimitResultObjects(const BaseObject* op, const BaseObject* root, DuplicateSettings& s)
{
  LONG perCopy = 0;
  for (const BaseObject* o = root->GetDown(); o && perCopy < kMaxResultObjects; o = o->GetNext())
    perCopy += CountObjects(o);
  if (perCopy <= 0 || (VLONG)perCopy * s.count <= kMaxResultObjects)
    return;
  LONG count = LMax(1, kMaxResultObjects / perCopy);
  GePrint(String("warning: ") + op->GetName() + String(": ") + LongToString(s.count) + String(" copies of ") +
          LongToString(perCopy) + String(" objects pass ") + LongToString(kMaxResultObjects) + String(", ") +
          LongToString(count) + String(" are made"));
  s.count = count;
}
} // namespace

DuplicateSettings ReadDuplicateSettings(const BaseContainer& bc)
{
  DuplicateSettings s;
  s.count = bc.GetLong(ODUPLICATE_COUNT, kCountReadDefault);
  if (s.count > kMaxCount)
    s.count = kMaxCount;
  s.instances = bc.GetBool(ODUPLICATE_INSTANCES, FALSE);
  s.offset = bc.GetVector(ODUPLICATE_OFFSET, Vector());
  s.startAngle = bc.GetReal(ODUPLICATE_START_ANGLE, 0.0);
  s.endAngle = bc.GetReal(ODUPLICATE_END_ANGLE, 0.0);
  s.axis = bc.GetLong(ODUPLICATE_AXIS, kAxisReadDefault);
  return s;
}

Matrix AxisRotation(LONG axis, Real angle)
{
  bool negative = axis == ODUPLICATE_AXIS_XMINUS || axis == ODUPLICATE_AXIS_YMINUS || axis == ODUPLICATE_AXIS_ZMINUS;
  Real a = negative ? -angle : angle;
  Real c = std::cos(a), s = std::sin(a);
  switch (axis)
  {
    case ODUPLICATE_AXIS_XPLUS:
    case ODUPLICATE_AXIS_XMINUS: return RotationAboutX(c, s);
    case ODUPLICATE_AXIS_ZPLUS:
    case ODUPLICATE_AXIS_ZMINUS: return RotationAboutZ(c, s);
    default: return RotationAboutY(c, s);
  }
}

Real DuplicateStep(LONG count, Real startAngle, Real endAngle)
{
  if (count <= 1)
    return 0.0;
  Real d = endAngle - startAngle;
  Real m = std::fmod(d, kTwoPi);
  bool wholeTurns = kPi - std::fabs(std::fabs(m) - kPi) < kWholeTurnTolerance;
  return wholeTurns ? d / (Real)count : d / (Real)(count - 1);
}

NodeData* Fennick::Alloc()
{
  return gNew Fennick;
}

Bool Fennick::Init(GeListNode* node)
{
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc)
    return FALSE;
  bc->SetLong(ODUPLICATE_COUNT, kCountInit);
  bc->SetVector(ODUPLICATE_OFFSET, Vector());
  bc->SetReal(ODUPLICATE_START_ANGLE, 0.0);
  bc->SetReal(ODUPLICATE_END_ANGLE, 0.0);
  bc->SetLong(ODUPLICATE_AXIS, kAxisInit);
  return TRUE;
}

BaseObject* Fennick::GetVirtualObjects(BaseObject* op, HierarchyHelp* hh)
{
  if (!op->GetDown())
    return nullptr;
  Bool changed = op->CheckCache(hh) || op->IsDirty(DIRTYFLAGS_DATA);
  BaseObject* root =
    op->GetAndCheckHierarchyClone(hh, op->GetDown(), HIERARCHYCLONEFLAGS_ASIS, &changed, nullptr, TRUE);
  if (!root)
    return nullptr;
  if (!changed)
    return op->GetCache(hh);
  DuplicateSettings s = ReadDuplicateSettings(*op->GetDataInstance());
  LimitResultObjects(op, root, s);
  Real step = DuplicateStep(s.count, s.startAngle, s.endAngle);
  // The next child follows the copies just inserted: copies are never copied again.
  for (BaseObject* o = root->GetDown(); o;)
    o = DuplicateTopObject(o, s, step)->GetNext();
  return root;
}

Bool RegisterFennick()
{
  String name = GeLoadString(kFennickNameString);
  if (!name.Content())
    return TRUE;
  return RegisterObjectPlugin(ID_FENNICK, name, OBJECT_GENERATOR | OBJECT_INPUT, &Fennick::Alloc, String("Oduplicate"),
                              String("duplicate.tif"), kFennickDiskLevel);
}
