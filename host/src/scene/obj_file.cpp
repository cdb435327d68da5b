// OBJ files: polygon objects in and out. Texture coordinates travel as a UVW tag, (u, 1 - v, 0) per corner (OBJ puts
// v = 0 at the bottom of the image, the host at the top); smoothing groups and normals as a Phong tag with breaks,
// written back as groups and the shading's normals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "files/buffered_text.h"
#include "files/file_io.h"
#include "host_adjacency.h"
#include "host_nodes.h"
#include "host_scene.h"
#include "host_threads.h"
#include "scene/obj_parse.h"
#include "scene/obj_smoothing.h"

namespace host
{
namespace scene
{
using host::files::BufferedText;
using host::files::TextBlock;

namespace
{
template <class T>
void CopyBlocks(const BlockList<T>& list, T* out)
{
  list.ForEachBlock([&](const T* first, size_t count) { out = std::copy(first, first + count, out); });
}

// OBJ's v runs up the image, the host's down: v' = 1 - v both ways. The flip is exact for v in [0.5, 2]; below
// 0.5, 1 - v rounds to a multiple of 2^-53, so a value there comes back within 2^-54.
double FlippedV(double v)
{
  return 1.0 - v;
}

// The texture coordinate of a corner in the host's orientation, or zero where it has none.
Vector TexCoordOf(const ObjMesh& mesh, LONG index)
{
  if (index < 0)
    return Vector();
  const Vector& uv = mesh.texCoords[(size_t)index];
  return Vector(uv.x, FlippedV(uv.y), 0.0);
}

// The faces' texture coordinates into the tag given, else into a new UVW tag.
void AddTexCoords(PolygonObject* op, const ObjMesh& mesh, UVWTag* into)
{
  size_t count = mesh.polygons.Size();
  UVWTag* uvw = into ? into : static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, (LONG)count, op->GetLastTag()));
  if (!uvw || (into && !host::TagAccess::Resize(into, (LONG)count)))
    throw ObjError{"", "out of memory for the texture coordinates"};
  void* handle = uvw->GetDataAddressW();
  for (size_t i = 0; i < count; ++i)
  {
    const CornerIndices& c = mesh.cornerTexCoords[i];
    UVWTag::Set(
      handle, (LONG)i,
      UVWStruct(TexCoordOf(mesh, c[0]), TexCoordOf(mesh, c[1]), TexCoordOf(mesh, c[2]), TexCoordOf(mesh, c[3])));
  }
}

uint64_t GroupOf(const ObjMesh& mesh, size_t polygon)
{
  return polygon < mesh.smoothingGroups.Size() ? mesh.smoothingGroups[polygon] : 0;
}

// The normal polygon's corner at point gives, or null when it gives none.
const Vector* NormalAt(const ObjMesh& mesh, size_t polygon, LONG point)
{
  if (polygon >= mesh.cornerNormals.Size())
    return nullptr;
  const CPolygon& p = mesh.polygons[polygon];
  const LONG corners[4] = {p.a, p.b, p.c, p.d};
  for (int k = 0; k < 4; ++k)
    if (corners[k] == point)
      return mesh.cornerNormals[polygon][k] >= 0 ? &mesh.normals[(size_t)mesh.cornerNormals[polygon][k]] : nullptr;
  return nullptr;
}

bool SameNormal(const Vector* a, const Vector* b)
{
  return a == b || (a && b && *a == *b);
}

// Whether the shading breaks on the edge from..to between two polygons: they are in different smoothing groups
// (or either is in none), or they give either end a different normal.
bool BreaksShading(const ObjMesh& mesh, size_t one, size_t other, LONG from, LONG to)
{
  if (mesh.hasSmoothingGroups)
  {
    uint64_t a = GroupOf(mesh, one), b = GroupOf(mesh, other);
    if (a == 0 || b == 0 || a != b)
      return true;
  }
  return mesh.cornerNormals.Size() > 0 && (!SameNormal(NormalAt(mesh, one, from), NormalAt(mesh, other, from)) ||
                                           !SameNormal(NormalAt(mesh, one, to), NormalAt(mesh, other, to)));
}

// The edge numbers (4 x polygon + side) on which the shading breaks, both sides of each, in order.
std::vector<LONG> ShadingBreaks(const ObjMesh& mesh)
{
  std::vector<LONG> breaks;
  modeling::ForEachSharedEdge(
    mesh.polygons.Size(), mesh.points.Size(), [&](size_t i) -> const CPolygon& { return mesh.polygons[i]; },
    [&](LONG first, LONG edge, LONG from, LONG to) {
      if (BreaksShading(mesh, (size_t)edge / 4, (size_t)first / 4, from, to))
        breaks.insert(breaks.end(), {first, edge});
    });
  std::sort(breaks.begin(), breaks.end());
  return breaks;
}

// A Phong tag when the file smooths any polygon, by smoothing groups or normals, with a break wherever the file
// breaks the shading; a file with neither stays faceted.
void AddPhong(PolygonObject* op, const ObjMesh& mesh)
{
  if (mesh.smoothingGroups.Size() == 0 && mesh.cornerNormals.Size() == 0)
    return;
  if (!op->MakeTag(Tphong, op->GetLastTag()))
    throw ObjError{"", "out of memory for the Phong tag"};
  BaseSelect* breaks = op->GetPhongBreak();
  std::vector<LONG> edges = ShadingBreaks(mesh);
  for (size_t i = 0; i < edges.size();)
  {
    size_t last = i;
    while (last + 1 < edges.size() && edges[last + 1] <= edges[last] + 1)
      ++last;
    if (!breaks->SelectAll(edges[i], edges[last]))
      throw ObjError{"", "out of memory for the Phong breaks"};
    i = last + 1;
  }
}

// The points and polygons of the mesh into op, with texture coordinates when the file has them and a Phong tag when
// it smooths.
void FillObject(PolygonObject* op, const ObjMesh& mesh, ObjTexCoords& texCoords)
{
  if (mesh.points.Size() > (size_t)MAXLONGl)
    throw ObjError{"", "too many points"};
  if (mesh.polygons.Size() > (size_t)MAXLONGl)
    throw ObjError{"", "too many polygons"};
  if (!op->ResizeObject((LONG)mesh.points.Size(), (LONG)mesh.polygons.Size()))
    throw ObjError{"", "out of memory"};
  CopyBlocks(mesh.points, op->GetPointW());
  CopyBlocks(mesh.polygons, op->GetPolygonW());
  texCoords.read = mesh.cornerTexCoords.Size() > 0;
  if (texCoords.read)
    AddTexCoords(op, mesh, texCoords.into);
  AddPhong(op, mesh);
}

// One warning per kind of record that a file holds and that is not read, at its first, in the order of the lines.
std::vector<Error> RecordsNotRead(const std::string& path, const ObjMesh& mesh)
{
  std::vector<std::pair<size_t, std::string>> found;
  if (mesh.firstLineRecord > 0)
    found.push_back({mesh.firstLineRecord, "lines are not read; only faces become polygons"});
  if (mesh.firstMaterialLibrary > 0)
    found.push_back({mesh.firstMaterialLibrary, "material libraries are not read; the object gets no materials"});
  std::sort(found.begin(), found.end());
  std::vector<Error> warnings;
  for (const auto& f : found)
    warnings.push_back(Error{path, "line " + std::to_string(f.first), f.second});
  return warnings;
}

void FreeObject(PolygonObject* op)
{
  BaseObject* o = op;
  BaseObject::Free(o);
}
} // namespace

bool ReadObjInto(const std::string& path, PolygonObject* op, Error* error, std::vector<Error>* warnings,
                 ObjTexCoords* texCoords)
{
  ObjTexCoords newTag;
  if (!texCoords)
    texCoords = &newTag;
  std::string text;
  if (!host::files::ReadRegularFile(path, text, error))
    return false;
  try
  {
    // Material libraries are never opened: materials are not used, and a library's path could lead outside the
    // scene's folder.
    ObjMesh mesh;
    ParseObj(text.data(), text.size(), mesh);
    FillObject(op, mesh, *texCoords);
    ReportWarnings(RecordsNotRead(path, mesh), warnings);
    return true;
  }
  catch (const ObjError& e)
  {
    return Fail(error, path, e.place, e.reason);
  }
}

PolygonObject* ReadObj(const std::string& path, Error* error, std::vector<Error>* warnings)
{
  std::unique_ptr<PolygonObject, void (*)(PolygonObject*)> op(PolygonObject::Alloc(0, 0), FreeObject);
  if (!op)
  {
    Fail(error, path, "", "out of memory");
    return nullptr;
  }
  return ReadObjInto(path, op.get(), error, warnings) ? op.release() : nullptr;
}

namespace
{
int CornerCount(const CPolygon& p)
{
  return p.c == p.d ? 3 : 4;
}

// " 12": a point's number as a face or line names it (the int the file format has).
template <class Out>
void WriteIndex(Out& out, LONG number)
{
  out.Char(' ');
  out.Integer((int)number);
}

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
    for (int k = 0; k < CornerCount(polygons[i]); ++k)
      if (!std::isfinite(uv[k]->x) || !std::isfinite(uv[k]->y))
        return i;
  }
  return -1;
}

// A line object's segments as OBJ lines; a closed segment ends at its first point again.
void WriteLines(BufferedText& out, const LineObject* line)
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
      out.Char('l');
      for (LONG i = 0; i < n; ++i)
        WriteIndex(out, first + i + 1);
      if (segments[s].closed)
        WriteIndex(out, first + 1);
      out.Char('\n');
    }
    first += n > 0 ? n : 0;
  }
}

// Records first .. last - 1 of a kind, formatted into a block.
using FormatRecords = std::function<void(TextBlock& block, LONG first, LONG last)>;

// Formats count records in blocks on the workers and writes the blocks in order: number formatting is most of a
// large file's writing time.
void WriteRecords(BufferedText& out, LONG count, const FormatRecords& format)
{
  const LONG kRecordsPerBlock = 32768;
  const int kBlocksAtOnce = 16;
  std::vector<TextBlock> blocks(kBlocksAtOnce);
  for (LONG first = 0; first < count; first += kRecordsPerBlock * kBlocksAtOnce)
  {
    int n = (int)std::min<LONG>(kBlocksAtOnce, (count - first + kRecordsPerBlock - 1) / kRecordsPerBlock);
    host::threads::RunOnWorkers(n, [&](int b) {
      LONG from = first + b * kRecordsPerBlock;
      blocks[(size_t)b].Clear();
      format(blocks[(size_t)b], from, std::min(count, from + kRecordsPerBlock));
    });
    for (int b = 0; b < n; ++b)
      out.Text(blocks[(size_t)b].Data(), blocks[(size_t)b].Size());
  }
}

// "v x y z" and its kin: a keyword of length bytes with its space, and a vector.
void VectorRecord(TextBlock& block, const char* keyword, size_t length, const Vector& v)
{
  block.Text(keyword, length);
  block.Real(v.x);
  block.Char(' ');
  block.Real(v.y);
  block.Char(' ');
  block.Real(v.z);
  block.Char('\n');
}

void WritePoints(BufferedText& out, const PointObject* object, const Matrix& m)
{
  const Vector* points = object->GetPointR();
  WriteRecords(out, object->GetPointCount(), [&](TextBlock& block, LONG first, LONG last) {
    for (LONG i = first; i < last; ++i)
      VectorRecord(block, "v ", 2, m * points[i]);
  });
}

// One texture coordinate per written corner, polygon by polygon.
void WriteTexCoords(BufferedText& out, const PolygonObject* op, const UVWTag* uvw)
{
  const CPolygon* polygons = op->GetPolygonR();
  WriteRecords(out, op->GetPolygonCount(), [&](TextBlock& block, LONG first, LONG last) {
    for (LONG i = first; i < last; ++i)
    {
      UVWStruct s;
      uvw->Get(i, s);
      const Vector* uv[4] = {&s.a, &s.b, &s.c, &s.d};
      for (int k = 0; k < CornerCount(polygons[i]); ++k)
      {
        block.Text("vt ", 3);
        block.Real(uv[k]->x);
        block.Char(' ');
        block.Real(FlippedV(uv[k]->y));
        block.Char('\n');
      }
    }
  });
}

// The number of the first texture coordinate of each polygon: one per written corner before it, from 1.
std::vector<long long> FirstTexCoordNumbers(const PolygonObject* op)
{
  std::vector<long long> numbers((size_t)op->GetPolygonCount());
  long long next = 1;
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    numbers[(size_t)i] = next;
    next += CornerCount(op->GetPolygonR()[i]);
  }
  return numbers;
}

// The distinct normals of the smoothing, numbered from 1 in their order.
void WriteNormals(BufferedText& out, const std::vector<Vector>& normals)
{
  WriteRecords(out, (LONG)normals.size(), [&](TextBlock& block, LONG first, LONG last) {
    for (LONG i = first; i < last; ++i)
      VectorRecord(block, "vn ", 3, normals[(size_t)i]);
  });
}

// "s 12" before a polygon whose smoothing group is not the one before it.
void WriteGroupChange(TextBlock& block, const std::vector<uint64_t>& groups, LONG polygon)
{
  if (groups.empty() || (polygon > 0 && groups[(size_t)polygon] == groups[(size_t)polygon - 1]))
    return;
  block.Text("s ", 2);
  block.Integer((long long)groups[(size_t)polygon]);
  block.Char('\n');
}

// Faces by point numbers from 1, with the texture coordinates' numbers when they were written and the normals'
// when the smoothing has them, each face after its smoothing group.
void WriteFaces(BufferedText& out, const PolygonObject* op, bool withTexCoords, const ObjSmoothing& smoothing)
{
  const CPolygon* polygons = op->GetPolygonR();
  std::vector<long long> texNumbers = withTexCoords ? FirstTexCoordNumbers(op) : std::vector<long long>();
  const bool withNormals = !smoothing.cornerNormals.empty();
  WriteRecords(out, op->GetPolygonCount(), [&](TextBlock& block, LONG first, LONG last) {
    for (LONG i = first; i < last; ++i)
    {
      WriteGroupChange(block, smoothing.groups, i);
      const CPolygon& p = polygons[i];
      LONG corner[4] = {p.a, p.b, p.c, p.d};
      block.Char('f');
      for (int k = 0; k < CornerCount(p); ++k)
      {
        WriteIndex(block, corner[k] + 1);
        if (withTexCoords || withNormals)
          block.Char('/');
        if (withTexCoords)
          block.Integer(texNumbers[(size_t)i] + k);
        if (withNormals)
        {
          block.Char('/');
          block.Integer((long long)smoothing.cornerNormals[4 * (size_t)i + (size_t)k] + 1);
        }
      }
      block.Char('\n');
    }
  });
}

bool WriteObjText(const PointObject* object, const Matrix& m, std::FILE* file)
{
  BufferedText out(file);
  out.Text("# written by plughost\no ");
  out.Text(object->GetName().Std().c_str()); // up to a NUL, as the name is a C string in the file
  out.Char('\n');
  WritePoints(out, object, m);
  if (object->GetType() == Oline)
    WriteLines(out, static_cast<const LineObject*>(object));
  if (object->IsInstanceOf(Opolygon))
  {
    const PolygonObject* op = static_cast<const PolygonObject*>(object);
    const UVWTag* uvw = WrittenUVs(object);
    if (uvw)
      WriteTexCoords(out, op, uvw);
    ObjSmoothing smoothing = SmoothingToWrite(op, m);
    WriteNormals(out, smoothing.normals);
    WriteFaces(out, op, uvw != nullptr, smoothing);
  }
  return out.Flush() && std::ferror(file) == 0;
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
