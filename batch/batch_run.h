// Running the groups of a batch (batch_plan.h): each group is the one join
// of its inputs (RunJoin, with the format of its kind), several at a time on
// threads of this process.
//
// Several joins in one process are safe: a join keeps everything it reads
// and writes in its own objects; the one process-wide record of errors of
// the file layer (g_strLastError) is kept per thread; system error texts
// are taken through calls that share no buffer; a cancel request is one
// flag that every running join asks between blocks. Each join streams as it
// does alone, so memory is about that of one join times the joins at once.
#ifndef SPLICER_BATCH_BATCH_RUN_H
#define SPLICER_BATCH_BATCH_RUN_H

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "join/notice.h"
#include "join/request.h"

// What every join of a batch is asked beside its inputs and output: the
// options of the single join.
struct BatchJoinOptions {
  int maxGap = 120;
  OutputCompression compression = OutputCompression::kByName;
  OutputCompact compact = OutputCompact::kByName;
  bool strict = false;
  OverlapPolicy overlap = OverlapPolicy::kRefuse;
  bool allowFirmwareChange = false;
  bool mergeTypes = false;
  bool force = false;  // replace outputs that exist; else such a group is skipped
};

enum class GroupOutcome {
  kJoined,
  kExists,     // skipped: an output of the group exists (no force)
  kSingle,     // skipped: one input only, nothing to join
  kRefused,    // a check refused the join (JOIN_OVERLAP ... JOIN_CHAN_VERSION, JOIN_LEFT_OUT)
  kFailed,     // an input or output error
  kCancelled   // not run, or stopped, by the cancel request
};

// "joined", "exists", "single", "refused", "failed", "cancelled".
const char* GroupOutcomeName(GroupOutcome outcome);

struct GroupResult {
  GroupOutcome outcome = GroupOutcome::kCancelled;
  int status = 0;       // the join's JoinStatus; 0 when it did not run (a conflict: kFailed)
  std::string message;  // the status's message, or what skipped the group
  std::string detail;   // the refusal's or failure's detail, the existing output
  std::vector<std::string> outputs;  // every file written, the main output first
  std::vector<std::string> notices;
  double seconds = 0.0;  // the time the group took
};

// The files a join of group would write that exist already (the main
// output, its navigation files or E-file), in the order planned.
std::vector<std::string> ExistingGroupOutputs(const BatchGroup& group);

// Runs the groups, at most jobs at a time (at least 1), in the order given,
// and returns their results in that order. cancel, when it becomes true
// (from a signal handler, say), stops the running joins at their next block
// (they leave nothing behind) and starts no further one. done (may be
// empty) is called once per group as it ends, on the thread that ran it,
// never by two threads at once. fraction (may be null) receives, while the
// batch runs, the share of the groups' input bytes read, 0 to 1.
std::vector<GroupResult> RunBatch(const std::vector<BatchGroup>& groups, const BatchJoinOptions& options, int jobs,
                                  const std::atomic<bool>& cancel,
                                  const std::function<void(size_t, const GroupResult&)>& done,
                                  std::atomic<double>* fraction = nullptr);

#endif  // SPLICER_BATCH_BATCH_RUN_H
