/*
 * Drives CheckNeighbours with a table of B-file pairs to pin down when two consecutive files may
 * be joined. A row starts from one joinable pair, changes some facts, and gives the expected
 * status with text that a refusal must contain. The last four rows break several facts at once, so
 * they fix the order of the tests: overlap, receiver type, capability, nav version, chan version.
 */
#include "bfile/join_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "job/join_status.h"

namespace {

// p: 2005-04-02 00:00:00 to 00:59:30; q: from 01:00:00 (gap 30 s), alike.
BFileFacts Facts(const char* name, GPSTime start, GPSTime end) {
  // Receiver, capability and versions are the same for both files, so a refusal can only come from
  // what a row changes or from its maxGap.
  return BFileFacts{name, start, end, GPSString("RCV-K"), GPSObsType(3), GPSString("2.10"), GPSString("1.23")};
}


TEST(CheckNeighbours, EachTestRefusesWithItsStatusAndSaysWhat) {
  const GPSTime t0(2005, 4, 2, 0, 0, 0.0);
  // Rows that set q.start to this time get gap 0. Adding 120.5 s gives 01:01:30.5, half a second
  // beyond a maximum of 120.
  const GPSTime pEnd(2005, 4, 2, 0, 59, 30.0);
  struct Case {
    const char* edge;
    int maxGap;
    // A std::function rather than a plain function pointer, because some rows capture pEnd.
    std::function<void(BFileFacts&, BFileFacts&)> change;
    int status;
    // Looked up as a substring, so a row may give the whole sentence or only its telling part. Not
    // used when status is 0.
    const char* detail;
  };
  const Case cases[] = {
      {"continuing files pass", 120, [](BFileFacts&, BFileFacts&) {}, 0, ""},
      {"gap equal to the maximum passes", 30, [](BFileFacts&, BFileFacts&) {}, 0, ""},
      {"end equal to the next start passes with gap 0", 0,
       [&](BFileFacts&, BFileFacts& q) { q.start = pEnd; }, 0, ""},
      {"overlap", 120, [](BFileFacts&, BFileFacts& q) { q.start = GPSTime(2005, 4, 2, 0, 59, 0.0); },
       JOIN_OVERLAP, "BSITEA.001 ends 2005-04-02 00:59:30, BSITEB.001 begins 2005-04-02 00:59:00: overlap 30 s"},
      {"gap above the maximum", 120, [](BFileFacts&, BFileFacts& q) { q.start = GPSTime(2005, 4, 2, 1, 5, 0.0); },
       JOIN_GAP,
       "BSITEA.001 ends 2005-04-02 00:59:30, BSITEB.001 begins 2005-04-02 01:05:00: gap 330 s (maximum 120 s)"},
      {"gap half a second above the maximum", 120,
       [&](BFileFacts&, BFileFacts& q) { q.start = pEnd + GPSDeltaTime(120.5); }, JOIN_GAP,
       "BSITEA.001 ends 2005-04-02 00:59:30, BSITEB.001 begins 2005-04-02 01:01:30.5: gap 120.5 s (maximum 120 s)"},
      {"negative maximum refuses even gap 0", -1, [&](BFileFacts&, BFileFacts& q) { q.start = pEnd; }, JOIN_GAP,
       "gap 0 s (maximum -1 s)"},
      {"receiver type", 120, [](BFileFacts&, BFileFacts& q) { q.receiver = GPSString("RCV-A"); },
       JOIN_RECEIVER_TYPE, "BSITEA.001 receiver type \"RCV-K\", BSITEB.001 receiver type \"RCV-A\""},
      {"capability", 120, [](BFileFacts& p, BFileFacts& q) { p.capability = GPSObsType(1); q.capability = GPSObsType(4); },
       JOIN_CAPABILITIES, "BSITEA.001 capability L1, BSITEB.001 capability CODEPHASE"},
      {"codes 0 and 7 are the same capability", 120,
       [](BFileFacts& p, BFileFacts& q) { p.capability = GPSObsType(0); q.capability = GPSObsType(7); }, 0, ""},
      {"nav version", 120, [](BFileFacts&, BFileFacts& q) { q.navVersion = GPSString("2.10 "); }, JOIN_NAV_VERSION,
       "BSITEA.001 nav version \"2.10\", BSITEB.001 nav version \"2.10 \""},
      {"chan version", 120, [](BFileFacts&, BFileFacts& q) { q.chanVersion = GPSString("1.24"); }, JOIN_CHAN_VERSION,
       "BSITEA.001 chan version \"1.23\", BSITEB.001 chan version \"1.24\""},
      {"overlap is tested before everything else", 120,
       [](BFileFacts&, BFileFacts& q) {
         // Both files now start at 00:00:00. The first ends at 00:59:30, so the overlap is 3570 s,
         // and it must win over the receiver type that differs as well.
         q.start = GPSTime(2005, 4, 2, 0, 0, 0.0);
         q.receiver = GPSString("RCV-A");
       },
       JOIN_OVERLAP, "overlap 3570 s"},
      {"receiver before capability and versions", 120,
       [](BFileFacts&, BFileFacts& q) {
         q.receiver = GPSString("RCV-A");
         q.capability = GPSObsType(1);
         q.navVersion = GPSString("x");
       },
       JOIN_RECEIVER_TYPE, "receiver type"},
      {"capability before versions", 120,
       [](BFileFacts&, BFileFacts& q) {
         q.capability = GPSObsType(1);
         q.chanVersion = GPSString("x");
       },
       JOIN_CAPABILITIES, "capability"},
      {"nav before chan version", 120,
       [](BFileFacts&, BFileFacts& q) {
         q.navVersion = GPSString("x");
         q.chanVersion = GPSString("x");
       },
       JOIN_NAV_VERSION, "nav version"},
  };
  for (const Case& c : cases) {
    BFileFacts p = Facts("BSITEA.001", t0, pEnd);
    BFileFacts q = Facts("BSITEB.001", GPSTime(2005, 4, 2, 1, 0, 0.0), GPSTime(2005, 4, 2, 2, 0, 0.0));
    // p and q are built afresh for each row, so one row's changes can't reach the next.
    c.change(p, q);
    // A marker that shows whether the text was written to: a passing pair must leave the caller's
    // string as it was, not merely empty.
    std::string detail = "untouched";
    EXPECT_EQ(CheckNeighbours(p, q, c.maxGap, &detail), c.status) << c.edge;
    if (c.status == 0)
      EXPECT_EQ(detail, "untouched") << c.edge;
    else
      EXPECT_NE(detail.find(c.detail), std::string::npos) << c.edge << ": " << detail;
  }
}

}  // namespace
