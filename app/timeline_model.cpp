/*
 * Turns the listed inputs into plain data for drawing and into two lines of text. Set sorts the
 * inputs into pending ones, unreadable ones and bars, puts the bars in time order, and derives
 * gaps, overlaps, lanes and the span from that order. The text methods read what the last Set
 * stored, so a changed input shows only after another Set.
 */
#include "app/timeline_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace {

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void TimelineModel::Set(const std::vector<TimelineInput>& inputs, double maxGap) {
  *this = TimelineModel();
  m_fMaxGap = maxGap;
  m_nCount = static_cast<int>(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const TimelineInput& input = inputs[i];
    const int index = static_cast<int>(i);
    if (input.pending) {
      ++m_nPending;
    } else if (!input.times.known) {
      m_unreadable.push_back(index);
    } else {
      // An end before the start becomes a bar of no length, so the steps below never meet a
      // negative one.
      m_bars.push_back(Bar{index, input.times.first, std::max(input.times.first, input.times.last), 0});
    }
  }
  // Without bars the span stays 0 to 0 and the lanes stay 0; front() below needs at least one bar.
  if (m_bars.empty()) return;
  // The list index settles ties, so equal times give the same order on each rebuild.
  std::sort(m_bars.begin(), m_bars.end(), [](const Bar& a, const Bar& b) {
    return std::tie(a.start, a.end, a.index) < std::tie(b.start, b.end, b.index);
  });

  // Neighbours in time order, as the join checks them.
  for (size_t k = 1; k < m_bars.size(); ++k) {
    const Bar& earlier = m_bars[k - 1];
    const Bar& later = m_bars[k];
    // Ends that just touch do not overlap. With a maximum of 120 s, bars 0-100 and 300-400 leave a
    // gap from 100 to 300.
    if (earlier.end > later.start) {
      // The smaller end covers a bar lying inside its neighbour: 0-100 and 20-50 overlap from 20
      // to 50.
      m_overlaps.push_back(Mark{earlier.index, later.index, later.start, std::min(earlier.end, later.end)});
    } else if (later.start - earlier.end > maxGap) {
      m_gaps.push_back(Mark{earlier.index, later.index, earlier.end, later.start});
    }
  }

  // Lanes: the first whose last bar ends no later than this one starts.
  std::vector<double> laneEnds;
  // Bars 0-10, 5-15 and 10-20 take lanes 0, 1 and 0. This relies on the sort by start above.
  for (Bar& bar : m_bars) {
    size_t lane = 0;
    while (lane < laneEnds.size() && laneEnds[lane] > bar.start) ++lane;
    if (lane == laneEnds.size()) laneEnds.push_back(bar.end);
    laneEnds[lane] = bar.end;
    bar.lane = static_cast<int>(lane);
  }
  m_nLanes = static_cast<int>(laneEnds.size());

  const Bar& earliest = m_bars.front();
  m_fStart = earliest.start;
  m_strStation = inputs[static_cast<size_t>(earliest.index)].times.station;
  m_strFirstText = inputs[static_cast<size_t>(earliest.index)].times.firstText;
  int latest = earliest.index;
  m_fEnd = earliest.end;
  // The last bar in start order need not end last: with 0-100 and 20-50 the first one does.
  for (const Bar& bar : m_bars) {
    if (bar.end > m_fEnd) {
      m_fEnd = bar.end;
      latest = bar.index;
    }
  }
  m_strLastText = inputs[static_cast<size_t>(latest)].times.lastText;
}

const TimelineModel::Bar* TimelineModel::BarOf(int index) const {
  for (const Bar& bar : m_bars) {
    if (bar.index == index) return &bar;
  }
  return nullptr;
}

std::string TimelineModel::SpanText() const {
  if (m_bars.empty()) return std::string();
  std::string text = m_strStation.empty() ? std::string() : m_strStation + "  ";
  return text + m_strFirstText + " to " + m_strLastText + " (" + FormatSpan(m_fEnd - m_fStart) + ")";
}

std::string TimelineModel::NoticeText() const {
  std::vector<std::string> parts;
  if (!m_gaps.empty()) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.0f", m_fMaxGap);
    parts.push_back(Plural(static_cast<int>(m_gaps.size()), "gap", "gaps") + " longer than " + limit + " s");
  }
  if (!m_overlaps.empty()) parts.push_back(Plural(static_cast<int>(m_overlaps.size()), "overlap", "overlaps"));
  if (!m_unreadable.empty())
    parts.push_back(Plural(static_cast<int>(m_unreadable.size()), "file", "files") + " without readable times");
  if (m_nPending > 0) parts.push_back("times of " + Plural(m_nPending, "file", "files") + " being read");
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

std::string TimelineModel::FormatSpan(double seconds) {
  // Written as a negation so that NaN also gives "0 s", along with zero and negative spans.
  if (!(seconds > 0.0)) return "0 s";
  if (seconds < 1.0) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g s", seconds);
    return text;
  }
  // Rounded before it is split, so 59.7 becomes "1 min" and not "60 s".
  long long rest = std::llround(seconds);
  const long long days = rest / 86400;
  rest %= 86400;
  const long long hours = rest / 3600;
  rest %= 3600;
  const long long minutes = rest / 60;
  const long long secs = rest % 60;
  std::string text;
  const auto add = [&text](long long value, const char* unit) {
    if (value == 0) return;
    if (!text.empty()) text += ' ';
    text += std::to_string(value) + " " + unit;
  };
  add(days, "d");
  add(hours, "h");
  // Beyond a day, minutes and seconds say little.
  if (days == 0) {
    add(minutes, "min");
    add(secs, "s");
  }
  return text.empty() ? "0 s" : text;
}
