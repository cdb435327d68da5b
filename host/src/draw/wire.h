// The wire edges of a shown mesh, and one shared wire for every copy and instance of an equal mesh.
#pragma once
#include <cstddef>
#include <memory>
#include <unordered_map>

#include "host_draw.h"

class BaseObject;

namespace host
{
namespace draw
{
// Replaces wire's contents with the points of a polygon or line object and its edges in drawing order: each
// polygon's sides (a triangle's three), each line segment's spans with the closing edge of a closed segment of more
// than two points. Edges with an end out of range, or both ends one point, are left out. Other objects, and line
// objects without points, give no edges.
void BuildWire(const BaseObject* result, Wire& wire);

// The wires of one drawing, one per distinct mesh (equal points, bit for bit, and equal edges).
class WireShare
{
public:
  // The wire equal to candidate that was shared before, else a new wire taking over candidate's contents.
  std::shared_ptr<const Wire> Share(Wire& candidate);
  // Distinct wires shared so far.
  size_t Count() const { return wires_.size(); }

private:
  std::unordered_multimap<size_t, std::shared_ptr<const Wire>> wires_;
};
} // namespace draw
} // namespace host
