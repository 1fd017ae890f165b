// Writers of realistic version 5 B-files and their E-files, for tests,
// benchmarks and the sample join. Every byte is encoded here, independently
// of bfile/, so that the readers and the join can be checked against it.
#ifndef SPLICER_TOOLS_BFILE_GEN_H
#define SPLICER_TOOLS_BFILE_GEN_H

#include <cstdint>
#include <string>
#include <vector>

namespace bfile_gen {

// A small, fast, seeded random source (xorshift64*).
class Rng {
 public:
  explicit Rng(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint64_t Next();
  int Int(int lo, int hi);   // lo..hi inclusive
  double Real(double lo, double hi);

 private:
  uint64_t m_state;
};

// Field values of the 90-byte file header, as stored. Text fields are taken
// byte for byte (NULs included) and padded with NUL to 10 bytes.
struct GenHeader {
  std::string tag = std::string("Version:\0\0", 10);
  int versionByte = 3;  // version minus 2
  std::string receiver = "RCV-K";
  std::string chanVersion = "1.23";
  std::string navVersion = "2.10";
  int capability = 3;   // stored as signed 16-bit
  int32_t value43 = 0;
  int measPerSat = 3;   // stored as signed 8-bit
  unsigned char reservedFill = 0;  // every reserved byte
};

// One 31-byte measurement record, fields by offset, as stored.
struct GenMeasurement {
  double value0 = 0.0;
  float value8 = 0.0f;
  uint16_t value12 = 0;
  int8_t value14 = 0;
  uint8_t flags = 0;
  uint8_t value16 = 23;
  uint8_t value17 = 0;
  int8_t raw18 = 0;    // read as x 0.001
  int32_t raw19 = 0;   // read as x 0.0001
  double value23 = 0.0;
};

struct GenSatellite {
  uint8_t head[4] = {1, 0, 0, 0};  // prn, then three bytes
  std::vector<GenMeasurement> meas;
};

// satCount value that stores sats.size().
constexpr int kSatCountOfSats = -1000;

// One epoch as stored. satCount is stored as its low byte (to build
// impossible epochs), or as sats.size() when it is kSatCountOfSats.
struct GenEpoch {
  std::string site = "SITE";  // 4 bytes, NUL-padded
  double timeOfWeek = 0.0;
  double vecA[4] = {0, 0, 0, 0};
  float vecB[3] = {0, 0, 0};
  double vecB3 = 0.0;
  int16_t raw64 = 0;
  int satCount = kSatCountOfSats;
  std::vector<GenSatellite> sats;
};

std::string EncodeHeader(const GenHeader& header);
std::string EncodeEpoch(const GenEpoch& epoch);
std::string EncodeMeasurement(const GenMeasurement& m);
// An E-file record: the given week and reference time, realistic values
// elsewhere and random tail bytes.
std::string ERecordBytes(int week, int32_t refSeconds, Rng& rng);

// A realistic epoch: satCount distinct satellites with measPerSat records
// each; the first record of each satellite passes the end-of-file search's
// byte test (prn 1..32, byte 14 at most 5, byte 16 in 22..24).
GenEpoch RandomEpoch(Rng& rng, double timeOfWeek, int satCount, int measPerSat);

// Measurement records per satellite of a capability code (0..7).
int MeasurementsFor(int capability);

enum Damage {
  DAMAGE_NONE = 0,
  DAMAGE_NO_EFILE,            // the E-file is not written
  DAMAGE_PARTIAL_LAST_EPOCH,  // a cut-off epoch follows the last complete one
  DAMAGE_IMPOSSIBLE_EPOCH,    // the middle epoch says 13 satellites
  DAMAGE_BAD_CAPABILITY,      // capability code 9 in the header
  DAMAGE_WRONG_VERSION        // a version 4 tag
};

struct SetOptions {
  std::string folder;           // must exist
  std::string site = "SITE";    // 4 characters of the file names
  bool lowerCaseNames = false;  // "bsitea.001" / "esitea.001"
  int files = 2;
  int epochsPerFile = 60;
  double interval = 1.0;        // s between epochs
  double gap = -1.0;            // s from a file's last epoch to the next's first; < 0: interval
  int week = 1315;
  double startSecondsOfWeek = 345600.0;  // the first epoch of the first file
  GenHeader header;             // measPerSat -1: MeasurementsFor(capability)
  int minSats = 0;              // satellites per epoch vary in minSats..maxSats;
  int maxSats = 12;             // the last epoch of a file has at least 1
  bool zeroFirstValue23 = false;  // offset 23 of each file's first record is 0.0
  int eRecords = 4;             // per E-file, the first farRecords of them more
  int farRecords = 1;           // than 302400 s from the file's first epoch
  std::vector<Damage> damage;   // per file, in file order; missing: none
  uint64_t seed = 1;
};

struct GenFile {
  std::string bPath;
  std::string ePath;            // written unless DAMAGE_NO_EFILE
  int firstWeek = 0;
  double firstSecondsOfWeek = 0.0;
  int lastWeek = 0;
  double lastSecondsOfWeek = 0.0;
  int64_t epochs = 0;           // complete epochs
  int64_t completeBytes = 0;    // header and complete epochs
  int64_t bytes = 0;            // file size
  int64_t damageOffset = -1;    // offset of the impossible epoch
  std::vector<int64_t> epochOffsets;  // only when keepOffsets
};

// "BSITEA.001" for file 0, "BSITEB.001" for file 1, ..., 'b' with lowerCase.
std::string BFileName(const std::string& site, int index, bool lowerCase);

// Writes the set. False with *error set when a file cannot be written.
bool WriteSet(const SetOptions& options, std::vector<GenFile>* files, std::string* error,
              bool keepOffsets = false);

}  // namespace bfile_gen

#endif  // SPLICER_TOOLS_BFILE_GEN_H
