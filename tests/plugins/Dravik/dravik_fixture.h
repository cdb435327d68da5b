// The Dravik plug-in library loaded for one test with a document freed before the library closes, and the
// scene the tests share: a source grid with selected polygons, an n-gon and named tags of all six copied kinds,
// placed and rotated away from a target object that has polygons and tags of its own.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "api.h"
#include "api_registry.h"
#include "host_loader.h"
#include "meshes.h"
#include "polygoncommands.h"
#include "host_registry.h"
#include "host_ui.h"
#include "host_document.h"

namespace draviktest
{
inline std::string DravikLibrary()
{
  return std::string(PLUGHOST_PLUGIN_DIR) + "/Dravik/Dravik.so";
}

inline Matrix Rotated(const Vector& offset, Real angle, Real scale = 1.0)
{
  Real c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  // Turned about y by angle and scaled, after a fixed tilt about x.
  Matrix m(offset, Vector(c, 0, -s), Vector(0, scale, 0), Vector(s, 0, c));
  Matrix tilt(Vector(), Vector(1, 0, 0), Vector(0, std::cos(0.4), std::sin(0.4)),
              Vector(0, -std::sin(0.4), std::cos(0.4)));
  return m * tilt;
}

// A 3 x 2 grid of quads in the xz plane, polygons 1, 2 and 4 selected, an n-gon over polygons 1 and 2, and
// tags "UV", "Map", "Points", "Polys", "Edges", "Creases".
inline PolygonObject* MakeSource()
{
  meshtest::Mesh m;
  for (LONG y = 0; y <= 2; ++y)
    for (LONG x = 0; x <= 3; ++x)
      m.points.push_back(Vector((Real)x, 0.1 * (Real)(x * y), (Real)y));
  m.polygons = meshtest::GridQuads(3, 2);
  PolygonObject* op = meshtest::MakeObject(m).release();
  LONG pcnt = op->GetPointCount(), vcnt = op->GetPolygonCount();
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, vcnt));
  uvw->SetName(String("UV"));
  for (LONG i = 0; i < vcnt; ++i)
    uvw->Set(i,
             UVWStruct(Vector(0.1 * i, 0, 0), Vector(0.1 * i, 0.5, 0), Vector(0.1 * i, 1, 0), Vector(1, 0.1 * i, 0)));
  VariableTag* map = op->MakeVariableTag(Tvertexmap, pcnt, uvw);
  map->SetName(String("Map"));
  for (LONG i = 0; i < pcnt; ++i)
    static_cast<SReal*>(map->GetDataAddressW())[i] = 0.05f * (SReal)i;
  BaseTag* points = op->MakeTag(Tpointselection, map);
  points->SetName(String("Points"));
  static_cast<SelectionTag*>(points)->GetBaseSelect()->SelectAll(1, 2);
  BaseTag* polys = op->MakeTag(Tpolygonselection, points);
  polys->SetName(String("Polys"));
  static_cast<SelectionTag*>(polys)->GetBaseSelect()->Select(2);
  BaseTag* edges = op->MakeTag(Tedgeselection, polys);
  edges->SetName(String("Edges"));
  static_cast<SelectionTag*>(edges)->GetBaseSelect()->Select(4 * 4 + 1);
  SubdivisionWeightTag* creases = static_cast<SubdivisionWeightTag*>(op->MakeTag(Tsds, edges));
  creases->SetName(String("Creases"));
  std::vector<SReal> pw;
  std::vector<PolygonWeight> qw;
  for (LONG i = 0; i < pcnt; ++i)
    pw.push_back(0.5f + (SReal)i);
  for (LONG i = 0; i < vcnt; ++i)
    qw.push_back(PolygonWeight{(SReal)i, 0.0f, 1.0f, 2.0f});
  creases->SetWeights(pw.data(), pcnt, qw.data(), vcnt);
  for (LONG i : {1, 2, 4})
    op->GetPolygonS()->Select(i);
  op->GetPointS()->Select(6);
  op->GetEdgeS()->Select(4 * 2 + 2);
  // Polygon 1 is (1, 2, 6, 5), polygon 2 is (2, 3, 7, 6): the outline leaves out their shared side 1-3.
  op->ResizeObject(pcnt, vcnt, 1);
  Pgon& ngon = op->GetNgonBase()->GetNgons()[0];
  const ULONG outline[] = {4, 8, 9, 10, 6, 7};
  ngon.Resize(6);
  for (LONG i = 0; i < 6; ++i)
    ngon.SetEdge(i, outline[i]);
  op->Message(MSG_UPDATE);
  return op;
}

// Two quads with a "UV" tag of their own, polygon 0 selected.
inline PolygonObject* MakeTarget()
{
  meshtest::Mesh m;
  m.points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0), Vector(2, 1, 0)};
  m.polygons = {CPolygon(0, 1, 4, 3), CPolygon(1, 2, 5, 4)};
  PolygonObject* op = meshtest::MakeObject(m).release();
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 2));
  uvw->SetName(String("UV"));
  uvw->Set(0, UVWStruct(Vector(7, 7, 7), Vector(7, 7, 7), Vector(7, 7, 7), Vector(7, 7, 7)));
  op->GetPolygonS()->Select(0);
  op->Message(MSG_UPDATE);
  return op;
}

struct LoadedDravik
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
  bool ended = false;

  LoadedDravik()
  {
    loader.StartLibraries({DravikLibrary()});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
  }
  ~LoadedDravik() { End(); }
  void End()
  {
    if (ended)
      return;
    ended = true;
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }

  template <class T>
  T* Insert(T* op, const char* name, const Matrix& mg = Matrix())
  {
    op->SetName(String(name));
    BaseObject* last = doc->GetFirstObject();
    while (last && last->GetNext())
      last = last->GetNext();
    doc->InsertObject(op, nullptr, last);
    op->SetMg(mg);
    return op;
  }

  // Makes exactly these objects active.
  void Activate(const std::vector<BaseObject*>& objects)
  {
    doc->SetActiveObject(nullptr, SELECTION_NEW);
    for (BaseObject* op : objects)
      doc->SetActiveObject(op, SELECTION_ADD);
  }

  Bool Run(LONG id) { return host::commands::Run(id, doc); }

  // Copies the polygons of the objects from, then makes the objects to the active ones (none: a paste makes one).
  Bool CopyThenActivate(const std::vector<BaseObject*>& from, const std::vector<BaseObject*>& to)
  {
    Activate(from);
    Bool copied = Run(ID_COPYPOLYGONS);
    Activate(to);
    return copied;
  }
};

// The source moved, turned and scaled away from a target that is placed differently again.
struct Scene
{
  PolygonObject* source;
  PolygonObject* target;
  Scene(PolygonObject* s, PolygonObject* t) : source(s), target(t) {}
  explicit Scene(LoadedDravik& d)
  {
    source = d.Insert(MakeSource(), "Source", Rotated(Vector(3, -2, 5), 0.7, 2.0));
    target = d.Insert(MakeTarget(), "Target", Rotated(Vector(-1, 4, 0.5), -1.9, 0.5));
  }
};

inline CommandData* CommandOf(LONG id)
{
  const host::plugins::Registration* r = host::plugins::Find(id);
  return r ? static_cast<CommandData*>(r->instance) : nullptr;
}

inline std::vector<Vector> WorldCorners(const PolygonObject* op, LONG polygon)
{
  const CPolygon& p = op->GetPolygonR()[polygon];
  Matrix mg = op->GetMg();
  const Vector* v = op->GetPointR();
  return {mg * v[p.a], mg * v[p.b], mg * v[p.c], mg * v[p.d]};
}

inline bool Near(const Vector& a, const Vector& b, Real eps = 1e-9)
{
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

inline BaseTag* NamedTag(const BaseObject* op, LONG type, const char* name)
{
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
    if (tag->IsInstanceOf(type) && tag->GetName() == String(name))
      return tag;
  return nullptr;
}

inline const BaseSelect* TagSelection(const BaseObject* op, LONG type, const char* name)
{
  BaseTag* tag = NamedTag(op, type, name);
  return tag ? static_cast<SelectionTag*>(tag)->GetBaseSelect() : nullptr;
}

inline std::vector<LONG> Selected(const BaseSelect* s, LONG count)
{
  std::vector<LONG> out;
  for (LONG i = 0; s && i < count; ++i)
    if (s->IsSelected(i))
      out.push_back(i);
  return out;
}
} // namespace draviktest
