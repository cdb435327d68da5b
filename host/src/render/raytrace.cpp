// Ray intersection with spheres (spherical UV), square planes (planar UV) and polygon meshes.
#include "raytrace.h"

#include <cfloat>
#include <cmath>

#include "api_basematerial.h"
#include "embree_scene.h"

namespace host
{
namespace render
{
namespace
{
// Grazing rays closer than this to a plane's direction, relative to the ray's length in the plane's space, miss it.
const Real kGrazing = 1e-9;
// The error of a point's coordinates after the few operations that find a hit and take it into and out of an
// object's space, relative to the magnitudes involved: a margin of 256 over double precision's rounding.
const Real kSurfaceError = 256.0 * DBL_EPSILON;
// Volume of a matrix's axes, relative to the product of their lengths, below which it counts as flattened.
const Real kFlattened = 1e-12;

Matrix ScaledAxes(const Matrix& m, const Vector& s)
{
  return Matrix(m.off, m.v1 * s.x, m.v2 * s.y, m.v3 * s.z);
}

Vector AxisLengths(const Matrix& m)
{
  return Vector(Len(m.v1), Len(m.v2), Len(m.v3));
}

// How far a point of the object's space at distance 1 from its origin can lie from it in the world.
Real AxisSum(const Matrix& m)
{
  return Len(m.v1) + Len(m.v2) + Len(m.v3);
}

Real FarthestPoint(const MeshShape& shape)
{
  Real farthest = 0.0;
  for (const Vector& p : shape.points)
    farthest = std::fmax(farthest, Len(p));
  return farthest;
}

// The ray in the object's own space: origin and direction through the inverse; its parameter t is the world's.
void ToObject(const Matrix& img, const Ray& ray, Vector& origin, Vector& dir)
{
  origin = img * ray.p;
  dir = ray.v ^ img;
}

// The sphere's surface in its own space: |origin + dir t| = radius, solved in the form that keeps its precision
// however far the origin lies: the discriminant from the centre's distance to the ray (not b^2 - a c), the root
// nearer the origin through c / q (not -b - root). The point is then moved onto the surface in the sphere's space,
// so its error is that of a point on the sphere, not of the ray's length.
bool IntersectSphere(const Sphere& s, const Matrix& img, const Ray& ray, Real maxDist, SurfaceHit& hit)
{
  Vector o, d;
  ToObject(img, ray, o, d);
  const Real a = d * d, b = o * d;
  if (!(a > 0.0))
    return false;
  const Real gap = Len(o - d * (b / a)); // the centre's distance to the ray's line
  const Real disc = a * (s.radius - gap) * (s.radius + gap);
  if (!(disc >= 0.0))
    return false;
  const Real q = -(b + std::copysign(std::sqrt(disc), b));
  if (q == 0.0) // grazing at the origin itself
    return false;
  const Real near = (o * o - s.radius * s.radius) / q, far = q / a;
  const Real first = std::fmin(near, far), second = std::fmax(near, far);
  const Real t = first > 0.0 ? first : second;
  if (!(t > 0.0 && t < maxDist))
    return false;
  Vector local = o + d * t;
  const Real length = Len(local);
  if (length > 0.0)
    local *= s.radius / length;
  hit.dist = t;
  hit.p = s.mg * local;
  const Vector outward = !NormalToWorld(img, local);
  hit.n = outward * ray.v > 0.0 ? -outward : outward;
  hit.phong = hit.n;
  hit.shadowFrom = hit.p;
  // Longitude phi around the local Y axis gives u, the angle theta from the top gives v.
  Vector du, dv;
  SphericalUv(local, hit.uvw, du, dv);
  hit.dpdu = du ^ s.mg;
  hit.dpdv = dv ^ s.mg;
  return true;
}

// The plane y = 0 of the object's own space, within its width and height.
bool IntersectPlane(const Plane& pl, const Matrix& img, const Ray& ray, Real maxDist, SurfaceHit& hit)
{
  Vector o, d;
  ToObject(img, ray, o, d);
  if (!(std::fabs(d.y) >= kGrazing * Len(d)))
    return false;
  const Real t = -o.y / d.y;
  if (!(t > 0.0 && t < maxDist))
    return false;
  const Real x = o.x + d.x * t, z = o.z + d.z * t;
  if (std::fabs(x) > 0.5 * pl.width || std::fabs(z) > 0.5 * pl.height)
    return false;
  hit.dist = t;
  hit.p = pl.mg * Vector(x, 0.0, z); // on the plane, however long the ray
  const Vector up = !NormalToWorld(img, Vector(0.0, 1.0, 0.0));
  hit.n = up * ray.v > 0.0 ? -up : up;
  hit.phong = hit.n;
  hit.shadowFrom = hit.p;
  hit.uvw = Vector(x / pl.width + 0.5, z / pl.height + 0.5, 0.0);
  hit.dpdu = pl.mg.v1 * pl.width;
  hit.dpdv = pl.mg.v3 * pl.height;
  return true;
}

Matrix UnitAxes(const Matrix& m)
{
  return Matrix(m.off, !m.v1, !m.v2, !m.v3);
}

Matrix TextureFrame(const Matrix& mg, const Vector& size)
{
  return Matrix(mg.off, mg.v1 * size.x, mg.v2 * size.y, mg.v3 * size.z);
}
} // namespace

bool HasInverse(const Matrix& m)
{
  const Real det = Determinant(m);
  return std::isfinite(det) && std::fabs(det) > kFlattened * Len(m.v1) * Len(m.v2) * Len(m.v3);
}

Vector NormalToWorld(const Matrix& img, const Vector& n)
{
  return Vector(img.v1 * n, img.v2 * n, img.v3 * n);
}

void SphericalUv(const Vector& q, Vector& uvw, Vector& dqdu, Vector& dqdv)
{
  Real r = Len(q);
  Vector l = r > 0.0 ? q / r : Vector(0.0, 1.0, 0.0);
  Real theta = std::acos(ClampValue(l.y, -1.0, 1.0));
  Real phi = std::atan2(l.z, l.x);
  if (phi < 0.0)
    phi += pi2;
  uvw = Vector(phi / pi2, theta / pi, 0.0);
  Real st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
  Real scale = r > 0.0 ? r : 1.0;
  dqdu = Vector(-st * sp * pi2, 0.0, st * cp * pi2) * scale;
  dqdv = Vector(ct * cp * pi, -st * pi, ct * sp * pi) * scale;
}

RayScene::RayScene(const Scene& scene) : spheres_(scene.spheres), planes_(scene.planes)
{
  // Render objects have the unit axes of their matrices; default texture spaces are the unit sphere and -1..1
  // across a plane, each axis as long as the shape along it.
  for (const Sphere& s : spheres_)
  {
    const Matrix unit = UnitAxes(s.mg);
    AddObject(s.mg, unit, s.link, s.textures, ScaledAxes(unit, AxisLengths(s.mg) * s.radius));
    reach_.push_back(s.radius * AxisSum(s.mg));
  }
  for (const Plane& pl : planes_)
  {
    const Matrix unit = UnitAxes(pl.mg);
    const Real width = pl.width * Len(pl.mg.v1), height = pl.height * Len(pl.mg.v3);
    AddObject(pl.mg, unit, pl.link, pl.textures, ScaledAxes(unit, Vector(0.5 * width, 0.5 * width, 0.5 * height)));
    reach_.push_back(0.5 * (width + height));
  }
  // A mesh's render object has the unit axes of its matrix, as spheres and planes have; its default texture space
  // is that frame. Its reach comes from its shape's farthest point, found once per shape (instances share it).
  std::vector<Real> farthest;
  for (const MeshShape& shape : scene.shapes)
    farthest.push_back(FarthestPoint(shape));
  for (const Mesh& m : scene.meshes)
  {
    Matrix unit = UnitAxes(m.mg);
    AddObject(m.mg, unit, m.link, m.textures, unit);
    reach_.push_back(m.shape >= 0 && (size_t)m.shape < farthest.size() ? farthest[(size_t)m.shape] * AxisSum(m.mg)
                                                                       : 0.0);
  }
  // Pointers last: the vectors no longer move.
  texturePointers_.resize(textures_.size());
  for (size_t i = 0; i < textures_.size(); ++i)
  {
    for (TexData& tex : textures_[i])
      texturePointers_[i].push_back(&tex);
    objects_[i].texcnt = (LONG)texturePointers_[i].size();
    objects_[i].tex = texturePointers_[i].data();
  }
  for (size_t i = 0; i < spheres_.size(); ++i)
    if (shading_[i].material && (shading_[i].volumeInfo & VOLUMEINFO_VOLUMETRIC))
      volumes_.push_back((LONG)i);
  // Last: the build asks for the forms' bounds.
  tracer_.reset(new EmbreeScene(*this, scene.shapes, scene.meshes, scene.camera.mg.off));
}

RayScene::~RayScene() {}

MeshBuild RayScene::MeshBuildResult() const
{
  return tracer_->Result();
}

LONG RayScene::FormCount() const
{
  return (LONG)(spheres_.size() + planes_.size());
}

bool RayScene::FormBounds(LONG form, Vector& lower, Vector& upper) const
{
  Vector reach; // half the box's extent along each world axis
  Matrix mg;
  if ((size_t)form < spheres_.size())
  {
    // An ellipsoid reaches radius times the length of its matrix's row along each world axis.
    const Sphere& s = spheres_[(size_t)form];
    mg = s.mg;
    reach = Vector(Len(Vector(mg.v1.x, mg.v2.x, mg.v3.x)), Len(Vector(mg.v1.y, mg.v2.y, mg.v3.y)),
                   Len(Vector(mg.v1.z, mg.v2.z, mg.v3.z))) *
            s.radius;
  }
  else
  {
    const Plane& pl = planes_[(size_t)form - spheres_.size()];
    mg = pl.mg;
    const Vector across = mg.v1 * (0.5 * pl.width), along = mg.v3 * (0.5 * pl.height);
    reach = Vector(std::fabs(across.x) + std::fabs(along.x), std::fabs(across.y) + std::fabs(along.y),
                   std::fabs(across.z) + std::fabs(along.z));
  }
  lower = mg.off - reach;
  upper = mg.off + reach;
  return std::isfinite(lower.x) && std::isfinite(lower.y) && std::isfinite(lower.z) && std::isfinite(upper.x) &&
         std::isfinite(upper.y) && std::isfinite(upper.z);
}

bool RayScene::IntersectForm(LONG form, const Ray& ray, Real maxDist, SurfaceHit& hit) const
{
  if ((size_t)form < spheres_.size())
    return IntersectSphere(spheres_[(size_t)form], inverses_[(size_t)form], ray, maxDist, hit);
  return IntersectPlane(planes_[(size_t)form - spheres_.size()], inverses_[(size_t)form], ray, maxDist, hit);
}

LONG RayScene::ObjectIndex(const RayObject* op) const
{
  return op >= objects_.data() && op < objects_.data() + objects_.size() ? (LONG)(op - objects_.data()) : -1;
}

Real RayScene::SurfaceError(LONG object, const Vector& p) const
{
  const Real reach = object >= 0 && (size_t)object < reach_.size() ? reach_[(size_t)object] : 0.0;
  return kSurfaceError * (1.0 + Len(p) + reach);
}

bool RayScene::Contains(LONG object, const Vector& p) const
{
  if (object < 0 || (size_t)object >= spheres_.size())
    return false;
  return Len(inverses_[(size_t)object] * p) < spheres_[(size_t)object].radius;
}

void RayScene::AddObject(const Matrix& placement, const Matrix& mg, BaseObject* link,
                         const std::vector<SceneTexture>& textures, const Matrix& defaultTexture)
{
  inverses_.push_back(!placement);
  RayObject obj;
  obj.mg = mg;
  obj.img = WorldToLocal(mg).Inverse();
  obj.link = link;
  objects_.push_back(obj);
  std::vector<TexData> list;
  RenderTexture shading;
  if (textures.empty())
  {
    TexData tex;
    tex.m = defaultTexture;
    tex.im = WorldToLocal(tex.m).Inverse();
    list.push_back(tex);
  }
  for (const SceneTexture& t : textures)
  {
    TexData tex;
    tex.m = TextureFrame(mg, t.size);
    tex.im = WorldToLocal(tex.m).Inverse();
    tex.lenx = t.lengthX;
    tex.leny = t.lengthY;
    tex.ox = t.offsetX;
    tex.oy = t.offsetY;
    tex.tag = t.tag;
    list.push_back(tex);
    shading.scene = &t;
    shading.channel = t.channel;
  }
  if (shading.channel)
  {
    shading.renderInfo = shading.channel->GetRenderInfo();
    shading.material = shading.channel->PluginMaterial();
    if (shading.material)
      shading.volumeInfo = shading.material->GetRenderInfo();
  }
  textures_.push_back(list);
  shading_.push_back(shading);
}

bool RayScene::Intersect(const Ray& ray, Real maxDist, SurfaceHit& hit) const
{
  return tracer_->Intersect(ray, maxDist, hit);
}

Real RayScene::ReachBehind(const Matrix& camera) const
{
  Real behind = 0.0;
  for (size_t i = 0; i < objects_.size(); ++i)
    behind = std::fmax(behind, (camera.off - objects_[i].mg.off) * camera.v3 + reach_[i]);
  return behind;
}

bool RayScene::Occluded(const Vector& from, const Vector& dir, Real maxDist) const
{
  Ray ray{from, dir};
  SurfaceHit hit;
  return Intersect(ray, maxDist, hit);
}
} // namespace render
} // namespace host
