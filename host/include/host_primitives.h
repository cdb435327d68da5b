// Host side of the parametric primitives: type names, defaults, clamping, descriptions, bounds and the mesh or
// spline of each.
#pragma once
#include <string>
#include <vector>
#include "api_baseobject.h"
#include "api_description.h"
#include "api_primitives.h"
#include "host_resources.h"

namespace host
{
namespace primitives
{
// The primitive types in type order.
const std::vector<LONG>& Types();
bool IsPrimitive(LONG type);
// Whether the primitive is a spline (its cache a closed spline) rather than a polygon object.
bool IsSplinePrimitive(LONG type);
// Scene-file name of a primitive type ("cube", "torus", ...), or null.
const char* NameOf(LONG type);
// What the primitive is, in one line ("A box centred on its origin"), or null.
const char* SummaryOf(LONG type);
// Whether every primitive type was registered as a built-in generator (host_builtins.h) when the host loaded.
bool Registered();

// Writes every size parameter's default into bc.
void WriteDefaults(LONG type, BaseContainer& bc);
// Raises size entries below 0 (and NaN) to 0, as a user's edit is clamped; entries of other kinds stay.
void ClampSizes(LONG type, BaseContainer& bc);
// Appends the size parameters of a primitive (each a length, or a vector of lengths, with its default and a
// minimum of 0); FALSE for a type that is not a primitive.
bool Describe(LONG type, Description& description);
// Centre and half size of the shape that bc describes, in object space.
void Bounds(LONG type, const BaseContainer& bc, Vector* mp, Vector* rad);
// The shape as a new polygon object (identity matrix), or null when memory runs out or type is no primitive.
PolygonObject* BuildMesh(LONG type, const BaseContainer& bc);
// A spline primitive's shape as a new closed spline object (identity matrix), or null when memory runs out or type
// is no spline primitive.
SplineObject* BuildSpline(LONG type, const BaseContainer& bc);
} // namespace primitives
} // namespace host
