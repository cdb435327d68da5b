// Checks of the views' wire drawing: a document's polygon sides drawn one line call at a time (the oracle for the
// shared wires of host::draw::DrawDocument), pictures of two views compared, and the geometry a display list holds.
#pragma once
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "api_basebitmap.h"
#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_baseobject.h"
#include "host_draw.h"
#include "host_evaluation.h"

// Every shown polygon object in tree order, each side one DrawLine, grey, orange when its object is active.
inline void DrawEdgesOneByOne(BaseDocument* doc, BaseDraw& bd)
{
  host::VisitResults(doc->GetFirstObject(), Matrix(), [&](const host::Result& r) {
    if (!r.object->IsInstanceOf(Opolygon))
      return;
    const PolygonObject* poly = static_cast<const PolygonObject*>(r.object);
    const Vector* p = poly->GetPointR();
    bd.SetMatrix_Matrix(r.object, r.mg);
    bd.SetPen(bd.GetObjectColor(nullptr, r.owner));
    for (LONG i = 0; i < poly->GetPolygonCount(); ++i)
    {
      const CPolygon& c = poly->GetPolygonR()[i];
      std::vector<LONG> corners = {c.a, c.b, c.c};
      if (c.c != c.d)
        corners.push_back(c.d);
      for (size_t k = 0; k < corners.size(); ++k)
        bd.DrawLine(p[corners[k]], p[corners[(k + 1) % corners.size()]]);
    }
  });
}

// A view rasterised over a background of its own colour, freed with the holder.
struct WirePicture
{
  static Vector Background() { return Vector(0.1, 0.2, 0.3); }
  std::unique_ptr<BaseBitmap, void (*)(BaseBitmap*)> bm{BaseBitmap::Alloc(),
                                                        [](BaseBitmap* b) { BaseBitmap::Free(b); }};
  bool ok;
  explicit WirePicture(const BaseDraw& bd) : ok(bm && host::draw::Rasterize(bd, bm.get(), Background())) {}
  Vector At(LONG x, LONG y) const
  {
    UWORD r = 0, g = 0, b = 0;
    bm->GetPixel(x, y, &r, &g, &b);
    return Vector(r, g, b);
  }
  // Pixels not of the background.
  LONG Drawn() const
  {
    const Vector c = Background() * 255.0;
    const Vector background(std::lround(c.x), std::lround(c.y), std::lround(c.z));
    LONG count = 0;
    for (LONG y = 0; y < bm->GetBh(); ++y)
      for (LONG x = 0; x < bm->GetBw(); ++x)
        count += !(At(x, y) == background);
    return count;
  }
  // Pixels that differ from other's; -1 when either picture could not be made or their sizes differ.
  LONG Differences(const WirePicture& other) const
  {
    if (!ok || !other.ok || bm->GetBw() != other.bm->GetBw() || bm->GetBh() != other.bm->GetBh())
      return -1;
    LONG count = 0;
    for (LONG y = 0; y < bm->GetBh(); ++y)
      for (LONG x = 0; x < bm->GetBw(); ++x)
        count += !(At(x, y) == other.At(x, y));
    return count;
  }
};

// What a display list holds of geometry: the points of its records and, once per distinct wire, its points and
// edges.
inline size_t HeldValues(const BaseDraw& bd)
{
  std::set<const host::draw::Wire*> wires;
  size_t held = 0;
  for (const host::draw::DrawRecord& r : host::DrawAccess::GetDisplayList(bd))
  {
    held += r.points.size();
    if (r.wire && wires.insert(r.wire.get()).second)
      held += r.wire->points.size() + r.wire->edges.size();
  }
  return held;
}

// The distinct wires of a display list and the number of its wire records.
inline std::set<const host::draw::Wire*> WiresOf(const BaseDraw& bd, size_t* records)
{
  std::set<const host::draw::Wire*> wires;
  *records = 0;
  for (const host::draw::DrawRecord& r : host::DrawAccess::GetDisplayList(bd))
    if (r.kind == host::draw::RecordKind::Wire)
    {
      ++*records;
      wires.insert(r.wire.get());
    }
  return wires;
}
