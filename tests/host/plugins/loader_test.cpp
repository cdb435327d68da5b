// The loader: its order of plugin_main calls, failures of single plug-ins, and the calling-plug-in context.
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "api_output.h"
#include "host_loader.h"
#include "temp_folder.h"
#include "testplugin_calls.h"
#include "host_output.h"
#include "host_ui.h"
#include "read_file.h"

using host::output::Capture;
using host::output::Channel;
using host::plugins::Library;
using host::plugins::Loader;

namespace
{
const std::string kTestPlugins = PLUGHOST_TEST_PLUGIN_DIR;

std::string CallText(const Library& library, LONG action, LONG message)
{
  switch (action)
  {
    case PLUGIN_INIT_SYS: return library.name + " sys";
    case PLUGIN_MESSAGE: return library.name + " msg " + std::to_string(message);
    case PLUGIN_INIT: return library.name + " start";
    case PLUGIN_END: return library.name + " end";
  }
  return library.name + " ?";
}

// Records what the host called and what the plug-ins saw.
struct Recorder
{
  std::vector<std::string> calls;
  void Attach(Loader& loader)
  {
    loader.SetObserver(
      [this](const Library& l, LONG action, LONG message, LONG) { calls.push_back(CallText(l, action, message)); });
  }
};

// bytes with length replacement bytes written from offset.
std::string Patched(std::string bytes, size_t offset, const std::string& replacement)
{
  bytes.replace(offset, replacement.size(), replacement);
  return bytes;
}

// A machine number as the two bytes of a header's field in either byte order.
std::string MachineField(Elf64_Half machine, bool bigEndian)
{
  const char low = (char)(machine & 0xff), high = (char)(machine >> 8);
  return bigEndian ? std::string{high, low} : std::string{low, high};
}

// The library with its section header table dropped from its ELF header, as a stripped library may come: the
// dynamic loader reads only the program headers.
std::string WithoutSectionHeaders(const std::string& library)
{
  std::string bytes = library;
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof(header));
  header.e_shoff = 0;
  header.e_shnum = 0;
  header.e_shstrndx = 0;
  std::memcpy(&bytes[0], &header, sizeof(header));
  return bytes;
}

// Bytes that the loadable segments ask for beyond what the file holds of them (zero-filled sections such as .bss).
uint64_t ZeroFilledBytes(const std::string& library)
{
  Elf64_Ehdr header;
  std::memcpy(&header, library.data(), sizeof(header));
  uint64_t zeroes = 0;
  for (int i = 0; i < header.e_phnum; ++i)
  {
    Elf64_Phdr program;
    std::memcpy(&program, library.data() + header.e_phoff + i * sizeof(program), sizeof(program));
    if (program.p_type == PT_LOAD)
      zeroes += program.p_memsz - program.p_filesz;
  }
  return zeroes;
}

struct ScopedEnv
{
  ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name_); }
  const char* name_;
};

} // namespace

TEST(Loader, StartsEveryLibraryInOrderAndEndsInOrder)
{
  Recorder recorder;
  Capture debug(Channel::Debug);
  {
    Loader loader;
    recorder.Attach(loader);
    std::string error;
    ASSERT_TRUE(loader.StartFolder(kTestPlugins, &error)) << error;
    EXPECT_TRUE(loader.Problems().empty());
    ASSERT_EQ(loader.Libraries().size(), 2u);
    for (const auto& library : loader.Libraries())
      EXPECT_EQ(library->state, Library::State::Started);
    EXPECT_EQ(loader.Libraries()[0]->folder, kTestPlugins + "/testplugin");
    loader.End();
    EXPECT_TRUE(loader.Libraries().empty());
  }
  std::vector<std::string> expectedCalls = {
    "testplugin sys",    "testplugin msg 1",    "testplugin start",     "testplugin2 sys", "testplugin2 msg 1",
    "testplugin2 start", "testplugin msg 1001", "testplugin2 msg 1001", "testplugin end",  "testplugin2 end"};
  EXPECT_EQ(recorder.calls, expectedCalls);
  // The plug-ins saw the same calls through their framework code.
  std::vector<std::string> expectedSeen = {
    "testplugin: message 1",    "testplugin: start",         "testplugin2: message 1", "testplugin2: start",
    "testplugin: message 1001", "testplugin2: message 1001", "testplugin: end",        "testplugin2: end"};
  EXPECT_EQ(debug.Lines(), expectedSeen);
}

TEST(Loader, OneFailingPluginDoesNotStopTheOthers)
{
  struct Case
  {
    const char* fail;
    Library::State firstState; // state of testplugin after the start; Opened = not kept
    std::vector<std::string> calls;
  };
  std::vector<Case> cases = {
    {"testplugin:message1",
     Library::State::Opened,
     {"testplugin sys", "testplugin msg 1", "testplugin2 sys", "testplugin2 msg 1", "testplugin2 start",
      "testplugin2 msg 1001", "testplugin2 end"}},
    {"testplugin:start",
     Library::State::StartFailed,
     {"testplugin sys", "testplugin msg 1", "testplugin start", "testplugin2 sys", "testplugin2 msg 1",
      "testplugin2 start", "testplugin msg 1001", "testplugin2 msg 1001", "testplugin end", "testplugin2 end"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.fail);
    ScopedEnv env("TESTPLUGIN_FAIL", c.fail);
    Capture debug(Channel::Debug);
    Recorder recorder;
    Loader loader;
    recorder.Attach(loader);
    loader.StartFolder(kTestPlugins, nullptr);
    ASSERT_EQ(loader.Problems().size(), 1u);
    EXPECT_EQ(loader.Problems()[0].rfind("testplugin: ", 0), 0u) << loader.Problems()[0];
    if (c.firstState == Library::State::Opened)
    {
      ASSERT_EQ(loader.Libraries().size(), 1u);
      EXPECT_EQ(loader.Libraries()[0]->name, "testplugin2");
    }
    else
    {
      ASSERT_EQ(loader.Libraries().size(), 2u);
      EXPECT_EQ(loader.Libraries()[0]->state, c.firstState);
    }
    loader.End();
    EXPECT_EQ(recorder.calls, c.calls);
  }
}

TEST(Loader, FindsLibrariesInFolderAndSubfoldersSortedByFileName)
{
  TempFolder folder;
  folder.Write("z.so");
  folder.Write("b/a.so");
  folder.Write("a/c.so");
  folder.Write("a/readme.txt");
  folder.Write("deep/er/x.so"); // only direct sub-folders are searched
  folder.Write("a/res/strings.json", "{}");
  std::vector<std::string> expected = {folder.path + "/b/a.so", folder.path + "/a/c.so", folder.path + "/z.so"};
  EXPECT_EQ(Loader::FindLibraries(folder.path), expected);
}

TEST(Loader, ReportsMissingFolderAndUnloadableFiles)
{
  Loader loader;
  std::string error;
  EXPECT_FALSE(loader.StartFolder("/nonexistent/plugins", &error));
  EXPECT_NE(error.find("/nonexistent/plugins"), std::string::npos) << error;

  TempFolder folder;
  folder.Write("broken/broken.so", "not a library");
  loader.StartLibraries({folder.path + "/broken/broken.so", kTestPlugins + "/testplugin/testplugin.so"});
  ASSERT_EQ(loader.Problems().size(), 1u);
  EXPECT_EQ(loader.Problems()[0].rfind("broken.so: cannot open", 0), 0u) << loader.Problems()[0];
  ASSERT_EQ(loader.Libraries().size(), 1u);
  EXPECT_EQ(loader.Libraries()[0]->name, "testplugin");
}

// Truncated and damaged libraries, whatever their bytes, are reported and skipped rather than mapped: a truncated
// one would fault when the pages past its end are read.
TEST(Loader, ReportsAndSkipsTruncatedOrDamagedLibraries)
{
  const std::string whole = ReadFile(kTestPlugins + "/testplugin/testplugin.so");
  ASSERT_GT(whole.size(), sizeof(Elf64_Ehdr));
  Elf64_Ehdr header;
  std::memcpy(&header, whole.data(), sizeof(header));
  Elf64_Phdr firstLoad = {};
  for (int i = header.e_phnum - 1; i >= 0; --i)
  {
    Elf64_Phdr program;
    std::memcpy(&program, whole.data() + header.e_phoff + i * sizeof(program), sizeof(program));
    if (program.p_type == PT_LOAD && program.p_filesz > 3 * 4096)
      firstLoad = program;
  }
  ASSERT_GT(firstLoad.p_filesz, 0u) << "a load segment several pages long";
  std::string garbage(8192, '\0');
  std::mt19937 random(44);
  for (char& c : garbage)
    c = (char)random();
  std::string farSections = whole;
  const Elf64_Off far = ~(Elf64_Off)0 - 8;
  std::memcpy(&farSections[offsetof(Elf64_Ehdr, e_shoff)], &far, sizeof(far));

  struct Case
  {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
    {"in the ELF header", whole.substr(0, 40)},
    {"in the program headers", whole.substr(0, header.e_phoff + sizeof(Elf64_Phdr) + 8)},
    {"in a load segment", whole.substr(0, firstLoad.p_offset + firstLoad.p_filesz / 2)},
    // Only the program headers tell that this one is cut short.
    {"in a load segment, without section headers",
     WithoutSectionHeaders(whole).substr(0, firstLoad.p_offset + firstLoad.p_filesz / 2)},
    {"in the section headers", whole.substr(0, header.e_shoff + header.e_shentsize * header.e_shnum / 2)},
    {"one byte short", whole.substr(0, whole.size() - 1)},
    {"garbage", garbage},
    {"garbage after an ELF identity", whole.substr(0, EI_NIDENT) + garbage},
    {"section headers past the end", farSections},
    {"empty", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write("broken/broken.so", c.bytes);
    Loader loader;
    loader.StartLibraries({folder.path + "/broken/broken.so", kTestPlugins + "/testplugin/testplugin.so"});
    ASSERT_EQ(loader.Problems().size(), 1u);
    EXPECT_EQ(loader.Problems()[0].rfind("broken.so: cannot open: ", 0), 0u) << loader.Problems()[0];
    ASSERT_EQ(loader.Libraries().size(), 1u);
    EXPECT_EQ(loader.Libraries()[0]->name, "testplugin");
  }
}

// Libraries that the dynamic loader is never given, decided from the file alone: one that is no plug-in would run its
// start-up code for nothing (a copy of the host's own library then broke the run), and one built for another
// processor would get the system loader's misleading reason.
TEST(Loader, RefusesUnloadedALibraryThatIsNoPluginOrIsBuiltForAnotherProcessor)
{
  const std::string plugin = ReadFile(kTestPlugins + "/testplugin/testplugin.so");
  const size_t machine = offsetof(Elf64_Ehdr, e_machine);
  const std::string elsewhere = "cannot open: built for another processor ";
  struct Case
  {
    const char* name;
    std::string bytes;
    std::string problem;
  };
  const Case cases[] = {
    {"no plugin_main, with start-up code", ReadFile(NOT_A_PLUGIN_LIBRARY), "no plugin_main"},
    {"a copy of the host's own library", ReadFile(PLUGHOST_LIBRARY), "no plugin_main"},
    {"AArch64", Patched(plugin, machine, MachineField(EM_AARCH64, false)),
     elsewhere + "(AArch64); this host loads x86-64 libraries"},
    {"32-bit x86", Patched(Patched(plugin, EI_CLASS, {ELFCLASS32}), machine, MachineField(EM_386, false)),
     elsewhere + "(x86, 32-bit); this host loads x86-64 libraries"},
    {"big-endian PowerPC", Patched(Patched(plugin, EI_DATA, {ELFDATA2MSB}), machine, MachineField(EM_PPC64, true)),
     elsewhere + "(PowerPC 64, big-endian); this host loads x86-64 libraries"},
    {"an unknown machine", Patched(plugin, machine, MachineField(0x4321, false)),
     elsewhere + "(machine 17185); this host loads x86-64 libraries"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    unsetenv("PLUGHOST_NOT_A_PLUGIN_RAN");
    TempFolder folder;
    folder.Write("other/other.so", c.bytes);
    Loader loader;
    loader.StartLibraries({folder.path + "/other/other.so", kTestPlugins + "/testplugin/testplugin.so"});
    EXPECT_EQ(loader.Problems(), std::vector<std::string>{"other.so: " + c.problem});
    ASSERT_EQ(loader.Libraries().size(), 1u);
    EXPECT_EQ(loader.Libraries()[0]->name, "testplugin");
    EXPECT_EQ(std::getenv("PLUGHOST_NOT_A_PLUGIN_RAN"), nullptr) << "its start-up code ran";
  }
}

// What the headers allow is loaded and started: a library without section headers (plugin_main is found through the
// dynamic segment, as the dynamic loader finds it) and one whose zero-filled section (.bss) holds megabytes that its
// file does not.
TEST(Loader, LoadsALibraryWithoutSectionHeadersOrWithZeroesItsFileDoesNotHold)
{
  struct Case
  {
    const char* name;
    std::string (*bytes)(const std::string& library);
  };
  const Case cases[] = {
    {"testplugin", WithoutSectionHeaders},
    {"testplugin2", [](const std::string& library) { return library; }},
  };
  const std::string zeroed = ReadFile(kTestPlugins + "/testplugin2/testplugin2.so");
  ASSERT_GT(ZeroFilledBytes(zeroed), std::max<uint64_t>(4 << 20, zeroed.size())) << "a fixture with a large .bss";
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string name = c.name;
    std::filesystem::copy(kTestPlugins + "/" + name, folder.path + "/" + name,
                          std::filesystem::copy_options::recursive);
    const std::string path = folder.path + "/" + name + "/" + name + ".so";
    folder.Write(name + "/" + name + ".so", c.bytes(ReadFile(path)));
    Loader loader;
    loader.StartLibraries({path});
    EXPECT_TRUE(loader.Problems().empty()) << loader.Problems()[0];
    ASSERT_EQ(loader.Libraries().size(), 1u);
    EXPECT_EQ(loader.Libraries()[0]->state, Library::State::Started);
  }
}

// plugin_main is found through the older hash table too: the library is opened, and closed when its system init
// answers FALSE.
TEST(Loader, FindsPluginMainThroughTheOlderHashTableToo)
{
  Loader loader;
  loader.StartLibraries({SYSV_HASH_PLUGIN_LIBRARY});
  EXPECT_EQ(loader.Problems(), std::vector<std::string>{"sysv_hash_plugin: system init failed"});
  EXPECT_TRUE(loader.Libraries().empty());
}

TEST(Loader, KnowsTheLibraryOfACodeAddressUntilItCloses)
{
  std::vector<std::string> closed;
  int listener = host::plugins::AddCloseListener([&closed](const Library& l) { closed.push_back(l.name); });
  const void* mainAddress = nullptr;
  {
    Loader loader;
    loader.StartFolder(kTestPlugins, nullptr);
    ASSERT_EQ(loader.Libraries().size(), 2u);
    for (const auto& library : loader.Libraries())
      EXPECT_EQ(host::plugins::LibraryOfAddress(reinterpret_cast<const void*>(library->main)), library.get());
    mainAddress = reinterpret_cast<const void*>(loader.Libraries()[1]->main);
    EXPECT_EQ(host::plugins::LibraryOfAddress(reinterpret_cast<const void*>(&CallText)), nullptr);
    EXPECT_TRUE(closed.empty());
  }
  EXPECT_EQ(closed, (std::vector<std::string>{"testplugin2", "testplugin"}));
  EXPECT_EQ(host::plugins::LibraryOfAddress(mainAddress), nullptr);
  host::plugins::RemoveCloseListener(listener);
}

// The test plug-in's routines run straight from here and leave no return address in the plug-in (they end in a
// tail call, or are the interface's own routines): the host must still serve the plug-in they belong to, both outside any
// scope and inside the scope of another plug-in.
TEST(Loader, ServesThePluginWhoseRoutineEndsInATailCall)
{
  TempFolder other;
  other.Write("res/strings.json", R"({"1000": "Other Object"})");
  Loader loader;
  ASSERT_TRUE(loader.StartFolder(kTestPlugins, nullptr));
  ASSERT_EQ(loader.Libraries().size(), 2u);
  const Library& testplugin = *loader.Libraries()[0];
  TestPluginCalls calls{};
  ASSERT_EQ(testplugin.main(PLUGIN_MESSAGE, reinterpret_cast<void*>(TESTPLUGIN_MSG_CALLS), &calls, nullptr), TRUE);

  auto expectOwnResources = [&] {
    EXPECT_EQ(calls.loadString(1000).Std(), "Test Object");
    EXPECT_EQ((resource.*calls.resourceString)(1000).Std(), "Test Object");
    EXPECT_TRUE(calls.initResource());
    EXPECT_EQ(calls.pluginPath().GetString().Std(), kTestPlugins + "/testplugin");
    GeDialog dialog;
    EXPECT_TRUE(calls.loadDialog(&dialog, 100000));
    EXPECT_NE(host::DialogAccess::FindGadget(dialog, 4000), nullptr);
  };
  {
    SCOPED_TRACE("outside any scope");
    expectOwnResources();
  }
  {
    SCOPED_TRACE("inside another plug-in's scope");
    host::plugins::FolderContext elsewhere("other", other.path);
    expectOwnResources();
  }
}

TEST(Loader, ScopesNestPerThread)
{
  EXPECT_EQ(host::plugins::CurrentLibrary(), nullptr);
  {
    host::plugins::FolderContext outer("outer", "/tmp/outer");
    EXPECT_EQ(host::plugins::CurrentLibrary(), &outer.GetLibrary());
    {
      host::plugins::FolderContext inner("inner", "/tmp/inner");
      EXPECT_EQ(host::plugins::CallingLibrary(reinterpret_cast<const void*>(&CallText)), &inner.GetLibrary());
      EXPECT_EQ(inner.GetLibrary().ResourceFolder(), "/tmp/inner/res");
    }
    EXPECT_EQ(host::plugins::CurrentLibrary(), &outer.GetLibrary());
  }
  EXPECT_EQ(host::plugins::CurrentLibrary(), nullptr);
}
