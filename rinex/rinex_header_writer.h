// The header of a joined RINEX observation file, rebuilt from one record.
//
// The header is always the same set of lines in the same 80-column layout,
// labels in columns 61-80: RINEX VERSION / TYPE, PGM / RUN BY / DATE, one
// blank COMMENT, MARKER NAME, MARKER NUMBER, OBSERVER / AGENCY,
// REC # / TYPE / VERS, ANT # / TYPE, APPROX POSITION XYZ,
// ANTENNA: DELTA H/E/N, WAVELENGTH FACT L1/2, # / TYPES OF OBSERV (with
// continuation lines for more than nine types), INTERVAL, TIME OF FIRST OBS,
// TIME OF LAST OBS, END OF HEADER. Input header lines are not copied.
//
// What the lines keep of the record: version 2 and the record's satellite
// system (column 41, blank when none); program and run-by; the date of
// writing; marker, observer, agency; receiver number, type and the first 7
// characters of its version; antenna number and type; position and antenna
// delta with 4 decimals; the wavelength factors of the capability; every
// observation type by its own name in record order with their count (nine
// per line, the count on the first line only); interval; both observation
// times (seconds with 6 decimals).
#ifndef SPLICER_RINEX_RINEX_HEADER_WRITER_H
#define SPLICER_RINEX_RINEX_HEADER_WRITER_H

#include <ctime>
#include <string>
#include <vector>

#include "rinex/rinex_obs_header.h"

class TextWriter;

// The header lines for header, without line ends, dated when (local time:
// day, month, two-digit year, hour, minute). Numbers are written the same in
// every locale.
std::vector<std::string> FormatObsHeader(const RinexObsHeader& header, const std::tm& when);

// Writes the header lines, each ended with CR LF, at out's current position.
// when: the date to show; nullptr takes the local clock now. Neither opens
// nor closes out. Returns false when out has failed (then the header may be
// partly written).
bool WriteObsHeader(TextWriter& out, const RinexObsHeader& header, const std::tm* when = nullptr);

#endif  // SPLICER_RINEX_RINEX_HEADER_WRITER_H
