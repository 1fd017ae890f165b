// Ordering the accepted inputs of a RINEX join and checking each neighbour
// pair before anything is written.
#ifndef SPLICER_RINEX_RINEX_JOIN_ORDER_H
#define SPLICER_RINEX_RINEX_JOIN_ORDER_H

#include <memory>
#include <string>
#include <vector>

#include "gps/gps_time.h"
#include "rinex/rinex_obs_header.h"

// One accepted input: its path, its header record
// (owned; released once its data are copied) and its first and last
// observation time.
struct JoinInput {
  std::string m_strPath;
  std::unique_ptr<RinexObsHeader> m_pHeader;
  GPSTime m_firstObs;
  GPSTime m_lastObs;
};

// Puts input into inputs, which are in the order this function made: after
// the last placed input whose first observation is earlier than input's last
// observation, or in front of all when there is none. Inputs that do not
// overlap thus end up in time order, whatever order they arrive in; an input
// whose last observation equals a placed input's first goes before it.
void PlaceInOrder(std::vector<JoinInput>& inputs, JoinInput input);

// Checks that b may follow a, in this order: no overlap (a's last observation
// not later than b's first), a gap (b's first minus a's last, seconds) of at
// most maxGap, the same receiver type (exact text), the same RINEX version
// (2, 3 or 4), the same capability and observation types (RINEX 2: names
// compared ignoring case, in order; RINEX 3 and 4: each system's list, the
// phase shifts, scale factors, signal strength unit, clock offsets applied,
// and the frequency number of every GLONASS slot both name), the same
// receiver version (exact 20 columns). Returns JOIN_DONE when all pass, else
// the JoinStatus of the first failure (JOIN_OVERLAP, JOIN_GAP,
// JOIN_RECEIVER_TYPE, JOIN_CAPABILITIES or JOIN_CHAN_VERSION) with detail
// naming both files (names only) and what differs.
int CheckNeighbours(const JoinInput& a, const JoinInput& b, int maxGap, std::string& detail);

// A notice when a and b name different markers (MARKER NAME, or MARKER
// NUMBER where both state one), naming both files and both markers; "" when
// they name the same.
std::string MarkerNotice(const JoinInput& a, const JoinInput& b);

#endif  // SPLICER_RINEX_RINEX_JOIN_ORDER_H
