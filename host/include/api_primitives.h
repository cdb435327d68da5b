// The host's parametric primitive objects: their type numbers and size parameters.
// A primitive is a generator whose cache (a polygon object, or a closed spline for the spline primitives) is made
// from these parameters; its bounding box (GetMp, GetRad) is computed from them directly, so it is right before
// any evaluation.
#pragma once
#include "ge_types.h"

// Primitive object types.
enum
{
  Ocube = 5159,
  Osphere = 5160,
  Oplatonic = 5161,
  Ocone = 5162,
  Otorus = 5163,
  Odisc = 5164,
  Otube = 5165,
  Ofigure = 5166,
  Opyramid = 5167,
  Oplane = 5168,
  Olandscape = 5169,
  Ocylinder = 5170,
  Ocapsule = 5171,
  Ooiltank = 5172,
  Orelief = 5173,
  Osinglepolygon = 5174,
  Ocirclespline = 5181,    // a closed spline in the xy plane
  Orectanglespline = 5186, // a closed spline in the xy plane
};

// Size parameters (Real unless said otherwise). Every size is at least 0: a smaller value set through
// SetParameter is raised to 0, and a file value below 0 is read as 0 when the shape is made.
enum
{
  PRIMITIVE_CUBE_SIZE = 1100, // Vector: edge lengths along x, y, z
  PRIMITIVE_SPHERE_RADIUS = 1110,
  PRIMITIVE_PLATONIC_RADIUS = 1120, // an octahedron with its corners on the axes
  PRIMITIVE_CONE_TOP_RADIUS = 1130,
  PRIMITIVE_CONE_BOTTOM_RADIUS = 1131,
  PRIMITIVE_CONE_HEIGHT = 1132,
  PRIMITIVE_TORUS_RING_RADIUS = 1150, // the ring lies in the xz plane
  PRIMITIVE_TORUS_PIPE_RADIUS = 1151,
  PRIMITIVE_DISC_INNER_RADIUS = 1160,
  PRIMITIVE_DISC_OUTER_RADIUS = 1161,
  PRIMITIVE_TUBE_OUTER_RADIUS = 1170,
  PRIMITIVE_TUBE_INNER_RADIUS = 1171, // at most the outer radius when the shape is made
  PRIMITIVE_TUBE_HEIGHT = 1172,
  PRIMITIVE_FIGURE_HEIGHT = 1210,
  PRIMITIVE_PYRAMID_SIZE = 1220,   // Vector: base x, height y, base z
  PRIMITIVE_PLANE_WIDTH = 1230,    // along x
  PRIMITIVE_PLANE_DEPTH = 1231,    // along z
  PRIMITIVE_LANDSCAPE_SIZE = 1240, // Vector: heights span the whole y size
  PRIMITIVE_CYLINDER_RADIUS = 5000,
  PRIMITIVE_CYLINDER_HEIGHT = 5005,
  PRIMITIVE_OILTANK_RADIUS = 5100,
  PRIMITIVE_OILTANK_CAP_HEIGHT = 5101, // at most half the height when the shape is made
  PRIMITIVE_OILTANK_HEIGHT = 5102,     // caps included
  PRIMITIVE_CAPSULE_RADIUS = 5200,
  PRIMITIVE_CAPSULE_HEIGHT = 5201,      // caps included; never below the diameter when the shape is made
  PRIMITIVE_RELIEF_SIZE = 1260,         // Vector: heights span the whole y size
  PRIMITIVE_SINGLEPOLYGON_WIDTH = 1270, // along x
  PRIMITIVE_SINGLEPOLYGON_DEPTH = 1271, // along z
  PRIMITIVE_CIRCLE_RADIUS = 2012,
  PRIMITIVE_RECTANGLE_WIDTH = 2060,  // along x
  PRIMITIVE_RECTANGLE_HEIGHT = 2061, // along y
};
