/*
 * Checks the building blocks for reading navigation files: the syntax and type taken from a file's
 * first line, the test for whether a line starts a record, and the set that detects repeated
 * records, together with its hash. The syntax found by the first is what the second takes as
 * input. The tests share no state.
 */
#include "rinex/nav_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(NavRecordsTest, VersionLineGivesTheSyntaxAndTheType) {
  struct Case {
    const char* line;
    NavSyntax syntax;
    // The expected opposite of NotNavigation(), independent of the syntax: an observation line of
    // 3.04 has a known syntax but is false here, while an empty line has an unknown syntax and is
    // still true.
    bool navigation;
  } cases[] = {
      {"     2.11           N: GPS NAV DATA                         RINEX VERSION / TYPE", NAV_SYNTAX_2, true},
      {"     2.01           G: GLONASS NAV DATA                     RINEX VERSION / TYPE", NAV_SYNTAX_2, true},
      {"     3.04           NAVIGATION DATA     MIXED               RINEX VERSION / TYPE", NAV_SYNTAX_3, true},
      {"     4.00           NAVIGATION DATA     M                   RINEX VERSION / TYPE", NAV_SYNTAX_4, true},
      {"     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE", NAV_SYNTAX_3, false},
      {"     3.00           C                                       RINEX VERSION / TYPE", NAV_SYNTAX_3, false},
      {"     5.00           NAVIGATION DATA     M                   RINEX VERSION / TYPE", NAV_SYNTAX_UNKNOWN, true},
      {"     2.11           N: GPS NAV DATA", NAV_SYNTAX_UNKNOWN, true},  // no label
      {"", NAV_SYNTAX_UNKNOWN, true},
  };
  for (const Case& c : cases) {
    const NavVersionLine line = ParseNavVersionLine(c.line, std::strlen(c.line));
    EXPECT_EQ(line.syntax, c.syntax) << c.line;
    EXPECT_EQ(!line.NotNavigation(), c.navigation) << c.line;
  }
  // Index 2 must stay the 3.04 row; a row added above it breaks this check.
  EXPECT_EQ(ParseNavVersionLine(cases[2].line, std::strlen(cases[2].line)).version, "3.04");
}

TEST(NavRecordsTest, RecordStartsAreToldByEachVersionsSyntax) {
  struct Case {
    // The syntax is an input because the same text can count differently: the "G01 2023" line
    // starts a record under syntax 3, but under syntax 4 the ">" line does.
    NavSyntax syntax;
    const char* line;
    bool starts;
  } cases[] = {
      {NAV_SYNTAX_2, " 3 05  4  2  0  0  0.0 1.000000000000D-05", true},
      {NAV_SYNTAX_2, "12 05  4  2  0  0  0.0 1.000000000000D-05", true},
      {NAV_SYNTAX_2, "    1.000000000000D-03-2.000000000000D-03", false},
      {NAV_SYNTAX_2, "   -1.000000000000D-03", false},
      {NAV_SYNTAX_2, "", false},
      {NAV_SYNTAX_3, "G01 2023 03 12 00 00 00 2.037500962615e-04", true},
      {NAV_SYNTAX_3, "C05 2021 01 01 00 00 00 -.426337239332e-03", true},
      {NAV_SYNTAX_3, "S23 2021 01 01 00 00 00", true},
      {NAV_SYNTAX_3, "     5.900000000000e+01-6.681250000000e+01", false},
      {NAV_SYNTAX_3, "X01 2021 01 01 00 00 00", false},
      {NAV_SYNTAX_3, "G1  2021 01 01 00 00 00", false},
      {NAV_SYNTAX_4, "> EPH G01 LNAV", true},
      {NAV_SYNTAX_4, "> STO C21 CNVX", true},
      {NAV_SYNTAX_4, "> EOP G27 CNVX", true},
      {NAV_SYNTAX_4, "> ION G12 LNAV", true},
      {NAV_SYNTAX_4, "G01 2023 03 12 00 00 00 2.037500962615e-04", false},  // a record's own first line
      {NAV_SYNTAX_4, "    2023 03 12 00 20 00 BDGA", false},
      {NAV_SYNTAX_UNKNOWN, "> EPH G01 LNAV", false},
      {NAV_SYNTAX_UNKNOWN, "G01 2023 03 12 00 00 00", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartsNavRecord(c.syntax, c.line, std::strlen(c.line)), c.starts) << c.syntax << " " << c.line;
}

// Each key word holds its bytes lowest first, so 00 to 07 become 0x0706050403020100.
TEST(NavRecordsTest, SipHashGivesThePublishedValue) {
  // Key 00 01 .. 0f, message 00 01 .. 0e: the example of the SipHash paper.
  const uint64_t key[2] = {0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  // Built byte by byte because the message begins with a zero byte, which would end a C string.
  std::string message;
  for (int i = 0; i < 15; ++i) message += static_cast<char>(i);
  EXPECT_EQ(SipHash64(key, message.data(), message.size()), 0xa129ca6149be45e5ULL);
}

TEST(NavRecordsTest, RecordSetTellsNewRecordsFromRepeatedOnes) {
  RecordSet set;
  std::vector<std::string> records;
  // Many records that differ in one character, to make the set grow.
  for (int i = 0; i < 5000; ++i)
    records.push_back("G" + std::to_string(i % 32) + " 2024 05 06 " + std::to_string(i) + "\r\n");
  for (const std::string& r : records) EXPECT_TRUE(set.Insert(r)) << r;
  // Runs after the set has taken all 5000 records, so entries stored before it grew must still be
  // found.
  for (const std::string& r : records) EXPECT_FALSE(set.Insert(r)) << r;
  // Refused repeats are not counted, and this must precede the inserts below, which add two more.
  EXPECT_EQ(set.Size(), records.size());
  // One trailing blank makes a different record: nothing is trimmed before comparing.
  EXPECT_TRUE(set.Insert(records[0] + " "));
  // Empty text is an ordinary member, new once and then repeated.
  EXPECT_TRUE(set.Insert(""));
  EXPECT_FALSE(set.Insert(""));
}

}  // namespace
