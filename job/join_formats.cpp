/*
 * Picks the format object for a file kind, with RINEX as the fallback, and lets a temporary one
 * fill the plan.
 */
#include "job/join_formats.h"

#include "bfile/bfile_join.h"
#include "rinex/rinex_join.h"

std::unique_ptr<JoinFormat> MakeJoinFormat(FileKind kind) {
  if (kind == FileKind::kBFile) return std::make_unique<BFileJoinFormat>();
  return std::make_unique<RinexJoinFormat>();
}

JoinPlan PlanJoin(const JoinRequest& request) {
  JoinPlan plan;
  MakeJoinFormat(request.kind)->PlanFiles(request, &plan);
  return plan;
}
