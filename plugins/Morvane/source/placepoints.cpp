// Points carried onto the target's surface in blocks of three steps: each point's polygon and weights on the
// workers; then, on the calling thread and in point order, the frames that a one-by-one placement would compute
// (the first call for a polygon returns exact normals, later ones the 16-bit cached values); then the surface
// positions on the workers. So the result does not depend on the thread count.
#include "placepoints.h"

#include "mycontainersarray.h"
#include "surfaceframes.h"

namespace
{
// Points of one block: bounds the buffers, not the parallelism.
const LONG kBlockPoints = 131072;
// Points of one index of a parallel step.
const LONG kPointsPerIndex = 1024;
const LONG kNoFrame = -1;
// Frames computed in a block at first; the buffer doubles as a block needs more (at most one per polygon, unless
// the cache finds no room).
const LONG kFirstFrames = 1024;

// Where a point lies: its polygon (-1 when none contains it), its corners' weights and the frame computed for it
// in point order (kNoFrame: the cached one).
struct PointLocation
{
  LONG polygon;
  LONG frame;
  Real w[4];
};

// Normals and height scales as computed when the cache could not answer, for the point that asked first.
struct ComputedFrame
{
  Bool hasNormals;
  Bool hasScales;
  Vector normals[4];
  Real scales[4];
};

// Points placed one after the other on the calling thread.
Bool PlaceOneByOne(PlacementContext& ctx, Vector* points, LONG count, const Matrix& toGenerator, const Matrix& toLocal,
                   const Matrix& outside)
{
  Bool any = FALSE;
  for (LONG i = 0; i < count; ++i)
  {
    Vector q = toGenerator * points[i];
    Vector onSurface;
    Real weight = 1.0;
    if (LocatePointOnSurface(ctx, q, onSurface, weight))
    {
      points[i] = toLocal * onSurface;
      any = TRUE;
    }
    else
      points[i] = outside * q;
  }
  return any;
}
class PointPlacer
{
public:
  PointPlacer(PlacementContext& ctx, Vector* points, const Matrix& toGenerator, const Matrix& toLocal,
              const Matrix& outside)
    : ctx_(ctx), points_(points), toGenerator_(toGenerator), toLocal_(toLocal), outside_(outside)
  {
  }

  // FALSE when the buffers cannot be had.
  Bool Reserve(LONG blockPoints)
  {
    return locations_.Resize(blockPoints) && frames_.Resize(blockPoints < kFirstFrames ? blockPoints : kFirstFrames);
  }

  // Places points first .. first + count - 1; TRUE when any was found. Points after one whose frame finds no room
  // are placed one by one.
  Bool PlaceBlock(LONG first, LONG count)
  {
    first_ = first;
    count_ = count;
    ForEachPoint(&PointPlacer::Locate);
    Bool any = FALSE;
    LONG ordered = ComputeFramesInOrder(any);
    count_ = ordered;
    ForEachPoint(&PointPlacer::Place);
    if (ordered < count &&
        PlaceOneByOne(ctx_, points_ + first + ordered, count - ordered, toGenerator_, toLocal_, outside_))
      any = TRUE;
    return any;
  }

private:
  typedef void (PointPlacer::*Step)(LONG block);

  void ForEachPoint(Step step)
  {
    auto work = [&](LONG index) {
      LONG end = index * kPointsPerIndex + kPointsPerIndex;
      if (end > count_)
        end = count_;
      for (LONG j = index * kPointsPerIndex; j < end; ++j)
        (this->*step)(j);
    };
    GeRunOnWorkers((count_ + kPointsPerIndex - 1) / kPointsPerIndex, work);
  }

  void Locate(LONG j)
  {
    Vector q = toGenerator_ * points_[first_ + j];
    PointLocation& at = locations_[j];
    if (!FindContainingPolygon(ctx_, q, at.polygon, at.w))
      at.polygon = -1;
  }

  // The number of points whose frames are settled: all of the block unless the frames found no room.
  LONG ComputeFramesInOrder(Bool& any)
  {
    LONG used = 0;
    for (LONG j = 0; j < count_; ++j)
    {
      PointLocation& at = locations_[j];
      at.frame = kNoFrame;
      if (at.polygon < 0)
        continue;
      any = TRUE;
      Bool normals = !NormalsCached(ctx_, at.polygon);
      Bool scales = !HeightScalesCached(ctx_, at.polygon);
      if (!normals && !scales)
        continue;
      if (used == frames_.count && !frames_.Resize(2 * used))
        return j;
      ComputedFrame& frame = frames_[used];
      at.frame = used++;
      frame.hasNormals = normals;
      frame.hasScales = scales;
      if (normals)
        CornerNormals(ctx_, at.polygon, frame.normals);
      if (scales)
        CornerHeightScales(ctx_, at.polygon, frame.scales);
    }
    return count_;
  }

  void Place(LONG j)
  {
    Vector& point = points_[first_ + j];
    Vector q = toGenerator_ * point;
    const PointLocation& at = locations_[j];
    if (at.polygon < 0)
    {
      point = outside_ * q;
      return;
    }
    const ComputedFrame* frame = at.frame == kNoFrame ? nullptr : &frames_[at.frame];
    Vector normals[4];
    Real scales[4];
    if (frame && frame->hasNormals)
      for (LONG k = 0; k < 4; ++k)
        normals[k] = frame->normals[k];
    else
      CachedCornerNormals(ctx_, at.polygon, normals);
    if (frame && frame->hasScales)
      for (LONG k = 0; k < 4; ++k)
        scales[k] = frame->scales[k];
    else
      CachedCornerHeightScales(ctx_, at.polygon, scales);
    point = toLocal_ * SurfacePosition(ctx_, ctx_.polygons[at.polygon], at.w, normals, scales, q.z);
  }

  PlacementContext& ctx_;
  Vector* points_;
  const Matrix& toGenerator_;
  const Matrix& toLocal_;
  const Matrix& outside_;
  LONG first_ = 0;
  LONG count_ = 0;
  ContainerArray<PointLocation> locations_;
  ContainerArray<ComputedFrame> frames_;
};

} // namespace

Bool PlacePointsOnSurface(PlacementContext& ctx, Vector* points, LONG count, const Matrix& toGenerator,
                          const Matrix& toLocal, const Matrix& outside)
{
  LONG blockPoints = count < kBlockPoints ? count : kBlockPoints;
  PointPlacer placer(ctx, points, toGenerator, toLocal, outside);
  // Without the buffers the points are placed one by one, to the same result.
  if (count <= 0 || !placer.Reserve(blockPoints))
    return PlaceOneByOne(ctx, points, count, toGenerator, toLocal, outside);
  Bool any = FALSE;
  for (LONG first = 0; first < count; first += blockPoints)
  {
    LONG n = count - first < blockPoints ? count - first : blockPoints;
    if (placer.PlaceBlock(first, n))
      any = TRUE;
  }
  return any;
}
