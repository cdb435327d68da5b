// Fuzzes the OBJ reader: any input gives a polygon object with valid corner indices or a clear error, and the object
// written (with its smoothing, when the input smooths) reads back with its points and polygons.
#include <cstdlib>

#include "api.h"
#include "fuzz_file.h"
#include "host_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string& path = WriteScratch(data, size, ".obj");
  host::Error error;
  PolygonObject* op = host::scene::ReadObj(path, &error);
  if (!op)
    return 0;
  const CPolygon* polygons = op->GetPolygonR();
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
    for (LONG corner : {polygons[i].a, polygons[i].b, polygons[i].c, polygons[i].d})
      if (corner < 0 || corner >= op->GetPointCount())
        std::abort();
  const std::string written = path + ".written.obj";
  if (!host::scene::WriteObj(op, Matrix(), written, &error))
    std::abort();
  PolygonObject* back = host::scene::ReadObj(written, &error);
  if (!back || back->GetPointCount() != op->GetPointCount() || back->GetPolygonCount() != op->GetPolygonCount() ||
      (back->GetTag(Tphong) != nullptr) != (op->GetTag(Tphong) != nullptr))
    std::abort();
  BaseObject* o = op;
  BaseObject::Free(o);
  o = back;
  BaseObject::Free(o);
  return 0;
}
