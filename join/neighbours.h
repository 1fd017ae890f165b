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

#endif  // SPLICER_JOIN_NEIGHBOURS_H
