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

class MeshTracer
{
public:
  // Builds the scene once; Ready() tells whether it could be built.
  MeshTracer(const std::vector<MeshShape>& shapes, const std::vector<Mesh>& meshes);
  ~MeshTracer();
  MeshTracer(const MeshTracer&) = delete;
  MeshTracer& operator=(const MeshTracer&) = delete;

  bool Ready() const;
  // Nearest mesh hit closer than maxDist: hit.object is the mesh's index, with the surface data of the hit.
  bool Intersect(const Ray& ray, Real maxDist, SurfaceHit& hit) const;

private:
  struct Build;
  std::unique_ptr<Build> build_;
};
} // namespace render
} // namespace host
