// OBJ files: polygon objects in and out. Texture coordinates travel as a UVW tag, (u, v, 0) per corner.
#include <cstdio>
#include <memory>

#include <tiny_obj_loader.h>

#include "host_scene.h"

namespace host
{
namespace scene
{
namespace
{
struct ObjFace
{
  CPolygon polygon;
  UVWStruct uvw;
};

Vector TexCoord(const tinyobj::attrib_t& attrib, int index)
{
  if (index < 0 || (size_t)index * 2 + 1 >= attrib.texcoords.size())
    return Vector();
  return Vector(attrib.texcoords[(size_t)index * 2], attrib.texcoords[(size_t)index * 2 + 1], 0.0);
}

void FreeObject(PolygonObject* op)
{
  BaseObject* o = op;
  BaseObject::Free(o);
}
} // namespace

PolygonObject* ReadObj(const std::string& path, Error* error)
{
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;
  config.vertex_color = false;
  config.mtl_search_path = "";
  tinyobj::ObjReader reader;
  if (!reader.ParseFromFile(path, config) || !reader.Valid())
  {
    Fail(error, path, "", reader.Error().empty() ? std::string("cannot be read as OBJ") : reader.Error());
    return nullptr;
  }
  const tinyobj::attrib_t& attrib = reader.GetAttrib();
  size_t pointCount = attrib.vertices.size() / 3;
  if (pointCount > (size_t)MAXLONGl)
  {
    Fail(error, path, "", "too many points");
    return nullptr;
  }

  std::vector<ObjFace> faces;
  bool hasUV = false;
  for (size_t s = 0; s < reader.GetShapes().size(); ++s)
  {
    const tinyobj::mesh_t& mesh = reader.GetShapes()[s].mesh;
    size_t offset = 0;
    for (size_t f = 0; f < mesh.num_face_vertices.size(); ++f)
    {
      size_t n = mesh.num_face_vertices[f];
      std::string where = "shape " + std::to_string(s) + ", face " + std::to_string(f);
      if (n < 3 || offset + n > mesh.indices.size())
      {
        Fail(error, path, where, "a face has at least three corners");
        return nullptr;
      }
      std::vector<LONG> corners(n);
      std::vector<Vector> uv(n);
      for (size_t k = 0; k < n; ++k)
      {
        const tinyobj::index_t& index = mesh.indices[offset + k];
        if (index.vertex_index < 0 || (size_t)index.vertex_index >= pointCount)
        {
          Fail(error, path, where,
               "corner index " + std::to_string(index.vertex_index + 1) + " is beyond the point count " +
                   std::to_string(pointCount));
          return nullptr;
        }
        corners[k] = (LONG)index.vertex_index;
        if (index.texcoord_index >= 0)
          hasUV = true;
        uv[k] = TexCoord(attrib, index.texcoord_index);
      }
      offset += n;
      if (n == 4)
        faces.push_back({CPolygon(corners[0], corners[1], corners[2], corners[3]), UVWStruct(uv[0], uv[1], uv[2], uv[3])});
      else // triangles, and larger faces as a fan of triangles around their first corner
        for (size_t k = 1; k + 1 < n; ++k)
          faces.push_back({CPolygon(corners[0], corners[k], corners[k + 1]), UVWStruct(uv[0], uv[k], uv[k + 1])});
    }
  }
  if (faces.size() > (size_t)MAXLONGl)
  {
    Fail(error, path, "", "too many polygons");
    return nullptr;
  }

  std::unique_ptr<PolygonObject, void (*)(PolygonObject*)> op(PolygonObject::Alloc((LONG)pointCount, (LONG)faces.size()),
                                                              FreeObject);
  if (!op)
  {
    Fail(error, path, "", "out of memory");
    return nullptr;
  }
  Vector* points = op->GetPointW();
  for (size_t i = 0; i < pointCount; ++i)
    points[i] = Vector(attrib.vertices[3 * i], attrib.vertices[3 * i + 1], attrib.vertices[3 * i + 2]);
  CPolygon* polygons = op->GetPolygonW();
  for (size_t i = 0; i < faces.size(); ++i)
    polygons[i] = faces[i].polygon;
  if (hasUV)
  {
    UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, (LONG)faces.size()));
    if (!uvw)
    {
      Fail(error, path, "", "out of memory for the texture coordinates");
      return nullptr;
    }
    for (size_t i = 0; i < faces.size(); ++i)
      uvw->Set((LONG)i, faces[i].uvw);
  }
  return op.release();
}

bool WriteObj(const PolygonObject* op, const Matrix& m, const std::string& path, Error* error)
{
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file)
  {
    Fail(error, path, "", "cannot be written");
    return false;
  }
  std::fprintf(file, "# written by plughost\no %s\n", op->GetName().Std().c_str());
  const Vector* points = op->GetPointR();
  for (LONG i = 0; i < op->GetPointCount(); ++i)
  {
    Vector p = m * points[i];
    std::fprintf(file, "v %.17g %.17g %.17g\n", p.x, p.y, p.z);
  }
  const UVWTag* uvw = static_cast<const UVWTag*>(op->GetTag(Tuvw));
  if (uvw && uvw->GetDataCount() != op->GetPolygonCount())
    uvw = nullptr;
  const CPolygon* polygons = op->GetPolygonR();
  if (uvw)
    for (LONG i = 0; i < op->GetPolygonCount(); ++i)
    {
      UVWStruct s;
      uvw->Get(i, s);
      int corners = polygons[i].c == polygons[i].d ? 3 : 4;
      const Vector* uv[4] = {&s.a, &s.b, &s.c, &s.d};
      for (int k = 0; k < corners; ++k)
        std::fprintf(file, "vt %.17g %.17g\n", uv[k]->x, uv[k]->y);
    }
  long long texIndex = 1;
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    const CPolygon& p = polygons[i];
    LONG corner[4] = {p.a, p.b, p.c, p.d};
    int corners = p.c == p.d ? 3 : 4;
    std::fputc('f', file);
    for (int k = 0; k < corners; ++k)
    {
      if (uvw)
        std::fprintf(file, " %d/%lld", (int)corner[k] + 1, texIndex++);
      else
        std::fprintf(file, " %d", (int)corner[k] + 1);
    }
    std::fputc('\n', file);
  }
  bool ok = std::ferror(file) == 0;
  ok = std::fclose(file) == 0 && ok;
  return ok || Fail(error, path, "", "cannot be written");
}
} // namespace scene
} // namespace host
