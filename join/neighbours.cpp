/*
 * Sorts a join's inputs by time and judges neighbouring pairs by their first and last epochs,
 * without opening a file. What a format found by comparing records comes in as a BoundaryRecords
 * or RepeatedEpochs value and is turned here into a status or a notice text. The functions share
 * no state; those taking a and b expect a to be the one before b in the order OrderSpans gives.
 */
#include "join/neighbours.h"

#include <algorithm>

#include "io/path.h"

std::vector<size_t> OrderSpans(const std::vector<InputSpan>& spans) {
  std::vector<size_t> order(spans.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Spans equal in both times keep their list order because the sort is stable and the indices
  // start out ascending. The second key matters for equal starts: of 10:00 to 11:00 and 10:00 to
  // 10:00, the latter goes first, so its end meets the other's start instead of overlapping it.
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
  // Not negative here, since an overlap has already returned. Equal boundary times give 0, which
  // passes unless maxGap is negative.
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
    // Leaves the switch for the refusal at the end, which so also covers a value outside the
    // enumeration.
    case BoundaryRecords::kDifferent:
      break;
    case BoundaryRecords::kUnclear:
      return Status(JOIN_OVERLAP, both + ", whose records cannot be made out to compare them");
    case BoundaryRecords::kUnreadable:
      return Status::IoError(both + ", whose records cannot be read to compare them");
  }
  return Status(JOIN_OVERLAP, both + ", with different data");
}

namespace {

// The times of the epochs from first to last for a notice: the time of day
// when both are of one day, else date and time.
void TimesOfDay(const GPSTime& first, const GPSTime& last, std::string* from, std::string* to) {
  *from = FormatCalendarTime(first);
  *to = FormatCalendarTime(last);
  // The first 10 characters are the date, as in 2005-04-02; when they match, dropping 11 removes
  // the date and the space after it and leaves 00:59:30.
  const bool oneDay = from->compare(0, 10, *to, 0, 10) == 0;
  if (oneDay) {
    *from = from->substr(11);
    *to = to->substr(11);
  }
}

}  // namespace

std::string RepeatedEpochsNotice(const InputSpan& a, const InputSpan& b, const RepeatedEpochs& repeated) {
  std::string from;
  std::string to;
  TimesOfDay(repeated.first, repeated.last, &from, &to);
  if (repeated.count == 1)
    return FileNameOf(b.path) + ": 1 epoch at " + from + " is already in " + FileNameOf(a.path) +
           " and is left out";
  return FileNameOf(b.path) + ": " + std::to_string(repeated.count) + " epochs from " + from + " to " + to +
         " are already in " + FileNameOf(a.path) + " and are left out";
}

std::string WithinNotice(const InputSpan& a, const InputSpan& b) {
  std::string from;
  std::string to;
  TimesOfDay(b.first, b.last, &from, &to);
  return FileNameOf(b.path) + ": its epochs from " + from + " to " + to + " are all within those of " +
         FileNameOf(a.path) + ": the file is left out";
}
