// Outcome codes of one join. 0 while the worker runs; the worker sets exactly
// one final value. 8 is not used.
#ifndef SPLICER_JOB_JOIN_STATUS_H
#define SPLICER_JOB_JOIN_STATUS_H

enum JoinStatus {
  JOIN_RUNNING = 0,
  JOIN_DONE = 1,
  JOIN_OVERLAP = 2,
  JOIN_GAP = 3,
  JOIN_RECEIVER_TYPE = 4,
  JOIN_CAPABILITIES = 5,
  JOIN_NAV_VERSION = 6,
  JOIN_CHAN_VERSION = 7,
  JOIN_IO_ERROR = 9
};

#endif  // SPLICER_JOB_JOIN_STATUS_H
