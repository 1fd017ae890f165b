// The inputs along the time axis: bars in time order and lanes, gaps longer
// than the maximum, overlaps, and the texts beside the strip.
#include "app/timeline_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Seconds of 2005-04-02 00:00:00 on the model's scale (MJD 53462).
const double kDay = 53462.0 * 86400.0;

// first and last are seconds after kDay. The texts carry the path instead of a date, so an
// expected span such as "first of a to last of c" shows which file supplied each end.
TimelineInput Known(const std::string& path, double first, double last, const std::string& station = "TARN") {
  TimelineInput input;
  input.path = path;
  input.pending = false;
  input.times.known = true;
  input.times.first = kDay + first;
  input.times.last = kDay + last;
  input.times.firstText = "first of " + path;
  input.times.lastText = "last of " + path;
  input.times.station = station;
  return input;
}

// The reading has finished, so pending is cleared, but times.known keeps its default and only the
// problem is set. That separates this input from a pending one.
TimelineInput Unreadable(const std::string& path) {
  TimelineInput input;
  input.path = path;
  input.pending = false;
  input.times.problem = "not a RINEX observation file";
  return input;
}

// Relies on the defaults: a TimelineInput with only a path counts as still being read.
TimelineInput Pending(const std::string& path) {
  TimelineInput input;
  input.path = path;
  return input;
}

// The pairs hold list indices, earlier file first, not positions in time order. In the first case
// b (0) ends at 7170 and c (2) begins at 7500, a gap of 330 s, which gives {0, 2}.
struct Expected {
  std::vector<int> order;  // list indices of the bars in time order
  std::vector<int> lanes;  // lane of each, in that order
  std::vector<std::pair<int, int>> gaps, overlaps;
  std::vector<int> unreadable;
  int pending;
  std::string span;
  std::string notice;
};

// The cases sit on the limits. From 3570 to 3690 is exactly 120 s and no gap. In the lane case b
// begins at 3000, before a ends at 3600, and moves to lane 1; c begins at 7200, just as b ends, so
// it is no overlap and returns to lane 0. In the first case the span starts with VELK, the station
// of the file that is first in time though listed second.
TEST(TimelineModel, BarsGapsOverlapsAndTexts) {
  const struct {
    const char* what;
    std::vector<TimelineInput> inputs;
    Expected expected;
  } cases[] = {
      {"an hourly set listed out of order, one gap over 120 s",
       {Known("b", 3600, 7170), Known("a", 0, 3570, "VELK"), Known("c", 7500, 10770)},
       {{1, 0, 2}, {0, 0, 0}, {{0, 2}}, {}, {}, 0,
        "VELK  first of a to last of c (2 h 59 min 30 s)", "1 gap longer than 120 s"}},
      {"a gap of exactly the maximum is no gap", {Known("a", 0, 3570), Known("b", 3690, 7170)},
       {{0, 1}, {0, 0}, {}, {}, {}, 0, "TARN  first of a to last of b (1 h 59 min 30 s)", ""}},
      {"an overlap puts the later file in a lane of its own",
       {Known("a", 0, 3600), Known("b", 3000, 7200), Known("c", 7200, 9000)},
       {{0, 1, 2}, {0, 1, 0}, {}, {{0, 1}}, {}, 0, "TARN  first of a to last of c (2 h 30 min)", "1 overlap"}},
      {"a file within another: the span ends with the longer one",
       {Known("long", 0, 86370), Known("inner", 600, 1200)},
       {{0, 1}, {0, 1}, {}, {{0, 1}}, {}, 0, "TARN  first of long to last of long (23 h 59 min 30 s)", "1 overlap"}},
      {"unreadable and pending files are counted, not drawn",
       {Unreadable("x"), Known("a", 0, 60), Pending("p"), Pending("q")},
       {{1}, {0}, {}, {}, {0}, 2, "TARN  first of a to last of a (1 min)",
        "1 file without readable times, times of 2 files being read"}},
      {"nothing known", {Pending("p")}, {{}, {}, {}, {}, {}, 1, "", "times of 1 file being read"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TimelineModel model;
    model.Set(c.inputs, 120.0);
    const Expected& e = c.expected;
    std::vector<int> order, lanes;
    for (const TimelineModel::Bar& bar : model.Bars()) {
      order.push_back(bar.index);
      lanes.push_back(bar.lane);
    }
    EXPECT_EQ(order, e.order);
    EXPECT_EQ(lanes, e.lanes);
    std::vector<std::pair<int, int>> gaps, overlaps;
    for (const TimelineModel::Mark& m : model.Gaps()) {
      gaps.emplace_back(m.earlier, m.later);
      // A mark must have a positive length, whichever kind it is.
      EXPECT_LT(m.from, m.to);
    }
    for (const TimelineModel::Mark& m : model.Overlaps()) {
      overlaps.emplace_back(m.earlier, m.later);
      EXPECT_LT(m.from, m.to);
    }
    EXPECT_EQ(gaps, e.gaps);
    EXPECT_EQ(overlaps, e.overlaps);
    EXPECT_EQ(model.Unreadable(), e.unreadable);
    EXPECT_EQ(model.Pending(), e.pending);
    EXPECT_EQ(model.SpanText(), e.span);
    EXPECT_EQ(model.NoticeText(), e.notice);
  }
}

TEST(TimelineModel, MarksSpanTheGapAndTheOverlap) {
  TimelineModel model;
  // a ends at 3570 and b begins at 4000, so the 430 s between them exceed 120 and form the gap. c
  // begins at 6000 while b runs to 7000, so the overlap goes from the later file's start to the
  // earlier file's end.
  model.Set({Known("a", 0, 3570), Known("b", 4000, 7000), Known("c", 6000, 9000)}, 120.0);
  ASSERT_EQ(model.Gaps().size(), 1u);
  EXPECT_DOUBLE_EQ(model.Gaps()[0].from, kDay + 3570);
  EXPECT_DOUBLE_EQ(model.Gaps()[0].to, kDay + 4000);
  ASSERT_EQ(model.Overlaps().size(), 1u);
  EXPECT_DOUBLE_EQ(model.Overlaps()[0].from, kDay + 6000);
  EXPECT_DOUBLE_EQ(model.Overlaps()[0].to, kDay + 7000);
  EXPECT_DOUBLE_EQ(model.Start(), kDay);
  EXPECT_DOUBLE_EQ(model.End(), kDay + 9000);
  // BarOf takes a list index. It is asserted non-null because the next line dereferences it; 7 is
  // beyond the three inputs and gives null.
  ASSERT_NE(model.BarOf(2), nullptr);
  // c starts while b still occupies lane 0.
  EXPECT_EQ(model.BarOf(2)->lane, 1);
  EXPECT_EQ(model.BarOf(7), nullptr);
}

TEST(TimelineModel, SpansReadForPeople) {
  // Units that are zero are left out, so 90000 = 86400 + 3600 reads "1 d 1 h" with no minutes or
  // seconds. A negative span reads as "0 s", and a fraction of a second is kept.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "0 s"}, {-5, "0 s"}, {0.5, "0.5 s"}, {45, "45 s"}, {3600, "1 h"}, {86370, "23 h 59 min 30 s"},
               {90000, "1 d 1 h"}, {172800, "2 d"}, {3661, "1 h 1 min 1 s"}};
  // The seconds are added to the failure message, since there is no SCOPED_TRACE here to tell the
  // cases apart.
  for (const auto& c : cases) EXPECT_EQ(TimelineModel::FormatSpan(c.seconds), c.text) << c.seconds;
}

}  // namespace
