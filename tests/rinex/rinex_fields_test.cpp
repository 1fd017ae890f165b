#include "rinex/rinex_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct IntegerCase {
  const char* line;
  int column;
  int width;
  int expected;
};

TEST(RinexFieldsTest, IntegerAtReadsLikeAtoiFromItsColumn) {
  const std::vector<IntegerCase> cases = {
      {"    30.000", 1, 0, 30},        // decimals are not part of an integer
      {"     4    L1    C1", 1, 0, 4},
      {"  -5x", 1, 0, -5},
      {"  +7", 1, 0, 7},
      {"      ", 1, 0, 0},             // blanks only
      {"abc", 1, 0, 0},                // no digits
      {"12", 5, 0, 0},                 // beyond the end of the line
      {"  2005    04", 7, 0, 4},
      {"        4", 1, 0, 4},          // leading blanks run into the next field
      {"1234", 1, 2, 12},              // width limits the text
      {" 8G 3", 1, 2, 8},
      {"  0", 1, 0, 0},
      {"99999999999999", 1, 0, 2147483647},  // clamped
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(IntegerAt(c.line, std::strlen(c.line), c.column, c.width), c.expected)
        << "\"" << c.line << "\" at " << c.column;
  }
}

struct RealCase {
  const char* line;
  int column;
  double expected;
};

TEST(RinexFieldsTest, RealAtReadsDecimalNumbersInAnyLocale) {
  const std::vector<RealCase> cases = {
      {" -3976219.5082  3382372.5671", 1, -3976219.5082},
      {" -3976219.5082  3382372.5671", 15, 3382372.5671},
      {"     0.500", 1, 0.5},
      {"  1.5E3", 1, 1500.0},
      {"  1.5e-2", 1, 0.015},
      {"  -.5", 1, -0.5},
      {"  5.", 1, 5.0},
      {"  1e", 1, 1.0},     // an exponent without digits is not part of it
      {"  +2", 1, 2.0},
      {"  abc", 1, 0.0},
      {"  .", 1, 0.0},
      {"  inf", 1, 0.0},    // decimal numbers only
      {"", 1, 0.0},
  };
  for (const RealCase& c : cases) {
    EXPECT_DOUBLE_EQ(RealAt(c.line, std::strlen(c.line), c.column), c.expected)
        << "\"" << c.line << "\" at " << c.column;
  }
}

TEST(RinexFieldsTest, ColumnsAtPadsWithBlanks) {
  EXPECT_EQ(ColumnsAt("abcdef", 6, 2, 3), "bcd");
  EXPECT_EQ(ColumnsAt("abcdef", 6, 5, 4), "ef  ");
  EXPECT_EQ(ColumnsAt("abc", 3, 10, 2), "  ");
}

TEST(RinexFieldsTest, FreeFormatScanStopsAtTheFirstMismatchAndKeepsTheRest) {
  int v[5] = {-1, -1, -1, -1, -1};
  double s = -1.0;
  const std::string epoch = " 05  4  2  0 59 30.0050000  0  8G 3G 7";
  EXPECT_EQ(ScanIntegersThenReal(epoch.data(), epoch.size(), v, 5, s), 6);
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[4], 59);
  EXPECT_DOUBLE_EQ(s, 30.005);

  const std::string continuation = "                                G24G12G20";
  EXPECT_EQ(ScanIntegersThenReal(continuation.data(), continuation.size(), v, 5, s), 0);
  EXPECT_EQ(v[0], 5);
  EXPECT_DOUBLE_EQ(s, 30.005);

  const std::string partial = " 06 12";
  EXPECT_EQ(ScanIntegersThenReal(partial.data(), partial.size(), v, 5, s), 2);
  EXPECT_EQ(v[0], 6);
  EXPECT_EQ(v[1], 12);
  EXPECT_EQ(v[2], 2);  // kept
  EXPECT_DOUBLE_EQ(s, 30.005);
}

}  // namespace
