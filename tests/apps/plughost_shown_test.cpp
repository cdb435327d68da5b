// One rule for what is shown, through plughost run: a disabled object of each kind (polygon object, instance,
// generator, light) leaves the render, the snapshot and the OBJ files exactly as if it were not in the scene, and
// the children of a disabled parent show as if they stood without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "run_plughost.h"

namespace
{
// A sphere to refer to, a key light and a camera, then the row's objects; one render and one snapshot.
std::string Scene(const std::string& objects)
{
  return R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "sphere", "name": "ref", "id": 1, "matrix": [[-120, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1110, "type": "real", "value": 40}]},
    {"type": "light", "name": "key", "matrix": [[-600, 700, -900], [1, 0, 0], [0, 1, 0], [0, 0, 1]]},
    {"type": "camera", "name": "cam", "matrix": [[0, 0, -700], [1, 0, 0], [0, 1, 0], [0, 0, 1]]})" +
         std::string(objects.empty() ? "" : ", ") + objects + R"(],
  "actions": [{"snapshot": "view.png", "size": [96, 64], "camera": {"matrix": [[0, 0, -700], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
               "projection": "parallel", "zoom": 0.2}}],
  "render": [{"camera": "cam", "output": "render.png", "size": [96, 64], "mode": "raytrace"}]})";
}

// Every file a run wrote but the scene file, by name.
std::map<std::string, std::string> Outputs(const std::string& objects)
{
  TempFolder folder;
  folder.Write("scene.json", Scene(objects));
  const PlughostResult run = RunPlughost("run scene.json --out out " + kTestPlugins, folder.path);
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path + "/out"))
    if (entry.path().filename() != "scene.json")
      files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// Names of the files in a that are missing from b or differ there.
std::string Differing(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
  std::string names;
  for (const auto& file : a)
  {
    auto other = b.find(file.first);
    if (other == b.end() || other->second != file.second)
      names += file.first + " ";
  }
  for (const auto& file : b)
    if (!a.count(file.first))
      names += file.first + " ";
  return names;
}

const std::string kQuad =
  R"("points": [[-40, -40, 0], [40, -40, 0], [40, 40, 0], [-40, 40, 0]], "polygons": [[0, 1, 2, 3]])";

struct Row
{
  const char* kind;
  std::string disabled; // the object as the scene has it, disabled
  std::string without;  // what it must show exactly as
  std::string enabled;  // the same object enabled, which must show differently from that
  const char* changes;  // the files enabling it changes
};
} // namespace

TEST(PlughostShown, ADisabledObjectOfAnyKindShowsNowhere)
{
  const std::string at = R"("matrix": [[60, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]])";
  const std::string cube =
    R"({"type": "cube", "name": "child", "matrix": [[60, 20, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
     "data": [{"id": 1100, "type": "vector", "value": [30, 30, 30]}]})";
  const Row rows[] = {
    {"polygon object", R"({"type": "polygon", "name": "quad", "enabled": false, )" + at + ", " + kQuad + "}", "",
     R"({"type": "polygon", "name": "quad", )" + at + ", " + kQuad + "}", "quad.obj render.png view.png"},
    {"instance",
     R"({"type": "instance", "name": "copy", "enabled": false, )" + at +
       R"(, "data": [{"id": 1001, "type": "link", "value": 1}]})",
     "", R"({"type": "instance", "name": "copy", )" + at + R"(, "data": [{"id": 1001, "type": "link", "value": 1}]})",
     "copy_ref.obj render.png view.png"},
    {"generator", R"({"type": "cone", "name": "cone", "enabled": false, )" + at + "}", "",
     R"({"type": "cone", "name": "cone", )" + at + "}", "cone_cone.obj render.png view.png"},
    {"light",
     R"({"type": "light", "name": "fill", "enabled": false, "matrix": [[900, -300, -500], [1, 0, 0], [0, 1, 0], [0, 0, 1]]})",
     "", R"({"type": "light", "name": "fill", "matrix": [[900, -300, -500], [1, 0, 0], [0, 1, 0], [0, 0, 1]]})",
     "render.png"},
    {"child under a disabled parent",
     R"({"type": "polygon", "name": "parent", "enabled": false, )" + kQuad + R"(, "children": [)" + cube + "]}", cube,
     R"({"type": "polygon", "name": "parent", )" + kQuad + R"(, "children": [)" + cube + "]}",
     "parent.obj render.png view.png"},
  };
  for (const Row& row : rows)
  {
    const std::map<std::string, std::string> without = Outputs(row.without);
    EXPECT_EQ(Differing(Outputs(row.disabled), without), "") << row.kind;
    EXPECT_EQ(Differing(Outputs(row.enabled), without), row.changes + std::string(" ")) << row.kind << " enabled";
  }
}
