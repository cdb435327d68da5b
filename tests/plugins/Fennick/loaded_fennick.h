// The Fennick plug-in library loaded through plugin_main into the active document of a test, with a small scene
// of two children under a duplicate generator.
#pragma once
#include <string>

#include "api.h"
#include "host_document.h"
#include "host_loader.h"

namespace fennick_test
{
const LONG kDuplicate = 1017821;

struct LoadedFennick
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
  LoadedFennick()
  {
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Fennick/Fennick.so"});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
  }
  ~LoadedFennick()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }
  // Inserts op as the last child of parent (of the document without one).
  BaseObject* Add(BaseObject* op, const char* name, BaseObject* parent = nullptr)
  {
    op->SetName(String(name));
    BaseObject* last = parent ? parent->GetDownLast() : doc->GetFirstObject();
    while (!parent && last && last->GetNext())
      last = last->GetNext();
    doc->InsertObject(op, parent, last);
    return op;
  }
  // A generator with two children: A (a triangle with a child of its own) and B (a single point), off-centre
  // and turned so that every axis of their matrices matters.
  BaseObject* Scene()
  {
    BaseObject* gen = Add(BaseObject::Alloc(kDuplicate), "Duplicate");
    PolygonObject* a = PolygonObject::Alloc(3, 1);
    a->GetPointW()[1] = Vector(10, 0, 0);
    a->GetPointW()[2] = Vector(0, 10, 0);
    a->GetPolygonW()[0] = CPolygon(0, 1, 2);
    a->SetMl(Matrix(Vector(30, 5, -12), Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 2, 0)));
    Add(a, "A", gen);
    Add(BaseObject::Alloc(Onull), "A child", a);
    PolygonObject* b = PolygonObject::Alloc(1, 0);
    b->SetMl(Matrix(Vector(-4, 8, 16), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    Add(b, "B", gen);
    return gen;
  }
};
} // namespace fennick_test
