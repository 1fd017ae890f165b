// Running one join for a fault test, through JoinJob and Start(true): in this
// process, or in a child process that can get limits the test process itself
// must not have (a file-size limit that stands in for a full disk, a
// watchdog that turns a join that never ends into a failure the test reports
// instead of a test that hangs, and a signal the join raises on itself at a
// named point of its own).
#ifndef SPLICER_TESTS_FAULTS_JOIN_RUNNER_H
#define SPLICER_TESTS_FAULTS_JOIN_RUNNER_H

#include <string>
#include <vector>

#include "join/observer.h"

namespace faults {

struct JoinRequest {
  bool rinex = true;                // false: B-files
  std::vector<std::string> inputs;  // as the user listed them
  std::string output;
  int maxGap = 120;                 // seconds
  // Child only: bytes any file may grow to (RLIMIT_FSIZE); -1: no limit.
  long long fileSizeLimit = -1;
  // Child only: the child is killed after this long.
  unsigned watchdogSeconds = 120;
  // Child only: false stages the outputs as named hidden files, as on a
  // file system without unnamed files.
  bool unnamedStaging = true;
  // Child only: SIGINT, SIGTERM and SIGHUP ask the join to cancel, as in
  // splicer-cli, instead of ending the child.
  bool cancelOnSignals = false;
  // Child only, when raiseSignal is not 0: the join's own thread raises
  // the signal on itself (from its JoinObserver) when it reaches raiseAt, so
  // the signal comes exactly there however fast the join and however busy
  // the machine.
  int raiseSignal = 0;
  JoinPoint raiseAt = JoinPoint::kNone;
};

struct JoinOutcome {
  bool ended = false;  // false: the child was killed (see signal)
  int status = -1;     // the join's final JoinStatus, when ended
  int signal = 0;      // the signal that ended the child, when it did not end
  // The join reached raiseAt and raised raiseSignal there.
  bool raised = false;
  std::string detail;
  std::vector<std::string> notices;
  // "status 9", or "killed by signal 14 (the join did not end)", for messages.
  std::string Describe() const;
};

// Runs the join on a worker thread of this process and waits for it.
JoinOutcome RunJoin(const JoinRequest& request);

// Runs the join in a forked child, with SIGXFSZ ignored (a write past the
// file-size limit fails with an error instead of ending the process), and
// waits for it. The status comes back as the child's exit code, detail and
// notices through a pipe. POSIX only; the calling process must have no other
// thread running.
JoinOutcome RunJoinInChild(const JoinRequest& request);

}  // namespace faults

#endif  // SPLICER_TESTS_FAULTS_JOIN_RUNNER_H
