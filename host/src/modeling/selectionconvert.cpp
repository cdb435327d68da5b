// Conversion of edge and polygon selections to point selections.
#include "api_selectionconvert.h"

#include "api_basedocument.h"

namespace
{
void SelectCorner(LONG point, LONG pointCount, BaseSelect* points)
{
  // Corners outside the point array are skipped rather than selected.
  if (point >= 0 && point < pointCount)
    points->Select(point);
}
} // namespace

Bool ConvertSelectionToPoints(const PolygonObject* op, LONG mode, const BaseSelect* selection, BaseSelect* points)
{
  // The output is cleared first, so a rejected call still leaves points empty.
  if (points)
    points->DeselectAll();
  if (!op || !selection || !points || (mode != Medges && mode != Mpolygons))
    return FALSE;
  LONG polygonCount = op->GetPolygonCount(), pointCount = op->GetPointCount();
  const CPolygon* polygons = op->GetPolygonR();
  // Edge indices are 4 * polygon + side, so edge mode reads four entries per polygon.
  LONG limit = mode == Medges ? polygonCount * 4 : polygonCount;
  LONG first = 0, last = -1;
  for (LONG seg = 0; selection->GetRange(seg, limit, &first, &last); ++seg)
    for (LONG i = first; i <= last; ++i)
    {
      if (mode == Mpolygons)
      {
        const CPolygon& p = polygons[i];
        for (LONG corner : {p.a, p.b, p.c, p.d})
          SelectCorner(corner, pointCount, points);
        continue;
      }
      // E.g. edge 9 is side 1 of polygon 2 and selects its b and c corners; side 3 wraps round to
      // d and a.
      const CPolygon& p = polygons[i / 4];
      const LONG corners[4] = {p.a, p.b, p.c, p.d};
      LONG side = i % 4;
      SelectCorner(corners[side], pointCount, points);
      SelectCorner(corners[(side + 1) % 4], pointCount, points);
    }
  return TRUE;
}
