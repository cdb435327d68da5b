// Conversion of a polygon object's edge or polygon selection to the points that those elements use.
#pragma once
#include "api_baseobject.h"

// Fills points with every point of the selected edges (mode Medges, edge 4 × polygon + side) or polygons
// (mode Mpolygons) of op; indices past the polygons and corners past the points are skipped. FALSE (points
// emptied) for another mode or a missing argument.
Bool ConvertSelectionToPoints(const PolygonObject* op, LONG mode, const BaseSelect* selection, BaseSelect* points);
