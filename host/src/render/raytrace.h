// The ray-traced scene of the renderer: spheres, planes and polygon meshes with their render objects and textures.
#pragma once
#include <memory>
#include <vector>

#include "host_renderer.h"
#include "mesh_tracer.h"

namespace host
{
namespace render
{
struct SurfaceHit
{
  Real dist = 0.0;
  Vector p;
  Vector n;     // geometric normal, unit, facing the ray
  Vector phong; // shading normal, unit, on the side of n (n itself on spheres and planes)
  Vector uvw;
  Vector dpdu; // change of position per unit of u and of v
  Vector dpdv;
  LONG object = -1;
  LONG polygon = -1; // the mesh's polygon that was hit
};

// Whether the matrix can be traced in its own space: its axes span a volume, not a plane, line or point.
bool HasInverse(const Matrix& m);

// The world normal of an object-space normal, through the transpose of the object's inverse matrix img.
Vector NormalToWorld(const Matrix& img, const Vector& n);

// Texture coordinates of a texture-space point by the spherical projection (u: longitude around Y, v: from the
// top), with the change of the point per unit of u and v in texture space.
void SphericalUv(const Vector& q, Vector& uvw, Vector& dqdu, Vector& dqdv);

// What the renderer needs of one texture at a sample.
struct RenderTexture
{
  const SceneTexture* scene = nullptr; // null for the default texture of an object without textures
  Channel* channel = nullptr;          // null: the render's channel
  LONG renderInfo = 0;
  BaseMaterial* material = nullptr; // a plug-in material that shades by its Calc operations
  LONG volumeInfo = 0;              // its VOLUMEINFO_* bits
};

class RayScene
{
public:
  explicit RayScene(const Scene& scene);
  ~RayScene();
  // How the build of the mesh scene ended.
  MeshBuild MeshBuildResult() const;
  RayScene(const RayScene&) = delete;
  RayScene& operator=(const RayScene&) = delete;

  // Nearest hit closer than maxDist.
  bool Intersect(const Ray& ray, Real maxDist, SurfaceHit& hit) const;
  // Whether anything lies between from and maxDist along dir.
  bool Occluded(const Vector& from, const Vector& dir, Real maxDist) const;

  RayObject* Objects() { return objects_.data(); }
  LONG ObjectCount() const { return (LONG)objects_.size(); }
  RayObject* Object(LONG i) { return &objects_[(size_t)i]; }
  // The texture that shades object i (its last), with its render data.
  TexData* ShadingTexture(LONG i) { return objects_[(size_t)i].tex[objects_[(size_t)i].texcnt - 1]; }
  const RenderTexture& ShadingRenderTexture(LONG i) const { return shading_[(size_t)i]; }
  // The objects that hold a volume (spheres with a volumetric material), and whether p lies inside one.
  const std::vector<LONG>& Volumes() const { return volumes_; }
  bool Contains(LONG object, const Vector& p) const;

private:
  // An object placed by placement, whose render object has the frame mg.
  void AddObject(const Matrix& placement, const Matrix& mg, BaseObject* link, const std::vector<SceneTexture>& textures,
                 const Matrix& defaultTexture);

  std::vector<Sphere> spheres_;
  std::vector<Plane> planes_;
  std::unique_ptr<MeshTracer> meshes_;         // object indices after the spheres and planes
  std::vector<std::vector<TexData>> textures_; // per object
  std::vector<std::vector<TexData*>> texturePointers_;
  std::vector<RenderTexture> shading_; // per object
  std::vector<RayObject> objects_;
  std::vector<LONG> volumes_;
  std::vector<Matrix> inverses_; // per object: world to its own space
};
} // namespace render
} // namespace host
