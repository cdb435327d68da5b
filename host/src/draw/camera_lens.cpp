// The one camera model of views and renders: how a camera object's projection, zoom and field of view frame a picture.
#include <cmath>

#include "api_basedraw.h"
#include "api_basematerial.h"
#include "api_baseobject.h"
#include "host_draw.h"

namespace host
{
namespace draw
{
namespace
{
// A field of view is kept this far inside 0 and half a turn, so its tangent is finite and above 0.
const Real kFovMargin = 1e-3;
const Real kFovFallback = 0.8;
} // namespace

Real CameraLens::Zoom(LONG width) const
{
  if (hasZoom)
    return zoom > 0.0 ? zoom : 1.0;
  if (hasFov)
    return 0.5 * width / std::tan(0.5 * fov);
  return (Real)width;
}

CameraLens LensOf(const BaseObject* camera)
{
  CameraLens lens;
  const BaseContainer* data = camera->GetDataInstance();
  lens.parallel = data->GetLong(CAMERA_PROJECTION, CAMERA_PERSPECTIVE) == CAMERA_PARALLEL;
  lens.hasZoom = data->HasEntry(CAMERA_ZOOM);
  lens.zoom = data->GetReal(CAMERA_ZOOM);
  lens.hasFov = data->HasEntry(CAMERAOBJECT_FOV);
  const Real fov = data->GetReal(CAMERAOBJECT_FOV);
  lens.fov = std::isfinite(fov) ? ClampValue(fov, kFovMargin, pi - kFovMargin) : kFovFallback;
  return lens;
}
} // namespace draw
} // namespace host
