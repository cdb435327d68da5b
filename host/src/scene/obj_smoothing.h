// Smoothing in OBJ files both ways: the edges a file's groups and normals break, and the groups and normals that
// give an object's Phong shading back to a file.
#pragma once
#include <cstdint>
#include <vector>

#include "api_baseobject.h"

namespace host
{
namespace scene
{
// What an OBJ file holds to give back an object's Phong shading.
struct ObjSmoothing
{
  // A smoothing group per polygon, from 1: polygons joined across edges on which the shading does not break share
  // one. Empty when the object has no Phong tag.
  std::vector<uint64_t> groups;
  // The shading normals in world space, each distinct one once, in the order the corners first use them.
  std::vector<Vector> normals;
  // Per corner (4 per polygon), the index of its normal in normals; empty when no normals are written.
  std::vector<LONG> cornerNormals;
};

// The smoothing of op placed by m: groups when it has a Phong tag, and its Phong normals as the renderer shades them
// unless m has no inverse (the renderer then shades it flat, and so do faces without normals).
ObjSmoothing SmoothingToWrite(const PolygonObject* op, const Matrix& m);
} // namespace scene
} // namespace host
