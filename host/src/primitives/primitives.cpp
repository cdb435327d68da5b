// The primitive types: names, size parameters with their defaults, clamping, descriptions, bounds, meshes and
// splines.
#include "host_primitives.h"

#include "api_description.h"

#include "primitives/primitive_shapes.h"
#include "host_resources.h"

namespace host
{
namespace primitives
{
namespace
{
// One size parameter of a primitive, read by WriteDefaults, ClampSizes and Describe; isVector
// decides whether it is stored and checked as a vector or as a Real.
struct SizeParameter
{
  LONG id;
  bool isVector;
  Vector value;      // a Real parameter's default is value.x
  const char* label; // its name in the primitive's description
};

// One row of the table; sizes lists the parameters in the order Describe adds them.
struct Primitive
{
  LONG type;
  const char* name;
  const char* summary; // what it is, in one line
  std::vector<SizeParameter> sizes;
};

// Only x of the vector carries a Real size's default; y and z stay 0 and are never read.
SizeParameter RealSize(LONG id, Real value, const char* label)
{
  return {id, false, Vector(value, 0.0, 0.0), label};
}
SizeParameter VectorSize(LONG id, const Vector& value, const char* label)
{
  return {id, true, value, label};
}

// Built once on first call, so the pointers from Find and the list from Types stay valid for the
// program's run; it holds the spline types too, and whether a type gets a mesh or a spline is
// decided by ShapeOf and SplineShapeOf, not here.
const std::vector<Primitive>& Table()
{
  static const std::vector<Primitive> table = {
    {Ocube, "cube", "A box centred on its origin", {VectorSize(PRIMITIVE_CUBE_SIZE, Vector(200.0), "Size")}},
    {Osphere,
     "sphere",
     "A sphere centred on its origin, rendered by its exact form",
     {RealSize(PRIMITIVE_SPHERE_RADIUS, 100.0, "Radius")}},
    {Oplatonic,
     "platonic",
     "An octahedron with its corners on the axes",
     {RealSize(PRIMITIVE_PLATONIC_RADIUS, 100.0, "Radius")}},
    {Ocone,
     "cone",
     "A cone along y, centred on its origin",
     {RealSize(PRIMITIVE_CONE_TOP_RADIUS, 0.0, "Top Radius"),
      RealSize(PRIMITIVE_CONE_BOTTOM_RADIUS, 100.0, "Bottom Radius"),
      RealSize(PRIMITIVE_CONE_HEIGHT, 200.0, "Height")}},
    {Otorus,
     "torus",
     "A torus whose ring lies in the xz plane",
     {RealSize(PRIMITIVE_TORUS_RING_RADIUS, 100.0, "Ring Radius"),
      RealSize(PRIMITIVE_TORUS_PIPE_RADIUS, 20.0, "Pipe Radius")}},
    {Odisc,
     "disc",
     "A flat disc, or ring, in the xz plane",
     {RealSize(PRIMITIVE_DISC_INNER_RADIUS, 0.0, "Inner Radius"),
      RealSize(PRIMITIVE_DISC_OUTER_RADIUS, 100.0, "Outer Radius")}},
    {Otube,
     "tube",
     "A tube along y: a cylinder with a hole",
     {RealSize(PRIMITIVE_TUBE_OUTER_RADIUS, 100.0, "Outer Radius"),
      RealSize(PRIMITIVE_TUBE_INNER_RADIUS, 50.0, "Inner Radius"), RealSize(PRIMITIVE_TUBE_HEIGHT, 100.0, "Height")}},
    {Ofigure, "figure", "A figure of six boxes", {RealSize(PRIMITIVE_FIGURE_HEIGHT, 250.0, "Height")}},
    {Opyramid, "pyramid", "A four-sided pyramid along y", {VectorSize(PRIMITIVE_PYRAMID_SIZE, Vector(200.0), "Size")}},
    {Oplane,
     "plane",
     "A flat rectangle in the xz plane, rendered by its exact form",
     {RealSize(PRIMITIVE_PLANE_WIDTH, 400.0, "Width"), RealSize(PRIMITIVE_PLANE_DEPTH, 400.0, "Depth")}},
    {Olandscape,
     "landscape",
     "A height field of rolling hills",
     {VectorSize(PRIMITIVE_LANDSCAPE_SIZE, Vector(400.0, 100.0, 400.0), "Size")}},
    {Ocylinder,
     "cylinder",
     "A cylinder along y",
     {RealSize(PRIMITIVE_CYLINDER_RADIUS, 50.0, "Radius"), RealSize(PRIMITIVE_CYLINDER_HEIGHT, 200.0, "Height")}},
    {Ocapsule,
     "capsule",
     "A cylinder with half-sphere caps, along y",
     {RealSize(PRIMITIVE_CAPSULE_RADIUS, 50.0, "Radius"), RealSize(PRIMITIVE_CAPSULE_HEIGHT, 200.0, "Height")}},
    {Ooiltank,
     "oiltank",
     "A cylinder with flattened caps, along y",
     {RealSize(PRIMITIVE_OILTANK_RADIUS, 100.0, "Radius"), RealSize(PRIMITIVE_OILTANK_CAP_HEIGHT, 50.0, "Cap Height"),
      RealSize(PRIMITIVE_OILTANK_HEIGHT, 200.0, "Height")}},
    {Orelief,
     "relief",
     "A height field of one round hill with ripples",
     {VectorSize(PRIMITIVE_RELIEF_SIZE, Vector(400.0, 100.0, 400.0), "Size")}},
    {Osinglepolygon,
     "singlepolygon",
     "One quadrangle in the xz plane",
     {RealSize(PRIMITIVE_SINGLEPOLYGON_WIDTH, 200.0, "Width"),
      RealSize(PRIMITIVE_SINGLEPOLYGON_DEPTH, 200.0, "Depth")}},
    {Ocirclespline,
     "circle",
     "A closed circle spline in its xy plane",
     {RealSize(PRIMITIVE_CIRCLE_RADIUS, 100.0, "Radius")}},
    {Orectanglespline,
     "rectangle",
     "A closed rectangle spline in its xy plane",
     {RealSize(PRIMITIVE_RECTANGLE_WIDTH, 200.0, "Width"), RealSize(PRIMITIVE_RECTANGLE_HEIGHT, 200.0, "Height")}},
  };
  return table;
}

// Linear search; the first row of the type wins, and an unknown type gives null.
const Primitive* Find(LONG type)
{
  for (const Primitive& p : Table())
    if (p.type == type)
      return &p;
  return nullptr;
}

// Below 0 and NaN become 0.
Real AtLeastZero(Real v)
{
  return v > 0.0 ? v : 0.0;
}

// Polygon shapes are tried before spline shapes; a type in neither gives a zero half size.
Vector HalfSizeOf(LONG type, const BaseContainer& bc)
{
  if (const Shape* shape = ShapeOf(type))
    return shape->halfSize(bc);
  if (const SplineShape* shape = SplineShapeOf(type))
    return shape->halfSize(bc);
  return Vector();
}

// A size as a description shows it: a length of at least 0 (each component of a vector).
BaseContainer SizeDescription(const SizeParameter& s)
{
  // The step of one unit per increment; DESC_MIN of 0 matches the clamping of ClampSizes and
  // SizeOf.
  const Real kStep = 1.0;
  BaseContainer bc;
  bc.SetString(DESC_NAME, String(s.label));
  if (s.isVector)
    bc.SetVector(DESC_DEFAULT, s.value);
  else
    bc.SetReal(DESC_DEFAULT, s.value.x);
  bc.SetReal(DESC_MIN, 0.0);
  bc.SetReal(DESC_STEP, kStep);
  bc.SetLong(DESC_UNIT, DESC_UNIT_METER);
  return bc;
}

// The shape's texture coordinates as a UVW tag, and a Phong tag (the host's defaults: no angle limit, shading
// broken at the object's Phong-break edges) with the shape's breaks; false when memory runs out.
bool AddSurfaceTags(PolygonObject* op, const Mesh& mesh)
{
  // The Phong tag is made before the UVW tag, and the UVW tag gets one entry per polygon, matching
  // the one corner set AddPolygon stores per polygon; tags made before a failure stay on op, which
  // the caller then frees.
  BaseTag* phong = op->MakeTag(Tphong);
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, (LONG)mesh.uvw.size(), phong));
  if (!phong || !uvw)
    return false;
  for (size_t i = 0; i < mesh.uvw.size(); ++i)
    uvw->Set((LONG)i, mesh.uvw[i]);
  // Edges are numbered 4 × polygon + side; with no breaks in the mesh the loop never runs, so a
  // missing selection only fails a shape that has breaks.
  BaseSelect* breaks = op->GetPhongBreak();
  for (LONG edge : mesh.phongBreaks)
    if (!breaks || !breaks->Select(edge))
      return false;
  return true;
}
} // namespace

const std::vector<LONG>& Types()
{
  // Filled once by an immediately called lambda, in table order, so the spline types come last.
  static const std::vector<LONG> types = [] {
    std::vector<LONG> t;
    for (const Primitive& p : Table())
      t.push_back(p.type);
    return t;
  }();
  return types;
}

bool IsPrimitive(LONG type)
{
  // True for polygon and spline types alike, since both are in the table.
  return Find(type) != nullptr;
}

bool IsSplinePrimitive(LONG type)
{
  return SplineShapeOf(type) != nullptr;
}

const char* NameOf(LONG type)
{
  const Primitive* p = Find(type);
  return p ? p->name : nullptr;
}

const char* SummaryOf(LONG type)
{
  const Primitive* p = Find(type);
  return p ? p->summary : nullptr;
}

// An unknown type leaves bc untouched; a known one overwrites any value already stored for each
// size.
void WriteDefaults(LONG type, BaseContainer& bc)
{
  if (const Primitive* p = Find(type))
    for (const SizeParameter& s : p->sizes)
    {
      if (s.isVector)
        bc.SetVector(s.id, s.value);
      else
        bc.SetReal(s.id, s.value.x);
    }
}

// Unknown types return without change.
void ClampSizes(LONG type, BaseContainer& bc)
{
  const Primitive* p = Find(type);
  if (!p)
    return;
  for (const SizeParameter& s : p->sizes)
  {
    // A missing entry is skipped rather than created, and an entry whose stored type does not
    // match isVector is also left alone.
    const GeData* entry = bc.GetDataPointer(s.id);
    if (!entry)
      continue;
    if (s.isVector && entry->GetType() == DA_VECTOR)
    {
      // Each component below 0 or NaN becomes 0; a NaN component also makes clamped == v false, so
      // the cleaned vector is written.
      Vector v = entry->GetVector(), clamped(AtLeastZero(v.x), AtLeastZero(v.y), AtLeastZero(v.z));
      if (!(clamped == v))
        bc.SetVector(s.id, clamped);
    }
    else if (!s.isVector && entry->GetType() == DA_REAL)
    {
      Real v = entry->GetReal();
      // -5 gives !(false) && true and is set to 0; NaN gives !(false) && true and is set to 0; 0
      // and -0.0 fail v != 0.0 and are not rewritten.
      if (!(v > 0.0) && v != 0.0)
        bc.SetReal(s.id, 0.0);
    }
  }
}

// Returns false for an unknown type or at the first parameter the description refuses; parameters
// added before that one stay in the description.
bool Describe(LONG type, Description& description)
{
  const Primitive* p = Find(type);
  if (!p)
    return false;
  for (const SizeParameter& s : p->sizes)
    if (!description.SetParameter(DescID(DescLevel(s.id, s.isVector ? DA_VECTOR : DA_REAL, 0)), SizeDescription(s),
                                  DescID()))
      return false;
  return true;
}

// The centre is always the origin since every shape is centred on it; an unknown type gets a zero
// radius.
void Bounds(LONG type, const BaseContainer& bc, Vector* mp, Vector* rad)
{
  *mp = Vector();
  *rad = HalfSizeOf(type, bc);
}

PolygonObject* BuildMesh(LONG type, const BaseContainer& bc)
{
  // Spline types have no Shape, so they return null here and are built by BuildSpline.
  const Shape* shape = ShapeOf(type);
  if (!shape)
    return nullptr;
  Mesh mesh;
  shape->build(bc, mesh);
  // Sized from the finished mesh, so the copies below fill exactly every point and polygon.
  PolygonObject* op = PolygonObject::Alloc((LONG)mesh.points.size(), (LONG)mesh.polygons.size());
  if (!op)
    return nullptr;
  Vector* points = op->GetPointW();
  for (size_t i = 0; i < mesh.points.size(); ++i)
    points[i] = mesh.points[i];
  CPolygon* polygons = op->GetPolygonW();
  for (size_t i = 0; i < mesh.polygons.size(); ++i)
    polygons[i] = mesh.polygons[i];
  if (!AddSurfaceTags(op, mesh))
  {
    // Free takes a BaseObject pointer variable, so op is passed through one; the tags already made
    // go with the object.
    BaseObject* failed = op;
    BaseObject::Free(failed);
    return nullptr;
  }
  // Sent only after points, polygons and tags are all in place.
  op->Message(MSG_UPDATE);
  return op;
}

SplineObject* BuildSpline(LONG type, const BaseContainer& bc)
{
  const SplineShape* shape = SplineShapeOf(type);
  if (!shape)
    return nullptr;
  Outline outline;
  shape->outline(bc, outline);
  // The point count and spline type come from the outline the shape filled in.
  SplineObject* op = SplineObject::Alloc((LONG)outline.points.size(), outline.splineType);
  if (!op)
    return nullptr;
  Vector* points = op->GetPointW();
  for (size_t i = 0; i < outline.points.size(); ++i)
    points[i] = outline.points[i];
  Tangent* tangents = op->GetTangentW();
  // Only as many tangents as the outline holds are copied: every one for a Bezier outline, none
  // for a linear one.
  for (size_t i = 0; i < outline.tangents.size(); ++i)
    tangents[i] = outline.tangents[i];
  // Every spline primitive is closed, as Outline describes its spline.
  op->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, TRUE);
  op->Message(MSG_UPDATE);
  return op;
}
} // namespace primitives
} // namespace host
