// Fuzzes the OBJ reader: any input gives a polygon object with valid corner indices or a clear error.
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
  BaseObject* o = op;
  BaseObject::Free(o);
  return 0;
}
