// Rendering a document: the spheres, planes and polygon objects the views show, with the materials of their texture tags, its camera, and the
// materials' render set-up around the frame.
#include <cmath>
#include <map>
#include <memory>

#include "api_basedocument.h"
#include "api_basematerial.h"
#include "api_evaluation.h"
#include "api_primitives.h"
#include "api_videopost.h"
#include "host_draw.h"
#include "host_renderer.h"
#include "phong_normals.h"
#include "raytrace.h"
#include "host_evaluation.h"

namespace host
{
namespace render
{
namespace
{
const Vector kDefaultSurface(0.8); // objects without a material

class MaterialChannel : public Channel
{
public:
  explicit MaterialChannel(BaseMaterial* material) : material_(material) {}
  // A plug-in material's info bits are its volume's, not a shader's.
  LONG GetRenderInfo() override { return material_->IsPluginMaterial() ? 0 : material_->GetRenderInfo(); }
  Vector Sample(ChannelData* cd) override { return material_->SampleChannel(CHANNEL_COLOR, cd); }
  BaseMaterial* PluginMaterial() override { return material_->IsPluginMaterial() ? material_ : nullptr; }
  BaseMaterial* Material() const { return material_; }

private:
  BaseMaterial* material_;
};

class ConstantChannel : public Channel
{
public:
  explicit ConstantChannel(const Vector& color) : color_(color) {}
  LONG GetRenderInfo() override { return 0; }
  Vector Sample(ChannelData*) override { return color_; }

private:
  Vector color_;
};

// The matrix with unit axes and the lengths of its axes.
Matrix Normalised(const Matrix& m, Vector& scale)
{
  scale = Vector(Len(m.v1), Len(m.v2), Len(m.v3));
  return Matrix(m.off, !m.v1, !m.v2, !m.v3);
}

// A usable tile length: zero or not finite reads as 1.
Real TileLength(Real length)
{
  return std::isfinite(length) && length != 0.0 ? length : 1.0;
}

class SceneBuilder
{
public:
  SceneBuilder(BaseDocument* doc) : doc_(doc) {}

  // The channel of a material, made once; the materials in the order of first use.
  Channel* ChannelOf(BaseMaterial* mat)
  {
    for (const auto& c : channels_)
      if (c->Material() == mat)
        return c.get();
    channels_.emplace_back(new MaterialChannel(mat));
    return channels_.back().get();
  }

  // The lights the scene shows, each where it stands: copies made by generators and instances' references too.
  void AddLights(BaseDocument* doc)
  {
    host::VisitLights(doc->GetFirstObject(), Matrix(),
                      [&](const host::Result& r) { lights_.push_back(MakeLight(r.object, r.mg)); });
  }

  // What the views show (caches, deform caches, instances, enabled state): a sphere or plane primitive whose own
  // mesh is shown untouched is traced by its exact form, every other polygon object as a mesh.
  void AddResults(BaseDocument* doc, Scene& scene)
  {
    host::VisitResults(doc->GetFirstObject(), Matrix(), [&](const host::Result& r) {
      BaseObject* primitive = AnalyticPrimitive(r);
      const Matrix global = primitive ? r.mg * !r.shown->GetMl() : Matrix();
      // The exact form is traced in its own space; a flattened one is left to its mesh.
      if (primitive && HasInverse(global))
        AddSurface(primitive, global, TexturedObject(r), scene);
      else if (r.object->IsInstanceOf(Opolygon))
        AddMesh(r, scene);
    });
  }

  // The sphere or plane primitive whose own mesh the result is, untouched by deformers; else null.
  static BaseObject* AnalyticPrimitive(const host::Result& r)
  {
    BaseObject* primitive = r.generator;
    if (!primitive || r.object != r.shown || primitive->GetCache() != r.shown)
      return nullptr;
    return primitive->GetType() == Osphere || primitive->GetType() == Oplane ? primitive : nullptr;
  }

  // A polygon object; every showing of one object (instances) places the same shape.
  void AddMesh(const host::Result& r, Scene& scene)
  {
    PolygonObject* poly = static_cast<PolygonObject*>(r.object);
    Mesh mesh;
    auto found = shapes_.find(poly);
    if (found == shapes_.end())
    {
      mesh.shape = (LONG)scene.shapes.size();
      scene.shapes.push_back(MakeShape(poly, r.shown));
      shapes_[poly] = mesh.shape;
    }
    else
      mesh.shape = found->second;
    mesh.mg = r.mg;
    mesh.link = r.shown;
    mesh.textures = Textures(TexturedObject(r));
    scene.meshes.push_back(mesh);
  }

  // Points, polygons, the UVW tag's coordinates and the Phong tag's normals of the shown polygon object (the tags
  // of the object it stands for when a deform copy carries none).
  static MeshShape MakeShape(PolygonObject* poly, BaseObject* shown)
  {
    MeshShape shape;
    const Vector* points = poly->GetPointR();
    const CPolygon* polygons = poly->GetPolygonR();
    const LONG count = poly->GetPolygonCount();
    if (points)
      shape.points.assign(points, points + poly->GetPointCount());
    if (polygons)
      shape.polygons.assign(polygons, polygons + count);
    if (UVWTag* uvw = static_cast<UVWTag*>(TagOf(poly, shown, Tuvw)))
      for (LONG i = 0; i < count; ++i)
      {
        UVWStruct corners = uvw->GetSlow(i);
        shape.uvw.insert(shape.uvw.end(), {corners.a, corners.b, corners.c, corners.d});
      }
    if (BaseTag* phong = TagOf(poly, shown, Tphong))
    {
      const BaseContainer* bc = phong->GetDataInstance();
      PhongSettings settings;
      settings.limitAngle = bc->GetBool(PHONGTAG_PHONG_ANGLELIMIT) != FALSE;
      settings.angle = bc->GetReal(PHONGTAG_PHONG_ANGLE);
      settings.breaks = bc->GetBool(PHONGTAG_PHONG_USEEDGES) ? poly->GetPhongBreak() : nullptr;
      shape.normals = PhongNormals(shape.points, shape.polygons, settings);
    }
    return shape;
  }

  static BaseTag* TagOf(BaseObject* op, BaseObject* shown, LONG type)
  {
    BaseTag* tag = op->GetTag(type);
    return tag || !shown ? tag : shown->GetTag(type);
  }

  // The object whose texture tags dress a result: the shown polygon object, else the nearest on its way out with a
  // texture tag (the object it stands for, its parents, the generator or instance showing it, theirs), so a tag on
  // a group reaches its children as a generator's reaches its copies; null when none has one.
  static BaseObject* TexturedObject(const host::Result& r)
  {
    if (HasTexture(r.object))
      return r.object;
    for (const host::ShownPath* at = r.path; at; at = at->up)
      if (HasTexture(at->object))
        return at->object;
    return nullptr;
  }

  static bool HasTexture(BaseObject* op)
  {
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
      if (tag->IsInstanceOf(Ttexture))
        return true;
    return false;
  }

  std::vector<SceneTexture> Textures(BaseObject* op)
  {
    std::vector<SceneTexture> textures;
    for (BaseTag* tag = op ? op->GetFirstTag() : nullptr; tag; tag = tag->GetNext())
    {
      if (!tag->IsInstanceOf(Ttexture))
        continue;
      const BaseContainer* bc = tag->GetDataInstance();
      BaseMaterial* mat = static_cast<BaseMaterial*>(bc->GetLink(TEXTURETAG_MATERIAL, doc_, Mbase));
      if (!mat)
        continue;
      SceneTexture t;
      t.tag = tag;
      t.channel = ChannelOf(mat);
      t.projection = bc->GetLong(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
      t.size = bc->GetVector(TEXTURETAG_SIZE, Vector(1.0));
      t.offsetX = bc->GetReal(TEXTURETAG_OFFSETX);
      t.offsetY = bc->GetReal(TEXTURETAG_OFFSETY);
      t.lengthX = TileLength(bc->GetReal(TEXTURETAG_LENGTHX, 1.0));
      t.lengthY = TileLength(bc->GetReal(TEXTURETAG_LENGTHY, 1.0));
      textures.push_back(t);
    }
    return textures;
  }

  void AddSurface(BaseObject* op, const Matrix& global, BaseObject* textured, Scene& scene)
  {
    const BaseContainer* bc = op->GetDataInstance();
    if (op->GetType() == Osphere)
    {
      Sphere s;
      s.mg = global;
      s.radius = std::fabs(bc->GetReal(PRIMITIVE_SPHERE_RADIUS));
      s.link = op;
      s.textures = Textures(textured);
      scene.spheres.push_back(s);
    }
    else
    {
      Plane p;
      p.mg = global;
      p.width = std::fabs(bc->GetReal(PRIMITIVE_PLANE_WIDTH));
      p.height = std::fabs(bc->GetReal(PRIMITIVE_PLANE_DEPTH));
      p.link = op;
      p.textures = Textures(textured);
      scene.planes.push_back(p);
    }
  }

  // A light object standing at mg.
  static RayLight MakeLight(BaseObject* op, const Matrix& placement)
  {
    const BaseContainer* bc = op->GetDataInstance();
    Vector scale;
    Matrix mg = Normalised(placement, scale);
    RayLight light;
    light.color = bc->GetVector(LIGHTOBJECT_COLOR, Vector(1.0)) * bc->GetReal(LIGHTOBJECT_BRIGHTNESS, 1.0);
    light.point = bc->GetLong(LIGHTOBJECT_TYPE) != LIGHTOBJECT_TYPE_DISTANT;
    light.dir = mg.v3;
    light.p = mg.off;
    light.shadow = bc->GetBool(LIGHTOBJECT_SHADOW, TRUE);
    light.link = op;
    return light;
  }

  // The document's lights; the default light stays when it has none.
  void TakeLights(Scene& scene) const
  {
    if (!lights_.empty())
      scene.lights = lights_;
  }

  // The materials to initialise: those in use, in the document's order.
  std::vector<BaseMaterial*> UsedMaterials() const
  {
    std::vector<BaseMaterial*> used;
    for (BaseMaterial* mat = doc_->GetFirstMaterial(); mat; mat = mat->GetNext())
      for (const auto& c : channels_)
        if (c->Material() == mat)
          used.push_back(mat);
    return used;
  }

private:
  BaseDocument* doc_;
  std::vector<std::unique_ptr<MaterialChannel>> channels_;
  std::vector<RayLight> lights_;
  std::map<PolygonObject*, LONG> shapes_;
};

BaseObject* FindCamera(BaseObject* op, const std::string& name)
{
  for (; op; op = op->GetNext())
  {
    if (op->GetType() == Ocamera && (name.empty() || op->GetName().Std() == name))
      return op;
    if (BaseObject* inside = FindCamera(op->GetDown(), name))
      return inside;
  }
  return nullptr;
}

// The camera object framed as the views frame it (host::draw::CameraLens). A field of view that decides is handed on
// as it is, not as a zoom, so its tangent is rounded once.
Camera CameraOf(BaseObject* op, LONG width)
{
  Camera camera;
  Vector scale;
  camera.mg = Normalised(op->GetMg(), scale);
  const host::draw::CameraLens lens = host::draw::LensOf(op);
  camera.parallel = lens.parallel;
  if (lens.hasZoom || !lens.hasFov)
    camera.zoom = lens.Zoom(width);
  else
    camera.fov = lens.fov;
  return camera;
}

bool Fail(std::string* error, const std::string& reason)
{
  if (error)
    *error = reason;
  return false;
}
} // namespace

LONG RenderDocument(const Settings& settings, const DocumentView& view, BaseDocument* doc, Frame& frame,
                    const Progress& progress, std::string* error)
{
  if (!doc)
    return Fail(error, "no document to render"), INITRENDERRESULT_UNKNOWNERROR;
  SceneBuilder builder(doc);
  Scene scene = DefaultScene();
  scene.spheres.clear();
  scene.planes.clear();
  scene.ambient = view.ambient;
  ConstantChannel grey(kDefaultSurface);
  Channel* channel = &grey;
  if (settings.mode == Mode::UvPlane)
  {
    BaseMaterial* mat = doc->SearchMaterial(String(view.material));
    if (!mat)
      return Fail(error, "no material is named \"" + view.material + "\""), INITRENDERRESULT_UNKNOWNERROR;
    channel = builder.ChannelOf(mat);
  }
  else
  {
    // Caches and deform caches current, as a redraw of the views makes them.
    if (!host::Evaluate(doc))
      return Fail(error, "stopped during this render; its picture was not written"), INITRENDERRESULT_USERBREAK;
    builder.AddResults(doc, scene);
    builder.AddLights(doc);
    builder.TakeLights(scene);
    BaseObject* camera = FindCamera(doc->GetFirstObject(), view.camera);
    if (!camera && !view.camera.empty())
      return Fail(error, "no camera object is named \"" + view.camera + "\""), INITRENDERRESULT_UNKNOWNERROR;
    if (camera)
      scene.camera = CameraOf(camera, settings.width);
  }

  std::vector<BaseMaterial*> materials = builder.UsedMaterials();
  LONG started = 0;
  BaseMaterial* failed = nullptr;
  InitRenderStruct irs = MakeInitRenderStruct(settings, doc);
  auto initialise = [&](VolumeData* vd) -> LONG {
    irs.vd = vd;
    for (BaseMaterial* mat : materials)
    {
      LONG result = mat->InitRender(irs);
      if (result != INITRENDERRESULT_OK)
      {
        failed = mat;
        return result;
      }
      ++started;
    }
    return INITRENDERRESULT_OK;
  };
  LONG result = RenderPrepared(settings, scene, *channel, frame, progress, initialise);
  for (LONG i = started - 1; i >= 0; --i)
    materials[(size_t)i]->FreeRender();
  if (failed)
    Fail(error, "the material \"" + failed->GetName().Std() + "\" failed to start its render (" +
                  std::to_string(result) + ")");
  else if (result == INITRENDERRESULT_USERBREAK)
    Fail(error, "stopped during this render; its picture was not written");
  else if (result == INITRENDERRESULT_OUTOFMEMORY)
    Fail(error, "memory ran out for the frame");
  else if (result == kMeshBuildOutOfMemory)
    Fail(error, "memory ran out while the meshes were built for ray tracing");
  else if (result == kMeshBuildOutOfReach)
    Fail(error,
         "a mesh lies too far from the camera for the ray tracer (more than 1e17 times the smallest mesh's size), "
         "or the meshes' sizes lie more than 1e12 apart");
  else if (result != INITRENDERRESULT_OK)
    Fail(error, "the render settings are out of range");
  else if ((result = RunPostEffects(view.effects, doc, frame, ThreadCount(settings))) != RENDERRESULT_OK)
    Fail(error, "a post effect stopped the render (" + std::to_string(result) + ")");
  return result;
}
} // namespace render
} // namespace host
