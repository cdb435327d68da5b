// FloatToString: numbers as the parameter panel shows them.
#include <cmath>
#include <cstdio>
#include <string>

#include "ge_string.h"

namespace
{
const LONG kDefaultDecimals = 3;
const LONG kMaxDecimals = 17;
const LONG kMaxLeadingDigits = 40;
} // namespace

String FloatToString(Real value, LONG vvk, LONG nnk, Bool e, UWORD xchar)
{
  if (std::isnan(value))
    return String("nan");
  if (std::isinf(value))
    return String(value > 0.0 ? "inf" : "-inf");
  // A negative nnk picks 3 decimals and turns on the trimming below; a count above 17 is cut to
  // 17, and a negative vvk means no padding.
  LONG decimals = nnk < 0 ? kDefaultDecimals : (nnk > kMaxDecimals ? kMaxDecimals : nnk);
  LONG width = vvk < 0 ? 0 : (vvk > kMaxLeadingDigits ? kMaxLeadingDigits : vvk);
  char buffer[400];
  std::snprintf(buffer, sizeof(buffer), e ? "%.*e" : "%.*f", (int)decimals, value);
  std::string text(buffer);
  // Trailing zeros are cut only in that default mode with fixed notation: 1.500 becomes 1.5 and
  // 2.000 becomes 2.
  if (nnk < 0 && !e && text.find('.') != std::string::npos)
  {
    while (text.back() == '0')
      text.pop_back();
    if (text.back() == '.')
      text.pop_back();
  }
  // A small negative value rounds to a negative zero, e.g. -0.0001 prints as -0.000 and trims to
  // -0, which is shown as 0.
  if (text == "-0")
    text = "0";
  bool negative = !text.empty() && text[0] == '-';
  std::string digits = negative ? text.substr(1) : text;
  size_t point = digits.find_first_of(".e");
  size_t leading = point == std::string::npos ? digits.size() : point;
  // Pads the digits before the point or exponent, after the sign: value -5, vvk 3, xchar ' ' gives
  // "-  5". An xchar outside ASCII pads with '0'.
  if ((LONG)leading < width)
    digits.insert(0, (size_t)width - leading, xchar < 128 ? (char)xchar : '0');
  return String((negative ? "-" : "") + digits);
}
