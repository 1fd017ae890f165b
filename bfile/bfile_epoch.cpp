/*
 * Converts epochs between their packed file bytes and the GPSBEpoch structures. A GPSBLayout made
 * from the file header fixes the record count and slot order; reading fetches the raw bytes into a
 * GPSBStoredEpoch and then decodes them, while writing encodes into a stack buffer first. Decoding
 * keeps some stored forms beside the converted values, and encoding reuses them as long as the
 * value is unchanged.
 */
#include "bfile/bfile_epoch.h"

#include <cmath>
#include <cstring>

#include "bfile/bfile_bytes.h"
#include "gps/gps_obs_type.h"

using namespace bfile_bytes;

namespace {

// Slots in the order a block's records fill them: an "L1CL2P" block puts its
// first two records in slots 0 and 2; a third (a file whose measPerSat does
// not match its capability) takes the remaining slot 1.
const int kPlainSlots[BFILE_MAX_MEAS] = {0, 1, 2};
const int kL1CL2PSlots[BFILE_MAX_MEAS] = {0, 2, 1};

// Epoch header offsets.
enum {
  kSite = 0, kTimeOfWeek = 4, kVecA0 = 12, kVecB0 = 36, kVecA3 = 48, kVecB3 = 56,
  kValue64 = 64, kSatCount = 66
};

// Nearest integer of v (halves away from zero), limited to lo..hi; 0 for a
// value that is not a number. Without branches on the sign: measurement
// values change sign at random.
int32_t RoundClamped(double v, double lo, double hi) {
  if (std::isnan(v)) return 0;
  v = v < lo ? lo : v;
  v = v > hi ? hi : v;
  // The limits come first so that the cast is in range. Adding half with v's sign and truncating
  // then rounds: -2.5 becomes -3.0 and gives -3, 2.4 becomes 2.9 and gives 2.
  return static_cast<int32_t>(static_cast<int64_t>(v + std::copysign(0.5, v)));
}

uint64_t BitsOf(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// The four flag booleans are copies of bits in flags for callers to test; EncodeMeasurement writes
// flags alone, so a change must be made there to reach the file.
void DecodeMeasurement(const unsigned char* p, GPSBMeasurement& m) {
  m.value0 = LoadF64(p);
  m.value8 = LoadF32(p + 8);
  m.value12 = LoadU16(p + 12);
  m.value14 = LoadI8(p + 14);
  m.flags = LoadU8(p + 15);
  m.flag0 = (m.flags & 0x01) != 0;
  m.flag1 = (m.flags & 0x02) != 0;
  m.flag2 = (m.flags & 0x04) != 0;
  m.flag6 = (m.flags & 0x40) != 0;
  m.value16 = LoadU8(p + 16);
  m.value17 = LoadU8(p + 17);
  m.value18 = LoadI8(p + 18) * 0.001;
  m.value19 = LoadI32(p + 19) * 0.0001;
  m.value23 = LoadF64(p + 23);
}

void EncodeMeasurement(const GPSBMeasurement& m, unsigned char* p) {
  StoreF64(p, m.value0);
  StoreF32(p + 8, m.value8);
  StoreU16(p + 12, static_cast<unsigned>(m.value12));
  StoreU8(p + 14, static_cast<unsigned>(m.value14));
  StoreU8(p + 15, static_cast<unsigned>(m.flags));
  StoreU8(p + 16, static_cast<unsigned>(m.value16));
  StoreU8(p + 17, static_cast<unsigned>(m.value17));
  // The decimal scale is inexact in binary, so the product may fall just beside the stored
  // integer; rounding gets it back. A value18 of 0.2 is 200 steps and is stored as 127.
  StoreU8(p + 18, static_cast<unsigned>(RoundClamped(m.value18 * 1000.0, -128, 127)));
  StoreU32(p + 19, static_cast<uint32_t>(RoundClamped(m.value19 * 10000.0, INT32_MIN, INT32_MAX)));
  StoreF64(p + 23, m.value23);
}

}  // namespace

GPSBLayout::GPSBLayout(const GPSBHeader& header)
    : measPerSat(header.measPerSat),
      l1cl2p(header.capability.HasSameObs(g_obsTypeL1CL2P)),
      writeCount(header.capability.MeasurementsPerSatellite()) {
  const int* slots = l1cl2p ? kL1CL2PSlots : kPlainSlots;
  for (int i = 0; i < BFILE_MAX_MEAS; ++i) writeSlots[i] = slots[i];
  // Encode loops writeCount times over the three writeSlots, so the count is held to 0..3 here.
  // measPerSat is taken as it is and checked when an epoch is read or decoded.
  if (writeCount < 0) writeCount = 0;
  if (writeCount > BFILE_MAX_MEAS) writeCount = BFILE_MAX_MEAS;
}

GPSBEpochHeader::GPSBEpochHeader() : vecA(4, 0.0), vecB(4, 0.0) {}

void GPSBEpochHeader::SetSiteId(const GPSString& id) {
  m_site.SetName(id);
  // Makes Encode build the field from the name, and makes the next Decode reload the name even if
  // its bytes match the old m_site4.
  m_bSiteStored = false;
}

void GPSBEpochHeader::Decode(const unsigned char* p) {
  // Site identifiers rarely change between epochs: keep the held name (and
  // save an allocation) while the stored field is the same.
  if (!m_bSiteStored || std::memcmp(m_site4, p + kSite, sizeof m_site4) != 0) {
    m_site.SetName(GPSString(reinterpret_cast<const char*>(p + kSite), 4));
    std::memcpy(m_site4, p + kSite, sizeof m_site4);
    m_bSiteStored = true;
  }
  timeOfWeek = LoadF64(p + kTimeOfWeek);
  for (int i = 0; i < 3; ++i) {
    vecA.ElementAt(i) = LoadF64(p + kVecA0 + 8 * i);
    // The raw bits are kept because a trip through double can alter some NaN patterns.
    m_vecBBits[i] = LoadU32(p + kVecB0 + 4 * i);
    vecB.ElementAt(i) = LoadF32(p + kVecB0 + 4 * i);
  }
  vecA.ElementAt(3) = LoadF64(p + kVecA3);
  vecB.ElementAt(3) = LoadF64(p + kVecB3);
  m_nStored64 = LoadI16(p + kValue64);
  value64 = m_nStored64 / 100;
  satCount = LoadI8(p + kSatCount);
}

void GPSBEpochHeader::Encode(unsigned char* p) const {
  if (m_bSiteStored) {
    std::memcpy(p + kSite, m_site4, sizeof m_site4);
  } else {
    const GPSString name = m_site.GetName();
    const char* text = name.GetText();
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < 4; ++i) p[kSite + i] = i < length ? static_cast<unsigned char>(text[i]) : 0;
  }
  StoreF64(p + kTimeOfWeek, timeOfWeek);
  for (int i = 0; i < 3; ++i) {
    StoreF64(p + kVecA0 + 8 * i, vecA.GetAt(i));
    // The stored bits, unless the held value is no longer what they read as.
    float stored;
    std::memcpy(&stored, &m_vecBBits[i], sizeof stored);
    // Compared as bits, since == would call a NaN changed and would take -0.0 for 0.0.
    if (BitsOf(vecB.GetAt(i)) == BitsOf(static_cast<double>(stored)))
      StoreU32(p + kVecB0 + 4 * i, m_vecBBits[i]);
    else
      StoreF32(p + kVecB0 + 4 * i, static_cast<float>(vecB.GetAt(i)));
  }
  StoreF64(p + kVecA3, vecA.GetAt(3));
  StoreF64(p + kVecB3, vecB.GetAt(3));
  // A stored 1234 reads as 12 and is written as 1234 while value64 is 12; set to 13 it becomes
  // 1300.
  const int stored64 = value64 == m_nStored64 / 100 ? m_nStored64 : value64 * 100;
  StoreU16(p + kValue64, static_cast<unsigned>(stored64));
  StoreU8(p + kSatCount, static_cast<unsigned>(satCount));
}

EpochRead GPSBEpoch::Decode(const unsigned char* bytes, int64_t available, const GPSBLayout& layout,
                            int64_t* used) {
  const int r = layout.measPerSat;
  if (r < 0 || r > BFILE_MAX_MEAS) return EPOCH_IMPOSSIBLE;
  if (available < BEPOCH_HEADER_SIZE) return EPOCH_SHORT;
  // The count is taken from the raw bytes and the full size checked before anything is assigned.
  // Two blocks of two records need 67 + 2 * (4 + 62) = 199 bytes.
  const int count = LoadI8(bytes + kSatCount);
  if (count < 0 || count > BFILE_MAX_SATS) return EPOCH_IMPOSSIBLE;
  const int64_t size = BEpochSize(count, r);
  if (available < size) return EPOCH_SHORT;

  header.Decode(bytes);
  const int* slots = layout.l1cl2p ? kL1CL2PSlots : kPlainSlots;
  const unsigned char* p = bytes + BEPOCH_HEADER_SIZE;
  for (int s = 0; s < count; ++s) {
    GPSBSatellite& sat = sats[s];
    sat.prn = p[0];
    sat.value1 = p[1];
    sat.value2 = 2 * p[2];
    sat.value3 = p[3];
    p += BSAT_HEAD_SIZE;
    for (int i = 0; i < r; ++i, p += BMEAS_SIZE) {
      DecodeMeasurement(p, sat.meas[slots[i]]);
      // Remembered so that Encode writes the records back in file order: with l1cl2p and two
      // records, slots 0 and 2.
      sat.slotOrder[i] = slots[i];
    }
    sat.filledSlots = r;
  }
  if (used) *used = size;
  return EPOCH_COMPLETE;
}

int64_t GPSBEpoch::Encode(const GPSBLayout& layout, unsigned char* out) const {
  const int count = header.satCount;
  if (count < 0 || count > BFILE_MAX_SATS) return -1;
  header.Encode(out);
  unsigned char* p = out + BEPOCH_HEADER_SIZE;
  for (int s = 0; s < count; ++s) {
    const GPSBSatellite& sat = sats[s];
    p[0] = static_cast<unsigned char>(sat.prn);
    p[1] = static_cast<unsigned char>(sat.value1);
    p[2] = static_cast<unsigned char>(sat.value2 / 2);
    p[3] = static_cast<unsigned char>(sat.value3);
    p += BSAT_HEAD_SIZE;
    // Zero filled slots still counts as read, and gives a block with a head only. A satellite that
    // was read keeps its own record count, whatever the layout says.
    const bool read = sat.filledSlots >= 0;
    const int records = read ? sat.filledSlots : layout.writeCount;
    const int* slots = read ? sat.slotOrder : layout.writeSlots;
    if (records > BFILE_MAX_MEAS) return -1;
    for (int i = 0; i < records; ++i, p += BMEAS_SIZE) {
      if (slots[i] < 0 || slots[i] >= BFILE_MAX_MEAS) return -1;
      EncodeMeasurement(sat.meas[slots[i]], p);
    }
  }
  return p - out;
}

EpochRead GPSBEpoch::ReadEpoch(GPSFile& file, const GPSBLayout& layout) {
  GPSBStoredEpoch stored;
  const EpochRead read = stored.Read(file, layout);
  return read == EPOCH_COMPLETE ? Decode(stored.bytes, stored.size, layout) : read;
}

EpochRead GPSBStoredEpoch::Read(GPSFile& file, const GPSBLayout& layout) {
  const int r = layout.measPerSat;
  if (r < 0 || r > BFILE_MAX_MEAS) return EPOCH_IMPOSSIBLE;
  if (!file.Read(bytes, BEPOCH_HEADER_SIZE, 1)) return EPOCH_SHORT;
  // The header has to come first, as its count sets the length of the second read. bytes is
  // overwritten even when that read then fails.
  const int count = LoadI8(bytes + kSatCount);
  if (count < 0 || count > BFILE_MAX_SATS) return EPOCH_IMPOSSIBLE;
  const int64_t whole = BEpochSize(count, r);
  const size_t blocks = static_cast<size_t>(whole - BEPOCH_HEADER_SIZE);
  // An epoch without satellites is its header alone, so the second read is skipped.
  if (blocks > 0 && !file.Read(bytes + BEPOCH_HEADER_SIZE, blocks, 1)) return EPOCH_SHORT;
  size = whole;
  timeOfWeek = LoadF64(bytes + kTimeOfWeek);
  return EPOCH_COMPLETE;
}

bool GPSBEpoch::WriteEpoch(GPSFile& file, const GPSBLayout& layout) const {
  unsigned char buffer[BEPOCH_MAX_SIZE];
  // Encoding first means that a bad count or slot is found before anything reaches the file.
  const int64_t size = Encode(layout, buffer);
  if (size < 0) return false;
  return file.Write(buffer, static_cast<size_t>(size), 1);
}
