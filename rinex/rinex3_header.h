// The header lines of RINEX 3 and 4 observation files that RINEX 2 does not
// have, and the joined file's GLONASS SLOT / FRQ # lines.
//
// Columns count from 1, as in the format's description:
// - SYS / # / OBS TYPES: system letter (1), count (4-6), then three-letter
//   types at 8, 12, ... 56 (13 a line); a continuation line leaves 1-6 blank.
// - GLONASS SLOT / FRQ #: count (1-3), then eight "R01  1" entries a line at
//   5, 12, ... (satellite 3 columns, a blank, frequency number 2 columns); a
//   continuation line leaves 1-3 blank.
#ifndef SPLICER_RINEX_RINEX3_HEADER_H
#define SPLICER_RINEX_RINEX3_HEADER_H

#include <map>
#include <string>
#include <vector>

#include "rinex/rinex_obs_header.h"

// Reading state across the lines of one header.
struct Rinex3HeaderState {
  char typesSystem = '\0';  // the system whose types list may go on
  int typesExpected = 0;    // the count its first line stated
};

// Applies a header line (columns: its column line, label in 61-80) whose
// label belongs to RINEX 3 and 4 only. False when label is none of those.
bool ApplyRinex3Label(const std::string& label, const std::string& columns, RinexObsHeader& header,
                      Rinex3HeaderState& state);

// The GLONASS SLOT / FRQ # lines (80 columns with the label) for slots
// (slot number -> frequency number), slots ascending.
std::vector<std::string> GlonassSlotLines(const std::map<int, int>& slots);

#endif  // SPLICER_RINEX_RINEX3_HEADER_H
