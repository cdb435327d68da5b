// Renders a scene file's text as plughost run would: loaded into a fresh document, ray traced through its first
// camera.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "api.h"
#include "host_renderer.h"
#include "host_scene.h"
#include "temp_folder.h"

inline host::render::Frame RenderSceneText(const std::string& text, LONG width, LONG height)
{
  TempFolder temp;
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error loadError;
  EXPECT_TRUE(host::scene::Load(temp.Write("scene.json", text), doc, &loadError)) << loadError;
  host::render::Settings settings;
  settings.width = width;
  settings.height = height;
  settings.mode = host::render::Mode::RayTraced;
  host::render::Frame frame;
  std::string error;
  EXPECT_EQ(host::render::RenderDocument(settings, host::render::DocumentView(), doc, frame, nullptr, &error), 0)
    << error;
  BaseDocument::Free(doc);
  return frame;
}
