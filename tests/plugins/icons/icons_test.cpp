// The icons of every real plug-in: each file named at registration ships in the plug-in's res folder and
// reads as a 32 x 32 picture, and each tool carries its icon.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api.h"
#include "api_registry.h"
#include "host_loader.h"
#include "host_registry.h"

TEST(PluginIcons, EveryNamedIconShipsInItsPluginsResFolder)
{
  host::plugins::Loader loader;
  std::string error;
  ASSERT_TRUE(loader.StartFolder(PLUGHOST_PLUGIN_DIR, &error)) << error;
  std::set<std::string> checked;
  for (const host::plugins::Registration& reg : host::plugins::All())
  {
    SCOPED_TRACE(reg.library + " " + std::to_string(reg.id));
    if (reg.kind == host::plugins::Kind::Tool)
    {
      ASSERT_NE(reg.iconBitmap, nullptr);
      EXPECT_EQ(reg.iconBitmap->GetBw(), 32);
      EXPECT_EQ(reg.iconBitmap->GetBh(), 32);
    }
    if (!reg.icon.Content())
      continue;
    const host::plugins::Library* library = host::plugins::FindLibrary(reg.library);
    ASSERT_NE(library, nullptr);
    std::string path = library->ResourceFolder() + "/" + reg.icon.Std();
    checked.insert(reg.library + "/" + reg.icon.Std());
    BaseBitmap* icon = BaseBitmap::Alloc();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Init(Filename(String(path.c_str()))), IMAGERESULT_OK) << path;
    EXPECT_EQ(icon->GetBw(), 32) << path;
    EXPECT_EQ(icon->GetBh(), 32) << path;
    BaseBitmap::Free(icon);
  }
  // The icons of the object, tag and command registrations that name one.
  const std::set<std::string> expected = {"Dravik/copy.tif",          "Dravik/paste.tif", "Fennick/duplicate.tif",
                                          "Lorvish/lorvish.tif",      "Morvane/icon.tif", "Pexwold/icon.tif",
                                          "Quennel/equalizearea.png", "Wexlor/noise.tif", "smooth/icon.tif"};
  for (const std::string& name : expected)
    EXPECT_EQ(checked.count(name), 1u) << name;
  loader.End();
}
