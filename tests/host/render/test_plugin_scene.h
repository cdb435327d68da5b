// The fixture of the render tests that load scenes made of the test plug-ins' nodes: the plug-ins started from
// their folder, one document, and scene text loaded into it through a file.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "api.h"
#include "host_loader.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_registry.h"

class TestPluginScene : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    std::string error;
    ASSERT_TRUE(loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, &error)) << error;
    doc = BaseDocument::Alloc();
  }
  void TearDown() override
  {
    BaseDocument::Free(doc);
    loader.End();
  }
  void Load(const std::string& text)
  {
    host::Error error;
    ASSERT_TRUE(host::scene::Load(temp.Write("scene.json", text), doc, &error)) << error;
  }

  TempFolder temp;
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
};
