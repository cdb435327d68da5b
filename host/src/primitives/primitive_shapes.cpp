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

// A band of a revolved profile, from profile point i to j. A flat band (both ends at one height: a cap or a ring)
// is textured across; the others are sides, textured round (u) and along (v from vi at i to vj at j).
struct Band
{
  LONG i, j;
  bool flat;
  Real vi = 0.0, vj = 0.0;
};

Real ProfileLength(const ProfilePoint& a, const ProfilePoint& b)
{
  return std::hypot(b.radius - a.radius, b.y - a.y);
}

std::vector<Band> BandsOf(const std::vector<ProfilePoint>& profile, bool closed)
{
  const LONG count = (LONG)profile.size();
  std::vector<Band> bands;
  for (LONG i = 0; i < (closed ? count : count - 1); ++i)
  {
    const LONG j = (i + 1) % count;
    bands.push_back(Band{i, j, profile[(size_t)i].y == profile[(size_t)j].y});
  }
  return bands;
}

// The v of the sides: each run of side bands between flat ones goes from 0 at its upper end to 1 at its lower end
// in proportion to the profile's length; a closed profile without flat bands (the torus) runs once round from its
// first point.
void AlongSides(const std::vector<ProfilePoint>& profile, bool closed, std::vector<Band>& bands)
{
  const size_t n = bands.size();
  bool anyFlat = false;
  for (const Band& b : bands)
    anyFlat = anyFlat || b.flat;
  for (size_t first = 0; first < n; ++first)
  {
    const bool afterFlat = closed ? bands[(first + n - 1) % n].flat : first == 0 || bands[first - 1].flat;
    if (bands[first].flat || !(anyFlat ? afterFlat : first == 0))
      continue;
    std::vector<size_t> run = {first};
    for (size_t next = (first + 1) % n; next != first && !bands[next].flat && (closed || next != 0);
         next = (next + 1) % n)
      run.push_back(next);
    Real total = 0.0;
    for (size_t b : run)
      total += ProfileLength(profile[(size_t)bands[b].i], profile[(size_t)bands[b].j]);
    const bool downwards = profile[(size_t)bands[run.front()].i].y >= profile[(size_t)bands[run.back()].j].y;
    Real along = 0.0;
    for (size_t b : run)
    {
      Band& band = bands[b];
      band.vi = along / total;
      along += ProfileLength(profile[(size_t)band.i], profile[(size_t)band.j]);
      band.vj = along / total;
      if (!downwards)
        band.vi = 1.0 - band.vi, band.vj = 1.0 - band.vj;
    }
  }
}

// A profile point where a flat band meets a side: the shading breaks along its ring.
std::vector<bool> CreasesOf(const std::vector<Band>& bands, LONG pointCount)
{
  std::vector<int> flatBands((size_t)pointCount, 0), sideBands((size_t)pointCount, 0);
  for (const Band& b : bands)
    for (LONG p : {b.i, b.j})
      ++(b.flat ? flatBands : sideBands)[(size_t)p];
  std::vector<bool> creases((size_t)pointCount);
  for (size_t p = 0; p < creases.size(); ++p)
    creases[p] = flatBands[p] > 0 && sideBands[p] > 0;
  return creases;
}

// Texture coordinates across a flat band of outer radius, as the plane has them (u along x, v along z); a band
// facing down is mirrored in u, so that seen from below it reads as a band facing up does from above.
Vector Across(const Vector& p, Real outer, bool facingDown)
{
  const Real x = p.x / (2.0 * outer), z = p.z / (2.0 * outer);
  return Vector(0.5 + (facingDown ? -x : x), 0.5 + z, 0.0);
}

// Revolves the profile about the y axis; points on the axis become single poles. A closed profile also joins its
// last point to its first. Rings run from +x towards +z, so a profile walked downwards on the outside faces
// outwards (and a flat band walked outwards faces up). Sides get u = segment / segments round and v along, the
// corner on a pole the middle of its segment's u; flat bands get coordinates across.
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
  std::vector<Band> bands = BandsOf(profile, closed);
  AlongSides(profile, closed, bands);
  const std::vector<bool> creases = CreasesOf(bands, (LONG)profile.size());
  for (const Band& band : bands)
  {
    const ProfilePoint &from = profile[(size_t)band.i], &to = profile[(size_t)band.j];
    const bool poleI = from.radius == 0.0, poleJ = to.radius == 0.0;
    if (poleI && poleJ)
      continue;
    const Real outer = FMax(from.radius, to.radius);
    const bool facingDown = to.radius < from.radius;
    for (LONG k = 0; k < kRotationSegments; ++k)
    {
      LONG next = (k + 1) % kRotationSegments;
      LONG a = firstIndex[(size_t)band.i] + (poleI ? 0 : k), b = firstIndex[(size_t)band.i] + (poleI ? 0 : next);
      LONG c = firstIndex[(size_t)band.j] + (poleJ ? 0 : next), d = firstIndex[(size_t)band.j] + (poleJ ? 0 : k);
      const Real u0 = (Real)k / kRotationSegments, u1 = (Real)(k + 1) / kRotationSegments, um = 0.5 * (u0 + u1);
      auto uv = [&](LONG point, Real u, Real v) {
        return band.flat ? Across(mesh.points[(size_t)point], outer, facingDown) : Vector(u, v, 0.0);
      };
      LONG polygon;
      if (poleI)
      {
        polygon =
          mesh.AddPolygon(CPolygon(a, c, d), UVWStruct(uv(a, um, band.vi), uv(c, u1, band.vj), uv(d, u0, band.vj)));
        if (creases[(size_t)band.j])
          mesh.phongBreaks.push_back(4 * polygon + 1);
      }
      else if (poleJ)
      {
        polygon =
          mesh.AddPolygon(CPolygon(a, b, c), UVWStruct(uv(a, u0, band.vi), uv(b, u1, band.vi), uv(c, um, band.vj)));
        if (creases[(size_t)band.i])
          mesh.phongBreaks.push_back(4 * polygon);
      }
      else
      {
        polygon = mesh.AddPolygon(CPolygon(a, b, c, d), UVWStruct(uv(a, u0, band.vi), uv(b, u1, band.vi),
                                                                  uv(c, u1, band.vj), uv(d, u0, band.vj)));
        if (creases[(size_t)band.i])
          mesh.phongBreaks.push_back(4 * polygon);
        if (creases[(size_t)band.j])
          mesh.phongBreaks.push_back(4 * polygon + 2);
      }
    }
  }
}

// A grid over x and z from -half to +half with heights from height(u, v), u and v in 0 .. 1, which are also its
// texture coordinates (u along x, v along z).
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
      const Real u0 = (Real)column / segments, u1 = (Real)(column + 1) / segments;
      const Real v0 = (Real)row / segments, v1 = (Real)(row + 1) / segments;
      mesh.AddPolygon(CPolygon(a, a + segments + 1, a + segments + 2, a + 1),
                      UVWStruct(Vector(u0, v0, 0.0), Vector(u0, v1, 0.0), Vector(u1, v1, 0.0), Vector(u1, v0, 0.0)));
    }
}

// A part of size over extent as a texture coordinate, 0.5 at the middle; 0.5 throughout an extent of 0.
Real Fraction(Real offset, Real extent)
{
  return extent > 0.0 ? offset / extent : 0.0;
}

// A box face's texture coordinates at q (from the box's centre): the top as the plane has them (u along x, v along
// z), the bottom mirrored in u; a side seen from outside upright, u rising to the right and v from 0 at the top.
Vector BoxFaceUv(const Vector& normal, const Vector& q, const Vector& size)
{
  if (normal.y != 0.0)
    return Vector(0.5 + normal.y * Fraction(q.x, size.x), 0.5 + Fraction(q.z, size.z), 0.0);
  const Vector right = Vector(0.0, 1.0, 0.0) % -normal;
  const Real width = std::fabs(right * size);
  return Vector(0.5 + Fraction(q * right, width), 0.5 - Fraction(q.y, size.y), 0.0);
}

// A box of six faced quads, each textured over the whole 0 .. 1 square.
void Box(const Vector& centre, const Vector& half, Mesh& mesh)
{
  LONG first = (LONG)mesh.points.size();
  for (LONG i = 0; i < 8; ++i)
    mesh.AddPoint(centre + Vector(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z));
  struct Face
  {
    LONG corners[4];
    Vector normal;
  };
  const Face faces[6] = {{{0, 2, 3, 1}, Vector(0, 0, -1)}, {{4, 5, 7, 6}, Vector(0, 0, 1)},
                         {{0, 1, 5, 4}, Vector(0, -1, 0)}, {{2, 6, 7, 3}, Vector(0, 1, 0)},
                         {{0, 4, 6, 2}, Vector(-1, 0, 0)}, {{1, 3, 7, 5}, Vector(1, 0, 0)}};
  for (const Face& f : faces)
  {
    Vector uv[4];
    for (int k = 0; k < 4; ++k)
      uv[k] = BoxFaceUv(f.normal, mesh.points[(size_t)(first + f.corners[k])] - centre, half * 2.0);
    mesh.BreakAllSides(
      mesh.AddPolygon(CPolygon(first + f.corners[0], first + f.corners[1], first + f.corners[2], first + f.corners[3]),
                      UVWStruct(uv[0], uv[1], uv[2], uv[3])));
  }
}

// A faceted triangle textured with its first corner at the top middle of the square and the others at its bottom
// corners, right then left as seen from outside.
void FacetedTriangle(LONG top, LONG right, LONG left, Mesh& mesh)
{
  mesh.BreakAllSides(mesh.AddPolygon(CPolygon(top, right, left),
                                     UVWStruct(Vector(0.5, 0.0, 0.0), Vector(1.0, 1.0, 0.0), Vector(0.0, 1.0, 0.0))));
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
    FacetedTriangle(f[0], f[1], f[2], mesh);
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
  FacetedTriangle(apex, b, a, mesh);
  FacetedTriangle(apex, c, b, mesh);
  FacetedTriangle(apex, d, c, mesh);
  FacetedTriangle(apex, a, d, mesh);
  Vector uv[4];
  const LONG base[4] = {a, b, c, d};
  for (int k = 0; k < 4; ++k)
    uv[k] = BoxFaceUv(Vector(0, -1, 0), mesh.points[(size_t)base[k]] - Vector(0.0, -h.y, 0.0), h * 2.0);
  mesh.BreakAllSides(mesh.AddPolygon(CPolygon(a, b, c, d), UVWStruct(uv[0], uv[1], uv[2], uv[3])));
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
