// An element type that counts its copies and destructions, for balance tests of the containers.
#pragma once

struct Counted
{
  static int live;
  static int copies;
  int value = 0;

  Counted() { ++live; }
  explicit Counted(int v) : value(v) { ++live; }
  Counted(const Counted& other) : value(other.value)
  {
    ++live;
    ++copies;
  }
  Counted& operator=(const Counted& other)
  {
    value = other.value;
    return *this;
  }
  ~Counted()
  {
    --live;
    value = -999; // a destroyed element reads as garbage
  }
  static void Reset()
  {
    live = 0;
    copies = 0;
  }
};
