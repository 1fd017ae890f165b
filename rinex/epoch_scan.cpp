#include "rinex/epoch_scan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "io/codec/crx_skim.h"
#include "io/codec/open_stream.h"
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

namespace {

bool IsBlankLine(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\x1a') return false;
  }
  return true;
}

// Follows the records line by line. In step from its first epoch line when
// it starts at the data section's start; from anywhere else it locks on the
// first epoch line and counts as in step once a record it followed is met by
// the next epoch line.
class RecordWalk {
 public:
  RecordWalk(const EpochSyntax& syntax, bool fromStart) : m_syntax(syntax), m_bFromStart(fromStart) {}

  // One line: offset of its first byte, its first characters (text, length:
  // at most a piece), its full length in characters and the offset past its
  // line end.
  void Line(uint64_t offset, const char* text, size_t length, size_t fullLength, uint64_t end);
  // The end of the data; fills extent. False when no record was found.
  bool Finish(uint64_t fileEnd, EpochExtent& extent);

  bool InStep() const { return m_bInStep; }
  bool HaveFirst() const { return m_bHaveFirst; }
  // The first observation record is complete and the walk has either met
  // the line after it or lost step there; FirstRecord then tells whether it
  // can be trusted.
  bool FirstRecordSettled() const { return m_bFirstRecordDone && (m_bFirstRecordFollowed || !m_bFirstRecordTrusted); }
  bool FirstRecord(RecordSpan& record) const {
    record = m_firstRecord;
    return m_bFirstRecordDone && m_bFirstRecordTrusted;
  }
  // Watches (walked from the start) for the first observation epoch line
  // later than *through, counting the complete observation records before
  // it; the walk is over once it is met (Later).
  void WatchFor(const GPSTime* through) { m_pThrough = through; }
  bool LaterMet() const { return m_bLaterMet; }
  // The records before that epoch line, when every one of them was whole
  // and the walk kept in step up to it.
  bool Later(RecordsThrough& records) const {
    records = m_through;
    return m_bLaterMet && !m_bLostStep && !m_bShortRecord;
  }

 private:
  enum State { SEEKING, EXPECT_EPOCH, CONTINUATION, BODY };

  void Start(uint64_t offset, const EpochLine& epoch, size_t fullLength, uint64_t end);
  void Complete(uint64_t end);
  void LoseStep(uint64_t offset);

  const EpochSyntax& m_syntax;
  bool m_bFromStart;
  bool m_bInStep = false;
  State m_state = SEEKING;
  EpochLine m_current;
  uint64_t m_nRecordStart = 0;
  int m_nContinuation = 0;      // continuation lines read of m_current
  uint64_t m_nBodyLeft = 0;
  int m_nRecords = 0;
  uint64_t m_nLastCompleteEnd = 0;
  bool m_bHaveFirst = false;
  RinexTime m_first;
  bool m_bHaveLast = false;     // last complete observation epoch
  RinexTime m_last;
  bool m_bHaveLastSeen = false; // last observation epoch line, complete or not
  RinexTime m_lastSeen;
  bool m_bLostStep = false;     // lost step while in step
  uint64_t m_nLostAt = 0;       // where it first did
  bool m_bShortRecord = false;  // a record met the next epoch line early
  bool m_bBrokenTime = false;   // the time of the record that broke off last
  RinexTime m_brokenTime;
  uint64_t m_nBrokenAt = 0;
  bool m_bHaveLastRecord = false;  // where the last complete observation record lies
  RecordSpan m_lastRecord;
  bool m_bFirstRecordDone = false;      // the first observation record is complete (walked from the start)
  bool m_bFirstRecordTrusted = false;   // and every record up to it kept in step
  bool m_bFirstRecordFollowed = false;  // another record began after it
  RecordSpan m_firstRecord;
  const GPSTime* m_pThrough = nullptr;
  bool m_bLaterMet = false;
  uint64_t m_nLines = 0;  // lines walked
  RecordsThrough m_through;
};

void RecordWalk::Line(uint64_t offset, const char* text, size_t length, size_t fullLength, uint64_t end) {
  ++m_nLines;
  EpochLine epoch;
  switch (m_state) {
    case SEEKING:
      if (m_syntax.Parse(text, length, epoch)) Start(offset, epoch, fullLength, end);
      return;
    case EXPECT_EPOCH:
      if (m_syntax.Parse(text, length, epoch)) {
        m_bInStep = true;
        Start(offset, epoch, fullLength, end);
      } else if (!IsBlankLine(text, length)) {
        LoseStep(offset);
      }
      return;
    case CONTINUATION:
      if (fullLength < m_syntax.ContinuationLength(m_current, m_nContinuation + 1)) {
        LoseStep(offset);
        return;
      }
      if (++m_nContinuation < m_current.continuationLines) return;
      m_state = BODY;
      if (m_nBodyLeft == 0) Complete(end);
      return;
    case BODY:
      if (m_syntax.Parse(text, length, epoch)) {
        // The record ends early: the file does not lay out its records the
        // way the header says, so counts are not to be trusted.
        m_bShortRecord = true;
        Complete(offset);
        Start(offset, epoch, fullLength, end);
        return;
      }
      if (--m_nBodyLeft == 0) Complete(end);
      return;
  }
}

void RecordWalk::Start(uint64_t offset, const EpochLine& epoch, size_t fullLength, uint64_t end) {
  if (m_bFromStart) m_bInStep = true;
  if (m_bFirstRecordDone) m_bFirstRecordFollowed = true;
  m_current = epoch;
  m_nRecordStart = offset;
  if (epoch.IsObservation() && m_pThrough != nullptr && !m_bLaterMet) {
    GPSTime at;
    static_cast<void>(at.SetCalendar(epoch.time.m_nYear, epoch.time.m_nMonth, epoch.time.m_nDay, epoch.time.m_nHour,
                                     epoch.time.m_nMinute, epoch.time.m_fSecond));
    if (at > *m_pThrough && !(at == *m_pThrough)) {
      m_bLaterMet = true;
      m_through.end = offset;
      m_through.lines = m_nLines - 1;
      m_through.next = epoch.time;
      return;
    }
  }
  if (epoch.IsObservation()) {
    m_bHaveLastSeen = true;
    m_lastSeen = epoch.time;
    if (m_bFromStart && !m_bHaveFirst) {
      m_bHaveFirst = true;
      m_first = epoch.time;
    }
  }
  if (fullLength < epoch.needLength) {  // the epoch line itself is cut short
    LoseStep(offset);
    return;
  }
  m_nContinuation = 0;
  m_nBodyLeft = epoch.bodyLines;
  if (epoch.continuationLines > 0) {
    m_state = CONTINUATION;
  } else if (m_nBodyLeft > 0) {
    m_state = BODY;
  } else {
    Complete(end);
  }
}

void RecordWalk::Complete(uint64_t end) {
  ++m_nRecords;
  m_nLastCompleteEnd = end;
  if (m_current.IsObservation()) {
    if (m_through.epochs++ == 0) m_through.first = m_current.time;
    m_through.last = m_current.time;
    m_bHaveLast = true;
    m_last = m_current.time;
    m_bHaveLastRecord = true;
    m_lastRecord = RecordSpan{m_nRecordStart, end};
    if (m_bFromStart && !m_bFirstRecordDone) {
      m_bFirstRecordDone = true;
      m_bFirstRecordTrusted = !m_bLostStep && !m_bShortRecord;
      m_firstRecord = m_lastRecord;
    }
  }
  m_state = EXPECT_EPOCH;
}

void RecordWalk::LoseStep(uint64_t offset) {
  if (m_bFirstRecordDone && !m_bFirstRecordFollowed) m_bFirstRecordTrusted = false;
  const bool inRecord = m_state == CONTINUATION || m_state == BODY || offset == m_nRecordStart;
  m_bBrokenTime = inRecord && m_current.hasTime;
  if (m_bBrokenTime) m_brokenTime = m_current.time;
  m_nBrokenAt = inRecord ? m_nRecordStart : offset;
  if (m_bInStep) {
    if (!m_bLostStep) m_nLostAt = m_nBrokenAt;
    m_bLostStep = true;
  } else {
    // Locked on a line that only looked like an epoch line: start afresh.
    m_nRecords = 0;
    m_bHaveLast = false;
    m_bHaveLastRecord = false;
    m_nLastCompleteEnd = 0;
  }
  m_state = SEEKING;
}

bool RecordWalk::Finish(uint64_t fileEnd, EpochExtent& extent) {
  extent = EpochExtent();
  const bool inRecord = m_state == CONTINUATION || m_state == BODY;
  if (inRecord) {
    m_bBrokenTime = m_current.hasTime;
    m_brokenTime = m_current.time;
    m_nBrokenAt = m_nRecordStart;
  }
  if (m_nRecords == 0 && !inRecord) return false;
  extent.haveFirst = m_bHaveFirst;
  extent.first = m_first;
  // Trusted: the walk kept in step up to its last complete record, and no
  // record was shorter than announced where the last one is cut that way.
  const bool lostBefore = m_bLostStep && m_nLostAt < m_nLastCompleteEnd;
  const bool countOnly = m_state == BODY && m_bShortRecord;
  if (lostBefore || countOnly || m_nRecords == 0) {
    extent.records = m_nRecords + (inRecord ? 1 : 0);
    extent.haveLast = m_bHaveLastSeen;
    extent.last = m_lastSeen;
    extent.dataEnd = fileEnd;
    return true;
  }
  extent.records = m_nRecords;
  extent.haveLast = m_bHaveLast;
  extent.last = m_last;
  extent.dataEnd = m_nLastCompleteEnd;
  extent.haveLastRecord = m_bHaveLastRecord && !m_bShortRecord && !(m_bLostStep && m_nLostAt < m_lastRecord.end);
  extent.lastRecord = m_lastRecord;
  if (m_state != EXPECT_EPOCH) {
    extent.cutOff = true;
    extent.cutAt = std::max(m_nBrokenAt, m_nLastCompleteEnd);
    extent.cutHasTime = m_bBrokenTime;
    extent.cutTime = m_brokenTime;
  }
  return true;
}

// How far FeedLines feeds.
enum FeedUntil {
  FEED_TO_END,
  FEED_TO_FIRST_EPOCH,   // until the walk has found its first observation epoch
  FEED_TO_FIRST_RECORD,  // until its record is settled (FirstRecordSettled)
  FEED_TO_LATER_EPOCH    // until the epoch it watches for is met (LaterMet)
};

// Feeds the lines from the reader's position to the end of the file to walk.
// skipPartial: the position may be inside a line; its rest is passed over.
void FeedLines(TextReader& reader, RecordWalk& walk, bool skipPartial, FeedUntil until) {
  char first[TextReader::kMaxPiece];
  size_t firstLength = 0;
  size_t fullLength = 0;
  uint64_t lineStart = reader.Consumed();
  bool atLineStart = !skipPartial;
  bool inLine = false;
  TextPiece piece;
  while (reader.ReadPiece(piece)) {
    if (!atLineStart) {
      atLineStart = piece.newline;
      lineStart = reader.Consumed();
      continue;
    }
    if (!inLine) {
      firstLength = piece.length;
      std::memcpy(first, piece.text, firstLength);
      fullLength = 0;
      inLine = true;
    }
    fullLength += piece.length;
    if (!piece.newline) continue;
    walk.Line(lineStart, first, firstLength, fullLength, reader.Consumed());
    inLine = false;
    lineStart = reader.Consumed();
    if (until == FEED_TO_FIRST_EPOCH && walk.HaveFirst()) return;
    if (until == FEED_TO_FIRST_RECORD && walk.FirstRecordSettled()) return;
    if (until == FEED_TO_LATER_EPOCH && walk.LaterMet()) return;
  }
  if (inLine) walk.Line(lineStart, first, firstLength, fullLength, reader.Consumed());
}

}  // namespace

bool WalkEpochRecords(TextReader& reader, uint64_t dataStart, const EpochSyntax& syntax, EpochExtent& extent,
                      uint64_t tailBytes) {
  extent = EpochExtent();
  const uint64_t size = reader.Size();  // 0 for a compressed file: walked whole
  if (reader.CanSeek() && size > dataStart && tailBytes > 0 && size - dataStart > 2 * tailBytes) {
    RecordWalk head(syntax, true);
    if (!reader.Seek(dataStart)) return false;
    FeedLines(reader, head, false, FEED_TO_FIRST_EPOCH);
    RecordWalk tail(syntax, false);
    if (head.HaveFirst() && reader.Seek(size - tailBytes)) {
      FeedLines(reader, tail, true, FEED_TO_END);
      EpochExtent fromTail;
      if (tail.InStep() && tail.Finish(size, fromTail)) {
        EpochExtent fromHead;
        head.Finish(size, fromHead);
        fromTail.first = fromHead.first;
        fromTail.haveFirst = fromHead.haveFirst;
        fromTail.fileEnd = size;
        extent = fromTail;
        return true;
      }
    }
  }
  RecordWalk whole(syntax, true);
  if (!reader.Seek(dataStart)) return false;
  FeedLines(reader, whole, false, FEED_TO_END);
  // A compressed file's size is known only now.
  const bool found = whole.Finish(reader.Consumed(), extent);
  extent.fileEnd = reader.Consumed();
  return found;
}

bool FindFirstObservationRecord(TextReader& reader, uint64_t dataStart, const EpochSyntax& syntax, RecordSpan& record) {
  RecordWalk walk(syntax, true);
  if (!reader.Seek(dataStart)) return false;
  FeedLines(reader, walk, false, FEED_TO_FIRST_RECORD);
  return !reader.Failed() && walk.FirstRecord(record);
}

bool FindRecordsThrough(TextReader& reader, uint64_t dataStart, const EpochSyntax& syntax, const GPSTime& through,
                        RecordsThrough& records) {
  RecordWalk walk(syntax, true);
  walk.WatchFor(&through);
  records = RecordsThrough();
  if (!reader.Seek(dataStart)) return false;
  FeedLines(reader, walk, false, FEED_TO_LATER_EPOCH);
  return !reader.Failed() && walk.Later(records);
}

bool SkimCompactRecords(const std::string& path, const EpochSyntax& syntax, EpochExtent& extent) {
  codec::StreamForm form;
  auto text = codec::OpenSource(path, &form, true, false);
  if (text->Failed() || form.crxVersion == 0) return false;
  codec::CrxEpochSkimmer skimmer(std::move(text));
  EpochExtent found;
  std::string line;
  while (skimmer.Next(line)) {
    EpochLine epoch;
    if (!syntax.Parse(line.data(), line.size(), epoch)) return false;
    ++found.records;
    if (!epoch.IsObservation()) continue;
    if (!found.haveFirst) {
      found.haveFirst = true;
      found.first = epoch.time;
    }
    found.haveLast = true;
    found.last = epoch.time;
  }
  if (!skimmer.EndedCleanly() || found.records == 0) return false;
  found.dataEnd = UINT64_MAX;
  extent = found;
  return true;
}
