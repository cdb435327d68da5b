// The frame loop: one render thread per CPU takes rows in turn; every pixel is computed from its own samples
// only, so the picture does not depend on which thread rendered which row.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "host_memory.h"
#include "api_basebitmap.h"
#include "api_basematerial.h"
#include "api_color.h"
#include "host_renderer.h"
#include "host_stop.h"
#include "illumination.h"
#include "raytrace.h"

namespace host
{
namespace render
{
namespace
{
const LONG kMaxSide = 16384;
const LONG kMaxSamples = 16;
const LONG kProgressIntervalMs = 100;
const Real kSpecularExponent = 24.0;
const Real kSpecularWeight = 0.35;
const Real kUvBumpScale = 0.02;                        // host-side bump of channels without their own bump support
const Vector kUvViewLight = !Vector(-1.0, -1.0, -1.2); // towards the light: upper left, in front
const Real kParallelStartMargin = 1.01; // parallel rays start this much farther back than any object reaches

Real Luminance(const Vector& c)
{
  return (c.x + c.y + c.z) / 3.0;
}

// Unit part of v orthogonal to n; zero when v has none.
Vector Tangent(const Vector& v, const Vector& n)
{
  return !(v - n * (v * n));
}

// Where the ray through a neighbouring sample meets the tangent plane of the hit; p itself when parallel.
Vector OnTangentPlane(const Ray& ray, const Vector& p, const Vector& n)
{
  Real denom = ray.v * n;
  if (std::fabs(denom) < 1e-12)
    return p;
  Real t = ((p - ray.p) * n) / denom;
  return t > 0.0 ? ray.p + ray.v * t : p;
}

// Texture-coordinate change of a surface step, through the surface derivatives (least squares).
void UvStep(const Vector& step, const Vector& dpdu, const Vector& dpdv, Real& du, Real& dv)
{
  Real a = dpdu * dpdu, b = dpdu * dpdv, c = dpdv * dpdv;
  Real det = a * c - b * b;
  if (std::fabs(det) < 1e-30)
  {
    du = dv = 0.0;
    return;
  }
  Real su = step * dpdu, sv = step * dpdv;
  du = (c * su - b * sv) / det;
  dv = (a * sv - b * su) / det;
}

struct ThreadContext
{
  VolumeData vd;
  Ray ray;
  ChannelData cd;
};

class FrameRenderer
{
public:
  FrameRenderer(const Settings& settings, const Scene& scene, Channel& channel)
    : settings_(settings), scene_(scene), channel_(channel), rays_(scene), illumination_(rays_),
      renderInfo_(channel.GetRenderInfo()), time_(settings.Time()), step_(1.0 / settings.samples)
  {
    const Camera& camera = scene.camera;
    halfWidth_ = camera.zoom > 0.0 ? 0.5 * settings.width / camera.zoom : std::tan(0.5 * camera.fov);
    // Behind the farthest reach, with room for rounding, so no surface lies at the rays' origin.
    if (camera.parallel)
      parallelStart_ = camera.mg.off - camera.mg.v3 * (kParallelStartMargin * rays_.ReachBehind(camera.mg));
    uvObject_.texcnt = 1;
    uvTexturePointer_ = &uvTexture_;
    uvObject_.tex = &uvTexturePointer_;
  }

  // How the set-up of the scene's meshes for tracing ended.
  MeshBuild MeshBuildResult() const { return rays_.MeshBuildResult(); }

  void PrepareThread(ThreadContext& ctx, LONG index, LONG count)
  {
    host::VolumeDataAccess::SetThread(ctx.vd, index, count);
    host::VolumeDataAccess::SetScene(ctx.vd, rays_.Objects(), rays_.ObjectCount(), scene_.lights.data(),
                                     (LONG)scene_.lights.size());
    if (settings_.mode == Mode::RayTraced)
      host::VolumeDataAccess::SetLightTracer(ctx.vd, &illumination_);
    ctx.vd.time = time_;
    ctx.vd.ray = &ctx.ray;
    ctx.cd.t = time_;
    ctx.cd.vd = &ctx.vd;
  }

  Vector ShadePixel(LONG x, LONG y, ThreadContext& ctx)
  {
    Vector sum;
    for (LONG sy = 0; sy < settings_.samples; ++sy)
      for (LONG sx = 0; sx < settings_.samples; ++sx)
      {
        Real px = x + (sx + 0.5) * step_, py = y + (sy + 0.5) * step_;
        sum += settings_.mode == Mode::UvPlane ? SampleUv(px, py, ctx) : SampleRay(px, py, ctx);
      }
    return sum / (Real)(settings_.samples * settings_.samples);
  }

private:
  Vector SampleUv(Real px, Real py, ThreadContext& ctx)
  {
    const Real tiles = settings_.tiles;
    Real u = tiles * px / settings_.width, v = tiles * py / settings_.height;
    Real du = tiles * step_ / settings_.width, dv = tiles * step_ / settings_.height;
    VolumeData& vd = ctx.vd;
    vd.p = Vector(u, v, 0.0);
    vd.n = vd.orign = Vector(0.0, 0.0, -1.0);
    vd.uvw = vd.p;
    vd.polygon = -1;
    vd.neighbour[0] = vd.p + Vector(du, 0.0, 0.0);
    vd.neighbour[1] = vd.p + Vector(0.0, dv, 0.0);
    vd.neighbour[2] = vd.p + Vector(du, dv, 0.0);
    vd.bumpu = Vector(1.0, 0.0, 0.0);
    vd.bumpv = Vector(0.0, 1.0, 0.0);
    ctx.ray = Ray{Vector(u, v, -1.0), Vector(0.0, 0.0, 1.0)};
    vd.dist = 1.0;
    vd.tex = &uvTexture_;
    vd.op = &uvObject_;
    FillChannel(ctx, vd.uvw, Vector(du, dv, 0.0));
    if (settings_.view == View::Color)
      return channel_.Sample(&ctx.cd);
    if (settings_.view == View::Alpha)
      return Alpha(ctx, channel_, renderInfo_);
    return Light(scene_.bumpColor, BumpedNormal(ctx, channel_, renderInfo_), ctx.ray.v, &kUvViewLight, nullptr,
                 nullptr);
  }

  // The camera ray through see-through surfaces: each layer adds its colour times what the layers before it let
  // through, and every segment inside a volume adds the volume's light and passes its transparency.
  Vector SampleRay(Real px, Real py, ThreadContext& ctx)
  {
    Ray ray = CameraRay(px, py);
    const bool alphaView = settings_.view == View::Alpha;
    Vector color, through(1.0);
    for (LONG layer = 0; layer < kMaxSeeThrough; ++layer)
    {
      SurfaceHit hit;
      bool found = rays_.Intersect(ray, kFarDistance, hit);
      if (!alphaView)
        AddVolumes(ray, found ? hit.dist : kFarDistance, ctx, color, through);
      if (!found)
        return alphaView ? color : color + (through ^ scene_.background);
      const RenderTexture& shading = rays_.ShadingRenderTexture(hit.object);
      if (!shading.material)
        return color + (through ^ ShadeSurface(ray, hit, px, py, ctx));
      Vector trans;
      Vector surface = MaterialSurface(ray, hit, shading, ctx, trans);
      // The alpha view shows how much of the pixel the see-through layers cover.
      color += through ^ (alphaView ? Vector(1.0) - trans : surface);
      through = through ^ trans;
      if (!(through.x > 0.0) && !(through.y > 0.0) && !(through.z > 0.0))
        return color;
      ray.p = rays_.PastSurface(hit);
    }
    return color;
  }

  // One volume call per volume that holds the segment from the ray's origin to end.
  void AddVolumes(const Ray& ray, Real end, ThreadContext& ctx, Vector& color, Vector& through)
  {
    for (LONG object : rays_.Volumes())
    {
      if (!rays_.Contains(object, ray.p))
        continue;
      VolumeData& vd = ctx.vd;
      ctx.ray = ray;
      vd.p = ray.p;
      vd.polygon = -1;
      vd.dist = end;
      vd.op = rays_.Object(object);
      vd.tex = rays_.ShadingTexture(object);
      vd.raybits = 0;
      vd.col = Vector();
      vd.trans = Vector(1.0);
      rays_.ShadingRenderTexture(object).material->CalcVolumetric(&vd);
      color += through ^ vd.col;
      through = through ^ vd.trans;
    }
  }

  // A plug-in material's surface: its colour, and what it lets through when it is see-through.
  Vector MaterialSurface(const Ray& ray, const SurfaceHit& hit, const RenderTexture& shading, ThreadContext& ctx,
                         Vector& trans)
  {
    VolumeData& vd = ctx.vd;
    ctx.ray = ray;
    vd.p = hit.p;
    vd.n = hit.phong;
    vd.orign = hit.n;
    vd.uvw = hit.uvw;
    vd.polygon = hit.polygon;
    vd.dist = hit.dist;
    vd.op = rays_.Object(hit.object);
    vd.tex = rays_.ShadingTexture(hit.object);
    vd.raybits = 0;
    vd.col = Vector();
    vd.trans = Vector();
    shading.material->CalcSurface(&vd);
    trans = (shading.volumeInfo & VOLUMEINFO_TRANSPARENCY) ? vd.trans : Vector();
    return vd.col;
  }

  // A surface shaded by its channel: the sampled colour lit by the lights, or the bump view.
  Vector ShadeSurface(const Ray& ray, const SurfaceHit& hit, Real px, Real py, ThreadContext& ctx)
  {
    ctx.ray = ray;
    VolumeData& vd = ctx.vd;
    vd.p = hit.p;
    vd.n = hit.phong;
    vd.orign = hit.n;
    vd.polygon = hit.polygon;
    vd.dist = hit.dist;
    vd.tex = rays_.ShadingTexture(hit.object);
    vd.op = rays_.Object(hit.object);
    vd.raybits = 0;
    const RenderTexture& shading = rays_.ShadingRenderTexture(hit.object);
    Channel& channel = shading.channel ? *shading.channel : channel_;
    const LONG renderInfo = shading.channel ? shading.renderInfo : renderInfo_;
    Vector position = Project(hit, shading.scene, *vd.tex, vd.uvw, vd.bumpu, vd.bumpv);
    const Real offsets[3][2] = {{step_, 0.0}, {0.0, step_}, {step_, step_}};
    for (int i = 0; i < 3; ++i)
      vd.neighbour[i] = OnTangentPlane(CameraRay(px + offsets[i][0], py + offsets[i][1]), hit.p, hit.n);
    Real du[2], dv[2];
    for (int i = 0; i < 2; ++i)
      UvStep(vd.neighbour[i] - hit.p, vd.bumpu, vd.bumpv, du[i], dv[i]);
    FillChannel(
      ctx, position,
      Vector(std::fmax(std::fabs(du[0]), std::fabs(du[1])), std::fmax(std::fabs(dv[0]), std::fabs(dv[1])), 0.0));
    if (settings_.view == View::Color)
      return Light(channel.Sample(&ctx.cd), hit.phong, ctx.ray.v, nullptr, &hit, &vd);
    if (settings_.view == View::Alpha)
      return Alpha(ctx, channel, renderInfo);
    return Light(scene_.bumpColor, BumpedNormal(ctx, channel, renderInfo), ctx.ray.v, nullptr, &hit, &vd);
  }

  // The texture coordinates of the hit by the texture's projection (vd.uvw) and, after the texture's offsets and
  // lengths, the channel's texture position (returned), with the surface's change per unit of it.
  static Vector Project(const SurfaceHit& hit, const SceneTexture* texture, const TexData& tex, Vector& uvw,
                        Vector& dpdu, Vector& dpdv)
  {
    LONG projection = texture ? texture->projection : TEXTURETAG_PROJECTION_UVW;
    if (projection == TEXTURETAG_PROJECTION_SPHERICAL)
    {
      Vector dqdu, dqdv;
      SphericalUv(tex.im * hit.p, uvw, dqdu, dqdv);
      dpdu = dqdu ^ tex.m;
      dpdv = dqdv ^ tex.m;
    }
    else if (projection == TEXTURETAG_PROJECTION_FLAT)
    {
      Vector q = tex.im * hit.p;
      uvw = Vector(0.5 * (q.x + 1.0), 0.5 * (1.0 - q.y), 0.0);
      dpdu = tex.m.v1 * 2.0;
      dpdv = tex.m.v2 * -2.0;
    }
    else
    {
      uvw = hit.uvw;
      dpdu = hit.dpdu;
      dpdv = hit.dpdv;
    }
    if (!texture)
      return uvw;
    dpdu = dpdu * tex.lenx;
    dpdv = dpdv * tex.leny;
    return Vector((uvw.x - tex.ox) / tex.lenx, (uvw.y - tex.oy) / tex.leny, uvw.z);
  }

  void FillChannel(ThreadContext& ctx, const Vector& position, const Vector& footprint)
  {
    ctx.cd.p = position;
    ctx.cd.n = ctx.vd.n;
    ctx.cd.d = footprint;
    ctx.cd.texflag = MakeTexflag(CHANNEL_COLOR);
    ctx.cd.off = 0.0;
    ctx.cd.scale = 0.0;
  }

  Ray CameraRay(Real px, Real py) const
  {
    const Matrix& cam = scene_.camera.mg;
    Real x = (px / settings_.width - 0.5) * 2.0 * halfWidth_;
    Real y = (0.5 - py / settings_.height) * 2.0 * halfWidth_ * settings_.height / settings_.width;
    if (scene_.camera.parallel)
      return Ray{parallelStart_ + cam.v1 * x + cam.v2 * y, cam.v3};
    return Ray{cam.off, !(cam.v3 + cam.v1 * x + cam.v2 * y)};
  }

  // The channel's alpha as grey, unlit: asked with TEX_ALPHA of shaders that support it, opaque for others.
  static Vector Alpha(ThreadContext& ctx, Channel& channel, LONG renderInfo)
  {
    if (!(renderInfo & SHADERINFO_ALPHA_SUPPORT))
      return Vector(1.0);
    ctx.cd.texflag |= TEX_ALPHA;
    Vector a = channel.Sample(&ctx.cd);
    ctx.cd.texflag &= ~TEX_ALPHA;
    return Vector(ClampValue(Luminance(a), 0.0, 1.0));
  }

  // Heights of the four bump samples give the slope along the two surface directions.
  Vector BumpedNormal(ThreadContext& ctx, Channel& channel, LONG renderInfo)
  {
    VolumeData& vd = ctx.vd;
    Vector n = vd.n;
    Vector tu = Tangent(vd.bumpu, n), tv = Tangent(vd.bumpv, n);
    Real h[4];
    if (renderInfo & SHADERINFO_BUMP_SUPPORT)
    {
      for (LONG k = 0; k < 4; ++k)
      {
        ctx.cd.texflag = MakeTexflag(CHANNEL_BUMP, k) | TEX_BUMP;
        h[k] = Luminance(channel.Sample(&ctx.cd));
      }
    }
    else
      HostBumpSamples(ctx, channel, h);
    ctx.cd.texflag = MakeTexflag(CHANNEL_COLOR);
    Real gu = h[BUMP_SAMPLE_PLUS_U] - h[BUMP_SAMPLE_MINUS_U];
    Real gv = h[BUMP_SAMPLE_PLUS_V] - h[BUMP_SAMPLE_MINUS_V];
    Vector bumped = !(n - (tu * gu + tv * gv) * settings_.bumpHeight);
    return bumped * n > 0.0 ? bumped : n;
  }

  // For a channel without bump support the host moves the sample by one footprint itself.
  void HostBumpSamples(ThreadContext& ctx, Channel& channel, Real h[4])
  {
    VolumeData& vd = ctx.vd;
    const Vector p = vd.p, uvw = ctx.cd.p, d = ctx.cd.d;
    const Vector worldStep[2] = {!vd.bumpu * Len(vd.neighbour[0] - p), !vd.bumpv * Len(vd.neighbour[1] - p)};
    const Vector uvStep[2] = {Vector(d.x, 0.0, 0.0), Vector(0.0, d.y, 0.0)};
    for (LONG k = 0; k < 4; ++k)
    {
      Real sign = (k & 1) ? 1.0 : -1.0;
      vd.p = p + worldStep[k / 2] * sign;
      ctx.cd.p = uvw + uvStep[k / 2] * sign;
      Real span = 2.0 * (k < 2 ? d.x : d.y);
      h[k] = Luminance(channel.Sample(&ctx.cd)) * (span > 0.0 ? kUvBumpScale / span : 0.0);
    }
    vd.p = p;
    ctx.cd.p = uvw;
  }

  // Ambient plus Lambert and a highlight from each light; the hit, when given, casts shadow rays, through
  // see-through surfaces.
  Vector Light(const Vector& albedo, const Vector& n, const Vector& view, const Vector* fixedLight,
               const SurfaceHit* hit, const VolumeData* vd)
  {
    Vector diffuse = scene_.ambient, specular;
    auto addLight = [&](const Vector& toLight, const Vector& color) {
      Real lambert = n * toLight;
      if (lambert <= 0.0)
        return;
      diffuse += color * lambert;
      if (settings_.view == View::Bump)
      {
        Vector reflected = toLight - n * (2.0 * lambert);
        Real s = reflected * view;
        if (s > 0.0)
          specular += color * (kSpecularWeight * std::pow(s, kSpecularExponent));
      }
    };
    if (fixedLight)
      addLight(*fixedLight, Vector(0.85));
    else
      for (const RayLight& l : scene_.lights)
      {
        Vector color, toLight;
        LONG shadow = hit ? ILLUMINATE_SHADOW_ON | ILLUMINATE_SHADOW_SEETHROUGH : 0;
        if (vd &&
            illumination_.IlluminateHit(*vd, &l, &color, &toLight, hit ? hit->p : vd->p, hit ? hit->shadowFrom : vd->p,
                                        Vector(), hit ? hit->n : Vector(), shadow, 0, FALSE))
          addLight(toLight, color);
      }
    return (albedo ^ diffuse) + specular;
  }

  const Settings& settings_;
  const Scene& scene_;
  Channel& channel_;
  RayScene rays_;
  SceneIllumination illumination_;
  const LONG renderInfo_;
  const Real time_;
  const Real step_;
  Real halfWidth_ = 0.0; // half the picture's width: at distance 1 in perspective, in units when parallel
  Vector parallelStart_; // where parallel rays through the picture's centre start
  TexData uvTexture_;
  TexData* uvTexturePointer_ = nullptr;
  RayObject uvObject_;
};
} // namespace

Matrix LookAt(const Vector& eye, const Vector& target)
{
  Vector forward = !(target - eye);
  Vector right = !(Vector(0.0, 1.0, 0.0) % forward);
  if (Len(right) == 0.0)
    right = Vector(1.0, 0.0, 0.0);
  Vector up = forward % right;
  return Matrix(eye, right, up, forward);
}

Scene DefaultScene()
{
  Scene scene;
  scene.camera.mg = LookAt(Vector(0.0, 150.0, -420.0), Vector(0.0, -20.0, 40.0));
  scene.camera.fov = 0.85;
  Sphere sphere;
  sphere.radius = 100.0;
  sphere.mg = Matrix(Vector(), Vector(0.0, 0.0, -1.0), Vector(0.0, 1.0, 0.0), Vector(1.0, 0.0, 0.0));
  scene.spheres.push_back(sphere);
  Plane ground;
  ground.mg.off = Vector(0.0, -100.0, 0.0);
  ground.width = ground.height = 1200.0;
  scene.planes.push_back(ground);
  RayLight key;
  key.dir = !Vector(0.6, -1.0, 0.8);
  key.color = Vector(0.9);
  scene.lights.push_back(key);
  return scene;
}

namespace
{
// A stopped render writes no picture, so its frame is let go rather than cleared: clearing the rows not rendered
// would touch every page of a big frame on one thread, seconds after the stop.
void ReleaseFrame(Frame& frame)
{
  FramePixels().swap(frame.pixels);
  frame.width = frame.height = 0;
}
} // namespace

namespace
{
// Up to count threads running work(index); fewer when the system cannot start more (its thread or address-space
// limits), none when it cannot start one.
std::vector<std::thread> StartThreads(LONG count, const std::function<void(LONG)>& work)
{
  std::vector<std::thread> threads;
  try
  {
    threads.reserve((size_t)count);
    for (LONG i = 0; i < count; ++i)
      threads.emplace_back(work, i);
  }
  catch (const std::system_error&)
  {
  }
  catch (const std::bad_alloc&)
  {
  }
  return threads;
}
} // namespace

LONG ThreadCount(const Settings& settings)
{
  if (settings.threads > 0)
    return settings.threads;
  unsigned cpus = std::thread::hardware_concurrency();
  return cpus > 0 ? (LONG)cpus : 1;
}

Bool Render(const Settings& settings, const Scene& scene, Channel& channel, Frame& frame, const Progress& progress)
{
  return RenderPrepared(settings, scene, channel, frame, progress, Prepare()) == INITRENDERRESULT_OK;
}

LONG RenderPrepared(const Settings& settings, const Scene& scene, Channel& channel, Frame& frame,
                    const Progress& progress, const Prepare& prepare)
{
  if (settings.width <= 0 || settings.height <= 0 || settings.width > kMaxSide || settings.height > kMaxSide ||
      settings.samples < 1 || settings.samples > kMaxSamples || settings.tiles < 1)
    return INITRENDERRESULT_UNKNOWNERROR;
  FrameRenderer renderer(settings, scene, channel);
  switch (renderer.MeshBuildResult())
  {
    case MeshBuild::Built: break;
    case MeshBuild::Stopped: return INITRENDERRESULT_USERBREAK;
    case MeshBuild::OutOfMemory: host::memory::NoteRefusedAllocation(); return kMeshBuildOutOfMemory;
    case MeshBuild::OutOfReach: return kMeshBuildOutOfReach;
    case MeshBuild::Failed: return INITRENDERRESULT_OUTOFMEMORY;
  }
  const LONG threadCount = std::min(ThreadCount(settings), settings.height);
  if (prepare)
  {
    ThreadContext setup;
    renderer.PrepareThread(setup, 0, threadCount);
    LONG result = prepare(&setup.vd);
    if (result != INITRENDERRESULT_OK)
      return result;
  }
  frame.width = settings.width;
  frame.height = settings.height;
  try
  {
    // Sized without values: every row is written by the thread that renders it.
    frame.pixels.clear();
    frame.pixels.resize((size_t)settings.width * settings.height);
  }
  catch (const std::bad_alloc&)
  {
    host::memory::NoteRefusedAllocation();
    frame.width = frame.height = 0;
    return INITRENDERRESULT_OUTOFMEMORY;
  }

  // Workers only count finished rows; the calling thread looks at the count now and then for the progress
  // and is woken once, when the last worker ends, so it never takes a CPU from the workers row by row.
  std::atomic<LONG> nextRow(0), doneRows(0), runningThreads(threadCount);
  std::mutex mutex;
  std::condition_variable finished;
  auto work = [&](LONG index) {
    ThreadContext ctx;
    renderer.PrepareThread(ctx, index, threadCount);
    // A stop request is answered between pixels, however long a row takes; the caller learns it from the result.
    auto renderRow = [&](LONG y) {
      Vector* row = &frame.pixels[(size_t)y * settings.width];
      for (LONG x = 0; x < settings.width; ++x)
      {
        if (host::StopRequested())
          return false;
        row[x] = renderer.ShadePixel(x, y, ctx);
      }
      return true;
    };
    for (LONG y = nextRow++; y < settings.height && renderRow(y); y = nextRow++)
      ++doneRows;
    if (--runningThreads == 0)
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished.notify_one();
    }
  };
  std::vector<std::thread> threads = StartThreads(threadCount, work);
  const LONG started = (LONG)threads.size();
  // Threads that could not start never end: the rows go to those that did, or to this thread when none did.
  if (started == 0)
  {
    runningThreads = 1;
    work(0);
  }
  else
    runningThreads -= threadCount - started;
  LONG reported = -1;
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (runningThreads > 0)
    {
      finished.wait_for(lock, std::chrono::milliseconds(kProgressIntervalMs));
      LONG done = doneRows;
      if (progress && done != reported && done < settings.height)
      {
        reported = done;
        lock.unlock();
        progress(reported, settings.height);
        lock.lock();
      }
    }
  }
  for (std::thread& t : threads)
    t.join();
  if (doneRows < settings.height)
  {
    ReleaseFrame(frame);
    return INITRENDERRESULT_USERBREAK;
  }
  if (progress)
    progress(settings.height, settings.height);
  return INITRENDERRESULT_OK;
}

Bool FrameToBitmap(const Frame& frame, const Settings& settings, BaseBitmap* bitmap)
{
  if (!bitmap || bitmap->Init(frame.width, frame.height, 24) != IMAGERESULT_OK)
    return FALSE;
  auto toByte = [](Real c) -> LONG {
    if (!(c > 0.0)) // NaN reads as black
      return 0;
    return c >= 1.0 ? 255 : (LONG)(c * 255.0 + 0.5);
  };
  for (LONG y = 0; y < frame.height; ++y)
    for (LONG x = 0; x < frame.width; ++x)
    {
      Vector c = frame.At(x, y);
      if (settings.linearWorkflow)
        c = TransformColor(c, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB);
      bitmap->SetPixel(x, y, toByte(c.x), toByte(c.y), toByte(c.z));
    }
  return TRUE;
}
} // namespace render
} // namespace host
