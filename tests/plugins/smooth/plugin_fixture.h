// The smooth plug-in library loaded through plugin_main for one test, with a document that is freed before the
// library closes (its nodes hold the plug-in's code).
#pragma once
#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "meshes.h"
#include "host_document.h"

namespace smoothtest
{
// The command, deformer and cone falloff IDs the plug-in registers.
const LONG kDeformer = 1021149;
const LONG kCommand = 1016317;
const LONG kCone = 1021329;

inline std::string SmoothLibrary()
{
  return std::string(PLUGHOST_PLUGIN_DIR) + "/smooth/smooth.so";
}

struct LoadedSmooth
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;

  explicit LoadedSmooth(const std::string& library = SmoothLibrary())
  {
    // The library is started before the document is allocated and made the active one.
    loader.StartLibraries({library});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
  }
  ~LoadedSmooth()
  {
    // The document is freed before loader.End(), since its nodes hold the library's code.
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }
  const host::plugins::Library* Library() const
  {
    // Null when the loader holds no library; otherwise the first one.
    return loader.Libraries().empty() ? nullptr : loader.Libraries()[0].get();
  }

  PolygonObject* Insert(const meshtest::Mesh& m, const char* name, BaseObject* parent = nullptr)
  {
    // The document takes ownership of the released object.
    PolygonObject* op = meshtest::MakeObject(m).release();
    op->SetName(String(name));
    doc->InsertObject(op, parent, nullptr);
    return op;
  }
  BaseObject* Deformer(BaseObject* parent, const char* name = "Smooth")
  {
    BaseObject* op = BaseObject::Alloc(kDeformer);
    // When Alloc returns null nothing is inserted and null is returned.
    if (op)
    {
      op->SetName(String(name));
      doc->InsertObject(op, parent, nullptr);
    }
    return op;
  }
};

using meshtest::Deformed;
using meshtest::PointsOf;

inline double MaxDistance(const std::vector<Vector>& a, const std::vector<Vector>& b)
{
  // Differing counts give 1e300 so any tolerance check fails; otherwise the result is the largest
  // per-point distance.
  if (a.size() != b.size())
    return 1e300;
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    d = std::max(d, Len(a[i] - b[i]));
  return d;
}
} // namespace smoothtest
