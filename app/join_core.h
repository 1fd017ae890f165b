// What the dialog asks of the join core besides the join itself: the times
// of one input, as the join's own readers find them, and the files a join
// would write. Every call into the core made for these lives in
// join_core.cpp, so that it can follow the core in one place.
//
// Standard C++ only. Paths are UTF-8, folders "\" or "/".
#ifndef SPLICER_APP_JOIN_CORE_H
#define SPLICER_APP_JOIN_CORE_H

#include <string>
#include <vector>

// The times of one input file.
struct InputTimes {
  // True when the file could be read as an input of its type: first and
  // last are then its first and last observation.
  bool known = false;
  // Seconds on one continuous GPS time scale (days since the Modified Julian
  // Day epoch times 86400, plus the seconds of the day).
  double first = 0.0;
  double last = 0.0;
  // The same times as the join's messages write them ("YYYY-MM-DD hh:mm:ss",
  // a fraction where there is one).
  std::string firstText;
  std::string lastText;
  // The station the file names: RINEX MARKER NAME, the B-file's site; ""
  // when it names none.
  std::string station;
  // When not known: why, in the reader's words ("no time of first
  // observation", "E-file ESITEA.001 does not exist").
  std::string problem;
};

// Reads the times of path as an input of a RINEX join (rinex true: the
// observation file's header and epochs, compressed and compact files
// included) or of a B-file join (its epochs and its E-file). Takes as long
// as the join's own reading of the file; call it off the user-interface
// thread. May run beside a RINEX join, but not beside a B-file join: the
// B-file readers report through one shared record.
InputTimes ReadInputTimes(const std::string& path, bool rinex);

// Every file a join of inputs into output writes, the output first (the
// join's own plan, PlanJoin): for RINEX its navigation file of each kind
// found beside the inputs, for B-files its E-file.
std::vector<std::string> JoinOutputPaths(const std::vector<std::string>& inputs, const std::string& output,
                                         bool rinex);

// The paths of JoinOutputPaths at which a file exists (a regular file, or a
// link to one), in the same order: the files the join would replace.
std::vector<std::string> ExistingJoinOutputs(const std::vector<std::string>& inputs, const std::string& output,
                                             bool rinex);

#endif  // SPLICER_APP_JOIN_CORE_H
