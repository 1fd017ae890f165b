// The layout of the records in the data section of a RINEX observation file:
// which lines start an epoch record, the time they give, and how many lines
// belong to the record.
//
// RINEX 2: an epoch line " yy mm dd hh mm ss.sssssss  f nnn" with up to 12
// satellites (columns 33-68) and, for more, continuation lines of 12 each;
// then, for every satellite, ceil(types / 5) observation lines. RINEX 3 and 4:
// a line starting with ">" and a four-digit year; then one line per
// satellite. In both, event flags 2 to 5 are followed by nnn header lines
// (special records) instead, and flag 6 (cycle slips) has the layout of an
// observation record.
#ifndef SPLICER_RINEX_EPOCH_SYNTAX_H
#define SPLICER_RINEX_EPOCH_SYNTAX_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "rinex/rinex_obs_header.h"

// One parsed epoch line.
struct EpochLine {
  int flag = 0;           // event flag, 0 to 6
  int count = 0;          // satellites (flags 0, 1, 6) or special records (2 to 5)
  bool hasTime = false;   // the line gives a full, possible time
  RinexTime time;         // four-digit year
  size_t needLength = 0;  // characters the epoch line holds when it is complete
  int continuationLines = 0;  // further lines of the satellite list
  uint64_t bodyLines = 0;     // lines after the epoch line and its continuations
  // An observation epoch (flag 0 or 1) whose time counts as an observation time.
  bool IsObservation() const { return hasTime && (flag == 0 || flag == 1); }
};

class EpochSyntax {
 public:
  virtual ~EpochSyntax() = default;
  // Parses the first characters of a line (no line end; at least the 80
  // columns a piece holds) as an epoch line. False for any other line.
  virtual bool Parse(const char* text, size_t length, EpochLine& epoch) const = 0;
  // Characters continuation line k (1 = the first) of epoch must hold.
  virtual size_t ContinuationLength(const EpochLine& epoch, int k) const = 0;
  // The line has the shape of an epoch line (its date and time columns where
  // they belong), whether or not its values make one. No observation line
  // has it.
  virtual bool LooksLikeEpochLine(const char* text, size_t length) const = 0;
  // What keeps a line that looks like an epoch line from being one, for
  // messages: "the epoch line gives month 13", ...
  virtual std::string WhatIsWrong(const char* text, size_t length) const = 0;
  // Satellites whose data the given number of body lines hold.
  virtual uint64_t SatellitesIn(uint64_t bodyLines) const { return bodyLines; }
};

// RINEX 2.xx; obsTypes: the number of observation types of the file.
class Rinex2EpochSyntax : public EpochSyntax {
 public:
  explicit Rinex2EpochSyntax(int obsTypes) : m_nLinesPerSatellite(obsTypes <= 0 ? 1 : (obsTypes + 4) / 5) {}
  bool Parse(const char* text, size_t length, EpochLine& epoch) const override;
  size_t ContinuationLength(const EpochLine& epoch, int k) const override;
  bool LooksLikeEpochLine(const char* text, size_t length) const override;
  // LooksLikeEpochLine, inline for the check of every line of a file:
  // " yy mm dd hh mm ss.sssssss", blanks and digits where the fields are.
  // The blanks in columns 1 and 4 come first: most other lines fail there.
  static bool HasEpochShape(const char* text, size_t length) {
    if (length < 26 || text[0] != ' ' || text[3] != ' ') return false;
    const auto digit = [text](int column) { return static_cast<unsigned char>(text[column - 1] - '0') <= 9; };
    return text[6] == ' ' && text[9] == ' ' && text[12] == ' ' && digit(3) && digit(6) && digit(9) && digit(12) &&
           digit(15) && std::memchr(text + 15, '.', 11) != nullptr;
  }
  std::string WhatIsWrong(const char* text, size_t length) const override;
  uint64_t SatellitesIn(uint64_t bodyLines) const override {
    return bodyLines / static_cast<uint64_t>(m_nLinesPerSatellite);
  }

 private:
  int m_nLinesPerSatellite;
};

// RINEX 3.xx and 4.xx.
class Rinex3EpochSyntax : public EpochSyntax {
 public:
  bool Parse(const char* text, size_t length, EpochLine& epoch) const override;
  size_t ContinuationLength(const EpochLine&, int) const override { return 0; }
  bool LooksLikeEpochLine(const char* text, size_t length) const override { return length > 0 && text[0] == '>'; }
  std::string WhatIsWrong(const char* text, size_t length) const override;
};

// The days of month (1 to 12) of year.
int DaysInMonth(int year, int month);

#endif  // SPLICER_RINEX_EPOCH_SYNTAX_H
