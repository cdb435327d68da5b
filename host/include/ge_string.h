// Host strings, file names and times.
#pragma once
#include <string>
#include "ge_types.h"

class String
{
public:
  String() {}
  String(const char* text) : text_(text ? text : "") {}
  String(const std::string& text) : text_(text) {}

  LONG GetLength() const { return (LONG)text_.size(); }
  Bool Content() const { return text_.empty() ? FALSE : TRUE; }
  // Copies at most size - 1 bytes and always terminates (nothing is written when size < 1).
  void GetCString(char* buffer, LONG size) const;
  void SetCString(const char* text) { text_ = text ? text : ""; }
  std::string Std() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  // Character at pos, 0 outside the string.
  LONG operator[](LONG pos) const { return pos >= 0 && pos < GetLength() ? (UCHAR)text_[(size_t)pos] : 0; }
  String SubStr(LONG start, LONG count) const;
  Bool FindFirst(const String& what, LONG* pos, LONG start = 0) const;

  String& operator+=(const String& b)
  {
    text_ += b.text_;
    return *this;
  }
  friend String operator+(const String& a, const String& b) { return String(a.text_ + b.text_); }
  friend bool operator==(const String& a, const String& b) { return a.text_ == b.text_; }
  friend bool operator!=(const String& a, const String& b) { return a.text_ != b.text_; }
  friend bool operator<(const String& a, const String& b) { return a.text_ < b.text_; }

private:
  std::string text_;
};

String LongToString(LONG value);
// Shortest text that reads back to the same value ("%.17g" style, trailing zeros dropped).
String RealToString(Real value);
// A number for display: fixed point with nnk decimals (up to 3, trailing zeros dropped, when nnk is negative),
// at least vvk digits before the point; "nan", "inf", "-inf" for the others.
// vvk leading digits (filled with xchar), nnk digits after the point (-1: up to three, trailing zeros dropped);
// e: exponent form, the mantissa with nnk digits after the point and a signed two-digit exponent (1.2345e+03).
String FloatToString(Real value, LONG vvk = -1, LONG nnk = -1, Bool e = FALSE, UWORD xchar = '0');

// A path with '/' separators.
class Filename
{
public:
  Filename() {}
  Filename(const String& path) : path_(path) {}
  Filename(const char* path) : path_(path) {}

  String GetString() const { return path_; }
  void SetString(const String& path) { path_ = path; }
  Bool Content() const { return path_.Content(); }
  // Appends one path component, adding a separator where needed.
  void AddLast(const String& part);
  // The last component.
  Filename GetFile() const;
  // Everything before the last component (empty for a bare name).
  Filename GetDirectory() const;
  // The extension without its dot, empty when there is none.
  String GetSuffix() const;
  // Replaces the last component's extension by suffix (added when there is none).
  void SetSuffix(const String& suffix);

  friend bool operator==(const Filename& a, const Filename& b) { return a.path_ == b.path_; }
  friend bool operator!=(const Filename& a, const Filename& b) { return a.path_ != b.path_; }
  friend Filename operator+(const Filename& a, const Filename& b)
  {
    Filename r(a);
    r.AddLast(b.GetString());
    return r;
  }

private:
  String path_;
};

// A time as a fraction; seconds are 0 when the denominator is 0.
class BaseTime
{
public:
  BaseTime() : numerator_(0.0), denominator_(1.0) {}
  explicit BaseTime(Real seconds) : numerator_(seconds), denominator_(1.0) {}
  BaseTime(Real numerator, Real denominator) : numerator_(numerator), denominator_(denominator) {}

  Real Get() const { return denominator_ != 0.0 ? numerator_ / denominator_ : 0.0; }
  Real GetNumerator() const { return numerator_; }
  Real GetDenominator() const { return denominator_; }
  void SetNumerator(Real n) { numerator_ = n; }
  void SetDenominator(Real d) { denominator_ = d; }
  // The frame that holds this time at fps frames per second (a hair of tolerance absorbs rounding).
  LONG GetFrame(Real fps) const;

  friend BaseTime operator+(const BaseTime& a, const BaseTime& b) { return BaseTime(a.Get() + b.Get()); }
  friend BaseTime operator-(const BaseTime& a, const BaseTime& b) { return BaseTime(a.Get() - b.Get()); }
  friend bool operator==(const BaseTime& a, const BaseTime& b) { return a.Get() == b.Get(); }
  friend bool operator!=(const BaseTime& a, const BaseTime& b) { return a.Get() != b.Get(); }
  friend bool operator<(const BaseTime& a, const BaseTime& b) { return a.Get() < b.Get(); }

private:
  Real numerator_;
  Real denominator_;
};
