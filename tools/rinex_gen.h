// A small RINEX writer for tests, benchmarks and the sample join: an
// observation file and its navigation file with realistic values, for any
// start time, length, rate, satellite count, observation types and
// satellite system; RINEX 2.11 (GPS navigation) or RINEX 3.0x (several
// systems, signals per system, mixed navigation).
//
// Output is deterministic: the same options give the same bytes.
#ifndef SPLICER_TOOLS_RINEX_GEN_H
#define SPLICER_TOOLS_RINEX_GEN_H

#include <string>
#include <vector>

#include "gps/gps_time.h"

struct RinexGenOptions {
  // First epoch (GPS time).
  int year = 2005;
  int month = 4;
  int day = 2;
  int hour = 0;
  int minute = 0;
  double second = 0.0;
  int epochs = 120;        // number of epochs, at least 1
  double interval = 30.0;  // seconds between epochs
  int satellites = 8;      // per epoch, 1 to 32
  // Observation types, in order; more than 9 give continuation lines.
  std::vector<std::string> types = {"L1", "C1", "L2", "P2"};
  // Column 41 of the version line: 'G', 'R', 'M' (GPS and GLONASS mixed),
  // ' ' (GPS). Satellites are lettered G or R to match.
  char system = 'G';
  bool blankSatelliteLetters = false;  // " 3" for GPS satellites instead of "G03"
  bool timeOfFirstObs = true;
  bool timeOfLastObs = true;
  bool intervalLine = true;
  bool crlf = false;  // line ends CR LF instead of LF
  // Full header lines (80 columns with label), put before END OF HEADER.
  std::vector<std::string> extraHeaderLines;
  std::string marker = "SITE";
  std::string receiverNumber = "00000";
  std::string receiverType = "ACME GEO 500";
  std::string receiverVersion = "1.24";
  std::string antennaType = "ACMEANT1.00";
  double approxX = -3976219.5082;
  double approxY = 3382372.5671;
  double approxZ = 3652512.9849;
  unsigned seed = 1;  // varies the noise of the values

  // RINEX 3: version 3.00 to 3.05 writes a RINEX 3 observation file ('>'
  // epochs, SYS / # / OBS TYPES, GLONASS SLOT / FRQ #, SYS / PHASE SHIFT)
  // and a mixed RINEX 3 navigation file; satellites, types, system and
  // blankSatelliteLetters are then not used.
  double version = 2.11;
  std::string systems = "GREC";  // system letters of G R E C J S, in order
  int satellitesPerSystem = 10;  // 1 to 24
  int signalsPerSystem = 4;      // 1 to 16 (more than 13 give continuation lines)
};

// The observation codes of system ('G', 'R', 'E', 'C', 'J', 'S') that a
// RINEX 3 file of options lists, in order.
std::vector<std::string> Rinex3Signals(const RinexGenOptions& options, char system);

// Time of epoch k (0 = first).
GPSTime EpochTime(const RinexGenOptions& options, int k);

// Options for the file that follows options: the same but starting gap
// seconds after its last epoch (gap = interval gives an even continuation).
RinexGenOptions FollowingFile(const RinexGenOptions& options, double gap);

// The observation file's whole text.
std::string MakeRinexObs(const RinexGenOptions& options);
// The navigation file's whole text: a header and one 8-line record per GPS
// satellite for every 2-hour time of clock from before the first epoch to
// the last.
std::string MakeRinexNav(const RinexGenOptions& options);

// Write the files, streaming (for large files). False when the file cannot
// be created or written.
bool WriteRinexObs(const std::string& path, const RinexGenOptions& options);
bool WriteRinexNav(const std::string& path, const RinexGenOptions& options);

// The lines after the "END OF HEADER" line of a RINEX text (any line ends),
// each without its line end.
std::vector<std::string> DataLines(const std::string& text);

#endif  // SPLICER_TOOLS_RINEX_GEN_H
