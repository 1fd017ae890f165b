// The formats a join can be made of, for the front ends: the join worker,
// the dialog's and the command line's look at what a join would read and
// write.
#ifndef SPLICER_JOB_JOIN_FORMATS_H
#define SPLICER_JOB_JOIN_FORMATS_H

#include <memory>

#include "join/format.h"
#include "join/plan.h"
#include "join/request.h"

// A new format object for kind (kRinex or kBFile; kAuto gives RINEX).
std::unique_ptr<JoinFormat> MakeJoinFormat(FileKind kind);

// Every file a join of request would read and write (JoinFormat::PlanFiles).
JoinPlan PlanJoin(const JoinRequest& request);

#endif  // SPLICER_JOB_JOIN_FORMATS_H
