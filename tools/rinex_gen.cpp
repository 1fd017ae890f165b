/*
 * Generates synthetic RINEX 2.11 and RINEX 3 observation and navigation text that depends only on
 * the options, so equal options give equal bytes. The public functions wrap a Sink, in memory or
 * on a file, and pass it to WriteObsFile or WriteNavFile, which choose the format by version.
 * Header and data writers both derive times from EpochTime and satellites from Satellites or
 * Satellites3, which keeps counts, lists and records in agreement. Observations follow a
 * straight-line range model plus noise whose state runs through the whole file.
 */
#include "tools/rinex_gen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "io/file_env.h"

namespace {

constexpr double kSpeedOfLight = 299792458.0;
// Carrier frequencies in Hz; Observation uses these two for every satellite system.
constexpr double kL1 = 1575.42e6;
constexpr double kL2 = 1227.60e6;
constexpr size_t kFlushAt = size_t{1} << 20;

// Collects lines and, with a file, hands them to it in large blocks.
class Sink {
 public:
  // A null file means memory only: Flush then leaves the text alone and it grows until taken
  // through Text(). The sink does not own the file, and its destruction writes nothing, so a file
  // user must call Flush at the end.
  Sink(bool crlf, std::FILE* file) : m_crlf(crlf), m_file(file) {}
  void Line(const char* text, size_t size) {
    m_text.append(text, size);
    if (m_crlf) m_text += '\r';
    m_text += '\n';
    if (m_file != nullptr && m_text.size() >= kFlushAt) Flush();
  }
  void Line(const std::string& text) { Line(text.data(), text.size()); }
  bool Flush() {
    if (m_file != nullptr && !m_text.empty()) {
      // A short write is remembered in m_ok for good, since Line ignores the result of its own
      // flushes; the last Flush reports it. The text is cleared even then, which keeps memory
      // bounded.
      if (std::fwrite(m_text.data(), 1, m_text.size(), m_file) != m_text.size()) m_ok = false;
      m_text.clear();
    }
    return m_ok;
  }
  std::string& Text() { return m_text; }

 private:
  bool m_crlf;
  std::FILE* m_file;
  std::string m_text;
  bool m_ok = true;
};

// The arguments go straight to snprintf, so strings must be passed as c_str().
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[512];
  const int n = std::snprintf(text, sizeof(text), format, args...);
  // snprintf returns the length it wanted, which may exceed the buffer; the result is cut to 511
  // characters, and an error gives an empty string.
  return std::string(text, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof(text) - 1));
}

// Builds an 80-column header line: the fields are padded or cut to 60 characters so that the label
// starts in column 61.
std::string Label(const std::string& fields, const char* label) {
  return Format("%-60.60s%-20.20s", fields.c_str(), label);
}

// Appends value as F14.3 (no locale, no snprintf: this is the hot path).
void AppendF143(std::string& out, double value) {
  char text[32];
  // Works on rounded thousandths, filling the buffer from its end: -1234.5678 becomes -1234568,
  // written as "568", ".", "1234" and "-", then padded with five spaces. The sign is taken after
  // rounding, so -0.0004 gives "0.000" without a minus.
  int64_t milli = std::llround(value * 1000.0);
  const bool negative = milli < 0;
  if (negative) milli = -milli;
  int at = sizeof(text);
  for (int i = 0; i < 3; ++i) text[--at] = static_cast<char>('0' + milli % 10), milli /= 10;
  text[--at] = '.';
  // The do loop writes at least one digit before the point, so 0.5 gives "0.500"; the bound on at
  // keeps a place for the sign.
  do text[--at] = static_cast<char>('0' + milli % 10), milli /= 10; while (milli > 0 && at > 1);
  if (negative) text[--at] = '-';
  const int used = static_cast<int>(sizeof(text)) - at;
  // A value wider than 14 characters is appended whole and shifts the columns after it.
  if (used < 14) out.append(static_cast<size_t>(14 - used), ' ');
  out.append(text + at, static_cast<size_t>(used));
}

struct Satellite {
  char letter;
  int prn;
  double range0;  // metres at the first epoch
  double rate;    // metres per second
};

// Picks the RINEX 2 satellites from the options alone, so header, data and navigation writers can
// each call it and get the same list. System 'M' alternates GPS and GLONASS; a letter other than
// 'R' or 'M' gives GPS.
std::vector<Satellite> Satellites(const RinexGenOptions& o) {
  std::vector<Satellite> sats;
  const int count = std::clamp(o.satellites, 1, 32);
  for (int k = 0; k < count; ++k) {
    Satellite s;
    const bool glonass = o.system == 'R' || (o.system == 'M' && k % 2 == 1);
    s.letter = glonass ? 'R' : 'G';
    // The step of 5 shares no factor with 32 or 24, so the numbers are scattered and do not repeat
    // before k reaches the modulus: GPS runs 1, 6, 11, 16, 21, 26, 31, 4.
    s.prn = glonass ? (k * 5) % 24 + 1 : (k * 5) % 32 + 1;
    // Ranges start between 20200000 and 24965596 m, and rates lie within 720 m/s either way. For k
    // = 0 and seed 1 this gives 20597133 m and -630 m/s.
    s.range0 = 20200000.0 + 397133.0 * ((k * 7 + static_cast<int>(o.seed)) % 13);
    s.rate = 90.0 * ((k * 3 + static_cast<int>(o.seed)) % 17 - 8);
    sats.push_back(s);
  }
  return sats;
}

// Advances a linear congruential generator that relies on unsigned wraparound. The low 8 bits are
// dropped because they repeat with short periods.
double Noise(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<double>(state >> 8) / 16777216.0 - 0.5;  // -0.5 .. 0.5
}

// Returns one value for an observation code; only its first two characters count, so RINEX 2 types
// and RINEX 3 codes both work. Each branch draws exactly one noise value, so adding or reordering
// types changes the noise of all that follows.
double Observation(const std::string& type, const Satellite& s, double t, uint32_t& noise) {
  const double range = s.range0 + s.rate * t;
  const char kind = type.empty() ? ' ' : type[0];
  // Band '2' selects the L2 wavelength; every other band is computed with L1.
  const bool second = type.size() > 1 && type[1] == '2';
  const double wavelength = kSpeedOfLight / (second ? kL2 : kL1);
  switch (kind) {
    // Phase in cycles, with a constant offset per satellite in the place of an ambiguity.
    case 'L': return range / wavelength + 1000.0 * s.prn + Noise(noise) * 0.01;
    case 'C':
    case 'P': return range + Noise(noise) * 0.6 + (kind == 'P' ? 0.3 : 0.0);
    // Doppler has the opposite sign of the range rate: -630 m/s on L1 gives about +3311 Hz.
    case 'D': return -s.rate / wavelength + Noise(noise) * 0.05;
    case 'S': return 45.0 + (s.prn % 8) + Noise(noise);
    default: return 1000.0 + Noise(noise);
  }
}

void WriteObsHeader(Sink& sink, const RinexGenOptions& o) {
  const char* systemText = o.system == 'R' ? "R (GLONASS)" : o.system == 'M' ? "M (MIXED)" : o.system == 'G' ? "G (GPS)" : "";
  sink.Line(Label(Format("%9.2f%11s%-20s%-20s", 2.11, "", "OBSERVATION DATA", systemText), "RINEX VERSION / TYPE"));
  sink.Line(Label(Format("%-20s%-20s%-20s", "rinex_gen", "splicer tests", "20050404 060321UTC"), "PGM / RUN BY / DATE"));
  sink.Line(Label("generated test data", "COMMENT"));
  sink.Line(Label(o.marker, "MARKER NAME"));
  sink.Line(Label(Format("%-20s%-40s", "observer", "agency"), "OBSERVER / AGENCY"));
  sink.Line(Label(Format("%-20.20s%-20.20s%-20.20s", o.receiverNumber.c_str(), o.receiverType.c_str(),
                         o.receiverVersion.c_str()), "REC # / TYPE / VERS"));
  sink.Line(Label(Format("%-20s%-20.20s", "", o.antennaType.c_str()), "ANT # / TYPE"));
  sink.Line(Label(Format("%14.4f%14.4f%14.4f", o.approxX, o.approxY, o.approxZ), "APPROX POSITION XYZ"));
  sink.Line(Label(Format("%14.4f%14.4f%14.4f", 0.0, 0.0, 0.0), "ANTENNA: DELTA H/E/N"));
  sink.Line(Label(Format("%6d%6d", 1, 1), "WAVELENGTH FACT L1/2"));
  // Nine types fit a line; continuation lines leave the count blank. The test for first == 0 still
  // writes a line with count 0 when there are no types. Eleven types give lines of nine and two.
  for (size_t first = 0; first == 0 || first < o.types.size(); first += 9) {
    std::string fields = first == 0 ? Format("%6d", static_cast<int>(o.types.size())) : std::string(6, ' ');
    for (size_t i = first; i < o.types.size() && i < first + 9; ++i) fields += Format("%6.6s", o.types[i].c_str());
    sink.Line(Label(fields, "# / TYPES OF OBSERV"));
  }
  if (o.intervalLine) sink.Line(Label(Format("%10.3f", o.interval), "INTERVAL"));
  auto timeLine = [&](const GPSTime& t, const char* label) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0.0;
    t.GetCalendar(y, mo, d, h, mi, s);
    sink.Line(Label(Format("%6d%6d%6d%6d%6d%13.7f     GPS", y, mo, d, h, mi, s), label));
  };
  if (o.timeOfFirstObs) timeLine(EpochTime(o, 0), "TIME OF FIRST OBS");
  // The same minimum of one epoch as in the data loop, so the header names the last epoch really
  // written.
  if (o.timeOfLastObs) timeLine(EpochTime(o, std::max(o.epochs, 1) - 1), "TIME OF LAST OBS");
  // Extra lines go out as they are, so each must already carry its label in columns 61 to 80.
  for (const std::string& line : o.extraHeaderLines) sink.Line(line);
  sink.Line(Label("", "END OF HEADER"));
}

void WriteObsData(Sink& sink, const RinexGenOptions& o) {
  const std::vector<Satellite> sats = Satellites(o);
  // The state starts from the seed once per file and is then shared by all epochs, satellites and
  // types.
  uint32_t noise = 12345u + o.seed * 7919u;
  std::string line;
  for (int k = 0; k < std::max(o.epochs, 1); ++k) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0.0;
    EpochTime(o, k).GetCalendar(y, mo, d, h, mi, s);
    line = Format(" %02d %2d %2d %2d %2d%11.7f  0%3d", y % 100, mo, d, h, mi, s, static_cast<int>(sats.size()));
    for (size_t i = 0; i < sats.size(); ++i) {
      // An epoch line holds 12 satellites. The date, flag and count before them take 32 columns,
      // which continuation lines leave blank. The test comes before the append, so exactly 12
      // satellites produce no empty continuation.
      if (i > 0 && i % 12 == 0) {
        sink.Line(line);
        line.assign(32, ' ');
      }
      // RINEX 2 lets a blank system letter stand for GPS, hence the restriction to 'G'.
      const bool blank = o.blankSatelliteLetters && sats[i].letter == 'G';
      line += Format("%c%2d", blank ? ' ' : sats[i].letter, sats[i].prn);
    }
    sink.Line(line);
    // Time counts from this file's own first epoch, so the range model restarts in every file.
    const double t = k * o.interval;
    for (const Satellite& sat : sats) {
      line.clear();
      for (size_t i = 0; i < o.types.size(); ++i) {
        // Each observation takes 16 columns: the value, a blank loss-of-lock flag and a strength
        // digit from 5 to 9. Five of them fill 80 columns.
        if (i > 0 && i % 5 == 0) {
          sink.Line(line);
          line.clear();
        }
        AppendF143(line, Observation(o.types[i], sat, t, noise));
        line += ' ';
        line += static_cast<char>('5' + sat.prn % 5);
      }
      sink.Line(line);
    }
  }
}

// "%19.12E" with a D exponent, as navigation files write numbers.
std::string D19(double value) {
  std::string text = Format("%19.12E", value);
  std::replace(text.begin(), text.end(), 'E', 'D');
  return text;
}

// Writes GPS records only, all satellites of one clock time before the next time; without GPS
// satellites the result is a header alone.
void WriteNav(Sink& sink, const RinexGenOptions& o) {
  sink.Line(Label(Format("%9.2f%11s%-20s", 2.11, "", "N: GPS NAV DATA"), "RINEX VERSION / TYPE"));
  sink.Line(Label(Format("%-20s%-20s%-20s", "rinex_gen", "splicer tests", "20050404 060321UTC"), "PGM / RUN BY / DATE"));
  sink.Line(Label("    0.1583D-07  0.7451D-08 -0.5960D-07 -0.5960D-07", "ION ALPHA"));
  sink.Line(Label("    0.1044D+06  0.4915D+05 -0.1966D+06 -0.3277D+05", "ION BETA"));
  sink.Line(Label("", "END OF HEADER"));
  const std::vector<Satellite> sats = Satellites(o);
  const GPSTime first = EpochTime(o, 0);
  const GPSTime last = EpochTime(o, std::max(o.epochs, 1) - 1);
  // Times of clock every 2 hours, from the one at or before the first epoch.
  double toc = std::floor(first.GetTotalSeconds() / 7200.0) * 7200.0;
  // With a first epoch at 10000 s and a last at 15000 s, records are made for 7200 and 14400.
  for (; toc <= last.GetTotalSeconds(); toc += 7200.0) {
    GPSTime t;
    static_cast<void>(t.SetTotalSeconds(toc));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0.0;
    t.GetCalendar(y, mo, d, h, mi, s);
    for (const Satellite& sat : sats) {
      if (sat.letter != 'G') continue;
      sink.Line(Format("%2d %02d %2d %2d %2d %2d%5.1f", sat.prn, y % 100, mo, d, h, mi, s) + D19(1.0e-5 * sat.prn) +
                D19(-3.4e-12) + D19(0.0));
      for (int row = 0; row < 7; ++row) {
        std::string line = "   ";
        // The values mark their position and do not describe an orbit: row 1, column 1 of
        // satellite 6 gives 6 * 0.001 * 6 = 0.036, negative because the column is odd.
        for (int col = 0; col < 4; ++col) line += D19((row * 4 + col + 1) * 1.0e-3 * sat.prn * (col % 2 ? -1 : 1));
        sink.Line(line);
      }
    }
  }
}


// ---- RINEX 3 ----

struct System3 {
  char letter;
  // A count and not the highest number: with 39 satellites from 20 on, system 'S' covers 20 to 58.
  int maxPrn;        // satellites of the system
  int firstPrn;      // lowest PRN
  double navPeriod;  // s between two navigation records of a satellite
  int navLines;      // broadcast orbit lines after a record's first line
  const char* signals[16];
};

// The order of the signals matters, since a file takes the first signalsPerSystem of a row: 4
// gives code and phase on two bands. Each row must fill all 16 places, because Rinex3Signals may
// read them all and an unset one would be a null pointer.
constexpr System3 kSystems3[] = {
    {'G', 32, 1, 7200.0, 7, {"C1C", "L1C", "C2W", "L2W", "D1C", "S1C", "D2W", "S2W", "C5Q", "L5Q", "D5Q", "S5Q", "C1L", "L1L", "D1L", "S1L"}},
    {'R', 24, 1, 1800.0, 3, {"C1C", "L1C", "C2P", "L2P", "D1C", "S1C", "D2P", "S2P", "C2C", "L2C", "D2C", "S2C", "C3Q", "L3Q", "D3Q", "S3Q"}},
    {'E', 36, 1, 600.0, 7, {"C1C", "L1C", "C5Q", "L5Q", "D1C", "S1C", "D5Q", "S5Q", "C7Q", "L7Q", "D7Q", "S7Q", "C8Q", "L8Q", "D8Q", "S8Q"}},
    {'C', 63, 1, 3600.0, 7, {"C2I", "L2I", "C7I", "L7I", "D2I", "S2I", "D7I", "S7I", "C6I", "L6I", "D6I", "S6I", "C1P", "L1P", "D1P", "S1P"}},
    {'J', 10, 1, 900.0, 7, {"C1C", "L1C", "C2L", "L2L", "D1C", "S1C", "D2L", "S2L", "C5Q", "L5Q", "D5Q", "S5Q", "C1L", "L1L", "D1L", "S1L"}},
    {'S', 39, 20, 600.0, 3, {"C1C", "L1C", "C5I", "L5I", "D1C", "S1C", "D5I", "S5I", "C1X", "L1X", "D1X", "S1X", "C5X", "L5X", "D5X", "S5X"}},
};

const System3* FindSystem3(char letter) {
  for (const System3& sys : kSystems3)
    if (sys.letter == letter) return &sys;
  return nullptr;
}

std::vector<Satellite> Satellites3(const RinexGenOptions& o) {
  std::vector<Satellite> sats;
  for (char letter : o.systems) {
    const System3* sys = FindSystem3(letter);
    // Unknown letters are skipped here, and Rinex3Signals returns nothing for them, so header and
    // data leave them out alike.
    if (sys == nullptr) continue;
    const int count = std::clamp(o.satellitesPerSystem, 1, std::min(24, sys->maxPrn));
    for (int k = 0; k < count; ++k) {
      Satellite s;
      s.letter = letter;
      s.prn = sys->firstPrn + (k * 5) % sys->maxPrn;
      // Numbered across all systems, so that the ranges do not start over with each one.
      const int n = static_cast<int>(sats.size());
      s.range0 = 20200000.0 + 397133.0 * ((n * 7 + static_cast<int>(o.seed)) % 13);
      s.rate = 90.0 * ((n * 3 + static_cast<int>(o.seed)) % 17 - 8);
      sats.push_back(s);
    }
  }
  return sats;
}

// Maps slots 1 to 24 into the GLONASS channel range -7 to 6: slot 1 gives -6, slot 14 gives -7 and
// slot 24 gives 3.
int GlonassChannel(int slot) { return slot % 14 - 7; }

void TimeLine(Sink& sink, const GPSTime& t, const char* label) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0.0;
  t.GetCalendar(y, mo, d, h, mi, s);
  sink.Line(Label(Format("%6d%6d%6d%6d%6d%13.7f     GPS", y, mo, d, h, mi, s), label));
}

// Lines of a header record holding items of itemWidth characters, perLine
// to a line after the first fields, continuation lines indented by indent.
void ListLines(Sink& sink, const std::string& first, const std::vector<std::string>& items, size_t perLine, size_t indent,
               const char* label) {
  std::string fields = first;
  for (size_t i = 0; i < items.size(); ++i) {
    // A line is written when the next item no longer fits, and the last one after the loop, so an
    // empty list still gives one line.
    if (i > 0 && i % perLine == 0) {
      sink.Line(Label(fields, label));
      fields.assign(indent, ' ');
    }
    fields += items[i];
  }
  sink.Line(Label(fields, label));
}

// An empty list of systems also counts as mixed.
char SystemOf(const RinexGenOptions& o) { return o.systems.size() == 1 ? o.systems[0] : 'M'; }

void WriteObsHeader3(Sink& sink, const RinexGenOptions& o) {
  sink.Line(Label(Format("%9.2f%11s%-20s%c%19s", o.version, "", "OBSERVATION DATA", SystemOf(o), ""), "RINEX VERSION / TYPE"));
  sink.Line(Label(Format("%-20s%-20s%-20s", "rinex_gen", "splicer tests", "20240506 000000 UTC"), "PGM / RUN BY / DATE"));
  sink.Line(Label("generated test data", "COMMENT"));
  sink.Line(Label(o.marker, "MARKER NAME"));
  sink.Line(Label("GEODETIC", "MARKER TYPE"));
  sink.Line(Label(Format("%-20s%-40s", "observer", "agency"), "OBSERVER / AGENCY"));
  sink.Line(Label(Format("%-20.20s%-20.20s%-20.20s", o.receiverNumber.c_str(), o.receiverType.c_str(),
                         o.receiverVersion.c_str()), "REC # / TYPE / VERS"));
  sink.Line(Label(Format("%-20s%-20.20s", "", o.antennaType.c_str()), "ANT # / TYPE"));
  sink.Line(Label(Format("%14.4f%14.4f%14.4f", o.approxX, o.approxY, o.approxZ), "APPROX POSITION XYZ"));
  sink.Line(Label(Format("%14.4f%14.4f%14.4f", 0.0, 0.0, 0.0), "ANTENNA: DELTA H/E/N"));
  for (char letter : o.systems) {
    const std::vector<std::string> signals = Rinex3Signals(o, letter);
    if (signals.empty()) continue;
    std::vector<std::string> items;
    for (const std::string& code : signals) items.push_back(" " + code);
    // The first fields take 6 columns and 13 codes of 4 columns make 58, within the 60 before the
    // label. Fourteen signals give a second line with one code.
    ListLines(sink, Format("%c  %3d", letter, static_cast<int>(signals.size())), items, 13, 6, "SYS / # / OBS TYPES");
  }
  for (char letter : o.systems) {
    for (const std::string& code : Rinex3Signals(o, letter))
      if (code[0] == 'L') sink.Line(Label(Format("%c %3s %8.5f", letter, code.c_str(), 0.0), "SYS / PHASE SHIFT"));
  }
  if (o.intervalLine) sink.Line(Label(Format("%10.3f", o.interval), "INTERVAL"));
  if (o.timeOfFirstObs) TimeLine(sink, EpochTime(o, 0), "TIME OF FIRST OBS");
  if (o.timeOfLastObs) TimeLine(sink, EpochTime(o, std::max(o.epochs, 1) - 1), "TIME OF LAST OBS");
  std::vector<std::string> slots;
  for (const Satellite& sat : Satellites3(o))
    if (sat.letter == 'R') slots.push_back(Format("R%02d %2d ", sat.prn, GlonassChannel(sat.prn)));
  if (!slots.empty()) {
    // The two-digit zero-padded slot numbers make text order equal to numeric order.
    std::sort(slots.begin(), slots.end());
    // Four columns plus eight items of seven fill the 60 before the label exactly, so a wider item
    // would be cut by Label.
    ListLines(sink, Format("%3d ", static_cast<int>(slots.size())), slots, 8, 4, "GLONASS SLOT / FRQ #");
    sink.Line(Label(" C1C    0.000 C1P    0.000 C2C    0.000 C2P    0.000", "GLONASS COD/PHS/BIS"));
  }
  for (const std::string& line : o.extraHeaderLines) sink.Line(line);
  sink.Line(Label("", "END OF HEADER"));
}

void WriteObsData3(Sink& sink, const RinexGenOptions& o) {
  const std::vector<Satellite> sats = Satellites3(o);
  std::vector<std::vector<std::string>> signals;
  // Looked up once per satellite; signals[i] belongs to sats[i], and its order is the one
  // announced under SYS / # / OBS TYPES.
  for (const Satellite& sat : sats) signals.push_back(Rinex3Signals(o, sat.letter));
  uint32_t noise = 12345u + o.seed * 7919u;
  std::string line;
  for (int k = 0; k < std::max(o.epochs, 1); ++k) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0.0;
    EpochTime(o, k).GetCalendar(y, mo, d, h, mi, s);
    sink.Line(Format("> %04d %02d %02d %02d %02d%11.7f  0%3d", y, mo, d, h, mi, s, static_cast<int>(sats.size())));
    const double t = k * o.interval;
    for (size_t i = 0; i < sats.size(); ++i) {
      const Satellite& sat = sats[i];
      line = Format("%c%02d", sat.letter, sat.prn);
      // RINEX 3 puts a satellite's observations on one line however many there are, so there is no
      // wrapping as in WriteObsData.
      for (const std::string& code : signals[i]) {
        AppendF143(line, Observation(code, sat, t, noise));
        line += ' ';
        line += static_cast<char>('5' + sat.prn % 5);
      }
      sink.Line(line);
    }
  }
}

std::string E19(double value) { return Format("%19.12e", value); }

// Unlike WriteNav, it covers every system and writes all times of one satellite before the next
// satellite.
void WriteNav3(Sink& sink, const RinexGenOptions& o) {
  sink.Line(Label(Format("%9.2f%11s%-20s%c%19s", o.version, "", "N: GNSS NAV DATA", SystemOf(o), ""), "RINEX VERSION / TYPE"));
  sink.Line(Label(Format("%-20s%-20s%-20s", "rinex_gen", "splicer tests", "20240506 000000 UTC"), "PGM / RUN BY / DATE"));
  sink.Line(Label("GPSA   7.4506e-09  1.4901e-08 -5.9605e-08 -1.1921e-07", "IONOSPHERIC CORR"));
  sink.Line(Label("GPSB   9.0112e+04  0.0000e+00 -1.9661e+05 -6.5536e+04", "IONOSPHERIC CORR"));
  sink.Line(Label("GPUT -3.7252902985e-09-1.065814104e-14  61440 2139", "TIME SYSTEM CORR"));
  sink.Line(Label("    18", "LEAP SECONDS"));
  sink.Line(Label("", "END OF HEADER"));
  const GPSTime first = EpochTime(o, 0);
  const GPSTime last = EpochTime(o, std::max(o.epochs, 1) - 1);
  for (const Satellite& sat : Satellites3(o)) {
    // The pointer cannot be null here, because Satellites3 skips letters that are not in the
    // table.
    const System3& sys = *FindSystem3(sat.letter);
    // Times of clock every navPeriod, from the one at or before the first epoch.
    for (double toc = std::floor(first.GetTotalSeconds() / sys.navPeriod) * sys.navPeriod;
         toc <= last.GetTotalSeconds(); toc += sys.navPeriod) {
      GPSTime t;
      static_cast<void>(t.SetTotalSeconds(toc));
      int y = 0, mo = 0, d = 0, h = 0, mi = 0;
      double s = 0.0;
      t.GetCalendar(y, mo, d, h, mi, s);
      sink.Line(Format("%c%02d %04d %02d %02d %02d %02d %02d", sat.letter, sat.prn, y, mo, d, h, mi,
                       static_cast<int>(s)) + E19(1.0e-5 * sat.prn) + E19(-3.4e-12) + E19(toc * 1.0e-9));
      // Three orbit lines for 'R' and 'S' and seven for the others, with the same position-marking
      // values as in WriteNav.
      for (int row = 0; row < sys.navLines; ++row) {
        std::string line = "    ";
        for (int col = 0; col < 4; ++col) line += E19((row * 4 + col + 1) * 1.0e-3 * sat.prn * (col % 2 ? -1 : 1));
        sink.Line(line);
      }
    }
  }
}

bool IsRinex3(const RinexGenOptions& o) { return o.version >= 3.0; }

void WriteObsFile(Sink& sink, const RinexGenOptions& o) {
  if (IsRinex3(o)) {
    WriteObsHeader3(sink, o);
    WriteObsData3(sink, o);
  } else {
    WriteObsHeader(sink, o);
    WriteObsData(sink, o);
  }
}

void WriteNavFile(Sink& sink, const RinexGenOptions& o) {
  if (IsRinex3(o))
    WriteNav3(sink, o);
  else
    WriteNav(sink, o);
}

// Body receives the Sink and writes the whole content. False means that the file could not be
// opened, written or closed; a partly written file is left in place.
template <typename Body>
bool WriteFile(const std::string& path, bool crlf, Body body) {
  std::FILE* file = OpenFile(path, "wb");
  if (file == nullptr) return false;
  Sink sink(crlf, file);
  body(sink);
  // The rest of the text must reach the file before it is closed. fclose stands first in the
  // condition so that it runs even after a failed flush, and its own result matters because
  // buffered data may fail only then.
  const bool flushed = sink.Flush();
  return (std::fclose(file) == 0) && flushed;
}

}  // namespace

// Multiplies from the start instead of adding step by step, so rounding errors do not build up
// over long files.
GPSTime EpochTime(const RinexGenOptions& o, int k) {
  GPSTime start(o.year, o.month, o.day, o.hour, o.minute, o.second);
  return start + GPSDeltaTime(k * o.interval);
}

// Keeps all options but the start and the seed. The gap counts from the last epoch: 40 epochs at
// 30 s from 00:00:00 end at 00:19:30, so a gap of 30 s starts the next file at 00:20:00. A larger
// gap leaves a hole, and zero repeats the last epoch.
RinexGenOptions FollowingFile(const RinexGenOptions& o, double gap) {
  RinexGenOptions next = o;
  const GPSTime start = EpochTime(o, std::max(o.epochs, 1) - 1) + GPSDeltaTime(gap);
  start.GetCalendar(next.year, next.month, next.day, next.hour, next.minute, next.second);
  next.seed = o.seed + 1;
  return next;
}

// Returns the codes in table order, at least 1 and at most 16, or an empty list for an unknown
// system.
std::vector<std::string> Rinex3Signals(const RinexGenOptions& options, char system) {
  std::vector<std::string> signals;
  const System3* sys = FindSystem3(system);
  if (sys == nullptr) return signals;
  const int count = std::clamp(options.signalsPerSystem, 1, 16);
  for (int i = 0; i < count; ++i) signals.push_back(sys->signals[i]);
  return signals;
}

std::string MakeRinexObs(const RinexGenOptions& options) {
  Sink sink(options.crlf, nullptr);
  WriteObsFile(sink, options);
  // Text() returns a reference, so the move is needed to hand the string over without copying it.
  return std::move(sink.Text());
}

std::string MakeRinexNav(const RinexGenOptions& options) {
  Sink sink(options.crlf, nullptr);
  WriteNavFile(sink, options);
  return std::move(sink.Text());
}

bool WriteRinexObs(const std::string& path, const RinexGenOptions& options) {
  return WriteFile(path, options.crlf, [&](Sink& sink) { WriteObsFile(sink, options); });
}

bool WriteRinexNav(const std::string& path, const RinexGenOptions& options) {
  return WriteFile(path, options.crlf, [&](Sink& sink) { WriteNavFile(sink, options); });
}

// Returns the lines after the header without their line ends, so files with CRLF and LF compare
// equal. Text without an END OF HEADER line gives an empty result.
std::vector<std::string> DataLines(const std::string& text) {
  std::vector<std::string> lines;
  bool data = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // Fixed before end is moved back over a '\r'. A last line without a newline is still taken,
    // and a final newline adds no empty line.
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    // The test end > at keeps an empty line from looking at the character before it.
    if (end > at && text[end - 1] == '\r') --end;
    std::string line = text.substr(at, end - at);
    // Tested before the label, so the label line itself is left out while a later line with the
    // same text counts as data.
    if (data) lines.push_back(std::move(line));
    else if (line.find("END OF HEADER") != std::string::npos) data = true;
    at = next;
  }
  return lines;
}
