// OBJ files: polygon objects in and out. Texture coordinates travel as a UVW tag, (u, v, 0) per corner.
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include <tiny_obj_loader.h>

#include "files/file_io.h"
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

// The faces and whether any corner has a texture coordinate.
struct ObjFaces
{
  std::vector<ObjFace> faces;
  bool hasUV = false;
};

// Thrown by the stages of the reader: the place in the file ("line 12", "vertex 3") and the reason.
struct ObjError
{
  std::string place;
  std::string reason;
};

void FreeObject(PolygonObject* op)
{
  BaseObject* o = op;
  BaseObject::Free(o);
}

using OwnedObject = std::unique_ptr<PolygonObject, void (*)(PolygonObject*)>;

// The record keyword of each line with its line number, for checks the parser does not make.
template <class Visit>
void ForEachRecord(const std::string& text, Visit visit)
{
  size_t line = 1;
  for (size_t begin = 0; begin < text.size(); ++line)
  {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos)
      end = text.size();
    visit(line, text.substr(begin, end - begin));
    begin = end + 1;
  }
}

size_t CornerCount(const std::string& record)
{
  std::istringstream words(record);
  std::string word;
  size_t count = 0;
  words >> word;
  while (words >> word)
    ++count;
  return count;
}

// Stage 1: a text the parser can read whole. The parser skips what it does not understand, so a UTF-16 file
// would come in empty and a face of two corners would vanish; both are refused here with their place.
void CheckText(const std::string& text)
{
  if (text.find('\0') != std::string::npos)
    throw ObjError{"", "not an OBJ text file (it holds NUL bytes; UTF-16 is not read)"};
  ForEachRecord(text, [](size_t line, const std::string& record) {
    size_t first = record.find_first_not_of(" \t");
    if (first != std::string::npos && record.compare(first, 2, "f ") == 0 && CornerCount(record.substr(first)) < 3)
      throw ObjError{"line " + std::to_string(line), "a face has at least three corners"};
  });
}

// The line of the index-th vertex record (from 0), for messages.
std::string VertexPlace(const std::string& text, size_t index)
{
  std::string place = "vertex " + std::to_string(index + 1);
  size_t seen = 0;
  ForEachRecord(text, [&](size_t line, const std::string& record) {
    size_t first = record.find_first_not_of(" \t");
    if (first != std::string::npos && record.compare(first, 2, "v ") == 0 && seen++ == index)
      place = "line " + std::to_string(line);
  });
  return place;
}

// Stage 2: the points, each finite.
std::vector<Vector> ReadPoints(const tinyobj::attrib_t& attrib, const std::string& text)
{
  size_t count = attrib.vertices.size() / 3;
  if (count > (size_t)MAXLONGl)
    throw ObjError{"", "too many points"};
  std::vector<Vector> points(count);
  for (size_t i = 0; i < count; ++i)
  {
    points[i] = Vector(attrib.vertices[3 * i], attrib.vertices[3 * i + 1], attrib.vertices[3 * i + 2]);
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
      throw ObjError{VertexPlace(text, i), "a point's coordinates are not finite numbers"};
  }
  return points;
}

Vector TexCoord(const tinyobj::attrib_t& attrib, int index)
{
  if (index < 0 || (size_t)index * 2 + 1 >= attrib.texcoords.size())
    return Vector();
  return Vector(attrib.texcoords[(size_t)index * 2], attrib.texcoords[(size_t)index * 2 + 1], 0.0);
}

// Stage 3: the faces of every shape; quadrangles stay whole, larger faces become a fan of triangles.
ObjFaces ReadFaces(const tinyobj::ObjReader& reader, size_t pointCount)
{
  const tinyobj::attrib_t& attrib = reader.GetAttrib();
  ObjFaces result;
  for (size_t s = 0; s < reader.GetShapes().size(); ++s)
  {
    const tinyobj::mesh_t& mesh = reader.GetShapes()[s].mesh;
    size_t offset = 0;
    for (size_t f = 0; f < mesh.num_face_vertices.size(); ++f)
    {
      size_t n = mesh.num_face_vertices[f];
      std::string where = "shape " + std::to_string(s) + ", face " + std::to_string(f);
      if (n < 3 || offset + n > mesh.indices.size())
        throw ObjError{where, "a face has at least three corners"};
      std::vector<LONG> corners(n);
      std::vector<Vector> uv(n);
      for (size_t k = 0; k < n; ++k)
      {
        const tinyobj::index_t& index = mesh.indices[offset + k];
        if (index.vertex_index < 0 || (size_t)index.vertex_index >= pointCount)
          throw ObjError{where, "corner index " + std::to_string(index.vertex_index + 1) +
                                  " is beyond the point count " + std::to_string(pointCount)};
        corners[k] = (LONG)index.vertex_index;
        result.hasUV = result.hasUV || index.texcoord_index >= 0;
        uv[k] = TexCoord(attrib, index.texcoord_index);
      }
      offset += n;
      if (n == 4)
        result.faces.push_back(
          {CPolygon(corners[0], corners[1], corners[2], corners[3]), UVWStruct(uv[0], uv[1], uv[2], uv[3])});
      else
        for (size_t k = 1; k + 1 < n; ++k)
          result.faces.push_back(
            {CPolygon(corners[0], corners[k], corners[k + 1]), UVWStruct(uv[0], uv[k], uv[k + 1])});
    }
  }
  if (result.faces.size() > (size_t)MAXLONGl)
    throw ObjError{"", "too many polygons"};
  return result;
}

// Stage 4: the polygon object, with a UVW tag when the file has texture coordinates.
OwnedObject MakeObject(const std::vector<Vector>& points, const ObjFaces& faces)
{
  OwnedObject op(PolygonObject::Alloc((LONG)points.size(), (LONG)faces.faces.size()), FreeObject);
  if (!op)
    throw ObjError{"", "out of memory"};
  std::copy(points.begin(), points.end(), op->GetPointW());
  CPolygon* polygons = op->GetPolygonW();
  for (size_t i = 0; i < faces.faces.size(); ++i)
    polygons[i] = faces.faces[i].polygon;
  if (faces.hasUV)
  {
    UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, (LONG)faces.faces.size()));
    if (!uvw)
      throw ObjError{"", "out of memory for the texture coordinates"};
    for (size_t i = 0; i < faces.faces.size(); ++i)
      uvw->Set((LONG)i, faces.faces[i].uvw);
  }
  return op;
}
} // namespace

PolygonObject* ReadObj(const std::string& path, Error* error)
{
  std::string text;
  if (!host::files::ReadRegularFile(path, text, error))
    return nullptr;
  try
  {
    CheckText(text);
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    // From the text, so that "mtllib" lines are never followed: materials are not used, and a material path
    // could lead outside the scene's folder.
    if (!reader.ParseFromString(text, "", config) || !reader.Valid())
      throw ObjError{"", reader.Error().empty() ? std::string("cannot be read as OBJ") : reader.Error()};
    std::vector<Vector> points = ReadPoints(reader.GetAttrib(), text);
    return MakeObject(points, ReadFaces(reader, points.size())).release();
  }
  catch (const ObjError& e)
  {
    Fail(error, path, e.place, e.reason);
    return nullptr;
  }
}

namespace
{
bool IsFinite(const Vector& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The point of a polygon object's points that is not finite once transformed, or -1.
LONG FirstNonFinitePoint(const PointObject* op, const Matrix& m)
{
  const Vector* points = op->GetPointR();
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    if (!IsFinite(m * points[i]))
      return i;
  return -1;
}

// The UVW tag whose records are written with the polygons, or null.
const UVWTag* WrittenUVs(const PointObject* object)
{
  if (!object->IsInstanceOf(Opolygon))
    return nullptr;
  const PolygonObject* op = static_cast<const PolygonObject*>(object);
  const UVWTag* uvw = static_cast<const UVWTag*>(op->GetTag(Tuvw));
  return uvw && uvw->GetDataCount() == op->GetPolygonCount() ? uvw : nullptr;
}

// The polygon whose written UV coordinates are not finite, or -1.
LONG FirstNonFiniteUV(const PointObject* object)
{
  const UVWTag* uvw = WrittenUVs(object);
  if (!uvw)
    return -1;
  const CPolygon* polygons = static_cast<const PolygonObject*>(object)->GetPolygonR();
  for (LONG i = 0; i < uvw->GetDataCount(); ++i)
  {
    UVWStruct s;
    uvw->Get(i, s);
    const Vector* uv[4] = {&s.a, &s.b, &s.c, &s.d};
    for (int k = 0; k < (polygons[i].c == polygons[i].d ? 3 : 4); ++k)
      if (!std::isfinite(uv[k]->x) || !std::isfinite(uv[k]->y))
        return i;
  }
  return -1;
}

// A line object's segments as OBJ lines; a closed segment ends at its first point again.
void WriteLines(std::FILE* file, const LineObject* line)
{
  LONG pcnt = line->GetPointCount();
  const Segment* segments = line->GetSegmentR();
  LONG scnt = line->GetSegmentCount();
  Segment whole{pcnt, FALSE};
  if (scnt == 0)
    segments = &whole, scnt = 1;
  LONG first = 0;
  for (LONG s = 0; s < scnt && first < pcnt; ++s)
  {
    LONG n = segments[s].cnt;
    if (n > pcnt - first)
      n = pcnt - first;
    if (n >= 2)
    {
      std::fputc('l', file);
      for (LONG i = 0; i < n; ++i)
        std::fprintf(file, " %d", (int)(first + i + 1));
      if (segments[s].closed)
        std::fprintf(file, " %d", (int)(first + 1));
      std::fputc('\n', file);
    }
    first += n > 0 ? n : 0;
  }
}

bool WriteObjText(const PointObject* object, const Matrix& m, std::FILE* file)
{
  std::fprintf(file, "# written by plughost\no %s\n", object->GetName().Std().c_str());
  const Vector* points = object->GetPointR();
  for (LONG i = 0; i < object->GetPointCount(); ++i)
  {
    Vector p = m * points[i];
    std::fprintf(file, "v %.17g %.17g %.17g\n", p.x, p.y, p.z);
  }
  if (object->GetType() == Oline)
    WriteLines(file, static_cast<const LineObject*>(object));
  const PolygonObject* op = object->IsInstanceOf(Opolygon) ? static_cast<const PolygonObject*>(object) : nullptr;
  const UVWTag* uvw = WrittenUVs(object);
  const CPolygon* polygons = op ? op->GetPolygonR() : nullptr;
  LONG polygonCount = op ? op->GetPolygonCount() : 0;
  if (uvw)
    for (LONG i = 0; i < polygonCount; ++i)
    {
      UVWStruct s;
      uvw->Get(i, s);
      int corners = polygons[i].c == polygons[i].d ? 3 : 4;
      const Vector* uv[4] = {&s.a, &s.b, &s.c, &s.d};
      for (int k = 0; k < corners; ++k)
        std::fprintf(file, "vt %.17g %.17g\n", uv[k]->x, uv[k]->y);
    }
  long long texIndex = 1;
  for (LONG i = 0; i < polygonCount; ++i)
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
  return std::ferror(file) == 0;
}
} // namespace

std::string NonFiniteInMesh(const PointObject* op, const Matrix& m)
{
  LONG point = FirstNonFinitePoint(op, m);
  if (point >= 0)
    return "point " + std::to_string(point) + " of " + op->GetName().Std() + " is not finite";
  LONG polygon = FirstNonFiniteUV(op);
  if (polygon >= 0)
    return "the UV coordinates of polygon " + std::to_string(polygon) + " of " + op->GetName().Std() +
           " are not finite";
  return "";
}

bool WriteObj(const PointObject* op, const Matrix& m, const std::string& path, Error* error)
{
  // OBJ has no way to say "not a number"; such a file would read back as something else.
  std::string nonFinite = NonFiniteInMesh(op, m);
  if (!nonFinite.empty())
    return Fail(error, path, "", nonFinite + ", so the mesh is not written");
  return host::files::WriteThroughTemporary(
    path,
    [&](const std::string& temporary) {
      std::FILE* file = std::fopen(temporary.c_str(), "w");
      if (!file)
        return false;
      bool ok = WriteObjText(op, m, file);
      return std::fclose(file) == 0 && ok;
    },
    error);
}
} // namespace scene
} // namespace host
