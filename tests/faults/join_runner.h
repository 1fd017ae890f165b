// Running one join for a fault test, through JoinJob and Start(true): in this
// process, or in a child process that can get limits the test process itself
// must not have (a file-size limit that stands in for a full disk, and a
// watchdog that turns a join that never ends into a failure the test reports
// instead of a test that hangs).
#ifndef SPLICER_TESTS_FAULTS_JOIN_RUNNER_H
#define SPLICER_TESTS_FAULTS_JOIN_RUNNER_H

#include <string>
#include <vector>

#include <sys/types.h>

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
  // Child only, when interruptSignal is not 0: the signal is sent to the
  // child once the files it holds open in interruptFolder (its outputs,
  // named or not) hold interruptAfterBytes bytes (see SignalWhenWritten).
  int interruptSignal = 0;
  long long interruptAfterBytes = 1;
  std::string interruptFolder;
};

struct JoinOutcome {
  bool ended = false;  // false: the child was killed (see signal)
  int status = -1;     // the join's final JoinStatus, when ended
  int signal = 0;      // the signal that ended the child, when it did not end
  // The interrupt signal was sent (false: the child ended before its
  // outputs held the bytes asked for, or was never watched).
  bool interrupted = false;
  std::string interruptProblem;  // why it was not sent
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

// Bytes in the files process pid holds open inside folder, unnamed ones
// included, as seen from outside through /proc/<pid>/fd; -1 when the
// process cannot be looked at (Linux only).
long long OpenBytesIn(pid_t pid, const std::string& folder);

// Runs child pid, which has stopped itself (raise(SIGSTOP)) before its
// join, in short slices until it holds afterBytes bytes open in folder, then
// sends it signal and lets it go on. False, with *problem set, when the child
// ended first or 60 seconds passed (it then goes on). The child is not
// waited for.
bool SignalWhenWritten(pid_t pid, const std::string& folder, long long afterBytes, int signal,
                       std::string* problem);

}  // namespace faults

#endif  // SPLICER_TESTS_FAULTS_JOIN_RUNNER_H
