// The ray-traced scene of the renderer: spheres, planes and polygon meshes with their render objects and textures.
#pragma once
#include <memory>
#include <vector>

#include "embree_scene.h"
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
  Vector phong; // shading normal, unit, on the side of n (n itself on spheres and planes)
  // Where shadow rays start: p, or on a smooth mesh p lifted off its flat triangle towards the smooth surface that its
  // shading normals describe, so that they pass the triangles around it where they light it.
  Vector shadowFrom;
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

class RayScene : private ExactForms
{
public:
  // The scene's mesh shapes are kept, not copied: the scene outlives this.
  explicit RayScene(const Scene& scene);
  ~RayScene() override;
  // How the build of the mesh scene ended.
  MeshBuild MeshBuildResult() const;
  RayScene(const RayScene&) = delete;
  RayScene& operator=(const RayScene&) = delete;

  // Nearest hit ahead of the ray's origin and closer than maxDist.
  bool Intersect(const Ray& ray, Real maxDist, SurfaceHit& hit) const;
  // How far off a surface point of the object (-1: unknown) a ray starts so that it does not meet that surface
  // again: a bound on the point's floating-point error, from its distance to the world's origin and the object's
  // reach in the world from its own origin (its size and where its points lie in its own space). It does not grow
  // with the scene's distance from the origin beyond double precision's rounding.
  Real SurfaceError(LONG object, const Vector& p) const;
  // Where a ray that goes on through a hit surface starts: just beyond it, against the hit's normal.
  Vector PastSurface(const SurfaceHit& hit) const { return hit.p - hit.n * SurfaceError(hit.object, hit.p); }
  // The index of a render object of this scene, -1 for another.
  LONG ObjectIndex(const RayObject* op) const;
  // How far behind the plane through the camera's position, across its Z axis, any object may reach; 0 when none
  // does.
  Real ReachBehind(const Matrix& camera) const;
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
  // The spheres, then the planes, as the exact forms of the Embree scene.
  LONG FormCount() const override;
  bool FormBounds(LONG form, Vector& lower, Vector& upper) const override;
  bool IntersectForm(LONG form, const Ray& ray, Real maxDist, SurfaceHit& hit) const override;

  // An object placed by placement, whose render object has the frame mg.
  void AddObject(const Matrix& placement, const Matrix& mg, BaseObject* link, const std::vector<SceneTexture>& textures,
                 const Matrix& defaultTexture);

  std::vector<Sphere> spheres_;
  std::vector<Plane> planes_;
  std::unique_ptr<EmbreeScene> tracer_;        // the forms and meshes; mesh object indices after the forms
  std::vector<std::vector<TexData>> textures_; // per object
  std::vector<std::vector<TexData*>> texturePointers_;
  std::vector<RenderTexture> shading_; // per object
  std::vector<RayObject> objects_;
  std::vector<LONG> volumes_;
  std::vector<Matrix> inverses_; // per object: world to its own space
  std::vector<Real> reach_;      // per object: how far its points lie from its origin in the world, at most
};
} // namespace render
} // namespace host
