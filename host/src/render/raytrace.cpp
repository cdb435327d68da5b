// Ray intersection with spheres (spherical UV), square planes (planar UV) and polygon meshes.
#include "raytrace.h"

#include <cmath>

#include "api_basematerial.h"
#include "mesh_tracer.h"

namespace host
{
namespace render
{
namespace
{
const Real kHitEpsilon = 1e-9;

Matrix ScaledAxes(const Matrix& mg, Real s)
{
  return Matrix(mg.off, mg.v1 * s, mg.v2 * s, mg.v3 * s);
}

// Local direction of a world direction for a matrix with orthonormal axes.
Vector ToLocal(const Matrix& mg, const Vector& v)
{
  return Vector(v * mg.v1, v * mg.v2, v * mg.v3);
}

bool IntersectSphere(const Sphere& s, const Ray& ray, Real maxDist, SurfaceHit& hit)
{
  Vector oc = ray.p - s.mg.off;
  Real b = oc * ray.v;
  Real c = oc * oc - s.radius * s.radius;
  Real disc = b * b - c;
  if (disc < 0.0)
    return false;
  Real root = std::sqrt(disc);
  Real t = -b - root;
  if (t <= kHitEpsilon)
    t = -b + root;
  if (t <= kHitEpsilon || t >= maxDist)
    return false;
  hit.dist = t;
  hit.p = ray.p + ray.v * t;
  Vector outward = !(hit.p - s.mg.off);
  hit.n = outward * ray.v > 0.0 ? -outward : outward;
  hit.phong = hit.n;
  // Longitude phi around the local Y axis gives u, the angle theta from the top gives v.
  Vector du, dv;
  SphericalUv(ToLocal(s.mg, outward), hit.uvw, du, dv);
  hit.dpdu = (du ^ s.mg) * s.radius;
  hit.dpdv = (dv ^ s.mg) * s.radius;
  return true;
}

bool IntersectPlane(const Plane& pl, const Ray& ray, Real maxDist, SurfaceHit& hit)
{
  Vector o = ToLocal(pl.mg, ray.p - pl.mg.off);
  Vector d = ToLocal(pl.mg, ray.v);
  if (std::fabs(d.y) < kHitEpsilon)
    return false;
  Real t = -o.y / d.y;
  if (t <= kHitEpsilon || t >= maxDist)
    return false;
  Real x = o.x + d.x * t, z = o.z + d.z * t;
  if (std::fabs(x) > 0.5 * pl.width || std::fabs(z) > 0.5 * pl.height)
    return false;
  hit.dist = t;
  hit.p = ray.p + ray.v * t;
  Vector up = !pl.mg.v2;
  hit.n = up * ray.v > 0.0 ? -up : up;
  hit.phong = hit.n;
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

RayScene::RayScene(const Scene& scene)
  : spheres_(scene.spheres), planes_(scene.planes), meshes_(new MeshTracer(scene.shapes, scene.meshes))
{
  // Default texture spaces: the unit sphere, and -1..1 across a plane.
  for (const Sphere& s : spheres_)
    AddObject(s.mg, s.link, s.textures, ScaledAxes(s.mg, s.radius));
  for (const Plane& pl : planes_)
    AddObject(
      pl.mg, pl.link, pl.textures,
      Matrix(pl.mg.off, pl.mg.v1 * (0.5 * pl.width), pl.mg.v2 * (0.5 * pl.width), pl.mg.v3 * (0.5 * pl.height)));
  // A mesh's render object has the unit axes of its matrix, as spheres and planes have; its default texture space
  // is that frame.
  for (const Mesh& m : scene.meshes)
  {
    Matrix unit = UnitAxes(m.mg);
    AddObject(unit, m.link, m.textures, unit);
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
}

RayScene::~RayScene() {}

bool RayScene::Ready() const
{
  return meshes_->Ready();
}

bool RayScene::Contains(LONG object, const Vector& p) const
{
  if (object < 0 || (size_t)object >= spheres_.size())
    return false;
  const Sphere& s = spheres_[(size_t)object];
  return Len(p - s.mg.off) < s.radius;
}

void RayScene::AddObject(const Matrix& mg, BaseObject* link, const std::vector<SceneTexture>& textures,
                         const Matrix& defaultTexture)
{
  RayObject obj;
  obj.mg = mg;
  obj.img = !mg;
  obj.link = link;
  objects_.push_back(obj);
  std::vector<TexData> list;
  RenderTexture shading;
  if (textures.empty())
  {
    TexData tex;
    tex.m = defaultTexture;
    tex.im = !tex.m;
    list.push_back(tex);
  }
  for (const SceneTexture& t : textures)
  {
    TexData tex;
    tex.m = TextureFrame(mg, t.size);
    tex.im = !tex.m;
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
  bool found = false;
  for (size_t i = 0; i < spheres_.size(); ++i)
    if (IntersectSphere(spheres_[i], ray, maxDist, hit))
    {
      maxDist = hit.dist;
      hit.object = (LONG)i;
      found = true;
    }
  for (size_t i = 0; i < planes_.size(); ++i)
    if (IntersectPlane(planes_[i], ray, maxDist, hit))
    {
      maxDist = hit.dist;
      hit.object = (LONG)(spheres_.size() + i);
      found = true;
    }
  if (meshes_->Intersect(ray, maxDist, hit))
  {
    hit.object += (LONG)(spheres_.size() + planes_.size());
    found = true;
  }
  return found;
}

bool RayScene::Occluded(const Vector& from, const Vector& dir, Real maxDist) const
{
  Ray ray{from, dir};
  SurfaceHit hit;
  return Intersect(ray, maxDist, hit);
}
} // namespace render
} // namespace host
