// The modelling kernel: per object, the points as edited and the welds gathered, applied on Commit.
#include "host_memory.h"
#include "api_modelingkernel.h"

#include <new>

#include "modeling/weld_commit.h"
#include "modeling/weld_plan.h"

// Edit state for one object, matched to it by marker; positions and welds live in host memory, so
// a refused allocation surfaces as std::bad_alloc.
struct Modeling::ObjectWork : public HostAllocated
{
  GeMarker marker;
  LONG pointCount = 0;
  host::modeling::HostVector<Vector> positions;
  host::modeling::HostVector<LONG> weldedOnto; // the point each point was welded onto, itself when it stays

  // The point a point ends up as, following welds made one after another.
  LONG Resolve(LONG index) const
  {
    // The loop ends because WeldPoints only points an unwelded point at a different unwelded
    // point, so chains never loop; e.g. after welding 2 onto 5 and then 5 onto 7, Resolve(2) walks
    // 2, 5, 7.
    while (weldedOnto[(size_t)index] != index)
      index = weldedOnto[(size_t)index];
    return index;
  }
  bool Holds(LONG index) const { return index >= 0 && index < pointCount; }
};

namespace
{
PointObject* AsPointObject(Atom* op)
{
  return op && op->IsInstanceOf(Opoint) ? static_cast<PointObject*>(op) : nullptr;
}

const GeMarker& MarkerOf(Atom* op)
{
  return static_cast<BaseList2D*>(op)->GetMarker();
}
} // namespace

Modeling* Modeling::Alloc()
{
  return new Modeling();
}

void Modeling::Free(Modeling*& kernel)
{
  delete kernel;
  kernel = nullptr;
}

Modeling::~Modeling()
{
  for (ObjectWork* work : work_)
    delete work;
}

// This is a linear search by marker; an atom that is not a point object never has work.
Modeling::ObjectWork* Modeling::Find(Atom* op)
{
  if (!AsPointObject(op))
    return nullptr;
  for (ObjectWork* work : work_)
    if (work->marker == MarkerOf(op))
      return work;
  return nullptr;
}

Bool Modeling::InitObject(Atom* op, LONG)
{
  PointObject* object = AsPointObject(op);
  if (!object)
    return FALSE;
  ObjectWork* work = Find(op);
  bool fresh = work == nullptr;
  // Calling again on an object that already has work resets its positions and undoes its welds
  // instead of adding a second entry.
  if (fresh && !(work = new ObjectWork()))
    return FALSE;
  try
  {
    LONG count = object->GetPointCount();
    const Vector* points = object->GetPointR();
    work->marker = MarkerOf(op);
    work->pointCount = count;
    work->positions.assign(points, points + count);
    work->weldedOnto.resize((size_t)count);
    for (LONG i = 0; i < count; ++i)
      work->weldedOnto[(size_t)i] = i;
    if (fresh)
      work_.push_back(work);
  }
  catch (const std::bad_alloc&)
  {
    host::memory::NoteRefusedAllocation();
    // A reused entry is kept but with pointCount 0, so Holds rejects every index until a later
    // InitObject succeeds.
    if (fresh)
      delete work;
    else
      work->pointCount = 0;
    return FALSE;
  }
  return TRUE;
}

Bool Modeling::GetPoint(Atom* op, LONG index, Vector* position)
{
  ObjectWork* work = Find(op);
  if (!work || !work->Holds(index) || !position)
    return FALSE;
  *position = work->positions[(size_t)index];
  return TRUE;
}

Bool Modeling::SetPoint(Atom* op, LONG index, const Vector& position, LONG)
{
  ObjectWork* work = Find(op);
  if (!work || !work->Holds(index))
    return FALSE;
  work->positions[(size_t)index] = position;
  return TRUE;
}

Bool Modeling::WeldPoints(Atom* op, LONG source, LONG target)
{
  ObjectWork* work = Find(op);
  // A point already welded cannot be welded again; only points that still stand for themselves can
  // move.
  if (!work || !work->Holds(source) || !work->Holds(target) || work->weldedOnto[(size_t)source] != source)
    return FALSE;
  LONG end = work->Resolve(target);
  // Welding onto a point whose chain ends at the source would make a loop, so nothing changes, yet
  // TRUE is returned; e.g. after welding 7 onto 2, welding 2 onto 7 leaves both as they are.
  if (end != source)
    work->weldedOnto[(size_t)source] = end;
  return TRUE;
}

Bool Modeling::Commit(Atom* op, LONG flags)
{
  ObjectWork* work = Find(op);
  PointObject* object = AsPointObject(op);
  // Refuses when the object's point count changed since InitObject, because positions and weld
  // targets are indexed by the old points.
  if (!work || object->GetPointCount() != work->pointCount)
    return FALSE;
  bool done = false;
  try
  {
    // targets[i] is the point that i ends up as, or i itself when it was not welded.
    host::modeling::HostVector<LONG> targets((size_t)work->pointCount);
    for (LONG i = 0; i < work->pointCount; ++i)
      targets[(size_t)i] = work->Resolve(i);
    const PolygonObject* poly = op->IsInstanceOf(Opolygon) ? static_cast<PolygonObject*>(object) : nullptr;
    host::modeling::WeldPlan plan;
    // Point objects that are not polygon objects pass no polygons and a count of 0.
    if (host::modeling::BuildWeldPlan(poly ? poly->GetPolygonR() : nullptr, poly ? poly->GetPolygonCount() : 0,
                                      work->pointCount, targets.data(), plan))
      done = host::modeling::ApplyWeldPlan(object, plan, work->positions.data(), flags);
  }
  catch (const std::bad_alloc&)
  {
    host::memory::NoteRefusedAllocation();
    done = false;
  }
  // On failure the work stays recorded, so the edits and welds are still there for another Commit.
  if (!done)
    return FALSE;
  // Success ends the object's edit session: its work is removed and freed, and further calls need
  // InitObject again.
  for (size_t i = 0; i < work_.size(); ++i)
    if (work_[i] == work)
    {
      work_.erase(work_.begin() + (long)i);
      break;
    }
  delete work;
  return TRUE;
}
