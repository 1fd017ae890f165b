// The set-up checks between neighbouring inputs of a RINEX join.
#ifndef SPLICER_RINEX_RINEX_SETUP_H
#define SPLICER_RINEX_RINEX_SETUP_H

#include <string>

#include "join/status.h"
#include "rinex/rinex_obs_header.h"

// Checks that b may follow a in a join as far as the receiver and its
// set-up go (their times are checked by CheckTimes first), in this order:
// the same receiver type (exact text), the same RINEX version (2, 3 or 4),
// the same capability and observation types (RINEX 2: names compared
// ignoring case, in order; RINEX 3 and 4: each system's list, the phase
// shifts, scale factors, signal strength unit, clock offsets applied, and
// the frequency number of every GLONASS slot both name), the same receiver
// version (exact 20 columns). Ok when all pass, else the status of the first
// failure (JOIN_RECEIVER_TYPE, JOIN_CAPABILITIES or JOIN_CHAN_VERSION) with
// a detail naming both files (nameA, nameB) and what differs.
Status CheckRinexSetup(const RinexObsHeader& a, const std::string& nameA, const RinexObsHeader& b,
                       const std::string& nameB);

// A notice when a and b name different markers (MARKER NAME, or MARKER
// NUMBER where both state one), naming both files and both markers; "" when
// they name the same.
std::string MarkerNotice(const RinexObsHeader& a, const std::string& nameA, const RinexObsHeader& b,
                         const std::string& nameB);

#endif  // SPLICER_RINEX_RINEX_SETUP_H
