// The tests that decide whether one B-file may follow another in a join, and
// the words that tell the user why not.
#ifndef SPLICER_BFILE_JOIN_CHECKS_H
#define SPLICER_BFILE_JOIN_CHECKS_H

#include <string>

#include "gps/gps_obs_type.h"
#include "gps/gps_string.h"
#include "gps/gps_time.h"

// What the tests compare of one input, taken from its GPSBFil5 after
// OpenAndFindTimes (times not found stay at the default GPSTime, day 0).
struct BFileFacts {
  std::string name;  // file name only, for messages
  GPSTime start;     // first epoch
  GPSTime end;       // last epoch
  GPSString receiver;
  GPSObsType capability;
  GPSString navVersion;
  GPSString chanVersion;
};

// 0 when q may follow p. Otherwise the JoinStatus of the first test that
// fails, in this order: JOIN_OVERLAP (p ends later than q begins), JOIN_GAP
// (q begins more than maxGap seconds after p ends; a gap equal to maxGap
// passes, a negative maxGap refuses every pair), JOIN_RECEIVER_TYPE,
// JOIN_CAPABILITIES (not the same observation types), JOIN_NAV_VERSION,
// JOIN_CHAN_VERSION (texts compared exactly); *detail then names both files
// and what differs, e.g. "BSITEA.001 ends 2005-04-02 00:59:30, BSITEB.001
// begins 2005-04-02 01:05:00: gap 330 s (maximum 120 s)".
int CheckNeighbours(const BFileFacts& p, const BFileFacts& q, int maxGap, std::string* detail);

#endif  // SPLICER_BFILE_JOIN_CHECKS_H
