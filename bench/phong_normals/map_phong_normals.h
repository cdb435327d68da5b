// The Phong normals as first written (a hash map of edges, a map of vectors of corners), the benchmark's reference.
#pragma once
#include <vector>

#include "render/phong_normals.h"

std::vector<Vector> MapPhongNormals(const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
                                    const host::render::PhongSettings& settings);
