// Compact RINEX (Hatanaka): what the decoder and the encoder share.
//
// A compact file starts with two lines of its own ("CRINEX VERS   / TYPE",
// "CRINEX PROG / DATE"), then the RINEX header as it stands. Version 1.0
// holds RINEX 2, version 3.0 holds RINEX 3 and 4. Each observation epoch is
// - the epoch line: the RINEX epoch line without its clock offset, with the
//   satellite list appended (RINEX 2: columns 1-32, then every satellite of
//   the line and its continuation lines; RINEX 3/4: columns 1-41, then the
//   satellites of the data lines). It is given as a text difference to the
//   previous epoch line (a blank for an unchanged character, "&" for one
//   that became a blank, the trailing blanks cut), or in full, starting
//   with "&" (1.0: in place of the first blank) or ">" (3.0);
// - the clock offset line: empty when there is none, else the offset as an
//   integer (the printed digits without the point) in the numeric form
//   below;
// - one line per satellite: one field per observation type, separated by
//   single blanks: empty for a missing value, "M&v" to start an arc of
//   difference order M with the value v (the printed digits of the F14.3
//   value, i.e. value x 1000), else the order-M difference (lower while the
//   arc is younger than M epochs); then, after one more blank, the LLI and
//   signal strength characters of all types (two per type) as a text
//   difference to the satellite's previous ones; trailing blanks cut.
// Event epochs (flag 2 to 5) are given in full and their special records
// follow as they stand; the next epoch line is given in full again.
#ifndef SPLICER_IO_CODEC_CRX_FORMAT_H
#define SPLICER_IO_CODEC_CRX_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace codec {
namespace crx {

constexpr const char* kVersionLabel = "CRINEX VERS   / TYPE";
constexpr const char* kProgramLabel = "CRINEX PROG / DATE";
constexpr int kMaxOrder = 5;        // the largest difference order of the format
constexpr int kWriteOrder = 3;      // the order written
constexpr size_t kMaxLine = 1 << 20;  // longer lines are damage
// Values in one epoch (satellites times their types) at the most: ten
// times what the largest receivers record, and what keeps the memory of a
// damaged or hostile file bounded (1.6 MB of text, ~6 MB of state).
constexpr size_t kMaxEpochValues = 100000;

// The label of a header line (columns 61-80, trailing blanks cut); "" when
// the line is shorter.
std::string Label(const char* line, size_t length);

// Observation types per satellite, as the RINEX header (and header lines
// inside event records) declare them.
class ObsLayout {
 public:
  // Looks at one header line: the version line, "# / TYPES OF OBSERV" and
  // "SYS / # / OBS TYPES" (first lines; continuation lines hold no count).
  void HeaderLine(const char* line, size_t length);
  // 2, 3 or 4; 0 before the version line was seen.
  int Major() const { return m_major; }
  // Number of types for a satellite of system sys (rinex2: one count for
  // all); -1 when the header declared none for it.
  int TypesFor(char sys, bool rinex2) const;

 private:
  int m_major = 0;
  int m_types2 = -1;
  int m_types3[128];
  bool m_init = false;
};

// Applies the text difference diff to text (in place).
void ApplyTextDiff(std::string& text, const char* diff, size_t length);
// Appends the difference that turns previous into current to out, trailing
// blanks cut. full: blanks of current are written as "&" everywhere (a
// string given afresh).
void AppendTextDiff(std::string& out, const std::string& previous, const char* current, size_t length, bool full);

// Parses a count of up to length digits (blanks around); -1 when none or
// above 999 (satellites of an epoch, types of a system: a compact epoch of
// 999 satellites of 999 types each is 16 MB of text, the most one epoch
// can hold).
int ParseCount(const char* text, size_t length);
// Adds with a check for 64-bit overflow.
inline bool AddChecked(int64_t a, int64_t b, int64_t& sum) {
  int64_t result = 0;
  if (__builtin_add_overflow(a, b, &result)) return false;
  sum = result;
  return true;
}
// Parses fixed-point field of the given decimals ("-123.456", " .500")
// into its digits as an integer; leading blanks allowed, nothing else
// around. false for anything else (blank fields are the caller's).
bool ParseFixed(const char* text, size_t length, int decimals, int64_t& value);
// The digit pairs "00" to "99".
inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
// Blanks before a right-aligned number: at most 15, two overlapping stores
// rather than a call.
inline void FillBlanks(char* out, size_t blanks) {
  static constexpr char kBlanks[] = "        ";
  if (blanks >= 8) {
    std::memcpy(out, kBlanks, 8);
    std::memcpy(out + blanks - 8, kBlanks, 8);
  } else if (blanks >= 4) {
    std::memcpy(out, kBlanks, 4);
    std::memcpy(out + blanks - 4, kBlanks, 4);
  } else {
    for (size_t i = 0; i < blanks; ++i) out[i] = ' ';
  }
}
// Writes value / 10^decimals right-aligned into out[0, width), with no
// zero before the point (" -.250"), as the compact tools print it. false
// (out undefined) when it does not fit. Inline: it runs for every value
// of a decoded file.
inline bool WriteFixed(char* out, int64_t value, int decimals, size_t width) {
  char* p = out + width;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const size_t needed = static_cast<size_t>(decimals) + 1 + (value < 0 ? 1 : 0);
  if (needed > width) return false;
  int i = 0;
  for (; i + 1 < decimals; i += 2) {
    const size_t pair = static_cast<size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    p -= 2;
    p[0] = kPairs[pair];
    p[1] = kPairs[pair + 1];
  }
  if (i < decimals) {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  *--p = '.';
  while (magnitude > UINT32_MAX) {
    if (p - out < 2) return false;
    const size_t pair = static_cast<size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    p -= 2;
    p[0] = kPairs[pair];
    p[1] = kPairs[pair + 1];
  }
  // The integer part of an observation fits 32 bits: divisions there are
  // cheaper.
  uint32_t small = static_cast<uint32_t>(magnitude);
  while (small >= 10) {
    if (p - out < 2) return false;
    const size_t pair = static_cast<size_t>(small % 100) * 2;
    small /= 100;
    p -= 2;
    p[0] = kPairs[pair];
    p[1] = kPairs[pair + 1];
  }
  magnitude = small;
  if (magnitude != 0) {
    if (p == out) return false;
    *--p = static_cast<char>('0' + magnitude);
  }
  if (value < 0) {
    if (p == out) return false;
    *--p = '-';
  }
  FillBlanks(out, static_cast<size_t>(p - out));
  return true;
}

namespace detail {
// n (below 10000) as 4 digits ending at p; p moved to their start.
inline void Put4(char*& p, uint32_t n) {
  p -= 4;
  std::memcpy(p, kPairs + 2 * (n / 100), 2);
  std::memcpy(p + 2, kPairs + 2 * (n % 100), 2);
}
// n (1 to 9999) without leading zeros ending at p.
inline void PutUpTo4(char*& p, uint32_t n) {
  if (n >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * n, 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
}
// ".000" to ".999".
struct DotTriples {
  char text[4000];
  constexpr DotTriples() : text() {
    for (int n = 0; n < 1000; ++n) {
      text[4 * n] = '.';
      text[4 * n + 1] = static_cast<char>('0' + n / 100);
      text[4 * n + 2] = static_cast<char>('0' + n / 10 % 10);
      text[4 * n + 3] = static_cast<char>('0' + n % 10);
    }
  }
};
inline constexpr DotTriples kDotTriples{};
}  // namespace detail

// WriteFixed(out, value, 3, 14), an observation's field, the way that
// suits the processor: the integer part split in groups of four digits
// converted side by side instead of a chain of divisions by 100.
inline bool WriteObservation(char* out, int64_t value) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const uint64_t whole = magnitude / 1000;
  if (whole > UINT32_MAX) return WriteFixed(out, value, 3, 14);
  char* p = out + 10;
  std::memcpy(p, detail::kDotTriples.text + 4 * (magnitude - whole * 1000), 4);
  const uint32_t n = static_cast<uint32_t>(whole);
  if (n >= 100000000) {
    const uint32_t rest = n % 100000000;
    detail::Put4(p, rest % 10000);
    detail::Put4(p, rest / 10000);
    detail::PutUpTo4(p, n / 100000000);
  } else if (n >= 10000) {
    detail::Put4(p, n % 10000);
    detail::PutUpTo4(p, n / 10000);
  } else if (n != 0) {
    detail::PutUpTo4(p, n);
  }
  if (value < 0) {
    if (p == out) return false;
    *--p = '-';
  }
  FillBlanks(out, static_cast<size_t>(p - out));
  return true;
}
void AppendInteger(std::string& out, int64_t value);

// The version digit of a "CRINEX VERS   / TYPE" line: the first character
// other than a blank in its first 9 columns, 0 to 9; -1 for anything else.
int VersionDigit(const char* line, size_t length);

// Columns of the compact epoch line (counting from 0): the event flag, the
// satellite count (three characters) and the start of the satellite list.
struct EpochColumns {
  size_t flag;
  size_t count;
  size_t sats;
};
constexpr EpochColumns kColumns1{28, 29, 32};  // CRX 1.0 (RINEX 2)
constexpr EpochColumns kColumns3{31, 32, 41};  // CRX 3.0 (RINEX 3 and 4)

// The epoch line of a record as the compact lines build it up, the same
// for the decoder and for a reader of the epoch lines alone.
class EpochText {
 public:
  enum class Result { kRecord, kDifferenceFirst, kNoCount };
  // major: 1 (CRX 1.0) or 3 (CRX 3.0).
  explicit EpochText(int major) : m_major(major), m_columns(major == 1 ? kColumns1 : kColumns3) {}
  // Takes the compact epoch line of the next record: given in full ("&"
  // in CRX 1.0, ">" in CRX 3.0 first) or as a difference to the one before.
  // The text then reaches through its satellite list (blanks added: the
  // compact line lost its trailing blanks). kDifferenceFirst: a difference
  // before any full line; kNoCount: an observation epoch without a count.
  Result Take(const char* line, size_t length);
  int Major() const { return m_major; }
  const std::string& Text() const { return m_text; }
  const EpochColumns& Columns() const { return m_columns; }
  char Flag() const { return m_text[m_columns.flag]; }
  // Flags 2 to 5: special records follow instead of observations.
  bool IsEvent() const { return Flag() >= '2' && Flag() <= '5'; }
  // Satellites, or special records of an event (0 when an event has none).
  int Count() const { return m_count; }

 private:
  int m_major;
  EpochColumns m_columns;
  std::string m_text;
  bool m_have = false;
  int m_count = 0;
};

// One arc of differences of one value.
struct Arc {
  int order = -1;  // -1: no arc started
  int count = 0;   // differences known: min(epochs in the arc - 1, order)
  int64_t d[kMaxOrder + 1] = {};
};

// Satellite identifiers (three characters) to a small index.
inline uint32_t SatKey(const char* id) {
  return static_cast<uint32_t>(static_cast<unsigned char>(id[0])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(id[1])) << 8 | static_cast<unsigned char>(id[2]);
}

// What one satellite carries from epoch to epoch.
struct SatState {
  bool known = false;
  uint64_t lastEpoch = 0;  // number of the last observation epoch it was in
  std::vector<Arc> arcs;
  std::string flags;
};

class SatTable {
 public:
  SatTable() : m_direct(new SatState*[kDirect]()) {}
  // The state of a satellite for the observation epoch numbered epoch
  // (counting from 1) with types values; a satellite that was not in the
  // previous observation epoch gets its flags cleared (fresh is set).
  SatState& Get(const char* id, uint64_t epoch, int types, bool& fresh);

 private:
  static constexpr size_t kMaxSats = 4096;
  // Arcs held at the most before satellites gone for more than an epoch are
  // forgotten (the satellites of two epochs hold at most 2 x
  // kMaxEpochValues).
  static constexpr size_t kMaxArcs = 3 * kMaxEpochValues;
  void Prune(uint64_t epoch);
  size_t m_arcCount = 0;
  // Identifiers of a system letter and two digits (or a blank and a digit)
  // are found without hashing.
  static constexpr size_t kDirect = 128 * 100;
  static size_t DirectIndex(const char* id);
  std::unique_ptr<SatState*[]> m_direct;
  std::unordered_map<uint32_t, SatState> m_sats;
  size_t m_pruneAt = kMaxSats;
};

}  // namespace crx
}  // namespace codec

#endif  // SPLICER_IO_CODEC_CRX_FORMAT_H
