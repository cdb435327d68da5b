// UV-split meshes, the walks around a point across polygon sides, and UV components (islands) with their access.
#pragma once
#include "api_baseobject.h"
#include "api_basetag.h"
#include "api_neighbor.h"
#include "ge_math.h"
#include "ge_types.h"
#include "api_baseselect.h"
#include "mycontainersarray.h"

// Corners of one point whose (u, v) lie within this squared distance share a split vertex.
const Real kUVSplitTolerance = 1e-8;

// Replaces every point by one new vertex per distinct UV among the corners that use it. neighbor must be
// initialised over the same points and polygons without a selection. On TRUE the caller owns both
// arrays (release with GeFree; null with a count of 0 for empty input). On FALSE (memory, or a UVW tag
// with fewer records than polygons) both are null and the count is -1.
Bool BuildUVSplitMesh(const CPolygon* polygons, const UVWTag* uvwTag, LONG polygonCount, LONG pointCount,
                      const Neighbor* neighbor, CPolygon** splitPolygons, Vector** splitUVs, LONG* vertexCount);

// Among the polygons across the four sides (face), the first other than excluded that uses point.
void FindNeighbourWithVertex(LONG point, LONG excluded, const LONG face[4], const CPolygon* polygons,
                             LONG* foundPolygon, LONG* foundSide);

// One step around point: the first side of polygon with point at one end whose edge is not previousEdge.
// Outputs -1 when no side qualifies; nextPolygon is -1 across an open side.
void NextPolygonAroundVertex(LONG point, LONG polygon, LONG previousEdge, const PolyInfo* info,
                             const CPolygon* polygons, LONG* nextPolygon, LONG* side, LONG* edge);

// The side 0..3 of polygon (a, b, c, d) that joins p and q in either direction, or -1.
LONG FindPolygonEdge(LONG p, LONG q, LONG a, LONG b, LONG c, LONG d);

// ---- UV components (islands) of a mesh ----

class BaseDocument;

// Top three bits of a component triangle's polygon info: which part of its source polygon it is.
enum : ULONG
{
  kSourcePolygonMask = 0x1FFFFFFF,
  kQuadSplitMask = 0xE0000000,
  kWholeTriangle = 0,          // the source polygon is this triangle
  kSplitACFirst = 0x20000000,  // a b c of a quad split along a-c
  kSplitACSecond = 0x40000000, // c d a
  kSplitBDFirst = 0x60000000,  // a b d of a quad split along b-d
  kSplitBDSecond = 0x80000000, // b c d
};

// Vertex flags of a component vertex; a vertex without 2 and 4 is an inner vertex.
enum : UCHAR
{
  kVertexMarkedEdge = 1,  // a side starting at one of its corners is in the marked-edge selection
  kVertexBorder = 2,      // its fan ends at an open, cut or UV-seam edge
  kVertexNeighboured = 4, // its fan ends at an unselected polygon whose UVs match
};

// Report bits of a FlaggedSelection.
enum : ULONG
{
  kReportInvalidPolygon = 1,      // a corner outside the points, or a repeated corner
  kReportDegenerate = 2,          // a sliver triangle, or a quad without an acceptable split
  kReportNonManifoldEdge = 4,     // on an edge used by more than two polygons
  kReportFewBoundaryVertices = 8, // in a component with fewer than three boundary vertices
};

struct UVCoordinate
{
  Real u;
  Real v;
};

// The result of a build; the caller owns it (the destructor releases what Free releases).
struct UVComponentsMesh
{
  CPolygon* polygons = nullptr; // triangles (d equals c), component-local vertex indices
  UVCoordinate* uvs = nullptr;
  Vector* points = nullptr;
  ULONG* polygonInfo = nullptr; // source polygon | quad-split code
  UCHAR* vertexFlags = nullptr;
  LONG polygonCount = 0;
  LONG vertexCount = 0;
  LONG* polygonOffsets = nullptr; // componentCount + 1 entries
  LONG* vertexOffsets = nullptr;  // componentCount + 1 entries
  LONG componentCount = 0;

  UVComponentsMesh() {}
  ~UVComponentsMesh() { Free(); }
  UVComponentsMesh(const UVComponentsMesh&) = delete;
  UVComponentsMesh& operator=(const UVComponentsMesh&) = delete;

  // Releases every array and sets the counts to 0; the mesh can be built again. Returns 0.
  LONG Free();
  // A view of component i; FALSE (view unchanged) for i outside 0 .. componentCount - 1.
  Bool GetComponent(LONG i, struct UVComponent* component) const;
};

// A view into one component of a mesh: owns nothing, valid while the mesh is unchanged.
struct UVComponent
{
  CPolygon* polygons = nullptr;
  Vector* points = nullptr;
  UVCoordinate* uvs = nullptr;
  UCHAR* vertexFlags = nullptr;
  ULONG* polygonInfo = nullptr;
  LONG polygonCount = 0;
  LONG vertexCount = 0;
};

// The build's report: which polygons are invalid or odd, and why (the bits accumulate until Reset).
struct FlaggedSelection
{
  ULONG flags = 0;
  BaseSelect* polygons = nullptr;

  FlaggedSelection() {}
  ~FlaggedSelection() { BaseSelect::Free(polygons); }
  FlaggedSelection(const FlaggedSelection&) = delete;
  FlaggedSelection& operator=(const FlaggedSelection&) = delete;

  // Allocates the selection; FALSE when memory runs out.
  Bool Init();
  void Reset();
  void Mark(ULONG bit, LONG polygon);
};

// Selected and position maps of a build: order lists the selected polygons, position gives each polygon's
// place in order (-1 when not selected).
struct UVIndexMaps
{
  ContainerArray<LONG> order;
  ContainerArray<LONG> position;
};

// Cuts the selected polygons (all when polygonSelection is null, empty or larger than the polygon count;
// indices past the count are ignored) into UV components. markedEdges and cutEdges are numbered
// polygon x 4 + side. Releases whatever the mesh held first. TRUE when the mesh holds the result or the
// report stopped the build (test report->flags); FALSE when memory ran out, or, without a report, when a
// polygon is invalid.
Bool BuildUVComponents(UVComponentsMesh* mesh, const CPolygon* polygons, const Vector* points, const UVWStruct* uvws,
                       const BaseSelect* polygonSelection, const BaseSelect* markedEdges, const BaseSelect* cutEdges,
                       LONG polygonCount, LONG pointCount, Bool innerFirst, FlaggedSelection* report);
Bool BuildUVComponentsFromUVs(UVComponentsMesh* mesh, const PolygonObject* op, const UVWStruct* uvws,
                              const BaseSelect* polygonSelection, const BaseSelect* markedEdges,
                              const BaseSelect* cutEdges, Bool innerFirst, FlaggedSelection* report);
// FALSE also when the tag is missing or holds fewer records than the object has polygons.
Bool BuildUVComponentsFromTag(UVComponentsMesh* mesh, const PolygonObject* op, const UVWTag* tag,
                              const BaseSelect* polygonSelection, const BaseSelect* markedEdges,
                              const BaseSelect* cutEdges, Bool innerFirst, FlaggedSelection* report);

// The build's steps, usable on their own.
Bool IsInvalidPolygon(const CPolygon& polygon, LONG pointCount);
Bool CheckPolygonEdges(LONG pointCount, const CPolygon* polygons, LONG polygonCount, const BaseSelect* selection,
                       FlaggedSelection* report);
Bool GrowPolygonSelection(LONG pointCount, const CPolygon* polygons, LONG polygonCount, const BaseSelect* selection,
                          BaseSelect* result);
LONG CountTriangles(const BaseSelect* selection, const CPolygon* polygons, LONG polygonCount);
Bool BuildIndexMaps(UVIndexMaps* maps, const BaseSelect* selection, LONG polygonCount);
// ORs bit into bytes[i] for every selected i below count.
void FlagSelectedElements(UCHAR* bytes, LONG count, const BaseSelect* selection, UCHAR bit);
Bool EdgeUVsMatch(const UVWStruct& uvwA, const CPolygon& polygonA, LONG sideA, const UVWStruct& uvwB,
                  const CPolygon& polygonB, Real tolerance);
void GetSideUVs(LONG side, const UVWStruct& uvw, Bool triangle, Vector* start, Vector* end);
Vector GetCornerVector(LONG corner, const UVWStruct& uvw);
Bool ChooseQuadDiagonal(LONG a, LONG b, LONG c, LONG d, const PolyInfo* info, const Vector* points,
                        const UCHAR* flagBytes, CPolygon* first, CPolygon* second, ULONG* firstCode, ULONG* secondCode);
void WalkVertexFan(CPolygon* records, const CPolygon* polygons, LONG position, LONG corner, const UVIndexMaps* maps,
                   UCHAR* flagBytes, const Neighbor* neighbor, LONG value, UCHAR* flag);

// ---- reading and writing components ----

struct UVBounds
{
  Real minU;
  Real minV;
  Real maxU;
  Real maxV;
};

// The corners 0 (a) .. 3 (d) of the source polygon that a triangle of this code covers; other codes leave
// corners unchanged.
void QuadSplitCorners(ULONG code, LONG corners[3]);
// Writes u and v (never w) of the corners the triangle owns into its source polygon's record.
void WriteTriangleUVs(const UVCoordinate& uv0, const UVCoordinate& uv1, const UVCoordinate& uv2,
                      const UVCoordinate& uv3, ULONG code, UVWStruct* uvw);
// uvws is indexed by source polygon.
void StoreComponentUVs(const UVComponent& component, UVWStruct* uvws);
// FALSE without a tag; triangles whose source polygon the tag has no record for are skipped.
Bool StoreComponentUVsInTag(const UVComponent& component, UVWTag* tag);
LONG CountInnerVertices(const UVComponent& component);
void SelectComponentPolygons(const UVComponent& component, BaseSelect* selection);
UVBounds GetUVBounds(const UVComponent& component);
Bool SelectionsEqual(const BaseSelect* a, const BaseSelect* b);
// One flat polygon object per component (UVs x 100 in x and y), named "<source>-comp<i>", with point
// selections of its border, neighboured, marked and inner vertices, inserted at the top of the document.
// A component whose object cannot be allocated is skipped.
void ExportComponentsAsObjects(const UVComponentsMesh& mesh, BaseDocument* doc, const BaseObject* source);
