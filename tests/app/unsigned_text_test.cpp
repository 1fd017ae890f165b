// The Options field's number: what is accepted and what is refused.
#include "app/unsigned_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The blanks may be spaces or tabs on either side, leading zeros do not change the number, and
// 4294967295 is the largest value a 32-bit unsigned holds.
TEST(UnsignedText, AcceptsDigitsWithBlanksAround) {
  const struct {
    const char* text;
    std::uint32_t value;
  } cases[] = {
      {"120", 120}, {"0", 0}, {"  300", 300}, {"300  ", 300}, {"\t42\t", 42},
      {"007", 7},   {"4294967295", 4294967295u},
  };
  for (const auto& c : cases) {
    // No case expects 99, so a parse that returned true without storing its number would fail the
    // comparison below.
    std::uint32_t value = 99;
    EXPECT_TRUE(ParseUnsignedText(c.text, &value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// 4294967296 is one past the 32-bit range, and the twenty nines exceed even 64 bits, so a sum that
// wrapped round would be caught.
TEST(UnsignedText, RefusesAnythingElseAndLeavesTheValue) {
  const char* cases[] = {"",    "   ",  "-5",  "+5",  "abc", "12a", "1 2", "1.5",
                         "0x10", "4294967296", "99999999999999999999", "-0"};
  for (const char* text : cases) {
    std::uint32_t value = 99;
    EXPECT_FALSE(ParseUnsignedText(text, &value)) << text;
    EXPECT_EQ(value, 99u) << text;
  }
}

TEST(UnsignedText, WritesTheValueAsTheFieldShowsIt) {
  EXPECT_EQ(UnsignedText(120), "120");
  EXPECT_EQ(UnsignedText(0), "0");
  EXPECT_EQ(UnsignedText(4294967295u), "4294967295");
  EXPECT_STREQ(kNotAnUnsignedMessage, "Please enter a positive integer.");
}

}  // namespace
