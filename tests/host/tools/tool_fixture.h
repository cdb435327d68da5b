// The test plug-in (with its tool) loaded through plugin_main, a document with a 4 x 4 grid in front of a
// parallel camera (50 pixels per unit, grid point (i, j) at pixel (100 + 50 i, 300 - 50 j)), freed before the
// library closes.
#pragma once
#include <string>

#include "api.h"
#include "host_loader.h"
#include "host_tools.h"
#include "meshes.h"
#include "testtool.h"
#include "host_document.h"

namespace tooltest
{
inline std::string TestPluginLibrary()
{
  return std::string(PLUGHOST_TEST_PLUGIN_DIR) + "/testplugin/testplugin.so";
}

struct ToolScene
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
  PolygonObject* grid = nullptr;

  ToolScene()
  {
    loader.StartLibraries({TestPluginLibrary()});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
    grid = meshtest::MakeObject(meshtest::Grid(4, 4, false, 0.0, 1)).release();
    grid->SetName(String("Grid"));
    doc->InsertObject(grid, nullptr, nullptr);
    doc->SetActiveObject(grid);
    BaseDraw* bd = doc->GetActiveBaseDraw();
    bd->SetFrame(400, 400);
    Matrix camera;
    camera.off = Vector(2.0, 2.0, -10.0);
    bd->SetCamera(camera, CAMERA_PARALLEL, 50.0);
    host::input::ResetRecord();
  }
  ~ToolScene()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }

  static Real PixelX(int i) { return 100.0 + 50.0 * i; }
  static Real PixelY(int j) { return 300.0 - 50.0 * j; }
};
} // namespace tooltest
