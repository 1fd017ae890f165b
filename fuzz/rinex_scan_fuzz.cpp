// Fuzz target: the data scan for the first and last epoch times
// (ScanEpochTimes), on files large enough for its look at the last 64 KiB.
//
// Input: two bytes (little-endian) giving where in the rest to put 136,000
// bytes of data lines that are no epoch lines, a byte whose low bit says
// whether the first time is already known, then the file. The scan must give
// what a scan of the whole file from its start gives (EpochScan fed with
// every piece), whatever the place of the header, the epochs and the filler.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "rinex/epoch_scan.h"
#include "rinex/text_reader.h"

namespace {

const std::string& Filler() {
  static const std::string filler = [] {
    std::string text;
    for (int i = 0; i < 1700; ++i) text += std::string(79, '-') + "\n";
    return text;
  }();
  return filler;
}

bool SameTime(const RinexTime& a, const RinexTime& b) {
  return a.m_nYear == b.m_nYear && a.m_nMonth == b.m_nMonth && a.m_nDay == b.m_nDay && a.m_nHour == b.m_nHour &&
         a.m_nMinute == b.m_nMinute && a.m_fSecond == b.m_fSecond;
}

// Offset just past the first line whose label (columns 61-80, NUL bytes read
// as blanks) is "END OF HEADER", as the header reader finds it; 0 if none.
uint64_t HeaderEnd(TextReader& reader) {
  static const char kLabel[] = "END OF HEADER       ";
  TextPiece piece;
  while (reader.ReadPiece(piece)) {
    if (piece.length < 60) continue;
    char label[20];
    for (size_t i = 0; i < sizeof label; ++i) {
      const char c = 60 + i < piece.length ? piece.text[60 + i] : ' ';
      label[i] = c == '\0' ? ' ' : c;
    }
    if (std::memcmp(label, kLabel, sizeof label) == 0) return reader.Consumed();
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t at = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
  const bool firstKnown = (data[2] & 1) != 0;
  std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  if (at > text.size()) at = text.size();
  text.insert(at, Filler());
  const std::string path = fuzz::WriteFile("site0920.05o", text);

  static TextReader reader;  // reused, as the join reuses its reader
  fuzz::Check(reader.Open(path), "the file opens");
  const uint64_t headerEnd = HeaderEnd(reader);

  RinexObsHeader header;
  RinexTime given;
  given.m_nYear = 1999;
  if (firstKnown) header.m_firstObs = given;
  ScanEpochTimes(reader, headerEnd, header);
  fuzz::Check(!reader.Failed(), "no read error");
  // Without a label line before the last 64 KiB the scan is the whole-file
  // scan itself: nothing to compare.
  if (headerEnd == 0 || headerEnd > text.size() - (size_t{64} << 10)) return 0;

  EpochScan whole(false, false);
  fuzz::Check(reader.Rewind(), "the file rewinds");
  TextPiece piece;
  while (reader.ReadPiece(piece)) whole.Feed(piece);

  if (whole.HaveEpoch()) {
    fuzz::Check(header.m_lastObs.IsKnown() && SameTime(header.m_lastObs, whole.Last()),
                "the last epoch is the one a scan of the whole file finds");
    fuzz::Check(SameTime(header.m_firstObs, firstKnown ? given : whole.First()),
                "the first epoch is the one a scan of the whole file finds");
  } else {
    fuzz::Check(!header.m_lastObs.IsKnown(), "no last epoch where a scan of the whole file finds none");
    fuzz::Check(firstKnown == header.m_firstObs.IsKnown(), "no first epoch where a scan of the whole file finds none");
  }
  return 0;
}
