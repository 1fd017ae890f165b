// Refusing an output path that would overwrite what a join reads.
//
// A B-file join also reads each input's E-file and writes an E-file beside
// its output; a RINEX join also reads each input's navigation file and writes
// one beside its output. None of the files written may be a file read. The
// companions are named as the workers name them.
#ifndef SPLICER_APP_OUTPUT_CONFLICT_H
#define SPLICER_APP_OUTPUT_CONFLICT_H

#include <string>
#include <vector>

// Compares the files a join would write (output and its companion) with the
// files it reads (inputs and their companions), by IsSameFile. Returns one
// line naming the first clash found, "" when there is none. rinex chooses
// navigation files as companions, else E-files.
std::string FindOutputConflict(const std::string& output, const std::vector<std::string>& inputs,
                               bool rinex);

#endif  // SPLICER_APP_OUTPUT_CONFLICT_H
