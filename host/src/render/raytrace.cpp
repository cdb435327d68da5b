// Ray intersection with spheres (spherical UV) and square planes (planar UV).
#include "raytrace.h"

#include <cmath>

namespace host
{
namespace render
{
namespace
{
const Real kHitEpsilon = 1e-9;

Matrix ScaledAxes(const Matrix& mg, Real s) { return Matrix(mg.off, mg.v1 * s, mg.v2 * s, mg.v3 * s); }

// Local direction of a world direction for a matrix with orthonormal axes.
Vector ToLocal(const Matrix& mg, const Vector& v) { return Vector(v * mg.v1, v * mg.v2, v * mg.v3); }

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
  // Longitude phi around the local Y axis gives u, the angle theta from the top gives v.
  Vector l = ToLocal(s.mg, outward);
  Real theta = std::acos(ClampValue(l.y, -1.0, 1.0));
  Real phi = std::atan2(l.z, l.x);
  if (phi < 0.0)
    phi += pi2;
  hit.uvw = Vector(phi / pi2, theta / pi, 0.0);
  Real st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
  Vector du(-st * sp * pi2, 0.0, st * cp * pi2);
  Vector dv(ct * cp * pi, -st * pi, ct * sp * pi);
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
  Real half = 0.5 * pl.size;
  if (std::fabs(x) > half || std::fabs(z) > half)
    return false;
  hit.dist = t;
  hit.p = ray.p + ray.v * t;
  Vector up = !pl.mg.v2;
  hit.n = up * ray.v > 0.0 ? -up : up;
  hit.uvw = Vector(x / pl.size + 0.5, z / pl.size + 0.5, 0.0);
  hit.dpdu = pl.mg.v1 * pl.size;
  hit.dpdv = pl.mg.v3 * pl.size;
  return true;
}
} // namespace

RayScene::RayScene(const Scene& scene) : spheres_(scene.spheres), planes_(scene.planes)
{
  // Texture space: the unit sphere, and -1..1 across a plane.
  for (const Sphere& s : spheres_)
  {
    TexData tex;
    tex.m = ScaledAxes(s.mg, s.radius);
    tex.im = !tex.m;
    textures_.push_back(tex);
  }
  for (const Plane& pl : planes_)
  {
    TexData tex;
    tex.m = ScaledAxes(pl.mg, 0.5 * pl.size);
    tex.im = !tex.m;
    textures_.push_back(tex);
  }
  texturePointers_.resize(textures_.size());
  objects_.resize(textures_.size());
  for (size_t i = 0; i < textures_.size(); ++i)
  {
    texturePointers_[i] = &textures_[i];
    RayObject& obj = objects_[i];
    obj.mg = i < spheres_.size() ? spheres_[i].mg : planes_[i - spheres_.size()].mg;
    obj.img = !obj.mg;
    obj.texcnt = 1;
    obj.tex = &texturePointers_[i];
  }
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
