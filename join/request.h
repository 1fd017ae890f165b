// JoinRequest: everything one join is asked to do, from the dialog, the
// command line or a test, in one typed value.
#ifndef SPLICER_JOIN_REQUEST_H
#define SPLICER_JOIN_REQUEST_H

#include <string>
#include <vector>

// The family of files a join reads and writes. kAuto only before it is
// decided (DetectKind).
enum class FileKind { kAuto, kRinex, kBFile };

// The form of RINEX outputs where the output's name should not decide it.
enum class OutputCompression { kByName = -1, kNone = 0, kGzip = 1, kCompress = 2, kBzip2 = 3 };
enum class OutputCompact { kByName = -1, kPlain = 0, kCompact = 1 };

// What a join does with a file that begins at or before the last epoch of
// the file before it: refuse the join (JOIN_OVERLAP), or keep the earlier
// file's epochs and leave out the later file's up to there (see RunJoin).
enum class OverlapPolicy { kRefuse, kKeepFirst };

struct JoinRequest {
  FileKind kind = FileKind::kRinex;
  std::vector<std::string> inputs;  // in list order, each path once
  std::string output;               // the observation file or B-file written
  int maxGap = 120;                 // seconds; a negative gap refuses every pair
  OutputCompression compression = OutputCompression::kByName;
  OutputCompact compact = OutputCompact::kByName;
  // Refuses the join (JOIN_LEFT_OUT) rather than write an output that leaves
  // out anything of the inputs: see RunJoin.
  bool strict = false;
  OverlapPolicy overlap = OverlapPolicy::kRefuse;
  // Neighbours whose receiver versions differ (JOIN_CHAN_VERSION) are joined,
  // with a notice, rather than refused.
  bool allowFirmwareChange = false;
  // Neighbours whose observation types differ are joined with the union of
  // their types (RINEX only) rather than refused.
  bool mergeTypes = false;
};

#endif  // SPLICER_JOIN_REQUEST_H
