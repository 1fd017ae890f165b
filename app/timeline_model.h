// TimelineModel: the listed inputs along the time axis, as the strip under
// the dialog's list draws them - one bar per input with known times, the
// gaps longer than the maximum gap and the overlaps between inputs that
// follow each other in time, the inputs whose times are still being read or
// cannot be read, and the line written beside the strip.
//
// Standard C++ only; the widget (TimelineWidget) only draws it.
#ifndef SPLICER_APP_TIMELINE_MODEL_H
#define SPLICER_APP_TIMELINE_MODEL_H

#include <string>
#include <vector>

#include "app/join_core.h"

// One listed input, in list order.
struct TimelineInput {
  std::string path;
  bool pending = true;  // its times are still being read (times unused)
  InputTimes times;
};

class TimelineModel {
 public:
  // An input with known times. Lanes: inputs that overlap an earlier one
  // are drawn below it, in the first lane where they overlap nothing.
  struct Bar {
    int index;  // in the list
    double start;
    double end;
    int lane;
  };
  // Between two inputs that follow each other in time: a gap longer than the
  // maximum (from the earlier's end to the later's start) or an overlap
  // (from the later's start to the earlier's end).
  struct Mark {
    int earlier;  // list indices
    int later;
    double from;
    double to;
  };

  // Rebuilds everything from inputs and the maximum gap in seconds.
  void Set(const std::vector<TimelineInput>& inputs, double maxGap);

  // In time order (first observation, then last, then list order).
  const std::vector<Bar>& Bars() const { return m_bars; }
  const std::vector<Mark>& Gaps() const { return m_gaps; }
  const std::vector<Mark>& Overlaps() const { return m_overlaps; }
  // List indices of the inputs whose times cannot be read, in list order.
  const std::vector<int>& Unreadable() const { return m_unreadable; }
  int Pending() const { return m_nPending; }
  int Lanes() const { return m_nLanes; }
  int Count() const { return m_nCount; }
  bool Empty() const { return m_bars.empty(); }
  // The span from the earliest start to the latest end (0 and 0 when no bar).
  double Start() const { return m_fStart; }
  double End() const { return m_fEnd; }
  // The bar of list index, or nullptr.
  const Bar* BarOf(int index) const;

  // The line written beside the strip: the earliest input's station, its
  // first observation and the latest last observation, and the span:
  // "SITE  2005-04-02 00:00:00 to 2005-04-02 23:59:30 (23 h 59 min 30 s)";
  // "" when no input has known times.
  std::string SpanText() const;
  // What is found besides: "2 gaps longer than 120 s, 1 overlap", "times of
  // 3 files still being read", "1 file without readable times"; "" for none.
  std::string NoticeText() const;

  // A span of seconds for people: "23 h 59 min 30 s", "2 d 1 h", "45 s",
  // "0.5 s"; whole units and no unit that is 0 (save for "0 s").
  static std::string FormatSpan(double seconds);

 private:
  std::vector<Bar> m_bars;
  std::vector<Mark> m_gaps;
  std::vector<Mark> m_overlaps;
  std::vector<int> m_unreadable;
  int m_nPending = 0;
  int m_nLanes = 0;
  int m_nCount = 0;
  double m_fStart = 0.0;
  double m_fEnd = 0.0;
  double m_fMaxGap = 0.0;
  std::string m_strStation;
  std::string m_strFirstText;
  std::string m_strLastText;
};

#endif  // SPLICER_APP_TIMELINE_MODEL_H
