// The header of a joined RINEX observation file: the earliest input's header
// lines as they stand, changed only where the join makes them untrue.
//
// - PGM / RUN BY / DATE: program and run-by as they stand, the date of
//   writing in UTC: RINEX 3 and 4 "20261217 183000 UTC ", RINEX 2
//   "05 - MAR - 00 09:07 ".
// - TIME OF FIRST OBS: the first observation of the joined data; TIME OF
//   LAST OBS: its last, in place of the earliest input's line or, where it
//   has none, right after TIME OF FIRST OBS. Both in the layout 5I6, F13.7,
//   5X, A3 with the time system the earliest input states (TIME OF LAST OBS
//   its own where that line gives one); a blank system in a mixed file
//   (column 41 "M") is written "GPS".
// - # OF SATELLITES and PRN / # OF OBS are left out (their counts no longer
//   hold).
// - # / TYPES OF OBSERV: every type by its own name in record order with
//   their count, nine per line, the count on the first line only.
//   With types merged (mergeTypes): the union's types in the same layout;
//   RINEX 3 and 4: the union's SYS / # / OBS TYPES lines in place of the
//   earliest input's, and a single-system version line (column 41) made
//   mixed ("M") when the union has several systems.
// - INTERVAL: kept only where keepInterval.
// - GLONASS SLOT / FRQ # (RINEX 3 and 4): the slots of every input, in place
//   of the earliest input's lines or, where it has none, before END OF
//   HEADER.
// - END OF HEADER ends the header, written as 60 blanks and the label
//   (added where the input's header ended without one); the time lines go
//   before it where the input has none.
// Every other line (version, comments, wavelength factors, receiver and
// antenna, leap seconds, labels this program does not know) stands as it is.
#ifndef SPLICER_RINEX_RINEX_HEADER_WRITER_H
#define SPLICER_RINEX_RINEX_HEADER_WRITER_H

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "rinex/obs_type_union.h"
#include "rinex/rinex_obs_header.h"

class TextWriter;

// What the join changes in the earliest input's header.
struct JoinedHeader {
  RinexTime firstObs;         // first observation of the joined data
  RinexTime lastObs;          // last observation of the joined data
  bool keepInterval = true;   // every input stating an interval states the same
  std::map<int, int> glonassSlots;  // every input's slots (RINEX 3 and 4)
  // The inputs' observation types are merged and differ from the earliest
  // input's: the union's are written (see ObsTypeUnion).
  bool mergeTypes = false;
  ObsTypeUnion types;
};

// The joined header's lines, without line ends, from the earliest input's
// header, dated when (UTC). Numbers are written the same in every
// locale.
std::vector<std::string> FormatObsHeader(const RinexObsHeader& earliest, const JoinedHeader& joined,
                                         const std::tm& when);

// Writes those lines, each ended with CR LF, at out's current position.
// when: the date to show (UTC); nullptr takes the clock now, in UTC. Neither opens
// nor closes out. Returns false when out has failed (then the header may be
// partly written).
bool WriteObsHeader(TextWriter& out, const RinexObsHeader& earliest, const JoinedHeader& joined,
                    const std::tm* when = nullptr);

// An event record that says header lines follow (epoch flag 4) at time,
// holding lines as they are given (header lines with their labels), for a
// file of RINEX version (2, 3 or 4): the epoch line, RINEX 2
// " yy mm dd hh mm ss.sssssss  4nnn", RINEX 3 and 4
// "> yyyy mm dd hh mm ss.sssssss  4nnn" (nnn: the number of lines that
// follow), then the lines. More than 999 lines take several records.
// Nothing for no lines.
std::vector<std::string> FormatHeaderEvent(int version, const RinexTime& time, const std::vector<std::string>& lines);

#endif  // SPLICER_RINEX_RINEX_HEADER_WRITER_H
