// Modelling commands: smooth Bezier tangents for the selected points of a spline, and the entry of all commands.
#include <vector>

#include "api_modeling.h"
#include "modeling/split_command.h"

namespace
{
struct SegmentRange
{
  LONG first, count;
  bool closed;
};

// The spline's segments as its line object takes them: the records (cut to the points there are), or without
// records one segment closed by the spline's flag. Points past the records belong to no segment.
std::vector<SegmentRange> SegmentsOf(const SplineObject* spline)
{
  LONG pcnt = spline->GetPointCount();
  std::vector<SegmentRange> ranges;
  if (spline->GetSegmentCount() == 0)
  {
    ranges.push_back(SegmentRange{0, pcnt, pcnt > 1 && spline->IsClosed()});
    return ranges;
  }
  const Segment* records = spline->GetSegmentR();
  LONG first = 0;
  for (LONG s = 0; s < spline->GetSegmentCount(); ++s)
  {
    LONG n = records[s].cnt < 0 ? 0 : (records[s].cnt > pcnt - first ? pcnt - first : records[s].cnt);
    ranges.push_back(SegmentRange{first, n, n > 1 && records[s].closed});
    first += n;
  }
  return ranges;
}

// The Catmull-Rom tangent of point i (0-based within the segment), as the host's cubic splines take it.
Vector CatmullRomTangent(const Vector* p, const SegmentRange& seg, LONG i)
{
  if (seg.count < 2)
    return Vector();
  if (seg.closed)
    return (p[(i + 1) % seg.count] - p[(i + seg.count - 1) % seg.count]) * 0.5;
  if (i == 0)
    return p[1] - p[0];
  if (i == seg.count - 1)
    return p[i] - p[i - 1];
  return (p[i + 1] - p[i - 1]) * 0.5;
}

Bool SoftTangents(SplineObject* spline)
{
  LONG pcnt = spline->GetPointCount();
  if (spline->GetTangentCount() != pcnt)
    return FALSE;
  const Vector* points = spline->GetPointR();
  Tangent* tangents = spline->GetTangentW();
  const BaseSelect* selection = spline->GetPointS();
  for (const SegmentRange& seg : SegmentsOf(spline))
    for (LONG i = 0; i < seg.count; ++i)
    {
      if (!selection->IsSelected(seg.first + i))
        continue;
      Vector m = CatmullRomTangent(points + seg.first, seg, i) / 3.0;
      tangents[seg.first + i].vl = -m;
      tangents[seg.first + i].vr = m;
    }
  spline->Message(MSG_UPDATE);
  return TRUE;
}
} // namespace

Bool SendModelingCommand(LONG command, ModelingCommandData& data)
{
  if (command == MCOMMAND_SPLIT)
    return host::services::Split(data);
  if (command != MCOMMAND_SPLINE_SOFTTANGENTS || data.mode != MODELINGCOMMANDMODE_POINTSELECTION || !data.op ||
      !data.op->IsInstanceOf(Ospline))
    return FALSE;
  return SoftTangents(static_cast<SplineObject*>(data.op));
}
