// Navigation files: their names, derived from observation file names, and
// the join of the inputs' navigation files beside the joined observations.
#ifndef SPLICER_RINEX_NAV_FILE_H
#define SPLICER_RINEX_NAV_FILE_H

#include <string>
#include <vector>

#include "rinex/rinex_names.h"

class JoinProgress;
class TextReader;
class TextWriter;

// Finds the navigation files that belong to observation files on disk, by
// the RINEX 2 rule alone (one GPS file each): NavFileName(obsPath), or that
// name with a compression suffix added, matched ignoring letter case
// (NavCompanionFinder::FindOne), else the derived name itself. Use one
// finder per join.
class NavFileFinder {
 public:
  std::string Find(const std::string& obsPath);

 private:
  NavCompanionFinder m_finder;
};

// One input of the navigation join.
struct NavSource {
  std::string m_strObsPath;  // the observation file, for notices
  std::string m_strNavPath;  // its navigation file (NavFileFinder::Find)
};

// One navigation output of a join: its kind, its path beside the joined
// observation file (NavOutputName) and its sources, one per observation
// input in the order given; an input without a file of this kind has the
// first name NavCompanionNames derives for it (missing, so JoinNavFiles
// gives a notice for it).
struct NavJoinPlan {
  NavKind kind;
  std::string output;
  std::vector<NavSource> sources;
};

// The navigation joins of obsInputs (in join order) joined into obsOutput:
// one per kind that a NavCompanionFinder finds beside any input, in kind
// order. None when no navigation file is found beside any input: the join
// then writes no navigation output.
// The caller opens a writer for each plan's output, calls JoinNavFiles with
// it, and puts the outputs in place only when all succeeded.
std::vector<NavJoinPlan> PlanNavJoins(const std::vector<std::string>& obsInputs, const std::string& obsOutput);

// Joins the navigation files of sources (one kind, inputs earliest first)
// into out, which is open. Line ends become CR LF; an unended last line is
// ended. Progress goes on from the observation phase.
// - Header: the lines, up to and including the first line that contains
//   "END OF HEADER", of the first file that can be opened and is not empty,
//   as they stand; a file without such a line is copied whole as that
//   header. Later files' headers are left out; a later file without
//   "END OF HEADER" adds a notice, and none of its lines are copied.
// - Records: then the data lines of every file, record by record. Where a
//   record starts is told by the syntax of each file's version (see
//   StartsNavRecord; lines before the first start make a record of their
//   own). A record identical to one already written by this join (the same
//   bytes, line ends aside) is written once; records that differ in any
//   byte are all kept. A record of more than 64 KiB is copied without being
//   compared, and a file without a version line of RINEX 2, 3 or 4 is
//   copied line by line without comparison.
// - A file whose first line names a type other than navigation data, whose
//   RINEX version (2, 3 or 4) differs from the version of the file that
//   gave the header, or that reaches the join still compressed (gzip, .Z or
//   bzip2 bytes), adds a notice and none of its lines are copied.
// - Navigation files that are missing, cannot be opened or are not regular
//   files add notices (one line each for up to five, one line naming the
//   first five and the count for more, one line only when none was found at
//   all, as when the files planned on have gone: out then stays empty); the
//   join goes on.
// Every notice tells of navigation records left out of out.
// Returns false on a read error of a navigation file, a failed write to out
// or a cancelled join, with error saying which; out is then incomplete.
// reader: a closed reader to use; it is closed again on return.
bool JoinNavFiles(const std::vector<NavSource>& sources, TextWriter& out, TextReader& reader, JoinProgress& progress,
                  std::vector<std::string>& notices, std::string& error);

#endif  // SPLICER_RINEX_NAV_FILE_H
