// Text written to a file in large blocks, with numbers formatted by std::to_chars: no formatting call per number.
#pragma once
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host
{
namespace files
{
class BufferedText
{
public:
  // Writes to file, which stays the caller's; nothing reaches it before Flush or the buffer filling.
  explicit BufferedText(std::FILE* file) : file_(file), buffer_(new char[kBufferBytes]) {}
  BufferedText(const BufferedText&) = delete;
  BufferedText& operator=(const BufferedText&) = delete;

  void Char(char c)
  {
    Room(1);
    buffer_[used_++] = c;
  }
  void Text(const char* text, size_t size)
  {
    if (size > kBufferBytes / 2)
    {
      Flush();
      ok_ = ok_ && std::fwrite(text, 1, size, file_) == size;
      return;
    }
    Room(size);
    std::memcpy(buffer_.get() + used_, text, size);
    used_ += size;
  }
  void Text(const char* text) { Text(text, std::strlen(text)); }
  // As printf's "%.17g" writes it: enough digits for every double to read back as itself.
  void Real(double value)
  {
    Room(kMaxNumberBytes);
    used_ = (size_t)(std::to_chars(At(), End(), value, std::chars_format::general, kRealDigits).ptr - buffer_.get());
  }
  void Integer(long long value)
  {
    Room(kMaxNumberBytes);
    used_ = (size_t)(std::to_chars(At(), End(), value).ptr - buffer_.get());
  }
  // Writes what is buffered; false once any write failed.
  bool Flush()
  {
    ok_ = ok_ && (used_ == 0 || std::fwrite(buffer_.get(), 1, used_, file_) == used_);
    used_ = 0;
    return ok_;
  }

private:
  static const size_t kBufferBytes = size_t(1) << 20;
  static const size_t kMaxNumberBytes = 32; // "-1.2345678901234567e-308" and any 64-bit integer fit
  static const int kRealDigits = 17;

  void Room(size_t bytes)
  {
    if (used_ + bytes > kBufferBytes)
      Flush();
  }
  char* At() { return buffer_.get() + used_; }
  char* End() { return buffer_.get() + kBufferBytes; }

  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool ok_ = true;
};
} // namespace files
} // namespace host
