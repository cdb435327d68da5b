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
  Failed,      // another Embree error
};

class MeshTracer
{
public:
  // Builds the scene once; Result() tells how the build ended. A stop request cancels it.
  MeshTracer(const std::vector<MeshShape>& shapes, const std::vector<Mesh>& meshes);
  ~MeshTracer();
  MeshTracer(const MeshTracer&) = delete;
  MeshTracer& operator=(const MeshTracer&) = delete;

  MeshBuild Result() const;
  // Nearest mesh hit closer than maxDist: hit.object is the mesh's index, with the surface data of the hit.
  bool Intersect(const Ray& ray, Real maxDist, SurfaceHit& hit) const;

private:
  struct Build;
  std::unique_ptr<Build> build_;
};
} // namespace render
} // namespace host
