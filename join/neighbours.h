// The inputs of a join as spans of time: their order and the time checks
// between neighbours, the same for every format.
#ifndef SPLICER_JOIN_NEIGHBOURS_H
#define SPLICER_JOIN_NEIGHBOURS_H

#include <cstddef>
#include <string>
#include <vector>

#include "gps/gps_time.h"
#include "join/status.h"

// One input taken into a join: its path as listed, the times of its first
// and last epoch, and its form as the format read it, for summaries
// ("RINEX 3 compact gzip", "B-file"; "" when the format does not say).
struct InputSpan {
  std::string path;
  GPSTime first;
  GPSTime last;
  std::string form;
  // The time system of first and last as the input states it ("GPS",
  // "GLO", "GAL", "BDT", ...; see ToUtc); "" for GPS time.
  std::string timeSystem;
};

// The indices of spans in join order: by first epoch, then (for equal first
// epochs) by last epoch, then in list order. Spans end up in time order
// whatever order they arrive in; a span whose last epoch equals another's
// first goes before it, even when both begin at that epoch.
std::vector<size_t> OrderSpans(const std::vector<InputSpan>& spans);

// The time checks of b following a: no overlap (a's last epoch not later
// than b's first), then a gap (b's first minus a's last) of at most maxGap
// seconds (a gap equal to it passes; a negative maxGap refuses every pair).
// Ok, or JOIN_OVERLAP / JOIN_GAP with a detail naming both files:
// "a.05o ends 2005-04-02 00:59:30, b.05o begins 2005-04-02 01:05:00: gap
// 330 s, more than 120 s".
Status CheckTimes(const InputSpan& a, const InputSpan& b, int maxGap);

// Loggers and converters that split a recording often put the epoch they
// split at in both files: b then begins at the very epoch a ends with
// (GPSTime equality). That one shared epoch is joined once when both files
// hold the same data for it; CheckTimes does not apply to such a pair
// (unless the maximum gap is negative, which refuses every pair: RunJoin).
bool SharesBoundaryEpoch(const InputSpan& a, const InputSpan& b);

// What a format finds when it compares the records of a shared boundary
// epoch: a's last and b's first.
enum class BoundaryRecords {
  kSame,        // the same data: the epoch is written once, from a
  kDifferent,   // different data
  kUnclear,     // the records cannot be told apart in the data around them
  kUnreadable   // an input cannot be read
};

// The decision on a pair that shares its boundary epoch: Ok with *notice
// "b.05o: its first epoch 2005-04-02 00:59:30 is also the last of a.05o and
// is written once" when the records are the same; otherwise JOIN_OVERLAP
// with a detail naming both files and the epoch: "a.05o and b.05o both hold
// the epoch 2005-04-02 00:59:30, with different data" (or ", whose records
// cannot be made out to compare them"); or, when an input cannot be read,
// JOIN_IO_ERROR: "..., whose records cannot be read to compare them".
Status CheckBoundaryEpoch(const InputSpan& a, const InputSpan& b, BoundaryRecords found, std::string* notice);

// The observation epochs a file repeats of the file before it (those up to
// and including that file's last epoch), as a format finds them.
struct RepeatedEpochs {
  int count = 0;  // how many
  GPSTime first;  // the first and last of them
  GPSTime last;
  GPSTime next;   // the file's first epoch after them: where it is joined from
};

// The notice of the epochs b repeats of a and leaves out: "b.05o: 3 epochs
// from 10:59:00 to 10:59:59 are already in a.05o and are left out" (the
// dates too when the epochs are not all of one day; "1 epoch at 10:59:00 is
// already in ...").
std::string RepeatedEpochsNotice(const InputSpan& a, const InputSpan& b, const RepeatedEpochs& repeated);

// The notice of b left out as a whole because every epoch of it lies within
// a's: "b.05o: its epochs from 10:20:00 to 10:40:00 are all within those of
// a.05o: the file is left out".
std::string WithinNotice(const InputSpan& a, const InputSpan& b);

#endif  // SPLICER_JOIN_NEIGHBOURS_H
