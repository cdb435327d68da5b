// scripts/format-examples.sh against hostile files: each refused with one line naming it, left unchanged, and the
// files after it still laid out or checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "read_file.h"
#include "temp_folder.h"

namespace
{
// Exit status and the two output streams of one run of the script.
struct ScriptRun
{
  int status;
  std::string out;
  std::string err;
};

// Builds one shell command: the script under PLUGHOST_SOURCE_DIR, the options as given, then each
// path wrapped in single quotes so spaces in it survive. Stdout and stderr go to two files in a
// fresh TempFolder, which are read back once the shell returns.
ScriptRun Format(const std::string& options, const std::vector<std::string>& paths)
{
  TempFolder capture;
  std::string command = std::string(PLUGHOST_SOURCE_DIR) + "/scripts/format-examples.sh " + options;
  for (const std::string& path : paths)
    command += " '" + path + "'";
  command += " >" + capture.path + "/out 2>" + capture.path + "/err";
  int raw = std::system(command.c_str());
  // std::system returns a wait status: a normal exit yields the script's exit code, and anything
  // else, such as a signal, is reported as -1 so it cannot pass for 1.
  return ScriptRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(capture.path + "/out"),
                   ReadFile(capture.path + "/err")};
}

// Counts occurrences of path anywhere in text, not lines. Each search restarts one character past
// the last hit, so "a/x" in "a/x a/x" counts 2.
size_t LinesNaming(const std::string& text, const std::string& path)
{
  size_t count = 0;
  for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + 1))
    ++count;
  return count;
}

struct Case
{
  const char* name;
  std::string bytes;
  const char* reason;
};

// Depth opening brackets, then as many closing ones and a newline: Nested(3) gives [[[]]] and a
// newline. Both depths used below exceed the 256 named in the expected reason.
std::string Nested(int depth)
{
  return std::string(depth, '[') + std::string(depth, ']') + "\n";
}

// Each row holds the file name, its exact bytes and the text expected after "<path>: " on stderr.
// The utf16 row uses the (pointer, length) constructor because its bytes hold NULs that would end
// a plain literal. The no_break_space literal is split so the following 1 is not read as part of
// the hex escape.
const Case kCases[] = {
  {"latin1.json", "{\"a\": \"caf\xe9\"}\n", "is not UTF-8 text (byte 10)"},
  {"utf16.json", std::string("\xff\xfe{\0}\0\n\0", 8), "is not UTF-8 text (byte 0, UTF-16 perhaps)"},
  {"encoded_surrogate.json", "{\"a\": \"\xed\xa0\x80\"}\n", "is not UTF-8 text (byte 7)"},
  {"lone_surrogate_escape.json", "{\"a\": \"\\ud800x\\udc00\"}\n",
   "a \\u escape holds half a surrogate pair near line 1"},
  {"deep3000.json", Nested(3000), "lists and objects are nested more than 256 deep"},
  {"deep5000.json", Nested(5000), "lists and objects are nested more than 256 deep"},
  {"unknown_escape.json", "{\"a\": \"\\q\"}\n", "not JSON near line 1"},
  {"no_break_space.json",
   "{\"a\":\xc2\xa0"
   "1}\n",
   "not JSON near line 1"},
  {"other_digits.json", "{\"a\": 1\xd9\xa3}\n", "not JSON near line 1"},
};
} // namespace

TEST(FormatExamples, HostileFilesAreNamedLeftAsTheyAreAndTheOthersStillDone)
{
  // Runs the whole scenario once checking only and once laying out, each in its own folder so
  // files rewritten in one pass never feed the other.
  for (const char* options : {"--check", ""})
  {
    SCOPED_TRACE(options);
    TempFolder folder;
    std::vector<std::string> paths;
    for (const Case& c : kCases)
      paths.push_back(folder.Write(c.name, c.bytes));
    paths.push_back(folder.path + "/missing.json");
    std::filesystem::create_directory(folder.path + "/folder.json");
    paths.push_back(folder.path + "/folder.json");
    // Valid scenes after every bad one: still checked, or laid out.
    std::string pair = folder.Write("pair.json", "{\"a\": \"\\ud83d\\ude00\"}\n");
    std::string loose = folder.Write("loose.json", "{\"a\":1}");
    paths.push_back(pair);
    paths.push_back(loose);

    ScriptRun r = Format(options, paths);
    // Exit code 1 because at least one file was refused.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
    for (const Case& c : kCases)
    {
      SCOPED_TRACE(c.name);
      std::string path = folder.path + "/" + c.name;
      EXPECT_NE(r.err.find(path + ": " + c.reason + "\n"), std::string::npos) << r.err;
      // Both streams together must name each hostile file exactly once.
      EXPECT_EQ(LinesNaming(r.err + r.out, path), 1u) << r.err;
      EXPECT_EQ(ReadFile(path), c.bytes) << "never rewritten";
    }
    EXPECT_NE(r.err.find(folder.path + "/missing.json: cannot be read (No such file or directory)\n"),
              std::string::npos)
      << r.err;
    EXPECT_NE(r.err.find(folder.path + "/folder.json: cannot be read (Is a directory)\n"), std::string::npos) << r.err;
    // pair.json must pass silently in both modes.
    EXPECT_EQ(LinesNaming(r.err + r.out, pair), 0u) << "a surrogate pair is valid and laid out";
    if (std::string(options) == "--check")
    {
      EXPECT_NE(r.err.find(loose + " is not laid out"), std::string::npos) << r.err;
      EXPECT_EQ(ReadFile(loose), "{\"a\":1}");
    }
    else
      EXPECT_EQ(ReadFile(loose), "{\"a\": 1}\n");
  }
}
