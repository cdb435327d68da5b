// The Tessane library loaded through plugin_main, a document in points mode holding a 4 x 4 grid in front of a
// parallel camera (50 pixels per unit: grid point (i, j), index 5 j + i, at pixel (100 + 50 i, 300 - 50 j)) whose
// UVs have a seam along x = 2: cells left of it map (x, y) to (x / 4, y / 4), cells right of it to
// (x / 4 + 0.5, y / 4). Freed before the library closes.
#pragma once
#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "host_tools.h"
#include "meshes.h"
#include "tessanetool.h"
#include "host_document.h"

namespace tessanetest
{
inline std::string TessaneLibrary()
{
  return std::string(PLUGHOST_PLUGIN_DIR) + "/Tessane/Tessane.so";
}

// The UV that a grid position has in a cell on the given side of the seam.
inline Vector SeamUV(const Vector& p, bool rightOfSeam)
{
  return Vector(p.x / 4.0 + (rightOfSeam ? 0.5 : 0.0), p.y / 4.0, 0.0);
}

struct TessaneScene
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
  PolygonObject* grid = nullptr;

  TessaneScene()
  {
    loader.StartLibraries({TessaneLibrary()});
    doc = MakeDocument(&grid);
    host::input::ResetRecord();
  }
  ~TessaneScene()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }

  // The document with its grid and view, made the active document.
  static BaseDocument* MakeDocument(PolygonObject** made)
  {
    BaseDocument* doc = BaseDocument::Alloc();
    doc->SetMode(Mpoints);
    host::document::SetActiveDocument(doc);
    PolygonObject* grid = meshtest::MakeObject(meshtest::Grid(4, 4, false, 0.0, 1)).release();
    grid->SetName(String("Grid"));
    UVWTag* uvw = static_cast<UVWTag*>(grid->MakeVariableTag(Tuvw, grid->GetPolygonCount()));
    for (LONG i = 0; i < grid->GetPolygonCount(); ++i)
    {
      const CPolygon& q = grid->GetPolygonR()[i];
      const Vector* p = grid->GetPointR();
      bool right = (p[q.a].x + p[q.c].x) / 2.0 > 2.0;
      uvw->Set(i,
               UVWStruct(SeamUV(p[q.a], right), SeamUV(p[q.b], right), SeamUV(p[q.c], right), SeamUV(p[q.d], right)));
    }
    doc->InsertObject(grid, nullptr, nullptr);
    doc->SetActiveObject(grid);
    BaseDraw* bd = doc->GetActiveBaseDraw();
    bd->SetFrame(400, 400);
    Matrix camera;
    camera.off = Vector(2.0, 2.0, -10.0);
    bd->SetCamera(camera, CAMERA_PARALLEL, 50.0);
    *made = grid;
    return doc;
  }

  static Real PixelX(Real i) { return 100.0 + 50.0 * i; }
  static Real PixelY(Real j) { return 300.0 - 50.0 * j; }
  static LONG Index(LONG i, LONG j) { return 5 * j + i; }

  // A press on grid point (i0, j0), a move halfway, and the release on (i1, j1) with qualifier.
  static host::input::DragScript Drag(LONG i0, LONG j0, LONG i1, LONG j1, LONG qualifier = 0)
  {
    host::input::DragScript drag;
    drag.steps = {host::input::DragStep{PixelX(i0), PixelY(j0), 0},
                  host::input::DragStep{PixelX((i0 + i1) / 2.0) + 3, PixelY((j0 + j1) / 2.0) + 3, 0},
                  host::input::DragStep{PixelX(i1), PixelY(j1), qualifier}};
    return drag;
  }
};
} // namespace tessanetest
