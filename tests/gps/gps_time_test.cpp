/*
 * Checks times kept as a whole day number plus seconds of day, and their conversion to and from
 * GPS weeks, calendar dates, total seconds, text and UTC. Day numbers are modified Julian dates,
 * and GPS week 0 starts at day 44244. Most setters report through their result whether the input
 * was in range, and some store a value even when they return false. Carrying between seconds and
 * days moves a single day at a time, so raw seconds can stay outside 0 to 86400 until a getter
 * normalises a copy. Differences use the same day and seconds pair, with negative days for spans
 * that run backwards.
 */
#include "gps/gps_time.h"

#include <gtest/gtest.h>

namespace {

TEST(GPSTimeWeekSeconds, StartOfWeekZeroIsTheSixthOfJanuary1980) {
  GPSTime fromWeek;
  ASSERT_TRUE(fromWeek.SetWeekSeconds(0.0, 0));
  EXPECT_EQ(fromWeek.GetDay(), 44244);
  EXPECT_EQ(fromWeek.GetRawSeconds(), 0.0);
  EXPECT_TRUE(fromWeek == GPSTime(1980, 1, 6, 0, 0, 0.0));
}

TEST(GPSTimeWeekSeconds, LastHalfSecondOfWeekRoundTrips) {
  GPSTime t;
  // 604799.5 s is 6 days and 86399.5 s. Week 1000 starts at 44244 + 7000 = 51244, which makes the
  // day 51250.
  ASSERT_TRUE(t.SetWeekSeconds(604799.5, 1000));
  EXPECT_EQ(t.GetDay(), 51250);
  EXPECT_EQ(t.GetRawSeconds(), 86399.5);
  EXPECT_EQ(t.GetWeek(), 1000);
  EXPECT_EQ(t.GetSecondsOfWeek(), 604799.5);
}

TEST(GPSTimeWeekSeconds, OutOfRangeInputIsRefusedAndLeavesTheTime) {
  struct Case { double sow; int week; };
  // Each row breaks one limit: seconds must be at least 0 and below 604800, and weeks run from 0
  // to 6260. The time set beforehand, week 7 and 3600 s, must survive the refusal.
  const Case refused[] = {{604800.0, 10}, {-0.001, 10}, {0.0, -1}, {0.0, 6261}};
  for (const Case& c : refused) {
    GPSTime t(3600.0, 7);
    EXPECT_FALSE(t.SetWeekSeconds(c.sow, c.week)) << c.sow << " s, week " << c.week;
    EXPECT_EQ(t.GetDay(), 44244 + 49);
    EXPECT_EQ(t.GetRawSeconds(), 3600.0);
  }
  GPSTime last;
  EXPECT_TRUE(last.SetWeekSeconds(0.0, 6260));
  EXPECT_EQ(last.GetDay(), 44244 + 7 * 6260);
}

TEST(GPSTimeCalendar, ValidityAndDayNumbers) {
  struct Case { int y, m, d; bool valid; int mjd; };
  // A day that the month lacks makes the result false, yet the day number is still stored by
  // counting on from the month: 29 February 1999 becomes 51238, which is 1 March. A caller that
  // ignores the result therefore gets a plausible but shifted date.
  const Case cases[] = {
      {2000, 2, 29, true, 51603},   // leap day of a 400-year
      {2000, 12, 31, true, 51909},  // last day of a leap year
      {2001, 1, 1, true, 51910},
      {1900, 1, 1, true, 15020},    // first accepted year
      {1900, 3, 1, true, 15079},    // 1900 is not a leap year
      {1901, 1, 1, true, 15385},
      {1996, 2, 29, true, 50142},
      {2099, 12, 31, true, 88068},  // last accepted day
      {1999, 2, 29, false, 51238},  // lands on 1 March 1999
      {1900, 2, 29, false, 15079},  // century year without leap day
      {2001, 4, 31, false, 52030},  // lands on 1 May
      {2000, 3, 0, false, 51603},   // day 0 is the last day of February
      {2000, 1, 32, false, 51575},
  };
  for (const Case& c : cases) {
    GPSTime t;
    EXPECT_EQ(t.SetCalendar(c.y, c.m, c.d, 0, 0, 0.0), c.valid) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(t.GetDay(), c.mjd) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(GPSTimeCalendar, MonthAndYearOutsideRangeAreRefused) {
  struct Case { int y, m, d; };
  const Case refused[] = {{2000, 13, 1}, {2000, 0, 1}, {1899, 12, 31}, {2100, 1, 1}, {2000, 6, -1}};
  for (const Case& c : refused) {
    GPSTime t;
    EXPECT_FALSE(t.SetCalendar(c.y, c.m, c.d, 0, 0, 0.0)) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(GPSTimeCalendar, TimeOfDayIsNotTestedAndCarriesOnce) {
  GPSTime midnight;
  // 23:59:60 adds up to 86400 s, which the single carry turns into 0 s of the next day: 51543 + 1
  // = 51544.
  EXPECT_TRUE(midnight.SetCalendar(1999, 12, 31, 23, 59, 60.0));
  EXPECT_EQ(midnight.GetDay(), 51544);
  EXPECT_EQ(midnight.GetRawSeconds(), 0.0);

  GPSTime noon(2000, 2, 29, 12, 0, 0.0);
  EXPECT_EQ(noon.GetDay(), 51603);
  EXPECT_EQ(noon.GetRawSeconds(), 43200.0);

  // 49 hours carry one day only; the seconds of day normalise a copy.
  GPSTime late;
  // 49 h is 176400 s. One carry leaves 90000 s on day 51545, and GetSecondsOfDay takes off another
  // 86400 to give 3600 without changing the stored value.
  EXPECT_TRUE(late.SetCalendar(2000, 1, 1, 49, 0, 0.0));
  EXPECT_EQ(late.GetDay(), 51545);
  EXPECT_EQ(late.GetRawSeconds(), 90000.0);
  EXPECT_EQ(late.GetSecondsOfDay(), 3600.0);
  EXPECT_EQ(late.GetRawSeconds(), 90000.0);
}

TEST(GPSTimeCalendar, YearsFarOutsideTheRangeStayComparable) {
  // A RINEX header may give any year; the day is held within +-(2^30 - 1),
  // so a carry, a sum or a difference never overflows (found by fuzzing).
  const int kMaxDay = (1 << 30) - 2;
  // The day is first clamped to 2^30 - 2, and the carry from 30 h then adds one, reaching the
  // outer limit of 2^30 - 1. Clamping after the carry would give a different day.
  const GPSTime far(20990000, 6, 26, 30, 0, 0.0);  // 30 h: one carry
  const GPSTime early(-20990000, 1, 1, -1, 0, 0.0);  // -1 h: one carry back
  EXPECT_EQ(far.GetDay(), kMaxDay + 1);
  EXPECT_EQ(early.GetDay(), -kMaxDay - 1);
  EXPECT_TRUE(far > early);
  // The two days lie 2^31 - 2 apart, which still just fits in a 32-bit int. That is why the limit
  // is near 2^30 and not near the int maximum.
  EXPECT_GT((far - early).GetTotalSeconds(), 0.0);
  EXPECT_LT((early - far).GetTotalSeconds(), 0.0);
  EXPECT_EQ((far + (far - early)).GetDay(), kMaxDay);  // clamped, then no carry
  GPSBaseTime huge;
  // The result is false, but the day is stored, held at the limit. Converting 1e300 to an int
  // without the clamp would be undefined behaviour.
  EXPECT_FALSE(huge.SetTotalSeconds(1e300));
  EXPECT_EQ(huge.GetDay(), kMaxDay);
}

TEST(GPSTimeCalendar, LeapYearRule) {
  const GPSTime t;
  EXPECT_TRUE(t.IsLeapYear(2000));
  EXPECT_TRUE(t.IsLeapYear(2004));
  EXPECT_FALSE(t.IsLeapYear(1900));
  // The leap rule itself is not tied to the accepted years: 2100 gets a proper answer here
  // although SetCalendar refuses it.
  EXPECT_FALSE(t.IsLeapYear(2100));
  EXPECT_FALSE(t.IsLeapYear(2001));
}

TEST(GPSTimeNormalize, CarriesExactlyOneStep) {
  struct Case { int day; double seconds; int dayAfter; double secondsAfter; };
  // Both arguments are changed in place, by one day at most. In the fourth row 172801 s becomes
  // day 6 with 86401 s, so a caller with larger spans must call again or reduce them first.
  const Case cases[] = {
      {5, 0.0, 5, 0.0},
      {5, 86399.9, 5, 86399.9},
      {5, 86400.0, 6, 0.0},
      {5, 2 * 86400.0 + 1.0, 6, 86401.0},  // still out of range
      {5, -1.0, 4, 86399.0},
      {5, -86401.0, 4, -1.0},              // still out of range
  };
  for (const Case& c : cases) {
    int day = c.day;
    double seconds = c.seconds;
    GPSBaseTime::Normalize(day, seconds);
    EXPECT_EQ(day, c.dayAfter) << c.seconds;
    EXPECT_EQ(seconds, c.secondsAfter) << c.seconds;
  }
}

TEST(GPSTimeTotalSeconds, TruncatesWithoutNormalising) {
  struct Case { double input; bool accepted; int day; double seconds; };
  // The division truncates toward zero, so day and seconds share a sign: -90000 s is -1 day and
  // -3600 s, not -2 days and 82800 s. The limit of 6311520000 s is exactly 73050 days in either
  // direction, and half a second more is refused.
  const Case cases[] = {
      {-10.0, true, 0, -10.0},
      {90000.0, true, 1, 3600.0},
      {-90000.0, true, -1, -3600.0},
      {6311520000.0, true, 73050, 0.0},
      {-6311520000.0, true, -73050, 0.0},
      {6311520000.5, false, 73050, 0.5},  // stored all the same
  };
  for (const Case& c : cases) {
    GPSBaseTime t;
    EXPECT_EQ(t.SetTotalSeconds(c.input), c.accepted) << c.input;
    EXPECT_EQ(t.GetDay(), c.day) << c.input;
    EXPECT_EQ(t.GetRawSeconds(), c.seconds) << c.input;
  }
  EXPECT_EQ(GPSDeltaTime(-10.0).GetTotalSeconds(), -10.0);
}

TEST(GPSTimeArithmetic, SumAndDifferenceAcrossDaysAndWeeks) {
  struct Case { int week; double sow; double span; int weekAfter; double sowAfter; };
  // In the first row 604790 + 20 = 604810, which passes 604800 and leaves 10 s in week 101. In the
  // third 5 - 10 = -5 becomes 604795 s of week 99.
  const Case cases[] = {
      {100, 604790.0, 20.0, 101, 10.0},       // across the week end
      {100, 86395.0, 10.0, 100, 86405.0},     // across a day inside the week
      {100, 5.0, -10.0, 99, 604795.0},        // back across the week start
      {1000, 604799.5, 0.5, 1001, 0.0},
      {1000, 0.0, 86400.0, 1000, 86400.0},    // one whole day
  };
  for (const Case& c : cases) {
    const GPSTime start(c.sow, c.week);
    const GPSTime end = start + GPSDeltaTime(c.span);
    EXPECT_EQ(end.GetWeek(), c.weekAfter) << c.week << "/" << c.sow << " + " << c.span;
    EXPECT_DOUBLE_EQ(end.GetSecondsOfWeek(), c.sowAfter) << c.week << "/" << c.sow << " + " << c.span;
    EXPECT_DOUBLE_EQ((end - start).GetTotalSeconds(), c.span);
    EXPECT_DOUBLE_EQ((start - end).GetTotalSeconds(), -c.span);
  }
}

TEST(GPSTimeArithmetic, DifferenceOverMidnightHasNegativeDayForReverse) {
  const GPSTime after(2001, 1, 1, 0, 0, 10.0);
  const GPSTime before(2000, 12, 31, 23, 59, 50.0);
  const GPSDeltaTime forward = after - before;
  EXPECT_EQ(forward.GetTotalSeconds(), 20.0);
  // Unlike SetTotalSeconds, a subtraction carries its seconds into the positive range: -20 s is
  // held as -1 day plus 86380 s. Reading only the day or only the raw seconds of a span is
  // therefore misleading; GetTotalSeconds joins them.
  const GPSDeltaTime back = before - after;
  EXPECT_EQ(back.GetDay(), -1);
  EXPECT_EQ(back.GetRawSeconds(), 86380.0);
  EXPECT_EQ(back.GetTotalSeconds(), -20.0);
}

TEST(GPSTimeArithmetic, DayBeforeWeekZeroTruncatesTowardZero) {
  // This is one day before week 0. Integer division of -1 by 7 gives 0, so the week stays 0 and
  // the seconds go negative; a floor would give week -1 and 518400 s.
  const GPSTime t(1980, 1, 5, 0, 0, 0.0);
  EXPECT_EQ(t.GetWeek(), 0);
  EXPECT_EQ(t.GetSecondsOfWeek(), -86400.0);
}

TEST(GPSTimeCompare, EqualityHasToleranceOrderingIsExact) {
  // Times 5 microseconds apart are equal and ordered at once, while 10 microseconds are enough to
  // make them unequal. Code that sorts with < and then merges with == must not assume that one
  // excludes the other.
  const GPSTime a(2005, 4, 2, 0, 0, 100.0);
  const GPSTime b(2005, 4, 2, 0, 0, 100.000005);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_FALSE(a > b);

  const GPSTime zero(2005, 4, 2, 0, 0, 0.0);
  const GPSTime tenMicro(2005, 4, 2, 0, 0, 0.00001);
  EXPECT_FALSE(zero == tenMicro);
  EXPECT_TRUE(zero != tenMicro);

  // Days decide before seconds.
  const GPSTime lateYesterday(2005, 4, 1, 23, 59, 59.0);
  EXPECT_TRUE(lateYesterday < zero);
  EXPECT_TRUE(zero > lateYesterday);
  EXPECT_FALSE(zero < zero);
  EXPECT_FALSE(zero > zero);
}

TEST(GPSTimeGetCalendar, ConvertsBackToDateAndTime) {
  struct Case { int y, m, d, h, min; double s; };
  const Case cases[] = {
      {2005, 4, 2, 0, 59, 30.0}, {2000, 2, 29, 23, 59, 59.5}, {1900, 1, 1, 0, 0, 0.0},
      {2099, 12, 31, 12, 30, 15.25}, {1980, 1, 6, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    const GPSTime t(c.y, c.m, c.d, c.h, c.min, c.s);
    int y = 0, m = 0, d = 0, h = 0, min = 0;
    // Starting from -1 makes sure that a result of 0.0 was really written by GetCalendar.
    double s = -1.0;
    t.GetCalendar(y, m, d, h, min, s);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(min, c.min);
    EXPECT_DOUBLE_EQ(s, c.s);
  }
}

TEST(GPSTimeGetCalendar, NormalisesSecondsFully) {
  GPSTime t;
  // GetCalendar has to carry again: 90005 s is one more day and 3605 s, so 1 January plus two days
  // gives the 3rd at 01:00:05.
  t.SetCalendar(2000, 1, 1, 49, 0, 5.0);  // stored as day + 1 and 90005 s
  int y = 0, m = 0, d = 0, h = 0, min = 0;
  double s = 0.0;
  t.GetCalendar(y, m, d, h, min, s);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(min, 0);
  EXPECT_DOUBLE_EQ(s, 5.0);

  const GPSDeltaTime back(-1.0);  // day 0, -1 s
  // The span keeps its -1 s as it is, and the sum borrows a day, here across a month and a year at
  // once.
  const GPSTime beforeMidnight = GPSTime(2000, 1, 1, 0, 0, 0.0) + back;
  beforeMidnight.GetCalendar(y, m, d, h, min, s);
  EXPECT_EQ(y, 1999);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 31);
  EXPECT_EQ(h, 23);
  EXPECT_EQ(min, 59);
  EXPECT_DOUBLE_EQ(s, 59.0);
}

TEST(GPSTimeFormatTest, CalendarTextWithFractionOnlyWhenThereIsOne) {
  struct Case {
    GPSTime time;
    const char* text;
  };
  // A default time is day 0 with 0 s, which prints as 17 November 1858, the origin of the modified
  // Julian date.
  const Case cases[] = {{GPSTime(2005, 4, 2, 0, 59, 30.0), "2005-04-02 00:59:30"},
                        {GPSTime(2005, 4, 2, 1, 5, 0.0), "2005-04-02 01:05:00"},
                        {GPSTime(2000, 2, 29, 23, 59, 5.5), "2000-02-29 23:59:05.5"},
                        {GPSTime(), "1858-11-17 00:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(FormatCalendarTime(c.time), c.text);
  EXPECT_EQ(FormatSeconds(330.0), "330");
  EXPECT_EQ(FormatSeconds(120.5), "120.5");
  EXPECT_EQ(FormatSeconds(-30.0), "-30");
  EXPECT_EQ(FormatSeconds(0.0), "0");
  EXPECT_EQ(FormatSeconds(-0.5), "-0.5");
  // Seconds are rounded to three decimals and trailing zeros are dropped, so 29.9950 is printed as
  // 29.995.
  EXPECT_EQ(FormatSeconds(29.9951), "29.995");
  // 59.9996 rounds to 60.000, and the rounding has to reach the minute and hour as well. Rounding
  // the seconds field alone would print 00:59:60.
  EXPECT_EQ(FormatCalendarTime(GPSTime(2005, 4, 2, 0, 59, 59.9996)), "2005-04-02 01:00:00");
}

}  // namespace

TEST(GPSTimeUtc, LeapSecondsAndTimeSystems) {
  // GPS time minus UTC steps one second up at each leap second's UTC
  // midnight, which GPS time reaches that many seconds later.
  struct {
    GPSTime gps;
    int offset;
  } leaps[] = {
      {GPSTime(1980, 1, 6, 0, 0, 0.0), 0},
      {GPSTime(1981, 7, 1, 0, 0, 0.0), 0},
      {GPSTime(1981, 7, 1, 0, 0, 0.5), 0},
      {GPSTime(1981, 7, 1, 0, 0, 1.0), 1},
      {GPSTime(2005, 4, 2, 0, 0, 0.0), 13},
      {GPSTime(2016, 12, 31, 23, 59, 59.0), 17},
      {GPSTime(2017, 1, 1, 0, 0, 17.0), 17},
      {GPSTime(2017, 1, 1, 0, 0, 18.0), 18},
      {GPSTime(2026, 12, 17, 12, 0, 0.0), 18},
  };
  // At the step of 2017, 00:00:17 GPS is the inserted second 23:59:60 UTC and still counts 17. The
  // new offset starts one second later, at 00:00:18.
  for (const auto& leap : leaps)
    EXPECT_EQ(GpsMinusUtcSeconds(leap.gps), leap.offset) << FormatCalendarTime(leap.gps);

  // On this date GPS time is 13 s ahead of UTC, so midnight becomes 23:59:47 for the systems that
  // follow GPS time. GLO and UTC pass through unchanged, and BDT gains 14 s before losing 13.
  const GPSTime t(2005, 4, 2, 0, 0, 0.0);
  struct {
    const char* system;
    std::string utc;
  } systems[] = {
      {"GPS", "2005-04-01 23:59:47"}, {"", "2005-04-01 23:59:47"},    {"GAL", "2005-04-01 23:59:47"},
      {"QZS", "2005-04-01 23:59:47"}, {"GLO", "2005-04-02 00:00:00"}, {"UTC", "2005-04-02 00:00:00"},
      {"BDT", "2005-04-02 00:00:01"},  // 14 s behind GPS time, 13 leap seconds
  };
  for (const auto& s : systems) EXPECT_EQ(FormatCalendarTime(ToUtc(t, s.system)), s.utc) << s.system;
  // Across a leap second: 2017-01-01 00:00:18 GPS is UTC midnight.
  EXPECT_EQ(FormatCalendarTime(ToUtc(GPSTime(2017, 1, 1, 0, 0, 18.0), "GPS")), "2017-01-01 00:00:00");
  // The offset has to be chosen from the GPS time before subtracting: 16.5 s is still before the
  // step, so 17 s come off and the half second survives.
  EXPECT_EQ(FormatCalendarTime(ToUtc(GPSTime(2017, 1, 1, 0, 0, 16.5), "GPS")), "2016-12-31 23:59:59.5");
}
