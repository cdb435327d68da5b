// Phong shading normals of a polygon mesh, four per polygon (corners a to d), for the renderer.
#pragma once
#include <vector>

#include "api_baseobject.h"

namespace host
{
namespace render
{
struct PhongSettings
{
  const BaseSelect* breaks = nullptr; // edges (4 × polygon + side) across which the shading is not smoothed
  bool limitAngle = false;            // smooth only across polygons within angle of each other
  Real angle = 0.0;                   // radians
};

// Unit normals per corner in the mesh's own space; zero for polygons whose corners are not points of the mesh. None
// (flat shading) for a mesh of more polygons than edge numbers can name (modeling::kMostEdgePolygons). The corners
// of a point are joined across each edge that neither side's break parts, a third polygon on an edge to the first one
// on it, and a corner's normal sums its group's faces in ascending corner order, so the bits are the same every run.
std::vector<Vector> PhongNormals(const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
                                 const PhongSettings& settings);
} // namespace render
} // namespace host
