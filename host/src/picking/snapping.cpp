// Vertex snapping: the vertex nearest to a point on screen among the meshes that the view shows.
#include "api_snapping.h"

#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_baseobject.h"
#include "api_evaluation.h"
#include "host_evaluation.h"

Bool IsSnapEnabled(BaseDocument* doc)
{
  return doc && doc->GetDataInstance()->GetBool(SNAPSETTINGS_ENABLED, FALSE);
}

SnapCore* SnapCore::Alloc()
{
  return new SnapCore();
}

void SnapCore::Free(SnapCore*& snap)
{
  delete snap;
  snap = nullptr;
}

// Stores the pointers and base point without further checks and reports only whether doc and bd
// are both non-null; Snap checks them again, so a failed Init leaves every Snap returning FALSE.
Bool SnapCore::Init(BaseDocument* doc, BaseDraw* bd, AtomArray* exclude, const Vector& basePoint)
{
  doc_ = doc;
  bd_ = bd;
  exclude_ = exclude;
  basePoint_ = basePoint;
  return doc && bd;
}

Bool SnapCore::Snap(const Vector& p, SnapResult& result)
{
  if (!doc_ || !bd_ || !IsSnapEnabled(doc_))
    return FALSE;
  // A negative radius turns snapping off, while a radius of 0 still takes a vertex that projects
  // exactly onto p's screen position.
  LONG radius = doc_->GetDataInstance()->GetLong(SNAPSETTINGS_RADIUS, kSnapDefaultRadius);
  if (radius < 0)
    return FALSE;
  Vector at = bd_->WS(p);
  // Distances are compared squared in screen units: radius 10 gives a reach of 100, so a vertex 6
  // across and 8 down gives d = 100 and is kept.
  Real reach = (Real)radius * radius;
  bool found = false;
  Real bestDistance = 0.0, bestDepth = 0.0;
  Vector bestPoint;
  BaseObject* bestObject = nullptr;
  LONG bestIndex = -1;
  // Results come in tree order and indices rise, so only a strictly nearer or shallower vertex replaces the best.
  host::VisitResults(doc_->GetFirstObject(), Matrix(), [&](const host::Result& shown) {
    if (!shown.object->IsInstanceOf(Opoint) || (exclude_ && exclude_->Find(shown.owner) >= 0))
      return;
    const PointObject* mesh = static_cast<const PointObject*>(shown.object);
    const Vector* points = mesh->GetPointR();
    for (LONG i = 0; i < mesh->GetPointCount(); ++i)
    {
      Vector world = shown.mg * points[i];
      Vector s = bd_->WS(world);
      // In perspective, vertices at or behind the camera plane are skipped before their screen
      // position is used.
      if (bd_->GetProjection() == CAMERA_PERSPECTIVE && s.z <= 0.0)
        continue;
      Real d = (s.x - at.x) * (s.x - at.x) + (s.y - at.y) * (s.y - at.y);
      // Written as a negation so that a NaN distance is rejected too.
      if (!(d <= reach))
        continue;
      if (found && (d > bestDistance || (d == bestDistance && s.z >= bestDepth)))
        continue;
      found = true;
      bestDistance = d;
      bestDepth = s.z;
      bestPoint = world;
      bestObject = shown.owner;
      bestIndex = i;
    }
  });
  if (!found)
    return FALSE;
  // delta is the world-space move that carries p onto the chosen vertex.
  result.delta = bestPoint - p;
  result.target = bestObject;
  result.component = bestIndex;
  return TRUE;
}
