// The set-up checks that decide whether one B-file may follow another in a
// join, and the words that tell the user why not.
#ifndef SPLICER_BFILE_BFILE_SETUP_H
#define SPLICER_BFILE_BFILE_SETUP_H

#include <string>

#include "gps/gps_obs_type.h"
#include "gps/gps_string.h"
#include "join/status.h"

// What the checks compare of one input, taken from its GPSBFil5 after
// OpenAndFindTimes.
struct BFileFacts {
  std::string name;  // file name only, for messages
  GPSString receiver;
  GPSObsType capability;
  GPSString navVersion;
  GPSString chanVersion;
};

// Ok when q may follow p as far as the receiver and its set-up go (their
// times are checked by CheckTimes first). Otherwise the status of the first
// check that fails, in this order: JOIN_RECEIVER_TYPE, JOIN_CAPABILITIES
// (not the same observation types), JOIN_NAV_VERSION, JOIN_CHAN_VERSION
// (texts compared exactly), with a detail naming both files and what
// differs: "BSITEA.001 receiver type "RCV-K", BSITEB.001 receiver type
// "RCV-L"".
Status CheckBFileSetup(const BFileFacts& p, const BFileFacts& q);

#endif  // SPLICER_BFILE_BFILE_SETUP_H
