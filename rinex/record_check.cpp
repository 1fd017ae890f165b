/*
 * Judges a RINEX data section line by line and decides whether the copy holds, writes or drops
 * each line. Line counts what the copy took the quick way, lets LineAfterQuick judge the line,
 * then offers the next quick lines. An epoch line goes to Begin, which opens a record; its
 * announced lines are counted down until Complete releases or drops the whole. Lines must come in
 * file order, and End must run before Notices is read, since a damaged place is told only when it
 * closes.
 */
#include "rinex/record_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gps/gps_time.h"

namespace {

// The first byte no RINEX line holds: a control byte other than tab, CR and
// the end-of-file mark (0x1A), or DEL; -1 for none.
int FirstControlByte(const char* text, size_t length) {
  if (!MayHoldControlBytes(text, length)) return -1;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // NUL returns 0, so callers must test for >= 0; a test for non-zero would let NUL bytes
    // through.
    if ((c < 0x20 && c != '\t' && c != '\r' && c != 0x1a) || c == 0x7f) return c;
  }
  return -1;
}

bool IsBlank(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\x1a') return false;
  }
  return true;
}

// Days since 1970 of a civil date (proleptic Gregorian calendar).
double DaysSince1970(int year, int month, int day) {
  // The year is taken to start in March, which puts the leap day last. 1 January 1970 becomes y
  // 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<double>(era) * 146097.0 + doe - 719468.0;
}

std::string Format(const RinexTime& t) {
  GPSTime time;
  static_cast<void>(time.SetCalendar(t.m_nYear, t.m_nMonth, t.m_nDay, t.m_nHour, t.m_nMinute, t.m_fSecond));
  return FormatCalendarTime(time);
}

std::string Hex(int byte) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

int LongestTypeList(const RinexObsHeader& header) {
  size_t longest = 0;
  for (const auto& system : header.m_systemTypes) longest = std::max(longest, system.second.size());
  return static_cast<int>(std::max<size_t>(longest, static_cast<size_t>(std::max(header.m_nNumObsTypes, 0))));
}

}  // namespace

RinexRecordCheck::RinexRecordCheck(const RinexObsHeader& header, std::string name, uint64_t firstLine)
    : m_strName(std::move(name)), m_nLine(firstLine - 1) {
  m_bRinex3 = header.m_nVersion >= 3;
  if (m_bRinex3) {
    m_syntax = std::make_unique<Rinex3EpochSyntax>();
    m_quick.at[0] = 0;  // ">"
    m_quick.want[0] = '>';
    // "G01" and 16 columns for each observation of the longest list; other
    // lines (epoch lines, header lines of events) hold 80 at most.
    m_nMaxLine = std::max<size_t>(80, 3 + 16 * static_cast<size_t>(LongestTypeList(header)));
  } else {
    m_syntax = std::make_unique<Rinex2EpochSyntax>(header.m_nNumObsTypes);
    m_nMaxLine = 80;
    // " yy m": blanks in columns 1, 4 and 7, the year's last digit in 3.
    const int at[4] = {0, 3, 2, 6};
    const char want[4] = {' ', ' ', '0', ' '};
    for (int k = 0; k < 4; ++k) {
      m_quick.at[k] = at[k];
      m_quick.want[k] = want[k];
    }
  }
}

RinexRecordCheck::~RinexRecordCheck() = default;

// Must run before anything reads m_nLine or the body counters, or line numbers and the end of the
// record come out wrong. Clearing taken keeps the same lines from being counted twice.
void RinexRecordCheck::CountQuickLines() {
  const uint64_t taken = m_quick.taken;
  if (taken == 0) return;
  m_quick.taken = 0;
  m_nLine += taken;
  m_nBodySeen += taken;
  m_nBodyLeft -= taken;
}

void RinexRecordCheck::OfferQuickLines() {
  // With 10 body lines left the copy may take 9; the tenth has to come through Line, where the
  // count reaches 0 and Complete decides. With 1 left, or outside a body, nothing is offered.
  m_quick.lines = m_state == kBody && m_nBodyLeft > 1 ? m_nBodyLeft - 1 : 0;
  m_quick.drop = m_bDoomed;
}

double RinexRecordCheck::Seconds(const RinexTime& t) {
  // Most epochs fall on the day of the one before: its days are kept.
  if (t.m_nYear != m_nDayYear || t.m_nMonth != m_nDayMonth || t.m_nDay != m_nDayDay) {
    m_nDayYear = t.m_nYear;
    m_nDayMonth = t.m_nMonth;
    m_nDayDay = t.m_nDay;
    m_fDays = DaysSince1970(t.m_nYear, t.m_nMonth, t.m_nDay);
  }
  return m_fDays * 86400.0 + t.m_nHour * 3600.0 + t.m_nMinute * 60.0 + t.m_fSecond;
}

// The order matters: the counters must be up to date before the line is judged, and the offer
// depends on the state the line leaves behind.
LineChecker::Verdict RinexRecordCheck::Line(const char* text, size_t length, size_t fullLength, bool plain) {
  CountQuickLines();
  const Verdict verdict = LineAfterQuick(text, length, fullLength, plain);
  OfferQuickLines();
  return verdict;
}

LineChecker::Verdict RinexRecordCheck::LineAfterQuick(const char* text, size_t length, size_t fullLength,
                                                      bool plain) {
  ++m_nLine;
  const bool tooLong = fullLength > m_nMaxLine;
  const int control = plain ? -1 : FirstControlByte(text, length);
  const bool bad = tooLong || control >= 0;
  // Most lines: one more line of the record in hand.
  const bool epochLike = m_bRinex3 ? length > 0 && text[0] == '>'
                                   : Rinex2EpochSyntax::HasEpochShape(text, length);
  // A line that may be an epoch line, or a bad one, goes to OtherLine instead. Body lines stay
  // held until the last one arrives, because a later line can still spoil the whole record.
  if (m_state == kBody && !bad && !epochLike) {
    ++m_nBodySeen;
    if (--m_nBodyLeft == 0) return Complete(false);
    return Verdict{false, m_bDoomed ? kDrop : kHold};
  }
  return OtherLine(text, length, fullLength, control, bad);
}

LineChecker::Verdict RinexRecordCheck::OtherLine(const char* text, size_t length, size_t fullLength, int control,
                                                 bool bad) {
  EpochLine epoch;
  switch (m_state) {
    case kBetween:
    case kDamaged:
      if (!bad && m_syntax->Parse(text, length, epoch)) return Begin(text, length, fullLength, epoch);
      // A blank line between records is kept; in a damaged place it is
      // likely a line of the damaged record.
      if (!bad && m_state == kBetween && IsBlank(text, length)) return Verdict{false, kWrite};
      // Only the first bad line opens a damaged place; in kDamaged the lines after it are dropped
      // silently, so that one notice covers the run.
      if (m_state == kBetween) {
        RinexTime time;
        bool haveTime = false;
        if (!bad && m_syntax->LooksLikeEpochLine(text, length)) {
          // The time of an epoch line whose flag or count is what is wrong.
          const bool rinex3 = text[0] == '>';
          // The columns before the flag are kept, cut or padded to 31 (RINEX 3) or 28, then flag 0
          // and count 0 are put in. If this parses, the time itself was sound and can go into the
          // notice.
          std::string probe(text, std::min<size_t>(length, rinex3 ? 31 : 28));
          probe.resize(rinex3 ? 31 : 28, ' ');
          probe += "0  0";
          EpochLine parsed;
          haveTime = m_syntax->Parse(probe.data(), probe.size(), parsed) && parsed.hasTime &&
                     parsed.time.m_nDay <= DaysInMonth(parsed.time.m_nYear, parsed.time.m_nMonth);
          time = parsed.time;
        }
        Damage(WhatLine(text, length, fullLength, control, "the line"), haveTime, time);
      }
      return Verdict{false, kDrop};
    case kContinuation: {
      if (!bad && m_syntax->Parse(text, length, epoch)) {
        // Must come before Begin, which overwrites the record's epoch and line number. Each list
        // line names 12 satellites: with 30 announced and one continuation line read, the notice
        // says 12 * 2 = 24 are listed.
        LoseRecord("the epoch announces " + std::to_string(m_epoch.count) + " satellites, " +
                   std::to_string(12 * (m_nContinuation + 1)) + " are listed");
        Verdict verdict = Begin(text, length, fullLength, epoch);
        verdict.dropHeld = true;
        return verdict;
      }
      // 32 blanks, then the satellites.
      const bool listed = !bad && fullLength >= m_syntax->ContinuationLength(m_epoch, m_nContinuation + 1) &&
                          length >= 32 && IsBlank(text, 32) && std::memchr(text, '\t', 32) == nullptr;
      // The separate tab search is needed because IsBlank lets tabs pass.
      if (!listed) {
        const std::string why =
            bad ? WhatLine(text, length, fullLength, control, "line " + std::to_string(m_nLine))
                : "the epoch announces " + std::to_string(m_epoch.count) + " satellites, " +
                      std::to_string(12 * (m_nContinuation + 1)) + " are listed";
        // The damage is dated back to the record's epoch line, since its held lines go as well. A
        // doomed record keeps its first reason.
        m_state = kDamaged;
        m_nDamageLine = m_nRecordLine;
        m_bDamageTime = m_epoch.hasTime;
        m_damageTime = m_epoch.time;
        m_strDamage = m_bDoomed ? m_strDoom : why;
        return Verdict{true, kDrop};
      }
      if (++m_nContinuation < m_epoch.continuationLines) return Verdict{false, m_bDoomed ? kDrop : kHold};
      m_state = kBody;
      // Without this test a record with continuation lines but no body lines would wait in kBody
      // with a count of 0, and --m_nBodyLeft would wrap around.
      if (m_nBodyLeft == 0) return Complete(false);
      return Verdict{false, m_bDoomed ? kDrop : kHold};
    }
    case kBody:
      if (!bad && m_syntax->LooksLikeEpochLine(text, length)) {
        // The record ends early.
        LoseRecord(ShortRecord());
        Verdict verdict = Verdict{true, kDrop};
        if (m_syntax->Parse(text, length, epoch)) {
          verdict = Begin(text, length, fullLength, epoch);
          verdict.dropHeld = true;
        } else {
          // The line looks like an epoch line but does not parse. From kBetween the second call
          // opens a new damaged place at it, apart from the record just lost.
          m_state = kBetween;
          OtherLine(text, length, fullLength, control, bad);  // damage that starts here
        }
        return verdict;
      }
      // A line that is bad (any other comes through Line).
      m_state = kDamaged;
      m_nDamageLine = m_nRecordLine;
      m_bDamageTime = m_epoch.hasTime;
      m_damageTime = m_epoch.time;
      m_strDamage = m_bDoomed ? m_strDoom : WhatLine(text, length, fullLength, control, "line " + std::to_string(m_nLine));
      return Verdict{true, kDrop};
  }
  return Verdict{false, kDrop};
}

LineChecker::Verdict RinexRecordCheck::Begin(const char* text, size_t length, size_t fullLength,
                                             const EpochLine& epoch) {
  // The old place ends on the line before this one. It is closed first, because Damage below may
  // open a new place and overwrite its fields.
  if (m_state == kDamaged) CloseDamage(m_nLine - 1);
  m_state = kBetween;
  m_epoch = epoch;
  m_nRecordLine = m_nLine;
  m_nContinuation = 0;
  m_nBodySeen = 0;
  m_nBodyLeft = epoch.bodyLines;
  m_bDoomed = false;
  m_strDoom.clear();
  if (epoch.hasTime && epoch.time.m_nDay > DaysInMonth(epoch.time.m_nYear, epoch.time.m_nMonth)) {
    Damage(m_syntax->WhatIsWrong(text, length), false, RinexTime());
    return Verdict{false, kDrop};
  }
  if (fullLength < epoch.needLength) {
    // RINEX 2 lists the satellites on the epoch line: a count beyond the
    // list shows as a line too short for it.
    const bool list = !(epoch.flag >= 2 && epoch.flag <= 5) && epoch.needLength > 32 && fullLength >= 32;
    // For example, 12 satellites announced on a line of 62 characters: (62 - 32) / 3 = 10 are
    // listed.
    Damage(list ? "the epoch announces " + std::to_string(epoch.count) + " satellites, " +
                      std::to_string((fullLength - 32) / 3) + " are listed"
                : std::string("the epoch line is cut short"),
           epoch.hasTime, epoch.time);
    return Verdict{false, kDrop};
  }
  // An equal time is not later, so a repeated epoch is left out too. Without the walk to its end,
  // its body lines would be reported as damage.
  if (epoch.IsObservation() && m_bHavePrevious && !(Seconds(epoch.time) > m_fPrevious)) {
    // Sound in form: followed to its end, and left out whole.
    m_bDoomed = true;
    m_strDoom = "the epoch is not later than the one before it, " + Format(m_previous);
  }
  if (epoch.continuationLines > 0) {
    m_state = kContinuation;
  } else if (m_nBodyLeft > 0) {
    m_state = kBody;
  } else {
    return Complete(false);
  }
  return Verdict{false, m_bDoomed ? kDrop : kHold};
}

// Only a written observation epoch moves the time the next one is compared with. After 10:00 and
// 10:05, an epoch at 10:01 is left out and 10:06 is kept, since 10:05 is still the mark.
LineChecker::Verdict RinexRecordCheck::Complete(bool dropHeld) {
  m_state = kBetween;
  if (m_bDoomed) {
    Tell(m_nRecordLine, m_nLine, m_epoch.hasTime, m_epoch.time, m_strDoom);
    return Verdict{dropHeld, kDrop};
  }
  if (m_epoch.IsObservation()) {
    m_bHavePrevious = true;
    m_fPrevious = Seconds(m_epoch.time);
    m_previous = m_epoch.time;
  }
  return Verdict{dropHeld, kWrite};
}

// Reads the state of the record in hand, so it must run before LoseRecord resets it. SatellitesIn
// turns lines into satellites, as a RINEX 2 satellite can take several lines.
std::string RinexRecordCheck::ShortRecord() const {
  if (m_state == kContinuation)
    return "the epoch announces " + std::to_string(m_epoch.count) + " satellites, " +
           std::to_string(12 * (m_nContinuation + 1)) + " are listed";
  if (m_epoch.flag >= 2 && m_epoch.flag <= 5)
    return "the event announces " + std::to_string(m_epoch.count) + " lines, " + std::to_string(m_nBodySeen) +
           " follow";
  return "the epoch announces " + std::to_string(m_epoch.count) + " satellites, " +
         std::to_string(m_syntax->SatellitesIn(m_nBodySeen)) + " follow";
}

// Leaves kBetween, not kDamaged, so the line that cut the record short is judged afresh. A doomed
// record is reported with its own reason, not with why.
void RinexRecordCheck::LoseRecord(const std::string& why) {
  // The lines of the record in hand, up to the line before the current one.
  Tell(m_nRecordLine, m_nLine - 1, m_epoch.hasTime, m_epoch.time, m_bDoomed ? m_strDoom : why);
  m_state = kBetween;
}

void RinexRecordCheck::Damage(const std::string& why, bool haveTime, const RinexTime& time) {
  m_state = kDamaged;
  m_nDamageLine = m_nLine;
  m_bDamageTime = haveTime;
  m_damageTime = time;
  m_strDamage = why;
}

void RinexRecordCheck::CloseDamage(uint64_t lastLine) {
  Tell(m_nDamageLine, lastLine, m_bDamageTime, m_damageTime, m_strDamage);
  m_state = kBetween;
}

std::string RinexRecordCheck::WhatLine(const char* text, size_t length, size_t fullLength, int control,
                                       const std::string& subject) const {
  if (control == 0) return subject + " holds NUL bytes";
  if (control > 0) return subject + " holds the control byte " + Hex(control);
  if (fullLength > m_nMaxLine)
    return subject + " holds " + std::to_string(fullLength) + " characters, more than a line of this file can (" +
           std::to_string(m_nMaxLine) + ")";
  if (m_syntax->LooksLikeEpochLine(text, length)) return m_syntax->WhatIsWrong(text, length);
  return subject + " belongs to no epoch record";
}

void RinexRecordCheck::Tell(uint64_t from, uint64_t to, bool haveTime, const RinexTime& time, const std::string& why) {
  if (to < from) to = from;
  // Past the limit places are only tallied, which bounds the memory the notices of a badly damaged
  // file can take.
  if (m_notices.size() >= static_cast<size_t>(kMaxNotices)) {
    if (m_nMorePlaces == 0) m_nMoreFrom = from;
    ++m_nMorePlaces;
    m_nMoreLines += to - from + 1;
    m_nMoreTo = to;
    return;
  }
  std::string text = m_strName + " line " + std::to_string(from);
  if (haveTime) text += " (epoch " + Format(time) + ")";
  text += ": " + why + "; ";
  text += to == from ? std::string("left out") : "lines " + std::to_string(from) + "-" + std::to_string(to) + " left out";
  m_notices.push_back(std::move(text));
}

// A record still open cannot become whole, and true tells the copy to throw its held lines away.
// An open damaged place gets its notice here or not at all.
bool RinexRecordCheck::End() {
  CountQuickLines();
  m_quick.lines = 0;
  bool drop = false;
  switch (m_state) {
    case kBetween:
      break;
    case kContinuation:
    case kBody:
      LoseRecord(ShortRecord() + " before the data end");
      drop = true;
      break;
    case kDamaged:
      CloseDamage(m_nLine);
      drop = true;
      break;
  }
  m_state = kBetween;
  return drop;
}

// Belongs between records: it changes neither the state nor the quick offer. The time is taken as
// given, without a test against the epoch before.
void RinexRecordCheck::PassOver(uint64_t lines, const RinexTime& time) {
  CountQuickLines();
  m_nLine += lines;
  m_bHavePrevious = true;
  m_fPrevious = Seconds(time);
  m_previous = time;
}

// Works on a copy, so a second call does not add the summary twice. 25 places give 20 notices and
// one line for the other 5.
std::vector<std::string> RinexRecordCheck::Notices() const {
  std::vector<std::string> notices = m_notices;
  if (m_nMorePlaces > 0)
    notices.push_back(m_strName + ": " + std::to_string(m_nMorePlaces) + " more damaged places from line " +
                      std::to_string(m_nMoreFrom) + " to line " + std::to_string(m_nMoreTo) + " (" +
                      std::to_string(m_nMoreLines) + " lines) are left out as well");
  return notices;
}
