// The Kestrix plug-in library loaded through plugin_main, a document whose active view looks along +z through a
// parallel camera at one pixel per unit (world (x, y) shows at pixel (300 + x, 200 - y)), and a tool scripted
// as a person: activation, presses, drags, keys and the cursor.
#pragma once
#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "host_tools.h"
#include "kestrix.h"
#include "host_document.h"

namespace kestrixtool
{
const LONG kWidth = 600;
const LONG kHeight = 400;

inline std::string KestrixLibrary()
{
  return std::string(PLUGHOST_PLUGIN_DIR) + "/Kestrix/Kestrix.so";
}

inline Real PixelX(Real x)
{
  return kWidth / 2 + x;
}
inline Real PixelY(Real y)
{
  return kHeight / 2 - y;
}

// A polygon cube of 8 points and 6 quads with the given half size, centred at its origin.
inline PolygonObject* MakeCube(const char* name, Real half = 100.0)
{
  PolygonObject* op = PolygonObject::Alloc(8, 6);
  Vector* p = op->GetPointW();
  for (LONG i = 0; i < 8; ++i)
    p[i] = Vector((i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half);
  const CPolygon faces[6] = {CPolygon(0, 1, 3, 2), CPolygon(4, 6, 7, 5), CPolygon(0, 4, 5, 1),
                             CPolygon(2, 3, 7, 6), CPolygon(0, 2, 6, 4), CPolygon(1, 5, 7, 3)};
  for (LONG f = 0; f < 6; ++f)
    op->GetPolygonW()[f] = faces[f];
  op->SetName(String(name));
  op->Message(MSG_UPDATE);
  return op;
}

inline std::vector<Vector> WorldPoints(const PointObject* op)
{
  std::vector<Vector> points;
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    points.push_back(op->GetMg() * op->GetPointR()[i]);
  return points;
}

inline host::input::DragStep At(Real x, Real y, LONG qualifier = 0)
{
  return host::input::DragStep{x, y, qualifier};
}

struct ToolScene
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
  BaseDraw* bd = nullptr;

  explicit ToolScene(LONG mode = Mmodel)
  {
    loader.StartLibraries({KestrixLibrary()});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
    doc->SetMode(mode);
    bd = doc->GetActiveBaseDraw();
    bd->SetFrame(kWidth, kHeight);
    Matrix camera;
    camera.off = Vector(0.0, 0.0, -1000.0);
    bd->SetCamera(camera, CAMERA_PARALLEL, 1.0);
    host::input::ResetRecord();
  }
  ~ToolScene()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }

  template <class T>
  T* Add(T* op, Bool active = TRUE)
  {
    BaseObject* last = doc->GetFirstObject();
    while (last && last->GetNext())
      last = last->GetNext();
    doc->InsertObject(op, nullptr, last);
    if (active)
      doc->SetActiveObject(op, SELECTION_ADD);
    return op;
  }

  // The active tool after activating Kestrix with the settings merged in; null when refused.
  KestrixData* Activate(const BaseContainer* settings = nullptr)
  {
    std::string error;
    if (!host::tools::Activate(doc, ID_KESTRIX_TOOL, settings, &error))
      return nullptr;
    return static_cast<KestrixData*>(host::tools::ActiveTool(doc));
  }
  BaseContainer& Settings() { return *host::tools::Settings(doc, ID_KESTRIX_TOOL); }

  // A press at the first step, the moves, and the release at the last (or escape after it).
  bool Drag(const std::vector<host::input::DragStep>& steps, bool escape = false,
            std::function<void(size_t)> handled = nullptr)
  {
    host::input::DragScript script;
    script.steps = steps;
    script.escape = escape;
    script.stepHandled = handled;
    Bool result = FALSE;
    std::string error;
    return host::tools::Press(doc, script, &result, &error) && result;
  }
  bool Key(LONG key, LONG qualifier)
  {
    Bool result = TRUE;
    std::string error;
    host::tools::Key(doc, key, qualifier, &result, &error);
    return result;
  }
};
} // namespace kestrixtool
