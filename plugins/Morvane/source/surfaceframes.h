// Per-corner data of a target polygon that placement interpolates: normals, height scales and u tangents.
#pragma once
#include "placement.h"

// Stored normals are components times this, truncated toward zero.
const Real kNormalScale = 32000.0;

// A triangle's normalise((b - a) x (c - a)), a quad's normalise((b - d) x (c - a)); zero stays zero.
Vector FaceNormal(const Vector* points, const CPolygon& polygon);
// The first call for a polygon (or the first after a settings change) computes the normals, keeps them as 16-bit
// values and returns the exact ones; later calls return the kept values.
void CornerNormals(PlacementContext& ctx, LONG polygon, Vector* normals);
// Scales include the signed height scale.
void CornerHeightScales(PlacementContext& ctx, LONG polygon, Real* scales);
// Whether CornerNormals and CornerHeightScales would answer from the cache (height scales always do without local
// height scale), and that answer. The cached forms only read the context, so they may run on many threads at once.
Bool NormalsCached(const PlacementContext& ctx, LONG polygon);
void CachedCornerNormals(const PlacementContext& ctx, LONG polygon, Vector* normals);
Bool HeightScalesCached(const PlacementContext& ctx, LONG polygon);
void CachedCornerHeightScales(const PlacementContext& ctx, LONG polygon, Real* scales);
void CornerTangents(PlacementContext& ctx, LONG polygon, Vector* tangents);
// The unit 3D direction in which u grows over the polygon.
Vector PolygonUTangent(const Vector* points, const UVCorners& uv, const CPolygon& polygon);
// TRUE when the polygon across side of polygon has the same UVs at the two ends of that side (no seam).
Bool UVEdgeContinuous(LONG side, LONG polygon, const PlacementContext& ctx);
