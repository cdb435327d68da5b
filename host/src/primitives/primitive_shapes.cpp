// The geometry of each primitive: half sizes from the parameters and meshes made by revolving profiles,
// filling grids and placing boxes. Segment counts are multiples of 4, so every mesh reaches its half size.
#include "primitives/primitive_shapes.h"

#include <cmath>
#include "api_primitives.h"

namespace host
{
namespace primitives
{
namespace
{
const LONG kRotationSegments = 36;
const LONG kPipeSegments = 12;
const LONG kSphereRows = 18;
const LONG kCapRows = 6;
const LONG kPlaneSegments = 4;
const LONG kHeightFieldSegments = 16;

// A point of a profile in the xy plane: distance from the y axis and height.
struct ProfilePoint
{
  Real radius;
  Real y;
};

// Revolves the profile about the y axis; points on the axis become single poles. A closed profile
// also joins its last point to its first. Rings run from +x towards +z, so a profile walked
// downwards on the outside faces outwards.
void Revolve(const std::vector<ProfilePoint>& profile, bool closed, Mesh& mesh)
{
  std::vector<LONG> firstIndex;
  for (const ProfilePoint& p : profile)
  {
    firstIndex.push_back((LONG)mesh.points.size());
    if (p.radius == 0.0)
    {
      mesh.AddPoint(Vector(0.0, p.y, 0.0));
      continue;
    }
    for (LONG k = 0; k < kRotationSegments; ++k)
    {
      Real angle = 2.0 * pi * (Real)k / (Real)kRotationSegments;
      mesh.AddPoint(Vector(p.radius * std::cos(angle), p.y, p.radius * std::sin(angle)));
    }
  }
  LONG count = (LONG)profile.size();
  LONG bands = closed ? count : count - 1;
  for (LONG i = 0; i < bands; ++i)
  {
    LONG j = (i + 1) % count;
    bool poleI = profile[(size_t)i].radius == 0.0, poleJ = profile[(size_t)j].radius == 0.0;
    if (poleI && poleJ)
      continue;
    for (LONG k = 0; k < kRotationSegments; ++k)
    {
      LONG next = (k + 1) % kRotationSegments;
      LONG a = firstIndex[(size_t)i] + (poleI ? 0 : k), b = firstIndex[(size_t)i] + (poleI ? 0 : next);
      LONG c = firstIndex[(size_t)j] + (poleJ ? 0 : next), d = firstIndex[(size_t)j] + (poleJ ? 0 : k);
      if (poleI)
        mesh.polygons.push_back(CPolygon(a, c, d));
      else if (poleJ)
        mesh.polygons.push_back(CPolygon(a, b, c));
      else
        mesh.polygons.push_back(CPolygon(a, b, c, d));
    }
  }
}

// A grid over x and z from -half to +half with heights from height(u, v), u and v in 0 .. 1.
template <class Height>
void Grid(Real halfX, Real halfZ, LONG segments, Height height, Mesh& mesh)
{
  LONG first = (LONG)mesh.points.size();
  for (LONG row = 0; row <= segments; ++row)
    for (LONG column = 0; column <= segments; ++column)
    {
      Real u = (Real)column / (Real)segments, v = (Real)row / (Real)segments;
      mesh.AddPoint(Vector((2.0 * u - 1.0) * halfX, height(u, v), (2.0 * v - 1.0) * halfZ));
    }
  for (LONG row = 0; row < segments; ++row)
    for (LONG column = 0; column < segments; ++column)
    {
      LONG a = first + row * (segments + 1) + column;
      mesh.polygons.push_back(CPolygon(a, a + segments + 1, a + segments + 2, a + 1));
    }
}

void Box(const Vector& centre, const Vector& half, Mesh& mesh)
{
  LONG first = (LONG)mesh.points.size();
  for (LONG i = 0; i < 8; ++i)
    mesh.AddPoint(centre + Vector(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z));
  const LONG faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces)
    mesh.polygons.push_back(CPolygon(first + f[0], first + f[1], first + f[2], first + f[3]));
}

// Adds the profile of a quarter ellipse from the axis (angle 0) to the rim (angle pi / 2), without the rim.
void Dome(Real radius, Real height, Real baseY, Real direction, std::vector<ProfilePoint>& profile)
{
  for (LONG k = 0; k < kCapRows; ++k)
  {
    Real angle = 0.5 * pi * (Real)k / (Real)kCapRows;
    profile.push_back({radius * std::sin(angle), baseY + direction * height * std::cos(angle)});
  }
}

// Heights of the height fields, scaled afterwards so that they span the whole y size.
Real LandscapeHeight(Real u, Real v)
{
  return std::sin(3.0 * u * pi) * std::cos(2.0 * v * pi) + 0.5 * std::sin(7.0 * u + 5.0 * v) +
         0.25 * std::cos(11.0 * v);
}

Real ReliefHeight(Real u, Real v)
{
  Real du = u - 0.5, dv = v - 0.5;
  return std::exp(-12.0 * (du * du + dv * dv)) + 0.15 * std::cos(9.0 * u) * std::sin(7.0 * v);
}

// A height field over the size's x and z whose heights span exactly -size.y / 2 .. +size.y / 2.
void HeightField(const Vector& size, Real (*height)(Real, Real), Mesh& mesh)
{
  Real low = 1e300, high = -1e300;
  for (LONG row = 0; row <= kHeightFieldSegments; ++row)
    for (LONG column = 0; column <= kHeightFieldSegments; ++column)
    {
      Real h = height((Real)column / kHeightFieldSegments, (Real)row / kHeightFieldSegments);
      low = FMin(low, h);
      high = FMax(high, h);
    }
  Real span = high - low;
  Grid(
    0.5 * size.x, 0.5 * size.z, kHeightFieldSegments,
    [&](Real u, Real v) { return span > 0.0 ? ((height(u, v) - low) / span - 0.5) * size.y : 0.0; }, mesh);
}

// The figure's parts in units of its height: centre and half size of each box.
struct FigurePart
{
  Vector centre, half;
};
const FigurePart kFigure[] = {
  {Vector(-0.06, -0.3, 0.0), Vector(0.04, 0.2, 0.04)},                                                   // legs
  {Vector(0.06, -0.3, 0.0), Vector(0.04, 0.2, 0.04)},  {Vector(0.0, 0.1, 0.0), Vector(0.1, 0.2, 0.05)},  // torso
  {Vector(-0.16, 0.1, 0.0), Vector(0.04, 0.18, 0.04)},                                                   // arms
  {Vector(0.16, 0.1, 0.0), Vector(0.04, 0.18, 0.04)},  {Vector(0.0, 0.4, 0.0), Vector(0.06, 0.1, 0.06)}, // head
};

Vector FigureHalfUnits()
{
  Vector half;
  for (const FigurePart& part : kFigure)
    half =
      Vector(FMax(half.x, std::fabs(part.centre.x) + part.half.x), FMax(half.y, std::fabs(part.centre.y) + part.half.y),
             FMax(half.z, std::fabs(part.centre.z) + part.half.z));
  return half;
}

// ---- the shapes

Vector CubeHalf(const BaseContainer& bc)
{
  return SizeVectorOf(bc, PRIMITIVE_CUBE_SIZE) * 0.5;
}
void CubeBuild(const BaseContainer& bc, Mesh& mesh)
{
  Box(Vector(), CubeHalf(bc), mesh);
}

Vector SphereHalf(const BaseContainer& bc)
{
  return Vector(SizeOf(bc, PRIMITIVE_SPHERE_RADIUS));
}
void SphereBuild(const BaseContainer& bc, Mesh& mesh)
{
  Real r = SizeOf(bc, PRIMITIVE_SPHERE_RADIUS);
  std::vector<ProfilePoint> profile;
  for (LONG row = 0; row <= kSphereRows; ++row)
  {
    Real angle = pi * (Real)row / (Real)kSphereRows;
    profile.push_back({row == 0 || row == kSphereRows ? 0.0 : r * std::sin(angle), r * std::cos(angle)});
  }
  Revolve(profile, false, mesh);
}

Vector PlatonicHalf(const BaseContainer& bc)
{
  return Vector(SizeOf(bc, PRIMITIVE_PLATONIC_RADIUS));
}
void PlatonicBuild(const BaseContainer& bc, Mesh& mesh)
{
  Real r = SizeOf(bc, PRIMITIVE_PLATONIC_RADIUS);
  const Vector corners[6] = {Vector(r, 0, 0),  Vector(-r, 0, 0), Vector(0, r, 0),
                             Vector(0, -r, 0), Vector(0, 0, r),  Vector(0, 0, -r)};
  for (const Vector& c : corners)
    mesh.AddPoint(c);
  const LONG faces[8][3] = {{2, 4, 0}, {2, 0, 5}, {2, 5, 1}, {2, 1, 4}, {3, 0, 4}, {3, 5, 0}, {3, 1, 5}, {3, 4, 1}};
  for (const auto& f : faces)
    mesh.polygons.push_back(CPolygon(f[0], f[1], f[2]));
}

// A cone or cylinder along y: cap centre, rims, cap centre; a zero radius is an apex.
void ConeProfile(Real top, Real bottom, Real height, Mesh& mesh)
{
  std::vector<ProfilePoint> profile = {{0.0, 0.5 * height}};
  if (top > 0.0)
    profile.push_back({top, 0.5 * height});
  if (bottom > 0.0)
    profile.push_back({bottom, -0.5 * height});
  profile.push_back({0.0, -0.5 * height});
  Revolve(profile, false, mesh);
}

Vector ConeHalf(const BaseContainer& bc)
{
  Real r = FMax(SizeOf(bc, PRIMITIVE_CONE_TOP_RADIUS), SizeOf(bc, PRIMITIVE_CONE_BOTTOM_RADIUS));
  return Vector(r, 0.5 * SizeOf(bc, PRIMITIVE_CONE_HEIGHT), r);
}
void ConeBuild(const BaseContainer& bc, Mesh& mesh)
{
  ConeProfile(SizeOf(bc, PRIMITIVE_CONE_TOP_RADIUS), SizeOf(bc, PRIMITIVE_CONE_BOTTOM_RADIUS),
              SizeOf(bc, PRIMITIVE_CONE_HEIGHT), mesh);
}

Vector TorusHalf(const BaseContainer& bc)
{
  Real ring = SizeOf(bc, PRIMITIVE_TORUS_RING_RADIUS), pipe = SizeOf(bc, PRIMITIVE_TORUS_PIPE_RADIUS);
  return Vector(ring + pipe, pipe, ring + pipe);
}
void TorusBuild(const BaseContainer& bc, Mesh& mesh)
{
  Real ring = SizeOf(bc, PRIMITIVE_TORUS_RING_RADIUS), pipe = SizeOf(bc, PRIMITIVE_TORUS_PIPE_RADIUS);
  std::vector<ProfilePoint> profile;
  for (LONG k = 0; k < kPipeSegments; ++k)
  {
    Real angle = -2.0 * pi * (Real)k / (Real)kPipeSegments;
    // A pipe wider than the ring would cross the axis: the inside stops at the axis.
    profile.push_back({FMax(ring + pipe * std::cos(angle), 0.0), pipe * std::sin(angle)});
  }
  Revolve(profile, true, mesh);
}

Vector DiscHalf(const BaseContainer& bc)
{
  Real r = FMax(SizeOf(bc, PRIMITIVE_DISC_INNER_RADIUS), SizeOf(bc, PRIMITIVE_DISC_OUTER_RADIUS));
  return Vector(r, 0.0, r);
}
void DiscBuild(const BaseContainer& bc, Mesh& mesh)
{
  Real outer = SizeOf(bc, PRIMITIVE_DISC_OUTER_RADIUS), inner = FMin(SizeOf(bc, PRIMITIVE_DISC_INNER_RADIUS), outer);
  if (outer > inner)
    Revolve({{inner, 0.0}, {outer, 0.0}}, false, mesh);
}

Vector TubeHalf(const BaseContainer& bc)
{
  Real r = SizeOf(bc, PRIMITIVE_TUBE_OUTER_RADIUS);
  return Vector(r, 0.5 * SizeOf(bc, PRIMITIVE_TUBE_HEIGHT), r);
}
void TubeBuild(const BaseContainer& bc, Mesh& mesh)
{
  Real outer = SizeOf(bc, PRIMITIVE_TUBE_OUTER_RADIUS), h = 0.5 * SizeOf(bc, PRIMITIVE_TUBE_HEIGHT);
  Real inner = FMin(SizeOf(bc, PRIMITIVE_TUBE_INNER_RADIUS), outer);
  if (inner <= 0.0)
    ConeProfile(outer, outer, 2.0 * h, mesh);
  else
    Revolve({{outer, h}, {outer, -h}, {inner, -h}, {inner, h}}, true, mesh);
}

Vector FigureHalf(const BaseContainer& bc)
{
  return FigureHalfUnits() * SizeOf(bc, PRIMITIVE_FIGURE_HEIGHT);
}
void FigureBuild(const BaseContainer& bc, Mesh& mesh)
{
  Real h = SizeOf(bc, PRIMITIVE_FIGURE_HEIGHT);
  for (const FigurePart& part : kFigure)
    Box(part.centre * h, part.half * h, mesh);
}

Vector PyramidHalf(const BaseContainer& bc)
{
  return SizeVectorOf(bc, PRIMITIVE_PYRAMID_SIZE) * 0.5;
}
void PyramidBuild(const BaseContainer& bc, Mesh& mesh)
{
  Vector h = PyramidHalf(bc);
  LONG apex = mesh.AddPoint(Vector(0.0, h.y, 0.0));
  LONG a = mesh.AddPoint(Vector(-h.x, -h.y, -h.z)), b = mesh.AddPoint(Vector(h.x, -h.y, -h.z));
  LONG c = mesh.AddPoint(Vector(h.x, -h.y, h.z)), d = mesh.AddPoint(Vector(-h.x, -h.y, h.z));
  mesh.polygons.push_back(CPolygon(apex, b, a));
  mesh.polygons.push_back(CPolygon(apex, c, b));
  mesh.polygons.push_back(CPolygon(apex, d, c));
  mesh.polygons.push_back(CPolygon(apex, a, d));
  mesh.polygons.push_back(CPolygon(a, b, c, d));
}

Vector PlaneHalf(const BaseContainer& bc)
{
  return Vector(0.5 * SizeOf(bc, PRIMITIVE_PLANE_WIDTH), 0.0, 0.5 * SizeOf(bc, PRIMITIVE_PLANE_DEPTH));
}
void PlaneBuild(const BaseContainer& bc, Mesh& mesh)
{
  Vector h = PlaneHalf(bc);
  Grid(
    h.x, h.z, kPlaneSegments, [](Real, Real) { return 0.0; }, mesh);
}

Vector LandscapeHalf(const BaseContainer& bc)
{
  return SizeVectorOf(bc, PRIMITIVE_LANDSCAPE_SIZE) * 0.5;
}
void LandscapeBuild(const BaseContainer& bc, Mesh& mesh)
{
  HeightField(SizeVectorOf(bc, PRIMITIVE_LANDSCAPE_SIZE), LandscapeHeight, mesh);
}

Vector CylinderHalf(const BaseContainer& bc)
{
  Real r = SizeOf(bc, PRIMITIVE_CYLINDER_RADIUS);
  return Vector(r, 0.5 * SizeOf(bc, PRIMITIVE_CYLINDER_HEIGHT), r);
}
void CylinderBuild(const BaseContainer& bc, Mesh& mesh)
{
  Real r = SizeOf(bc, PRIMITIVE_CYLINDER_RADIUS);
  ConeProfile(r, r, SizeOf(bc, PRIMITIVE_CYLINDER_HEIGHT), mesh);
}

Vector CapsuleHalf(const BaseContainer& bc)
{
  Real r = SizeOf(bc, PRIMITIVE_CAPSULE_RADIUS);
  return Vector(r, FMax(0.5 * SizeOf(bc, PRIMITIVE_CAPSULE_HEIGHT), r), r);
}
void CapsuleBuild(const BaseContainer& bc, Mesh& mesh)
{
  Real r = SizeOf(bc, PRIMITIVE_CAPSULE_RADIUS);
  Real body = FMax(0.5 * SizeOf(bc, PRIMITIVE_CAPSULE_HEIGHT) - r, 0.0);
  std::vector<ProfilePoint> profile;
  Dome(r, r, body, 1.0, profile);
  profile.push_back({r, body});
  if (body > 0.0)
    profile.push_back({r, -body});
  std::vector<ProfilePoint> bottom;
  Dome(r, r, -body, -1.0, bottom);
  profile.insert(profile.end(), bottom.rbegin(), bottom.rend());
  Revolve(profile, false, mesh);
}

Vector OiltankHalf(const BaseContainer& bc)
{
  Real r = SizeOf(bc, PRIMITIVE_OILTANK_RADIUS);
  return Vector(r, 0.5 * SizeOf(bc, PRIMITIVE_OILTANK_HEIGHT), r);
}
void OiltankBuild(const BaseContainer& bc, Mesh& mesh)
{
  Real r = SizeOf(bc, PRIMITIVE_OILTANK_RADIUS), half = 0.5 * SizeOf(bc, PRIMITIVE_OILTANK_HEIGHT);
  Real cap = FMin(SizeOf(bc, PRIMITIVE_OILTANK_CAP_HEIGHT), half), body = half - cap;
  std::vector<ProfilePoint> profile;
  Dome(r, cap, body, 1.0, profile);
  profile.push_back({r, body});
  if (body > 0.0)
    profile.push_back({r, -body});
  std::vector<ProfilePoint> bottom;
  Dome(r, cap, -body, -1.0, bottom);
  profile.insert(profile.end(), bottom.rbegin(), bottom.rend());
  Revolve(profile, false, mesh);
}

Vector ReliefHalf(const BaseContainer& bc)
{
  return SizeVectorOf(bc, PRIMITIVE_RELIEF_SIZE) * 0.5;
}
void ReliefBuild(const BaseContainer& bc, Mesh& mesh)
{
  HeightField(SizeVectorOf(bc, PRIMITIVE_RELIEF_SIZE), ReliefHeight, mesh);
}

Vector SinglePolygonHalf(const BaseContainer& bc)
{
  return Vector(0.5 * SizeOf(bc, PRIMITIVE_SINGLEPOLYGON_WIDTH), 0.0, 0.5 * SizeOf(bc, PRIMITIVE_SINGLEPOLYGON_DEPTH));
}
void SinglePolygonBuild(const BaseContainer& bc, Mesh& mesh)
{
  Vector h = SinglePolygonHalf(bc);
  Grid(
    h.x, h.z, 1, [](Real, Real) { return 0.0; }, mesh);
}

struct TypedShape
{
  LONG type;
  Shape shape;
};

const TypedShape kShapes[] = {
  {Ocube, {CubeHalf, CubeBuild}},
  {Osphere, {SphereHalf, SphereBuild}},
  {Oplatonic, {PlatonicHalf, PlatonicBuild}},
  {Ocone, {ConeHalf, ConeBuild}},
  {Otorus, {TorusHalf, TorusBuild}},
  {Odisc, {DiscHalf, DiscBuild}},
  {Otube, {TubeHalf, TubeBuild}},
  {Ofigure, {FigureHalf, FigureBuild}},
  {Opyramid, {PyramidHalf, PyramidBuild}},
  {Oplane, {PlaneHalf, PlaneBuild}},
  {Olandscape, {LandscapeHalf, LandscapeBuild}},
  {Ocylinder, {CylinderHalf, CylinderBuild}},
  {Ocapsule, {CapsuleHalf, CapsuleBuild}},
  {Ooiltank, {OiltankHalf, OiltankBuild}},
  {Orelief, {ReliefHalf, ReliefBuild}},
  {Osinglepolygon, {SinglePolygonHalf, SinglePolygonBuild}},
};
} // namespace

const Shape* ShapeOf(LONG type)
{
  return FindShape(kShapes, type);
}

Real SizeOf(const BaseContainer& bc, LONG id)
{
  Real v = bc.GetReal(id);
  return v > 0.0 ? v : 0.0;
}

Vector SizeVectorOf(const BaseContainer& bc, LONG id)
{
  Vector v = bc.GetVector(id);
  return Vector(v.x > 0.0 ? v.x : 0.0, v.y > 0.0 ? v.y : 0.0, v.z > 0.0 ? v.z : 0.0);
}
} // namespace primitives
} // namespace host
