// The generator's inputs, their change fingerprint, and the list of mapper links kept per target mesh.
#include "mapperlinks.h"

#include <cmath>
#include <new>

#include "changefingerprint.h"
#include "geometryinlines.h"
#include "recttransform.h"

namespace
{
// Allocation tags of the records and their arrays.
const char* const kMapperTagFile = "adeformer_v4";
const LONG kPairedRecordLine = 703;
const LONG kSingleRecordLine = 758;
const LONG kTriangleFlagsLine = 382;
const LONG kTwinCornersLine = 409;
const LONG kUVWCornersLine = 429;
// Parent chains longer than this are cut when looking for a common ancestor.
const LONG kMaxAncestorChain = 127;
// Inputs are hashed on both their matrix and data dirty counts, while ancestors contribute only
// their matrix (see ChecksumInput).
const LONG kInputDirtyFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA;
const LONG kGeneratorAndInput = OBJECT_GENERATOR | OBJECT_INPUT;

// Both bits are required; an object with only one of them does not count.
Bool IsGeneratorWithInputs(const BaseObject* op)
{
  return (op->GetInfo() & kGeneratorAndInput) == kGeneratorAndInput;
}

// Strict ancestry: op is not counted as its own ancestor, and a null op has none.
Bool IsAncestorOf(const BaseObject* candidate, const BaseObject* op)
{
  for (const BaseObject* up = op ? op->GetUp() : nullptr; up; up = up->GetUp())
    if (up == candidate)
      return TRUE;
  return FALSE;
}

// Raw tagged memory with the record built in place; ReleaseMapperLink is its matching release,
// destroying the record before freeing the block.
MapperLink* AllocMapperLink(LONG line)
{
  void* block = GeAllocTagged((VLONG)sizeof(MapperLink), line, kMapperTagFile);
  return block ? new (block) MapperLink : nullptr;
}

void FreeLinkArrays(MapperLink* link)
{
  GeFree(link->uvCorners);
  GeFree(link->ngonEdges);
  GeFree(link->triangleFlags);
}

void ReleaseMapperLink(MapperLink* link)
{
  if (!link)
    return;
  FreeLinkArrays(link);
  link->~MapperLink();
  GeFreeBlock(link);
}

// Inserts at the head, so the list holds links in the reverse of the order they were collected.
void PushMapperLink(AGenerator* gen, MapperLink* link)
{
  link->next = gen->mappers;
  gen->mappers = link;
}

void ResetLink(MapperLink* link)
{
  link->links = BaseContainer();
  link->hasSelection = 0;
  link->target = nullptr;
  link->selection = nullptr;
  link->uvSource = nullptr;
  link->matrix = Matrix();
  link->uvArea = 0.0;
  link->area3D = 0.0;
  link->uvBox = Box2D();
  link->polygonCount = 0;
}

void WidenBox(Box2D& box, Real x, Real y)
{
  box.minX = FMin(box.minX, x);
  box.minY = FMin(box.minY, y);
  box.maxX = FMax(box.maxX, x);
  box.maxY = FMax(box.maxY, y);
}

// At least one entry is allocated, so a mesh with no polygons still gets a non-null block and
// counts as set up.
UVCorners* AllocCorners(LONG count, LONG line)
{
  return static_cast<UVCorners*>(
    GeAllocTagged((VLONG)sizeof(UVCorners) * (count > 0 ? count : 1), line, kMapperTagFile));
}

// UV corners of a flat twin: its points in generator space; the polygon pattern must match the target's.
UVCorners* CornersFromTwin(PolygonObject* target, PolygonObject* twin, const Matrix& generatorMg, Bool& outOfMemory)
{
  // A polygon count or triangle/quad pattern that differs returns null without setting
  // outOfMemory, so the caller drops this mesh instead of treating it as an allocation failure.
  LONG count = target->GetPolygonCount();
  if (twin->GetPolygonCount() != count)
    return nullptr;
  const CPolygon* tp = target->GetPolygonR();
  const CPolygon* wp = twin->GetPolygonR();
  for (LONG i = 0; i < count; ++i)
    if (tp[i].IsTriangle() != wp[i].IsTriangle())
      return nullptr;
  UVCorners* corners = AllocCorners(count, kTwinCornersLine);
  outOfMemory = !corners;
  if (!corners)
    return nullptr;
  // The twin's global matrix followed by the inverse of WorldToLocal(generatorMg) carries its
  // points into the generator's frame; only X and Y are kept as U and V, and an out-of-range point
  // index gives (0, 0).
  Matrix m = WorldToLocal(generatorMg).Inverse() * twin->GetMg();
  const Vector* points = twin->GetPointR();
  LONG pointCount = twin->GetPointCount();
  for (LONG i = 0; i < count; ++i)
  {
    const LONG index[4] = {wp[i].a, wp[i].b, wp[i].c, wp[i].d};
    for (LONG k = 0; k < 4; ++k)
    {
      Vector p = index[k] >= 0 && index[k] < pointCount ? m * points[index[k]] : Vector();
      corners[i].u[k] = p.x;
      corners[i].v[k] = p.y;
    }
  }
  return corners;
}

UVCorners* CornersFromUVWTag(PolygonObject* target, UVWTag* tag, Bool& outOfMemory)
{
  LONG count = target->GetPolygonCount();
  // One UVW entry per polygon is required, and a mismatch drops the mesh like a mismatched twin;
  // the W component of each corner is discarded.
  if (tag->GetDataCount() != count)
    return nullptr;
  UVCorners* corners = AllocCorners(count, kUVWCornersLine);
  outOfMemory = !corners;
  if (!corners)
    return nullptr;
  for (LONG i = 0; i < count; ++i)
  {
    UVWStruct uvw = tag->GetSlow(i);
    const Vector* c[4] = {&uvw.a, &uvw.b, &uvw.c, &uvw.d};
    for (LONG k = 0; k < 4; ++k)
    {
      corners[i].u[k] = c[k]->x;
      corners[i].v[k] = c[k]->y;
    }
  }
  return corners;
}

SelectionTag* FindSelectionTag(PolygonObject* target, const String& name)
{
  // An empty name means no selection, and when several tags share the name, the first
  // polygon-selection tag wins.
  if (!name.Content())
    return nullptr;
  for (BaseTag* tag = target->GetFirstTag(); tag; tag = tag->GetNext())
    if (tag->GetType() == Tpolygonselection && tag->GetName() == name)
      return static_cast<SelectionTag*>(tag);
  return nullptr;
}

// Twice the signed area of UV triangle i, j, k. E.g. (0,0), (1,0), (0,1) gives 1*1 - 0*0 = 1, an
// area of 0.5 once halved.
Real UVCross(const UVCorners& p, LONG i, LONG j, LONG k)
{
  return (p.u[j] - p.u[i]) * (p.v[k] - p.v[i]) - (p.v[j] - p.v[i]) * (p.u[k] - p.u[i]);
}

Bool FiniteCorners(const UVCorners& uv, LONG corners)
{
  for (LONG k = 0; k < corners; ++k)
    if (!std::isfinite(uv.u[k]) || !std::isfinite(uv.v[k]))
      return FALSE;
  return TRUE;
}

// Adds each used polygon's UV area, 3D area and UV extent to the link's sums, which ResetLink has
// zeroed. Quads are split along the 0-2 diagonal and each half's absolute area is counted, so
// halves of opposite winding add up instead of cancelling.
void MapperLinkAreas(MapperLink* link)
{
  const CPolygon* polys = link->target->GetPolygonR();
  const Vector* points = link->target->GetPointR();
  LONG pointCount = link->target->GetPointCount();
  ForEachUsedPolygon(link, [&](LONG i) {
    const UVCorners& uv = link->uvCorners[i];
    const CPolygon& p = polys[i];
    Bool triangle = link->triangleFlags[i] != 0;
    // The grid never finds a polygon whose UVs are not numbers; its area and box would spoil the whole mesh's.
    if (!FiniteCorners(uv, triangle ? 3 : 4))
      return;
    if (triangle)
      link->uvArea += 0.5 * Abs(UVCross(uv, 0, 1, 2));
    else
      link->uvArea += 0.5 * (Abs(UVCross(uv, 0, 1, 2)) + Abs(UVCross(uv, 0, 2, 3)));
    // All four indices are checked even for triangles; a polygon with an index outside the point
    // array still adds its UV area and box, and only its 3D area, measured on the target's local
    // points, is skipped.
    Bool inside = p.a >= 0 && p.b >= 0 && p.c >= 0 && p.d >= 0 && p.a < pointCount && p.b < pointCount &&
                  p.c < pointCount && p.d < pointCount;
    if (inside)
      link->area3D += triangle ? TriangleArea(points[p.a], points[p.b], points[p.c])
                               : QuadArea(points[p.a], points[p.b], points[p.c], points[p.d]);
    for (LONG k = 0; k < (triangle ? 3 : 4); ++k)
      WidenBox(link->uvBox, uv.u[k], uv.v[k]);
  });
}

// Only accumulates; callers clear the generator totals first.
void AddLinkToTotals(AGenerator* gen, const MapperLink* link)
{
  // A mesh without usable polygons still has the empty box, whose corners would widen the layout to everything.
  if (link->uvBox.minX <= link->uvBox.maxX && link->uvBox.minY <= link->uvBox.maxY)
  {
    WidenBox(gen->uvBox, link->uvBox.minX, link->uvBox.minY);
    WidenBox(gen->uvBox, link->uvBox.maxX, link->uvBox.maxY);
  }
  gen->totalUVArea += link->uvArea;
  gen->total3DArea += link->area3D;
}

// Allocates a record, sets it up and puts it at the head of the list; a mesh that cannot be mapped is dropped.
// FALSE only when memory runs out.
Bool AddMapperLink(AGenerator* gen, BaseObject* generator, const MapperHelp& help, BaseObject* mesh,
                   BaseList2D* uvSource, LONG line)
{
  MapperLink* link = AllocMapperLink(line);
  if (!link)
    return FALSE;
  Bool outOfMemory = FALSE;
  if (SetupMapperLink(link, generator, help, mesh, uvSource, &outOfMemory))
  {
    PushMapperLink(gen, link);
    return TRUE;
  }
  ReleaseMapperLink(link);
  // A mesh that merely cannot be mapped yields TRUE here, so collection carries on with the next
  // one.
  return !outOfMemory;
}

Bool IsPolygonObject(const BaseObject* op)
{
  return op && op->IsInstanceOf(Opolygon);
}
} // namespace

// In first-child mode the target is the first child and the twin its next sibling when enabled;
// with links, a twin counts as wanted only if its link resolves, so an empty twin link means
// single-input mode.
MappingInputs FindMappingInputs(BaseObject* generator, const BaseContainer* bc, BaseDocument* doc)
{
  MappingInputs in;
  in.firstChildMode = bc->GetBool(AGEN_FIRSTCHILD_IS_TARGET);
  if (in.firstChildMode)
  {
    in.target = generator->GetDown();
    in.twinFlag = bc->GetBool(AGEN_SECOND_CHILD_IS_TWIN);
    in.twin = in.twinFlag && in.target ? in.target->GetNext() : nullptr;
    return in;
  }
  in.target = static_cast<BaseObject*>(bc->GetLink(AGEN_TARGET_LINK, doc, Obase));
  in.twin = static_cast<BaseObject*>(bc->GetLink(AGEN_TWIN_LINK, doc, Obase));
  in.twinFlag = in.twin != nullptr;
  return in;
}

// Walks up from input to the generator's direct child that contains it and reports that child as
// topChild; each generator with inputs met on the way replaces input, so the highest one wins.
// E.g. G > A > B with target B: topChild is A, and input becomes A if A is a generator with
// inputs. With no such child, an input that is the generator or one of its ancestors is cleared,
// as it would contain the generator.
void FindTopInputChild(BaseObject*& input, BaseObject* generator, BaseObject*& topChild)
{
  topChild = nullptr;
  for (BaseObject* op = input; op; op = op->GetUp())
  {
    if (IsGeneratorWithInputs(op))
      input = op;
    if (op->GetUp() == generator)
    {
      topChild = op;
      return;
    }
  }
  if (input && (input == generator || IsAncestorOf(input, generator)))
    input = nullptr;
}

BaseObject* CommonAncestor(BaseObject* a, BaseObject* b)
{
  if (!a || !b)
    return nullptr;
  // Siblings, root-level ones included with their null parent, return their shared parent at once.
  if (a->GetUp() == b->GetUp())
    return a->GetUp();
  // Each chain starts at the node itself and the chains are compared from their topmost entries
  // down; the last equal entry before they part is returned. E.g. a = X/Y/A, b = X/B: chains [A,
  // Y, X] and [B, X]; X matches, then Y differs from B, so X is returned.
  BaseObject* chainA[kMaxAncestorChain];
  BaseObject* chainB[kMaxAncestorChain];
  LONG na = 0, nb = 0;
  for (BaseObject* op = a; op && na < kMaxAncestorChain; op = op->GetUp())
    chainA[na++] = op;
  for (BaseObject* op = b; op && nb < kMaxAncestorChain; op = op->GetUp())
    chainB[nb++] = op;
  BaseObject* shared = nullptr;
  LONG i = na - 1, j = nb - 1;
  for (; i >= 0 && j >= 0; --i, --j)
  {
    if (chainA[i] != chainB[j])
      return shared;
    shared = chainA[i];
  }
  return nullptr; // one chain ran out before the two parted
}

// Pre-order hash of op and all its descendants; the same objects in another order give another
// checksum.
ULONG ChecksumSubtree(ULONG crc, BaseObject* op, LONG dirtyFlags)
{
  crc = Crc32UpdateNode(crc, op, dirtyFlags);
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    crc = ChecksumSubtree(crc, child, dirtyFlags);
  return crc;
}

// Hashes op's ancestors up to but not including stop; a null stop runs to the root, and op itself
// is left out.
ULONG ChecksumAncestors(ULONG crc, BaseObject* op, BaseObject* stop, LONG dirtyFlags)
{
  for (BaseObject* up = op->GetUp(); up && up != stop; up = up->GetUp())
    crc = Crc32UpdateNode(crc, up, dirtyFlags);
  return crc;
}

namespace
{
ULONG ChecksumInput(ULONG crc, BaseObject* generator, HierarchyHelp* hh, HierarchyCheck check, BaseObject* input,
                    BaseObject* top, Bool& inputChanged)
{
  // An input under one of the generator's own children is covered by hashing that whole child
  // subtree; the hierarchy check runs only when both it and hh are given, and
  // RefreshDisabledGenerator passes neither.
  if (top)
  {
    if (hh && check)
      check(generator, hh, top, inputChanged);
    return ChecksumSubtree(crc, top, kInputDirtyFlags);
  }
  if (!input)
    return crc;
  // A linked input elsewhere is hashed with its subtree, then the matrices of both branches up to
  // their common ancestor and the generator's own matrix, so moving either object or any parent
  // between them changes the fingerprint.
  BaseObject* common = CommonAncestor(input, generator);
  crc = ChecksumSubtree(crc, input, kInputDirtyFlags);
  crc = ChecksumAncestors(crc, input, common, DIRTYFLAGS_MATRIX);
  crc = ChecksumAncestors(crc, generator, common, DIRTYFLAGS_MATRIX);
  return Crc32UpdateLong(crc, (ULONG)generator->GetDirty(DIRTYFLAGS_MATRIX));
}
} // namespace

void ComputeInputChecksum(AGenerator* gen, BaseObject* op, HierarchyHelp* hh, HierarchyCheck check, BaseObject* target,
                          BaseObject* targetTop, BaseObject* twin, BaseObject* twinTop, Bool twinFlag,
                          Bool& inputChanged)
{
  // A pending forced rebuild is consumed here, once, whatever the hash says.
  if (gen->forcedRebuild)
    inputChanged = TRUE;
  gen->forcedRebuild = 0;
  ULONG crc = kFingerprintStart;
  crc = ChecksumInput(crc, op, hh, check, target, targetTop, inputChanged);
  // The twin is hashed only in twin mode, so a twin that is present but unused does not trigger
  // rebuilds.
  if (twinFlag)
    crc = ChecksumInput(crc, op, hh, check, twin, twinTop, inputChanged);
  if (crc != gen->lastInputFingerprint)
    inputChanged = TRUE;
  // Stored on every call, so a change is reported only by the first call that sees it.
  gen->lastInputFingerprint = crc;
}

BaseObject* PickInputMesh(BaseObject* op, Bool inside)
{
  // A deformed copy is preferred unless it is itself a control object; an object hidden as a
  // control object is used only inside an input generator whose deform mode is on, otherwise the
  // input is skipped.
  BaseObject* deformed = op->GetDeformCache();
  if (deformed && !deformed->GetBit(BIT_CONTROLOBJECT))
    return deformed;
  if (op->GetBit(BIT_CONTROLOBJECT) && !inside)
    return nullptr;
  return op;
}

Bool IsInsideInputGenerator(BaseObject* op)
{
  for (BaseObject* up = op ? op->GetUp() : nullptr; up; up = up->GetUp())
    if (IsGeneratorWithInputs(up) && up->GetDeformMode())
      return TRUE;
  return FALSE;
}

Bool SetupMapperLink(MapperLink* link, BaseObject* generator, const MapperHelp& help, BaseObject* target,
                     BaseList2D* uvSource, Bool* outOfMemory)
{
  // Cleared first, so it ends up TRUE only when an allocation below fails.
  if (outOfMemory)
    *outOfMemory = FALSE;
  // Any arrays and links left from an earlier setup are released and cleared before this mesh is
  // set up.
  FreeLinkArrays(link);
  ResetLink(link);
  if (!IsPolygonObject(target) || !uvSource)
    return FALSE;
  PolygonObject* mesh = static_cast<PolygonObject*>(target);
  LONG count = mesh->GetPolygonCount();
  Bool noMemory = FALSE;
  // Only a polygon object (the flat twin) or a UVW tag can supply UVs; any other source leaves the
  // corners null, and the mesh is dropped.
  if (uvSource->IsInstanceOf(Opolygon))
    link->uvCorners = CornersFromTwin(mesh, static_cast<PolygonObject*>(uvSource), help.generatorMg, noMemory);
  else if (uvSource->IsInstanceOf(Tuvw))
    link->uvCorners = CornersFromUVWTag(mesh, static_cast<UVWTag*>(uvSource), noMemory);
  if (!link->uvCorners)
  {
    if (outOfMemory)
      *outOfMemory = noMemory;
    ResetLink(link);
    return FALSE;
  }
  // One byte per polygon, with one byte allocated even for an empty mesh, like the corners.
  link->triangleFlags =
    static_cast<UCHAR*>(GeAllocTagged((VLONG)(count > 0 ? count : 1), kTriangleFlagsLine, kMapperTagFile));
  // Ngon edge bits are copied only when the mesh has them; DrawMapperLinkUVs treats a missing
  // array as all edges visible.
  const UCHAR* edges = mesh->GetNgonEdgesRead();
  if (edges)
    link->ngonEdges = static_cast<UCHAR*>(GeAlloc(count > 0 ? count : 1));
  if (!link->triangleFlags || (edges && !link->ngonEdges))
  {
    if (outOfMemory)
      *outOfMemory = TRUE;
    FreeLinkArrays(link);
    ResetLink(link);
    return FALSE;
  }
  const CPolygon* polys = mesh->GetPolygonR();
  for (LONG i = 0; i < count; ++i)
    link->triangleFlags[i] = polys[i].IsTriangle() ? 1 : 0;
  if (edges)
    for (LONG i = 0; i < count; ++i)
      link->ngonEdges[i] = edges[i];

  link->target = mesh;
  link->uvSource = uvSource;
  // The same map CornersFromTwin applies to the twin, here taking the mesh's space into generator
  // space.
  link->matrix = WorldToLocal(help.generatorMg).Inverse() * mesh->GetMg();
  link->polygonCount = count;
  SelectionTag* selectionTag = FindSelectionTag(mesh, generator->GetDataInstance()->GetString(AGEN_SELECTION_NAME));
  link->selection = selectionTag ? selectionTag->GetBaseSelect() : nullptr;
  link->hasSelection = link->selection ? 1 : 0;
  // The objects are also kept as links, so ResolveMapperLink can find them again in a later pass
  // instead of relying on the raw pointers.
  link->links.SetLink(MAPPER_SELECTION_TAG, selectionTag);
  link->links.SetLink(MAPPER_UV_SOURCE, uvSource);
  link->links.SetLink(MAPPER_TARGET, mesh);
  MapperLinkAreas(link);
  return TRUE;
}

Bool PairInputs(AGenerator* gen, BaseObject* generator, const MapperHelp& help, BaseObject* target, BaseObject* twin,
                Bool inside)
{
  // Nothing to pair without both sides; this counts as success, not failure.
  if (!target || !twin)
    return TRUE;
  // Only a mesh with polygons gets a link, with its twin supplying the UVs; each side is replaced
  // by its deformed copy where PickInputMesh prefers one.
  if (IsPolygonObject(target) && static_cast<PolygonObject*>(target)->GetPolygonCount() > 0)
  {
    BaseObject* mesh = PickInputMesh(target, inside);
    BaseObject* flat = PickInputMesh(twin, inside);
    if (mesh && flat && !AddMapperLink(gen, generator, help, mesh, flat, kPairedRecordLine))
      return FALSE;
  }
  // Generator caches are paired with each other, then children pairwise in order; when one child
  // list is longer its extra children stay unpaired, and a target cache with no twin cache stops
  // at the null check above.
  if (target->GetCache() && !PairInputs(gen, generator, help, target->GetCache(), twin->GetCache(), inside))
    return FALSE;
  BaseObject* a = target->GetDown();
  BaseObject* b = twin->GetDown();
  for (; a && b; a = a->GetNext(), b = b->GetNext())
    if (!PairInputs(gen, generator, help, a, b, inside))
      return FALSE;
  return TRUE;
}

Bool CollectSingleInput(AGenerator* gen, BaseObject* generator, const MapperHelp& help, BaseObject* op, Bool inside)
{
  if (!op)
    return TRUE;
  // The UV source is the UVW tag of the object itself, while the mesh may be its deformed copy,
  // whose polygon count must still match the tag's entries.
  BaseTag* uvw = IsPolygonObject(op) ? op->GetTag(Tuvw) : nullptr;
  if (uvw)
  {
    BaseObject* mesh = PickInputMesh(op, inside);
    if (mesh && !AddMapperLink(gen, generator, help, mesh, uvw, kSingleRecordLine))
      return FALSE;
  }
  // Recursion covers the generator cache and then each child; a null cache or child returns TRUE
  // at once.
  if (!CollectSingleInput(gen, generator, help, op->GetCache(), inside))
    return FALSE;
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    if (!CollectSingleInput(gen, generator, help, child, inside))
      return FALSE;
  return TRUE;
}

Bool ResolveMapperLink(MapperLink* link, BaseDocument* doc)
{
  // Pointers are refreshed from the stored links for this document; the UV source is tried as a
  // UVW tag first, then as a polygon object.
  link->target = static_cast<PolygonObject*>(link->links.GetLink(MAPPER_TARGET, doc, Opolygon));
  link->uvSource = link->links.GetLink(MAPPER_UV_SOURCE, doc, Tuvw);
  if (!link->uvSource)
    link->uvSource = link->links.GetLink(MAPPER_UV_SOURCE, doc, Opolygon);
  link->selection = nullptr;
  if (link->hasSelection)
  {
    BaseList2D* tag = link->links.GetLink(MAPPER_SELECTION_TAG, doc, Tpolygonselection);
    link->selection = tag ? static_cast<SelectionTag*>(tag)->GetBaseSelect() : nullptr;
  }
  // -1 stands for a missing source and never equals a stored polygon count, so that case fails
  // below.
  LONG sourceCount = -1;
  if (link->uvSource && link->uvSource->IsInstanceOf(Tuvw))
    sourceCount = static_cast<UVWTag*>(link->uvSource)->GetDataCount();
  else if (link->uvSource)
    sourceCount = static_cast<PolygonObject*>(link->uvSource)->GetPolygonCount();
  // A link stays usable only if target and source still have the polygon count recorded at setup,
  // and a selection that existed then still resolves. E.g. a target that gained a polygon since
  // setup fails, and its pointers are cleared.
  Bool ok = link->target && link->uvCorners && link->uvSource &&
            link->target->GetPolygonCount() == link->polygonCount && sourceCount == link->polygonCount &&
            (!link->hasSelection || link->selection);
  if (!ok)
  {
    // Nothing stale stays reachable; drawing falls back to the cached arrays.
    link->target = nullptr;
    link->uvSource = nullptr;
  }
  return ok;
}

void FreeMapperLinks(AGenerator* gen)
{
  // Walks the list from the head, taking next before each record is released.
  while (gen->mappers)
  {
    MapperLink* next = gen->mappers->next;
    ReleaseMapperLink(gen->mappers);
    gen->mappers = next;
  }
  gen->uvBox = Box2D();
  gen->totalUVArea = 0.0;
  gen->total3DArea = 0.0;
}

Bool RebuildMapperLinks(AGenerator* gen, BaseObject* op, const MapperHelp& help, BaseObject* target, BaseObject* twin,
                        Bool twinFlag, Bool dirty, Bool inputChanged, Bool inside)
{
  // Changed inputs rebuild the whole list; unchanged inputs with dirty data only recompute the
  // rectangle transform and ratio; with neither, nothing is done.
  if (inputChanged)
  {
    FreeMapperLinks(gen);
    Bool built =
      twinFlag ? PairInputs(gen, op, help, target, twin, inside) : CollectSingleInput(gen, op, help, target, inside);
    if (!built)
    {
      // A partial list would be kept until the inputs change again: drop it and try again next time.
      FreeMapperLinks(gen);
      gen->forcedRebuild = 1;
      return FALSE;
    }
    // Totals are recomputed from scratch over the new list, and each link is resolved first so its
    // pointers match the document.
    gen->uvBox = Box2D();
    gen->totalUVArea = 0.0;
    gen->total3DArea = 0.0;
    for (MapperLink* link = gen->mappers; link; link = link->next)
    {
      ResolveMapperLink(link, help.doc);
      AddLinkToTotals(gen, link);
    }
    // Bumps the generator's data dirty count after a rebuild.
    op->SetDirty(DIRTYFLAGS_DATA);
  }
  else if (!dirty)
    return TRUE;
  ComputeUVRectTransform(gen, op, help.doc);
  Real scale = gen->transformScale;
  // The transform scale acts on lengths, so areas scale by its square. E.g. scale 2, UV area 0.5,
  // 3D area 4: 2 * 2 * 0.5 / 4 = 0.5. A zero total in either space leaves the ratio at 0, shown as
  // "--".
  gen->areaRatio =
    gen->totalUVArea > 0.0 && gen->total3DArea > 0.0 ? scale * scale * gen->totalUVArea / gen->total3DArea : 0.0;
  return TRUE;
}

void RefreshDisabledGenerator(AGenerator* gen, BaseObject* op, BaseDocument* doc)
{
  // Compared with the count from the previous call to detect a parameter change since then.
  LONG dataDirty = op->GetDirty(DIRTYFLAGS_DATA);
  Bool dirty = dataDirty != gen->lastDataDirty;
  gen->lastDataDirty = dataDirty;
  MappingInputs in = FindMappingInputs(op, op->GetDataInstance(), doc);
  BaseObject* targetTop = nullptr;
  BaseObject* twinTop = nullptr;
  FindTopInputChild(in.target, op, targetTop);
  // The twin is located only in twin mode and only when one was found.
  if (in.twinFlag && in.twin)
    FindTopInputChild(in.twin, op, twinTop);
  Bool inputChanged = FALSE;
  ComputeInputChecksum(gen, op, nullptr, nullptr, in.target, targetTop, in.twin, twinTop, in.twinFlag, inputChanged);
  if (!dirty && !inputChanged)
    return;
  MapperHelp help;
  help.generatorMg = op->GetMg();
  help.doc = doc;
  // Whether the inputs sit inside an input generator whose deform mode is on is decided by the
  // twin when there is one, otherwise by the target.
  Bool inside = IsInsideInputGenerator(in.twin ? in.twin : in.target);
  RebuildMapperLinks(gen, op, help, in.target, in.twin, in.twinFlag, dirty, inputChanged, inside);
}

void DrawMapperLinkUVs(const MapperLink* link, BaseDraw* bd)
{
  // Without corners or triangle flags there is nothing to draw.
  if (!link->uvCorners || !link->triangleFlags)
    return;
  ForEachUsedPolygon(link, [&](LONG i) {
    const UVCorners& uv = link->uvCorners[i];
    UCHAR hidden = link->ngonEdges ? link->ngonEdges[i] : 0;
    auto corner = [&](LONG k) { return Vector(uv.u[k], uv.v[k], 0.0); };
    // Bit 1 hides edge 0-1, bit 2 edge 1-2, bit 4 edge 2-3, and bit 8 the closing edge back to
    // corner 0, which for a triangle is edge 2-0.
    if (!(hidden & 1))
      bd->DrawLine(corner(0), corner(1));
    if (!(hidden & 2))
      bd->DrawLine(corner(1), corner(2));
    if (link->triangleFlags[i])
    {
      if (!(hidden & 8))
        bd->DrawLine(corner(2), corner(0));
      return;
    }
    if (!(hidden & 4))
      bd->DrawLine(corner(2), corner(3));
    if (!(hidden & 8))
      bd->DrawLine(corner(3), corner(0));
  });
}
