// RunJoin: the outline of every join, whatever its format.
#ifndef SPLICER_JOIN_RUNNER_H
#define SPLICER_JOIN_RUNNER_H

#include <string>
#include <vector>

#include "gps/gps_time.h"
#include "join/format.h"
#include "join/observer.h"
#include "join/request.h"
#include "join/status.h"

class ProgressSink;

// What a completed join wrote.
struct JoinSummary {
  int files = 0;                     // inputs joined
  GPSTime first;                     // first epoch of the joined output
  GPSTime last;                      // last epoch of the joined output
  std::vector<std::string> outputs;  // every file written, main output first
};

struct JoinOutcome {
  Status status;
  Notices notices;
  JoinSummary summary;  // set when status is ok
  // Set once the inputs are read, whatever the status: the inputs taken into
  // the join (in join order once they are ordered, else as read; without
  // those left out as a whole once the neighbours are checked), and those
  // passed over (from the notices that say so), in list order.
  std::vector<InputSpan> inputs;
  std::vector<SkippedInput> skipped;
};

// The detail of a strict join's refusal: the texts of the left-out notices,
// "; " between them ("" for none).
std::string LeftOutDetail(const Notices& notices);

// Joins request.inputs into request.output with format, in this order:
//  1. no input or no output: JOIN_IO_ERROR;
//  2. the plan (format.PlanFiles) checked (CheckPlan), and every file it
//     reads that exists checked readable (CheckReadable);
//  3. the inputs read (format.ReadInputs), put in order (OrderSpans) and
//     each neighbour pair checked: CheckTimes (or, for a pair that shares
//     its boundary epoch under a maximum gap of 0 or more,
//     CheckBoundaryEpoch on what format.CompareBoundaryEpochs finds, and
//     format.SkipFirstEpoch with a notice when it is the same), then
//     format.CheckSetup; the first refusal is the outcome. With
//     OverlapPolicy::kKeepFirst (and a maximum gap of 0 or more) a file that
//     begins at or before the last epoch of the file joined before it (and
//     does not share just an equal boundary epoch with it) is not refused:
//     one that ends there too is left out whole (a PassedOver notice,
//     WithinNotice; the next file follows the one before it), any other has
//     its epochs up to there left out (format.LeaveOutEpochsThrough, a
//     left-out notice, RepeatedEpochsNotice) and its gap measured from its
//     first later epoch. With allowFirmwareChange a JOIN_CHAN_VERSION from
//     format.CheckSetup becomes a notice;
//  4. the outputs (format.Prepare) staged (JoinOutputs) and written
//     (format.Write);
//  5. the last cancel point; then, for a strict request, JOIN_LEFT_OUT
//     (LeftOutDetail) when any notice tells of something left out: the
//     staged outputs are discarded. Only then every output is put in place
//     together.
// A refused, failed or cancelled join leaves no output and leaves files at
// the output paths as they were. sink gets the fraction of input read and
// is asked for cancel requests (after the inputs are read, after every block
// written, before the commit). observer (may be null) sees each phase.
JoinOutcome RunJoin(const JoinRequest& request, JoinFormat& format, ProgressSink& sink,
                    JoinObserver* observer = nullptr);

#endif  // SPLICER_JOIN_RUNNER_H
