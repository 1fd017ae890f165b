/*
 * Checks whether one B-file may follow another in a join: first their times, then their receiver
 * type, capability, nav version and chan version. Each case starts from two files that fit
 * together, changes one or both through a small function, and compares the status code and its
 * text with what is expected. The first check that fails decides the result, so several cases
 * break more than one rule at once to pin down the order.
 */
#include "bfile/bfile_setup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "join/neighbours.h"
#include "join/status.h"

namespace {

// One B-file as the join sees it: its times and its set-up.
struct Side : BFileFacts {
  // The times are kept beside the inherited facts because they go to CheckTimes, while
  // CheckBFileSetup takes only the BFileFacts part.
  GPSTime start;
  GPSTime end;
};

// p: 2005-04-02 00:00:00 to 00:59:30; q: from 01:00:00 (gap 30 s), alike.
Side Facts(const char* name, GPSTime start, GPSTime end) {
  Side side;
  // The values are matched by position. Both versions are strings, so swapping them would compile
  // and show up only in the messages.
  const BFileFacts facts{name, GPSString("RCV-K"), GPSObsType(3), GPSString("2.10"), GPSString("1.23")};
  // Assigns the inherited part alone; the two times are filled in separately below.
  static_cast<BFileFacts&>(side) = facts;
  side.start = start;
  side.end = end;
  return side;
}

// The checks of q following p, in the order a join makes them.
Status Check(const Side& p, const Side& q, int maxGap) {
  // The set-up is looked at only when the times pass, so a time problem hides any difference in
  // set-up.
  const Status times =
      CheckTimes(InputSpan{p.name, p.start, p.end, "B-file", "GPS"}, InputSpan{q.name, q.start, q.end, "B-file", "GPS"}, maxGap);
  return times.ok() ? CheckBFileSetup(p, q) : times;
}


TEST(BFileNeighbours, EachTestRefusesWithItsStatusAndSaysWhat) {
  const GPSTime t0(2005, 4, 2, 0, 0, 0.0);
  const GPSTime pEnd(2005, 4, 2, 0, 59, 30.0);
  struct Case {
    const char* edge;
    int maxGap;
    std::function<void(Side&, Side&)> change;
    // 0 stands for a pair that passes and is turned into JOIN_DONE when compared.
    int status;
    // For a refusal this needs to be only a part of the message, which lets the order cases name
    // just the deciding property.
    const char* detail;
  };
  // The untouched pair has a gap of 30 s, from 00:59:30 to 01:00:00. A gap is refused only when it
  // exceeds the maximum: 30 passes with 30, 120.5 fails with 120, and 0 fails with -1. Versions
  // are compared exactly, so a trailing blank in "2.10 " counts as a difference, whereas
  // capability codes 0 and 7 count as equal.
  const Case cases[] = {
      {"continuing files pass", 120, [](Side&, Side&) {}, 0, ""},
      {"gap equal to the maximum passes", 30, [](Side&, Side&) {}, 0, ""},
      {"end equal to the next start passes with gap 0", 0,
       [&](Side&, Side& q) { q.start = pEnd; }, 0, ""},
      {"overlap", 120, [](Side&, Side& q) { q.start = GPSTime(2005, 4, 2, 0, 59, 0.0); },
       JOIN_OVERLAP, "BSITEA.001 ends 2005-04-02 00:59:30, BSITEB.001 begins 2005-04-02 00:59:00: overlap 30 s"},
      {"gap above the maximum", 120, [](Side&, Side& q) { q.start = GPSTime(2005, 4, 2, 1, 5, 0.0); },
       JOIN_GAP,
       "BSITEA.001 ends 2005-04-02 00:59:30, BSITEB.001 begins 2005-04-02 01:05:00: gap 330 s, more than 120 s"},
      {"gap half a second above the maximum", 120,
       [&](Side&, Side& q) { q.start = pEnd + GPSDeltaTime(120.5); }, JOIN_GAP,
       "BSITEA.001 ends 2005-04-02 00:59:30, BSITEB.001 begins 2005-04-02 01:01:30.5: gap 120.5 s, more than 120 s"},
      {"negative maximum refuses even gap 0", -1, [&](Side&, Side& q) { q.start = pEnd; }, JOIN_GAP,
       "gap 0 s, more than -1 s"},
      {"receiver type", 120, [](Side&, Side& q) { q.receiver = GPSString("RCV-A"); },
       JOIN_RECEIVER_TYPE, "BSITEA.001 receiver type \"RCV-K\", BSITEB.001 receiver type \"RCV-A\""},
      {"capability", 120, [](Side& p, Side& q) { p.capability = GPSObsType(1); q.capability = GPSObsType(4); },
       JOIN_CAPABILITIES, "BSITEA.001 capability L1, BSITEB.001 capability CODEPHASE"},
      {"codes 0 and 7 are the same capability", 120,
       [](Side& p, Side& q) { p.capability = GPSObsType(0); q.capability = GPSObsType(7); }, 0, ""},
      {"nav version", 120, [](Side&, Side& q) { q.navVersion = GPSString("2.10 "); }, JOIN_NAV_VERSION,
       "BSITEA.001 nav version \"2.10\", BSITEB.001 nav version \"2.10 \""},
      {"chan version", 120, [](Side&, Side& q) { q.chanVersion = GPSString("1.24"); }, JOIN_CHAN_VERSION,
       "BSITEA.001 chan version \"1.23\", BSITEB.001 chan version \"1.24\""},
      {"overlap is tested before everything else", 120,
       [](Side&, Side& q) {
         // Both files now start at midnight, so the overlap is the whole length of the first, 59 x
         // 60 + 30 = 3570 s. The receiver differs too but must not be reported.
         q.start = GPSTime(2005, 4, 2, 0, 0, 0.0);
         q.receiver = GPSString("RCV-A");
       },
       JOIN_OVERLAP, "overlap 3570 s"},
      {"receiver before capability and versions", 120,
       [](Side&, Side& q) {
         // Three properties differ at once; only the receiver type, tested first, may appear as
         // the status.
         q.receiver = GPSString("RCV-A");
         q.capability = GPSObsType(1);
         q.navVersion = GPSString("x");
       },
       JOIN_RECEIVER_TYPE, "receiver type"},
      {"capability before versions", 120,
       [](Side&, Side& q) {
         q.capability = GPSObsType(1);
         q.chanVersion = GPSString("x");
       },
       JOIN_CAPABILITIES, "capability"},
      {"nav before chan version", 120,
       [](Side&, Side& q) {
         q.navVersion = GPSString("x");
         q.chanVersion = GPSString("x");
       },
       JOIN_NAV_VERSION, "nav version"},
  };
  for (const Case& c : cases) {
    // Both sides are built anew for each case because change modifies them.
    Side p = Facts("BSITEA.001", t0, pEnd);
    Side q = Facts("BSITEB.001", GPSTime(2005, 4, 2, 1, 0, 0.0), GPSTime(2005, 4, 2, 2, 0, 0.0));
    c.change(p, q);
    const Status status = Check(p, q, c.maxGap);
    EXPECT_EQ(status.code(), c.status == 0 ? JOIN_DONE : c.status) << c.edge;
    // A pass needs its own comparison: searching for an empty string succeeds in any text, so find
    // would not notice an unexpected message.
    if (c.status == 0)
      EXPECT_EQ(status.detail(), "") << c.edge;
    else
      EXPECT_NE(status.detail().find(c.detail), std::string::npos) << c.edge << ": " << status.detail();
  }
}

}  // namespace
