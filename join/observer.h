// JoinObserver: follows a join through the phases of its outline. The
// dialog and the command line follow the fraction; tests act at a named
// point inside the join (raise a signal while it writes, or while it
// commits) instead of watching it from outside.
#ifndef SPLICER_JOIN_OBSERVER_H
#define SPLICER_JOIN_OBSERVER_H

#include <cstddef>

enum class JoinPhase {
  kChecking,    // reading the inputs, ordering and checking them
  kWriting,     // writing the staged outputs; fraction of the input read
  kCommitting,  // putting the outputs in place; fraction: outputs placed / all
  kDone         // every output in place
};

class JoinObserver {
 public:
  virtual ~JoinObserver() = default;
  // Called on the join's own thread, at the start of each phase (fraction 0)
  // and, while writing, after every block and epoch; while committing, before
  // each output is put in place and once all are (fraction 1). Must not block
  // for long: the join waits for it.
  virtual void OnPhase(JoinPhase phase, double fraction) = 0;
};

#endif  // SPLICER_JOIN_OBSERVER_H
