// The host's renderer: samples one shader channel over a UV plane or a small ray-traced scene, on one
// thread per CPU, into a float frame; each pixel depends only on its own samples, so the picture is the same
// whatever the thread count.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api_baseobject.h"
#include "api_renderdata.h"

class BaseBitmap;
class BaseShader;
class BaseDocument;
class BaseMaterial;
class BaseVideoPost;
struct InitRenderStruct;

namespace host
{
namespace render
{
// What a render gives its volume data so that materials can ask for the light at a point.
class LightTracer
{
public:
  virtual ~LightTracer() {}
  virtual Bool Illuminate(const VolumeData& vd, const RayLight* rl, Vector* col, Vector* lightVector, const Vector& p,
                          const Vector& normal, const Vector& orign, LONG calcShadow, LONG raybits,
                          Bool cosineCutoff) = 0;
};
} // namespace render

// What the renderer gives a sample's volume data: its thread, the scene and lights, the light tracer.
struct VolumeDataAccess
{
  static void SetThread(VolumeData& vd, LONG index, LONG count) { vd.SetThread(index, count); }
  static void SetScene(VolumeData& vd, RayObject* objects, LONG objectCount, const RayLight* lights, LONG lightCount)
  {
    vd.SetScene(objects, objectCount, lights, lightCount);
  }
  static void SetLightTracer(VolumeData& vd, render::LightTracer* tracer) { vd.SetLightTracer(tracer); }
  // The thread, scene, lights and time of another sample's volume data.
  static void ShareRender(VolumeData& vd, const VolumeData& other) { vd.ShareRender(other); }
};

namespace render
{

enum class Mode
{
  UvPlane,   // pixel (x, y) samples texture position ((x + 0.5) / width, (y + 0.5) / height, 0) * tiles
  RayTraced, // camera rays against the scene's spheres, planes and polygon meshes
};

enum class View
{
  Color, // the channel's colour, lit in the ray-traced mode
  Bump,  // a grey surface whose normal the channel bumps
  Alpha, // the channel's alpha (samples with TEX_ALPHA) as unlit grey; white for channels without alpha
};

struct Settings
{
  LONG width = 256;
  LONG height = 256;
  Mode mode = Mode::UvPlane;
  View view = View::Color;
  Real frame = 0.0;
  Real fps = 30.0;
  LONG threads = 0;      // 0: one per CPU
  LONG samples = 1;      // samples per pixel along each axis
  LONG tiles = 1;        // UV-plane mode: texture units across the picture
  Real bumpHeight = 4.0; // strength of the bump view
  Bool linearWorkflow = FALSE;
  LONG colorProfile = 0; // DOCUMENT_COLORPROFILE_*

  Real Time() const { return fps > 0.0 ? frame / fps : 0.0; }
};

// What the renderer samples: a shader channel. Sample runs on many threads at once.
class Channel
{
public:
  virtual ~Channel() {}
  virtual LONG GetRenderInfo() = 0;
  virtual Vector Sample(ChannelData* cd) = 0;
  // A plug-in material that shades the surface itself (its Calc operations) in place of the sampled colour.
  virtual BaseMaterial* PluginMaterial() { return nullptr; }
};

// A material put on an object by a texture tag: the channel the renderer samples and how the texture lies.
struct SceneTexture
{
  BaseTag* tag = nullptr;
  Channel* channel = nullptr; // null: the render's own channel
  LONG projection = 2;        // TEXTURETAG_PROJECTION_*
  Vector size = Vector(1.0);  // scale of the object's axes that gives the texture frame
  Real offsetX = 0.0;
  Real offsetY = 0.0;
  Real lengthX = 1.0;
  Real lengthY = 1.0;
};

// A sphere of the given radius in its own space, placed by mg (any invertible matrix: scaled, sheared or mirrored
// it is an ellipsoid); mg's unit axes orient its texture. Without textures it is shaded by the render's channel in a
// texture frame of the unit sphere. A sphere whose shading material is volumetric holds a volume: every ray segment
// inside it gets the material's volume calculation.
struct Sphere
{
  Matrix mg;
  Real radius = 100.0;
  BaseObject* link = nullptr;
  std::vector<SceneTexture> textures; // in tag order; the last one shades the surface
};

// A rectangle of width (local X) by height (local Z) in its own space, normal along the local Y axis, placed by mg
// (any invertible matrix); without textures its texture frame spans -1..1 across it.
struct Plane
{
  Matrix mg;
  Real width = 1000.0;
  Real height = 1000.0;
  BaseObject* link = nullptr;
  std::vector<SceneTexture> textures;
};

// A polygon mesh in its own space: points, polygons (triangles repeat their third corner; quads are traced as the
// two triangles that stay inside them, a b c and a c d unless that split leaves a concave quad) and, four per
// polygon for corners a to d, the shading normals (unit; empty for flat shading) and the texture coordinates (empty
// without a UVW tag: then every corner has 0).
struct MeshShape
{
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  std::vector<Vector> normals;
  std::vector<Vector> uvw;
};

// A mesh shape placed in the scene (any affine matrix). Several placements share one shape (instances). Without
// textures it is shaded by the render's channel in its own space.
struct Mesh
{
  LONG shape = 0; // index into Scene::shapes
  Matrix mg;
  BaseObject* link = nullptr;
  std::vector<SceneTexture> textures;
};

// Looks along its Z axis with Y up (mg's axes of unit length). Perspective rays leave mg's position; parallel rays
// run along Z from the plane through it, or from behind every object that reaches behind that plane, as a
// parallel view shows those too.
struct Camera
{
  Matrix mg;
  Real fov = 0.8;        // the horizontal field of view in radians, unless zoom is above 0
  Real zoom = 0.0;       // above 0: pixels per unit (parallel) or per unit at distance 1 (perspective)
  bool parallel = false; // without a zoom, the field of view's width at distance 1 spans the picture
};

struct Scene
{
  Camera camera;
  std::vector<Sphere> spheres;
  std::vector<Plane> planes;
  std::vector<MeshShape> shapes;
  std::vector<Mesh> meshes;
  std::vector<RayLight> lights; // surfaces are lit by each, with shadow rays through see-through surfaces
  Vector ambient = Vector(0.15);
  Vector background = Vector(0.05, 0.05, 0.08);
  Vector bumpColor = Vector(0.75); // surface colour of the bump view
};

// A camera matrix at eye looking at target, Y up.
Matrix LookAt(const Vector& eye, const Vector& target);
// A sphere standing on a plane, seen from above the front, lit from the upper left. The sphere's texture seam
// (u = 0) faces the camera, so seams show.
Scene DefaultScene();

// std::allocator whose elements made without a value are left as the memory holds them: a frame's pixels are
// first written by the render threads, each on its own rows, so no single thread touches the whole fresh frame
// (page by page) before they start.
template <class T>
struct UnsetElementAllocator : std::allocator<T>
{
  template <class U>
  struct rebind
  {
    typedef UnsetElementAllocator<U> other;
  };
  UnsetElementAllocator() = default;
  template <class U>
  UnsetElementAllocator(const UnsetElementAllocator<U>&) noexcept
  {
  }
  template <class U>
  void construct(U*) noexcept
  {
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args)
  {
    ::new ((void*)p) U(std::forward<Args>(args)...);
  }
};

typedef std::vector<Vector, UnsetElementAllocator<Vector>> FramePixels;

// Linear float picture, top row first.
struct Frame
{
  LONG width = 0;
  LONG height = 0;
  FramePixels pixels;
  const Vector& At(LONG x, LONG y) const { return pixels[(size_t)y * width + x]; }
};

// Called from the rendering call's thread with rows done and rows in all.
typedef std::function<void(LONG done, LONG total)> Progress;

// Called once the scene is set up and before the first sample, with volume data that describe the render (its
// objects with their textures, its lights, the render thread count); a result other than 0 stops the render.
typedef std::function<LONG(VolumeData* vd)> Prepare;

// Number of render threads a setting asks for: 0 means one per CPU.
LONG ThreadCount(const Settings& settings);

// Renders the channel; FALSE for a bad size or sample count.
Bool Render(const Settings& settings, const Scene& scene, Channel& channel, Frame& frame,
            const Progress& progress = Progress());
// RenderPrepared's result when memory ran out while the scene's meshes were built for tracing.
const LONG kMeshBuildOutOfMemory = -110;
// A render's result when a mesh lies too far from the camera for the ray tracer's single precision (more than 1e17
// times the smallest mesh's size), or the meshes' sizes lie more than 2^40 apart.
const LONG kMeshBuildOutOfReach = -111;

// Render with a preparation step: INITRENDERRESULT_UNKNOWNERROR for bad settings, INITRENDERRESULT_USERBREAK when
// a stop request ended the meshes' build or the frame (a stopped frame is left empty: size 0, no pixels),
// kMeshBuildOutOfMemory when memory ran out in it (counted as a refused allocation), kMeshBuildOutOfReach when a
// mesh lies beyond the tracer's reach, else prepare's result when it is not 0 (nothing is rendered then), else 0 once
// the frame is rendered.
LONG RenderPrepared(const Settings& settings, const Scene& scene, Channel& channel, Frame& frame,
                    const Progress& progress, const Prepare& prepare);

// The render's set-up data for shaders: time, resolution and colour settings of the render settings.
InitRenderStruct MakeInitRenderStruct(const Settings& settings, BaseDocument* doc);

// Initialises the shader, renders it as the channel, frees it. Returns the shader's InitRender result; on a
// failure nothing is rendered. FALSE-like -102 (INITRENDERRESULT_UNKNOWNERROR) for bad settings or no shader.
LONG RenderShader(const Settings& settings, const Scene& scene, BaseShader* shader, BaseDocument* doc, Frame& frame,
                  const Progress& progress = Progress());

// What a render of a document shows.
struct DocumentView
{
  std::string material;                // UV-plane mode: the material whose colour channel fills the plane
  std::string camera;                  // ray-traced mode: the camera object's name; empty: the first camera object
  Vector ambient = Vector(0.15);       // ray-traced mode: light that reaches every surface
  std::vector<BaseVideoPost*> effects; // post effects run on the finished linear frame, in this order
};

// Renders a document. Ray traced: what its views show, with the materials of their texture tags (the last tag
// shades; an object without one wears its nearest ancestor's, else is grey), seen through the camera object (the
// default view when the document has none), lit by the light objects it shows (the default light when it shows
// none) and the ambient term. The post effects
// of the view then run over the frame. UV plane: the named material. The materials shown are
// initialised in the document's order before the first sample (with volume data of the render) and freed after
// the last, in reverse order. Returns 0, or the code of the first failing InitRender (-102 for bad settings or an
// unknown name), with the reason in error.
LONG RenderDocument(const Settings& settings, const DocumentView& view, BaseDocument* doc, Frame& frame,
                    const Progress& progress, std::string* error);

// Runs the post effects over a finished frame: AllocateBuffers, the frame sequence opened in list order, every
// pixel through the per-pixel effects in list order, the sequence closed in reverse order (also for the one whose
// opening failed). The pixels run in bands of rows on up to threads of the host's workers (ExecutePixel runs for
// several pixels at once). Returns 0, or the first failing Execute's code (no pixel is changed then).
LONG RunPostEffects(const std::vector<BaseVideoPost*>& effects, BaseDocument* doc, Frame& frame, LONG threads = 1);

// 8-bit picture of the frame (clamped, rounded); converted to sRGB when the render ran in linear workflow.
Bool FrameToBitmap(const Frame& frame, const Settings& settings, BaseBitmap* bitmap);
} // namespace render
} // namespace host
