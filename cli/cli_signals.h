// Stopping a join from outside the program. While a CancelSignals object
// lives, SIGINT, SIGTERM and SIGHUP (on Windows: Ctrl-C, Ctrl-Break and the
// console being closed) no longer end the process: they ask the job to
// cancel, and the join stops at its next block, leaving nothing behind. More
// such signals during the clean-up change nothing.
#ifndef SPLICER_CLI_CLI_SIGNALS_H
#define SPLICER_CLI_CLI_SIGNALS_H

#include "job/thread_job.h"

class CancelSignals {
 public:
  // Installs the handlers for job, which must outlive this object. Only one
  // object may live at a time.
  explicit CancelSignals(ThreadJob& job);
  // Puts the previous handling back; after a caught signal, ignores these
  // signals instead, so that the program ends with the caught one's status.
  ~CancelSignals();
  CancelSignals(const CancelSignals&) = delete;
  CancelSignals& operator=(const CancelSignals&) = delete;

  // The number of the first signal that asked for the cancel (SIGINT 2,
  // SIGHUP 1, SIGTERM 15; on Windows 2 for Ctrl-C and Ctrl-Break, 1 for a
  // closed console), 0 when none came.
  int Caught() const;
};

// The exit status of a join cancelled by signal: 128 + its number (130 for
// SIGINT), as shells report a process ended by it.
inline int CancelledExitStatus(int signal) { return 128 + signal; }

#endif  // SPLICER_CLI_CLI_SIGNALS_H
