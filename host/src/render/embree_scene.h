// The ray-traced scene in Embree: polygon meshes (one sub-scene per mesh shape, placed by instances) and the exact
// forms (spheres, planes) as user geometry in one acceleration structure, so a ray's cost grows with the logarithm of
// their number.
#pragma once
#include <memory>
#include <vector>

#include "host_renderer.h"

namespace host
{
namespace render
{
struct SurfaceHit;

// How the build of the scene ended.
enum class MeshBuild
{
  Built,
  Stopped,     // a stop request cancelled it
  OutOfMemory, // Embree's memory ran out
  OutOfReach,  // a mesh lies beyond Embree's reach, or the meshes' sizes lie too far apart for its single precision
  Failed,      // another Embree error
};

// How far from the scene's centre, along each axis, Embree's world reaches, in its unit (the smallest placed mesh's
// size): a ray's origin within it lies within Embree's bound (1.8e18) in the space of every placed shape too, which is
// at least the unit's size. Meshes must lie within it.
const Real kEmbreeReach = 1e17;
// How many times the smallest placed mesh the largest may be: an instance's matrix and its inverse (of three axes'
// product) stay within single precision.
const Real kMeshSizeRange = 1099511627776.0; // 2^40

// The exact forms that the scene holds beside its meshes, solved in double precision by their owner.
class ExactForms
{
public:
  virtual ~ExactForms() {}
  virtual LONG FormCount() const = 0;
  // The form's bounds in the world; false when it has none that are finite.
  virtual bool FormBounds(LONG form, Vector& lower, Vector& upper) const = 0;
  // The form's hit ahead of the ray's origin and closer than maxDist, as RayScene::Intersect gives it.
  virtual bool IntersectForm(LONG form, const Ray& ray, Real maxDist, SurfaceHit& hit) const = 0;
};

class EmbreeScene
{
public:
  // Builds the scene once, in single precision around centre (a point the scene's rays pass near, such as the
  // camera); Result() tells how the build ended. A stop request cancels it. The forms are kept, not copied. A form
  // too large for Embree's reach stays outside it and every ray tries it.
  EmbreeScene(const ExactForms& forms, const std::vector<MeshShape>& shapes, const std::vector<Mesh>& meshes,
              const Vector& centre);
  ~EmbreeScene();
  EmbreeScene(const EmbreeScene&) = delete;
  EmbreeScene& operator=(const EmbreeScene&) = delete;

  MeshBuild Result() const;
  // Nearest hit ahead of the ray's origin (t > 0 in double precision) and closer than maxDist: hit.object is the
  // form's index, or the mesh's after the forms, with the surface data of the hit. A ray from beyond Embree's reach
  // starts where it enters the scene's bounds.
  bool Intersect(const Ray& ray, Real maxDist, SurfaceHit& hit) const;

private:
  struct Build;
  std::unique_ptr<Build> build_;
};
} // namespace render
} // namespace host
