// GPSBEpoch: one epoch of a version 5 B-file, with its parts.
//
// Stored epoch: a 67-byte header, then satCount satellite blocks, each a
// 4-byte head and R 31-byte measurement records (R = the file header's
// measPerSat). An epoch read and written back is identical to its stored
// bytes: value64 and vecB keep their stored bits, the site field keeps the
// bytes after its NUL, and each satellite writes back the records it read,
// from the slots it read them into.
#ifndef SPLICER_BFILE_BFILE_EPOCH_H
#define SPLICER_BFILE_BFILE_EPOCH_H

#include <cstdint>

#include "bfile/bfile_format.h"
#include "bfile/bfile_header.h"
#include "gps/gps_file.h"
#include "gps/gps_site.h"
#include "gps/gps_string.h"

// What the epoch codec needs from a file header, worked out once per header
// (the capability comparison is too slow to repeat for every epoch).
struct GPSBLayout {
  GPSBLayout() = default;
  explicit GPSBLayout(const GPSBHeader& header);
  int measPerSat = 0;       // R: records read per satellite block
  bool l1cl2p = false;      // capability "L1CL2P": records go to slots 0, 2 (then 1)
  int writeCount = 1;       // records written for a satellite not read from a file
  int writeSlots[BFILE_MAX_MEAS] = {0, 1, 2};
};

// Measurement record (31 bytes); fields named by their offset.
struct GPSBMeasurement {
  double value0 = 0.0;   // 64-bit float
  float value8 = 0.0f;   // 32-bit float
  int value12 = 0;       // unsigned 16-bit
  int value14 = 0;       // signed 8-bit
  int flags = 0;         // flag byte 15, whole
  bool flag0 = false, flag1 = false, flag2 = false, flag6 = false;  // its bits 0, 1, 2, 6
  int value16 = 0;       // unsigned 8-bit
  int value17 = 0;       // unsigned 8-bit
  double value18 = 0.0;  // signed 8-bit x 0.001
  double value19 = 0.0;  // signed 32-bit x 0.0001
  double value23 = 0.0;  // 64-bit float
};

// Satellite block: head bytes and three measurement slots.
struct GPSBSatellite {
  int prn = 0;     // head byte 0, the satellite number
  int value1 = 0;  // head byte 1
  int value2 = 0;  // head byte 2 times 2 (the byte counts units of 2)
  int value3 = 0;  // head byte 3
  GPSBMeasurement meas[BFILE_MAX_MEAS];
  // Slots the last read filled, in file order; filledSlots -1 for a satellite
  // not read from a file, which is written by the capability's rule instead.
  // Slots a read does not fill keep what they held.
  int filledSlots = -1;
  int slotOrder[BFILE_MAX_MEAS] = {0, 1, 2};
};

class GPSBEpochHeader {
 public:
  GPSBEpochHeader();  // all zero, vecA and vecB of 4 zeros, site "____"

  const GPSZSite& Site() const { return m_site; }
  // Replaces the site identifier; it is then written from the name.
  void SetSiteId(const GPSString& id);

  double timeOfWeek = 0.0;  // seconds into the GPS week
  GPSDoubleArray vecA;      // 4 values, stored as 64-bit floats
  GPSDoubleArray vecB;      // 4 values: [0..2] stored as 32-bit, [3] as 64-bit floats
  int value64 = 0;          // stored 16-bit value / 100, truncated toward zero
  int satCount = 0;         // satellite blocks that follow, 0..12

  // bytes: 67 stored bytes. Never fails (satCount is checked by the caller).
  void Decode(const unsigned char* bytes);
  void Encode(unsigned char* bytes) const;

 private:
  GPSZSite m_site;
  unsigned char m_site4[4] = {};  // stored site field, valid with m_bSiteStored
  bool m_bSiteStored = false;
  int m_nStored64 = 0;            // stored value64, before the division
  uint32_t m_vecBBits[3] = {};    // stored bits of vecB[0..2]
};

enum EpochRead {
  EPOCH_COMPLETE = 0,  // the whole epoch was read and decoded
  EPOCH_SHORT,         // the file ended (or failed) inside the epoch
  EPOCH_IMPOSSIBLE     // satCount outside 0..12, or R outside 0..3
};

class GPSBEpoch {
 public:
  GPSBEpochHeader header;
  GPSBSatellite sats[BFILE_MAX_SATS];  // the first header.satCount are this epoch's

  // Decodes the epoch at the start of bytes (available of them). On
  // EPOCH_COMPLETE *used (when given) is its size; otherwise the epoch is
  // unchanged.
  EpochRead Decode(const unsigned char* bytes, int64_t available, const GPSBLayout& layout,
                   int64_t* used = nullptr);
  // Encodes into out (BEPOCH_MAX_SIZE bytes); returns the size, or -1 (out
  // undefined) when satCount is outside 0..12 or a satellite's slots are.
  int64_t Encode(const GPSBLayout& layout, unsigned char* out) const;

  // Needs file open and positioned at an epoch. Reads the epoch with two
  // reads (its header, then all its satellite blocks). Anything but
  // EPOCH_COMPLETE leaves the epoch unchanged; the position is then undefined.
  EpochRead ReadEpoch(GPSFile& file, const GPSBLayout& layout);
  EpochRead ReadEpoch(GPSFile& file, const GPSBHeader& fileHeader) {
    return ReadEpoch(file, GPSBLayout(fileHeader));
  }
  // Needs file open for writing. Encodes the epoch and writes it with one
  // write; false when it cannot be encoded or the write failed.
  bool WriteEpoch(GPSFile& file, const GPSBLayout& layout) const;
  bool WriteEpoch(GPSFile& file, const GPSBHeader& fileHeader) const {
    return WriteEpoch(file, GPSBLayout(fileHeader));
  }
};

// An epoch as it is stored, for copying it unchanged (and for ReadEpoch to
// decode): its bytes, read with two reads (its header, then all its
// satellite blocks), and its time of week.
struct GPSBStoredEpoch {
  unsigned char bytes[BEPOCH_MAX_SIZE];
  int64_t size = 0;
  double timeOfWeek = 0.0;

  // Needs file open and positioned at an epoch. Anything but EPOCH_COMPLETE
  // leaves size and timeOfWeek unchanged; the position is then undefined.
  EpochRead Read(GPSFile& file, const GPSBLayout& layout);
};

#endif  // SPLICER_BFILE_BFILE_EPOCH_H
