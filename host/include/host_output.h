// The host's side of its text outputs: writing to a channel, echoes and captures that tests read.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "api_output.h"

namespace host
{
namespace output
{
enum class Channel
{
  Console,
  Debug,
  Stdout,
};

// Size of the formatting buffer of GeDebugOut, terminating zero included.
const int kDebugBufferSize = 2048;

// Writes text to a channel as one entry: console and debug entries go to their capture or echo;
// the standard output gets the text followed by a newline.
void Write(Channel channel, const std::string& text);

// Where console and debug entries go while no capture is active: a stream (stderr by default for the
// console, nothing for the debug output) or null to drop them.
void SetEcho(Channel channel, std::FILE* stream);

// Collects what one channel receives while it lives. Captures of one channel nest: the newest one
// receives, and the older one resumes when it ends. The standard output is captured at the file
// descriptor, so text printed with the C runtime's printf is caught too.
class Capture
{
public:
  explicit Capture(Channel channel);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The entries so far (for the standard output: its lines, without their newlines).
  std::vector<std::string> Lines() const;
  // Everything so far: the entries, each followed by a newline (the standard output as written).
  std::string Text() const;

  struct State;

private:
  Channel channel_;
  State* state_;
};
} // namespace output
} // namespace host
