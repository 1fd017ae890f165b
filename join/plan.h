// JoinPlan: every file one join reads and writes, each with its role, and
// the one check that nothing it writes is a file it reads, another output,
// or something that is not a regular file. The dialog, the command line and
// the join itself use the same plan and the same words.
#ifndef SPLICER_JOIN_PLAN_H
#define SPLICER_JOIN_PLAN_H

#include <string>
#include <vector>

#include "join/status.h"

enum class FileRole {
  kInput,               // an observation file or B-file listed by the user
  kNavigationOfInput,   // a navigation file read beside an input
  kEFileOfInput,        // the E-file read beside an input B-file
  kObservationOutput,   // the joined observation file or B-file
  kNavigationOutput,    // a joined navigation file
  kEFileOutput          // the joined E-file
};

struct PlannedFile {
  std::string path;
  FileRole role = FileRole::kInput;
  std::string input;  // companions of an input: that input's path
};

struct JoinPlan {
  std::vector<PlannedFile> reads;   // inputs in list order, then companions
  std::vector<PlannedFile> writes;  // the main output first
};

// The words messages name an output by, with its path as given: "The output
// /data/site.NUO", "The navigation output /data/site.NUN", "The output
// E-file /data/ESITE.NEW".
std::string OutputWords(const PlannedFile& output);

// Ok, or JOIN_IO_ERROR with the detail of the first clash, in this order:
// two outputs that are one file ("The output /data/a.NUO and the navigation
// output /data/a.NUN are the same file"); an output that is an input ("The
// output /data/A.05O is the input a.05o") or a companion of one
// ("The navigation output /data/b.05n is b.05n, the navigation file of the
// input b.05o"); an output whose place is
// taken by a folder, a device or a FIFO ("The output x is a folder").
// Files are compared as the system sees them (IsSameFile).
Status CheckPlan(const JoinPlan& plan);

// The outputs of plan that exist now (for a question before replacing
// them), in plan order.
std::vector<std::string> ExistingOutputs(const JoinPlan& plan);

// Ok when every file plan reads can be opened or is missing (a join passes
// a missing file over or names it itself); else JOIN_IO_ERROR naming the
// first that exists but cannot be read (held by another program, no
// permission), the system's reason and its whole path.
Status CheckReadable(const JoinPlan& plan);

#endif  // SPLICER_JOIN_PLAN_H
