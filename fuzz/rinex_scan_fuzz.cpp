// Fuzz target: the data scan for the first and last epoch times
// (ScanEpochTimes) and its quick search in the last part of the file.
//
// Input: two bytes (little-endian) whose low 12 bits plus one give the size
// of that last part (1 to 4096 bytes, so that small inputs reach the quick
// search with its start anywhere in a line or an epoch), a byte whose bit 0
// says whether the first time is already known and whose bit 1 chooses
// 256-byte read blocks, then the file. The scan must give what a scan of the
// whole file from its start gives (EpochScan fed with every piece), whatever
// the place of the header, the epochs and the start of the last part.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "rinex/epoch_scan.h"
#include "io/text_reader.h"

namespace {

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
  const uint64_t tailBytes = 1 + ((static_cast<uint64_t>(data[0]) | static_cast<uint64_t>(data[1]) << 8) & 0x0FFF);
  const bool firstKnown = (data[2] & 1) != 0;
  const bool smallBlocks = (data[2] & 2) != 0;
  const std::string path = fuzz::WriteFile("site0920.05o", data + 3, size - 3);

  // Reused, as the join reuses its reader.
  static TextReader largeBlocks;
  static TextReader smallBlockReader(256);
  TextReader& reader = smallBlocks ? smallBlockReader : largeBlocks;
  fuzz::Check(reader.Open(path), "the file opens");
  // A file the reader takes for compressed or compact RINEX is decoded text:
  // the codec targets look at that; this one at the scan of plain files.
  if (!reader.CanSeek()) {
    reader.Close();
    return 0;
  }
  const uint64_t headerEnd = HeaderEnd(reader);

  RinexObsHeader header;
  RinexTime given;
  given.m_nYear = 1999;
  if (firstKnown) header.m_firstObs = given;
  ScanEpochTimes(reader, headerEnd, header, tailBytes);
  fuzz::Check(!reader.Failed(), "no read error");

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
