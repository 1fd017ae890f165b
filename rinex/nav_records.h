// The records of navigation files, as the navigation join sees them: where
// a record starts in each RINEX version, and a set of the records already
// written, kept as digests so that a join never holds whole files.
#ifndef SPLICER_RINEX_NAV_RECORDS_H
#define SPLICER_RINEX_NAV_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The record layout of a navigation file, from the version of its first
// line ("RINEX VERSION / TYPE", version in columns 1-9).
enum NavSyntax {
  NAV_SYNTAX_UNKNOWN,  // no version line, or a version outside 2 to 4
  NAV_SYNTAX_2,        // a record starts with the PRN in columns 1-2 (I2)
  NAV_SYNTAX_3,        // a record starts with "Gnn " (system letter G R E C J I S, PRN)
  NAV_SYNTAX_4,        // a record starts with ">" ("> EPH", "> STO", "> EOP", "> ION")
};

// What the first line of a navigation file says about it.
struct NavVersionLine {
  NavSyntax syntax = NAV_SYNTAX_UNKNOWN;
  bool labelled = false;  // the line carries "RINEX VERSION / TYPE"
  std::string version;    // columns 1-9 without blanks ("3.04"), "" unlabelled
  char type = ' ';        // column 21 ('N', or 'G'/'H' for RINEX 2 GLONASS/SBAS)
  // A labelled line whose type is not one of navigation data.
  bool NotNavigation() const { return labelled && type != 'N' && type != 'G' && type != 'H'; }
};
NavVersionLine ParseNavVersionLine(const char* text, size_t length);

// True when a line of the data section whose first characters are text
// (length of them, at most the whole line) starts a new record; every other
// line continues the record before it. Always false for NAV_SYNTAX_UNKNOWN.
bool StartsNavRecord(NavSyntax syntax, const char* text, size_t length);

// A 128-bit keyed digest (SipHash-2-4 with 128-bit output).
struct Digest128 {
  uint64_t low = 0;
  uint64_t high = 0;
};
Digest128 SipHash128(const uint64_t key[2], const char* data, size_t size);
// SipHash-2-4 with 64-bit output, as published; the 128-bit form shares
// its rounds.
uint64_t SipHash64(const uint64_t key[2], const char* data, size_t size);

// The records already written, as 128-bit digests under a key drawn at
// random for each set: two different records are taken for one with a
// chance of about 2^-128 per pair, and the key keeps that chance from
// being raised by crafted input. 16 bytes per record at most half full.
class RecordSet {
 public:
  RecordSet();
  // True when record (its bytes, line ends included) was not in the set;
  // it is then added.
  bool Insert(const std::string& record);
  size_t Size() const { return m_nUsed; }

 private:
  void Grow();
  bool Place(const Digest128& digest);

  uint64_t m_key[2];
  std::vector<Digest128> m_slots;  // {0, 0} is an empty slot
  size_t m_nUsed = 0;
};

#endif  // SPLICER_RINEX_NAV_RECORDS_H
