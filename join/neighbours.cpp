#include "join/neighbours.h"

#include <algorithm>

#include "io/path.h"

std::vector<size_t> OrderSpans(const std::vector<InputSpan>& spans) {
  std::vector<size_t> order(spans.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (spans[a].first != spans[b].first) return spans[a].first < spans[b].first;
    return spans[a].last < spans[b].last;
  });
  return order;
}

Status CheckTimes(const InputSpan& a, const InputSpan& b, int maxGap) {
  const std::string times = FileNameOf(a.path) + " ends " + FormatCalendarTime(a.last) + ", " + FileNameOf(b.path) +
                            " begins " + FormatCalendarTime(b.first);
  if (a.last > b.first)
    return Status(JOIN_OVERLAP, times + ": overlap " + FormatSeconds((a.last - b.first).GetTotalSeconds()) + " s");
  const double gap = (b.first - a.last).GetTotalSeconds();
  if (gap > static_cast<double>(maxGap))
    return Status(JOIN_GAP, times + ": gap " + FormatSeconds(gap) + " s, more than " + std::to_string(maxGap) + " s");
  return Status::Ok();
}

bool SharesBoundaryEpoch(const InputSpan& a, const InputSpan& b) { return a.last == b.first; }

Status CheckBoundaryEpoch(const InputSpan& a, const InputSpan& b, BoundaryRecords found, std::string* notice) {
  const std::string epoch = FormatCalendarTime(b.first);
  const std::string both = FileNameOf(a.path) + " and " + FileNameOf(b.path) + " both hold the epoch " + epoch;
  switch (found) {
    case BoundaryRecords::kSame:
      *notice = FileNameOf(b.path) + ": its first epoch " + epoch + " is also the last of " + FileNameOf(a.path) +
                " and is written once";
      return Status::Ok();
    case BoundaryRecords::kDifferent:
      break;
    case BoundaryRecords::kUnclear:
      return Status(JOIN_OVERLAP, both + ", whose records cannot be made out to compare them");
    case BoundaryRecords::kUnreadable:
      return Status::IoError(both + ", whose records cannot be read to compare them");
  }
  return Status(JOIN_OVERLAP, both + ", with different data");
}
