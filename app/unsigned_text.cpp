/*
 * Converts between field text and a 32-bit value; parsing moves one index through blanks, digits
 * and blanks, and stores the value only once the whole text has matched.
 */
#include "app/unsigned_text.h"

const char kNotAnUnsignedMessage[] = "Please enter a positive integer.";

bool ParseUnsignedText(const std::string& text, std::uint32_t* value) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  const size_t firstDigit = i;
  std::uint64_t number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Checked per digit, so the 64-bit number peaks at 42949672959 and cannot wrap.
    if (number > UINT32_MAX) return false;
    ++i;
  }
  if (i == firstDigit) return false;
  while (i < text.size() && blank(text[i])) ++i;
  if (i != text.size()) return false;
  *value = static_cast<std::uint32_t>(number);
  return true;
}

std::string UnsignedText(std::uint32_t value) { return std::to_string(value); }
