#include "rinex/epoch_syntax.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "rinex/rinex_fields.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A right-justified unsigned integer field of width columns from column
// (1-based): blanks then digits, at least one digit. blank is set when the
// whole field is blank (then false is returned).
bool UnsignedField(const char* text, size_t length, int column, int width, int& value, bool& blank) {
  value = 0;
  blank = true;
  bool digits = false;
  for (int i = 0; i < width; ++i) {
    const size_t at = static_cast<size_t>(column - 1 + i);
    const char c = at < length ? text[at] : ' ';
    if (c == ' ') {
      if (digits) return false;  // a blank after the digits
      continue;
    }
    blank = false;
    if (!IsDigit(c)) return false;
    digits = true;
    value = value * 10 + (c - '0');
  }
  return digits;
}

bool IsBlankAt(const char* text, size_t length, int column) {
  const size_t at = static_cast<size_t>(column - 1);
  return at >= length || text[at] == ' ';
}

bool AllBlank(const char* text, size_t length, int from, int to) {
  for (int c = from; c <= to; ++c) {
    if (!IsBlankAt(text, length, c)) return false;
  }
  return true;
}

// The seconds field (F11.7 and the like): blanks, digits, one point, digits.
bool SecondsField(const char* text, size_t length, int column, int width, double& value) {
  const size_t from = static_cast<size_t>(column - 1);
  if (from + static_cast<size_t>(width) > length) return false;
  bool point = false;
  bool digit = false;
  uint64_t digits = 0;  // the digits as one number (at most 11 of them)
  int decimals = 0;
  for (int i = 0; i < width; ++i) {
    const char c = text[from + static_cast<size_t>(i)];
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (IsDigit(c)) {
      digit = true;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      decimals += point ? 1 : 0;
    } else if (c != ' ' || digit || point) {
      return false;
    }
  }
  if (!point || !digit) return false;
  // Where the number ends with the field (as in an epoch line) it is the
  // digits over a power of ten: both exact in a double, and the division
  // rounds as reading the decimal text does. Otherwise it is read as text.
  const size_t after = from + static_cast<size_t>(width);
  const bool ends = after >= length || !(IsDigit(text[after]) || text[after] == 'e' || text[after] == 'E');
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
  value = ends && width <= 11 ? static_cast<double>(digits) / kPowers[decimals] : RealAt(text, length, column);
  return true;
}

bool IsPossibleTime(const RinexTime& t) {
  return t.m_nMonth >= 1 && t.m_nMonth <= 12 && t.m_nDay >= 1 && t.m_nDay <= 31 && t.m_nHour >= 0 &&
         t.m_nHour <= 23 && t.m_nMinute >= 0 && t.m_nMinute <= 59 && t.m_fSecond >= 0.0 && t.m_fSecond < 61.0;
}

// Reads the time fields (columns given for year, month, day, hour, minute,
// and the seconds field). Returns 1 for a possible time, 0 when every field
// is blank, -1 otherwise.
int ReadTimeFields(const char* text, size_t length, const int columns[5], int yearWidth, int secondsColumn,
                   RinexTime& time) {
  int values[5];
  int blanks = 0;
  bool ok = true;
  for (int i = 0; i < 5; ++i) {
    bool blank = false;
    if (!UnsignedField(text, length, columns[i], i == 0 ? yearWidth : 2, values[i], blank)) {
      ok = false;
      blanks += blank ? 1 : 0;
    }
  }
  double seconds = 0.0;
  const bool haveSeconds = SecondsField(text, length, secondsColumn, 11, seconds);
  if (!haveSeconds) ok = false;
  if (!ok) {
    const bool secondsBlank = AllBlank(text, length, secondsColumn, secondsColumn + 10);
    return blanks == 5 && secondsBlank ? 0 : -1;
  }
  time.m_nYear = values[0];
  time.m_nMonth = values[1];
  time.m_nDay = values[2];
  time.m_nHour = values[3];
  time.m_nMinute = values[4];
  time.m_fSecond = seconds;
  return IsPossibleTime(time) ? 1 : -1;
}

bool IsSatelliteField(const char* text, size_t length, int column) {
  // A system letter or a blank, then a number of one or two digits in two
  // columns (columns past the line's end count as blanks).
  const auto at = [&](int c) { return static_cast<size_t>(c - 1) < length ? text[c - 1] : ' '; };
  const char system = at(column);
  if (system != ' ' && (system < 'A' || system > 'Z')) return false;
  const char tens = at(column + 1);
  return IsDigit(at(column + 2)) && (tens == ' ' || IsDigit(tens));
}

// Flag and count, and the body shared by both layouts. False for a flag
// outside 0 to 6.
bool FlagAndCount(const char* text, size_t length, int flagColumn, EpochLine& epoch) {
  const size_t at = static_cast<size_t>(flagColumn - 1);
  if (at >= length || !IsDigit(text[at]) || text[at] > '6') return false;
  epoch.flag = text[at] - '0';
  bool blank = false;
  return UnsignedField(text, length, flagColumn + 1, 3, epoch.count, blank);
}

bool IsEventFlag(int flag) { return flag >= 2 && flag <= 5; }

// The columns of an epoch line's fields (1-based).
struct EpochColumns {
  int time[5];  // year, month, day, hour, minute
  int yearWidth;
  int seconds;  // 11 columns
  int flag;     // then the count in three columns
  size_t minLength;
};

std::string Field(const char* text, size_t length, int column, int width) {
  const size_t from = static_cast<size_t>(column - 1);
  if (from >= length) return std::string();
  std::string field(text + from, std::min(length - from, static_cast<size_t>(width)));
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return field.substr(first, field.find_last_not_of(' ') + 1 - first);
}

std::string Diagnose(const char* text, size_t length, const EpochColumns& c) {
  static const char* const kNames[5] = {"year", "month", "day", "hour", "minute"};
  int values[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    bool blank = false;
    if (!UnsignedField(text, length, c.time[i], i == 0 ? c.yearWidth : 2, values[i], blank) && !blank)
      return std::string("the epoch line gives an unreadable ") + kNames[i] + " '" +
             Field(text, length, c.time[i], i == 0 ? c.yearWidth : 2) + "'";
  }
  if (values[1] < 1 || values[1] > 12) return "the epoch line gives month " + std::to_string(values[1]);
  const int year = c.yearWidth == 2 ? (values[0] <= 80 ? 2000 : 1900) + values[0] : values[0];
  if (values[2] < 1 || values[2] > DaysInMonth(year, values[1]))
    return "the epoch line gives day " + std::to_string(values[2]) + " of month " + std::to_string(values[1]);
  if (values[3] > 23) return "the epoch line gives hour " + std::to_string(values[3]);
  if (values[4] > 59) return "the epoch line gives minute " + std::to_string(values[4]);
  double seconds = 0.0;
  if (!SecondsField(text, length, c.seconds, 11, seconds))
    return "the epoch line gives unreadable seconds '" + Field(text, length, c.seconds, 11) + "'";
  if (seconds >= 61.0) return "the epoch line gives " + Field(text, length, c.seconds, 11) + " seconds";
  const size_t flagAt = static_cast<size_t>(c.flag - 1);
  const char flag = flagAt < length ? text[flagAt] : ' ';
  if (!IsDigit(flag)) return "the epoch line gives an unreadable event flag '" + std::string(1, flag) + "'";
  if (flag > '6') return "the epoch line gives an unknown event flag, " + std::string(1, flag);
  const std::string count = Field(text, length, c.flag + 1, 3);
  int n = 0;
  bool blank = false;
  if (!UnsignedField(text, length, c.flag + 1, 3, n, blank)) {
    if (!count.empty() && count[0] == '-') return "the epoch line gives a negative count, " + count;
    return "the epoch line gives an unreadable count '" + count + "'";
  }
  if (length < c.minLength) return "the epoch line is cut short";
  return "the epoch line's satellite list cannot be read";
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool Rinex2EpochSyntax::LooksLikeEpochLine(const char* text, size_t length) const {
  return HasEpochShape(text, length);
}

std::string Rinex2EpochSyntax::WhatIsWrong(const char* text, size_t length) const {
  static constexpr EpochColumns kColumns = {{2, 5, 8, 11, 14}, 2, 16, 29, 32};
  return Diagnose(text, length, kColumns);
}

std::string Rinex3EpochSyntax::WhatIsWrong(const char* text, size_t length) const {
  static constexpr EpochColumns kColumns = {{3, 8, 11, 14, 17}, 4, 19, 32, 35};
  return Diagnose(text, length, kColumns);
}

bool Rinex2EpochSyntax::Parse(const char* text, size_t length, EpochLine& epoch) const {
  if (length < 32) return false;
  for (int column : {1, 4, 7, 10, 13, 27, 28}) {
    if (!IsBlankAt(text, length, column)) return false;
  }
  EpochLine e;
  if (!FlagAndCount(text, length, 29, e)) return false;
  static constexpr int kColumns[5] = {2, 5, 8, 11, 14};
  const int time = ReadTimeFields(text, length, kColumns, 2, 16, e.time);
  if (time < 0 || (time == 0 && !IsEventFlag(e.flag))) return false;
  e.hasTime = time == 1;
  if (e.hasTime) e.time.m_nYear += e.time.m_nYear <= 80 ? 2000 : 1900;
  if (IsEventFlag(e.flag)) {
    e.needLength = 32;
    e.bodyLines = static_cast<uint64_t>(e.count);
  } else {
    const int onFirst = std::min(e.count, 12);
    e.needLength = 32 + 3 * static_cast<size_t>(onFirst);
    for (int k = 0; k < onFirst; ++k) {
      const int column = 33 + 3 * k;
      if (static_cast<size_t>(column + 2) > length) break;  // the list is cut short
      if (!IsSatelliteField(text, length, column)) return false;
    }
    e.continuationLines = e.count > 12 ? (e.count - 1) / 12 : 0;
    e.bodyLines = static_cast<uint64_t>(e.count) * static_cast<uint64_t>(m_nLinesPerSatellite);
  }
  epoch = std::move(e);
  return true;
}

size_t Rinex2EpochSyntax::ContinuationLength(const EpochLine& epoch, int k) const {
  const int rest = epoch.count - 12 * k;
  return 32 + 3 * static_cast<size_t>(std::clamp(rest, 0, 12));
}

bool Rinex3EpochSyntax::Parse(const char* text, size_t length, EpochLine& epoch) const {
  if (length < 35 || text[0] != '>') return false;
  for (int column : {2, 7, 10, 13, 16, 30, 31}) {
    if (!IsBlankAt(text, length, column)) return false;
  }
  EpochLine e;
  if (!FlagAndCount(text, length, 32, e)) return false;
  static constexpr int kColumns[5] = {3, 8, 11, 14, 17};
  const int time = ReadTimeFields(text, length, kColumns, 4, 19, e.time);
  if (time < 0 || (time == 0 && !IsEventFlag(e.flag))) return false;
  e.hasTime = time == 1;
  e.needLength = 35;
  e.bodyLines = static_cast<uint64_t>(e.count);
  epoch = std::move(e);
  return true;
}
