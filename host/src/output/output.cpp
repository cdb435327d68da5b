// The three text outputs and their captures.
#include "api_output.h"
#include "ge_string.h"
#include "host_output.h"

#include <unistd.h>

#include <cstdarg>
#include <mutex>

namespace host
{
namespace output
{
// Each capture owns one State, and captures of the same channel are stacked through previous.
// Write sends console and debug text only to the newest capture, so an older capture gets nothing
// while a newer one is open.
struct Capture::State
{
  Capture::State* previous = nullptr;
  std::vector<std::string> entries; // console and debug output
  std::FILE* file = nullptr;        // standard output: where fd 1 points while this capture is newest
  int savedFd = -1;                 // standard output: what fd 1 was before
};

namespace
{
// Shared by all threads and guarded by lock. newest holds the top of each channel's capture stack.
// echo holds where uncaptured console or debug text goes: by default the first index goes to
// stderr and the second is dropped.
struct Channels
{
  std::mutex lock;
  Capture::State* newest[3] = {nullptr, nullptr, nullptr};
  std::FILE* echo[2] = {stderr, nullptr};
};

Channels& GetChannels()
{
  static Channels* channels = new Channels(); // plug-ins may print during static teardown
  return *channels;
}

int IndexOf(Channel channel)
{
  return static_cast<int>(channel);
}

// Standard output skips the lock and the capture stack: a capture sees this text only because fd 1
// has been redirected to its temporary file.
void WriteStdout(const std::string& text)
{
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

std::string ReadWhole(std::FILE* file)
{
  std::string text;
  // Flushing pushes buffered stdout bytes into the file first, so ftell measures everything
  // written so far.
  std::fflush(stdout);
  long end = std::ftell(file);
  std::rewind(file);
  // A failing ftell returns -1, which gives an empty result.
  text.resize(end > 0 ? (size_t)end : 0);
  if (!text.empty())
    text.resize(std::fread(&text[0], 1, text.size(), file));
  // The FILE and fd 1 share one file offset after dup2, so seeking back to the end keeps later
  // output appended rather than overwriting what was read.
  std::fseek(file, 0, SEEK_END);
  return text;
}
} // namespace

void Write(Channel channel, const std::string& text)
{
  // Console and debug text goes to the newest capture if there is one, else to the echo stream
  // with a newline and a flush, else nowhere.
  if (channel == Channel::Stdout)
  {
    WriteStdout(text);
    return;
  }
  Channels& c = GetChannels();
  std::lock_guard<std::mutex> guard(c.lock);
  int index = IndexOf(channel);
  if (Capture::State* capture = c.newest[index])
  {
    capture->entries.push_back(text);
    return;
  }
  if (std::FILE* echo = c.echo[index])
  {
    std::fwrite(text.data(), 1, text.size(), echo);
    std::fputc('\n', echo);
    std::fflush(echo);
  }
}

void SetEcho(Channel channel, std::FILE* stream)
{
  if (channel == Channel::Stdout)
    return;
  Channels& c = GetChannels();
  std::lock_guard<std::mutex> guard(c.lock);
  c.echo[IndexOf(channel)] = stream;
}

Capture::Capture(Channel channel) : channel_(channel), state_(new State())
{
  Channels& c = GetChannels();
  std::lock_guard<std::mutex> guard(c.lock);
  if (channel == Channel::Stdout)
  {
    // Flushing first keeps output buffered before the capture out of its file.
    std::fflush(stdout);
    state_->file = std::tmpfile();
    state_->savedFd = dup(STDOUT_FILENO);
    // fd 1 is redirected only when both the temporary file and the saved descriptor exist.
    // Otherwise nothing is redirected, and Text reads an empty file or returns nothing.
    if (state_->file && state_->savedFd >= 0)
      dup2(fileno(state_->file), STDOUT_FILENO);
  }
  state_->previous = c.newest[IndexOf(channel)];
  c.newest[IndexOf(channel)] = state_;
}

Capture::~Capture()
{
  Channels& c = GetChannels();
  std::lock_guard<std::mutex> guard(c.lock);
  // Captures end in reverse order of their start; an out-of-order end unlinks this one only.
  Capture::State** link = &c.newest[IndexOf(channel_)];
  // Walks the previous links to the slot pointing at this state. If no slot does, nothing is
  // unlinked.
  while (*link && *link != state_)
    link = &(*link)->previous;
  if (*link)
    *link = state_->previous;
  if (channel_ == Channel::Stdout)
  {
    // Flushing makes output written during the capture reach the temporary file before fd 1 is
    // pointed back at the saved descriptor.
    std::fflush(stdout);
    if (state_->savedFd >= 0)
    {
      dup2(state_->savedFd, STDOUT_FILENO);
      close(state_->savedFd);
    }
    if (state_->file)
      std::fclose(state_->file);
  }
  delete state_;
}

std::vector<std::string> Capture::Lines() const
{
  if (channel_ != Channel::Stdout)
  {
    std::lock_guard<std::mutex> guard(GetChannels().lock);
    return state_->entries;
  }
  // Standard output is split at newlines: "a\n\nb\n" gives "a", "", "b", and a trailing newline
  // adds no empty line.
  std::vector<std::string> lines;
  std::string text = Text();
  size_t start = 0;
  while (start < text.size())
  {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string Capture::Text() const
{
  if (channel_ == Channel::Stdout)
    return state_->file ? ReadWhole(state_->file) : std::string();
  std::lock_guard<std::mutex> guard(GetChannels().lock);
  std::string text;
  for (const std::string& entry : state_->entries)
    text += entry + "\n";
  return text;
}
} // namespace output
} // namespace host

void GeDebugOut(const char* format, ...)
{
  char buffer[host::output::kDebugBufferSize];
  buffer[0] = 0;
  if (format)
  {
    va_list args;
    va_start(args, format);
    // vsnprintf truncates to the buffer size less one. A null format or an encoding error sends an
    // empty line.
    int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0)
      buffer[0] = 0;
  }
  host::output::Write(host::output::Channel::Debug, buffer);
}

void GeDebugOut(const String& text)
{
  host::output::Write(host::output::Channel::Debug, text.Std());
}

void GePrint(const String& text)
{
  host::output::Write(host::output::Channel::Console, text.Std());
}
