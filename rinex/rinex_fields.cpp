/*
 * Turns fixed columns or free text into numbers, working on a pointer range rather than a
 * terminated string, so nothing past the given length is read. IntegerAt, RealAt and
 * ScanIntegersThenReal skip white space themselves, then hand the position to ParseInteger or
 * ParseReal, which move it only when they succeed. That lets the scan carry on from where the last
 * value ended.
 */
#include "rinex/rinex_fields.h"

#include <charconv>
#include <climits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an integer at p (sign, then digits). False, p unchanged, without a
// digit.
bool ParseInteger(const char*& p, const char* end, int& value) {
  const char* q = p;
  bool negative = false;
  if (q < end && (*q == '+' || *q == '-')) negative = (*q++ == '-');
  if (q >= end || !IsDigit(*q)) return false;
  long long v = 0;
  while (q < end && IsDigit(*q)) {
    // Once v reaches 100000000000 further digits are passed over but not added, so v cannot
    // overflow and still ends up clamped: 123456789012345 stops at 123456789012 and gives INT_MAX.
    if (v < 100000000000LL) v = v * 10 + (*q - '0');
    ++q;
  }
  if (negative) v = -v;
  value = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
  p = q;
  return true;
}

// Reads a decimal number at p. False, p unchanged, without a digit in its
// mantissa.
bool ParseReal(const char*& p, const char* end, double& value) {
  const char* q = p;
  bool negative = false;
  if (q < end && (*q == '+' || *q == '-')) negative = (*q++ == '-');
  const char* start = q;
  int digits = 0;
  while (q < end && IsDigit(*q)) ++q, ++digits;
  if (q < end && *q == '.') {
    ++q;
    while (q < end && IsDigit(*q)) ++q, ++digits;
  }
  if (digits == 0) return false;
  // The exponent is taken only when a digit follows it; "1.5E" reads as 1.5 and leaves p at the E.
  if (q < end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    if (e < end && (*e == '+' || *e == '-')) ++e;
    if (e < end && IsDigit(*e)) {
      while (e < end && IsDigit(*e)) ++e;
      q = e;
    }
  }
  double v = 0.0;
  // start lies behind the sign because from_chars accepts no "+". A value outside the range of
  // double leaves v at 0.0.
  std::from_chars(start, q, v, std::chars_format::general);
  value = negative ? -v : v;
  p = q;
  return true;
}

}  // namespace

int IntegerAt(const char* line, size_t length, int column, int width) {
  if (column < 1 || static_cast<size_t>(column) > length) return 0;
  const char* p = line + column - 1;
  const char* end = line + length;
  // The limit is set before blanks are skipped, so they count towards width: "   12345" with width
  // 6 gives 123.
  if (width > 0 && static_cast<size_t>(end - p) > static_cast<size_t>(width)) end = p + width;
  while (p < end && IsBlank(*p)) ++p;
  int value = 0;
  return ParseInteger(p, end, value) ? value : 0;
}

double RealAt(const char* line, size_t length, int column) {
  if (column < 1 || static_cast<size_t>(column) > length) return 0.0;
  const char* p = line + column - 1;
  const char* end = line + length;
  while (p < end && IsBlank(*p)) ++p;
  double value = 0.0;
  return ParseReal(p, end, value) ? value : 0.0;
}

std::string ColumnsAt(const char* line, size_t length, int column, int width) {
  std::string text(static_cast<size_t>(width), ' ');
  for (int i = 0; i < width; ++i) {
    // A column below 1 wraps to a huge offset and so reads as a blank; width must not be negative.
    const size_t at = static_cast<size_t>(column - 1 + i);
    if (at < length) text[static_cast<size_t>(i)] = line[at];
  }
  return text;
}

int ScanIntegersThenReal(const char* text, size_t length, int* ints, int count, double& real) {
  const char* p = text;
  const char* end = text + length;
  int read = 0;
  for (; read < count; ++read) {
    while (p < end && IsWhite(*p)) ++p;
    // White space is not required between values: "12-3" reads as 12 and -3.
    if (!ParseInteger(p, end, ints[read])) return read;
  }
  while (p < end && IsWhite(*p)) ++p;
  if (!ParseReal(p, end, real)) return read;
  return read + 1;
}

std::string WithoutTrailingBlanks(const std::string& text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}
