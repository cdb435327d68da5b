// Polygon meshes and exact forms through Embree. Embree finds the triangle or form in single precision; the hit is
// then solved again in double precision, so points, normals and texture coordinates are as exact as the forms'.
#include "embree_scene.h"

#include <embree3/rtcore.h>

#include <cfloat>
#include <cmath>
#include <utility>

#include "host_polygons.h"
#include "host_stop.h"
#include "raytrace.h"

namespace host
{
namespace render
{
namespace
{
const Real kParallel = 1e-300;
// Embree's build threads are all started before the device is made, not while the first build runs on: a thread
// that Embree's thread library cannot start ends the process, so they must not race the render threads for
// address space.
const char* const kDeviceConfig = "start_threads=1";
// How far a ray from beyond Embree's reach starts before the scene's bounds, relative to their extent: ahead of every
// surface they hold.
const Real kBoundsPadding = 1e-3;
// Embree decides in single precision whether a ray meets a triangle, which errs near its edges and corners (a ray
// through a point that several triangles share can miss them all). It gets each triangle grown by this many single
// precision roundings of the distances involved, so it offers every triangle the ray may meet; the hit is then decided
// in double precision.
const Real kGrowthRoundings = 64.0;
// A corner of a thin triangle moves out at most this many margins.
const Real kMaxCornerGrowth = 64.0;
// How many double-precision roundings of its terms a ray's barycentric weights on a triangle may be off: a ray along
// an edge or through a corner meets every triangle there.
const Real kWeightRoundings = 16.0;

// One traced triangle of a polygon: its polygon and three of the polygon's corners (0 to 3 for a to d).
struct Triangle
{
  LONG polygon;
  unsigned char corner[3];
};

// The triangles of a shape: each polygon's split that stays inside it (a b c, and a c d for convex quads).
std::vector<Triangle> Triangles(const MeshShape& shape)
{
  std::vector<Triangle> triangles;
  const LONG pointCount = (LONG)shape.points.size();
  for (size_t i = 0; i < shape.polygons.size(); ++i)
  {
    int corners[2][3];
    const int count = host::nodes::PolygonTriangles(shape.points.data(), pointCount, shape.polygons[i], corners);
    for (int t = 0; t < count; ++t)
      triangles.push_back(
        Triangle{(LONG)i, {(unsigned char)corners[t][0], (unsigned char)corners[t][1], (unsigned char)corners[t][2]}});
  }
  return triangles;
}

// A shape placed by a matrix without an inverse, in world space less the centre. Its shading is flat: the normals of a shape
// flattened onto a plane all stand across that plane, as its faces' do.
MeshShape Flattened(const MeshShape& data, const Matrix& mg, const Vector& centre)
{
  MeshShape world;
  for (const Vector& p : data.points)
    world.points.push_back(mg * p - centre);
  world.polygons = data.polygons;
  world.uvw = data.uvw;
  return world;
}

// A power of two near the value: scaling by it is exact, so Embree's single-precision arithmetic gives the same
// results in the scaled world as in the given one, within the range of single precision.
Real PowerOfTwoNear(Real value)
{
  if (!(value > 0.0) || !std::isfinite(value))
    return 1.0;
  int exponent = 0;
  std::frexp(value, &exponent);
  return std::ldexp(1.0, exponent);
}

// A shape's size: its largest coordinate.
Real LargestCoordinate(const MeshShape& shape)
{
  Real largest = 0.0;
  for (const Vector& p : shape.points)
    largest = std::fmax(largest, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
  return largest;
}

Real LongestAxis(const Matrix& m)
{
  return std::fmax(Len(m.v1), std::fmax(Len(m.v2), Len(m.v3)));
}

// At most how much the matrix's axes shrink any direction (its smallest singular value): the determinant over the sum
// of the axes' squared lengths.
Real SmallestStretch(const Matrix& m)
{
  return std::fabs(Determinant(m)) / (m.v1 * m.v1 + m.v2 * m.v2 + m.v3 * m.v3);
}

Real FarthestCorner(const Vector& lower, const Vector& upper)
{
  return Len(Vector(std::fmax(std::fabs(lower.x), std::fabs(upper.x)),
                    std::fmax(std::fabs(lower.y), std::fabs(upper.y)),
                    std::fmax(std::fabs(lower.z), std::fabs(upper.z))));
}

// The triangle grown in its plane by margin on every side: each corner moves out along its angle's bisector, so that
// each edge moves out by margin (a sharp corner moves at most kMaxCornerGrowth margins); a degenerate one stays. The
// bisector's step is (e / |e| + f / |f|) margin / sine for the corner's edges e and f, sine = twice the area / |e||f|.
void Grow(Vector corner[3], Real margin)
{
  const Vector edge[3] = {corner[1] - corner[0], corner[2] - corner[1], corner[0] - corner[2]};
  const Real length[3] = {Len(edge[0]), Len(edge[1]), Len(edge[2])};
  const Real twiceArea = Len(edge[0] % edge[2]);
  if (!(twiceArea > 0.0))
    return;
  Vector grown[3];
  for (int k = 0; k < 3; ++k)
  {
    const Vector& ahead = edge[k];
    const Vector& behind = edge[(k + 2) % 3];
    const Real aheadLength = length[k], behindLength = length[(k + 2) % 3];
    const Real sine = twiceArea / (aheadLength * behindLength);
    grown[k] =
      corner[k] - (ahead / aheadLength - behind / behindLength) * (margin / std::fmax(sine, 1.0 / kMaxCornerGrowth));
  }
  for (int k = 0; k < 3; ++k)
    corner[k] = grown[k];
}

Vector Min(const Vector& a, const Vector& b)
{
  return Vector(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}

Vector Max(const Vector& a, const Vector& b)
{
  return Vector(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}

bool WithinReach(const Vector& v)
{
  return std::fabs(v.x) <= kEmbreeReach && std::fabs(v.y) <= kEmbreeReach && std::fabs(v.z) <= kEmbreeReach;
}

// The float at least as large as value: Embree's ray then ends no nearer than the hit.
float FloatAbove(Real value)
{
  float above = value < FLT_MAX ? (float)value : FLT_MAX;
  return (Real)above < value ? std::nextafter(above, FLT_MAX) : above;
}

// Embree asks while it builds a scene, so a stop request is answered within the build.
bool ContinueBuild(void*, double)
{
  return !host::StopRequested();
}

MeshBuild BuildResult(RTCError error)
{
  switch (error)
  {
    case RTC_ERROR_NONE: return MeshBuild::Built;
    case RTC_ERROR_CANCELLED: return MeshBuild::Stopped;
    case RTC_ERROR_OUT_OF_MEMORY: return MeshBuild::OutOfMemory;
    default: return MeshBuild::Failed;
  }
}

// How far the point p at weights w on a triangle (corners in its space) is lifted towards the smooth surface of its
// corners' unit normals: to the weighted mean of its projections onto each corner's tangent plane, each taken only
// where p lies below that plane. On a convex part the point rises above the flat triangles around it, as the smooth
// surface does, so a shadow ray that the shading normal lets through passes them; elsewhere it stays, and so it does
// where normals that disagree with the face would take it behind the triangle (face: the triangle's normal on the
// normals' side).
Vector Lift(const Vector corner[3], const Vector normal[3], const Vector& face, const Real w[3], const Vector& p)
{
  Vector lift;
  for (int k = 0; k < 3; ++k)
    lift -= normal[k] * (w[k] * std::fmin(0.0, (p - corner[k]) * normal[k]));
  return lift * face > 0.0 ? lift : Vector();
}

// Interpolated corner values of a triangle with barycentric weights w.
Vector Interpolate(const std::vector<Vector>& perCorner, const Triangle& t, const Real w[3])
{
  Vector sum;
  for (int k = 0; k < 3; ++k)
    sum += perCorner[(size_t)t.polygon * 4 + t.corner[k]] * w[k];
  return sum;
}
} // namespace

// A ray's parameter on a triangle and its barycentric weights u and v, in double precision: the world ray taken into
// the object's space by img (the same t), with how far the weights may be off by rounding. False when the ray runs
// along the triangle's plane.
bool SolveOnTriangle(const Vector& p0, const Vector& e1, const Vector& e2, const Matrix& img, const Ray& ray, Real& t,
                     Real& u, Real& v, Real& slack)
{
  const Vector origin = img * ray.p, dir = ray.v ^ img;
  const Vector pv = dir % e2;
  const Real det = e1 * pv;
  if (!(std::fabs(det) > kParallel))
    return false;
  const Vector tv = origin - p0, qv = tv % e1;
  t = (e2 * qv) / det;
  u = (tv * pv) / det;
  v = (dir * qv) / det;
  slack = kWeightRoundings * DBL_EPSILON * (Len(origin) + Len(p0) + Len(tv)) * Len(dir) * (Len(e1) + Len(e2)) /
          std::fabs(det);
  return true;
}

// Whether barycentric weights u and v lie on the triangle, within slack.
bool OnTriangle(Real u, Real v, Real slack)
{
  return u >= -slack && v >= -slack && u + v <= 1.0 + slack;
}

struct EmbreeScene::Build
{
  struct Shape
  {
    const MeshShape* data;
    std::vector<Triangle> triangles;
    RTCScene scene;
    // Embree gets the shape's points divided by its size, at about unit size: a triangle's test multiplies three
    // coordinates, which must stay within single precision for a huge shape too.
    Real size;
    Vector lower, upper; // the points' bounds in the shape's space
    bool empty;          // no points
    Real margin;         // how far Embree's copy of each triangle is grown, in the shape's space divided by size
  };
  struct Placement
  {
    LONG shape;
    Matrix mg;
    Matrix img;
  };

  // What Embree's callbacks need of a traced ray: the scene, the ray in double precision, its far end (the nearest
  // hit so far), how far Embree's ray starts along it, and the nearest form's hit.
  struct TraceContext
  {
    RTCIntersectContext embree; // first, so Embree's context pointer is this record's
    const Build* build;
    const Ray* ray;
    Real maxDist;
    Real skipped;
    LONG form; // -1: none
    SurfaceHit formHit;
  };

  // Embree's scene stands around this point (the camera), so its single precision serves a scene far from the
  // world's origin as well as one around it; and in this unit, between the smallest and largest placed shape, so that
  // each instance's matrix and its inverse (of its axes' products) stay within single precision.
  Vector centre;
  Real unit = 1.0;
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  std::vector<Shape> shapes;
  std::vector<std::unique_ptr<MeshShape>> flattened; // shapes of flattened objects, in world space
  std::vector<Placement> placements;
  Vector lower, upper; // the scene's bounds (meshes and the forms in Embree), less the centre
  bool bounded = false;
  const ExactForms* forms = nullptr;
  std::vector<LONG> embreeForms;    // the forms in Embree, by their primitive index
  std::vector<RTCBounds> formBoxes; // their bounds in Embree's world
  std::vector<LONG> outsideForms;   // the forms too large for Embree's reach, tried by every ray
  unsigned formGeometry = RTC_INVALID_GEOMETRY_ID;
  MeshBuild result = MeshBuild::Failed;

  ~Build()
  {
    if (scene)
      rtcReleaseScene(scene);
    for (Shape& s : shapes)
      if (s.scene)
        rtcReleaseScene(s.scene);
    if (device)
      rtcReleaseDevice(device);
  }

  // Robust scenes trace watertight: a ray along an edge that two triangles share meets one of them. Their builds
  // ask whether to go on.
  RTCScene NewScene()
  {
    RTCScene made = rtcNewScene(device);
    rtcSetSceneFlags(made, RTC_SCENE_FLAG_ROBUST);
    rtcSetSceneProgressMonitorFunction(made, ContinueBuild, nullptr);
    return made;
  }

  // The corner and edges of one traced triangle of a placement, in its object's space.
  void TriangleOf(unsigned placement, unsigned primitive, Vector& p0, Vector& e1, Vector& e2) const
  {
    const Shape& shape = shapes[(size_t)placements[placement].shape];
    const Triangle& triangle = shape.triangles[primitive];
    const CPolygon& polygon = shape.data->polygons[(size_t)triangle.polygon];
    const std::vector<Vector>& points = shape.data->points;
    p0 = points[(size_t)host::nodes::CornerPoint(polygon, triangle.corner[0])];
    e1 = points[(size_t)host::nodes::CornerPoint(polygon, triangle.corner[1])] - p0;
    e2 = points[(size_t)host::nodes::CornerPoint(polygon, triangle.corner[2])] - p0;
  }

  // Embree offers each (grown) triangle it meets in single precision; the hit is decided in double precision: one
  // that misses the triangle, lies behind the ray's origin or beyond its end is refused, so Embree goes on past it.
  // A ray that leaves a surface from just beyond it never meets that surface again, however far the scene lies from
  // the origin, nor a neighbouring triangle's plane beside that triangle.
  static void KeepHitsOnTrianglesAhead(const RTCFilterFunctionNArguments* args)
  {
    TraceContext* context = reinterpret_cast<TraceContext*>(args->context);
    for (unsigned i = 0; i < args->N; ++i)
    {
      if (!args->valid[i])
        continue;
      const unsigned placement = RTCHitN_instID(args->hit, args->N, i, 0);
      Vector p0, e1, e2;
      context->build->TriangleOf(placement, RTCHitN_primID(args->hit, args->N, i), p0, e1, e2);
      Real t = 0.0, u = 0.0, v = 0.0, slack = 0.0;
      if (!SolveOnTriangle(p0, e1, e2, context->build->placements[placement].img, *context->ray, t, u, v, slack) ||
          !(t > 0.0 && t < context->maxDist) || !OnTriangle(u, v, slack))
        args->valid[i] = 0;
      else
        context->maxDist = t; // Embree takes the hit it is offered
    }
  }

  static void FormBox(const RTCBoundsFunctionArguments* args)
  {
    *args->bounds_o = static_cast<const Build*>(args->geometryUserPtr)->formBoxes[args->primID];
  }

  // A form whose box Embree's ray meets is solved in double precision; a hit nearer than the nearest so far becomes
  // Embree's (its ray ending no nearer than the hit) and the context's.
  static void IntersectForm(const RTCIntersectFunctionNArguments* args)
  {
    TraceContext* context = reinterpret_cast<TraceContext*>(args->context);
    const Build& build = *context->build;
    RTCRayN* ray = RTCRayHitN_RayN(args->rayhit, args->N);
    RTCHitN* hit = RTCRayHitN_HitN(args->rayhit, args->N);
    for (unsigned i = 0; i < args->N; ++i)
    {
      if (!args->valid[i])
        continue;
      const LONG form = build.embreeForms[args->primID];
      SurfaceHit found;
      if (!build.forms->IntersectForm(form, *context->ray, context->maxDist, found))
        continue;
      context->maxDist = found.dist;
      context->form = form;
      context->formHit = found;
      RTCRayN_tfar(ray, args->N, i) = FloatAbove((found.dist - context->skipped) / build.unit);
      RTCHitN_u(hit, args->N, i) = RTCHitN_v(hit, args->N, i) = 0.0f;
      RTCHitN_Ng_x(hit, args->N, i) = RTCHitN_Ng_y(hit, args->N, i) = RTCHitN_Ng_z(hit, args->N, i) = 0.0f;
      RTCHitN_geomID(hit, args->N, i) = args->geomID;
      RTCHitN_primID(hit, args->N, i) = args->primID;
      RTCHitN_instID(hit, args->N, i, 0) = RTC_INVALID_GEOMETRY_ID;
    }
  }

  // The shape's triangles for Embree, each with corners of its own, grown by the shape's margin.
  RTCScene ShapeScene(const Shape& shape)
  {
    const MeshShape& data = *shape.data;
    const std::vector<Triangle>& triangles = shape.triangles;
    RTCScene sub = NewScene();
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    float* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * triangles.size()));
    unsigned* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), triangles.size()));
    if (!vertices || !indices)
    {
      rtcReleaseGeometry(geometry);
      return sub;
    }
    for (size_t i = 0; i < triangles.size(); ++i)
    {
      const CPolygon& p = data.polygons[(size_t)triangles[i].polygon];
      Vector corner[3];
      for (int k = 0; k < 3; ++k)
        corner[k] = data.points[(size_t)host::nodes::CornerPoint(p, triangles[i].corner[k])] / shape.size;
      Grow(corner, shape.margin);
      for (int k = 0; k < 3; ++k)
      {
        vertices[9 * i + 3 * k] = (float)corner[k].x;
        vertices[9 * i + 3 * k + 1] = (float)corner[k].y;
        vertices[9 * i + 3 * k + 2] = (float)corner[k].z;
        indices[3 * i + k] = (unsigned)(3 * i + k);
      }
    }
    rtcSetGeometryIntersectFilterFunction(geometry, KeepHitsOnTrianglesAhead);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(sub, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(sub);
    return sub;
  }

  // A shape's triangles, size and bounds; its Embree scene is built once the placements are known.
  void AddShape(const MeshShape& data)
  {
    Shape shape{&data,    Triangles(data), nullptr, PowerOfTwoNear(LargestCoordinate(data)),
                Vector(), Vector(),        true,    0.0};
    for (const Vector& p : data.points)
    {
      shape.lower = shape.empty ? p : Min(shape.lower, p);
      shape.upper = shape.empty ? p : Max(shape.upper, p);
      shape.empty = false;
    }
    shapes.push_back(std::move(shape));
  }

  // Each shape's margin: single precision's roundings of the farthest a ray's origin (within the meshes' bounds or at
  // the centre) lies from the shape's triangles, in the shape's space, however it is placed.
  void ChooseMargins()
  {
    const Real reach = bounded ? FarthestCorner(lower, upper) : 0.0;
    for (const Placement& placement : placements)
    {
      if (placement.shape < 0 || (size_t)placement.shape >= shapes.size())
        continue;
      Shape& shape = shapes[(size_t)placement.shape];
      const Real scale = SmallestStretch(placement.mg) * shape.size;
      const Real distance = (reach + Len(placement.mg.off - centre)) / scale;
      const Real margin = kGrowthRoundings * FLT_EPSILON * (1.0 + (std::isfinite(distance) ? distance : 0.0));
      shape.margin = std::fmax(shape.margin, margin);
    }
  }

  // FALSE, with the result, when a shape's build failed or was cancelled: the first error ends the scene's build.
  bool BuildShapes()
  {
    for (Shape& shape : shapes)
    {
      shape.scene = ShapeScene(shape);
      result = BuildResult(rtcGetDeviceError(device));
      if (result != MeshBuild::Built)
        return false;
    }
    return true;
  }

  // The unit of Embree's world: a power of two near the smallest placed mesh in the world (or form, without meshes).
  // False when the largest mesh lies beyond kMeshSizeRange of it.
  bool ChooseUnit()
  {
    Real smallest = 0.0, largest = 0.0;
    auto take = [&](Real scale) {
      if (!(scale > 0.0) || !std::isfinite(scale))
        return;
      smallest = smallest > 0.0 ? std::fmin(smallest, scale) : scale;
      largest = std::fmax(largest, scale);
    };
    for (const Placement& placement : placements)
      if (placement.shape >= 0 && (size_t)placement.shape < shapes.size())
      {
        const Real size = shapes[(size_t)placement.shape].size;
        take(SmallestStretch(placement.mg) * size);
        take(LongestAxis(placement.mg) * size);
      }
    if (!(smallest > 0.0))
      for (LONG form = 0; form < forms->FormCount(); ++form)
      {
        Vector low, high;
        if (forms->FormBounds(form, low, high))
          take(Len(high - low));
      }
    unit = smallest > 0.0 ? PowerOfTwoNear(smallest) / 2.0 : 1.0;
    return placements.empty() || largest <= kMeshSizeRange * smallest;
  }

  // The forms whose bounds lie within Embree's reach go into Embree, their boxes grown by single precision's
  // rounding of the farthest a ray's origin lies from them; the others stay outside it.
  void SortForms()
  {
    std::vector<Vector> lows, highs;
    for (LONG form = 0; form < forms->FormCount(); ++form)
    {
      Vector low, high;
      const bool within =
        forms->FormBounds(form, low, high) && WithinReach((low - centre) / unit) && WithinReach((high - centre) / unit);
      if (!within)
      {
        outsideForms.push_back(form);
        continue;
      }
      embreeForms.push_back(form);
      lows.push_back(low - centre);
      highs.push_back(high - centre);
      AddBox(lows.back(), highs.back());
    }
    const Real reach = bounded ? FarthestCorner(lower, upper) : 0.0;
    for (size_t i = 0; i < lows.size(); ++i)
    {
      const Real margin = kGrowthRoundings * FLT_EPSILON * (reach + Len(highs[i] - lows[i]));
      const Vector low = (lows[i] - Vector(margin)) / unit, high = (highs[i] + Vector(margin)) / unit;
      RTCBounds box;
      box.lower_x = -FloatAbove(-low.x);
      box.lower_y = -FloatAbove(-low.y);
      box.lower_z = -FloatAbove(-low.z);
      box.upper_x = FloatAbove(high.x);
      box.upper_y = FloatAbove(high.y);
      box.upper_z = FloatAbove(high.z);
      box.align0 = box.align1 = 0.0f;
      formBoxes.push_back(box);
    }
  }

  // The forms in Embree as one user geometry with the given ID.
  void AddForms(unsigned id)
  {
    if (embreeForms.empty())
      return;
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryUserPrimitiveCount(geometry, (unsigned)embreeForms.size());
    rtcSetGeometryUserData(geometry, this);
    rtcSetGeometryBoundsFunction(geometry, FormBox, this);
    rtcSetGeometryIntersectFunction(geometry, IntersectForm);
    rtcCommitGeometry(geometry);
    rtcAttachGeometryByID(scene, geometry, id);
    rtcReleaseGeometry(geometry);
    formGeometry = id;
  }

  // A shape placed by mg.
  void Place(const Shape& shape, Matrix mg, unsigned id)
  {
    RTCGeometry instance = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
    rtcSetGeometryInstancedScene(instance, shape.scene);
    mg.off -= centre;
    mg.off /= unit;
    mg.v1 *= shape.size / unit;
    mg.v2 *= shape.size / unit;
    mg.v3 *= shape.size / unit;
    const float transform[12] = {(float)mg.v1.x, (float)mg.v1.y,  (float)mg.v1.z,  (float)mg.v2.x,
                                 (float)mg.v2.y, (float)mg.v2.z,  (float)mg.v3.x,  (float)mg.v3.y,
                                 (float)mg.v3.z, (float)mg.off.x, (float)mg.off.y, (float)mg.off.z};
    rtcSetGeometryTransform(instance, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, transform);
    rtcCommitGeometry(instance);
    rtcAttachGeometryByID(scene, instance, id);
    rtcReleaseGeometry(instance);
  }

  // The corners of the shape's bounds placed by mg (less the centre).
  void AddBounds(const Shape& shape, const Matrix& mg)
  {
    if (shape.empty)
      return;
    for (int corner = 0; corner < 8; ++corner)
    {
      const Vector p =
        mg * Vector((corner & 1) ? shape.upper.x : shape.lower.x, (corner & 2) ? shape.upper.y : shape.lower.y,
                    (corner & 4) ? shape.upper.z : shape.lower.z);
      AddBox(p, p);
    }
  }

  void AddBox(const Vector& low, const Vector& high)
  {
    lower = bounded ? Min(lower, low) : low;
    upper = bounded ? Max(upper, high) : high;
    bounded = true;
  }

  // The distance along the ray from origin (less the centre) at which it enters the scene's bounds, padded so that it
  // starts ahead of every surface they hold; false when it misses them before maxDist.
  bool EntersBounds(const Vector& origin, const Vector& dir, Real maxDist, Real& enter) const
  {
    if (!bounded)
      return false;
    const Vector pad = (upper - lower) * kBoundsPadding;
    Real near = 0.0, far = maxDist;
    for (int k = 0; k < 3; ++k)
    {
      const Real low = lower[k] - pad[k], high = upper[k] + pad[k];
      if (dir[k] == 0.0)
      {
        if (origin[k] < low || origin[k] > high)
          return false;
        continue;
      }
      Real t0 = (low - origin[k]) / dir[k], t1 = (high - origin[k]) / dir[k];
      if (t0 > t1)
        std::swap(t0, t1);
      near = std::fmax(near, t0);
      far = std::fmin(far, t1);
    }
    enter = near;
    return near <= far;
  }
};

EmbreeScene::EmbreeScene(const ExactForms& forms, const std::vector<MeshShape>& shapes, const std::vector<Mesh>& meshes,
                         const Vector& centre)
  : build_(new Build)
{
  Build& b = *build_;
  b.centre = centre;
  b.forms = &forms;
  if (meshes.empty() && forms.FormCount() == 0)
  {
    b.result = MeshBuild::Built;
    return;
  }
  b.device = rtcNewDevice(kDeviceConfig);
  if (!b.device)
  {
    b.result = BuildResult(rtcGetDeviceError(nullptr));
    return;
  }
  b.scene = b.NewScene();
  for (const MeshShape& data : shapes)
    b.AddShape(data);
  for (const Mesh& m : meshes)
  {
    if (m.shape < 0 || (size_t)m.shape >= shapes.size())
    {
      b.placements.push_back(Build::Placement{m.shape, m.mg, !m.mg});
      continue;
    }
    // A flattened object has no space of its own to trace in: its points are placed in the world's, around the
    // scene's centre.
    const bool flattened = !HasInverse(m.mg);
    if (flattened)
    {
      b.flattened.emplace_back(new MeshShape(Flattened(shapes[(size_t)m.shape], m.mg, centre)));
      b.AddShape(*b.flattened.back());
    }
    const LONG shape = flattened ? (LONG)b.shapes.size() - 1 : m.shape;
    const Matrix mg = flattened ? Matrix(centre, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)) : m.mg;
    b.placements.push_back(Build::Placement{shape, mg, !mg});
  }
  const bool sizesWithinRange = b.ChooseUnit();
  for (const Build::Placement& placement : b.placements)
    if (placement.shape >= 0 && (size_t)placement.shape < b.shapes.size())
      b.AddBounds(b.shapes[(size_t)placement.shape],
                  Matrix(placement.mg.off - centre, placement.mg.v1, placement.mg.v2, placement.mg.v3));
  // Rays are traced from within Embree's reach of the centre, or from where they enter the scene's bounds.
  if (!sizesWithinRange || (b.bounded && !(WithinReach(b.lower / b.unit) && WithinReach(b.upper / b.unit))))
  {
    b.result = MeshBuild::OutOfReach;
    return;
  }
  b.SortForms();
  b.ChooseMargins();
  if (!b.BuildShapes())
    return;
  for (size_t i = 0; i < b.placements.size(); ++i)
    if (b.placements[i].shape >= 0 && (size_t)b.placements[i].shape < b.shapes.size())
      b.Place(b.shapes[(size_t)b.placements[i].shape], b.placements[i].mg, (unsigned)i);
  b.AddForms((unsigned)b.placements.size());
  rtcCommitScene(b.scene);
  b.result = BuildResult(rtcGetDeviceError(b.device));
}

EmbreeScene::~EmbreeScene() {}

MeshBuild EmbreeScene::Result() const
{
  return build_->result;
}

bool EmbreeScene::Intersect(const Ray& ray, Real maxDist, SurfaceHit& hit) const
{
  const Build& b = *build_;
  if (b.result != MeshBuild::Built || !b.scene || !(maxDist > 0.0))
    return false;
  Build::TraceContext context{RTCIntersectContext(), &b, &ray, maxDist, 0.0, -1, SurfaceHit()};
  rtcInitIntersectContext(&context.embree);
  RTCRayHit rh;
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  // Embree sees the ray from the scene's centre in its unit; hits are kept from its own origin on, the filter refusing
  // those behind it in double precision. A ray from beyond Embree's reach is moved on to the scene's bounds.
  Vector origin = ray.p - b.centre;
  bool traced = WithinReach(origin / b.unit);
  if (!traced && b.EntersBounds(origin, ray.v, maxDist, context.skipped))
  {
    origin += ray.v * context.skipped;
    traced = WithinReach(origin / b.unit);
  }
  if (traced)
  {
    origin /= b.unit;
    const Real far = (maxDist - context.skipped) / b.unit;
    rh.ray.org_x = (float)origin.x;
    rh.ray.org_y = (float)origin.y;
    rh.ray.org_z = (float)origin.z;
    rh.ray.dir_x = (float)ray.v.x;
    rh.ray.dir_y = (float)ray.v.y;
    rh.ray.dir_z = (float)ray.v.z;
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = far < FLT_MAX ? (float)far : FLT_MAX;
    rh.ray.time = 0.0f;
    rh.ray.mask = 0xFFFFFFFF;
    rh.ray.id = 0;
    rh.ray.flags = 0;
    rtcIntersect1(b.scene, &context.embree, &rh);
  }
  // The forms outside Embree, against the nearest hit in it.
  bool formNearest = rh.hit.geomID != RTC_INVALID_GEOMETRY_ID && rh.hit.geomID == b.formGeometry;
  for (LONG form : b.outsideForms)
    if (b.forms->IntersectForm(form, ray, context.maxDist, context.formHit))
    {
      context.maxDist = context.formHit.dist;
      context.form = form;
      formNearest = true;
    }
  if (formNearest)
  {
    hit = context.formHit;
    hit.object = context.form;
    return true;
  }
  if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID || rh.hit.instID[0] >= b.placements.size())
    return false;
  const Build::Placement& placement = b.placements[rh.hit.instID[0]];
  const Build::Shape& shape = b.shapes[(size_t)placement.shape];
  const Triangle& triangle = shape.triangles[rh.hit.primID];
  const MeshShape& data = *shape.data;
  Vector p0, e1, e2;
  b.TriangleOf(rh.hit.instID[0], rh.hit.primID, p0, e1, e2);

  // The hit solved again on the triangle in double precision; Embree's own when the ray runs along it.
  Real t = rh.ray.tfar * b.unit + context.skipped, u = rh.hit.u, v = rh.hit.v;
  Real tt = 0.0, uu = 0.0, vv = 0.0, slack = 0.0;
  if (SolveOnTriangle(p0, e1, e2, placement.img, ray, tt, uu, vv, slack))
  {
    t = tt;
    u = uu;
    v = vv;
  }
  const Real w[3] = {1.0 - u - v, u, v};
  hit.dist = t;
  const Vector local = p0 + e1 * u + e2 * v;
  hit.p = placement.mg * local; // on the triangle, however long the ray
  Vector n = !NormalToWorld(placement.img, e1 % e2);
  const bool flip = n * ray.v > 0.0;
  hit.n = flip ? -n : n;
  hit.phong = hit.n;
  hit.shadowFrom = hit.p;
  if (!data.normals.empty())
  {
    Vector phong = !NormalToWorld(placement.img, Interpolate(data.normals, triangle, w));
    if (Len(phong) > 0.0)
      hit.phong = flip ? -phong : phong;
    // Lifted on the side the ray sees: the corner normals turned with the face.
    const Vector corner[3] = {p0, p0 + e1, p0 + e2};
    Vector normal[3];
    for (int k = 0; k < 3; ++k)
      normal[k] = data.normals[(size_t)triangle.polygon * 4 + triangle.corner[k]] * (flip ? -1.0 : 1.0);
    const Vector lift = Lift(corner, normal, (e1 % e2) * (flip ? -1.0 : 1.0), w, local);
    if (lift * lift > 0.0)
      hit.shadowFrom = placement.mg * (local + lift);
  }
  hit.uvw = Vector();
  hit.dpdu = hit.dpdv = Vector();
  if (!data.uvw.empty())
  {
    hit.uvw = Interpolate(data.uvw, triangle, w);
    // Surface change per unit of u and v from the triangle's edges in world space and in texture space.
    const size_t base = (size_t)triangle.polygon * 4;
    const Vector t0 = data.uvw[base + triangle.corner[0]];
    const Vector d1 = data.uvw[base + triangle.corner[1]] - t0, d2 = data.uvw[base + triangle.corner[2]] - t0;
    const Vector w1 = e1 ^ placement.mg, w2 = e2 ^ placement.mg;
    const Real uvDet = d1.x * d2.y - d2.x * d1.y;
    if (std::fabs(uvDet) > kParallel)
    {
      hit.dpdu = (w1 * d2.y - w2 * d1.y) / uvDet;
      hit.dpdv = (w2 * d1.x - w1 * d2.x) / uvDet;
    }
  }
  hit.object = b.forms->FormCount() + (LONG)rh.hit.instID[0];
  hit.polygon = triangle.polygon;
  return true;
}
} // namespace render
} // namespace host
