// The smooth plug-in library through plugin_main: its three registrations, skipped ones, refused ones.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "plugin_fixture.h"
#include "temp_folder.h"
#include "host_registry.h"

using namespace smoothtest;
using host::plugins::Kind;
using host::plugins::Library;

namespace
{
// IDs registered by the library named smooth, in the host's registration order.
std::vector<LONG> SmoothRegistrations()
{
  std::vector<LONG> ids;
  for (const host::plugins::Registration& r : host::plugins::All())
    if (r.library == "smooth")
      ids.push_back(r.id);
  return ids;
}

// A copy of the plug-in library whose string resource lacks one string.
struct CopyWithoutString
{
  TempFolder folder;
  std::string library;
  explicit CopyWithoutString(LONG missing)
  {
    std::string from = std::string(PLUGHOST_PLUGIN_DIR) + "/smooth";
    // Copies the whole plug-in folder, so the copy's library reads its resources from the copy.
    std::system(("cp -r '" + from + "' '" + folder.path + "/smooth'").c_str());
    // Rebuilds the strings as a JSON object without the missing ID: missing 400000 gives
    // {"300000": "Smooth", "500000": "Cone"}; the size check puts no comma before the first entry,
    // when the text is still just "{".
    std::string strings = "{";
    const std::pair<LONG, const char*> all[] = {{300000, "Smooth"}, {400000, "Deformer"}, {500000, "Cone"}};
    for (const auto& s : all)
      if (s.first != missing)
        strings +=
          std::string(strings.size() > 1 ? ", " : "") + "\"" + std::to_string(s.first) + "\": \"" + s.second + "\"";
    folder.Write("smooth/res/strings.json", strings + "}");
    library = folder.path + "/smooth/smooth.so";
  }
};
} // namespace

TEST(SmoothRegistrations, ThreeRegistrationsWithTheirIdsFlagsAndLevels)
{
  LoadedSmooth plugin;
  ASSERT_NE(plugin.Library(), nullptr);
  EXPECT_EQ(plugin.Library()->state, Library::State::Started);
  // Registrations come in the order command, deformer, cone.
  EXPECT_EQ(SmoothRegistrations(), (std::vector<LONG>{kCommand, kDeformer, kCone}));

  const host::plugins::Registration* command = host::plugins::Find(kCommand);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->kind, Kind::Command);
  EXPECT_EQ(command->name, String("Smooth Selection..."));
  EXPECT_EQ(command->help, command->name);
  EXPECT_EQ(command->info, 0);
  EXPECT_NE(command->instance, nullptr);
  EXPECT_FALSE(command->icon.Content());

  const host::plugins::Registration* deformer = host::plugins::Find(kDeformer);
  ASSERT_NE(deformer, nullptr);
  EXPECT_EQ(deformer->kind, Kind::Object);
  EXPECT_EQ(deformer->info, OBJECT_MODIFIER);
  EXPECT_EQ(deformer->description, String("Osmoothdeformer"));
  EXPECT_EQ(deformer->icon, String("icon.tif"));
  EXPECT_EQ(deformer->diskLevel, 0);
  EXPECT_NE(deformer->allocator, nullptr);

  const host::plugins::Registration* cone = host::plugins::Find(kCone);
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(cone->kind, Kind::Falloff);
  EXPECT_EQ(cone->info, 0);
  EXPECT_EQ(cone->description, String("ofalloff_cone"));
  EXPECT_NE(cone->allocator, nullptr);

  // The deformer's description holds its parameters and, through its falloff, the falloff's and the cone's.
  BaseObject* op = plugin.Deformer(nullptr);
  ASSERT_NE(op, nullptr);
  // With the cone as falloff mode the description also carries the cone's parameters.
  op->GetDataInstance()->SetLong(FALLOFF_MODE, kCone);
  Description* d = Description::Alloc();
  DESCFLAGS_DESC flags = 0;
  ASSERT_TRUE(op->GetNodeData<ObjectData>()->GetDDescription(op, d, flags));
  EXPECT_TRUE(flags & DESCFLAGS_DESC_LOADED);
  // IDs 1000 to 6000 and 5002, the falloff's mode and size, and cone IDs 105201 and 105209.
  for (LONG id : std::vector<LONG>{1000, 2000, 3000, 4000, 6000, 5002, FALLOFF_MODE, FALLOFF_SIZE, 105201, 105209})
    EXPECT_NE(d->GetParameter(DescID(id), nullptr), nullptr) << id;
  Description::Free(d);
}

TEST(SmoothRegistrations, AnEmptyNameSkipsThatRegistrationOnly)
{
  struct Case
  {
    LONG missingString;
    LONG skipped;
  };
  // Each string ID pairs with the one registration its absence skips.
  const Case cases[] = {{300000, kCommand}, {400000, kDeformer}, {500000, kCone}};
  for (const Case& c : cases)
  {
    CopyWithoutString copy(c.missingString);
    LoadedSmooth plugin(copy.library);
    ASSERT_NE(plugin.Library(), nullptr);
    // The start still succeeds with one registration skipped.
    EXPECT_EQ(plugin.Library()->state, Library::State::Started) << c.missingString;
    // Exactly the skipped ID is absent; the other two are found.
    for (LONG id : {kCommand, kDeformer, kCone})
      EXPECT_EQ(host::plugins::Find(id) != nullptr, id != c.skipped) << c.missingString << " " << id;
  }
}

TEST(SmoothRegistrations, ARefusedRegistrationStopsTheRestAndFailsTheStart)
{
  // The host refuses the deformer: the command before it stays registered, the cone after it is
  // not registered, and the start fails.
  host::plugins::FailRegistrationOf(kDeformer);
  {
    // The inner scope closes the library before the failures are cleared.
    LoadedSmooth plugin;
    ASSERT_NE(plugin.Library(), nullptr);
    EXPECT_EQ(plugin.Library()->state, Library::State::StartFailed);
    EXPECT_NE(host::plugins::Find(kCommand), nullptr);
    EXPECT_EQ(host::plugins::Find(kDeformer), nullptr);
    EXPECT_EQ(host::plugins::Find(kCone), nullptr);
  }
  // Clears the refusal; the check below shows that closing the library also removed the command it
  // had registered.
  host::plugins::ClearFailures();
  // Closing the library removed what it registered.
  EXPECT_EQ(host::plugins::Find(kCommand), nullptr);
}
