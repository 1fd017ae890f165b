#include "gps/gps_time.h"

#include <cmath>
#include <cstdio>
#include <cstdint>

namespace {

constexpr double kMaxTotalSeconds =
    static_cast<double>(GPS_SECONDS_PER_DAY) * GPS_MAX_SPAN_DAYS;  // 6311520000 s
constexpr int64_t kMjdOfUnixEpoch = 40587;  // 1 January 1970

// Days from 1 January 1970 to the given proleptic Gregorian date. The day of
// the month enters linearly (day 0 is the last day of the previous month) and
// a month outside 1..12 carries into the year.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  const int64_t monthIndex = month - 1;
  const int64_t carry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);  // floor
  year += carry;
  month = monthIndex - 12 * carry + 1;
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil for a valid date.
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// A day count held in the int field: out-of-range values are clamped rather
// than left to an undefined conversion. The limit, about 2.9 million years
// either way, keeps every held day within +-(2^30 - 1) after one carry step,
// so that the difference of two held days and its carry still fit in an int
// (a RINEX header may state the year 20990000).
constexpr int kMaxDay = (1 << 30) - 2;

int ClampDay(double day) {
  if (std::isnan(day)) return 0;
  if (day >= kMaxDay) return kMaxDay;
  if (day <= -kMaxDay) return -kMaxDay;
  return static_cast<int>(day);
}

int ClampDay(int64_t day) {
  if (day > kMaxDay) return kMaxDay;
  if (day < -kMaxDay) return -kMaxDay;
  return static_cast<int>(day);
}

}  // namespace

bool GPSBaseTime::SetTotalSeconds(double seconds) {
  const bool inRange = seconds >= -kMaxTotalSeconds && seconds <= kMaxTotalSeconds;
  m_day = ClampDay(std::trunc(seconds / GPS_SECONDS_PER_DAY));
  m_seconds = std::fmod(seconds, static_cast<double>(GPS_SECONDS_PER_DAY));
  return inRange;
}

double GPSBaseTime::GetTotalSeconds() const {
  return static_cast<double>(m_day) * GPS_SECONDS_PER_DAY + GetSecondsOfDay();
}

void GPSBaseTime::Normalize(int& day, double& seconds) {
  if (seconds >= GPS_SECONDS_PER_DAY) {
    day += 1;
    seconds -= GPS_SECONDS_PER_DAY;
  } else if (seconds < 0.0) {
    day -= 1;
    seconds += GPS_SECONDS_PER_DAY;
  }
}

bool GPSTime::SetWeekSeconds(double secondsOfWeek, int week) {
  if (!(secondsOfWeek >= 0.0 && secondsOfWeek < GPS_SECONDS_PER_WEEK)) return false;
  if (week < 0 || week > GPS_MAX_WEEK) return false;
  const int dayOfWeek = static_cast<int>(secondsOfWeek / GPS_SECONDS_PER_DAY);
  int day = GPS_WEEK0_MJD + 7 * week + dayOfWeek;
  double seconds = secondsOfWeek - static_cast<double>(GPS_SECONDS_PER_DAY) * dayOfWeek;
  Normalize(day, seconds);
  m_day = day;
  m_seconds = seconds;
  return true;
}

bool GPSTime::IsLeapYear(int year) const {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool GPSTime::SetCalendar(int year, int month, int day, int hour, int minute, double second) {
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool valid = year >= GPS_FIRST_YEAR && year <= GPS_LAST_YEAR && month >= 1 && month <= 12;
  if (valid) {
    const int length = kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    valid = day >= 1 && day <= length;
  }
  // Within 1900..2099 and months 1..12 this is the Modified Julian Day of the
  // date; outside it the same calendar rule is carried on (month 13 is
  // January of the next year), so the stored fields stay meaningful.
  int newDay = ClampDay(DaysFromCivil(year, month, day) + kMjdOfUnixEpoch);
  double seconds = second + 60.0 * minute + 3600.0 * hour;
  Normalize(newDay, seconds);
  m_day = newDay;
  m_seconds = seconds;
  return valid;
}

int GPSTime::GetWeek() const { return (m_day - GPS_WEEK0_MJD) / 7; }

double GPSTime::GetSecondsOfWeek() const {
  return static_cast<double>((m_day - GPS_WEEK0_MJD) % 7) * GPS_SECONDS_PER_DAY + m_seconds;
}

double GPSTime::GetSecondsOfDay() const {
  int day = m_day;
  double seconds = m_seconds;
  Normalize(day, seconds);
  return seconds;
}

bool GPSTime::operator==(const GPSTime& other) const {
  return m_day == other.m_day && std::fabs(m_seconds - other.m_seconds) < GPS_TIME_TOLERANCE;
}

bool GPSTime::operator<(const GPSTime& other) const {
  return m_day < other.m_day || (m_day == other.m_day && m_seconds < other.m_seconds);
}

bool GPSTime::operator>(const GPSTime& other) const {
  return m_day > other.m_day || (m_day == other.m_day && m_seconds > other.m_seconds);
}

GPSTime GPSTime::operator+(const GPSDeltaTime& span) const {
  GPSTime sum;
  sum.m_day = ClampDay(int64_t{m_day} + span.GetDay());
  sum.m_seconds = m_seconds + span.GetRawSeconds();
  Normalize(sum.m_day, sum.m_seconds);
  return sum;
}

GPSDeltaTime GPSTime::operator-(const GPSTime& other) const {
  int day = m_day - other.m_day;
  double seconds = m_seconds - other.m_seconds;
  Normalize(day, seconds);
  return GPSDeltaTime(day, seconds);
}

void GPSTime::GetCalendar(int& year, int& month, int& day, int& hour, int& minute,
                          double& second) const {
  // Full normalisation (not the one-step carry), so any stored time prints
  // as a proper date and time of day.
  int64_t days = m_day;
  double seconds = m_seconds;
  if (std::isfinite(seconds)) {
    const double carry = std::floor(seconds / GPS_SECONDS_PER_DAY);
    days += static_cast<int64_t>(carry);
    seconds -= carry * GPS_SECONDS_PER_DAY;
    if (seconds >= GPS_SECONDS_PER_DAY) {  // rounding of the subtraction
      days += 1;
      seconds -= GPS_SECONDS_PER_DAY;
    }
    if (seconds < 0.0) seconds = 0.0;
  } else {
    seconds = 0.0;
  }
  CivilFromDays(days - kMjdOfUnixEpoch, year, month, day);
  hour = static_cast<int>(seconds / 3600.0);
  seconds -= 3600.0 * hour;
  minute = static_cast<int>(seconds / 60.0);
  second = seconds - 60.0 * minute;
}

namespace {

// ms milliseconds as seconds, trailing zeros of the fraction dropped.
std::string FormatMilliseconds(long long ms) {
  char text[48];
  const long long whole = ms / 1000, frac = std::llabs(ms % 1000);
  std::snprintf(text, sizeof text, "%s%lld", (ms < 0 && whole == 0) ? "-" : "", whole);
  std::string result = text;
  if (frac != 0) {
    std::snprintf(text, sizeof text, ".%03lld", frac);
    std::string f = text;
    while (f.back() == '0') f.pop_back();
    result += f;
  }
  return result;
}

}  // namespace

std::string FormatCalendarTime(const GPSTime& time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0.0;
  time.GetCalendar(year, month, day, hour, minute, second);
  long long ms = std::llround(second * 1000.0);
  if (ms >= 60000) {
    // Rounding reached the next minute: format the rounded time instead.
    const GPSTime rounded = time + GPSDeltaTime((60000.0 - second * 1000.0) / 1000.0);
    rounded.GetCalendar(year, month, day, hour, minute, second);
    ms = 0;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02lld", year, month, day, hour, minute, ms / 1000);
  std::string result = text;
  if (ms % 1000 != 0) result += FormatMilliseconds(ms % 1000).substr(1);
  return result;
}

std::string FormatSeconds(double seconds) { return FormatMilliseconds(std::llround(seconds * 1000.0)); }

namespace {

// The UTC dates from which GPS time ran a further second ahead of UTC: the
// leap seconds of UTC since 1980-01-06.
struct LeapSecond {
  int year, month, day;
};
constexpr LeapSecond kLeapSeconds[] = {
    {1981, 7, 1}, {1982, 7, 1}, {1983, 7, 1}, {1985, 7, 1}, {1988, 1, 1}, {1990, 1, 1},
    {1991, 1, 1}, {1992, 7, 1}, {1993, 7, 1}, {1994, 7, 1}, {1996, 1, 1}, {1997, 7, 1},
    {1999, 1, 1}, {2006, 1, 1}, {2009, 1, 1}, {2012, 7, 1}, {2015, 7, 1}, {2017, 1, 1},
};

}  // namespace

int GpsMinusUtcSeconds(const GPSTime& t) {
  int offset = 0;
  for (const LeapSecond& leap : kLeapSeconds) {
    // Midnight UTC of that date is offset + 1 seconds later in GPS time.
    const GPSTime from = GPSTime(leap.year, leap.month, leap.day, 0, 0, 0.0) + GPSDeltaTime(offset + 1.0);
    if (t < from) break;
    ++offset;
  }
  return offset;
}

GPSTime ToUtc(const GPSTime& t, const std::string& timeSystem) {
  if (timeSystem == "GLO" || timeSystem == "UTC") return t;
  // BeiDou time began on 2006-01-01 at UTC, 14 s behind GPS time, and has no
  // leap seconds either: t + 14 s is the same instant in GPS time.
  const GPSTime gps = timeSystem == "BDT" ? t + GPSDeltaTime(14.0) : t;
  return gps + GPSDeltaTime(-static_cast<double>(GpsMinusUtcSeconds(gps)));
}
