// Reading a built UV components mesh: component views, UV write-back through the quad-split codes, measures,
// selections and the export of every component as a flat polygon object.
#include "api_basedocument.h"
#include "api_baselist.h"
#include "ge_memory.h"
#include "ge_string.h"
#include "uvcomponentsmesh.h"

namespace
{
// Start value for GetUVBounds: each minimum starts at it and each maximum at its negative, so the
// first vertex replaces all four. A component with no vertices keeps these values, with each
// minimum above its maximum.
const Real kUnboundedUV = 9.000000202358129e18; // 9e18 in single precision
// UV coordinates become point x and y multiplied by this: a UV of (0.25, 0.5) becomes the point
// (25, 50, 0).
const Real kExportScale = 100.0;
// Upper limit handed to GetRange in SelectionsEqual, so that ranges are compared as stored rather
// than clipped to an element count.
const LONG kLargestRange = 0x7FFFFFFF;

// The point selections of an exported component, in the order they are made.
enum ExportSelection
{
  kBorderSelection,
  kNeighbouredSelection,
  kMarkedSelection,
  kInnerSelection,
  // Sizes both the name table and the per-object selection array; the enumerators index
  // kExportSelectionNames in the same order.
  kExportSelectionCount
};
const char* const kExportSelectionNames[kExportSelectionCount] = {"border vertices", "neighbored vertices",
                                                                  "selected vertices", "inner vertices"};

// Counts the vertices that carry neither the border nor the neighboured bit. ExportComponent uses
// the result as a prefix length, so its inner selection holds exactly the inner vertices only when
// the build numbered inner vertices first.
LONG InnerVertexCount(const UCHAR* flags, LONG vertexCount)
{
  LONG inner = vertexCount;
  for (LONG j = 0; j < vertexCount; ++j)
    if (flags[j] & (kVertexBorder | kVertexNeighboured))
      --inner;
  return inner;
}

// Builds one flat polygon object from a component. It copies the component's polygons, lays out
// its UVs as points at z = 0, and adds four point selection tags filled from the vertex flags.
// Returns null only when the object cannot be allocated.
PolygonObject* ExportComponent(const UVComponent& component, LONG index, const BaseObject* source)
{
  PolygonObject* op = PolygonObject::Alloc(component.vertexCount, component.polygonCount);
  if (!op)
    return nullptr;
  LONG inner = InnerVertexCount(component.vertexFlags, component.vertexCount);
  CPolygon* polygons = op->GetPolygonW();
  // The component's polygons already use component-local vertex numbers, so they index the new
  // object's points directly.
  for (LONG i = 0; i < component.polygonCount; ++i)
    polygons[i] = component.polygons[i];
  Vector* points = op->GetPointW();
  for (LONG j = 0; j < component.vertexCount; ++j)
    points[j] = Vector(component.uvs[j].u * kExportScale, component.uvs[j].v * kExportScale, 0.0);
  // With no source object the name is just the suffix, for example "-comp3".
  String name = source ? source->GetName() : String();
  name += String("-comp");
  name += LongToString(index);
  op->SetName(name);

  // Zero-initialised, so a tag that cannot be made leaves a null entry, and the marking loop below
  // skips that selection.
  BaseSelect* selections[kExportSelectionCount] = {};
  for (LONG s = 0; s < kExportSelectionCount; ++s)
  {
    BaseTag* tag = op->MakeTag(Tpointselection);
    if (!tag)
      continue; // the object is still worth having without this selection
    tag->SetName(String(kExportSelectionNames[s]));
    selections[s] = static_cast<SelectionTag*>(tag)->GetBaseSelect();
  }
  // One pass over the vertices; a vertex can be added to several selections at once.
  for (LONG j = 0; j < component.vertexCount; ++j)
  {
    UCHAR flags = component.vertexFlags[j];
    if ((flags & kVertexBorder) && selections[kBorderSelection])
      selections[kBorderSelection]->Select(j);
    if ((flags & kVertexNeighboured) && selections[kNeighbouredSelection])
      selections[kNeighbouredSelection]->Select(j);
    if ((flags & kVertexMarkedEdge) && selections[kMarkedSelection])
      selections[kMarkedSelection]->Select(j);
    // Selects indices 0 .. inner - 1, the leading part of the vertex range.
    if (j < inner && selections[kInnerSelection])
      selections[kInnerSelection]->Select(j);
  }
  // Sent after the points, polygons and tags are written, so the object refreshes its caches.
  op->Message(MSG_UPDATE);
  return op;
}
} // namespace

// Releases the seven buffers and zeroes the counts. With componentCount at 0, GetComponent rejects
// every index afterwards. Always returns 0.
LONG UVComponentsMesh::Free()
{
  GeFree(polygons);
  GeFree(uvs);
  GeFree(points);
  GeFree(vertexFlags);
  GeFree(polygonInfo);
  GeFree(polygonOffsets);
  GeFree(vertexOffsets);
  polygonCount = 0;
  vertexCount = 0;
  componentCount = 0;
  return 0;
}

// Returns views into the mesh's arrays, not copies. Component i spans offsets[i] .. offsets[i + 1]
// - 1, so both offset arrays need componentCount + 1 entries. Example: polygonOffsets {0, 4, 10}
// gives component 1 six polygons starting at 4.
Bool UVComponentsMesh::GetComponent(LONG i, UVComponent* component) const
{
  if (!component || i < 0 || i >= componentCount || !polygonOffsets || !vertexOffsets)
    return FALSE;
  LONG firstPolygon = polygonOffsets[i];
  LONG firstVertex = vertexOffsets[i];
  component->polygons = polygons + firstPolygon;
  component->polygonInfo = polygonInfo + firstPolygon;
  component->points = points + firstVertex;
  component->uvs = uvs + firstVertex;
  component->vertexFlags = vertexFlags + firstVertex;
  component->polygonCount = polygonOffsets[i + 1] - firstPolygon;
  component->vertexCount = vertexOffsets[i + 1] - firstVertex;
  return TRUE;
}

// Maps a split code to the quad corners (0..3 for a..d) that a triangle came from. The first AC
// half is a b c, the second AC half c d a, the first BD half a b d and the second BD half b c d.
// An unknown code leaves corners unchanged.
void QuadSplitCorners(ULONG code, LONG corners[3])
{
  switch (code)
  {
    case kWholeTriangle:
    case kSplitACFirst: corners[0] = 0, corners[1] = 1, corners[2] = 2; break;
    case kSplitACSecond: corners[0] = 2, corners[1] = 3, corners[2] = 0; break;
    case kSplitBDFirst: corners[0] = 0, corners[1] = 1, corners[2] = 3; break;
    case kSplitBDSecond: corners[0] = 1, corners[1] = 2, corners[2] = 3; break;
    default: break;
  }
}

// Writes a triangle's UVs back into its source polygon's record, touching only x and y. The second
// half of a split writes the one corner that the first half lacks: d for AC, from its second
// vertex, and c for BD.
void WriteTriangleUVs(const UVCoordinate& uv0, const UVCoordinate& uv1, const UVCoordinate& uv2,
                      const UVCoordinate& uv3, ULONG code, UVWStruct* uvw)
{
  auto write = [](Vector& corner, const UVCoordinate& uv) {
    corner.x = uv.u;
    corner.y = uv.v;
  };
  switch (code)
  {
    // A whole triangle has t.c equal to t.d, so the d slot gets the same UV as c.
    case kWholeTriangle: write(uvw->a, uv0), write(uvw->b, uv1), write(uvw->c, uv2), write(uvw->d, uv3); break;
    case kSplitACFirst: write(uvw->a, uv0), write(uvw->b, uv1), write(uvw->c, uv2); break;
    case kSplitACSecond: write(uvw->d, uv1); break;
    case kSplitBDFirst: write(uvw->a, uv0), write(uvw->b, uv1), write(uvw->d, uv2); break;
    case kSplitBDSecond: write(uvw->c, uv1); break;
    default: break;
  }
}

namespace
{
void WriteComponentTriangle(const UVComponent& component, LONG i, UVWStruct* uvw)
{
  const CPolygon& t = component.polygons[i];
  WriteTriangleUVs(component.uvs[t.a], component.uvs[t.b], component.uvs[t.c], component.uvs[t.d],
                   component.polygonInfo[i] & kQuadSplitMask, uvw);
}
} // namespace

// Indexes uvws by source polygon number. The array must cover every source index in polygonInfo,
// and both halves of a split quad write into the same record.
void StoreComponentUVs(const UVComponent& component, UVWStruct* uvws)
{
  for (LONG i = 0; i < component.polygonCount; ++i)
    WriteComponentTriangle(component, i, &uvws[component.polygonInfo[i] & kSourcePolygonMask]);
}

// Reads, changes and writes back each record. Sources at or past the tag's record count are
// skipped, and the result is still TRUE.
Bool StoreComponentUVsInTag(const UVComponent& component, UVWTag* tag)
{
  if (!tag)
    return FALSE;
  void* handle = tag->GetDataAddressW();
  LONG records = tag->GetDataCount();
  for (LONG i = 0; i < component.polygonCount; ++i)
  {
    LONG source = (LONG)(component.polygonInfo[i] & kSourcePolygonMask);
    if (source >= records)
      continue;
    UVWStruct uvw;
    UVWTag::Get(handle, source, uvw);
    WriteComponentTriangle(component, i, &uvw);
    UVWTag::Set(handle, source, uvw);
  }
  return TRUE;
}

LONG CountInnerVertices(const UVComponent& component)
{
  return InnerVertexCount(component.vertexFlags, component.vertexCount);
}

// Adds the source polygon of each triangle; both halves of a split quad select the same index.
void SelectComponentPolygons(const UVComponent& component, BaseSelect* selection)
{
  if (!selection)
    return;
  for (LONG i = 0; i < component.polygonCount; ++i)
    selection->Select((LONG)(component.polygonInfo[i] & kSourcePolygonMask));
}

UVBounds GetUVBounds(const UVComponent& component)
{
  UVBounds bounds{kUnboundedUV, kUnboundedUV, -kUnboundedUV, -kUnboundedUV};
  for (LONG j = 0; j < component.vertexCount; ++j)
  {
    const UVCoordinate& uv = component.uvs[j];
    if (uv.u < bounds.minU)
      bounds.minU = uv.u;
    if (uv.v < bounds.minV)
      bounds.minV = uv.v;
    if (uv.u > bounds.maxU)
      bounds.maxU = uv.u;
    if (uv.v > bounds.maxV)
      bounds.maxV = uv.v;
  }
  return bounds;
}

// Two nulls compare equal and a single null compares unequal. Otherwise the segment counts and
// then each segment's first and last index must match.
Bool SelectionsEqual(const BaseSelect* a, const BaseSelect* b)
{
  if (!a || !b)
    return a == b;
  if (a->GetSegments() != b->GetSegments())
    return FALSE;
  for (LONG seg = 0; seg < a->GetSegments(); ++seg)
  {
    LONG a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    a->GetRange(seg, kLargestRange, &a0, &a1);
    b->GetRange(seg, kLargestRange, &b0, &b1);
    if (a0 != b0 || a1 != b1)
      return FALSE;
  }
  return TRUE;
}

// Inserts each exported object at the top level of the document. Components that fail GetComponent
// or allocation are skipped, and EventAdd is called once at the end.
void ExportComponentsAsObjects(const UVComponentsMesh& mesh, BaseDocument* doc, const BaseObject* source)
{
  if (!doc)
    return;
  for (LONG i = 0; i < mesh.componentCount; ++i)
  {
    UVComponent component;
    if (!mesh.GetComponent(i, &component))
      continue;
    PolygonObject* op = ExportComponent(component, i, source);
    if (op)
      doc->InsertObject(op, nullptr, nullptr);
  }
  EventAdd();
}
