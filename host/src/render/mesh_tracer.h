// Polygon meshes traced through Embree: one scene per render, one sub-scene per mesh shape placed by instances.
#pragma once
#include <memory>
#include <vector>

#include "host_renderer.h"

namespace host
{
namespace render
{
struct SurfaceHit;

// How the build of the mesh scene ended.
enum class MeshBuild
{
  Built,
  Stopped,     // a stop request cancelled it
  OutOfMemory, // Embree's memory ran out
  OutOfReach,  // a mesh lies farther from the centre than Embree's reach, in the unit of the scene's meshes
  Failed,      // another Embree error
};

// How far from the scene's centre, along each axis, Embree takes a ray's origin (its own bound is 1.8e18), in the unit
// of its world (about the size of the scene's meshes); meshes must lie within it.
const Real kEmbreeReach = 1e18;

class MeshTracer
{
public:
  // Builds the scene once, in single precision around centre (a point the scene's rays pass near, such as the
  // camera); Result() tells how the build ended. A stop request cancels it.
  MeshTracer(const std::vector<MeshShape>& shapes, const std::vector<Mesh>& meshes, const Vector& centre);
  ~MeshTracer();
  MeshTracer(const MeshTracer&) = delete;
  MeshTracer& operator=(const MeshTracer&) = delete;

  MeshBuild Result() const;
  // Nearest mesh hit ahead of the ray's origin (t > 0 in double precision) and closer than maxDist: hit.object is
  // the mesh's index, with the surface data of the hit. A ray from beyond Embree's reach starts where it enters the
  // meshes' bounds.
  bool Intersect(const Ray& ray, Real maxDist, SurfaceHit& hit) const;

private:
  struct Build;
  std::unique_ptr<Build> build_;
};
} // namespace render
} // namespace host
