// The generator's inputs, their change fingerprint, and the mapper links: one record per target mesh with its UV
// corners, areas and bounding box, re-resolved through host links on every use.
#pragma once
#include "morvane.h"

// The four UV corners of one target polygon (a triangle leaves the fourth unused).
struct UVCorners
{
  Real u[4];
  Real v[4];
};

struct MapperLink
{
  MapperLink* next = nullptr;
  BaseContainer links; // MAPPER_SELECTION_TAG, MAPPER_UV_SOURCE, MAPPER_TARGET
  LONG hasSelection = 0;
  PolygonObject* target = nullptr;
  BaseSelect* selection = nullptr;
  UVCorners* uvCorners = nullptr;
  UCHAR* ngonEdges = nullptr;
  UCHAR* triangleFlags = nullptr;
  BaseList2D* uvSource = nullptr;
  Box2D uvBox;
  Real uvArea = 0.0;
  Real area3D = 0.0;
  Matrix matrix; // target space to generator space, at setup
  LONG polygonCount = 0;
};

// The objects the generator maps from, as its settings choose them.
struct MappingInputs
{
  Bool firstChildMode = FALSE;
  Bool twinFlag = FALSE;
  BaseObject* target = nullptr;
  BaseObject* twin = nullptr;
};

// What a rebuild needs of the generator's place.
struct MapperHelp
{
  Matrix generatorMg;
  BaseDocument* doc = nullptr;
};

MappingInputs FindMappingInputs(BaseObject* generator, const BaseContainer* bc, BaseDocument* doc);
// Walks from input up to the generator; input may be replaced by an enclosing generator that takes inputs, or
// cleared when it is the generator or one of its ancestors. topChild is the generator's child on the way.
void FindTopInputChild(BaseObject*& input, BaseObject* generator, BaseObject*& topChild);
BaseObject* CommonAncestor(BaseObject* a, BaseObject* b);

ULONG ChecksumSubtree(ULONG crc, BaseObject* op, LONG dirtyFlags);
ULONG ChecksumAncestors(ULONG crc, BaseObject* op, BaseObject* stop, LONG dirtyFlags);

// Checks the top child's hierarchy clone without building one; sets changed when the children changed. The
// default does nothing; the generator's evaluation installs the host's check.
typedef void (*HierarchyCheck)(BaseObject* generator, HierarchyHelp* hh, BaseObject* topChild, Bool& changed);

// Updates the input fingerprint; inputChanged is set when it changed or a rebuild was forced.
void ComputeInputChecksum(AGenerator* gen, BaseObject* op, HierarchyHelp* hh, HierarchyCheck check, BaseObject* target,
                          BaseObject* targetTop, BaseObject* twin, BaseObject* twinTop, Bool twinFlag,
                          Bool& inputChanged);

BaseObject* PickInputMesh(BaseObject* op, Bool inside);
Bool IsInsideInputGenerator(BaseObject* op);
// FALSE when the mesh cannot be mapped (no UVs, counts or polygon pattern differ) or memory ran out; the
// latter is told through outOfMemory, since it must fail the rebuild rather than drop the mesh.
Bool SetupMapperLink(MapperLink* link, BaseObject* generator, const MapperHelp& help, BaseObject* target,
                     BaseList2D* uvSource, Bool* outOfMemory = nullptr);
Bool PairInputs(AGenerator* gen, BaseObject* generator, const MapperHelp& help, BaseObject* target, BaseObject* twin,
                Bool inside);
Bool CollectSingleInput(AGenerator* gen, BaseObject* generator, const MapperHelp& help, BaseObject* op, Bool inside);
Bool ResolveMapperLink(MapperLink* link, BaseDocument* doc);
void FreeMapperLinks(AGenerator* gen);

// Rebuilds the list when the inputs changed and recomputes the transform and area ratio when anything changed.
// A failed rebuild leaves no list and forces the next evaluation to try again.
Bool RebuildMapperLinks(AGenerator* gen, BaseObject* op, const MapperHelp& help, BaseObject* target, BaseObject* twin,
                        Bool twinFlag, Bool dirty, Bool inputChanged, Bool inside);

// While the generator is disabled its links are kept current from Execute, so the frame and the UV mesh draw.
void RefreshDisabledGenerator(AGenerator* gen, BaseObject* op, BaseDocument* doc);

// Draws the link's cached UV polygons as lines (the used polygons, n-gon inner edges left out).
void DrawMapperLinkUVs(const MapperLink* link, BaseDraw* bd);

// Calls fn(polygon) for each used polygon of the link: the selection clipped to the stored count, else all.
template <class Fn>
void ForEachUsedPolygon(const MapperLink* link, Fn fn)
{
  LONG count = link->polygonCount;
  if (!link->selection)
  {
    for (LONG i = 0; i < count; ++i)
      fn(i);
    return;
  }
  LONG segments = link->selection->GetSegments();
  for (LONG s = 0; s < segments; ++s)
  {
    LONG a = 0, b = 0;
    if (!link->selection->GetRange(s, count, &a, &b))
      continue;
    for (LONG i = a; i <= b; ++i)
      fn(i);
  }
}
