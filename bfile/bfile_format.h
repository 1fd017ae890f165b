// Layout of version 5 B-files and of their E-files: record sizes, field
// offsets and limits. All numbers in these files are little-endian; floats
// are IEEE 754.
#ifndef SPLICER_BFILE_BFILE_FORMAT_H
#define SPLICER_BFILE_BFILE_FORMAT_H

#include <cstdint>

enum {
  // File header (bytes 0..89 of a B-file).
  BFILE_HEADER_SIZE = 90,
  BFILE_TAG_SIZE = 10,       // "Version:" and two NUL bytes
  BFILE_TEXT_SIZE = 10,      // receiver name, channel and navigation versions
  BFILE_RESERVED_SIZE = 42,  // bytes 48..89
  BFILE_TAG_MATCH = 7,       // "Version", compared ignoring case
  BFILE_VERSION_OFFSET = 10, // signed byte: version minus 2
  BFILE_RECEIVER_OFFSET = 11,
  BFILE_CHAN_OFFSET = 21,
  BFILE_NAV_OFFSET = 31,
  BFILE_RESERVED_OFFSET = 48,
  BFILE_VERSION = 5,
  BFILE_VERSION_BIAS = 2,
  BFILE_FIRST_EPOCH = BFILE_HEADER_SIZE,

  // Untagged (version 1 and 2) files are told apart by their size.
  BFILE_V1_SIZE_UNIT = 706,
  BFILE_V2_SIZE_UNIT = 754,

  // One epoch: a header, then satCount blocks of a head and R measurements.
  BEPOCH_HEADER_SIZE = 67,
  BSAT_HEAD_SIZE = 4,
  BMEAS_SIZE = 31,
  BFILE_MAX_SATS = 12,  // satellite blocks an epoch can hold
  BFILE_MAX_MEAS = 3,   // measurement slots of one satellite block
  BEPOCH_MAX_SIZE = BEPOCH_HEADER_SIZE + BFILE_MAX_SATS * (BSAT_HEAD_SIZE + BFILE_MAX_MEAS * BMEAS_SIZE),

  // Offsets inside a measurement record that the end-of-file search tests.
  BMEAS_OFFSET_14 = 14,
  BMEAS_OFFSET_16 = 16,

  // E-file record.
  ERECORD_SIZE = 129,
  ERECORD_TAIL_OFFSET = 123,
  ERECORD_TAIL_SIZE = 6
};

// The week of a B-file's first epoch comes from the first E-file record whose
// reference time lies at most this far (seconds) from the epoch's time of week.
constexpr double BFILE_WEEK_WINDOW = 302400.0;

// Bytes of one satellite block with r measurement records.
inline int64_t BSatBlockSize(int r) { return BSAT_HEAD_SIZE + int64_t{r} * BMEAS_SIZE; }

// Bytes of an epoch with satCount blocks of r measurement records each.
inline int64_t BEpochSize(int satCount, int r) {
  return BEPOCH_HEADER_SIZE + int64_t{satCount} * BSatBlockSize(r);
}

#endif  // SPLICER_BFILE_BFILE_FORMAT_H
