// The modelling kernel: point edits and welds gathered on point objects and applied to each in one commit.
#pragma once
#include <vector>

#include "api_baseobject.h"
#include "ge_hostalloc.h"

// Commit flags (combinations allowed).
enum
{
  MODELING_COMMIT_NONE = 0,
  MODELING_COMMIT_UPDATE = 2,   // send MSG_UPDATE to the object afterwards
  MODELING_COMMIT_ADDUNDO = 32, // record an undo step (UNDOTYPE_CHANGE) in the object's document before the change
};

// Gathers changes to the objects it was initialised on and applies them on Commit; until then the objects are
// untouched. A welded point is removed on commit and every later point moves down by one; polygons that use it
// use its target instead: a quad with a repeated corner becomes a triangle, triangles and quads that collapse
// further (fewer than three distinct corners, or a corner repeated across the polygon) are removed. UVW records,
// vertex maps, tangents, point, polygon and edge selections, hidden states, Phong breaks, selection tags, spline
// segments and n-gon outlines follow the renumbering. Polygons without a welded point are kept as they are.
class Modeling : public HostAllocated
{
public:
  static Modeling* Alloc();
  static void Free(Modeling*& kernel);

  // Starts (or restarts, dropping gathered changes) the work on a point object; flags are taken and not used.
  // FALSE for anything but a point object, or when memory runs out.
  Bool InitObject(Atom* op, LONG flags = 0);
  // The point's position as the kernel holds it (set points included). FALSE for an object the kernel was not
  // initialised on or an index outside its points.
  Bool GetPoint(Atom* op, LONG index, Vector* position);
  // Moves a point (flags taken and not used); the same failures as GetPoint.
  Bool SetPoint(Atom* op, LONG index, const Vector& position, LONG flags = 0);
  // Welds source onto target: source goes, its polygons use target. Welding a point onto itself, or onto a point
  // already welded onto it, changes nothing. Points welded onto source earlier follow it. FALSE for indices
  // outside the points or a source welded away already.
  Bool WeldPoints(Atom* op, LONG source, LONG target);
  // Applies the gathered changes to op (MODELING_COMMIT_* flags) and forgets them. FALSE, with op, its tags
  // and the undo stack unchanged, when op was not initialised, its point count changed since, one of its
  // polygons names a point outside its points, or memory runs out.
  Bool Commit(Atom* op, LONG flags = MODELING_COMMIT_NONE);

  ~Modeling();

private:
  Modeling() = default;
  struct ObjectWork;
  ObjectWork* Find(Atom* op);
  std::vector<ObjectWork*> work_;
};
