// The ray-traced scene of the renderer: spheres and planes with their render objects and textures.
#pragma once
#include <vector>

#include "host_renderer.h"

namespace host
{
namespace render
{
struct SurfaceHit
{
  Real dist = 0.0;
  Vector p;
  Vector n;     // geometric normal, unit, facing the ray
  Vector uvw;
  Vector dpdu;  // change of position per unit of u and of v
  Vector dpdv;
  LONG object = -1;
};

class RayScene
{
public:
  explicit RayScene(const Scene& scene);
  RayScene(const RayScene&) = delete;
  RayScene& operator=(const RayScene&) = delete;

  // Nearest hit closer than maxDist.
  bool Intersect(const Ray& ray, Real maxDist, SurfaceHit& hit) const;
  // Whether anything lies between from and maxDist along dir.
  bool Occluded(const Vector& from, const Vector& dir, Real maxDist) const;

  RayObject* Objects() { return objects_.data(); }
  LONG ObjectCount() const { return (LONG)objects_.size(); }
  RayObject* Object(LONG i) { return &objects_[(size_t)i]; }
  TexData* Texture(LONG i) { return &textures_[(size_t)i]; }

private:
  std::vector<Sphere> spheres_;
  std::vector<Plane> planes_;
  std::vector<TexData> textures_;
  std::vector<TexData*> texturePointers_;
  std::vector<RayObject> objects_;
};
} // namespace render
} // namespace host
