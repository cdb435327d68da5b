// Size, camera and framing of a snapshot, a view or a render, read once for all three.
#include "scene/view_setup.h"

#include "api_basedraw.h"

namespace host
{
namespace scene
{
namespace
{
// A side is a whole number from 1 to kMaxPictureSide. For example, 0 or 9000 throws, and the
// message gives the allowed range.
LONG ReadSide(const Json& v, const std::string& place)
{
  LONG side = LongFromJson(v, place);
  if (side < 1 || side > kMaxPictureSide)
    throw FormatError{place, "a picture side lies in 1.." + std::to_string(kMaxPictureSide)};
  return side;
}

void ReadSize(const Json& size, const std::string& place, ViewSetup& setup)
{
  if (!size.is_array() || size.size() != 2)
    throw FormatError{place, "expected [width, height]"};
  setup.width = ReadSide(size[0], Place(place, 0));
  setup.height = ReadSide(size[1], Place(place, 1));
  setup.hasSize = true;
}

// Only "matrix" is required. When "projection" or "zoom" is absent, setup keeps the value it
// already held. The test !(zoom > 0) refuses both 0 and negative zooms.
void ReadCameraMatrix(const Json& c, const std::string& place, ViewSetup& setup)
{
  CheckObject(c, place, {"matrix", "projection", "zoom"}, {"matrix"});
  setup.hasCamera = true;
  setup.camera = FiniteMatrixFromJson(c["matrix"], Place(place, "matrix"));
  if (c.contains("projection"))
  {
    std::string p = TextFromJson(c["projection"], Place(place, "projection"));
    if (p != "parallel" && p != "perspective")
      throw FormatError{Place(place, "projection"), "expected \"parallel\" or \"perspective\""};
    setup.projection = p == "parallel" ? CAMERA_PARALLEL : CAMERA_PERSPECTIVE;
  }
  if (c.contains("zoom"))
  {
    setup.zoom = FiniteRealFromJson(c["zoom"], Place(place, "zoom"));
    if (!(setup.zoom > 0.0))
      throw FormatError{Place(place, "zoom"), "the zoom is above 0"};
  }
}

// When names are allowed, a string is always read as a camera object's name. Any other value is
// read as a matrix camera if matrices are allowed; if they are not, TextFromJson reports "expected
// a text". When only matrices are allowed, a string reaches ReadCameraMatrix and fails as
// "expected an object".
void ReadCamera(const Json& c, const std::string& place, const ViewSetupParts& parts, ViewSetup& setup)
{
  if (parts.cameraObject && (c.is_string() || !parts.cameraMatrix))
    setup.cameraObject = TextFromJson(c, place);
  else
    ReadCameraMatrix(c, place, setup);
}

// framed follows only the presence of the two keys, so an entry with neither sets it back to
// false. A zero-length direction is refused because it gives no direction to look along.
void ReadFraming(const Json& entry, const std::string& place, ViewSetup& setup)
{
  if (entry.contains("frame"))
    setup.frame = TextFromJson(entry["frame"], Place(place, "frame"));
  if (entry.contains("direction"))
  {
    setup.direction = FiniteVectorFromJson(entry["direction"], Place(place, "direction"));
    if (Len(setup.direction) == 0.0)
      throw FormatError{Place(place, "direction"), "the direction has a length"};
  }
  setup.framed = entry.contains("frame") || entry.contains("direction");
}
} // namespace

// The camera is read only when the parts allow a matrix or a name. A part the entry omits leaves
// setup unchanged.
void ReadViewSetup(const Json& entry, const std::string& place, const ViewSetupParts& parts, ViewSetup& setup)
{
  if (entry.contains("size"))
    ReadSize(entry["size"], Place(place, "size"), setup);
  if ((parts.cameraMatrix || parts.cameraObject) && entry.contains("camera"))
    ReadCamera(entry["camera"], Place(place, "camera"), parts, setup);
  if (parts.framing)
    ReadFraming(entry, place, setup);
}
} // namespace scene
} // namespace host
