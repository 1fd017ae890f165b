/*
 * Builds B-files and E-files byte by byte from seeded random values. The Put functions append
 * single fields, the Encode functions lay them out as records, and WriteSet collects a file's
 * records in memory before writing it, carrying week and time of week on from epoch to epoch and
 * from file to file. One Rng serves a whole set, so adding, dropping or reordering a draw changes
 * the values drawn after it for the same seed.
 */
#include "tools/bfile_gen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "io/file_env.h"

namespace bfile_gen {

namespace {

// These sizes must equal what the encoders append. The header is 10 + 1 + 3 * 10 + 2 + 4 + 1 + 42
// = 90 bytes, the epoch header 4 + 8 + 24 + 12 + 8 + 8 + 2 + 1 = 67.
const int kHeaderSize = 90;
const int kEpochHeaderSize = 67;
const int kMeasSize = 31;
const double kWeekSeconds = 604800.0;

void PutU8(std::string& out, unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); }

void PutU16(std::string& out, unsigned v) {
  PutU8(out, v);
  PutU8(out, v >> 8);
}

void PutU32(std::string& out, uint32_t v) {
  // Shifting puts the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03
  // 02 01.
  for (int i = 0; i < 4; ++i) PutU8(out, static_cast<unsigned>(v >> (8 * i)));
}

void PutF32(std::string& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(out, bits);
}

void PutF64(std::string& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  PutU32(out, static_cast<uint32_t>(bits));
  PutU32(out, static_cast<uint32_t>(bits >> 32));
}

// The field's bytes, cut or NUL-padded to width.
void PutField(std::string& out, const std::string& text, size_t width) {
  std::string field = text.substr(0, std::min(text.size(), width));
  field.resize(width, '\0');
  out += field;
}

// Where the end-of-file search of a reader finds the last epoch's header in
// the file image, or -1: the largest k in 12..1 whose candidate first
// satellite block passes the byte test and whose epoch header says k.
int64_t SearchLastEpoch(const std::string& image, int measPerSat) {
  const int64_t size = static_cast<int64_t>(image.size());
  // With three measurements per satellite a block is 4 + 3 * 31 = 97 bytes, so k = 12 puts p 1164
  // bytes before the end.
  const int64_t block = 4 + int64_t{measPerSat} * kMeasSize;
  const auto byte = [&image](int64_t at) { return static_cast<unsigned char>(image[static_cast<size_t>(at)]); };
  for (int k = 12; k >= 1; --k) {
    const int64_t p = size - k * block;
    // A candidate needs room for an epoch header between the file header and p, and byte p + 20
    // must lie inside the image.
    if (p - kEpochHeaderSize < kHeaderSize || p + 20 >= size) continue;
    // After the four head bytes, p + 18 and p + 20 are bytes 14 and 16 of the first measurement; p
    // - 1 is the last byte of the epoch header, the satellite count.
    const bool passes = byte(p) >= 1 && byte(p) <= 32 && byte(p + 18) <= 5 && byte(p + 20) >= 22 &&
                        byte(p + 20) <= 24 && static_cast<signed char>(byte(p - 1)) == k;
    if (passes) return p - kEpochHeaderSize;
  }
  return -1;
}

bool WriteWhole(const std::string& path, const std::string& bytes, std::string* error) {
  std::FILE* file = OpenFile(path, "wb");
  bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and "&& ok" keeps that earlier failure.
  if (file != nullptr) ok = std::fclose(file) == 0 && ok;
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

}  // namespace

uint64_t Rng::Next() {
  m_state ^= m_state >> 12;
  m_state ^= m_state << 25;
  m_state ^= m_state >> 27;
  return m_state * 0x2545F4914F6CDD1DULL;
}

int Rng::Int(int lo, int hi) {
  // Widened to 64 bits first, so the full int range gives 2^32 without overflow. lo must not
  // exceed hi: hi = lo - 1 would make span 0, a division by zero below.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
  return static_cast<int>(lo + static_cast<int64_t>(Next() % span));
}

double Rng::Real(double lo, double hi) {
  // The shift leaves 53 bits and the divisor is 2^53, so the fraction is at least 0 and below 1,
  // and a double holds it exactly.
  return lo + (hi - lo) * (static_cast<double>(Next() >> 11) / 9007199254740992.0);
}

int MeasurementsFor(int capability) {
  static const int kCounts[8] = {1, 1, 2, 3, 1, 2, 2, 1};
  return capability >= 0 && capability < 8 ? kCounts[capability] : 1;
}

std::string EncodeHeader(const GenHeader& h) {
  std::string out;
  out.reserve(kHeaderSize);
  PutField(out, h.tag, 10);
  PutU8(out, static_cast<unsigned>(h.versionByte));
  PutField(out, h.receiver, 10);
  PutField(out, h.chanVersion, 10);
  PutField(out, h.navVersion, 10);
  PutU16(out, static_cast<unsigned>(h.capability));
  PutU32(out, static_cast<uint32_t>(h.value43));
  PutU8(out, static_cast<unsigned>(h.measPerSat));
  out.append(42, static_cast<char>(h.reservedFill));
  return out;
}

std::string EncodeMeasurement(const GenMeasurement& m) {
  std::string out;
  out.reserve(kMeasSize);
  PutF64(out, m.value0);
  PutF32(out, m.value8);
  PutU16(out, m.value12);
  PutU8(out, static_cast<uint8_t>(m.value14));
  PutU8(out, m.flags);
  PutU8(out, m.value16);
  PutU8(out, m.value17);
  PutU8(out, static_cast<uint8_t>(m.raw18));
  PutU32(out, static_cast<uint32_t>(m.raw19));
  PutF64(out, m.value23);
  return out;
}

std::string EncodeEpoch(const GenEpoch& e) {
  std::string out;
  out.reserve(kEpochHeaderSize + e.sats.size() * (4 + 3 * kMeasSize));
  PutField(out, e.site, 4);
  PutF64(out, e.timeOfWeek);
  for (int i = 0; i < 3; ++i) PutF64(out, e.vecA[i]);
  for (int i = 0; i < 3; ++i) PutF32(out, e.vecB[i]);
  // The fourth element of vecA is stored after vecB, not beside the first three: they start at
  // offset 12, vecB at 36, this one at 48 and vecB3 at 56.
  PutF64(out, e.vecA[3]);
  PutF64(out, e.vecB3);
  PutU16(out, static_cast<uint16_t>(e.raw64));
  // Only this byte follows satCount; the blocks written below are those in sats, so the two can be
  // made to disagree.
  PutU8(out, static_cast<unsigned>(e.satCount == kSatCountOfSats ? static_cast<int>(e.sats.size()) : e.satCount));
  for (const GenSatellite& sat : e.sats) {
    for (uint8_t b : sat.head) PutU8(out, b);
    for (const GenMeasurement& m : sat.meas) out += EncodeMeasurement(m);
  }
  return out;
}

std::string ERecordBytes(int week, int32_t refSeconds, Rng& rng) {
  std::string out;
  // The fields below add up to 129 bytes; refSeconds is stored twice, at offsets 3 and 15.
  out.reserve(129);
  PutU8(out, static_cast<unsigned>(rng.Int(1, 32)));  // satellite
  PutU16(out, static_cast<unsigned>(week));
  PutU32(out, static_cast<uint32_t>(refSeconds));
  PutF32(out, static_cast<float>(rng.Real(-1e-4, 1e-4)));
  PutU32(out, static_cast<uint32_t>(rng.Int(0, 255)));  // issue of data
  PutU32(out, static_cast<uint32_t>(refSeconds));
  for (int i = 0; i < 3; ++i) PutF32(out, static_cast<float>(rng.Real(-1e-9, 1e-9)));
  PutU32(out, static_cast<uint32_t>(rng.Int(0, 1023)));
  PutF32(out, static_cast<float>(rng.Real(-100, 100)));
  for (int i = 0; i < 3; ++i) PutF64(out, rng.Real(-3.2, 3.2));
  PutU32(out, static_cast<uint32_t>(rng.Int(0, 63)));
  for (int i = 0; i < 6; ++i) PutF32(out, static_cast<float>(rng.Real(-1e-5, 1e-5)));
  PutF64(out, rng.Real(5153.0, 5154.0));  // square root of the semi-major axis
  PutF64(out, rng.Real(0.0, 0.02));
  PutF64(out, rng.Real(-3.2, 3.2));
  PutF32(out, static_cast<float>(rng.Real(-1e-8, 1e-8)));
  PutF32(out, static_cast<float>(rng.Real(-1e-8, 1e-8)));
  for (int i = 0; i < 6; ++i) PutU8(out, static_cast<unsigned>(rng.Int(0, 255)));
  return out;
}

GenEpoch RandomEpoch(Rng& rng, double timeOfWeek, int satCount, int measPerSat) {
  GenEpoch e;
  e.timeOfWeek = timeOfWeek;
  e.vecA[0] = rng.Real(-2.7e6, -2.6e6);
  e.vecA[1] = rng.Real(-4.3e6, -4.2e6);
  e.vecA[2] = rng.Real(3.8e6, 3.9e6);
  e.vecA[3] = rng.Real(-1e-3, 1e-3);
  for (float& v : e.vecB) v = static_cast<float>(rng.Real(-0.5, 0.5));
  e.vecB3 = rng.Real(-1e-8, 1e-8);
  e.raw64 = static_cast<int16_t>(rng.Int(-32768, 32767));
  int pool[32];
  for (int i = 0; i < 32; ++i) pool[i] = i + 1;
  e.sats.resize(static_cast<size_t>(satCount));
  for (int s = 0; s < satCount; ++s) {
    // Step s swaps one of the unused numbers in pool[s..31] into place s, so no satellite repeats
    // within the epoch. This needs satCount to be at most 32.
    std::swap(pool[s], pool[rng.Int(s, 31)]);
    GenSatellite& sat = e.sats[static_cast<size_t>(s)];
    sat.head[0] = static_cast<uint8_t>(pool[s]);
    sat.head[1] = static_cast<uint8_t>(rng.Int(5, 90));    // elevation
    sat.head[2] = static_cast<uint8_t>(rng.Int(0, 179));   // azimuth / 2
    sat.head[3] = static_cast<uint8_t>(rng.Int(0, 11));    // channel
    sat.meas.resize(static_cast<size_t>(measPerSat));
    for (GenMeasurement& m : sat.meas) {
      m.value0 = rng.Real(-2e7, 2e7);
      m.value8 = static_cast<float>(rng.Real(30.0, 55.0));
      m.value12 = static_cast<uint16_t>(rng.Int(0, 65535));
      m.value14 = static_cast<int8_t>(rng.Int(0, 5));
      m.flags = static_cast<uint8_t>(rng.Int(0, 255) & 0x47);
      m.value16 = static_cast<uint8_t>(rng.Int(22, 24));
      m.value17 = static_cast<uint8_t>(rng.Int(0, 255));
      m.raw18 = static_cast<int8_t>(rng.Int(-128, 127));
      m.raw19 = rng.Int(-50000000, 50000000);
      m.value23 = rng.Real(2.0e7, 2.6e7);
    }
  }
  return e;
}

std::string BFileName(const std::string& site, int index, bool lowerCase) {
  char name[32];
  // The letter runs through A to Z before the number grows: index 25 gives "Z.001", 26 gives
  // "A.002" and 27 gives "B.002" after the site.
  std::snprintf(name, sizeof name, "B%.4s%c.%03d", site.c_str(), 'A' + index % 26, 1 + index / 26);
  std::string result = name;
  if (lowerCase)
    for (char& c : result) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return result;
}

// Each pass encodes one B-file in memory, writes it, then writes its E-file and moves the time on
// to the next file. When a write fails, the files already written stay on disk and *files is left
// as it was.
bool WriteSet(const SetOptions& o, std::vector<GenFile>* files, std::string* error, bool keepOffsets) {
  Rng rng(o.seed);
  std::vector<GenFile> result;
  int week = o.week;
  double tow = o.startSecondsOfWeek;
  const double gap = o.gap < 0 ? o.interval : o.gap;
  for (int f = 0; f < o.files; ++f) {
    const Damage damage = f < static_cast<int>(o.damage.size()) ? o.damage[static_cast<size_t>(f)] : DAMAGE_NONE;
    GenHeader header = o.header;
    // Settled before the damage below changes the capability, so a header with code 9 still
    // carries the record count of the intact code, and the epochs match that count.
    if (header.measPerSat < 0) header.measPerSat = MeasurementsFor(header.capability);
    if (damage == DAMAGE_BAD_CAPABILITY) header.capability = 9;
    if (damage == DAMAGE_WRONG_VERSION) header.versionByte = 2;
    const int r = header.measPerSat;

    GenFile file;
    const std::string name = BFileName(o.site, f, o.lowerCaseNames);
    file.bPath = o.folder + "/" + name;
    file.ePath = o.folder + "/" + (o.lowerCaseNames ? "e" : "E") + name.substr(1);
    file.firstWeek = week;
    file.firstSecondsOfWeek = tow;

    std::string image = EncodeHeader(header);
    image.reserve(static_cast<size_t>(90 + o.epochsPerFile * (67 + o.maxSats * (4 + 31 * r))));
    int64_t lastOffset = -1;
    for (int e = 0; e < o.epochsPerFile; ++e) {
      // Unless maxSats is 0, the first and last epochs are drawn with at least one satellite:
      // zeroFirstValue23 needs a record to change, and the search from the end needs a satellite
      // block to test.
      const bool edge = (e == 0 || e == o.epochsPerFile - 1) && o.maxSats > 0;
      const int count = rng.Int(edge ? std::max(1, o.minSats) : o.minSats, o.maxSats);
      GenEpoch epoch = RandomEpoch(rng, tow, count, r);
      epoch.site = o.site;
      if (e == 0 && o.zeroFirstValue23 && count > 0 && r > 0) epoch.sats[0].meas[0].value23 = 0.0;
      if (e == o.epochsPerFile / 2 && damage == DAMAGE_IMPOSSIBLE_EPOCH) {
        // Only the stored count changes; the satellites drawn above are still written. The offset
        // noted is that of the epoch's header.
        epoch.satCount = 13;
        file.damageOffset = static_cast<int64_t>(image.size());
      }
      lastOffset = static_cast<int64_t>(image.size());
      if (keepOffsets) file.epochOffsets.push_back(lastOffset);
      image += EncodeEpoch(epoch);
      // A realistic file lets the reader find its last epoch from the end:
      // draw the last epoch again until no earlier candidate passes.
      for (int tries = 0; e == o.epochsPerFile - 1 && r > 0 && tries < 100 &&
                          SearchLastEpoch(image, r) != lastOffset; ++tries) {
        // Cutting back to lastOffset keeps the recorded offsets right even if the new draw has
        // another number of satellites. After 100 tries the last draw stands.
        image.resize(static_cast<size_t>(lastOffset));
        epoch = RandomEpoch(rng, tow, rng.Int(std::max(1, o.minSats), std::max(1, o.maxSats)), r);
        epoch.site = o.site;
        image += EncodeEpoch(epoch);
      }
      file.lastWeek = week;
      file.lastSecondsOfWeek = tow;
      ++file.epochs;
      tow += o.interval;
      if (tow >= kWeekSeconds) {
        tow -= kWeekSeconds;
        ++week;
      }
    }
    // Taken before a cut-off epoch is added, so that with DAMAGE_PARTIAL_LAST_EPOCH it is smaller
    // than bytes.
    file.completeBytes = static_cast<int64_t>(image.size());
    if (damage == DAMAGE_PARTIAL_LAST_EPOCH) {
      const std::string cut = EncodeEpoch(RandomEpoch(rng, tow, std::max(1, o.maxSats), r));
      // Keeps from 1 byte to all but one, so the tail is never empty and never a whole epoch.
      image += cut.substr(0, static_cast<size_t>(rng.Int(1, static_cast<int>(cut.size()) - 1)));
    }
    file.bytes = static_cast<int64_t>(image.size());
    if (!WriteWhole(file.bPath, image, error)) return false;

    if (damage != DAMAGE_NO_EFILE) {
      std::string records;
      const int t0 = static_cast<int>(file.firstSecondsOfWeek);
      for (int i = 0; i < o.eRecords; ++i) {
        int32_t ref;
        // Far records lie 302401 to 306001 s from the first epoch, back in time when t0 is past
        // 302400 and forward otherwise. The others start at the two-hour mark at or before t0 and
        // step by 7200 s. With t0 = 345600 and one far record, that one falls in 39599..43199 and
        // the next are 345600, 352800 and 360000.
        if (i < o.farRecords)
          ref = t0 > 302400 ? t0 - 302401 - rng.Int(0, 3600) : t0 + 302401 + rng.Int(0, 3600);
        else
          ref = (t0 / 7200) * 7200 + 7200 * (i - o.farRecords);
        records += ERecordBytes(file.firstWeek, ref, rng);
      }
      if (!WriteWhole(file.ePath, records, error)) return false;
    }
    result.push_back(file);
    // The epoch loop has already stepped one interval past the last epoch, so that step is taken
    // back: with interval 1 and gap 3600 this adds 3599.
    tow += gap - o.interval;
    while (tow >= kWeekSeconds) {
      tow -= kWeekSeconds;
      ++week;
    }
    // A gap shorter than the interval can lead back over the week's start. If the last epoch is at
    // 604790 with interval 30 and gap 5, tow is 20 in the new week, then -5, and becomes 604795 in
    // the week before.
    while (tow < 0) {
      tow += kWeekSeconds;
      --week;
    }
  }
  if (files) *files = std::move(result);
  return true;
}

}  // namespace bfile_gen
