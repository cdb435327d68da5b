// Hostile JSON files: numbers beyond a double, nesting deep enough to overflow a recursive reader, paths that
// are no regular files, and writes that fail or are cut short; each refused with the file and the place (or the
// system's reason), nothing half-written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <new>
#include <string>

#include "files/file_io.h"
#include "host_files.h"
#include "files/json_file.h"
#include "temp_folder.h"

namespace
{
std::string Nested(size_t depth)
{
  return std::string(depth, '[') + std::string(depth, ']');
}
} // namespace

TEST(HostileJson, IsRefusedWithThePlaceInsteadOfEndingTheProgram)
{
  struct Case
  {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
    {"{\"a\": 1e400}", "line 1, column 7: the number 1e400 is too large"},
    {"{\n \"x\": [1, -2.5e999]\n}", "line 2, column 11: the number -2.5e999 is too large"},
    {"{\"a\": \"1e400\", \"b\": 1e-400}", ""}, // a text, and an underflow to 0, are fine
    {Nested(3000), "line 1, column 257: lists and objects are nested more than 256 deep"},
    {Nested(256), ""},
    {"{\"k\": \"[[[[\\\"]]\"}", ""}, // brackets in texts do not count
  };
  TempFolder folder;
  for (const Case& c : cases)
  {
    std::string path = folder.Write("f.json", c.text);
    nlohmann::json document;
    host::Error error;
    bool read = host::files::ReadJsonFile(path, document, &error);
    EXPECT_EQ(read, c.expected.empty()) << c.text.substr(0, 40) << ": " << error;
    if (!c.expected.empty())
    {
      EXPECT_EQ(error.Text(), path + ": " + c.expected);
    }
  }
}

TEST(HostileJson, OnlyRegularFilesAreRead)
{
  TempFolder folder;
  std::string fifo = folder.path + "/pipe.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case
  {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
    {folder.path, "is a folder, not a file"},
    {fifo, "is not a regular file"},        // would wait for a writer for ever
    {"/dev/zero", "is not a regular file"}, // would be read until memory runs out
    {folder.path + "/none.json", "cannot be read"},
  };
  for (const Case& c : cases)
  {
    nlohmann::json document;
    host::Error error;
    EXPECT_FALSE(host::files::ReadJsonFile(c.path, document, &error)) << c.path;
    EXPECT_EQ(error.Text(), c.path + ": " + c.expected);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
namespace
{
// The blocks taken, chained through their first word; kept where the compiler must assume they are read.
void* volatile takenBlocks = nullptr;

// Takes every block malloc still gives under the address-space limit, down to the smallest; never freed (the
// process ends).
void TakeAllMemory()
{
  for (size_t size = size_t(1) << 30; size >= sizeof(void*); size /= 2)
    while (void* block = std::malloc(size))
    {
      *static_cast<void**>(block) = takenBlocks;
      takenBlocks = block;
    }
}

// The address space the process holds now, in bytes.
rlim_t AddressSpaceInUse()
{
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * (rlim_t)sysconf(_SC_PAGESIZE);
}

// A document with a long list of short lists and a deep nest: destroying it whole gathers 300,000 values.
template <class JsonType>
JsonType LargeDocument()
{
  JsonType points = JsonType::array();
  for (int i = 0; i < 300000; ++i)
    points.push_back(JsonType::array({i, i + 1, i + 2}));
  JsonType nest = JsonType::array();
  for (int depth = 0; depth < 250; ++depth)
    nest = JsonType::array({nest, "level"});
  return JsonType{{"points", std::move(points)}, {"nest", std::move(nest)}};
}

// In a child with its address space all taken: the document, released as the readers release theirs, must go
// without ending the program from its destructor (which gathers its values into a new list when not released).
template <class JsonType>
void FreeWithNoMemoryLeft()
{
  rlimit limit{AddressSpaceInUse() + (rlim_t(256) << 20), RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
  {
    JsonType document = LargeDocument<JsonType>();
    host::files::ReleasedAtEnd<JsonType> release(document);
    TakeAllMemory();
    void* volatile probe = std::malloc(64);
    if (probe)
      _exit(2); // memory was not all taken: the case shows nothing
  }
  _exit(0);
}
} // namespace

TEST(HostileJson, ALargeDocumentIsReleasedWithoutMemory)
{
  EXPECT_EXIT(FreeWithNoMemoryLeft<nlohmann::json>(), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(FreeWithNoMemoryLeft<nlohmann::ordered_json>(), testing::ExitedWithCode(0), "");
}
#endif

TEST(HostileJson, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
  TempFolder folder;
  std::string path = folder.Write("out.txt", "old");
  host::Error error;
  EXPECT_FALSE(host::files::WriteThroughTemporary(
    path, [](const std::string& temporary) { return !std::ofstream(temporary).write("new", 3).fail() && false; },
    &error));
  EXPECT_EQ(error.Text(), path + ": cannot be written");
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "old");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 1u) << "the temporary file is removed";

  ASSERT_TRUE(host::files::WriteTextFile(path, "new", &error)) << error;
  std::ifstream again(path);
  std::string written((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "new");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u) << "a written file is readable like any new file, not private to the writer";
}

TEST(HostileJson, AWriteThatFailsOrThrowsLeavesNoTemporaryAndNamesTheSystemsReason)
{
  TempFolder folder;
  std::string path = folder.path + "/out.txt";
  host::Error error;
  // A full disk as the writer meets it: its last call failed with ENOSPC. A writer that removes its own file first
  // (libpng does) must not have the removal of the temporary, which then finds nothing, replace that reason.
  for (bool removesItsFile : {false, true})
  {
    SCOPED_TRACE(removesItsFile ? "the writer removes its file" : "the writer leaves its file");
    errno = 0;
    EXPECT_FALSE(host::files::WriteThroughTemporary(
      path,
      [&](const std::string& temporary) {
        if (removesItsFile)
          std::filesystem::remove(temporary);
        errno = ENOSPC;
        return false;
      },
      &error));
    EXPECT_EQ(error.Text(), path + ": cannot be written (no space left on device)");
    EXPECT_EQ(errno, ENOSPC) << "errno keeps the first failure for callers that read it";
  }
  EXPECT_THROW(host::files::WriteThroughTemporary(
                 path, [](const std::string&) -> bool { throw std::bad_alloc(); }, &error),
               std::bad_alloc);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path)) << "neither write leaves its temporary";
  EXPECT_TRUE(host::files::WrittenFiles().empty() || host::files::WrittenFiles().back() != path);
}

TEST(HostileJson, TheTemporariesOfWritesUnderWayCanBeRemovedAtOnce)
{
  // What a signal that ends the program does: the temporary of the write under way goes, whole files stay.
  TempFolder folder;
  host::Error error;
  ASSERT_TRUE(host::files::WriteTextFile(folder.path + "/whole.txt", "whole", &error)) << error;
  EXPECT_EQ(host::files::WrittenFiles().back(), folder.path + "/whole.txt");
  bool existed = false, removed = false;
  host::files::WriteThroughTemporary(
    folder.path + "/cut.txt",
    [&](const std::string& temporary) {
      existed = std::filesystem::exists(temporary);
      host::files::RemoveTemporaries();
      removed = !std::filesystem::exists(temporary);
      return false;
    },
    &error);
  EXPECT_TRUE(existed);
  EXPECT_TRUE(removed);
  EXPECT_TRUE(std::filesystem::exists(folder.path + "/whole.txt"));
}

TEST(HostileJson, OutputNamesArePlainAndFitAFileNameWithTheirTemporary)
{
  for (const std::string& good : {std::string("a.png"), std::string(239, 'x')})
    EXPECT_TRUE(host::files::IsPlainFileName(good)) << good.size();
  for (const std::string& bad : {std::string(), std::string(".hidden"), std::string("a/b.png"),
                                 std::string("a\0b.png", 7), std::string(240, 'x')})
    EXPECT_FALSE(host::files::IsPlainFileName(bad)) << bad.size();
}

TEST(HostileJson, ALongTextStaysOnItsLine)
{
  // Texts longer than a line were split into their own elements, which are the text again, without end.
  std::string name(300, 'n');
  nlohmann::ordered_json document = {{"name", name}, {"list", {name}}};
  EXPECT_EQ(host::files::ReadableText(document),
            "{\n  \"name\": \"" + name + "\",\n  \"list\": [\"" + name + "\"]\n}\n");
}
