// Render data handed to shaders: the per-sample channel data and volume data, textures and render objects.
#pragma once
#include "ge_math.h"

class BaseObject;
class BaseTag;
class BaseDocument;
class VolumeData;
struct RayLight;

namespace host
{
namespace render
{
// What a render gives its volume data so that materials can ask for the light at a point (host_renderer.h).
class LightTracer;
} // namespace render
// The host's way to what the renderer gives a volume data (host_renderer.h).
struct VolumeDataAccess;
} // namespace host

// Flags of IlluminateSurfacePoint's shadow argument.
enum
{
  ILLUMINATE_SHADOW_ON = 0x1,              // cast a shadow ray towards the light
  ILLUMINATE_SHADOW_SEETHROUGH = 0x100000, // see-through surfaces on it pass their transparency; else any blocks
};

// Ray bits: what kind of ray a sample or shadow ray belongs to; handed to the materials on a shadow ray.
enum
{
  RAYBIT_VOLUMETRIC = 0x80, // cast from a volume's calculation
};

// Shader capabilities returned by GetRenderInfo.
enum
{
  SHADERINFO_TRANSFORM = 4,
  SHADERINFO_BUMP_SUPPORT = 16,
  SHADERINFO_ALPHA_SUPPORT = 32,
};

// Channel numbers, found in bits 6 to 9 of ChannelData::texflag.
enum
{
  CHANNEL_COLOR = 0,
  CHANNEL_LUMINANCE = 1,
  CHANNEL_TRANSPARENCY = 2,
  CHANNEL_REFLECTION = 3,
  CHANNEL_ENVIRONMENT = 4,
  CHANNEL_FOG = 5,
  CHANNEL_BUMP = 6,
  CHANNEL_ALPHA = 7,
  CHANNEL_SPECULARCOLOR = 8,
  CHANNEL_DIFFUSION = 9,
};

// Layout of texflag: bits 0-3 are flags, bits 4-5 pick the bump sample, bits 6-9 hold the channel.
enum
{
  TEX_TILE = 1,   // the texture repeats
  TEX_MIRROR = 2, // every second tile is mirrored
  TEX_ALPHA = 4,  // the sample asks for the shader's alpha (the alpha view), not its colour
  TEX_BUMP = 8,   // the sample is one of a bump channel's four samples
};
const LONG TEXFLAG_BUMP_DIRECTION_SHIFT = 4;
const LONG TEXFLAG_BUMP_DIRECTION_MASK = 0x30;
const LONG TEXFLAG_CHANNEL_SHIFT = 6;
const LONG TEXFLAG_CHANNEL_MASK = 0x3C0;

// The four bump samples of a bump channel: minus and plus along the first, then the second direction.
enum
{
  BUMP_SAMPLE_MINUS_U = 0,
  BUMP_SAMPLE_PLUS_U = 1,
  BUMP_SAMPLE_MINUS_V = 2,
  BUMP_SAMPLE_PLUS_V = 3,
};

inline LONG MakeTexflag(LONG channel, LONG bumpSample = 0)
{
  return (channel << TEXFLAG_CHANNEL_SHIFT) | (bumpSample << TEXFLAG_BUMP_DIRECTION_SHIFT);
}
inline LONG TexflagChannel(LONG texflag)
{
  return (texflag & TEXFLAG_CHANNEL_MASK) >> TEXFLAG_CHANNEL_SHIFT;
}
inline LONG TexflagBumpSample(LONG texflag)
{
  return (texflag & TEXFLAG_BUMP_DIRECTION_MASK) >> TEXFLAG_BUMP_DIRECTION_SHIFT;
}

struct Ray
{
  Vector p; // origin
  Vector v; // unit direction
};

// A texture placed on a render object: its frame in world space and tiling.
struct TexData
{
  Matrix m;        // texture space to world
  Matrix im;       // world to texture space
  Real lenx = 1.0; // U length of one tile
  Real leny = 1.0; // V length of one tile
  Real ox = 0.0;   // U offset
  Real oy = 0.0;   // V offset
  BaseTag* tag = nullptr;
};

// An object as the renderer sees it.
struct RayObject
{
  Matrix mg;  // global matrix
  Matrix img; // its inverse
  BaseObject* link = nullptr;
  LONG texcnt = 0;
  TexData** tex = nullptr;
};

// A light as the renderer sees it.
struct RayLight
{
  Vector color;
  Vector dir; // direction the light shines in (unit)
  Vector p;   // position (point lights)
  Bool point = FALSE;
  Bool shadow = TRUE;
  BaseObject* link = nullptr;
};

// Everything the renderer knows about one sample on a surface.
class VolumeData
{
public:
  Vector p;            // surface position, world
  Vector n;            // shading normal, unit
  Vector orign;        // geometric normal, unit
  Vector uvw;          // texture coordinates
  LONG polygon = -1;   // the polygon hit on a polygon object; -1 elsewhere
  Vector neighbour[3]; // surface positions of the neighbouring samples: next column, next row, both
  Vector bumpu;        // direction of rising u on the surface
  Vector bumpv;        // direction of rising v on the surface
  Ray* ray = nullptr;
  Real dist = 0.0; // hit distance along the ray
  TexData* tex = nullptr;
  RayObject* op = nullptr;
  Real time = 0.0; // seconds
  Vector col;      // material results
  Vector trans;
  LONG raybits = 0; // RAYBIT_* of the ray being shaded

  // The light rl sends to p: its colour (times the Lambert factor of normal when normal is not zero) and the
  // unit vector from p towards the light. With ILLUMINATE_SHADOW_ON in calcShadow a shadow ray from p (moved off
  // the surface along orign when given) is traced: opaque surfaces block the light, see-through ones pass their
  // CalcTransparency when ILLUMINATE_SHADOW_SEETHROUGH is set; volumes are not sampled on shadow rays. With
  // cosineCutoff a light behind the normal is refused. FALSE without a light or outside a render.
  Bool IlluminateSurfacePoint(const RayLight* rl, Vector* col, Vector* light_vector, const Vector& p,
                              const Vector& bumpn, const Vector& phongn, const Vector& orign, const Vector& ray_vector,
                              LONG calc_shadow, LONG raybits, Bool cosine_cutoff) const;

  LONG GetCPUNum() const { return cpuNum_; }
  LONG GetCPUCount() const { return cpuCount_; }
  LONG GetObjCount() const { return objectCount_; }
  RayObject* GetObj(LONG i) const { return i >= 0 && i < objectCount_ ? &objects_[i] : nullptr; }
  LONG GetLightCount() const { return lightCount_; }
  const RayLight* GetLight(LONG i) const { return i >= 0 && i < lightCount_ ? &lights_[i] : nullptr; }

private:
  friend struct host::VolumeDataAccess;
  void SetThread(LONG index, LONG count)
  {
    cpuNum_ = index;
    cpuCount_ = count;
  }
  void SetScene(RayObject* objects, LONG objectCount, const RayLight* lights, LONG lightCount)
  {
    objects_ = objects;
    objectCount_ = objectCount;
    lights_ = lights;
    lightCount_ = lightCount;
  }
  void SetLightTracer(host::render::LightTracer* tracer) { tracer_ = tracer; }
  // The thread, scene, lights and time of another sample's volume data.
  void ShareRender(const VolumeData& other)
  {
    SetThread(other.cpuNum_, other.cpuCount_);
    SetScene(other.objects_, other.objectCount_, other.lights_, other.lightCount_);
    tracer_ = other.tracer_;
    time = other.time;
  }

  LONG cpuNum_ = 0;
  LONG cpuCount_ = 1;
  RayObject* objects_ = nullptr;
  LONG objectCount_ = 0;
  const RayLight* lights_ = nullptr;
  LONG lightCount_ = 0;
  host::render::LightTracer* tracer_ = nullptr;
};

// One channel sample: what a shader's Output gets.
struct ChannelData
{
  Vector p;     // texture position (u, v, w)
  Vector n;     // surface normal
  Vector d;     // footprint of the sample in texture coordinates
  Real t = 0.0; // time, seconds
  LONG texflag = 0;
  VolumeData* vd = nullptr; // may be absent
  Real off = 0.0;           // blur offset
  Real scale = 0.0;         // blur scale
};
