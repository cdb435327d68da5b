// Text with numbers formatted by std::to_chars, in a block in memory or written to a file in large blocks: no
// formatting call per number, and blocks of a large file can be made on several threads and written in order.
#pragma once
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host
{
namespace files
{
// Reals are written as printf's "%.17g" writes them: enough digits for every double to read back as itself.
const int kRealDigits = 17;

class TextBlock
{
public:
  void Char(char c)
  {
    Room(1);
    data_[size_++] = c;
  }
  void Text(const char* chars, size_t size)
  {
    Room(size);
    std::memcpy(data_.get() + size_, chars, size);
    size_ += size;
  }
  void Text(const char* chars) { Text(chars, std::strlen(chars)); }
  void Real(double value)
  {
    Room(kMaxNumberBytes);
    size_ = End(std::to_chars(At(), At() + kMaxNumberBytes, value, std::chars_format::general, kRealDigits).ptr);
  }
  void Integer(long long value)
  {
    Room(kMaxNumberBytes);
    size_ = End(std::to_chars(At(), At() + kMaxNumberBytes, value).ptr);
  }
  const char* Data() const { return data_.get(); }
  size_t Size() const { return size_; }
  void Clear() { size_ = 0; }

private:
  static constexpr size_t kMaxNumberBytes = 32; // "-1.2345678901234567e-308" and any 64-bit integer fit
  static constexpr size_t kFirstCapacity = size_t(1) << 16;

  char* At() { return data_.get() + size_; }
  size_t End(const char* end) const { return (size_t)(end - data_.get()); }
  void Room(size_t bytes)
  {
    if (size_ + bytes <= capacity_)
      return;
    size_t capacity = std::max(std::max(kFirstCapacity, 2 * capacity_), size_ + bytes);
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0)
      std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// A text block written to a file whenever it passes 1 MB; the file stays the caller's.
class BufferedText
{
public:
  explicit BufferedText(std::FILE* file) : file_(file) {}
  BufferedText(const BufferedText&) = delete;
  BufferedText& operator=(const BufferedText&) = delete;

  void Char(char c) { block_.Char(c), Spill(); }
  void Text(const char* chars, size_t size)
  {
    // A large text goes to the file as it is rather than through the block.
    if (size >= kBlockBytes)
    {
      Flush();
      ok_ = ok_ && std::fwrite(chars, 1, size, file_) == size;
      return;
    }
    block_.Text(chars, size), Spill();
  }
  void Text(const char* chars) { block_.Text(chars), Spill(); }
  void Real(double value) { block_.Real(value), Spill(); }
  void Integer(long long value) { block_.Integer(value), Spill(); }
  // Writes what is held; false once any write failed.
  bool Flush()
  {
    ok_ = ok_ && (block_.Size() == 0 || std::fwrite(block_.Data(), 1, block_.Size(), file_) == block_.Size());
    block_.Clear();
    return ok_;
  }

private:
  static constexpr size_t kBlockBytes = size_t(1) << 20;
  void Spill()
  {
    if (block_.Size() >= kBlockBytes)
      Flush();
  }

  std::FILE* file_;
  TextBlock block_;
  bool ok_ = true;
};
} // namespace files
} // namespace host
