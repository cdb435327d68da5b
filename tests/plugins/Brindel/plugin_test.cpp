// The real Brindel library loaded through plugin_main: its registrations, a failed or skipped registration, and a
// render of its shaders.
#include <gtest/gtest.h>

#include <filesystem>

#include "api.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "temp_folder.h"
#include "host_registry.h"

using host::plugins::Kind;
using host::plugins::Loader;
using host::plugins::Registration;

namespace
{
// The built plug-in folder and the library file inside it; the real library is loaded from here
// unless a test copies the folder.
const std::string kBrindelFolder = std::string(PLUGHOST_PLUGIN_DIR) + "/Brindel";
const std::string kBrindel = kBrindelFolder + "/Brindel.so";

// A copy of the plug-in folder whose string resource is replaced.
std::string CopyWithStrings(TempFolder& temp, const std::string& strings)
{
  // The whole built folder is copied so that the copied library finds its resources beside it. Its
  // res/strings.json is then overwritten with the given text.
  std::filesystem::copy(kBrindelFolder, temp.path + "/Brindel", std::filesystem::copy_options::recursive);
  temp.Write("Brindel/res/strings.json", strings);
  // The returned path points at the copied library, so the loader runs it with the replaced
  // strings.
  return temp.path + "/Brindel/Brindel.so";
}

// RegisteredIds lists the IDs of the current registry in its order, which is the order the start
// routine registered them in.
std::vector<LONG> RegisteredIds()
{
  std::vector<LONG> ids;
  for (const Registration& r : host::plugins::All())
    ids.push_back(r.id);
  return ids;
}
} // namespace

TEST(BrindelPlugin, RegistersBothShadersAndTheSharedDescription)
{
  host::plugins::Clear();
  Loader loader;
  loader.StartLibraries({kBrindel});
  // The streamed message, including the index 0, is evaluated only when the assertion fails, that
  // is only when Problems() is not empty.
  ASSERT_TRUE(loader.Problems().empty()) << loader.Problems()[0];
  // Both shaders come first and the shared description comes last.
  EXPECT_EQ(RegisteredIds(), (std::vector<LONG>{1011219, 1011220, 1011218}));
  struct Expected
  {
    LONG id;
    Kind kind;
    const char* name;
    const char* description;
  };
  // Shader names are expected as the host's default surfaces prefix followed by the shader's name;
  // the description registration has an empty name.
  const String prefix = GeGetDefaultFilename(DEFAULTFILENAME_SHADER_SURFACES);
  const Expected expected[] = {{1011219, Kind::Shader, "Cellular Gradient", "GradShader"},
                               {1011220, Kind::Shader, "Cellular Solid", "SolidShader"},
                               {1011218, Kind::Description, nullptr, "Brindel"}};
  for (const Expected& e : expected)
  {
    const Registration* r = host::plugins::Find(e.id);
    ASSERT_NE(r, nullptr) << e.id;
    EXPECT_EQ(r->kind, e.kind);
    EXPECT_EQ(r->name, e.name ? prefix + String(e.name) : String()) << e.id;
    EXPECT_EQ(r->description, String(e.description));
    EXPECT_EQ(r->info, 0);
    EXPECT_EQ(r->diskLevel, 0);
    EXPECT_EQ(r->library, "Brindel");
    // Only shader registrations carry an allocator.
    EXPECT_EQ(r->allocator != nullptr, e.kind == Kind::Shader);
  }
  // The prefix must not be empty, or the name checks above would pass with names that have no
  // prefix.
  EXPECT_TRUE(prefix.Content());

  // The loaded shaders render, and the picture does not depend on the thread count.
  for (LONG type : {1011219, 1011220})
  {
    BaseShader* sh = BaseShader::Alloc(type);
    ASSERT_NE(sh, nullptr);
    // Entry 1200 turns the fractal sums on, so the renders below go through more than one octave.
    sh->GetDataInstance()->SetBool(1200, TRUE);
    host::render::Settings s;
    s.width = 32;
    s.height = 24;
    s.mode = host::render::Mode::RayTraced;
    host::render::Frame one, many;
    s.threads = 1;
    ASSERT_EQ(host::render::RenderShader(s, host::render::DefaultScene(), sh, nullptr, one), INITRENDERRESULT_OK);
    s.threads = 7;
    ASSERT_EQ(host::render::RenderShader(s, host::render::DefaultScene(), sh, nullptr, many), INITRENDERRESULT_OK);
    // The same shader rendered with 1 thread and with 7 threads must give identical pixel buffers.
    EXPECT_TRUE(one.pixels == many.pixels);
    BaseShader::Free(sh);
  }
  // The loader is ended before the registry is cleared.
  loader.End();
  host::plugins::Clear();
}

TEST(BrindelPlugin, StartStopsAtTheFirstFailedRegistration)
{
  // For each n from 1 to 3, the host makes the n-th registration fail. The start routine stops
  // there, so exactly the n - 1 registrations before it remain, and the library ends in the
  // StartFailed state.
  for (LONG failing = 1; failing <= 3; ++failing)
  {
    host::plugins::Clear();
    host::plugins::FailNthRegistration(failing);
    Loader loader;
    loader.StartLibraries({kBrindel});
    // The failure setting is cleared right after the load, so it cannot affect later loads or the
    // other tests.
    host::plugins::ClearFailures();
    ASSERT_EQ(loader.Libraries().size(), 1u);
    EXPECT_EQ(loader.Libraries()[0]->state, host::plugins::Library::State::StartFailed) << failing;
    std::vector<LONG> all = {1011219, 1011220, 1011218};
    EXPECT_EQ(RegisteredIds(), std::vector<LONG>(all.begin(), all.begin() + (failing - 1))) << failing;
    loader.End();
  }
  host::plugins::Clear();
}

TEST(BrindelPlugin, EmptyNamesSkipTheShadersButNotTheDescription)
{
  struct Case
  {
    const char* strings;
    std::vector<LONG> ids;
  };
  // With no strings at all, both shader names are empty, so only the description registers. An
  // empty string for 452352346 skips only the gradient shader. A missing 452352347 skips only the
  // solid shader. In every case the library still counts as started.
  const Case cases[] = {
    {"{}", {1011218}},
    {"{\"452352346\": \"\", \"452352347\": \"Solid\"}", {1011220, 1011218}},
    {"{\"452352346\": \"Grad\"}", {1011219, 1011218}},
  };
  for (const Case& c : cases)
  {
    host::plugins::Clear();
    TempFolder temp;
    Loader loader;
    loader.StartLibraries({CopyWithStrings(temp, c.strings)});
    ASSERT_EQ(loader.Libraries().size(), 1u);
    EXPECT_EQ(loader.Libraries()[0]->state, host::plugins::Library::State::Started) << c.strings;
    EXPECT_EQ(RegisteredIds(), c.ids) << c.strings;
    loader.End();
  }
  host::plugins::Clear();
}

TEST(BrindelPlugin, MissingStringResourceFailsTheSystemInitMessage)
{
  host::plugins::Clear();
  TempFolder temp;
  // An empty strings file is written and then removed, which leaves a copy of the folder with no
  // string resource at all.
  std::string library = CopyWithStrings(temp, "");
  std::filesystem::remove(temp.path + "/Brindel/res/strings.json");
  Loader loader;
  loader.StartLibraries({library});
  // A single problem is reported, no library reaches Started, and nothing is registered.
  EXPECT_EQ(loader.Problems().size(), 1u); // the library is refused before its start routine
  for (const auto& l : loader.Libraries())
    EXPECT_NE(l->state, host::plugins::Library::State::Started);
  EXPECT_TRUE(RegisteredIds().empty());
  loader.End();
  host::plugins::Clear();
}
