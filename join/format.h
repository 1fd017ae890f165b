// JoinFormat: what one family of files adds to the join's outline (see
// RunJoin): which files it reads and writes, how it reads its inputs, its
// set-up checks between neighbours, and how it writes. Everything else (the
// clash and readability checks, the order, the time checks, staging, the
// last cancel point, the commit, the summary) is the outline's.
#ifndef SPLICER_JOIN_FORMAT_H
#define SPLICER_JOIN_FORMAT_H

#include <string>
#include <vector>

#include "join/neighbours.h"
#include "join/notice.h"
#include "join/plan.h"
#include "join/request.h"
#include "join/status.h"

class JoinOutputs;
class JoinProgress;

class JoinFormat {
 public:
  virtual ~JoinFormat() = default;

  // Adds to plan every file a join of request reads beside its inputs (with
  // their roles) and every file it writes, the main output first. Reads
  // nothing but the folders' listings (companions are found whatever the
  // letter case of their names).
  virtual void PlanFiles(const JoinRequest& request, JoinPlan* plan) const = 0;

  // Reads the inputs of request. On success *spans holds one span per input
  // taken into the join, and the format keeps what it read of each under the
  // same index; inputs passed over give notices. A failure (an input that
  // cannot be read, nothing left to join) is the status.
  virtual Status ReadInputs(const JoinRequest& request, std::vector<InputSpan>* spans, Notices* notices) = 0;

  // The set-up checks of the input at later following the one at earlier
  // (indices of the spans), after their time checks passed: Ok, or the
  // refusal with a detail naming both files. A difference of receiver
  // version (JOIN_CHAN_VERSION) is checked last: a request that allows it
  // joins the pair when that is the refusal.
  virtual Status CheckSetup(size_t earlier, size_t later) const = 0;

  // The last epoch of the input at earlier and the first of the input at
  // later have the same time (SharesBoundaryEpoch): whether their records
  // hold the same data, in the format's own terms. Reads the two inputs.
  virtual BoundaryRecords CompareBoundaryEpochs(size_t earlier, size_t later) = 0;

  // Leaves the first epoch of the input at index (the one CompareBoundaryEpochs
  // found the same as its predecessor's last) out of what Write writes; the
  // rest of the input is written as it would be otherwise.
  virtual void SkipFirstEpoch(size_t index) = 0;

  // The input at index begins at or before through (the last epoch of the
  // input before it) and ends after it: finds its observation epochs up to
  // and including through and leaves them out of what Write writes, with
  // everything before the first later epoch (the rest is written as it would
  // be otherwise). Reads the input from its start up to that later epoch.
  // kSame when they were found (*repeated filled), kUnclear when its records
  // cannot be made out up to there, kUnreadable when it cannot be read.
  virtual BoundaryRecords LeaveOutEpochsThrough(size_t index, const GPSTime& through, RepeatedEpochs* repeated) {
    static_cast<void>(index);
    static_cast<void>(through);
    static_cast<void>(repeated);
    return BoundaryRecords::kUnclear;
  }

  // Text added to the detail of any refusal between neighbours ("" for
  // none): what the format could not read of its inputs.
  virtual std::string RefusalNote() const { return std::string(); }

  // Called once the inputs are checked, with their indices in join order:
  // the notices about the ordered inputs, and the outputs to write (the main
  // output first).
  virtual std::vector<PlannedFile> Prepare(const JoinRequest& request, const std::vector<size_t>& order,
                                           Notices* notices) = 0;

  // Whether Write reads the file at path (an input or a companion the plan
  // reads) again: a file that is does not change while it is joined, or the
  // join is refused (a format that took all it needs of a file while
  // reading its inputs says false for it).
  virtual bool ReadsWhileWriting(const std::string& path) const {
    static_cast<void>(path);
    return true;
  }

  // Writes every output of Prepare into outputs (created, in the same order)
  // and closes them; progress counts the input bytes read. Ok, or the
  // failure (a cancel request seen by progress included: see
  // CancelledStatus).
  virtual Status Write(JoinOutputs& outputs, JoinProgress& progress, Notices* notices) = 0;
};

// The status of a join stopped by a cancel request.
Status CancelledStatus();

#endif  // SPLICER_JOIN_FORMAT_H
