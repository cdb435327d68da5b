// A document with objects to select, and small helpers shared by the transform tool's model tests.
#pragma once
#include <gtest/gtest.h>

#include "api.h"
#include "globoperation.h"
#include "manipulator.h"
#include "objinfo.h"

namespace kestrixtest
{
// A unit quad grid of cols × rows cells in the xy plane at z = 0, corner at the origin.
inline PolygonObject* Grid(LONG cols, LONG rows, const char* name)
{
  PolygonObject* op = PolygonObject::Alloc((cols + 1) * (rows + 1), cols * rows);
  Vector* p = op->GetPointW();
  for (LONG y = 0; y <= rows; ++y)
    for (LONG x = 0; x <= cols; ++x)
      p[y * (cols + 1) + x] = Vector((Real)x, (Real)y, 0.0);
  CPolygon* v = op->GetPolygonW();
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < cols; ++x)
    {
      LONG a = y * (cols + 1) + x;
      v[y * cols + x] = CPolygon(a, a + 1, a + cols + 2, a + cols + 1);
    }
  op->SetName(String(name));
  op->Message(MSG_UPDATE);
  return op;
}

inline Matrix Translation(const Vector& off)
{
  return Matrix(off, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
}

inline Matrix RotationZ(Real angle)
{
  Real c = Cos(angle), s = Sin(angle);
  return Matrix(Vector(), Vector(c, s, 0), Vector(-s, c, 0), Vector(0, 0, 1));
}

inline void ExpectNear(const Vector& a, const Vector& b, Real tolerance = 1e-9, const char* what = "")
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

inline void ExpectNear(const Matrix& a, const Matrix& b, Real tolerance = 1e-9, const char* what = "")
{
  ExpectNear(a.off, b.off, tolerance, what);
  ExpectNear(a.v1, b.v1, tolerance, what);
  ExpectNear(a.v2, b.v2, tolerance, what);
  ExpectNear(a.v3, b.v3, tolerance, what);
}

// A document that frees itself; objects are inserted at the top level or under a parent, in order.
class Scene
{
public:
  Scene() : doc(BaseDocument::Alloc()) { settings.SetBool(KESTRIX_AUTO_ALIGN_BOX, FALSE); }
  ~Scene() { BaseDocument::Free(doc); }

  template <class T>
  T* Add(T* op, BaseObject* parent = nullptr, Bool active = FALSE)
  {
    BaseObject* last = parent ? parent->GetDownLast() : nullptr;
    if (!parent)
      for (BaseObject* o = doc->GetFirstObject(); o; o = o->GetNext())
        last = o;
    doc->InsertObject(op, parent, last);
    if (active)
      doc->SetActiveObject(op, SELECTION_ADD);
    return op;
  }

  DragContext Context()
  {
    DragContext c;
    c.mode = doc->GetMode();
    c.doc = doc;
    c.settings = &settings;
    c.steps.ReadSteps(settings);
    return c;
  }

  BaseDocument* doc;
  BaseContainer settings;
};
} // namespace kestrixtest
