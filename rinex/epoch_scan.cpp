#include "rinex/epoch_scan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "rinex/rinex_fields.h"
#include "rinex/rinex_obs_file.h"

namespace {

// The calendar time of an epoch line's two-digit year and other fields.
RinexTime EpochTime(const int fields[5], double second) {
  RinexTime time;
  time.m_nYear = fields[0] <= 80 ? 2000 + fields[0] : 1900 + fields[0];
  time.m_nMonth = fields[1];
  time.m_nDay = fields[2];
  time.m_nHour = fields[3];
  time.m_nMinute = fields[4];
  time.m_fSecond = second;
  return time;
}

// A two-digit year and a time of day as an epoch line gives them.
bool IsEpochTime(const int f[5], double second) {
  return f[0] >= 0 && f[0] <= 99 && f[1] >= 1 && f[1] <= 12 && f[2] >= 1 && f[2] <= 31 && f[3] >= 0 &&
         f[3] <= 23 && f[4] >= 0 && f[4] <= 59 && second >= 0.0 && second < 61.0;
}

// Scans from the start of the file; stops at the first epoch when
// firstOnly.
EpochScan ScanFromStart(TextReader& reader, bool firstOnly) {
  EpochScan scan(false, false);
  if (!reader.Rewind()) return scan;
  TextPiece piece;
  while (reader.ReadPiece(piece)) {
    scan.Feed(piece);
    if (firstOnly && scan.HaveEpoch()) break;
  }
  return scan;
}

// True when a scan from the start has begun examining by headerEnd: a piece
// up to there holds "END OF HEADER" before any NUL byte. (A NUL earlier in
// the label line hides the label from the scan, which then examines nothing
// before a later line holding the text.)
bool ExaminingBy(TextReader& reader, uint64_t headerEnd) {
  if (!reader.Rewind()) return false;
  TextPiece piece;
  while (reader.Consumed() < headerEnd && reader.ReadPiece(piece)) {
    const void* nul = std::memchr(piece.text, '\0', piece.length);
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - piece.text) : piece.length;
    if (std::string_view(piece.text, n).find("END OF HEADER") != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

void EpochScan::Feed(const TextPiece& piece) {
  const void* nul = std::memchr(piece.text, '\0', piece.length);
  const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - piece.text) : piece.length;
  if (!m_bExamining) {
    if (std::string_view(piece.text, n).find("END OF HEADER") == std::string_view::npos) return;
    m_bExamining = true;
  }
  if (std::memchr(piece.text, 'G', n) == nullptr && !GPSRinexObsFile::IsEpochLine(piece.text, n)) return;
  int candidate[5] = {m_fields[0], m_fields[1], m_fields[2], m_fields[3], m_fields[4]};
  double candidateSecond = m_second;
  const int read = ScanIntegersThenReal(piece.text, n, candidate, 5, candidateSecond);
  // In the middle of a file the previous epoch line is unknown: wait for a
  // line that supplies every value itself.
  if (m_bMidFile && !m_bHaveYear && read < 6) return;
  if (!m_bHaveYear && read == 0) return;
  // A line whose values are no epoch (a data line that passed the satellite
  // test) is passed over.
  if (!IsEpochTime(candidate, candidateSecond)) return;
  std::copy(candidate, candidate + 5, m_fields);
  m_second = candidateSecond;
  m_bHaveYear = true;
  m_last = EpochTime(m_fields, m_second);
  if (!m_bHaveEpoch) m_first = m_last;
  m_bHaveEpoch = true;
}

void ScanEpochTimes(TextReader& reader, uint64_t headerEnd, RinexObsHeader& header, uint64_t tailBytes) {
  const bool needFirst = !header.m_firstObs.IsKnown();
  const uint64_t size = reader.Size();
  const bool tail = headerEnd > 0 && tailBytes > 0 && tailBytes < size && size - tailBytes > tailBytes &&
                    size - tailBytes >= headerEnd &&
                    ExaminingBy(reader, headerEnd);
  if (!tail) {
    EpochScan scan = ScanFromStart(reader, false);
    if (scan.HaveEpoch()) {
      if (needFirst) header.m_firstObs = scan.First();
      header.m_lastObs = scan.Last();
    }
    return;
  }

  if (needFirst) {
    EpochScan first = ScanFromStart(reader, true);
    if (!first.HaveEpoch()) return;  // no epoch line in the whole file
    header.m_firstObs = first.First();
  }

  // The last epoch: from the first line that starts in the last tailBytes.
  EpochScan last(true, true);
  if (reader.Seek(size - tailBytes)) {
    TextPiece piece;
    bool lineStart = false;
    while (reader.ReadPiece(piece)) {
      if (lineStart) last.Feed(piece);
      lineStart = lineStart || piece.newline;
    }
  }
  if (!last.HaveEpoch()) last = ScanFromStart(reader, false);
  if (last.HaveEpoch()) header.m_lastObs = last.Last();
}
