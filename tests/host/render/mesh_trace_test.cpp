// Polygon meshes in the ray-traced scene: hits on quads and triangles carry the point, the normal, the polygon and
// the texture coordinates interpolated on the traced triangle; Phong normals smooth across edges unless a break
// edge or the angle limit stops them; a document's polygon object is textured through its UVW tag; a stop request
// cancels the meshes' build and memory that runs out in it is reported as such; among many exact forms and meshes in
// one acceleration structure a ray meets the nearest.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "api.h"
#include "host_memory.h"
#include "host_renderer.h"
#include "host_stop.h"
#include "host_scene.h"
#include "render/phong_normals.h"
#include "render/raytrace.h"
#include "temp_folder.h"

namespace
{
using host::render::MeshShape;

void ExpectNear(const Vector& got, const Vector& want, Real tolerance, const char* what)
{
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// A rotated, scaled and moved frame, so that the test sees the object's matrix at work.
Matrix Placement()
{
  const Real c = std::cos(0.4), s = std::sin(0.4);
  return Matrix(Vector(30.0, -20.0, 50.0), Vector(c, s, 0.0) * 40.0, Vector(-s, c, 0.0) * 40.0, Vector(0, 0, 40.0));
}

// A quad 2 × 1 in the object's XY plane whose UVs are not affine over it (c is at (1, 2)), so each of its two
// triangles (a b c and a c d) gives other UVs; and a triangle with a W coordinate.
MeshShape QuadAndTriangle()
{
  MeshShape shape;
  shape.points = {Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0), Vector(0, 1, 0),
                  Vector(3, 0, 0), Vector(4, 0, 0), Vector(3, 1, 0)};
  shape.polygons = {CPolygon(0, 1, 2, 3), CPolygon(4, 5, 6)};
  shape.uvw = {Vector(0, 0, 0),     Vector(1, 0, 0),     Vector(1, 2, 0),       Vector(0, 1, 0),
               Vector(0.1, 0.2, 0), Vector(0.9, 0.2, 0), Vector(0.1, 0.7, 0.5), Vector(0.1, 0.7, 0.5)};
  return shape;
}

struct HitCase
{
  const char* name;
  Vector local; // the point aimed at, in the object's space
  LONG polygon;
  Vector uvw; // by hand from the barycentric weights of the point on its triangle
};

TEST(MeshTrace, HitsCarryTheTextureCoordinatesOfTheirTriangle)
{
  host::render::Scene scene;
  scene.shapes.push_back(QuadAndTriangle());
  host::render::Mesh mesh;
  mesh.mg = Placement();
  scene.meshes.push_back(mesh);
  host::render::RayScene rays(scene);
  ASSERT_EQ(rays.MeshBuildResult(), host::render::MeshBuild::Built);
  const HitCase cases[] = {
    // (1.5, 0.25) = 0.25 a + 0.5 b + 0.25 c
    {"quad, triangle a b c", Vector(1.5, 0.25, 0), 0, Vector(0.75, 0.5, 0)},
    // (0.5, 0.75) = 0.25 a + 0.25 c + 0.5 d
    {"quad, triangle a c d", Vector(0.5, 0.75, 0), 0, Vector(0.25, 1.0, 0)},
    // (3.25, 0.5) = 0.25 a + 0.25 b + 0.5 c
    {"triangle", Vector(3.25, 0.5, 0), 1, Vector(0.3, 0.45, 0.25)},
  };
  const Matrix mg = Placement();
  const Vector facing = !(mg.v3 * -1.0 + mg.v1 * 0.3); // towards the front, slanted
  for (const HitCase& c : cases)
  {
    const Vector target = mg * c.local;
    const Ray ray{target - facing * 500.0, facing};
    host::render::SurfaceHit hit;
    ASSERT_TRUE(rays.Intersect(ray, 1e30, hit)) << c.name;
    EXPECT_EQ(hit.object, 0) << c.name;
    EXPECT_EQ(hit.polygon, c.polygon) << c.name;
    EXPECT_NEAR(hit.dist, 500.0, 1e-9) << c.name;
    ExpectNear(hit.p, target, 1e-9, c.name);
    ExpectNear(hit.uvw, c.uvw, 1e-10, c.name);
    ExpectNear(hit.n, !mg.v3, 1e-12, c.name); // the face's normal, on the ray's side
    ExpectNear(hit.phong, hit.n, 0.0, c.name);
  }
  // Beside the quad and past the far end nothing is hit.
  host::render::SurfaceHit hit;
  EXPECT_FALSE(rays.Intersect(Ray{mg * Vector(2.5, 0.5, 0) - facing * 500.0, facing}, 1e30, hit));
  EXPECT_FALSE(rays.Intersect(Ray{mg * Vector(1, 0.5, 0) - facing * 500.0, facing}, 499.0, hit));
}

// Two quads folded at a right angle along the edge from point 1 to point 2: the first faces +Y, the second +X.
MeshShape Fold()
{
  MeshShape shape;
  shape.points = {Vector(-1, 0, 0), Vector(0, 0, 0),  Vector(0, 0, 1),
                  Vector(-1, 0, 1), Vector(0, -1, 0), Vector(0, -1, 1)};
  shape.polygons = {CPolygon(0, 3, 2, 1), CPolygon(1, 2, 5, 4)};
  return shape;
}

TEST(MeshTrace, PhongNormalsSmoothAcrossEdgesThatDoNotBreak)
{
  MeshShape fold = Fold();
  BaseSelect shared; // side 2 of polygon 0 (c-d: points 2 and 1) is the shared edge
  shared.Select(4 * 0 + 2);
  BaseSelect elsewhere;
  elsewhere.Select(4 * 0 + 0);
  const Vector up(0, 1, 0), side(1, 0, 0), mean = !(up + side);
  struct Case
  {
    const char* name;
    const BaseSelect* breaks;
    bool limit;
    Real degrees;
    Vector onEdge; // corner normal of the first quad at point 1
  } cases[] = {
    {"no break", nullptr, false, 0.0, mean},
    {"break on another edge", &elsewhere, false, 0.0, mean},
    {"break on the shared edge", &shared, false, 0.0, up},
    {"angle limit below the fold", nullptr, true, 80.0, up},
    {"angle limit above the fold", nullptr, true, 100.0, mean},
  };
  for (const Case& c : cases)
  {
    host::render::PhongSettings settings;
    settings.breaks = c.breaks;
    settings.limitAngle = c.limit;
    settings.angle = Rad(c.degrees);
    std::vector<Vector> normals = host::render::PhongNormals(fold.points, fold.polygons, settings);
    ASSERT_EQ(normals.size(), 8u);
    ExpectNear(normals[3], c.onEdge, 1e-12, c.name);                     // polygon 0, corner d = point 1
    ExpectNear(normals[0], up, 1e-12, c.name);                           // polygon 0, corner a: its own face only
    ExpectNear(normals[4], c.onEdge == up ? side : mean, 1e-12, c.name); // polygon 1, corner a = point 1
  }

  // Traced: a hit near the fold on the first quad is shaded towards the second, its geometric normal stays flat.
  fold.normals = host::render::PhongNormals(fold.points, fold.polygons, host::render::PhongSettings());
  host::render::Scene scene;
  scene.shapes.push_back(fold);
  scene.meshes.push_back(host::render::Mesh());
  host::render::RayScene rays(scene);
  host::render::SurfaceHit hit;
  ASSERT_TRUE(rays.Intersect(Ray{Vector(-0.1, 5, 0.5), Vector(0, -1, 0)}, 1e30, hit));
  ExpectNear(hit.n, up, 1e-12, "geometric");
  // Corners at x = 0 carry the mean, at x = -1 the face's own normal: 0.9 of the way to the mean.
  ExpectNear(hit.phong, !(up * 0.1 + mean * 0.9), 1e-12, "interpolated");
}

// A quad facing the camera whose UVW tag runs u from left to right, with a material whose gradient follows u.
std::string RampScene(bool reversed)
{
  const char* u = reversed ? "[[1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0]]" : "[[0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0]]";
  return std::string(R"({"format": "plughost-scene", "version": 1,
    "materials": [{"type": "material", "name": "ramp", "id": 1, "data": [{"id": 1003, "type": "link", "value": 2}],
                   "shaders": [{"type": 5950, "id": 2, "name": "along u"}]}],
    "objects": [
      {"type": "polygon", "name": "quad", "points": [[-100, -100, 0], [100, -100, 0], [100, 100, 0], [-100, 100, 0]],
       "polygons": [[0, 1, 2, 3]],
       "tags": [{"type": "uvw", "uvw": )") +
         u + R"(}, {"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}]}]},
      {"type": "camera", "name": "cam", "matrix": [[0, 0, -400], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}]})";
}

TEST(MeshTrace, ADocumentsPolygonObjectIsTexturedThroughItsUvwTag)
{
  host::render::Settings s;
  s.width = 64;
  s.height = 16;
  s.mode = host::render::Mode::RayTraced;
  host::render::Frame frames[2];
  for (int reversed = 0; reversed < 2; ++reversed)
  {
    TempFolder temp;
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error loadError;
    ASSERT_TRUE(host::scene::Load(temp.Write("scene.json", RampScene(reversed)), doc, &loadError)) << loadError;
    std::string error;
    EXPECT_EQ(host::render::RenderDocument(s, host::render::DocumentView(), doc, frames[reversed], nullptr, &error), 0)
      << error;
    BaseDocument::Free(doc);
  }
  // Across the quad the gradient rises with u; with u reversed the picture is its mirror image.
  const LONG row = s.height / 2;
  for (LONG x = 24; x < 40; ++x)
  {
    EXPECT_LT(frames[0].At(x, row).x, frames[0].At(x + 1, row).x) << x;
    EXPECT_NEAR(frames[0].At(x, row).x, frames[1].At(s.width - 1 - x, row).x, 1e-9) << x;
  }
}
} // namespace

namespace
{
// An n x n grid of quads in the object's XY plane: 2 n^2 traced triangles.
host::render::Scene GridScene(int n)
{
  host::render::Scene scene;
  MeshShape shape;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      shape.points.push_back(Vector(i, j, 0));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
    {
      LONG p = j * (n + 1) + i;
      shape.polygons.push_back(CPolygon(p, p + 1, p + n + 2, p + n + 1));
    }
  scene.shapes.push_back(shape);
  scene.meshes.push_back(host::render::Mesh());
  return scene;
}

class GreyChannel : public host::render::Channel
{
public:
  LONG GetRenderInfo() override { return 0; }
  Vector Sample(ChannelData*) override { return Vector(0.5); }
};

// A stop requested before the build: Embree's build asks and is cancelled. In a child process, since the request
// cannot be taken back.
bool StopCancelsTheBuild()
{
  host::render::Scene scene = GridScene(300);
  host::RequestStop();
  host::render::RayScene rays(scene);
  std::fprintf(stderr, "build result %d\n", (int)rays.MeshBuildResult());
  return rays.MeshBuildResult() == host::render::MeshBuild::Stopped;
}

#if !defined(__SANITIZE_ADDRESS__)
// Less address space than the build of a million triangles takes, beyond what the process holds: the render ends
// as memory that ran out in the meshes' build, counted as a refused allocation. In a child process, since the
// limit stays.
bool MemoryThatRunsOutInTheBuildIsReported()
{
  host::render::Scene scene = GridScene(710);
  host::render::Settings settings;
  settings.width = settings.height = 8;
  settings.mode = host::render::Mode::RayTraced;
  GreyChannel grey;
  long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
    return false;
  std::fclose(statm);
  const rlim_t headroom = 48 << 20;
  rlimit limit{(rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + headroom, RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0)
    return false;
  VLONG refused = host::memory::RefusedAllocations();
  host::render::Frame frame;
  LONG result =
    host::render::RenderPrepared(settings, scene, grey, frame, host::render::Progress(), host::render::Prepare());
  std::fprintf(stderr, "render result %d, %lld refused\n", (int)result,
               (long long)(host::memory::RefusedAllocations() - refused));
  return result == host::render::kMeshBuildOutOfMemory && host::memory::RefusedAllocations() == refused + 1;
}
#endif
} // namespace

TEST(MeshTrace, AStopRequestCancelsTheBuild)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(StopCancelsTheBuild() ? 0 : 1), testing::ExitedWithCode(0), "build result");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(MeshTrace, MemoryThatRunsOutInTheBuildIsReportedAsSuch)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(MemoryThatRunsOutInTheBuildIsReported() ? 0 : 1), testing::ExitedWithCode(0), "render result");
}
#endif

namespace
{
// A fixed sequence of numbers in [0, 1).
struct Draws
{
  unsigned state = 12345;
  Real Next()
  {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  }
  Real In(Real low, Real high) { return low + (high - low) * Next(); }
  Vector Inside(Real half) { return Vector(In(-half, half), In(-half, half), In(-half, half)); }
};

// Spheres under scaled and sheared matrices, planes turned every way, instances of a triangle mesh, and a sphere
// too large for Embree's reach around them all.
host::render::Scene CrowdedScene()
{
  Draws draws;
  host::render::Scene scene;
  scene.camera.mg.off = Vector(0, 0, -400);
  for (int i = 0; i < 300; ++i)
  {
    host::render::Sphere s;
    s.mg =
      Matrix(draws.Inside(200.0), Vector(draws.In(0.3, 2.0), draws.In(-0.5, 0.5), 0),
             Vector(0, draws.In(0.3, 2.0), draws.In(-0.5, 0.5)), Vector(draws.In(-0.5, 0.5), 0, draws.In(0.3, 2.0)));
    s.radius = draws.In(1.0, 12.0);
    scene.spheres.push_back(s);
  }
  host::render::Sphere huge;
  huge.radius = 1e25;
  scene.spheres.push_back(huge);
  for (int i = 0; i < 60; ++i)
  {
    host::render::Plane p;
    const Vector x = !draws.Inside(1.0), y = !(x % draws.Inside(1.0));
    p.mg = Matrix(draws.Inside(200.0), x, y, x % y);
    p.width = draws.In(5.0, 40.0);
    p.height = draws.In(5.0, 40.0);
    scene.planes.push_back(p);
  }
  MeshShape tetrahedron;
  tetrahedron.points = {Vector(0, 10, 0), Vector(-10, -5, -6), Vector(10, -5, -6), Vector(0, -5, 11)};
  tetrahedron.polygons = {CPolygon(0, 1, 2), CPolygon(0, 2, 3), CPolygon(0, 3, 1), CPolygon(1, 3, 2)};
  scene.shapes.push_back(tetrahedron);
  for (int i = 0; i < 100; ++i)
  {
    host::render::Mesh m;
    m.mg = Matrix(draws.Inside(200.0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
    scene.meshes.push_back(m);
  }
  return scene;
}

// The scene with only its object i (a form, then a mesh after the forms).
host::render::Scene Alone(const host::render::Scene& scene, size_t i)
{
  host::render::Scene alone;
  alone.camera = scene.camera;
  alone.shapes = scene.shapes;
  if (i < scene.spheres.size())
    alone.spheres.push_back(scene.spheres[i]);
  else if (i < scene.spheres.size() + scene.planes.size())
    alone.planes.push_back(scene.planes[i - scene.spheres.size()]);
  else
    alone.meshes.push_back(scene.meshes[i - scene.spheres.size() - scene.planes.size()]);
  return alone;
}
} // namespace

// Forms and meshes share one acceleration structure: a ray's hit in the whole scene is the nearest of the hits on
// each of its objects alone (a brute-force search over them). The rays start at the camera and at random points among
// the objects, as shadow rays do.
TEST(MeshTrace, TheHitAmongManyFormsAndMeshesIsTheNearestOfEachObjectsOwn)
{
  const host::render::Scene scene = CrowdedScene();
  Draws draws;
  std::vector<Ray> rays;
  std::vector<Real> ends;
  for (int r = 0; r < 400; ++r)
  {
    rays.push_back(Ray{r % 2 ? scene.camera.mg.off : draws.Inside(200.0), !draws.Inside(1.0)});
    ends.push_back(r % 3 ? 1e30 : 150.0);
  }
  // The nearest hit of each ray over the objects one by one.
  std::vector<LONG> nearest(rays.size(), -1);
  std::vector<Real> dist(ends);
  const size_t count = scene.spheres.size() + scene.planes.size() + scene.meshes.size();
  for (size_t i = 0; i < count; ++i)
  {
    const host::render::Scene only = Alone(scene, i);
    host::render::RayScene alone(only);
    for (size_t r = 0; r < rays.size(); ++r)
    {
      host::render::SurfaceHit hit;
      if (alone.Intersect(rays[r], dist[r], hit))
      {
        dist[r] = hit.dist;
        nearest[r] = (LONG)i;
      }
    }
  }
  host::render::RayScene whole(scene);
  ASSERT_EQ(whole.MeshBuildResult(), host::render::MeshBuild::Built);
  int hits = 0;
  for (size_t r = 0; r < rays.size(); ++r)
  {
    host::render::SurfaceHit got;
    const bool found = whole.Intersect(rays[r], ends[r], got);
    ASSERT_EQ(found, nearest[r] >= 0) << "ray " << r;
    if (!found)
      continue;
    ++hits;
    EXPECT_EQ(got.object, nearest[r]) << "ray " << r;
    EXPECT_EQ(got.dist, dist[r]) << "ray " << r;
  }
  EXPECT_GT(hits, 200); // the huge sphere around everything is hit by every ray that meets nothing else
}
