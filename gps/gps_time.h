// GPS time: a Modified Julian Day number and the seconds into that day.
//
// GPSBaseTime is the common representation, GPSTime a point in time set from
// GPS week and seconds of week or from a Gregorian calendar date, and
// GPSDeltaTime a signed span. All are plain values. Setters report bad input
// through their bool result only.
#ifndef SPLICER_GPS_GPS_TIME_H
#define SPLICER_GPS_GPS_TIME_H

#include <string>

enum {
  GPS_SECONDS_PER_DAY = 86400,
  GPS_SECONDS_PER_WEEK = 604800,
  GPS_WEEK0_MJD = 44244,   // 6 January 1980
  GPS_MAX_WEEK = 6260,     // its last day is 2 January 2100
  GPS_FIRST_YEAR = 1900,
  GPS_LAST_YEAR = 2099,
  GPS_MAX_SPAN_DAYS = 73050
};
constexpr double GPS_TIME_TOLERANCE = 0.00001;  // seconds, for ==

class GPSBaseTime {
 public:
  GPSBaseTime() = default;
  explicit GPSBaseTime(double seconds) { SetTotalSeconds(seconds); }
  GPSBaseTime(const GPSBaseTime&) = default;
  GPSBaseTime& operator=(const GPSBaseTime&) = default;

  // Day = seconds / 86400 truncated, seconds = fmod(seconds, 86400) with the
  // sign of the input; no normalisation. True when |seconds| <= 6311520000;
  // the fields are stored either way, the day limited to +-(2^30 - 2).
  bool SetTotalSeconds(double seconds);
  virtual double GetSecondsOfDay() const { return m_seconds; }
  // m_day * 86400 + GetSecondsOfDay().
  double GetTotalSeconds() const;
  // One carry step on the two values passed (not on the object).
  static void Normalize(int& day, double& seconds);

  int GetDay() const { return m_day; }
  double GetRawSeconds() const { return m_seconds; }

 protected:
  int m_day = 0;           // Modified Julian Day
  double m_seconds = 0.0;  // seconds into m_day
};

class GPSDeltaTime : public GPSBaseTime {
 public:
  GPSDeltaTime() = default;
  explicit GPSDeltaTime(double seconds) : GPSBaseTime(seconds) {}
  GPSDeltaTime(int day, double seconds) { m_day = day; m_seconds = seconds; }
};

class GPSTime : public GPSBaseTime {
 public:
  GPSTime() = default;
  GPSTime(double secondsOfWeek, int week) { SetWeekSeconds(secondsOfWeek, week); }
  GPSTime(int year, int month, int day, int hour, int minute, double second) {
    SetCalendar(year, month, day, hour, minute, second);
  }
  GPSTime(const GPSTime&) = default;
  GPSTime& operator=(const GPSTime&) = default;

  // False, object unchanged, unless 0 <= sow < 604800 and 0 <= week <= 6260.
  bool SetWeekSeconds(double secondsOfWeek, int week);
  // True for a valid Gregorian date in 1900..2099 (time of day not tested);
  // the fields are stored either way (day 0 or 31 April run on linearly, a
  // month outside 1..12 carries into the year; the day stays within
  // +-(2^30 - 1), so that sums and differences of times never overflow).
  bool SetCalendar(int year, int month, int day, int hour, int minute,
                   double second);
  bool IsLeapYear(int year) const;
  int GetWeek() const;
  double GetSecondsOfWeek() const;
  double GetSecondsOfDay() const override;

  // Equal days and seconds within GPS_TIME_TOLERANCE.
  bool operator==(const GPSTime& other) const;
  bool operator!=(const GPSTime& other) const { return !(*this == other); }
  // Exact comparisons, no tolerance.
  bool operator<(const GPSTime& other) const;
  bool operator>(const GPSTime& other) const;

  GPSTime operator+(const GPSDeltaTime& span) const;
  GPSDeltaTime operator-(const GPSTime& other) const;

  // Calendar fields of this time (proleptic Gregorian from the MJD), for
  // messages; seconds are the seconds of the minute.
  void GetCalendar(int& year, int& month, int& day, int& hour, int& minute,
                   double& second) const;
};

// GPS time minus UTC at the GPS time t: the leap seconds inserted since
// the GPS time scale began in 1980 (0 before July 1981, 18 from 2017 on).
int GpsMinusUtcSeconds(const GPSTime& t);

// t, a time in the time system a RINEX file states for its epochs, as UTC:
// "GPS", "GAL", "QZS" and "IRN" run with GPS time (the leap seconds taken
// off), "BDT" 14 s behind it, "GLO" and "UTC" are UTC already; "" or any
// other text is taken as GPS time.
GPSTime ToUtc(const GPSTime& t, const std::string& timeSystem);

// time as "YYYY-MM-DD hh:mm:ss", with its fraction (rounded to the
// millisecond, trailing zeros dropped) when it is not on a whole second; for
// messages and summaries.
std::string FormatCalendarTime(const GPSTime& time);
// A span in seconds rounded to the millisecond: "330", "120.5", "-30".
std::string FormatSeconds(double seconds);

#endif  // SPLICER_GPS_GPS_TIME_H
