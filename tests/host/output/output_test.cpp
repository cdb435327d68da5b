// The three text outputs: each captured apart, the debug output's buffer, nesting and echo.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "api_output.h"
#include "host_output.h"

using host::output::Capture;
using host::output::Channel;

// Three captures are open at once, and each records only writes to its own channel.
TEST(Output, EachChannelIsCapturedApart)
{
  Capture console(Channel::Console);
  Capture debug(Channel::Debug);
  Capture out(Channel::Stdout);
  host::output::Write(Channel::Console, "to the console");
  GeDebugOut("to the %s output, %d", "debug", 7);
  std::printf("printf %d\n", 42);
  std::cout << "stream" << std::endl;
  host::output::Write(Channel::Stdout, "host line");

  EXPECT_EQ(console.Lines(), std::vector<std::string>{"to the console"});
  EXPECT_EQ(debug.Lines(), std::vector<std::string>{"to the debug output, 7"});
  // Text keeps each line's newline and Lines drops it; printf and std::cout output interleave in
  // call order with the host's Stdout writes.
  EXPECT_EQ(out.Text(), "printf 42\nstream\nhost line\n");
  EXPECT_EQ(out.Lines(), (std::vector<std::string>{"printf 42", "stream", "host line"}));
}

TEST(Output, DebugOutputFormatsThroughA2048ByteBufferAsOneEntry)
{
  Capture debug(Channel::Debug);
  // The 3000 characters cycle through the alphabet, so the truncation point shows: the entry keeps
  // exactly the first 2047 characters.
  std::string longText(3000, 'x');
  for (size_t i = 0; i < longText.size(); ++i)
    longText[i] = (char)('a' + i % 26);
  GeDebugOut("%s", longText.c_str());
  // Embedded newlines do not split a debug entry, so the matrix stays one line.
  GeDebugOut("\n { (1.00|2.00|3.00)\n   (4.00|5.00|6.00) }");
  // An empty result still counts as an entry.
  GeDebugOut("%s", "");
  ASSERT_EQ(debug.Lines().size(), 3u);
  EXPECT_EQ(debug.Lines()[0], longText.substr(0, 2047));
  EXPECT_EQ(debug.Lines()[1], "\n { (1.00|2.00|3.00)\n   (4.00|5.00|6.00) }");
  EXPECT_EQ(debug.Lines()[2], "");
}

TEST(Output, CapturesNestAndTheOlderResumes)
{
  for (Channel channel : {Channel::Console, Channel::Debug, Channel::Stdout})
  {
    SCOPED_TRACE((int)channel);
    Capture outer(channel);
    host::output::Write(channel, "one");
    {
      // The inner capture takes the channel while it lives, so "two" never reaches the outer one,
      // which resumes afterwards.
      Capture inner(channel);
      host::output::Write(channel, "two");
      EXPECT_EQ(inner.Lines(), std::vector<std::string>{"two"});
    }
    host::output::Write(channel, "three");
    EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"one", "three"}));
  }
}

TEST(Output, UncapturedEntriesGoToTheEcho)
{
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // The echo gets only uncaptured entries: "captured" goes to the capture, and after the echo is
  // cleared "dropped" goes nowhere.
  host::output::SetEcho(Channel::Debug, file);
  GeDebugOut("echoed %d", 1);
  {
    Capture debug(Channel::Debug);
    GeDebugOut("captured");
  }
  host::output::SetEcho(Channel::Debug, nullptr);
  GeDebugOut("dropped");
  std::rewind(file);
  char buffer[64] = {0};
  size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, file);
  std::fclose(file);
  // The echo ends each entry with a newline.
  EXPECT_EQ(std::string(buffer, n), "echoed 1\n");
}
